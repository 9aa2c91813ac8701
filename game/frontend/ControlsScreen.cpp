/*
 * Shows the driving bindings and lets the player change them one slot at a time. A click goes
 * through ButtonClicked() to press(), which opens, closes or resets the screen, or starts a wait
 * for one slot. During a wait onUpdate() reads each frame's input and gives the first acceptable
 * key or button to bindKey() or bindButton(). The bindings live in engine::controls; this class
 * holds only the wait (mWaitAction, mWaitSlot) and its refusal text. Any change to either needs a
 * refresh() afterwards, or the labels on show go stale.
 */
#include "frontend/ControlsScreen.h"

#include "common/ButtonPress.h"
#include "common/Strings.h"

#include <engine/controls/controls.h>
#include <engine/input/global.h>

#include <algorithm>

namespace controls = engine::controls;
using engine::input::GamepadButton;
using engine::input::Key;

namespace {

// Labels are stored action by action: with two key slots, the gamepad label of action 1 is at 1 *
// 3 + 2 = 5.
constexpr int kSlotsPerAction = controls::kKeySlots + 1; // the keys, then the gamepad button
constexpr const char* kEmptySlot = "\u2014";
constexpr const char* kWaitingSlot = "\u2026";

std::string actionText(int index) {
    return strings::get(std::string("controls.") +
                        engine::input::actionName(controls::kDrivingActions[size_t(index)]));
}

// A conflict without a key must carry a button, which is read here unchecked.
std::string conflictLabel(const controls::BindingConflict& c) {
    return c.key ? ControlsScreen::keyLabel(*c.key) : ControlsScreen::buttonLabel(*c.button);
}

} // namespace

// Key::Unknown marks a key slot with nothing bound, so it shows as the empty mark and not as a
// name.
std::string ControlsScreen::keyLabel(Key key) {
    switch (key) {
    case Key::Unknown:
        return kEmptySlot;
    case Key::Escape:
        return "Esc";
    case Key::LeftShift:
        return "L-Shift";
    case Key::RightShift:
        return "R-Shift";
    case Key::LeftCtrl:
        return "L-Ctrl";
    case Key::RightCtrl:
        return "R-Ctrl";
    case Key::LeftAlt:
        return "L-Alt";
    case Key::RightAlt:
        return "R-Alt";
    case Key::KeypadEnter:
        return "Enter";
    default:
        return engine::input::keyName(key);
    }
}

std::string ControlsScreen::buttonLabel(GamepadButton button) {
    switch (button) {
    case GamepadButton::A:
        return "A";
    case GamepadButton::B:
        return "B";
    case GamepadButton::X:
        return "X";
    case GamepadButton::Y:
        return "Y";
    case GamepadButton::Back:
        return "Back";
    case GamepadButton::Guide:
        return "Guide";
    case GamepadButton::Start:
        return "Start";
    case GamepadButton::LeftStick:
        return "L-Stick";
    case GamepadButton::RightStick:
        return "R-Stick";
    case GamepadButton::LeftShoulder:
        return "LB";
    case GamepadButton::RightShoulder:
        return "RB";
    case GamepadButton::DpadUp:
        return "D-pad up";
    case GamepadButton::DpadDown:
        return "D-pad down";
    case GamepadButton::DpadLeft:
        return "D-pad left";
    case GamepadButton::DpadRight:
        return "D-pad right";
    case GamepadButton::LeftTrigger:
        return "LT";
    case GamepadButton::RightTrigger:
        return "RT";
    }
    return "?";
}

// Null when the list is too short or the entry is unset; refresh() skips such a slot, so a layout
// may leave labels out.
engine::ui::Text* ControlsScreen::label(int action, int slot) const {
    size_t i = size_t(action * kSlotsPerAction + slot);
    return i < slotLabels.size() ? slotLabels[i].get() : nullptr;
}

// Two sources count: the keys engine::controls reserves itself, and the names listed in
// reservedKeys on this component.
bool ControlsScreen::reserved(Key key) const {
    if (controls::reservedKey(key)) return true;
    return std::any_of(reservedKeys.begin(), reservedKeys.end(),
                       [&](const std::string& name) { return engine::input::keyFromName(name) == key; });
}

