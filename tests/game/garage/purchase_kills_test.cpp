// Purchases of the garage, killed at every write the store makes: paying and owning reach
// the disk together or not at all.
#include "core/SelectorData.h"
#include "garage/CarBrowsers.h"
#include "garage/GarageHooks.h"
#include "garage/Store_Inventroy.h"
#include "garage/Store_ScreenUI.h"
#include "garage_world.h"
#include "support/write_kills.h"

#include <engine/store/prefs.h>

#include <gtest/gtest.h>

using engine::GameObject;

namespace {

// Runs each purchase through WriteKills and expects that no kill leaves a mixed state, and that
// exactly the named keys change. Each test first builds its screen and picks the item, then hands
// only the purchase itself to expectAllOrNothing, so that writes made during setup are not
// counted. The 1000 coins cover each price used here, so no purchase is refused for lack of money.
class PurchaseKills : public tests::GarageWorld {
  protected:
    PurchaseKills() {
        data.Save.Coins = 1000;
        data.SetData();
        GameObject* s = world.createObject("Store");
        store = s->addComponent<Store_Inventroy>();
        store->data = &data;
        garage::frontEnd().isPlayPressed = [] { return true; };
    }
    // Lets go of the static instance while the world holding its component still exists.
    ~PurchaseKills() override { Car_Selection_Handler::_instance.reset(); }
    void frames(float s) {
        for (float t = 0; t < s; t += 1.0f / 60)
            world.step(1.0f / 60);
    }
    void expectAllOrNothing(const std::function<void()>& purchase, const std::vector<std::string>& changed) {
        WriteKills::AllOrNothing r = WriteKills::allOrNothing(purchase);
        // Stops this helper only, not the calling test, so nothing that relies on the result
        // should follow the call.
        ASSERT_TRUE(r.report.error.empty()) << r.report.error;
        // The order counts as well as the names. The expected lists are in byte order, capitals
        // first, which puts "SaveSelectorData" before "car1".
        EXPECT_EQ(r.changed, changed);
        // With fewer than two kills the purchase was hardly interrupted, and an empty r.mixed
        // would prove little.
        EXPECT_GT(r.report.killed, 1);
        for (const std::string& m : r.mixed)
            ADD_FAILURE() << m;
    }

    Store_Inventroy* store = nullptr;
};

} // namespace

TEST_F(PurchaseKills, TheButtonBrowsersCarIsPaidOwnedAndDrivenTogether) {
    GameObject* root = world.createObject("Browser");
    root->setActive(false);
    auto* cars = root->addComponent<Total_Cars>();
    for (int price : {0, 500}) {
        car_Types t;
        t.Car_Parent = world.createObject("Car" + std::to_string(price), root);
        t.car_Price = price;
        cars->Player_Cars.push_back(t);
    }
    auto* b = root->addComponent<Car_Selection_Handler>();
    b->ref_Total_Cars = cars;
    b->ref_store = store;
    b->data = &data;
    b->buy_Button = world.createObject("Buy", root);
    root->setActive(true);
    // Moves to the car priced 500 outside the measured part, leaving only Buy inside it.
    b->Click_Button("Next");
    frames(0.2f);
    expectAllOrNothing(
        [&] {
            b->Click_Button("Buy");
            // Part of the measured purchase, so that writes made in the frames after the click are
            // subject to the kills too.
            frames(0.2f);
        },
        {"SaveSelectorData", "car1"});
}

TEST_F(PurchaseKills, TheCardListsCarIsPaidAndOwnedTogether) {
    GameObject* root = world.createObject("Cards");
    root->setActive(false);
    auto* c = root->addComponent<car_selection_Handler>();
    for (int i = 0; i < 2; ++i) {
        car_Details d;
        d.ref_car_name = "Card" + std::to_string(i);
        d.ref_car_id = i;
        // Card 0 is free and card 1 costs 300; the latter is the one bought.
        d.ref_car_price = 300 * i;
        d.model = world.createObject("Model" + std::to_string(i), root);
        c->ref_car_Details.push_back(d);
    }
    c->ref_store = store;
    c->data = &data;
    c->Buy_Popup = world.createObject("Popup", root);
    c->buy_success = world.createObject("Success", root);
    c->buy_fail = world.createObject("Fail", root);
    root->setActive(true);
    c->click_Car(1);
    expectAllOrNothing([&] { c->buy_Car_Btn(); }, {"Card1", "SaveSelectorData"});
}

TEST_F(PurchaseKills, CoinsFromTheStoreRaiseBothBalancesTogether) {
    // Coins are held twice, under "Gold" and in the save record, so a kill between the two writes
    // must not leave them apart.
    expectAllOrNothing([&] { store->Set_Total_Gold(500); }, {"Gold", "SaveSelectorData"});
}

TEST_F(PurchaseKills, ARepairKitIsPaidAndOwnedTogether) {
    GameObject* root = world.createObject("Store Screen");
    auto* h = root->addComponent<Store_Selection_Handler>();
    // The store is the handler's only link to the save record here, so the kit's 300 coins have to
    // be taken through it.
    h->ref_store_Setting = store;
    Medikit_Details kit;
    kit.ref_medikit_price = 300;
    kit.ref_medikit_amount = 2;
    h->ref_Medikit_Details.push_back(kit);
    expectAllOrNothing([&] { h->Buy_Medikit(); }, {"Madikit", "SaveSelectorData"});
}
