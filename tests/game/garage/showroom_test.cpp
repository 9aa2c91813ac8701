// The car showroom over the carousel: buying with Coins, choosing the car to drive, the
// panel's messages and buttons, and what reaches the store at once.
#include "core/SelectorData.h"
#include "garage/GarageHooks.h"
#include "garage/SelectorManager.h"
#include "garage_world.h"

#include <engine/carousel/carousel.h>
#include <engine/scene/registration.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>
#include <engine/ui/ui.h>

#include <gtest/gtest.h>

using engine::CarouselItem;
using engine::GameObject;

namespace {

// The tests work the car panel over a carousel of three cars with 300 coins in the record.
// Activating the root makes the manager copy locks and amounts from the record to the items, so
// all of it is filled in before that. From then on focus() picks a car, Purchase() or SelectItem()
// acts on it, and the outcome is read from the panel, the item, the record and the stored copy.
// The two front-end hooks decide whether a choice stays on the panel or goes back.
class Showroom : public tests::GarageWorld {
  protected:
    Showroom() {
        data.Save.Coins = 300;
        // Car 0 is owned and car 1 is locked but in stock. Car 2 is locked and has an amount of 0,
        // so unlocking it is not enough to choose it.
        data.Save.Locked = std::vector<bool>{false, true, true};
        data.Save.ItemsAmount = std::vector<int>{1, 1, 0};

        GameObject* root = world.createObject("Showroom");
        root->setActive(false); // filled first, then woken as a loaded scene would be
        GameObject* ring = world.createObject("Ring", root);
        carousel = ring->addComponent<engine::ItemCarousel>();
        // With 300 coins, car 1 costs exactly the balance and car 2 is too dear.
        const int prices[] = {0, 300, 900};
        for (int i = 0; i < 3; ++i) {
            GameObject* car = world.createObject("Car" + std::to_string(i + 1), ring);
            auto* item = car->addComponent<CarouselItem>();
            item->value = prices[i];
            item->description = "car " + std::to_string(i + 1);
            carousel->items.push_back(item);
        }
        GameObject* panel = world.createObject("Panel", root);
        ui = panel->addComponent<SelectorUI>();
        auto text = [&](const char* name) {
            return world.createObject(name, panel)->addComponent<engine::ui::Text>();
        };
        ui->TextItemData = text("Data");
        ui->TextSelectedName = text("Name");
        ui->TextItemValue = text("Value");
        ui->TextTotalCoins = text("Coins");
        ui->tickImg = world.createObject("Tick", panel);
        ui->purchaseBtn = world.createObject("Buy", panel);
        ui->selectBtn = world.createObject("Select", panel);
        ui->playBtn = world.createObject("Play", panel);
        manager = root->addComponent<SelectorManager>();
        manager->Data = &data;
        manager->InstantiateItems = false;
        data.useVault = true;
        root->setActive(true);
        // The hook reads playPressed each time it is called, so a test can switch between the two
        // modes after the fixture is built.
        garage::frontEnd().isPlayPressed = [this] { return playPressed; };
        garage::frontEnd().backPressed = [this] { ++backs; };
    }
    // Moves the carousel and then refreshes the panel directly, so that buttons and texts can be
    // read without stepping the world.
    void focus(int i) {
        carousel->focus(i);
        ui->RefreshFocused();
    }

    engine::ItemCarousel* carousel = nullptr;
    SelectorManager* manager = nullptr;
    SelectorUI* ui = nullptr;
    bool playPressed = true;
    int backs = 0;
};

} // namespace

// The items got no lock or amount when they were built, so these values can only have come from
// the record at activation.
TEST_F(Showroom, TheSaveRecordSetsTheLocksAtStart) {
    EXPECT_FALSE(carousel->item(0)->locked);
    EXPECT_TRUE(carousel->item(1)->locked);
    EXPECT_EQ(carousel->item(2)->amount, 0);
}