// Lets go of the menu focus at once instead of leaving it to the countdown in onUpdate(), so the
// focus is not left listening while this component is off.
void ControlsScreen::onDisable() {
    mWaitAction = -1;
    mFocusRelease = 0;
    if (focus) focus->listening = false;
}

// The sound plays at once; the action follows in the routine, which takes over its own copy of the
// name because it outlives this call.
void ControlsScreen::ButtonClicked(std::string name) {
    playButtonClick();
    startRoutine(press(std::move(name)));
}

engine::Routine ControlsScreen::press(std::string name) {
    co_await buttonPressWait();
    if (name == "Open") {
        stopWaiting();
        if (dialog) dialog->setActive(true);
        refresh();
        co_return;
    }
    if (name == "OK") {
        stopWaiting();
        if (dialog) dialog->setActive(false);
        co_return;
    }
    if (name == "Reset") {
        controls::resetDrivingBindings();
        stopWaiting();
        refresh();
        co_return;
    }
    // Other names are an action's name, a dot and "key1", "key2" or "pad". An unknown action or
    // slot does nothing.
    size_t dot = name.find('.');
    if (dot == std::string::npos) co_return;
    auto action = engine::input::actionFromName(name.substr(0, dot));
    int index = action ? controls::drivingIndex(*action) : -1;
    std::string slot = name.substr(dot + 1);
    // "pad" is 2 here while the rest of the class uses kKeySlots for the gamepad slot, so this
    // mapping depends on there being two key slots.
    int s = slot == "key1" ? 0 : slot == "key2" ? 1 : slot == "pad" ? 2 : -1;
    if (index >= 0 && s >= 0) startWaiting(index, s);
}

void ControlsScreen::startWaiting(int action, int slot) {
    mWaitAction = action;
    mWaitSlot = slot;
    mRefusal.clear();
    // Cancels a release still pending from an earlier wait; otherwise the next onUpdate() would
    // stop the focus listening in the middle of this one.
    mFocusRelease = 0;
    if (focus) focus->listening = true;
    refresh();
}

void ControlsScreen::stopWaiting() {
    // With no wait running the focus is left untouched, so callers may call this at any time.
    if (mWaitAction < 0) return;
    mWaitAction = -1;
    mRefusal.clear();
    // The key that ended the wait reaches the menu focus one frame later, as held: it neither
    // presses nor closes anything.
    mFocusRelease = 1;
}

// Needs a running wait, since mWaitAction is the index, and stopWaiting() must come after its last
// use. A key that another action already has is bound all the same; refresh() then shows the
// conflict.
void ControlsScreen::bindKey(Key key) {
    controls::DrivingBindings b = controls::drivingBindings();
    controls::ActionBinding& a = b.actions[size_t(mWaitAction)];
    // One key in one action's two slots is one binding: the other slot gives it up.
    for (int k = 0; k < controls::kKeySlots; ++k)
        if (k != mWaitSlot && a.keys[size_t(k)] == key) a.keys[size_t(k)] = Key::Unknown;
    a.keys[size_t(mWaitSlot)] = key;
    controls::setDrivingBindings(b);
    stopWaiting();
    refresh();
}

// An action has one gamepad slot, so the new button simply replaces the old one.
void ControlsScreen::bindButton(GamepadButton button) {
    controls::DrivingBindings b = controls::drivingBindings();
    b.actions[size_t(mWaitAction)].pad = button;
    controls::setDrivingBindings(b);
    stopWaiting();
    refresh();
}

