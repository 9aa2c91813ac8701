// Mission and level selection on a headless world: a small screen of level buttons,
// locks, arrows and stars, and a game with a chosen number of levels.
#include "common/ActionHandler.h"
#include "common/OutsideLinks.h"
#include "core/Game_Controller.h"
#include "core/SelectorData.h"
#include "frontend/Level_SelectionUI.h"
#include "frontend/Mission_SelectionUI.h"
#include "game_types.h"
#include "garage/CarBrowsers.h"
#include "garage/Store_Inventroy.h"
#include "garage/Store_ScreenUI.h"
#include "play/LevelRecords.h"
#include "play/Scene_Organiser.h"
#include "services/MediationSettings.h"
#include "track/DriveMode.h"
#include "track/Nitro.h"

#include <engine/core/context.h>

#include <engine/core/log.h>
#include <engine/scene/assets.h>
#include <engine/scene/registration.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>
#include <engine/ui/ui.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

using engine::prefs;
namespace fs = std::filesystem;

namespace {

// The game controller is reached through Instance() and is not a member here, so the constructor
// sets its choice and level count again for the next test. Everything else a test touches hangs on
// the fixture's own world, in-memory store and temporary directory.
class Selection : public ::testing::Test {
  protected:
    Selection() {
        engine::log::setStderrEnabled(false);
        engine::registerEngineTypes();
        engine::ui::registerUiTypes();
        // prefs() gets a raw pointer, so the opened store is kept as a member for as long as the
        // tests read and write through it.
        store = engine::KeyValueStore::openInMemory();
        engine::setPrefs(store.store.get());
        // The process id and the test's name make the directory unique, so tests run in parallel
        // processes do not delete each other's files.
        dir = fs::temp_directory_path() / ("aerolane-selection-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        world.assets().setRoot(dir);
        // Five is half the ten buttons: levels 6 to 10 have buttons but do not exist in the game.
        authorLevels(5);
        Game_Controller* gc = Game_Controller::Instance();
        gc->selected_Mission = 1;
        gc->selected_Level = 1;
        gc->showLevelScreen = false;
    }
    // The body runs before the members are destroyed, so prefs() lets go of the store while it is
    // still alive; the store member then goes before the world, which is declared first.
    ~Selection() override {
        engine::setPrefs(nullptr);
        engine::log::setStderrEnabled(true);
        fs::remove_all(dir);
    }
    // The game's level count (what the level catalogue gives the game controller).
    void authorLevels(int n) { Game_Controller::Instance()->totalLevels = n; }
    // Steps the world alone, with no input or layout: sixty frames are one second of game time.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            world.step(1.0f / 60);
    }
    // The level map with ten buttons (with their numbers), nine arrows, three stars per level
    // and the two page buttons; shown at once.
    Level_SelectionUI* levelScreen() {
        // Replaces the fixture's screen pointer without destroying an earlier screen; a test that
        // builds more than one has to remove the old one itself.
        screen = world.createObject("Levels");
        // Kept inactive while the lists are filled, so the component first shows with its buttons,
        // arrows and page objects in place.
        screen->setActive(false);
        auto* ui = screen->addComponent<Level_SelectionUI>();
        for (int i = 0; i < 10; ++i) {
            engine::GameObject* b = world.createObject("Level " + std::to_string(i + 1), screen);
            b->addComponent<engine::ui::Image>();
            b->addComponent<engine::ui::Button>();
            Levels_Meta m;
            m.ref_level = b;
            m.ref_lockImg = world.createObject("Lock", b);
            for (int s = 0; s < 3; ++s)
                m.ref_stars.push_back(world.createObject("Star", b)->addComponent<engine::ui::Image>());
            m.ref_best = world.createObject("Best", b)->addComponent<engine::ui::Text>();
            m.ref_number = world.createObject("Number", b)->addComponent<engine::ui::Text>();
            // The list takes a copy, so the entry has to be complete by now; later changes to m
            // would not reach the screen.
            ui->ref_total_levels.push_back(m);
            // Ten buttons have nine gaps: arrowImgs[i] leads from button i + 1 to button i + 2, so
            // arrowImgs[2] is the arrow from level 3 into level 4.
            if (i < 9)
                ui->arrowImgs.push_back(
                    world.createObject("Arrow", screen)->addComponent<engine::ui::Image>());
        }
        ui->previousPage = world.createObject("Previous Page", screen);
        ui->nextPage = world.createObject("Next Page", screen);
        screen->setActive(true);
        // One frame has passed when the screen is returned, so an arrow that starts filling on the
        // first showing has already moved one step.
        frames(1);
        return ui;
    }
    // The level is the button's one-based place on the screen. It equals the level's number on the
    // first page; on the second page place 1 is level 11.
    std::string sprite(Level_SelectionUI* ui, int level) {
        return ui->ref_total_levels[size_t(level - 1)].ref_level->getComponent<engine::ui::Image>()->sprite;
    }
    // True when the lock image shows and the button also refuses presses. A false result therefore
    // proves just that one of the two is off.
    bool locked(Level_SelectionUI* ui, int level) {
        const Levels_Meta& m = ui->ref_total_levels[size_t(level - 1)];
        return m.ref_lockImg->activeSelf() && !m.ref_level->getComponent<engine::ui::Button>()->interactable;
    }
    // No frame runs in between or afterwards. Tests that read the result straight away rely on the
    // screen refreshing inside setActive(true).
    void reshow() {
        screen->setActive(false);
        screen->setActive(true);
    }

