// The in-level HUD: game status, status panels, health bar, air gauge, repair kits and the
// HUD's buttons; and a simpler panel controller. The player-vehicle state holder the track's
// pieces switch is track/Player_Handler.h.
#pragma once

#include "core/LevelPlayHost.h"

#include <engine/render/components.h>
#include <engine/scene/routine.h>
#include <engine/ui/ui.h>

#include <string>
#include <vector>

// UIController pauses only in None and uses Complete for both won and lost.
enum class GameStatus { None = 0, Running = 1, Complete = 2 };

class UIController : public engine::Component, public LevelHealthBar {
  public:
    engine::Ref<engine::GameObject> ChangeModeButton;
    // The starting value works as no limit: floats near 1e9 lie 64 apart, so subtracting a frame's
    // fraction of a second leaves it unchanged. The air only runs down once a much smaller value
    // has been set.
    float oxygen_Value = 1e9f;
    engine::Ref<engine::ui::Text> Remaining_Time;
    engine::Ref<engine::ui::Image> ref_crossHair;
    engine::Ref<engine::GameObject> ref_skip;
    engine::Ref<engine::GameObject> ref_LoadingScreen;
    std::vector<engine::Ref<engine::GameObject>> ref_gameStatusPanel; // 0 pause, 1 complete, 2 fail
    std::vector<engine::Ref<engine::GameObject>> ref_objs_To_Hide;
    // True for 0.1 seconds after an accepted jump.
    bool can_Jump = false;
    engine::Ref<engine::GameObject> ref_painObj;
    engine::Ref<engine::ui::Text> ref_ammos_Info;
    engine::Ref<engine::ui::Image> ref_HealthBar;
    engine::Ref<engine::ui::Text> ref_availble_HealthTEXT;
    bool canFire = false;
    std::vector<engine::Ref<engine::GameObject>> ref_basicUI;
    engine::Ref<engine::GameObject> ref_damgaeFader;
    // Guards jump only; the other buttons do not look at it.
    bool can_Click = true;
    // GameCompleted and GameFailed move this from None to Complete, and no method of this class
    // moves it back.
    GameStatus ref_gameStatus = GameStatus::None;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    void GameCompleted();
    void GameFailed();
    void GameComplete();
    void GameFail();
    void ResetTime();
    void ButtonClicked(std::string name);
    void set_Ammos_Status(int bullet_Left, int total_Ammos);
    void damage_HealthBAR(float damge) override;
    void reset_HealthBAR();
    void update_Health();
    void consume_Health();
    void AddingTimeEffect();
    void firePressed();
    void fireReleased();
    void weaponChange();
    void VisibleChangeModeButton();
    void zoom();
    void jump();
    void jump_back();
    void reset_jumpTime();
    void FireG();
    void restrat();
    void set_UIStatus(bool UI_Status);
    void disableObjectsForGameFail_VIDEO();

    double lastShotTime = 0;
    // Store key of the chase view the camera key last picked (0..2).
    static constexpr const char* kCameraViewKey = "CameraView";

  private:
    engine::Routine buttonRoutine(std::string name);
    void showPanel(size_t index, bool show);
    // Stops time and shows the pause panel with the player's coins.
    void openPause();
    bool mCameraHeld = false;
};

// Handles a similar set of named buttons without a status, health or air, so the order of calls is
// up to the caller.
class GamePlayCanvasPanel : public engine::Component {
  public:
    engine::Ref<engine::GameObject> ref_LoadingScreen;
    // Same slots as in UIController: 0 pause, 1 complete, 2 fail.
    std::vector<engine::Ref<engine::GameObject>> ref_gameStatusPanel;

    void onCreate() override;
    void onStart() override;
    void GameCompleted();
    void GameFailed();
    void GameComplete();
    void GameFail();
    void ResetTime();
    void ButtonClicked(std::string name);
    // Target of the delayed call in GameCompleted.
    void GameCompleteVoiceOver() {}

  private:
    engine::Routine buttonRoutine(std::string name);
};
