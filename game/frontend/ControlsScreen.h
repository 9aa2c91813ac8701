// The Controls dialog of the settings: every driving action (accelerate, brake, left,
// right, nitro, reset, pause, camera) with its two keys and its gamepad button. Pressing a
// slot waits for the new key (or button) and binds it at once; Escape, or B for a gamepad
// slot, gives up waiting. Keys and buttons that two actions share are shown in the conflict
// colour and named under the table; "Reset" puts the defaults back. The bindings are stored
// with the other settings and used at once (engine/controls/controls.h).
//
// The component sits on an object that stays active; `dialog` is what shows and hides, so
// the settings' Controls button reaches the button-press routine here ("Open").
#pragma once

#include "frontend/MenuFocus.h"

#include <engine/scene/routine.h>
#include <engine/ui/ui.h>

#include <string>
#include <vector>

class ControlsScreen : public engine::Component {
  public:
    engine::Ref<engine::GameObject> dialog;
    // Label of each slot: per action (in the listed order) key 1, key 2, gamepad button.
    std::vector<engine::Ref<engine::ui::Text>> slotLabels;
    engine::Ref<engine::ui::Text> note; // the hint, what is being waited for, or the conflict
    engine::Ref<MenuFocus> focus;       // held off while a new key is waited for
    engine::Color normalColor = engine::Color::hex(0x1e2a44);
    engine::Color conflictColor = engine::Color::hex(0xd8342b); // a key or button two actions share
    engine::Color waitingColor = engine::Color::hex(0xe07a00);  // the slot waiting for its key
    // Keys the game reads for itself besides Back and fullscreen (rain, night): not bound.
    std::vector<std::string> reservedKeys;

    void onDisable() override;
    void onUpdate() override;

    // "Open" and "OK" (show and close the dialog), "Reset" (the defaults), or a slot: ACTION ".key1", ".key2"
    // or ".pad" ("throttle.key1", "camera.pad").
    void ButtonClicked(std::string name);

    // What a slot shows for a key or a gamepad button ("Space", "L-Shift", "RT", "D-pad up").
    static std::string keyLabel(engine::input::Key key);
    static std::string buttonLabel(engine::input::GamepadButton button);
    // Whether a slot is waiting for its new key or button.
    bool waiting() const { return mWaitAction >= 0; }
    bool shown() const { return dialog && dialog->activeInHierarchy(); }

  private:
    engine::Routine press(std::string name);
    void refresh();
    void startWaiting(int action, int slot);
    void stopWaiting();
    void bindKey(engine::input::Key key);
    void bindButton(engine::input::GamepadButton button);
    bool reserved(engine::input::Key key) const;
    engine::ui::Text* label(int action, int slot) const;

    int mWaitAction = -1;  // index into the driving actions while waiting
    int mWaitSlot = 0;     // 0, 1: a key slot; 2: the gamepad slot
    std::string mRefusal;  // the note after a reserved key or button
    int mFocusRelease = 0; // frames until the menu focus takes keys again
    unsigned mLanguageVersion = 0;
};
