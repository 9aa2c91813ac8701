// What the garage asks of the front end, as hooks the menu fills when it starts: whether
// the player is on the way to a level (the main menu's play flag), going back a screen,
// and the top bar's model camera. Unset hooks answer "no" and do nothing, so the garage's
// components work (and are tested) without a menu.
#pragma once

#include "core/ScreenStack.h"

#include <functional>

namespace garage {

struct FrontEndHooks {
    std::function<bool()> isPlayPressed;
    std::function<void()> backPressed;
    std::function<void(bool)> showModelCam;
    std::function<void(Screen)> setScreen;
};

FrontEndHooks& frontEnd();

inline bool isPlayPressed() {
    return frontEnd().isPlayPressed && frontEnd().isPlayPressed();
}
inline void backPressed() {
    if (frontEnd().backPressed) frontEnd().backPressed();
}
inline void showModelCam(bool shown) {
    if (frontEnd().showModelCam) frontEnd().showModelCam(shown);
}
inline void setScreen(Screen screen) {
    if (frontEnd().setScreen) frontEnd().setScreen(screen);
}

} // namespace garage
