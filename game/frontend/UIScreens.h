// The front end's screen stack: full-screen panels shown one at a time by number (Screen,
// core/ScreenStack.h), with a back history. Any component asks for a screen through
// ActionHandler (common/ActionHandler.h).
#pragma once

#include "common/ActionHandler.h"
#include "core/ScreenStack.h"

#include <engine/scene/world.h>

#include <vector>

class SelectorData;

class UIScreens : public engine::Component, public ScreenStack {
  public:
    SelectorData* data = nullptr;
    std::vector<engine::Ref<engine::GameObject>> ref_screens; // position = screen number
    int prev_Screen = 0;
    int current_Screen = 0; // screen 0 is showing when the scene starts
    // Screens left, oldest first, each at most once.
    std::vector<int> screenList;

    void onEnable() override;
    void onDisable() override;
    void onStart() override;

    // Shows screen `screenIndex`, hiding the one shown. A number outside ref_screens is
    // refused (logged) and changes nothing.
    void setScreen(int screenIndex) override;
    // Back one step along the history; with an empty history, the main menu.
    void BackPressed();
    // Starts the chosen level: hides the car selection, shows the loading screen, saves. A
    // level that is not open goes back a screen instead (to the level map).
    void PressPlayBtn();

  private:
    void show(int index, bool visible);
};
