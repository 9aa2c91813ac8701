// What turns a player's input into car input: the on-screen driving controls, the mapping
// from player input to car input, and the player's driving settings.
//
// Sections: touch controls and input mapping · settings.
#pragma once

#include <engine/math/math.h>
#include <engine/vehicle/car.h>

#include <functional>
#include <optional>
#include <string_view>

namespace engine::vehicle {

// ---------------------------------------------------------------------------------------
// Touch controls and input mapping

enum class InputMode { TouchButtons = 0, Tilt = 1, SteeringWheel = 2 };

enum class TouchButton { Accelerate = 0, Brake, Left, Right, Nitro };
inline constexpr int kTouchButtonCount = 5;

// The on-screen driving buttons: a pressed flag each, set by the UI on press and release.
class TouchControls {
  public:
    void setPressed(TouchButton button, bool pressed) { mPressed[int(button)] = pressed; }
    void press(TouchButton button) { setPressed(button, true); }
    void release(TouchButton button) { setPressed(button, false); }
    bool isPressed(TouchButton button) const { return mPressed[int(button)]; }
    void releaseAll() {
        for (bool& p : mPressed)
            p = false;
    }

  private:
    bool mPressed[kTouchButtonCount] = {};
};

// Input action names that scripts and key bindings use.
namespace action {
inline constexpr std::string_view kThrottle = "throttle";
inline constexpr std::string_view kBrake = "brake";
inline constexpr std::string_view kLeft = "left";
inline constexpr std::string_view kRight = "right";
inline constexpr std::string_view kNitro = "nitro";
inline constexpr std::string_view kBack = "back";
inline constexpr std::string_view kHandbrake = "handbrake";
} // namespace action

// Values of the actions above from keyboard and gamepad, each 0..1.
struct ActionValues {
    float throttle = 0, brake = 0, left = 0, right = 0;
    bool nitro = false, handbrake = false;
};

struct VehicleSettings {
    InputMode inputMode = InputMode::TouchButtons;
    float tiltSensitivity = 1.0f; // 0..4; full lock at a tilt of 0.5 / sensitivity
};

// Car input from every source at once. Keyboard and gamepad always steer; on top of
// them the input mode picks the touch steering source: the left/right buttons, the tilt
// (device roll, -1..1 with 1 = 90 degrees to the right) or the on-screen wheel (-1..1).
// Accelerate, brake and nitro come from the buttons and the actions in every mode.
CarInput mapCarInput(const VehicleSettings& settings, const ActionValues& actions, const TouchControls& touch,
                     float tilt = 0, float wheel = 0);

// ---------------------------------------------------------------------------------------
// Settings persistence through the caller's key-value store

inline constexpr std::string_view kInputModeKey = "vehicle.inputMode";
inline constexpr std::string_view kTiltSensitivityKey = "vehicle.tiltSensitivity";

struct SettingsStore {
    std::function<std::optional<int>(std::string_view key)> getInt;
    std::function<std::optional<float>(std::string_view key)> getFloat;
    std::function<void(std::string_view key, int value)> setInt;
    std::function<void(std::string_view key, float value)> setFloat;
};

// Missing keys give the defaults; stored values out of range are reported and replaced.
VehicleSettings loadVehicleSettings(const SettingsStore& store);
void saveVehicleSettings(const VehicleSettings& settings, const SettingsStore& store);

} // namespace engine::vehicle
