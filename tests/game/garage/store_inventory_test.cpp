// The store's stock and balances, on an in-memory store.
#include "core/Game_Controller.h"
#include "core/SelectorData.h"
#include "game_types.h"
#include "garage/Store_Inventroy.h"

#include <engine/core/log.h>
#include <engine/scene/registration.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>
#include <engine/ui/ui.h>

#include <gtest/gtest.h>

#include <climits>

using engine::prefs;

namespace {

// Checks the store component's sums and what it saves, against a key-value store held in memory.
// The fixture makes that store the global prefs, loads the record, then links component, record
// and kit label by hand. Gold and the item counts are read from prefs, while Coins sit in the
// record, so a test of both has to set both. Each table row writes its own starting balance before
// the call, so no row leans on the result of the one before it.
class Inventory : public ::testing::Test {
  protected:
    Inventory() {
        engine::registerEngineTypes();
        engine::ui::registerUiTypes();
        store = engine::KeyValueStore::openInMemory();
        // The global gets a plain pointer; the fixture's `store` member keeps ownership.
        engine::setPrefs(store.store.get());
        data.LoadDataVault(); // as the asset's loader does
        // Changes the live record only. storedCoins() can't show this 40 until a tested method
        // stores the record.
        data.Save.Coins = 40;
        engine::GameObject* o = world.createObject("Store");
        kitText = o->addComponent<engine::ui::Text>();
        inv = o->addComponent<Store_Inventroy>();
        inv->data = &data;
        inv->ref_Madikit_Text = kitText;
    }
    // This body runs before the members are destroyed, so the global is cleared before `store`
    // frees what it points to.
    ~Inventory() override { engine::setPrefs(nullptr); }
    // The Coins of the record as stored (what the next run reads back).
    int storedCoins() {
        // A second record is loaded, so a change made in `data` but not stored goes unseen here.
        SelectorData reread;
        reread.LoadDataVault();
        return reread.Save.Coins;
    }

