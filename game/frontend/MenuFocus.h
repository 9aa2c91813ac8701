// Keyboard and gamepad control of the menus: the arrows / d-pad move a visible focus
// between the buttons a tap could reach (buttons under an open dialog are out of reach),
// Return / gamepad A presses the focused one as a tap would, and left / right move a
// focused slider. Escape / gamepad B presses the first reachable button of `backButtons`
// (close the open dialog, the top bar's Back, or its Exit on the main menu).
//
// The focus ring appears on the first arrow press and hides when the mouse or a finger
// is used.
#pragma once

#include <engine/ui/ui.h>

#include <vector>

class MenuFocus : public engine::Component {
  public:
    // Drawn over the focused widget; a child of the canvas, drawn last (on top).
    engine::Ref<engine::ui::RectTransform> ring;
    // Pressed by Back, the first one reachable.
    std::vector<engine::Ref<engine::GameObject>> backButtons;
    float ringPadding = 8; // canvas units around the focused widget

    void onUpdate() override;
    void onDisable() override;

    // The focused widget, or null.
    engine::GameObject* focused() const { return mFocused.get(); }
    void setFocus(engine::GameObject* widget) { mFocused = widget; }
    // Buttons and sliders a tap could reach now, in drawing order.
    std::vector<engine::GameObject*> reachable() const;
    // Moves the focus one step towards (dx, dy) (screen directions, y down); returns
    // whether it moved. With no focus, the first reachable widget takes it.
    bool move(int dx, int dy);
    // Presses the focused widget; false when there is none.
    bool press();
    // Presses the first reachable back button; false when none is.
    bool back();

  private:
    void placeRing();
    engine::Ref<engine::GameObject> mFocused;
    bool mVisible = false;
    bool mHeld[6] = {}; // up, down, left, right, confirm, back as last seen
};
