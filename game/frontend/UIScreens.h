// The front end's screen stack: full-screen panels shown one at a time by number, with a
// back history, and the process-wide events through which any component asks for a screen
// or announces a new coin balance.
//
// Screen numbers: 0 main menu, 1 the screen after the button-driven car browser, 2 mission
// and level selection, 3 unused, 4 store, 5 car selection, 6 language.
#pragma once

#include <engine/core/event.h>
#include <engine/scene/world.h>

#include <vector>

class SelectorData;

// One instance survives scene loads; the events are static and outlive it.
class ActionHandler : public engine::Component {
  public:
    static engine::Ref<ActionHandler> instance;
    // A request to show screen N (the live UIScreens subscribes its setScreen).
    static engine::Event<int> ref_UIScreens;
    // The coin balance changed (the top bar refreshes).
    static engine::Event<> ref_UpdateUI;
    // The chosen level is starting (the top bar shows its camera and the loading screen).
    static engine::Event<> ref_LevelStarting;

    void onCreate() override;

    // Raise the events; nothing happens when nobody listens.
    static void setUIScreen(int screenIndex);
    static void Update_UI();
};

class UIScreens : public engine::Component {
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
    void setScreen(int screenIndex);
    // Back one step along the history; with an empty history, the main menu.
    void BackPressed();
    // Starts the chosen level: hides the car selection, shows the loading screen, saves. A
    // level that is not open goes back a screen instead (to the level map).
    void PressPlayBtn();

  private:
    void show(int index, bool visible);
};