TEST_F(Showroom, BuyingWithExactlyThePriceLeavesNoCoinsAndChoosesTheCarAtOnce) {
    focus(1);
    EXPECT_TRUE(ui->purchaseBtn->activeSelf());
    EXPECT_EQ(ui->TextItemValue->text, "300");
    // 300 - 300 leaves 0. One call pays, unlocks the car, chooses it and hides the buy button.
    ui->Purchase();
    EXPECT_EQ(data.Save.Coins, 0);
    EXPECT_FALSE(carousel->item(1)->locked);
    EXPECT_EQ(data.Save.itemSelectedIndex, 1);
    EXPECT_FALSE(ui->purchaseBtn->activeSelf());
    // The tick is checked only after a step, whereas the coins, lock and button are read straight
    // after the purchase.
    world.step(1.0f / 60);
    EXPECT_TRUE(ui->tickImg->activeSelf());
    SelectorSave s = stored(); // what a killed process would find
    EXPECT_EQ(s.Coins, 0);
    EXPECT_EQ(s.itemSelectedIndex, 1);
    EXPECT_FALSE((*s.Locked)[1]);
}

TEST_F(Showroom, MessagesForWhatCannotBeDone) {
    // Each row reaches a different refusal: car 2 is too dear, car 0 is already owned, and car 1
    // is still locked when select is pressed.
    struct Case {
        int item;
        bool buy; // the buy button, else the select button
        const char* message;
    } cases[] = {
        {2, true, "Not enough coins"}, // 900 > 300
        {0, true, "Already Owned"},
        {1, false, "Unlock First"},
    };
    for (const Case& c : cases) {
        focus(c.item);
        if (c.buy)
            ui->Purchase();
        else
            ui->SelectItem();
        EXPECT_EQ(ui->TextItemData->text, c.message) << c.item;
    }
    EXPECT_EQ(data.Save.Coins, 300);
    // A car the player has none of (amount 0), once unlocked, still cannot be chosen.
    carousel->item(2)->setLocked(false);
    // Focusing the unlocked car is enough to show the message, and SelectItem() leaves both the
    // message and the chosen car 0 unchanged.
    focus(2);
    EXPECT_EQ(ui->TextItemData->text, "You dont have any more");
    ui->SelectItem();
    EXPECT_EQ(ui->TextItemData->text, "You dont have any more");
    EXPECT_EQ(data.Save.itemSelectedIndex, 0);
}

TEST_F(Showroom, ChoosingOnTheWayToALevelStaysAndAGarageVisitGoesBack) {
    data.Save.Locked = std::vector<bool>{false, false, true};
    // The record is changed after activation, so the locks have to be copied to the items again
    // before car 1 can be chosen.
    data.UpdateItems(manager);
    focus(1);
    EXPECT_TRUE(ui->playBtn->activeSelf());
    // While isPlayPressed answers true, the choice is stored at once and backPressed is not
    // called.
    ui->SelectItem();
    EXPECT_EQ(data.Save.itemSelectedIndex, 1);
    EXPECT_EQ(stored().itemSelectedIndex, 1);
    EXPECT_EQ(backs, 0);
    EXPECT_EQ(carousel->indexSelected, 1);

    // The mode changes before focus(), because the refresh inside it is what hides the play
    // button. Choosing car 0 then calls backPressed once.
    playPressed = false;
    focus(0);
    EXPECT_FALSE(ui->playBtn->activeSelf());
    ui->SelectItem();
    EXPECT_EQ(data.Save.itemSelectedIndex, 0);
    EXPECT_EQ(backs, 1);
}

TEST_F(Showroom, FocusIsWrittenToTheRecordBeforeThePanelRefreshes) {
    carousel->previous(); // wraps to the last car
    // The test moves the carousel itself and never calls focus(), so the record and ItemSelected
    // must follow the carousel's own change.
    EXPECT_EQ(data.Save.FocusedItem, 2);
    EXPECT_EQ(manager->ItemSelected.get(), carousel->item(2));
}
