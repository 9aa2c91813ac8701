/*
 * Turns screen, button and panel callbacks into named analytics events. Each callback goes through
 * report for a fixed name, reportLevel for a name built around the selected level, or
 * reportGameOver for a name sent only while InitSuccessful is true; all of them end in
 * PlimAnalytics. The strings are what the collected data is grouped by, so editing one starts a
 * separate event. The only state carried between callbacks is wonLevel.
 */
#include "services/QuillaListener.h"

#include "core/Game_Controller.h"
#include "services/PlimAnalytics.h"

#include <string>

engine::Ref<QuillaListener> QuillaListener::QuillaListener_ins;

void QuillaListener::onCreate() {
    // The listener created last takes over the static reference.
    QuillaListener_ins = this;
}

void QuillaListener::report(const std::string& name) {
    PlimAnalytics::Instance()->LogEvent(name);
}

// The level is read at the moment of the call, so a callback that runs after selected_Level has
// changed reports the new level. With level 3 and offset 0, "Level_" and "_Started" give
// "Level_3_Started".
void QuillaListener::reportLevel(const char* prefix, const char* suffix, int offset) {
    int level = Game_Controller::Instance()->selected_Level + offset;
    report(prefix + std::to_string(level) + suffix);
}

// Events arriving while InitSuccessful is false are dropped, not kept for later. The other reports
// have no such gate.
void QuillaListener::reportGameOver(const char* name) {
    if (InitSuccessful) report(name);
}

// ---------------------------------------------------------------- front end

void QuillaListener::UserConsent_Panel_Opened() {
    report("UserConsent_Panel_Opened");
}
void QuillaListener::UserConsent_Panel_Closed() {
    report("UserConsent_Panel_Closed");
}
// The event text has "_Panel_" where the method name has none, so look events up by their string
// and not by the method.
void QuillaListener::UserConsentYes_BtnClick() {
    report("UserConsent_Panel_Yes_BtnClick");
}
void QuillaListener::UserConsentNo_BtnClick() {
    report("UserConsent_Panel_No_BtnClick");
}
void QuillaListener::MenuScreenOpen() {
    report("MainMenu_Screen_Opened");
}
void QuillaListener::MenuScreenClose() {
    report("MainMenu_Screen_Closed");
}
void QuillaListener::MoreApps_BtnClick() {
    report("MainMenu_MoreApps_BtnClick");
}
void QuillaListener::RateUs_BtnClick() {
    report("MainMenu_RateUs_BtnClick");
}
void QuillaListener::PrivacyBtnClick() {
    report("MainMenu_PrivacyPolicy_BtnClick");
}
void QuillaListener::Exit_Panel_Opened() {
    report("MainMenu_Exit_Panel_Opened");
}
void QuillaListener::Exit_Panel_Closed() {
    report("MainMenu_Exit_Panel_Closed");
}
void QuillaListener::Exit_Panel_Yes_BtnClick() {
    report("MainMenu_Exit_Panel_Yes_BtnClick");
}
void QuillaListener::Exit_Panel_No_BtnClick() {
    report("MainMenu_Exit_Panel_No_BtnClick");
}
void QuillaListener::TruckSelectionOpen() {
    report("TruckSelection_Screen_Opened");
}
void QuillaListener::TruckSelectionClose() {
    report("TruckSelection_Screen_Closed");
}
void QuillaListener::TrainSelectionOpen() {
    report("TrainSelection_Screen_Opened");
}
void QuillaListener::TrainSelectionClose() {
    report("TrainSelection_Screen_Closed");
}
void QuillaListener::HeliSelectionOpen() {
    report("HeliSelection_Screen_Opened");
}
void QuillaListener::HeliSelectionClose() {
    report("HeliSelection_Screen_Closed");
}
void QuillaListener::RoboSelectionOpen() {
    report("RoboSelection_Screen_Opened");
}
void QuillaListener::RoboSelectionClose() {
    report("RoboSelection_Screen_Closed");
}
void QuillaListener::LevelSelectionOpen() {
    report("LevelSelection_Screen_Opened");
}
void QuillaListener::LevelSelectionClose() {
    report("LevelSelection_Screen_Closed");
}
void QuillaListener::ShopSceenOpen() {
    report("Shop_Screen_Opened");
}
void QuillaListener::ShopSceenClose() {
    report("Shop_Screen_Closed");
}

// ---------------------------------------------------------------- level play

