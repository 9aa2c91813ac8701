// The store screen: tabs, repair kits sold for coins, the free-coins video, weapon offers.
#include "../services/fixture.h"

#include "core/SelectorData.h"
#include "garage/Store_Inventroy.h"
#include "garage/Store_ScreenUI.h"
#include "services/TavixAdsHelperClass.h"

using engine::prefs;

namespace {

// Runs the store's screens on objects built by hand, with one inventory and one record behind
// them. Tests press a button by calling its handler, step frames where the answer needs time, then
// read which objects are active and what the balances hold. Components that read their lists on
// being enabled are built on an inactive object, filled in, and only then switched on. The world
// and the ad and time helpers come from the base fixture.
class StoreScreen : public test::ServicesTest {
  protected:
    StoreScreen() {
        data.LoadDataVault(); // as the asset's loader does
        // Replaces whatever was loaded, so the tests can expect exact amounts instead of
        // differences.
        data.Save.Coins = 0;
        inv = world.createObject("Inventory")->addComponent<Store_Inventroy>();
        inv->data = &data;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            world.step(1.0f / 60);
    }
    // Three tabs over three panels, filled in before the screen first shows.
    Store_ScreenUI* screen() {
        root = world.createObject("Store Screen");
        // Keeps the screen from being enabled while its lists are still empty. The later
        // setActive(true) opens it with all three tabs and panels in place.
        root->setActive(false);
        auto* s = root->addComponent<Store_ScreenUI>();
        for (int i = 0; i < 3; ++i) {
            s->ref_Btns.push_back(world.createObject("Tab", root)->addComponent<engine::ui::Button>());
            s->ref_Pannles.push_back(world.createObject("Panel", root));
        }
        s->videoBtn = world.createObject("Video", root);
        s->Video_Dialouge = world.createObject("Video Granted", root);
        // Off from the start, so finding it on later means that the screen opened it.
        s->Video_Dialouge->setActive(false);
        root->setActive(true);
        return s;
    }
    std::vector<bool> panels(Store_ScreenUI* s) {
        std::vector<bool> v;
        for (auto& p : s->ref_Pannles)
            v.push_back(p->activeSelf());
        return v;
    }
    std::vector<bool> clickable(Store_ScreenUI* s) {
        std::vector<bool> v;
        for (auto& b : s->ref_Btns)
            v.push_back(b->interactable);
        return v;
    }
    SelectorData data;
    Store_Inventroy* inv = nullptr;
    engine::GameObject* root = nullptr;
};

TEST_F(StoreScreen, AlwaysOpensOnTheSecondTab) {
    Store_ScreenUI* s = screen();
    EXPECT_EQ(panels(s), (std::vector<bool>{false, true, false}));
    // The open tab's own button is the one that can't be pressed, so this list is the reverse of
    // the panel list.
    EXPECT_EQ(clickable(s), (std::vector<bool>{true, false, true}));
    // The helper leaves this object switched on, so it is the screen that hides it. This test
    // never calls startAds().
    EXPECT_FALSE(s->videoBtn->activeSelf());
    s->butttonClick(2);
    frames(10);
    // Holds the tab that was left: the screen opened on 1 and moved to 2.
    EXPECT_EQ(s->previouspannel, 1);
    EXPECT_EQ(panels(s), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(clickable(s), (std::vector<bool>{true, true, false}));
    // Only indexes 0 to 2 exist. A number past the end must leave the open tab as it is.
    s->butttonClick(7); // no such tab
    frames(10);
    EXPECT_EQ(s->currentpannel, 2);
    root->setActive(false);
    root->setActive(true);
    // No frames are stepped after reopening, so the return to tab 1 has to happen in setActive
    // itself.
    EXPECT_EQ(s->currentpannel, 1);
    EXPECT_EQ(panels(s), (std::vector<bool>{false, true, false}));
}

TEST_F(StoreScreen, RepairKitsAreBoughtWithCoins) {
    engine::GameObject* o = world.createObject("Kits");
    o->setActive(false);
    auto* h = o->addComponent<Store_Selection_Handler>();
    h->ref_buy_Popup = world.createObject("Popup", o);
    h->ref_comp_buy_Popup = world.createObject("Bought", o);
    h->ref_fail_buy_Popup = world.createObject("Failed", o);
    h->Object_name = world.createObject("Name", o)->addComponent<engine::ui::Text>();
    h->object_price = world.createObject("Price", o)->addComponent<engine::ui::Text>();
    for (int i = 0; i < 2; ++i) {
        Medikit_Details kit;
        kit.ref_medikit_name = i == 0 ? "Repair Kit" : "Repair Kit x3";
        kit.ref_medikit_id = i;
        kit.ref_medikit_price = i == 0 ? 300 : 750;
        kit.ref_medikit_amount = i == 0 ? 1 : 3;
        kit.ref_medikit_image = world.createObject("Card", o)->addComponent<engine::ui::Image>();
        h->ref_Medikit_Details.push_back(kit);
    }
    o->setActive(true);
    // The pop-ups were created switched on, so the handler must have closed this one when it was
    // enabled.
    EXPECT_FALSE(h->ref_buy_Popup->activeSelf());

    // The argument picks the second kit, at 750 coins for 3 kits. Its card is tinted and the other
    // stays white.
    h->click_Medikit(1);
    EXPECT_EQ(h->Object_name->text, "Repair Kit x3");
    EXPECT_EQ(h->object_price->text, "750");
    EXPECT_EQ(h->ref_Medikit_Details[0].ref_medikit_image->color, engine::Color::white());
    EXPECT_NE(h->ref_Medikit_Details[1].ref_medikit_image->color, engine::Color::white());

    // Coins are set anew for each row but kits are not, so the order matters: 749 buys nothing,
    // 750 brings 3 kits, and 1000 brings them to 6 with 250 coins left.
    struct Case {
        int coins, kitsAfter, coinsAfter;
        bool bought;
    } cases[] = {{749, 0, 749, false}, {750, 3, 0, true}, {1000, 6, 250, true}};
    for (const Case& c : cases) {
        data.Save.Coins = c.coins;
        // The kit is clicked once, before the loop, so the choice has to outlast Close_Popups()
        // for later rows to buy it.
        h->Buy_Medikit();
        EXPECT_EQ(inv->Get_Madikit(), c.kitsAfter) << c.coins;
        EXPECT_EQ(data.Save.Coins, c.coinsAfter) << c.coins;
        EXPECT_EQ(h->ref_comp_buy_Popup->activeSelf(), c.bought) << c.coins;
        EXPECT_EQ(h->ref_fail_buy_Popup->activeSelf(), !c.bought) << c.coins;
        h->Close_Popups();
        EXPECT_FALSE(h->ref_buy_Popup->activeSelf());
    }
}

TEST_F(StoreScreen, TheFreeCoinsVideoPaysBothBalancesOnlyForItsOwnVideo) {
    startAds();
    Store_ScreenUI* s = screen();
    // The store screen is already open while this video plays, so the zero below shows that it
    // does not claim a reward it didn't ask for.
    TavixAdsHelperClass::ShowRewardedVideo(); // asked for by another screen
    watchVideo(5.2f);
    EXPECT_EQ(data.Save.Coins, 0);
    seconds(0.6f);
    s->Free_Coins_Video();
    watchVideo(5.2f);
    EXPECT_EQ(data.Save.Coins, 500);
    // Gold was never set in this test, so 500 is the whole of one grant, paid to both balances and
    // not split between them.
    EXPECT_EQ(prefs().getInt("Gold"), 500);
    EXPECT_TRUE(s->Video_Dialouge->activeSelf());
}

TEST_F(StoreScreen, EveryWeaponOfferAnswersNotEnoughCash) {
    engine::GameObject* o = world.createObject("Weapons");
    auto* w = o->addComponent<Weapons_Screen>();
    w->IsPurchaseSuccesDialouge = world.createObject("Dialog", o);
    w->IsPurchaseSuccesDialouge->setActive(false);
    w->DialougeHeadingText = world.createObject("Heading", o)->addComponent<engine::ui::Text>();
    w->DialougeDescriptionText = world.createObject("Text", o)->addComponent<engine::ui::Text>();
    w->ref_Weapons_Meta = {{"Rocket", 1, 10, ""}, {"Cannon", 2, 0, ""}};
    // With a million in both balances, the refusal checked below can't come from an empty purse.
    data.Save.Coins = 1000000;
    prefs().setInt("Gold", 1000000);
    // The list holds two offers, so 5 is out of range and the dialog must stay closed.
    w->ButtonClicked(5); // no such offer
    frames(10);
    EXPECT_FALSE(w->IsPurchaseSuccesDialouge->activeSelf());
    w->ButtonClicked(1);
    frames(10);
    EXPECT_TRUE(w->IsPurchaseSuccesDialouge->activeSelf());
    EXPECT_EQ(w->DialougeHeadingText->text, "Not Enough Cash");
    EXPECT_EQ(w->DialougeDescriptionText->text, "You Dont Have Enough Cash To Buy!");
    // The answer is only a message: no coins are taken and weapon 2 stays unowned.
    EXPECT_EQ(data.Save.Coins, 1000000);
    EXPECT_FALSE(inv->Is_Weapons_Already_Purchased(2));
    w->Set_Weapons(3);
    EXPECT_EQ(w->Get_Weapons(), 3);
}

TEST_F(StoreScreen, WeaponButtonsPageAroundBothWays) {
    engine::GameObject* o = world.createObject("Pager");
    o->setActive(false);
    auto* p = o->addComponent<Change_Weapons_Button>();
    for (int i = 0; i < 3; ++i)
        p->weapons_Buttons.push_back(world.createObject("Weapon", o));
    o->setActive(true);
    // Reads the buttons afresh at each call, so the same helper serves before and after every page
    // turn.
    auto shown = [&] {
        std::vector<bool> v;
        for (auto& b : p->weapons_Buttons)
            v.push_back(b->activeSelf());
        return v;
    };
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    // From the first of three, going back wraps to the last, and the next step forward wraps to
    // the first again.
    p->Back_button();
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
    p->Next_button();
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    p->Next_button();
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
}

} // namespace
