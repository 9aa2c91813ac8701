// The main menu (screen 0), the top bar above every front-end screen and the exit dialog.
#pragma once

#include <engine/scene/routine.h>
#include <engine/ui/ui.h>

#include <string>
#include <vector>

class SelectorData;

class MainMenuUI : public engine::Component {
  public:
    engine::Ref<engine::GameObject> SettingDialouge;
    engine::Ref<engine::GameObject> ExitDialouge;
    engine::Ref<engine::GameObject> Daily_Panel;
    engine::Ref<engine::GameObject> Language_Pannel; // hidden whenever the menu shows
    engine::Ref<engine::GameObject> PolicyPanel;     // the in-game privacy policy ("Privacy")
    bool isplaypressed = false;                      // in the play flow (level chosen, choosing a car)
    bool enable = false;                             // the top bar was swapped to Back by this menu hiding
    int videoReward = 500;                           // coins of the free-coins video

    void onCreate() override;
    void onStart() override;
    void onEnable() override;
    void onDisable() override;

    // "Play", "Setting", "Exit", "Daily_Reward", "Language", "RateUs", "MoreApps", "Privacy".
    void ButtonClicked(std::string name);
    void ShowRewardedVideo();
    // The free-coins video paid out: +videoReward coins, saved and shown, with the jingle.
    void AddReward2();

  private:
    engine::Routine press(std::string name);
    engine::Routine saveSoon();
};

class TopBarUI : public engine::Component {
  public:
    SelectorData* data = nullptr;
    engine::Ref<engine::GameObject> BackButton;
    engine::Ref<engine::GameObject> ExitButton;
    engine::Ref<engine::GameObject> modelcam;
    engine::Ref<engine::GameObject> loadingScreen;
    engine::Ref<engine::ui::Text> Gold_text;

    void onCreate() override;
    void onStart() override;
    void onEnable() override;
    void onDisable() override;

    // "Back", "Store", "Exit", "MoreApps", "RateUs".
    void ButtonClicked(std::string name);
    void UpdateTopbar();
    // Swaps the Exit and Back buttons.
    void ChangeButton();
    // A level is starting: the showroom camera and the loading screen come up.
    void ShowLoading();

  private:
    engine::Routine press(std::string name);
};

// One other game shown in the exit dialog.
struct Hot_Game {
    std::string item_Name;
    int iD = 0;
    std::string game_Sprite;
    engine::Ref<engine::ui::Image> game_Image;
    std::string game_Link; // a key of the links file's cross-promotion table, or an address
};

class Exit_Screen : public engine::Component {
  public:
    std::vector<Hot_Game> ref_Hot_Games;

    void onStart() override;
    // Entry `Id` of ref_Hot_Games was tapped: its store page opens.
    void ButtonClicked(int Id);
    // "YES" quits, "NO" closes the dialog.
    void BaiscButton(std::string name);

  private:
    engine::Routine openGame(int id);
    engine::Routine press(std::string name);
};

// Fills the garage's front-end hooks (garage/GarageHooks.h) from the menu's live components:
// the main menu's play flag, the screen stack's back step and screens, the top bar's model
// camera. The top bar calls it when it is enabled.
void connectGarageToFrontEnd();