void QuillaListener::GamePlayLoading_Screen_Opened() {
    // The number ends the name here, so the prefix carries its own trailing space: level 3 gives
    // "GamePlay_Loading_Panel_Opened: Level No 3".
    reportLevel("GamePlay_Loading_Panel_Opened: Level No ", "");
}
void QuillaListener::GamePlayLoading_Screen_Closed() {
    reportLevel("GamePlay_Loading_Panel_Closed: Level No ", "");
}
void QuillaListener::GamePlay_Scene_Opened() {
    reportLevel("Level_", "_Started");
}
void QuillaListener::GamePlay_Scene_Closed() {
    reportLevel("GamePlay_Scene_Closed: Level No ", "");
}
void QuillaListener::Gameplay_Pause_BtnClick() {
    reportLevel("GamePlay_Scene_Pause_BtnClick: Level No ", "");
}
// Separate from the pause button's event: a pause that reports both the click and the panel yields
// two events with different name patterns.
void QuillaListener::Pause_Panel_Opened() {
    reportLevel("Level_", "_Paused");
}
void QuillaListener::Pause_Panel_Closed() {
    reportLevel("Level_", "_Paused_Closed");
}
void QuillaListener::LevelComplete_Panel_Opened() {
    // Taken while selected_Level still names the level just won, because the close event may be
    // reported after it has moved on.
    wonLevel = Game_Controller::Instance()->selected_Level;
    reportLevel("Level_", "_Complete");
}
// The level that was won, whichever button closed the panel: the next-level button has
// already moved selected_Level on by then, the home button has not.
void QuillaListener::LevelComplete_Panel_Closed() {
    // Winning level 4 and pressing next makes selected_Level 5, yet this reports
    // "Level_4_Complete_Panel_Close". A negative wonLevel means no win was recorded, and the
    // current level is used instead. The value is kept after closing until the next win overwrites
    // it.
    if (wonLevel >= 0)
        report("Level_" + std::to_string(wonLevel) + "_Complete_Panel_Close");
    else
        reportLevel("Level_", "_Complete_Panel_Close");
}
void QuillaListener::LevelFailed_Panel_Opened() {
    reportLevel("Level_", "_Failed");
}
// Nothing is remembered from the opening, so this uses whatever level is selected at closing time.
// The suffix says "_Fail" while the opening event says "_Failed".
void QuillaListener::LevelFailed_Panel_Closed() {
    reportLevel("Level_", "_Fail_Panel_Close");
}
void QuillaListener::Revive_Panel_Opened() {
    reportLevel("GamePlay_Revive_Panel_Opened: Level No ", "");
}
void QuillaListener::Revive_Panel_Closed() {
    reportLevel("GamePlay_Revive_Panel_Closed: Level No ", "");
}
// This event and the time-up one carry no level number, unlike the revive panel's opened and
// closed events; the level has to be taken from those.
void QuillaListener::Revive_Panel_Yes_BtnClick() {
    report("GamePlay_Revive_Panel_Yes_BtnClick");
}
void QuillaListener::Revive_Panel_Timeup() {
    report("GamePlay_Revive_Panel_TimeUp");
}

// ---------------------------------------------------------------- game over

void QuillaListener::DoubleReward_Panel_Opened() {
    reportGameOver("GameOver_DoubleReward_Panel_Opened");
}
void QuillaListener::DoubleReward_Panel_Closed() {
    reportGameOver("GameOver_DoubleReward_Panel_Closed");
}
// The name sent leaves out "Panel_", unlike the opened and closed events of the same panel.
void QuillaListener::DoubleReward_Panel_Yes_BtnClick() {
    reportGameOver("GameOver_DoubleReward_Yes_BtnClick");
}
void QuillaListener::DoubleReward_Panel_Timeup() {
    reportGameOver("GameOver_DoubleReward_TimeUp");
}
void QuillaListener::RateUs_Panel_Opened() {
    reportGameOver("GameOver_RateUs_Panel_Opened");
}
void QuillaListener::RateUs_Panel_Closed() {
    reportGameOver("GameOver_RateUs_Panel_Closed");
}
// The yes button is reported as "Rate_BtnClick", so a search for "Yes" in the collected events
// misses it.
void QuillaListener::RateUs_Panel_Yes_BtnClick() {
    reportGameOver("GameOver_RateUs_Panel_Rate_BtnClick");
}
void QuillaListener::RateUs_Panel_Cancel_BtnClick() {
    reportGameOver("GameOver_RateUs_Panel_Cancel_BtnClick");
}
