// The process-wide hub through which any component asks the front end for a screen or
// announces a new coin balance, without holding a reference to the screen stack. Screens by
// name and number: Screen (core/ScreenStack.h).
#pragma once

#include "core/ScreenStack.h"

#include <engine/core/event.h>
#include <engine/scene/world.h>

// One instance survives scene loads; the events are the run's (kept in its engine context)
// and outlive it. Their listeners are components, held by handle (engine/core/event.h).
class ActionHandler : public engine::Component {
  public:
    static engine::Ref<ActionHandler> instance;
    // A request to show screen N (the live UIScreens subscribes its setScreen).
    static engine::Event<int>& ref_UIScreens();
    // The coin balance changed (the top bar refreshes).
    static engine::Event<>& ref_UpdateUI();
    // The chosen level is starting (the top bar shows its camera and the loading screen).
    static engine::Event<>& ref_LevelStarting();

    void onCreate() override;

    // Raise the events; nothing happens when nobody listens.
    static void setUIScreen(int screenIndex);
    static void setUIScreen(Screen screen) { setUIScreen(screenNumber(screen)); }
    static void Update_UI();
};