void ControlsScreen::onUpdate() {
    // Comes before the shown() test so that the release also happens when OK has just closed the
    // dialog. A wait ended in one update sets the count to 1, and the next update brings it to 0.
    if (mFocusRelease > 0 && --mFocusRelease == 0 && focus) focus->listening = false;
    if (!shown()) {
        if (waiting()) stopWaiting();
        return;
    }
    if (mLanguageVersion != strings::version()) refresh();
    if (!waiting()) return;
    engine::input::InputState& in = engine::input::global();
    // A tap elsewhere gives up waiting (a tap on another slot waits for that one).
    for (const engine::input::PointerEvent& e : in.pointerEvents())
        if (e.phase == engine::input::PointerPhase::Down) {
            stopWaiting();
            refresh();
            return;
        }
    // Both input loops run for either kind of slot, because Escape and B give up the wait
    // whichever slot is waiting. They are tested before anything is bound, so neither can be bound
    // from here.
    bool padSlot = mWaitSlot == controls::kKeySlots;
    for (Key key : in.keysWentDown()) {
        if (key == Key::Escape) {
            stopWaiting();
            refresh();
            return;
        }
        if (padSlot) continue;
        // A refused key keeps the wait going with the reason in the note, and the loop goes on to
        // other keys pressed in the same frame.
        if (reserved(key)) {
            mRefusal = strings::format("controls.reserved", {keyLabel(key)});
            refresh();
            continue;
        }
        bindKey(key);
        return;
    }
    for (GamepadButton button : in.buttonsWentDown()) {
        if (button == GamepadButton::B) {
            stopWaiting();
            refresh();
            return;
        }
        if (!padSlot) continue;
        if (controls::reservedButton(button)) {
            mRefusal = strings::format("controls.reserved", {buttonLabel(button)});
            refresh();
            continue;
        }
        bindButton(button);
        return;
    }
}

void ControlsScreen::refresh() {
    mLanguageVersion = strings::version();
    const controls::DrivingBindings& b = controls::drivingBindings();
    std::vector<controls::BindingConflict> shared = controls::conflicts(b);
    // Callers pass a key or a button, not both. The action must also be in the conflict's own
    // list, as the same key may be looked up for any row.
    auto inConflict = [&](int action, std::optional<Key> key, std::optional<GamepadButton> button) {
        engine::input::Action a = controls::kDrivingActions[size_t(action)];
        for (const auto& c : shared) {
            bool same = key ? c.key == key : (button && c.button == button);
            if (same && std::find(c.actions.begin(), c.actions.end(), a) != c.actions.end()) return true;
        }
        return false;
    };
    for (int i = 0; i < int(controls::kDrivingActions.size()); ++i) {
        const controls::ActionBinding& a = b.actions[size_t(i)];
        for (int s = 0; s < kSlotsPerAction; ++s) {
            engine::ui::Text* t = label(i, s);
            if (!t) continue;
            bool pad = s == controls::kKeySlots;
            std::optional<Key> key;
            std::optional<GamepadButton> button;
            if (!pad && a.keys[size_t(s)] != Key::Unknown) key = a.keys[size_t(s)];
            if (pad) button = a.pad;
            // The waiting slot shows its mark instead of its old binding, which stays in force
            // until a new one is set.
            if (waiting() && mWaitAction == i && mWaitSlot == s) {
                t->text = kWaitingSlot;
                t->color = waitingColor;
                continue;
            }
            t->text = key ? keyLabel(*key) : button ? buttonLabel(*button) : std::string(kEmptySlot);
            t->color = (key || button) && inConflict(i, key, button) ? conflictColor : normalColor;
        }
    }
    // The note shows one thing at a time: the wait, or the refusal that replaces its prompt, comes
    // before a conflict, and a conflict before the general hint.
    if (!note) return;
    if (waiting()) {
        note->text = !mRefusal.empty() ? mRefusal
                     : mWaitSlot == controls::kKeySlots
                         ? strings::format("controls.wait_pad", {actionText(mWaitAction)})
                         : strings::format("controls.wait_key", {actionText(mWaitAction)});
        note->color = waitingColor;
    } else if (!shared.empty()) {
        // Only the first conflict is spelled out, with its first two actions, so each conflict
        // must list at least two. The label colours still mark the others.
        const controls::BindingConflict& c = shared.front();
        note->text = strings::format("controls.conflict",
                                     {conflictLabel(c), actionText(controls::drivingIndex(c.actions[0])),
                                      actionText(controls::drivingIndex(c.actions[1]))});
        note->color = conflictColor;
    } else {
        note->text = strings::get("controls.hint");
        note->color = normalColor;
    }
}
