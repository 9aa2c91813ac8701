/*
 * Turns the player's driving bindings from one form into another: fixed slots per action, the flat
 * key and button lists the input module works with, and a line of stored text. The slots are the
 * centre: they are filled from the input module's defaults or from stored text, and written back
 * out to either form. An action's slots are found by its position in kDrivingActions, so that
 * array's order ties the functions together. Nothing here keeps state between calls.
 */
#include <engine/controls/bindings.h>

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace engine::controls {

using input::Action;
using input::GamepadButton;
using input::Key;

namespace {

bool isDriving(Action a) {
    return drivingIndex(a) >= 0;
}

// Empty fields are kept and the result has at least one entry: "Up,," gives "Up" and two empty
// fields, and an empty text gives one empty field. The pieces are views into `text`, which must
// outlive them.
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(sep, start);
        out.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return out;
        start = at + 1;
    }
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

} // namespace

int drivingIndex(Action action) {
    for (size_t i = 0; i < kDrivingActions.size(); ++i)
        if (kDrivingActions[i] == action) return int(i);
    // Check for -1 before indexing with the result: cast to size_t it becomes a huge number.
    return -1;
}

DrivingBindings DrivingBindings::defaults() {
    DrivingBindings d;
    input::Bindings all = input::Bindings::defaults();
    std::array<int, kDrivingActions.size()> keysTaken{};
    for (const auto& [key, action] : all.keys) {
        int i = drivingIndex(action);
        // keysTaken counts the slots filled so far for each action, so the order of the default
        // list decides which key comes first, and a third key for the same action is left out.
        if (i < 0 || keysTaken[size_t(i)] >= kKeySlots) continue;
        d.actions[size_t(i)].keys[size_t(keysTaken[size_t(i)]++)] = key;
    }
    for (const auto& [button, action] : all.buttons) {
        int i = drivingIndex(action);
        if (i >= 0 && !d.actions[size_t(i)].pad) d.actions[size_t(i)].pad = button;
    }
    return d;
}

input::Bindings DrivingBindings::toInputBindings() const {
    input::Bindings b = input::Bindings::defaults();
    // The default driving entries go first; otherwise a key the player moved away from would still
    // work beside the new one.
    std::erase_if(b.keys, [](const auto& entry) { return isDriving(entry.second); });
    std::erase_if(b.buttons, [](const auto& entry) { return isDriving(entry.second); });
    for (size_t i = 0; i < kDrivingActions.size(); ++i) {
        const ActionBinding& a = actions[i];
        for (Key k : a.keys)
            if (k != Key::Unknown) b.keys.emplace_back(k, kDrivingActions[i]);
        if (a.pad) b.buttons.emplace_back(*a.pad, kDrivingActions[i]);
    }
    return b;
}

std::string DrivingBindings::toText() const {
    std::string out;
    for (size_t i = 0; i < kDrivingActions.size(); ++i) {
        const ActionBinding& a = actions[i];
        if (!out.empty()) out += ';';
        out += input::actionName(kDrivingActions[i]);
        out += '=';
        for (Key k : a.keys) {
            if (k != Key::Unknown) out += input::keyName(k);
            // The comma follows an empty slot too, so an action has kKeySlots + 1 fields whatever
            // is bound: Up alone gives "throttle=Up,,".
            out += ',';
        }
        if (a.pad) out += input::buttonName(*a.pad);
    }
    return out;
}

bool DrivingBindings::fromText(std::string_view text, DrivingBindings& out, std::string& error) {
    // Parsing fills a copy that reaches `out` only after the last part is accepted, so an early
    // return leaves `out` untouched.
    DrivingBindings read = defaults();
    std::vector<bool> seen(kDrivingActions.size(), false);
    for (std::string_view part : split(text, ';')) {
        part = trim(part);
        // A trailing ';' is no error, and an empty text gives plain defaults.
        if (part.empty()) continue;
        size_t eq = part.find('=');
        if (eq == std::string_view::npos) {
            error = fmt::format("'{}' has no '=' (action=key,key,pad)", part);
            return false;
        }
        std::string_view name = trim(part.substr(0, eq));
        auto action = input::actionFromName(name);
        int index = action ? drivingIndex(*action) : -1;
        if (index < 0) {
            error = fmt::format("'{}' is not a driving action", name);
            return false;
        }
        if (seen[size_t(index)]) {
            error = fmt::format("'{}' is given twice", name);
            return false;
        }
        seen[size_t(index)] = true;
        std::vector<std::string_view> fields = split(part.substr(eq + 1), ',');
        if (fields.size() != kKeySlots + 1) {
            error = fmt::format("{}: {} fields where {} keys and a gamepad button go", name, fields.size(),
                                kKeySlots);
            return false;
        }
        // Starts empty rather than from the default, so an empty field clears its slot:
        // "throttle=W,," leaves Throttle with W alone.
        ActionBinding b;
        for (int k = 0; k < kKeySlots; ++k) {
            std::string_view field = trim(fields[size_t(k)]);
            if (field.empty()) continue;
            auto key = input::keyFromName(field);
            if (!key) {
                error = fmt::format("{}: '{}' is not a key", name, field);
                return false;
            }
            b.keys[size_t(k)] = *key;
        }
        std::string_view pad = trim(fields.back());
        if (!pad.empty()) {
            auto button = input::buttonFromName(pad);
            if (!button) {
                error = fmt::format("{}: '{}' is not a gamepad button", name, pad);
                return false;
            }
            b.pad = *button;
        }
        read.actions[size_t(index)] = b;
    }
    out = read;
    return true;
}

std::vector<BindingConflict> conflicts(const DrivingBindings& bindings) {
    std::map<Key, std::vector<Action>> byKey;
    std::map<GamepadButton, std::vector<Action>> byButton;
    auto add = [](auto& map, auto code, Action a) {
        auto& list = map[code];
        // An action with the same key in both its slots is listed once, so it does not count as a
        // conflict with itself.
        if (std::find(list.begin(), list.end(), a) == list.end()) list.push_back(a);
    };
    for (size_t i = 0; i < kDrivingActions.size(); ++i) {
        const ActionBinding& a = bindings.actions[i];
        for (Key k : a.keys)
            if (k != Key::Unknown) add(byKey, k, kDrivingActions[i]);
        if (a.pad) add(byButton, *a.pad, kDrivingActions[i]);
    }
    std::vector<BindingConflict> out;
    for (auto& [key, actions] : byKey)
        if (actions.size() > 1) out.push_back({key, std::nullopt, actions});
    for (auto& [button, actions] : byButton)
        if (actions.size() > 1) out.push_back({std::nullopt, button, actions});
    return out;
}

// Looks in the input defaults, not in the player's bindings; toInputBindings() leaves the Back and
// fullscreen entries alone, so the answer holds whatever the player has bound.
bool reservedKey(Key key) {
    for (const auto& [k, action] : input::Bindings::defaults().keys)
        if (k == key && (action == Action::Back || action == Action::FullscreenToggle)) return true;
    return false;
}

bool reservedButton(GamepadButton button) {
    for (const auto& [b, action] : input::Bindings::defaults().buttons)
        if (b == button && (action == Action::Back || action == Action::FullscreenToggle)) return true;
    return false;
}

} // namespace engine::controls
