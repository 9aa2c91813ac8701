// The two simple car choosers and the fireworks camera.
#include "core/Game_Controller.h"
#include "core/SelectorData.h"
#include "garage/CarBrowsers.h"
#include "garage/GarageHooks.h"
#include "garage/Store_Inventroy.h"
#include "garage_world.h"

#include <engine/scene/registration.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>
#include <engine/ui/ui.h>

#include <gtest/gtest.h>

using engine::GameObject;
using engine::prefs;

namespace {

// Drives the two choosers and the fireworks camera by calling their methods directly and stepping
// the world by sixtieths of a second. The store, both choosers and the assertions share the
// fixture's one save record, given 500 coins here, so a purchase shows as a change of that
// balance. buttonBrowser and cardList take one price per car and return a chooser that is already
// active. The button browser is read after some frames have run, the card list straight after each
// call.
class Browsers : public tests::GarageWorld {
  protected:
    Browsers() {
        data.Save.Coins = 500;
        GameObject* s = world.createObject("Store");
        store = s->addComponent<Store_Inventroy>();
        store->data = &data;
        garage::frontEnd().isPlayPressed = [] { return true; };
    }
    // The static instance outlives a test, but its world does not. This destructor runs before the
    // base fixture destroys the world, so the next test does not start with an instance from a
    // world that is gone.
    ~Browsers() override { Car_Selection_Handler::_instance.reset(); }
    void frames(float s) {
        // A span that is not a whole number of steps is rounded up: 0.01 s still runs one step,
        // while zero or a negative span runs none.
        for (float t = 0; t < s; t += 1.0f / 60)
            world.step(1.0f / 60);
    }
    Car_Selection_Handler* buttonBrowser(std::vector<int> prices) {
        GameObject* root = world.createObject("Browser");
        // Kept inactive until the cars, store, record and Buy button are set, so that nothing run
        // on activation meets half-filled fields.
        root->setActive(false);
        auto* cars = root->addComponent<Total_Cars>();
        for (size_t i = 0; i < prices.size(); ++i) {
            car_Types t;
            t.Car_Parent = world.createObject("Car" + std::to_string(i), root);
            t.car_Price = prices[i];
            cars->Player_Cars.push_back(t);
        }
        auto* b = root->addComponent<Car_Selection_Handler>();
        b->ref_Total_Cars = cars;
        b->ref_store = store;
        b->data = &data;
        b->buy_Button = world.createObject("Buy", root);
        root->setActive(true);
        return b;
    }
    car_selection_Handler* cardList(std::vector<int> prices) {
        GameObject* root = world.createObject("Cards");
        root->setActive(false);
        auto* c = root->addComponent<car_selection_Handler>();
        for (size_t i = 0; i < prices.size(); ++i) {
            car_Details d;
            d.ref_car_name = "Card" + std::to_string(i);
            d.ref_car_id = int(i);
            d.ref_car_price = prices[i];
            d.model = world.createObject("Model" + std::to_string(i), root);
            d.ref_car_image =
                world.createObject("Image" + std::to_string(i), root)->addComponent<engine::ui::Image>();
            c->ref_car_Details.push_back(d);
        }
        c->ref_store = store;
        c->data = &data;
        c->Buy_Popup = world.createObject("Popup", root);
        c->buy_success = world.createObject("Success", root);
        c->buy_fail = world.createObject("Fail", root);
        root->setActive(true);
        return c;
    }

    Store_Inventroy* store = nullptr;
};

} // namespace

TEST_F(Browsers, TheButtonBrowserStopsAtBothEndsAndOwnsTheFirstCar) {
    auto* b = buttonBrowser({0, 300, 900});
    // The car priced 0 counts as owned without a press of Buy.
    EXPECT_EQ(Car_Selection_Handler::Get_Car(0), 1);
    // Three cars give the indexes 0 to 2. Back at 0 and the second Next at 2 change nothing, and
    // the last Back must give 1, which shows that the surplus Next was not counted.
    const std::pair<const char*, int> presses[] = {
        {"Back", 0}, {"Next", 1}, {"Next", 2}, {"Next", 2}, {"Back", 1}};
    for (auto [name, expected] : presses) {
        b->Click_Button(name);
        frames(0.2f);
        EXPECT_EQ(b->ref_active_Car_no, expected) << name;
    }
}

