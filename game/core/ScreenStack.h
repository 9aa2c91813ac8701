// The front end's screens by name, and its screen stack (UIScreens) as the screen requests
// of common/ reach it, through the game controller's ref_UIScreens (Ref::as<ScreenStack>()),
// without depending on the front end.
#pragma once

// A screen's number is its place in UIScreens.ref_screens (scene data).
enum class Screen : int {
    MainMenu = 0,
    AfterCarBrowser = 1, // after the button-driven car browser's car choice ("NextScreen")
    Levels = 2,          // mission and level selection
    Unused = 3,          // no code opens it
    Store = 4,
    Garage = 5, // car selection
    Language = 6,
};

constexpr int screenNumber(Screen s) {
    return static_cast<int>(s);
}

class ScreenStack {
  public:
    // Shows screen `screenIndex`, hiding the one shown; the screen already shown is hidden
    // and shown again.
    virtual void setScreen(int screenIndex) = 0;

  protected:
    ~ScreenStack() = default;
};
