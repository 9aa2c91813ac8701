// Keyboard and gamepad control of the menus and panels: the arrows / d-pad move a visible
// focus between the buttons a tap could reach (buttons under an open dialog are out of
// reach), Return / gamepad A presses the focused one as a tap would, and left / right move a
// focused slider. Escape / gamepad B presses the first reachable button of `backButtons`
// (close the open dialog, the top bar's Back, or its Exit on the main menu).
//
// The focus ring appears on the first arrow press and hides when the mouse or a finger
// is used. While the keys are in use, a widget that goes out of reach (a dialog opened over
// it, or closed with it, or the screen changed) hands the focus to the first button of what
// took its place, shown at once.
//
// With `panels` (a level's pause, failed, complete and revive panels) only the buttons of an
// open panel take the focus, and the screen behind them (the driving HUD) none: the arrows
// drive the car while no panel is open. A panel that opens gets its first button focused (the
// ring shows unless the mouse or a finger was used last), so Return presses it at once; a
// full-screen ad over it can be reached with the arrows.
//
// `shortcuts` give an input action a button of its own: the action presses the first
// reachable button of its list, as a tap would (the pause key presses the HUD's pause button,
// or Resume while the pause panel shows). A shortcut of menu_left or menu_right takes that
// arrow from the focus while one of its buttons is reachable (the garage's turntable arrows);
// the focus then walks every other reachable button with up and down, in reading order.
#pragma once

#include <engine/ui/ui.h>

#include <string>
#include <vector>

struct FocusShortcut {
    std::string action; // an input action name (engine/input/input.h): "pause", "menu_left"...
    std::vector<engine::Ref<engine::GameObject>> buttons;
    bool operator==(const FocusShortcut&) const = default;
};

class MenuFocus : public engine::Component {
  public:
    // Drawn over the focused widget; a child of the canvas, drawn last (on top).
    engine::Ref<engine::ui::RectTransform> ring;
    // Pressed by Back, the first one reachable.
    std::vector<engine::Ref<engine::GameObject>> backButtons;
    // Empty: every reachable widget takes the focus. Otherwise only those of an open panel.
    std::vector<engine::Ref<engine::GameObject>> panels;
    std::vector<FocusShortcut> shortcuts;
    // Take the focus first when they come into reach (a screen's main button).
    std::vector<engine::Ref<engine::GameObject>> firstChoices;
    // Take the focus when the scene opens while the keys are in use (the menu coming back
    // from a level): the first of them in reach, shown at once.
    std::vector<engine::Ref<engine::GameObject>> openingChoices;
    float ringPadding = 8; // canvas units around the focused widget
    // Set while a screen takes the next key itself (the Controls screen waiting for a new
    // binding): keys and buttons then neither move, press nor go back.
    bool listening = false;
    // The focused widget (shown by the ring while ringShown()); scripts read it.
    engine::Ref<engine::GameObject> current;

    void onUpdate() override;
    void onDisable() override;

    // The focused widget, or null.
    engine::GameObject* focused() const { return current.get(); }
    void setFocus(engine::GameObject* widget) { current = widget; }
    // Buttons and sliders that can take the focus now, in drawing order: those a tap could
    // reach (within an open panel when `panels` is set).
    std::vector<engine::GameObject*> reachable() const;
    // Moves the focus one step towards (dx, dy) (screen directions, y down); returns
    // whether it moved. With no focus, the first reachable widget takes it.
    bool move(int dx, int dy);
    // Presses the focused widget; false when there is none.
    bool press();
    // Presses the first reachable back button; false when none is.
    bool back();
    // Presses the first reachable button of the shortcut of `action`; false when none is.
    bool shortcut(const std::string& action);
    // Whether the focus shows now.
    bool ringShown() const { return mVisible; }

  private:
    void placeRing();
    bool inPanel(engine::GameObject& o) const;
    bool horizontalTaken() const;
    bool stepInReadingOrder(int dy);
    void focusOpenedPanel();
    // The widget that takes the focus from one gone out of reach: the first in reading
    // order of those come into reach since the last key; null while there are none.
    engine::GameObject* successor() const;
    // Frames a lost focus waits for what takes its place (a turntable turning, a fade).
    static constexpr int kSuccessorWaitFrames = 45;
    int mSuccessorWait = 0;
    bool mOpened = false;
    int mOpeningWait = 0; // frames the scene's opening choice may still take to come into reach
    bool mVisible = false;
    std::vector<engine::Ref<engine::GameObject>> mReachableBefore; // as the last key found them
    bool mPointerLast = false;       // the mouse or a finger was used after the last key or button
    bool mHeld[6] = {};              // up, down, left, right, confirm, back as last seen
    std::vector<bool> mShortcutHeld; // per shortcut, its action as last seen
};
