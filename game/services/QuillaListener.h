// One public operation per reportable moment of the screens and panels, each reporting
// its event through PlimAnalytics. Scenes bind the operations to the moment their names
// state (a button's click, a panel shown or hidden); no game code calls them. Level
// events carry the game controller's selected_Level at the moment they fire; the
// game-over panels' events are reported only while InitSuccessful.
#pragma once

#include <engine/core/ref.h>
#include <engine/scene/component.h>

#include <string>

class QuillaListener : public engine::Component {
  public:
    static engine::Ref<QuillaListener> QuillaListener_ins;
    int dependencyStatus = 7;   // not used
    bool InitSuccessful = true; // gates the game-over panels' events
    int wonLevel = -1;          // the level whose completion panel opened last; -1 none yet

    // ---- front end
    void UserConsent_Panel_Opened();
    void UserConsent_Panel_Closed();
    void UserConsentYes_BtnClick();
    void UserConsentNo_BtnClick();
    void MenuScreenOpen();
    void MenuScreenClose();
    void MoreApps_BtnClick();
    void RateUs_BtnClick();
    void PrivacyBtnClick();
    void Exit_Panel_Opened();
    void Exit_Panel_Closed();
    void Exit_Panel_Yes_BtnClick();
    void Exit_Panel_No_BtnClick();
    void TruckSelectionOpen();
    void TruckSelectionClose();
    void TrainSelectionOpen();
    void TrainSelectionClose();
    void HeliSelectionOpen();
    void HeliSelectionClose();
    void RoboSelectionOpen();
    void RoboSelectionClose();
    void LevelSelectionOpen();
    void LevelSelectionClose();
    void ShopSceenOpen();
    void ShopSceenClose();

    // ---- level play
    void GamePlayLoading_Screen_Opened();
    void GamePlayLoading_Screen_Closed();
    void GamePlay_Scene_Opened();
    void GamePlay_Scene_Closed();
    void Gameplay_Pause_BtnClick();
    void Pause_Panel_Opened();
    void Pause_Panel_Closed();
    void LevelComplete_Panel_Opened();
    void LevelComplete_Panel_Closed();
    void LevelFailed_Panel_Opened();
    void LevelFailed_Panel_Closed();
    void Revive_Panel_Opened();
    void Revive_Panel_Closed();
    void Revive_Panel_Yes_BtnClick();
    void Revive_Panel_Timeup();

    // ---- game over (only while InitSuccessful)
    void DoubleReward_Panel_Opened();
    void DoubleReward_Panel_Closed();
    void DoubleReward_Panel_Yes_BtnClick();
    void DoubleReward_Panel_Timeup();
    void RateUs_Panel_Opened();
    void RateUs_Panel_Closed();
    void RateUs_Panel_Yes_BtnClick();
    void RateUs_Panel_Cancel_BtnClick();

    void onCreate() override;

  private:
    void report(const std::string& name);
    // "<prefix><selected_Level + offset><suffix>".
    void reportLevel(const char* prefix, const char* suffix, int offset = 0);
    void reportGameOver(const char* name);
};
