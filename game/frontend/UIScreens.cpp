/*
 * Shows one of several panels at a time and remembers the ones left, so that Back can return to
 * them. Requests arrive through ActionHandler, to which the component listens while it is enabled;
 * setScreen swaps the panels and records the one left, and BackPressed takes the newest entry off
 * again. current_Screen must match the visible panel, because both hide that number before showing
 * another.
 */
#include "frontend/UIScreens.h"

#include "common/ButtonPress.h"
#include "core/Game_Controller.h"
#include "core/SelectorData.h"

#include <engine/core/log.h>

#include <algorithm>

// ---------------------------------------------------------------- UIScreens

void UIScreens::onEnable() {
    ActionHandler::ref_UIScreens().add(this, &UIScreens::setScreen);
}
void UIScreens::onDisable() {
    ActionHandler::ref_UIScreens().remove(this, &UIScreens::setScreen);
}

void UIScreens::onStart() {
    screenList.clear();
    Game_Controller* gc = Game_Controller::Instance();
    gc->ref_UIScreens = this;
    if (gc->showStoreScreen) {
        // Cleared so that the store opens once per request; the level flag is left set here.
        gc->showStoreScreen = false;
        ActionHandler::setUIScreen(Screen::Store);
    } else if (gc->showLevelScreen) {
        ActionHandler::setUIScreen(Screen::Levels);
    }
}

void UIScreens::show(int index, bool visible) {
    if (index < 0 || size_t(index) >= ref_screens.size()) return;
    if (engine::GameObject* screen = ref_screens[size_t(index)].get()) screen->setActive(visible);
}

void UIScreens::setScreen(int screenIndex) {
    if (screenIndex < 0 || size_t(screenIndex) >= ref_screens.size()) {
        engine::log::warn("UIScreens: there is no screen {} (screens 0..{}); staying on screen {}",
                          screenIndex, int(ref_screens.size()) - 1, current_Screen);
        return;
    }
    prev_Screen = current_Screen;
    current_Screen = screenIndex;
    // Hiding comes first, so asking for the current screen switches it off and on again instead of
    // leaving it hidden.
    show(prev_Screen, false);
    show(current_Screen, true);
    // Going 0, 1, 2, 1 leaves 0, 1, 2 in the list. A screen already listed keeps its old place,
    // and showing the current one again adds nothing.
    if (prev_Screen != screenIndex &&
        std::find(screenList.begin(), screenList.end(), prev_Screen) == screenList.end())
        screenList.push_back(prev_Screen);
}

void UIScreens::BackPressed() {
    prev_Screen = current_Screen;
    show(current_Screen, false);
    // Nothing left to go back to: the main menu rather than a blank front end.
    current_Screen = screenList.empty() ? 0 : screenList.back();
    show(current_Screen, true);
    auto it = std::find(screenList.begin(), screenList.end(), current_Screen);
    if (it != screenList.end()) screenList.erase(it);
}

void UIScreens::PressPlayBtn() {
    playButtonClick();
    Game_Controller* gc = Game_Controller::Instance();
    if (!gc->isLevelOpen(gc->selected_Mission, gc->selected_Level)) {
        // A locked level is never started: back to the map, which chooses an open one.
        engine::log::warn("level {} of mission {} is not open; back to the level map", gc->selected_Level,
                          gc->selected_Mission);
        BackPressed();
        return;
    }
    show(screenNumber(Screen::Garage), false);
    ActionHandler::ref_LevelStarting().raise();
    if (data) data->SetData();
}
