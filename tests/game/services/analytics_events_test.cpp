/*
 * Checks which events reach the analytics log, and under what names, when the game reports through
 * PlimAnalytics or the scene-bound QuillaListener. Start-up takes a few frames: it checks
 * dependencies, then logs a login event, so in a started session that event stands first in
 * recentEvents(). Events sent before start-up ends, or after it failed, are dropped. Listener
 * operations are called by their registered names, and several build the event name from
 * selected_Level.
 */
#include "fixture.h"

#include "services/PlimAnalytics.h"
#include "services/QuillaListener.h"

#include <engine/reflect/reflect.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <string>
#include <vector>

using test::ServicesTest;

namespace analytics = engine::analytics;

namespace {

// Names in the order they were logged, oldest first.
std::vector<std::string> reported() {
    std::vector<std::string> names;
    for (const analytics::Event& e : analytics::recentEvents())
        names.push_back(e.name);
    return names;
}

// Adds a started analytics front and one listener per test to the services fixture. A test calls
// start() before it fires anything, as earlier events would be dropped.
class AnalyticsEvents : public ServicesTest {
  protected:
    // The analytics front, started (its start-up finishes the frame after it is enabled).
    void start() {
        PlimAnalytics::Instance();
        // Three frames at 60 per second, enough for a start-up that ends one frame after enabling.
        seconds(3.0f / 60);
        ASSERT_TRUE(PlimAnalytics::Instance()->quillaInitialized);
    }
    // Created on first use and then reused, so that a flag set on the listener holds for the
    // operations fired later.
    QuillaListener* listener() {
        if (!mListener) mListener = world.createObject("Listener")->addComponent<QuillaListener>();
        return mListener;
    }
    // Calls a listener operation by its registered name, as a scene binding does.
    void fire(const char* operation) {
        const engine::reflect::MethodDesc* m =
            engine::reflect::describe<QuillaListener>().findMethod(operation);
        // A misspelled name fails here and leaves only fire(), not the test. Without the check the
        // next line would call through a null pointer.
        ASSERT_NE(m, nullptr) << operation;
        m->invoke(listener(), {});
    }
    QuillaListener* mListener = nullptr;
};

} // namespace

// dependencyStatus reads 7 until the check has run, then 0 on success; the next test gets 1 for a
// failure. An event sent in between is counted as dropped and is not kept for later.
TEST_F(AnalyticsEvents, StartUpReportsLoginAndEarlierEventsAreDropped) {
    engine::log::Capture capture;
    PlimAnalytics* plim = PlimAnalytics::Instance();
    EXPECT_EQ(plim->dependencyStatus, 7);
    plim->LogEvent("too_early");
    seconds(3.0f / 60);
    EXPECT_EQ(plim->dependencyStatus, 0);
    EXPECT_TRUE(plim->quillaInitialized);
    EXPECT_EQ(reported(), std::vector<std::string>{analytics::kEventLogin});
    EXPECT_EQ(analytics::droppedCount(), 1u);
    // Progress lines for developers: at the debug level, out of a player's log.
    for (const char* line : {"Enabling data collection.", "Set user properties.", "Logging a login event."})
        EXPECT_EQ(capture.text().find(line), std::string::npos) << line;
    // Raised for this one message and lowered again at once, to show that the same text does
    // appear when debug logging is on.
    engine::log::setLevel(engine::log::Level::Debug);
    plim->DebugLog("Enabling data collection.");
    engine::log::setLevel(engine::log::Level::Info);
    EXPECT_NE(capture.text().find("Enabling data collection."), std::string::npos);

    plim->LogEvent("Shop_Screen_Opened");
    plim->LogEvent("coins", "amount", 500);
    // The login event plus the two just sent, which puts "coins" at index 2.
    ASSERT_EQ(analytics::recentEvents().size(), 3u);
    EXPECT_TRUE(analytics::recentEvents()[1].parameters.empty());
    const analytics::Parameter& p = analytics::recentEvents()[2].parameters.at(0);
    EXPECT_EQ(p.name, "amount");
    // The plain int 500 is stored as a 64-bit integer; std::get throws if the parameter holds
    // another type.
    EXPECT_EQ(std::get<int64_t>(p.value), 500);
}

TEST_F(AnalyticsEvents, AFailedDependencyCheckLeavesOneErrorAndNoSession) {
    // The log folder is a file: it cannot be created.
    auto blocker = std::filesystem::temp_directory_path() / ("aerolane-plim-" + std::to_string(::getpid()));
    std::ofstream(blocker) << "x";
    // A folder below a regular file cannot be created, which makes the dependency check fail. It
    // is configured before Instance() so that start-up meets it.
    analytics::configure({blocker / "sub"});
    engine::log::Capture capture;
    PlimAnalytics* plim = PlimAnalytics::Instance();
    seconds(3.0f / 60);
    EXPECT_EQ(plim->dependencyStatus, 1);
    EXPECT_FALSE(plim->quillaInitialized);
    EXPECT_NE(capture.text().find("Could not resolve all analytics dependencies: 1"), std::string::npos);
    plim->LogEvent("MainMenu_Screen_Opened");
    // Not even the login event is there, since start-up stopped at the failed check.
    EXPECT_TRUE(analytics::recentEvents().empty());
    std::filesystem::remove(blocker);
}