    engine::World world;
    engine::StoreOpenResult store;
    fs::path dir;
    engine::GameObject* screen = nullptr;
};

// Nothing is stored here. The clicked index counts from zero and the selected level from one, so 0
// and 1 mean the same button.
TEST_F(Selection, FreshInstallOpensLevelOneHighlightedWithoutArrows) {
    Level_SelectionUI* ui = levelScreen();
    EXPECT_EQ(ui->current_level_Cliked, 0);
    EXPECT_EQ(Game_Controller::Instance()->selected_Level, 1);
    EXPECT_EQ(sprite(ui, 1), "level_button_clicked");
    EXPECT_FALSE(locked(ui, 1));
    // Levels 2 to 5 exist but are not open yet, 6 to 10 lie beyond the game's five; both kinds
    // must look locked.
    for (int l = 2; l <= 10; ++l)
        EXPECT_TRUE(locked(ui, l)) << l;
    for (auto& a : ui->arrowImgs)
        EXPECT_FALSE(a->gameObject().activeSelf());
    EXPECT_FALSE(ui->fillAero);
}

TEST_F(Selection, TheArrowIntoANewlyOpenedLevelFillsOnceThenHighlightsIt) {
    // The stored number is how many levels are open in the mission: 4 opens levels 1 to 4 and
    // leaves 5 locked.
    prefs().setInt("Mission1Levels", 4); // level 3 was just won
    prefs().setInt("LevelArrow", 4);
    Level_SelectionUI* ui = levelScreen();
    EXPECT_EQ(Game_Controller::Instance()->selected_Level, 4);
    for (int l = 1; l <= 4; ++l)
        EXPECT_FALSE(locked(ui, l)) << l;
    EXPECT_TRUE(locked(ui, 5));
    // Arrows into levels opened earlier, here 2 and 3, are full from the start; the one into level
    // 4 is still to be filled.
    EXPECT_FLOAT_EQ(ui->arrowImgs[0]->fillAmount, 1);
    EXPECT_FLOAT_EQ(ui->arrowImgs[1]->fillAmount, 1);
    EXPECT_TRUE(ui->arrowImgs[2]->gameObject().activeSelf());
    EXPECT_FALSE(ui->arrowImgs[3]->gameObject().activeSelf());
    EXPECT_TRUE(ui->fillAero);
    // The stored arrow moves on to 5 when the filling begins, not when it ends, so a later showing
    // does not play the same arrow again.
    EXPECT_EQ(prefs().getInt("LevelArrow"), 5);
    EXPECT_NEAR(ui->arrowImgs[2]->fillAmount, 0.015f, 1e-5f); // one frame in
    // The highlight waits for the arrow: level 4 is selected already but gets its clicked sprite
    // after the filling is done.
    EXPECT_NE(sprite(ui, 4), "level_button_clicked");
    // With the frame from levelScreen() this makes 61 steps, 61 * 0.015 = 0.915, still short of
    // full. Ten more make 71, past the 67th step where 1.005 is reached.
    frames(60);
    EXPECT_TRUE(ui->fillAero); // 0.015 a frame: about 67 frames
    frames(10);
    EXPECT_FALSE(ui->fillAero);
    EXPECT_EQ(sprite(ui, 4), "level_button_clicked");
    EXPECT_EQ(sprite(ui, 3), "level_button");
    reshow(); // the next showing: full at once
    EXPECT_FALSE(ui->fillAero);
    EXPECT_FLOAT_EQ(ui->arrowImgs[2]->fillAmount, 1);
}

TEST_F(Selection, LevelsBeyondTheGamesLevelsStayLockedAndUnselectable) {
    authorLevels(3);
    // The store claims more open levels than the game has. The count of three must win for locks,
    // paging and preselection.
    prefs().setInt("Mission1Levels", 6);
    prefs().setInt("LevelArrow", 6);
    Level_SelectionUI* ui = levelScreen();
    EXPECT_EQ(ui->totalLevels(), 3);
    EXPECT_EQ(ui->pageCount(), 1);
    EXPECT_FALSE(ui->nextPage->activeSelf());
    EXPECT_EQ(Game_Controller::Instance()->selected_Level, 3); // preselection stays in the game
    EXPECT_TRUE(locked(ui, 4));
    EXPECT_FALSE(ui->fillAero);
    EXPECT_EQ(prefs().getInt("LevelArrow"), 6); // waits for the level to exist
    // Button 5 is inside the screen's list but past the last level, so the press must leave the
    // choice at 3; button 2 then shows that a valid press still works.
    ui->ButtonClicked(5);
    frames(10);
    EXPECT_EQ(Game_Controller::Instance()->selected_Level, 3);
    ui->ButtonClicked(2);
    frames(10);
    EXPECT_EQ(Game_Controller::Instance()->selected_Level, 2);
    EXPECT_EQ(ui->LevelClicked, 2);
    EXPECT_EQ(sprite(ui, 2), "level_button_clicked");
    EXPECT_EQ(sprite(ui, 3), "level_button");
}

TEST_F(Selection, ButtonsShowEachMissionsStarsAndBestTimes) {
    prefs().setInt("Mission1Levels", 3);
    prefs().setInt("Mission2Levels", 1);
    // 30 of 90 left is 0.33, above the 0.2 limit and below 0.4, hence two stars. The 83.2 seconds
    // are written as one minute and 23.2, "1:23.2".
    records::recordWin(1, 2, 83.2f, 30, 90, {0.2f, 0.4f}); // a third left: 2 stars
    Level_SelectionUI* ui = levelScreen();
    // A reference into the screen's list, read again after reshow() to see the same button filled
    // for another mission; the list must not grow meanwhile.
    const Levels_Meta& two = ui->ref_total_levels[1];
    EXPECT_EQ(two.ref_stars[0]->sprite, "star");
    EXPECT_EQ(two.ref_stars[1]->sprite, "star");
    EXPECT_EQ(two.ref_stars[2]->sprite, "star_empty");
    EXPECT_EQ(two.ref_best->text, "1:23.2");
    EXPECT_EQ(ui->ref_total_levels[0].ref_stars[0]->sprite, "star_empty");
    EXPECT_FALSE(ui->ref_total_levels[4].ref_stars[0]->gameObject().activeSelf()); // locked: no stars
    // Mission 2 has no recorded win and one open level, so mission 1's stars and time on button 2
    // must be cleared and the button locked.
    Game_Controller::Instance()->selected_Mission = 2;
    reshow();
    EXPECT_EQ(two.ref_stars[0]->sprite, "star_empty");
    EXPECT_EQ(two.ref_best->text, "");
    EXPECT_TRUE(locked(ui, 2));
    EXPECT_EQ(sprite(ui, 2), "level_button_locked");
}

TEST_F(Selection, ATapHighlightsTheTappedLevelEvenBeforeAnyWasChosen) {
    Level_SelectionUI* ui = levelScreen(); // mission 1 never played: nothing chosen yet
    // Stored after the first showing, so mission 2's four open levels are picked up by the
    // reshow() below.
    prefs().setInt("Mission2Levels", 4);
    Game_Controller::Instance()->selected_Mission = 2;
    reshow();
    ui->ButtonClicked(3);
    frames(10);
    EXPECT_EQ(Game_Controller::Instance()->selected_Level, 3);
    EXPECT_EQ(sprite(ui, 3), "level_button_clicked");
    // Level 1 is open in this mission, so once the highlight has moved to level 3 it falls back to
    // the plain sprite, not the locked one.
    EXPECT_EQ(sprite(ui, 1), "level_button");
}

TEST_F(Selection, ChangingMissionKeepsAnOpenChoiceAndNeverALockedOne) {
    // Level 3 chosen in mission 1 (five open); then mission 2 shows with n levels open.
    struct Case {
        int missionTwoLevels;
        // The smaller of the old choice and the open count: with 3 chosen, 1 open gives 1, 2 open
        // gives 2, and 4 open keeps 3.
        int chosen; // in mission 2
    } cases[] = {{1, 1}, {2, 2}, {4, 3}};
    for (const Case& c : cases) {
        prefs().setInt("UnlockedMissions", 2);
        // Written anew on each pass, so that level 3 is open in mission 1 before it is pressed.
        prefs().setInt("Mission1Levels", 5);
        prefs().setInt("Mission2Levels", c.missionTwoLevels);
        Game_Controller* gc = Game_Controller::Instance();
        gc->selected_Mission = 1;
        Level_SelectionUI* ui = levelScreen();
        ui->ButtonClicked(3);
        frames(10);
        ASSERT_EQ(gc->selected_Level, 3);
        gc->selected_Mission = 2; // what the mission button does before showing the map again
        reshow();
        EXPECT_EQ(gc->selected_Level, c.chosen) << c.missionTwoLevels;
        EXPECT_EQ(sprite(ui, c.chosen), "level_button_clicked") << c.missionTwoLevels;
        EXPECT_TRUE(ui->selectionOpen());
        // The next pass builds another screen in the same world; the old one is removed first so
        // that two level maps do not act on one game controller.
        world.destroy(screen);
        world.flushDestroyed();
    }
}

// Past ten levels the map pages: the page of the chosen level shows, its buttons numbered
// on from the first page, those past the last level hidden; the page buttons turn it.
TEST_F(Selection, MoreLevelsThanButtonsArePagedThrough) {
    // Twelve levels on ten buttons need two pages, the second holding levels 11 and 12.
    authorLevels(12);
    prefs().setInt("Mission1Levels", 11); // level 10 was just won
    prefs().setInt("LevelArrow", 11);
    Level_SelectionUI* ui = levelScreen();
    // Both helpers take the place on the page, 1 to 10, not the level's number.
    auto number = [&](int place) { return ui->ref_total_levels[size_t(place - 1)].ref_number->text; };
    auto shown = [&](int place) { return ui->ref_total_levels[size_t(place - 1)].ref_level->activeSelf(); };
    EXPECT_EQ(ui->pageCount(), 2);
    // Pages count from zero: level 11 is the first on page 1.
    EXPECT_EQ(ui->page, 1);
    EXPECT_EQ(number(1), "11");
    EXPECT_EQ(number(2), "12");
    EXPECT_TRUE(shown(2));
    // Place 3 would be level 13, which does not exist. With paging such a button is hidden, while
    // place 2, level 12, exists and shows as locked.
    EXPECT_FALSE(shown(3));
    EXPECT_FALSE(locked(ui, 1));
    EXPECT_TRUE(locked(ui, 2));
    for (auto& a : ui->arrowImgs)
        EXPECT_FALSE(a->gameObject().activeSelf());
    // No arrow leads into the first level of a page: it is highlighted at once.
    EXPECT_FALSE(ui->fillAero);
    // The stored arrow moves on although nothing was animated; otherwise it would stay pending for
    // level 11.
    EXPECT_EQ(prefs().getInt("LevelArrow"), 12);
    EXPECT_EQ(sprite(ui, 1), "level_button_clicked");
    EXPECT_TRUE(ui->previousPage->activeSelf());
    EXPECT_FALSE(ui->nextPage->activeSelf());

    ui->BasicButtonClick("PreviousPage");
    frames(10);
    EXPECT_EQ(ui->page, 0);
    EXPECT_EQ(number(1), "1");
    EXPECT_TRUE(shown(10));
    EXPECT_FALSE(locked(ui, 10));
    // The last arrow, from level 9 into level 10, both open.
    EXPECT_TRUE(ui->arrowImgs[8]->gameObject().activeSelf());
    EXPECT_EQ(sprite(ui, 1), "level_button") << "the chosen level is on the other page";
    EXPECT_FALSE(ui->previousPage->activeSelf());
    EXPECT_TRUE(ui->nextPage->activeSelf());
    ui->ButtonClicked(4);
    frames(10);
    EXPECT_EQ(Game_Controller::Instance()->selected_Level, 4);

    ui->BasicButtonClick("NextPage");
    frames(10);
    // A press passes the place, and the page supplies the rest: one full page of ten plus place 1
    // is level 11.
    ui->ButtonClicked(1); // the first button of the second page
    frames(10);
    EXPECT_EQ(Game_Controller::Instance()->selected_Level, 11);
    EXPECT_EQ(sprite(ui, 1), "level_button_clicked");
    ui->ButtonClicked(2); // level 12 is locked
    frames(10);
    EXPECT_EQ(Game_Controller::Instance()->selected_Level, 11);
}

// ---------------------------------------------------------------- missions

class Missions : public Selection {
  protected:
    // The Selection constructor has run by now, so prefs() and the world are ready before the data
    // loads and objects are created.
    Missions() {
        data.LoadDataVault(); // as the asset's loader does
        // Set after loading, so the balance starts at zero and a test that needs coins sets its
        // own.
        data.Save.Coins = 0;
        engine::GameObject* host = world.createObject("Store");
        inv = host->addComponent<Store_Inventroy>();
        inv->data = &data;
        engine::GameObject* m = world.createObject("Missions");
        m->setActive(false); // filled in before it first shows, as a scene does
        ui = m->addComponent<Mission_SelectionUI>();
        ui->ref_popUP = world.createObject("Popup", m);
        ui->ref_heading = world.createObject("Heading", m)->addComponent<engine::ui::Text>();
        ui->ref_msg = world.createObject("Message", m)->addComponent<engine::ui::Text>();
        // Entry i is mission i + 1: the first costs nothing, the second 2000 and the third 5000.
        const int prices[] = {0, 2000, 5000};
        for (int price : prices) {
            Missions_Meta e;
            e.ref_lockImg = world.createObject("Lock", m);
            e.price = price;
            ui->ref_total_missions.push_back(e);
        }
        // Shown on purpose before the first activation, so a test can see that starting the screen
        // hides it.
        ui->ref_popUP->setActive(true);
        m->setActive(true);
        frames(1);
    }
    void press(int mission) {
        ui->ButtonClicked(mission);
        frames(10);
    }
    // One entry for each mission in list order, true where the lock image shows.
    std::vector<bool> locks() {
        std::vector<bool> out;
        for (auto& e : ui->ref_total_missions)
            out.push_back(e.ref_lockImg->activeSelf());
        return out;
    }
    SelectorData data;
    Store_Inventroy* inv = nullptr;
    Mission_SelectionUI* ui = nullptr;
};

TEST_F(Missions, StartListsTheMissionsAndLocksAllButTheOpenOnes) {
    // The screen tells the game controller how many missions there are, taken from the three
    // entries in its list.
    EXPECT_EQ(Game_Controller::Instance()->totalMissions, 3);
    EXPECT_EQ(locks(), (std::vector<bool>{false, true, true}));
    EXPECT_FALSE(ui->ref_popUP->activeSelf());
    press(1);
    EXPECT_EQ(Game_Controller::Instance()->selected_Mission, 1);
}

TEST_F(Missions, BuyingPaysFromCoinsAndNeverLowersTheOpenCount) {
    data.Save.Coins = 5000;
    press(3); // exactly the price
    EXPECT_EQ(data.Save.Coins, 0);
    // What is stored is a count, not a set of bought missions: buying the third raises it to 3 and
    // so opens the second as well.
    EXPECT_EQ(prefs().getInt("UnlockedMissions"), 3);
    EXPECT_EQ(ui->ref_heading->text, "Congratulation");
    EXPECT_EQ(ui->ref_msg->text, "You have successfully unlocked the next Mission.");
    EXPECT_EQ(locks(), (std::vector<bool>{false, false, false})); // at once, no reload
    EXPECT_EQ(Game_Controller::Instance()->selected_Mission, 1);  // a purchase does not choose
    press(2); // already open with mission 3: chosen, nothing paid
    EXPECT_EQ(Game_Controller::Instance()->selected_Mission, 2);
    EXPECT_EQ(prefs().getInt("UnlockedMissions"), 3);

    // Mission 2 bought after mission 3 (the store says 1 again, e.g. an older save).
    prefs().setInt("UnlockedMissions", 3);
    // Makes mission 2 look unbought while the count says 3. The purchase takes 2000 of 2500, and
    // the count stays at 3 instead of dropping to 2.
    ui->ref_total_missions[1].is_Available = false;
    data.Save.Coins = 2500;
    press(2);
    EXPECT_EQ(data.Save.Coins, 500);
    EXPECT_EQ(prefs().getInt("UnlockedMissions"), 3);
}

TEST_F(Missions, TooFewCoinsShowsTheMessageAndChangesNothing) {
    // One coin short of mission 2's price; the purchase at exactly the price is covered above.
    data.Save.Coins = 1999;
    prefs().setInt("Gold", 100000); // the store's other balance does not pay for missions
    press(2);
    EXPECT_TRUE(ui->ref_popUP->activeSelf());
    EXPECT_EQ(ui->ref_heading->text, "Not enough Coins");
    // Compared letter by letter with what the screen writes, so the text has to change in both
    // places together.
    EXPECT_EQ(ui->ref_msg->text, "Go to sotre and purchase some Coins.");
    EXPECT_EQ(data.Save.Coins, 1999);
    // The key must not be written at all; a refused purchase that stored the unchanged count would
    // fail here.
    EXPECT_FALSE(prefs().hasKey("UnlockedMissions"));
    EXPECT_EQ(locks(), (std::vector<bool>{false, true, true}));
    ui->Disable_POPUP();
    EXPECT_FALSE(ui->ref_popUP->activeSelf());
    // Missions count from one, so 0 and 4 are the values just outside a list of three; neither may
    // change the choice.
    press(0); // not a mission
    press(4);
    EXPECT_EQ(Game_Controller::Instance()->selected_Mission, 1);
}

TEST_F(Missions, AStoredCountAboveTheListIsClamped) {
    prefs().setInt("UnlockedMissions", 9);
    // Reads the stored count again without reshowing the screen, and 9 comes down to the three
    // missions listed.
    ui->refreshLocks();
    EXPECT_EQ(ui->availableMissions, 3);
}

TEST(MissionPages, PagesWrapBothWays) {
    engine::World world;
    auto* pages = world.createObject("Pages")->addComponent<change_Mission_Sprites>();
    for (int i = 0; i < 3; ++i)
        pages->mission_Sprites.push_back(world.createObject("Page"));
    // The first page shown follows the selected mission, mission 1 being page index 0; it is set
    // before the first step.
    Game_Controller::Instance()->selected_Mission = 1;
    world.step(1.0f / 60);
    auto shown = [&] {
        std::vector<bool> v;
        for (auto& p : pages->mission_Sprites)
            v.push_back(p->activeSelf());
        return v;
    };
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    // Back from index 0 wraps to 2, and the next press forward wraps from 2 to 0. The pages are
    // read without a frame in between, so a press must switch them itself.
    pages->Back_button();
    EXPECT_EQ(pages->btn_index, 2);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
    pages->Next_button();
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    // Three presses go 1, 2, 0: a full round ends on the page it began with.
    pages->Next_button();
    pages->Next_button();
    pages->Next_button();
    EXPECT_EQ(pages->btn_index, 0);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
}

} // namespace

