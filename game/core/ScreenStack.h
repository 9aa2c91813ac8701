// The front end's screen stack (UIScreens) as the screen requests of common/ reach it,
// through the game controller's ref_UIScreens (Ref::as<ScreenStack>()), without depending
// on the front end.
#pragma once

class ScreenStack {
  public:
    // Shows screen `screenIndex`, hiding the one shown; the screen already shown is hidden
    // and shown again.
    virtual void setScreen(int screenIndex) = 0;

  protected:
    ~ScreenStack() = default;
};