// The level must be set before the operation fires, because the name is built during the call.
TEST_F(AnalyticsEvents, LevelEventsCarryTheSelectedLevel) {
    start();
    struct Case {
        int level;
        const char* operation;
        const char* name;
    };
    // Operation and event names follow no common rule, so each pair is written out:
    // Gameplay_Pause_BtnClick at level 3 ends in "Level No 3", while Revive_Panel_Timeup carries
    // no number. Level 0 is printed as it is.
    const Case cases[] = {
        {3, "Gameplay_Pause_BtnClick", "GamePlay_Scene_Pause_BtnClick: Level No 3"},
        {3, "LevelComplete_Panel_Opened", "Level_3_Complete"},
        {0, "GamePlay_Scene_Opened", "Level_0_Started"},
        {12, "GamePlayLoading_Screen_Opened", "GamePlay_Loading_Panel_Opened: Level No 12"},
        {12, "Pause_Panel_Closed", "Level_12_Paused_Closed"},
        {7, "LevelFailed_Panel_Closed", "Level_7_Fail_Panel_Close"},
        {7, "Revive_Panel_Closed", "GamePlay_Revive_Panel_Closed: Level No 7"},
        {7, "Revive_Panel_Timeup", "GamePlay_Revive_Panel_TimeUp"},
        {1, "UserConsentYes_BtnClick", "UserConsent_Panel_Yes_BtnClick"},
        {1, "PrivacyBtnClick", "MainMenu_PrivacyPolicy_BtnClick"},
        {1, "TrainSelectionOpen", "TrainSelection_Screen_Opened"},
        {1, "ShopSceenClose", "Shop_Screen_Closed"},
    };
    for (const Case& c : cases) {
        Game_Controller::Instance()->selected_Level = c.level;
        fire(c.operation);
        EXPECT_EQ(analytics::recentEvents().back().name, c.name) << c.operation;
    }
}

// The closed event names the level that was won, whether the next-level button (which
// moves selected_Level on first) or the home button (which does not) closed the panel.
TEST_F(AnalyticsEvents, LevelCompleteClosedNamesTheWonLevelAfterEitherButton) {
    start();
    for (int afterClose : {3, 4}) {
        Game_Controller::Instance()->selected_Level = 3;
        fire("LevelComplete_Panel_Opened");
        // Moving on to 4 must not change the result: the listener has to keep the 3 it saw when
        // the panel opened, not read selected_Level again at the close.
        Game_Controller::Instance()->selected_Level = afterClose;
        fire("LevelComplete_Panel_Closed");
        EXPECT_EQ(analytics::recentEvents().back().name, "Level_3_Complete_Panel_Close") << afterClose;
    }
}

// InitSuccessful gates the double-reward and rate-us operations only; the revive panel reports
// even while it is false.
TEST_F(AnalyticsEvents, GameOverPanelsReportOnlyWhileInitSuccessful) {
    start();
    const char* gated[] = {
        "DoubleReward_Panel_Opened", "DoubleReward_Panel_Closed",   "DoubleReward_Panel_Yes_BtnClick",
        "DoubleReward_Panel_Timeup", "RateUs_Panel_Opened",         "RateUs_Panel_Closed",
        "RateUs_Panel_Yes_BtnClick", "RateUs_Panel_Cancel_BtnClick"};
    listener()->InitSuccessful = false;
    size_t before = analytics::recentEvents().size();
    for (const char* op : gated)
        fire(op);
    EXPECT_EQ(analytics::recentEvents().size(), before);
    fire("Revive_Panel_Yes_BtnClick");
    EXPECT_EQ(analytics::recentEvents().back().name, "GamePlay_Revive_Panel_Yes_BtnClick");

    listener()->InitSuccessful = true;
    for (const char* op : gated)
        fire(op);
    std::vector<std::string> names = reported();
    // The 8 is the number of operations in gated and has to change with that list. Only the tail
    // is compared, since login and the revive event come before it.
    std::vector<std::string> last(names.end() - 8, names.end());
    EXPECT_EQ(last, (std::vector<std::string>{
                        "GameOver_DoubleReward_Panel_Opened", "GameOver_DoubleReward_Panel_Closed",
                        "GameOver_DoubleReward_Yes_BtnClick", "GameOver_DoubleReward_TimeUp",
                        "GameOver_RateUs_Panel_Opened", "GameOver_RateUs_Panel_Closed",
                        "GameOver_RateUs_Panel_Rate_BtnClick", "GameOver_RateUs_Panel_Cancel_BtnClick"}));
    EXPECT_EQ(QuillaListener::QuillaListener_ins.get(), listener());
}

TEST_F(AnalyticsEvents, StandardEventsCarryTheirParameters) {
    start();
    PlimAnalytics* plim = PlimAnalytics::Instance();
    plim->AnalyticsProgress();
    plim->AnalyticsScore();
    plim->AnalyticsGroupJoin();
    plim->AnalyticsLevelUp();
    const auto& events = analytics::recentEvents();
    // The login event and one for each of the four calls, so the indexes below start at 1.
    ASSERT_EQ(events.size(), 5u);
    // Parameters keep their own type: 0.4 as a double, 42 as an integer, the group as text. Asking
    // for the wrong one throws.
    EXPECT_DOUBLE_EQ(std::get<double>(events[1].parameters.at(0).value), 0.4);
    EXPECT_EQ(std::get<int64_t>(events[2].parameters.at(0).value), 42);
    EXPECT_EQ(std::get<std::string>(events[3].parameters.at(0).value), "spoon_welders");
    ASSERT_EQ(events[4].parameters.size(), 3u);
    EXPECT_EQ(events[4].parameters[1].name, analytics::kParameterCharacter);
    plim->ResetAnalyticsData();
    EXPECT_TRUE(analytics::recentEvents().empty());
}
