// The play controller of the gameplay scene: places the chosen car at the level's start
// point or saved checkpoint, owns the pause, failed and completed panels and the flags
// that say whether the level is paused, won or lost, pays coins into the save record, and
// hands the camera and the car's controls to and back from scripted jumps.
#pragma once

#include "core/LevelPlayHost.h"
#include "core/SelectorData.h"
#include "play/LevelCountdown.h"

#include <engine/audio/components.h>
#include <engine/scene/authored_event.h>
#include <engine/scene/world.h>
#include <engine/ui/ui.h>

#include <string>
#include <vector>

class Mission_Organiser;
class Level_Meta;
struct Level_Info;

class Scene_Organiser : public LevelPlayHost, public LevelCountdownHost {
  public:
    SelectorData* data = nullptr;
    engine::Ref<Mission_Organiser> ref_mission_organiser;
    engine::Ref<Level_Meta> ref_selected_level_Meta;
    std::vector<engine::Ref<engine::GameObject>> ref_selected_player; // car objects by car index
    engine::Ref<engine::GameObject> selectedVehicle;
    engine::Ref<engine::GameObject> activePlayer;
    int total_Passengers = 0;
    int selected_Car = 0;
    static engine::Ref<Scene_Organiser> _instance;
    engine::Ref<engine::ui::Text> ref_Cash_text;
    engine::Ref<engine::ui::Text> pausePanelCoins;
    std::vector<engine::SoundClip*> countDownClip;
    engine::Ref<engine::AudioSource> ac;
    engine::Ref<engine::GameObject> raceBtn;
    engine::Ref<engine::GameObject> extrachanceScreen;
    engine::Ref<engine::GameObject> Game_Paused;
    engine::Ref<engine::GameObject> Game_Completed;
    engine::Ref<engine::GameObject> Game_Failed;
    engine::Ref<engine::GameObject> kivCam;
    engine::Ref<engine::GameObject> kivCanvas;
    engine::Ref<engine::GameObject> kivButtonControls;
    engine::Ref<engine::GameObject> firstCam;
    engine::Ref<engine::GameObject> tutorialImg;
    engine::Ref<engine::GameObject> NOS_Info;
    int nosCounter = 0;
    engine::Ref<engine::GameObject> propHitInfo;
    engine::Ref<engine::GameObject> barell_effect;
    bool is_game_Paused = false;
    bool is_game_completed = false;
    bool is_game_failed = false;
    // Why the level was lost: the key of the failed panel's text (empty: the general one).
    std::string failReason;
    engine::Ref<engine::ui::Text> failReasonText; // the failed panel's line that says it
    bool IsJumping = false;
    // Set when the car crosses the finish: the level is won from then on, even during the
    // finish wait before the win step.
    bool finishReached = false;
    engine::AuthoredEvent plimLogOnLvlWinClose;

    // Set once this run's gameplay scene refused to start a level it holds no set-up for (the
    // run's, in its engine context).
    static bool& levelRefused();

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onStart() override;
    void onUpdate() override;

    void Game_Dialouge(std::string button_Name);
    void MainMenuLvlCompleteBtn();
    void nextforgamecomplete();
    void gameovercalled() override;
    void JumpAction(bool Action) override;
    void add_Cash(int newcash) override;
    void AddReward1();
    void add_time(float ti) override;
    void PlayCountDownSound(int soundNum);
    void ActivePosSaver();
    void DeActiveDialouge();

    // The level is decided (finish crossed, won or lost): no pause, no countdown.
    bool levelEnded() const override { return finishReached || is_game_completed || is_game_failed; }
    // What the track's pieces ask of the level (core/LevelPlayHost.h).
    bool levelDecided() const override { return is_game_completed || is_game_failed; }
    void failLevel(const std::string& reasonKey) override {
        failReason = reasonKey;
        is_game_failed = true;
    }
    bool isJumping() const override { return IsJumping; }
    engine::GameObject* playerCar() const override { return activePlayer.get(); }
    engine::GameObject* carOfIndex(int car) const override;
    int nitroCharges() const override { return nosCounter; }
    void setNitroCharges(int charges) override { nosCounter = charges; }
    engine::GameObject* nitroNotice() const override { return NOS_Info.get(); }
    engine::GameObject* propHitNotice() const override { return propHitInfo.get(); }
    engine::GameObject* blastEffect() const override { return barell_effect.get(); }
    engine::GameObject* drivingControls() const override { return kivCanvas.get(); }
    // A panel holds the game (pause, completion, failure or revive panel showing).
    bool panelHoldsGame() const;
    // The level's countdown stands still once the level is decided and while the
    // extra-chance message shows; run out, it fails the level.
    bool countdownHeld() const override;
    void countdownExpired() override;
    // Shows the save record's coins on the HUD and the pause panel.
    void refreshCoins();
    // The window went to the background mid-level: the pause panel opens (without a click),
    // so the player comes back to a paused game rather than a car already moving.
    void PauseInBackground();

    engine::Ref<engine::GameObject> revivePanel; // offered on a fall once the extra chance is spent

    // `level` of the selected mission is open; when not, says so and goes to the menu's
    // level map instead (a locked level is never started from a button of the level).
    bool startsOpenLevel(int level);

  private:
    void windowFocusChanged(bool focus);
    bool Basic_Settings();
    bool hasLevel() const;       // the scene holds a set-up for the selected level
    int savedCheckpoint() const; // -1 when the record has no entry for the level
    // Puts a saved checkpoint or car the scene does not have back to the start / car 0.
    void fitSavedChoices(const Level_Info& info);
    void showCoins(engine::Ref<engine::ui::Text>& text);
};