    engine::World world;
    engine::StoreOpenResult store;
    SelectorData data;
    engine::ui::Text* kitText = nullptr;
    Store_Inventroy* inv = nullptr;
};

TEST_F(Inventory, RegistersWithTheGameControllerWhenEnabled) {
    // No frame is stepped first: registration has to be in place once the fixture is built.
    EXPECT_EQ(Game_Controller::Instance()->ref_Store_Inventory.get(), inv);
    EXPECT_EQ(Store_Inventroy::_instance.get(), inv);
}

TEST_F(Inventory, SetTotalGoldRaisesBothBalancesAndStoresTheRecord) {
    struct Case {
        int gold, coins, add, goldAfter, coinsAfter;
    } cases[] = {
        {0, 40, 100, 100, 140},
        {7, 40, -50, 7, 40}, // a negative grant changes neither balance
        {7, 40, 0, 7, 40},
        {INT_MAX - 1, INT_MAX - 5, 10, INT_MAX, INT_MAX}, // sums saturate, never wrap
    };
    for (const Case& c : cases) {
        prefs().setInt("Gold", c.gold);
        data.Save.Coins = c.coins;
        inv->Set_Total_Gold(c.add);
        EXPECT_EQ(inv->Get_Total_Gold(), c.goldAfter) << c.add;
        EXPECT_EQ(data.Save.Coins, c.coinsAfter) << c.add;
        // Rows that add nothing only set Coins in memory. After row one the stored value is 140
        // while row two's live value is 40.
        if (c.add > 0) {
            EXPECT_EQ(storedCoins(), c.coinsAfter) << c.add;
        }
    }
}

TEST_F(Inventory, ConsumeTotalGoldTakesOnlyPositiveAmountsAndHasNoFloor) {
    struct Case {
        int gold, take, after;
    } cases[] = {{50, 20, 30}, {50, -5, 50}, {10, 30, -20}};
    for (const Case& c : cases) {
        prefs().setInt("Gold", c.gold);
        inv->Consume_Total_Gold(c.take);
        EXPECT_EQ(inv->Get_Total_Gold(), c.after) << c.take;
        // The exact balance is enough and one more is not, even below zero: at -20, a price of -20
        // passes and -19 fails.
        EXPECT_EQ(inv->Is_Gold_Enough(c.after), true);
        EXPECT_EQ(inv->Is_Gold_Enough(c.after + 1), false);
    }
}

TEST_F(Inventory, SpendCoinsPaysFromTheRecordOnlyWhenItCovers) {
    struct Case {
        int coins, price;
        bool paid;
        int after;
    } cases[] = {{40, 40, true, 0}, {40, 41, false, 40}, {40, 15, true, 25}, {40, -3, true, 40}};
    for (const Case& c : cases) {
        data.Save.Coins = c.coins;
        // Asked before paying, because spending 40 of 40 leaves 0 and the same question would then
        // fail.
        EXPECT_EQ(inv->Is_Coins_Enough(c.price), c.paid) << c.price;
        EXPECT_EQ(inv->Spend_Coins(c.price), c.paid) << c.price;
        EXPECT_EQ(data.Save.Coins, c.after) << c.price;
        if (c.paid && c.price > 0) {
            EXPECT_EQ(storedCoins(), c.after);
        }
    }
    inv->data = nullptr; // no record: nothing is ever affordable
    EXPECT_FALSE(inv->Is_Coins_Enough(0));
    EXPECT_FALSE(inv->Spend_Coins(0));
}

TEST_F(Inventory, ConsumeMadikitReportsWhetherKitsRemain) {
    // The result tells what is left, not whether a kit was used: 1 becomes 0 and gives false. A
    // count of -4 is brought up to 0.
    struct Case {
        int kits, after;
        bool result;
    } cases[] = {{3, 2, true}, {2, 1, true}, {1, 0, false}, {0, 0, false}, {-4, 0, false}};
    for (const Case& c : cases) {
        prefs().setInt("Madikit", c.kits);
        EXPECT_EQ(inv->Consume_Madikit(), c.result) << c.kits;
        EXPECT_EQ(inv->Get_Madikit(), c.after) << c.kits;
        EXPECT_EQ(kitText->text, std::to_string(c.after));
    }
}

TEST_F(Inventory, CountedItemsAddOnlyPositiveAmounts) {
    inv->Set_Total_Gems(5);
    // Were the negative amounts added too, the totals would be 3 gems, 2 armour and -7 kits.
    inv->Set_Total_Gems(-2);
    inv->Set_Armor(3);
    inv->Set_Armor(-1);
    inv->Set_Madikit(2);
    inv->Set_Madikit(-9);
    EXPECT_EQ(inv->Get_Total_Gems(), 5);
    EXPECT_EQ(inv->Get_Armor(), 3);
    EXPECT_EQ(inv->Get_Madikit(), 2);
    EXPECT_EQ(kitText->text, "2");
}

TEST_F(Inventory, SetInventoryAddsEitherSignAndIgnoresTheEmptyKey) {
    inv->Set_Inventory("Rocket", 4);
    inv->Set_Inventory("Rocket", -6);
    EXPECT_EQ(prefs().getInt("Rocket"), -2);
    inv->Set_Inventory("", 3);
    inv->unlockWeapon("");
    // One check covers both calls above, since either could have created the empty key.
    EXPECT_FALSE(prefs().hasKey(""));
}

TEST_F(Inventory, WeaponSlotsAreOwnedOnceSet) {
    EXPECT_FALSE(inv->Is_Weapons_Already_Purchased(2));
    inv->Set_WeaponsList(2);
    // unlockWeapon takes the whole key, while Set_WeaponsList takes the number that ends it; both
    // count as owned when asked by number.
    inv->unlockWeapon("Weapon_Sub_Item4");
    EXPECT_EQ(prefs().getInt("Weapon_Sub_Item2"), 1);
    EXPECT_TRUE(inv->Is_Weapons_Already_Purchased(2));
    EXPECT_TRUE(inv->Is_Weapons_Already_Purchased(4));
    EXPECT_EQ(inv->Get_Weapon_Status(3), 0);
}

} // namespace