// ---------------------------------------------------------------- per-run state

// What components share beyond a scene (the front end's and the pickups' events, flags and
// choices, the ad settings and links) belongs to the run: a new run in the same process (a
// scenario's restart) starts without any of it, and no handler of the last run is called.
TEST(RunState, ANewRunStartsWithoutTheLastOnesSharedState) {
    // Counts its calls, which proves that the handler was really connected in the first run and
    // that the empty list later means something.
    struct Listener : engine::Component {
        void heard(int) { ++calls; }
        int calls = 0;
    };
    {
        // Declared before the world, so at the end of the block the world goes first and the
        // context after it.
        engine::Context first;
        engine::World world;
        auto* listener = world.createObject("L")->addComponent<Listener>();
        ActionHandler::ref_UIScreens().add(listener, &Listener::heard);
        NOSPickup::NosPick().add(listener, [] {});
        // These values differ from the ones expected of a new run, so state that was carried over
        // would show; the tab is set to 0 because its starting value is -1.
        Scene_Organiser::levelRefused() = true;
        Car_Selection_Handler::selected_Car() = 4;
        GPButtonsHandler::istilt() = true;
        Store_ScreenUI::nextOpeningTab() = 0;
        MediationSettings::current().userConsent = true;
        OutsideLinks::current().rateUs = "https://changed.example/";
        ActionHandler::setUIScreen(2);
        EXPECT_EQ(listener->calls, 1);
    }
    // Created after the first context has ended; from here the same accessors must give the
    // starting values.
    engine::Context second;
    EXPECT_TRUE(ActionHandler::ref_UIScreens().empty());
    EXPECT_TRUE(NOSPickup::NosPick().empty());
    EXPECT_FALSE(Scene_Organiser::levelRefused());
    EXPECT_EQ(Car_Selection_Handler::selected_Car(), 0);
    EXPECT_FALSE(GPButtonsHandler::istilt());
    EXPECT_EQ(Store_ScreenUI::nextOpeningTab(), -1);
    EXPECT_FALSE(MediationSettings::current().userConsent);
    EXPECT_EQ(OutsideLinks::current().rateUs, "");
}
