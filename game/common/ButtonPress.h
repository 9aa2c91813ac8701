// The button-press routine every menu and panel handler follows: the click sound, a short
// pause, then the action for the button's exact (case-sensitive) name.
#pragma once

#include "common/Sound_Controller.h"
#include "core/Game_Controller.h"

#include <engine/scene/routine.h>

// Seconds between the click and the action. Real time, so that a button pressed while the
// game is paused (time scale 0) still acts.
inline constexpr float kButtonPressDelay = 0.1f;

inline engine::WaitAwaiter buttonPressWait() {
    return engine::realSeconds(kButtonPressDelay);
}

// The click sound of the scene's sound player (nothing when there is none or sound is off).
inline void playButtonClick() {
    if (Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get()) s->_BtnSound();
}