TEST_F(Browsers, TheButtonBrowserBuysWithExactlyThePriceAndDrivesTheCar) {
    auto* b = buttonBrowser({0, 500});
    b->Click_Button("Next");
    frames(0.2f);
    EXPECT_TRUE(b->buy_Button->activeSelf());
    b->Click_Button("Buy");
    frames(0.2f);
    // 500 - 500 = 0: a balance equal to the price is enough here, whereas the card list refuses
    // it.
    EXPECT_EQ(data.Save.Coins, 0);
    EXPECT_EQ(Car_Selection_Handler::Get_Car(1), 1);
    EXPECT_EQ(Car_Selection_Handler::selected_Car(), 1);
    // stored() reads the record back through a fresh SelectorData, so this checks what was saved
    // and not just the copy in memory.
    EXPECT_EQ(stored().itemSelectedIndex, 1);
    EXPECT_EQ(Game_Controller::Instance()->player_selected_Car, 1);
}

TEST_F(Browsers, TheCardListWrapsRefusesAnEqualBalanceAndTintsByOwnership) {
    auto* c = cardList({0, 500, 200});
    EXPECT_EQ(prefs().getInt("Card0"), 1);
    // From card 0, previous wraps to 2, the last of three; next then wraps from 2 back to 0.
    c->previous_button();
    EXPECT_EQ(c->current_Car, 2);
    c->next_button();
    EXPECT_EQ(c->current_Car, 0);

    c->click_Car(1); // 500 == balance: refused
    c->buy_Car_Btn();
    EXPECT_TRUE(c->buy_fail->activeSelf());
    EXPECT_EQ(prefs().getInt("Card1"), 0);
    EXPECT_EQ(data.Save.Coins, 500);

    c->other_buttons_Clicks("Cancel");
    c->click_Car(2);
    c->buy_Car_Btn();
    EXPECT_TRUE(c->buy_success->activeSelf());
    EXPECT_EQ(prefs().getInt("Card2"), 1);
    // 500 - 200 = 300. The refused card before it took nothing.
    EXPECT_EQ(data.Save.Coins, 300);
    EXPECT_EQ(data.Save.itemSelectedIndex, 2);

    c->other_buttons_Clicks("Cancel"); // the current card shows its ownership, not the cyan focus
    // Magenta marks an owned card and black one that is not: card 2 was bought above, card 1 was
    // refused.
    const engine::Color magenta{1, 0, 1, 1}, black{0, 0, 0, 1};
    EXPECT_EQ(c->ref_car_Details[2].ref_car_image->color, magenta);
    EXPECT_EQ(c->ref_car_Details[1].ref_car_image->color, black);
}

TEST_F(Browsers, TheFireworksBurstOnTimeAndTheShowEndsByItselfAfterTenSeconds) {
    GameObject* templ = world.createObject("Burst");
    templ->setActive(false);
    GameObject* cam = world.createObject("Orbit");
    cam->setActive(false);
    auto* rotate = cam->addComponent<CamRotate>();
    // One template serves all three effects, since the checks only ask whether each clone exists,
    // not what it looks like.
    rotate->EffectTemplate = rotate->holly_Effect4 = rotate->medi_Effect = templ;
    for (int i = 0; i < 3; ++i)
        rotate->effect_Point.push_back(world.createObject("Point" + std::to_string(i)));
    rotate->target = world.createObject("Car");
    cam->setActive(true);
    // Times count from activation. The first burst starts between 0.4 and 0.6 s and is gone by 3.7
    // s, the second starts between 0.6 and 2.6 s, and the third between 3.7 and 4.6 s.
    struct Check {
        float at;
        bool one, two, three;
    } checks[] = {{0.4f, false, false, false},
                  {0.6f, true, false, false},
                  {2.6f, true, true, false},
                  {3.7f, false, true, false},
                  {4.6f, false, true, true}};
    float t = 0;
    for (const Check& c : checks) {
        // Only the difference is stepped, 0.2 s from 0.4 to 0.6 for instance, because the world
        // keeps running between checks.
        frames(c.at - t);
        t = c.at;
        EXPECT_EQ(bool(rotate->clone1), c.one) << c.at;
        EXPECT_EQ(bool(rotate->clone2), c.two) << c.at;
        EXPECT_EQ(bool(rotate->clone3), c.three) << c.at;
    }
    EXPECT_FALSE(rotate->skipped());
    // t is 4.6 here, so 5.6 s more are run, taking the show just past its ten seconds without any
    // call to skip it.
    frames(10.2f - t);
    EXPECT_TRUE(rotate->skipped());
    EXPECT_FALSE(rotate->clone3);
}
