// The player's driving keys and gamepad buttons: for each driving action two key slots and
// one gamepad slot, as the Controls screen shows and changes them, kept in the store as one
// line of text. Pure: no store, no scene (controls.h stores and applies them).
//
// Only the driving actions are the player's to change. The menus' keys (arrows, WASD,
// Return, the d-pad, A), Back (Escape, gamepad B) and fullscreen (F11) stay as they are, so a
// player who rebinds everything can still find the way back to the Controls screen; the left
// stick always steers.
//
// Stored text: "throttle=Up,W,PadRightTrigger;brake=Down,S,PadLeftTrigger;..." — per action
// its name (input::actionName), then key 1, key 2 and the gamepad button by their
// input::keyName / input::buttonName, an empty field for an empty slot. Actions left out keep
// their defaults.
#pragma once

#include <engine/input/input.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::controls {

// The actions the player binds, in the order the Controls screen lists them.
inline constexpr std::array<input::Action, 8> kDrivingActions = {
    input::Action::Throttle, input::Action::Brake, input::Action::Left,  input::Action::Right,
    input::Action::Nitro,    input::Action::Reset, input::Action::Pause, input::Action::Camera};
inline constexpr int kKeySlots = 2;

// Position of `action` in kDrivingActions; -1 for an action the player does not bind.
int drivingIndex(input::Action action);

struct ActionBinding {
    std::array<input::Key, kKeySlots> keys{}; // Key::Unknown: an empty slot
    std::optional<input::GamepadButton> pad;
    bool operator==(const ActionBinding&) const = default;
};

struct DrivingBindings {
    std::array<ActionBinding, kDrivingActions.size()> actions; // kDrivingActions order

    // The first two keys and the first gamepad button of each driving action in
    // input::Bindings::defaults().
    static DrivingBindings defaults();
    ActionBinding& of(input::Action action) { return actions[size_t(drivingIndex(action))]; }
    const ActionBinding& of(input::Action action) const { return actions[size_t(drivingIndex(action))]; }

    // input::Bindings::defaults() with its driving entries replaced by these.
    input::Bindings toInputBindings() const;
    // The stored text (see the top of this file).
    std::string toText() const;
    // Reads a stored text over the defaults; false with a message naming the part at fault
    // (out is then left as it was).
    static bool fromText(std::string_view text, DrivingBindings& out, std::string& error);
    bool operator==(const DrivingBindings&) const = default;
};

// A key or gamepad button that more than one driving action uses.
struct BindingConflict {
    std::optional<input::Key> key; // one of key and button is set
    std::optional<input::GamepadButton> button;
    std::vector<input::Action> actions; // kDrivingActions order, at least two
};
// Every conflict, keys first (in key order), then gamepad buttons.
std::vector<BindingConflict> conflicts(const DrivingBindings& bindings);

// Kept for what cannot be rebound: a key or button of Back or fullscreen (Escape, F11,
// gamepad B). The Controls screen does not bind them.
bool reservedKey(input::Key key);
bool reservedButton(input::GamepadButton button);

} // namespace engine::controls
