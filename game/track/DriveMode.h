// The drive-mode button (touch buttons, steering wheel, tilt) and the restart button.
#pragma once

#include <engine/scene/world.h>

class GPButtonsHandler : public engine::Component {
  public:
    int DriveMode = 2; // the mode the next press selects: 1 touch, 2 steering wheel, 3 tilt
    // The current control mode: steering wheel, tilt, or neither (touch buttons).
    static inline bool isSteering = false;
    static inline bool istilt = false;

    // Takes the player's stored mode without storing anything.
    void onStart() override;
    // Applies `DriveMode` to the car's input mode, stores it, and moves on to the next.
    void ChangeDriveMode();
    // Plays the level again.
    void RestartButton();

  private:
    void showMode(int mode);
};
