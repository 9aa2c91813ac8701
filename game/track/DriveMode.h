// The drive-mode button (touch buttons, steering wheel, tilt) and the restart button.
#pragma once

#include <engine/scene/world.h>
#include <engine/ui/ui.h>

#include <string>
#include <vector>

class LocalizedText;
namespace engine {
struct SoundClip;
}

class GPButtonsHandler : public engine::Component {
  public:
    int DriveMode = 2; // the mode the next press selects: 1 touch, 2 steering wheel, 3 tilt
    // The current control mode: steering wheel, tilt, or neither (touch buttons). The run's
    // (its engine context), shared by all instances.
    static bool& isSteering();
    static bool& istilt();

    // What the HUD shows for the current mode (each may be empty). A player is never left
    // without steering: the keys and the gamepad steer in every mode.
    std::vector<engine::Ref<engine::GameObject>> ref_touchSteer; // shown in mode 1 only
    engine::Ref<engine::GameObject> ref_wheel;                   // shown in mode 2 only
    engine::Ref<engine::GameObject> ref_tiltNote; // shown when mode 3 is picked (it hides itself)
    engine::Ref<engine::ui::Image> ref_modeIcon;  // the button's picture: modeSprites[mode - 1]
    std::vector<std::string> modeSprites{"btn_mode_buttons", "btn_mode_wheel", "btn_mode_tilt"};
    engine::Ref<LocalizedText> ref_modeLabel; // the button's caption: modeKeys[mode - 1]
    std::vector<std::string> modeKeys{"settings.input.buttons", "settings.input.wheel",
                                      "settings.input.tilt"};
    engine::SoundClip* tapSound = nullptr; // confirms a press

    // Shows the controls of the player's stored mode.
    void onEnable() override;
    // Takes the player's stored mode without storing anything.
    void onStart() override;
    // Applies `DriveMode` to the car's input mode, stores it, and moves on to the next.
    void ChangeDriveMode();
    // Plays the level again.
    void RestartButton();
    // The mode in use, 1..3.
    int currentMode() const { return mShown; }

  private:
    // announce: (re)show the tilt note in the tilt mode.
    void showMode(int mode, bool announce);
    int mShown = 1;
};
