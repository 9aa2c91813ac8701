// Input mapping and driving settings.
#include <engine/core/log.h>
#include <engine/vehicle/driving.h>

#include <algorithm>
#include <cmath>

namespace engine::vehicle {

namespace {

// Swaps NaN and infinities for the fallback before clamping; std::clamp only compares, so a NaN
// would pass straight through it.
float finiteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Input mapping

CarInput mapCarInput(const VehicleSettings& settings, const ActionValues& a, const TouchControls& touch,
                     float tilt, float wheel) {
    auto unit = [](float v) { return std::clamp(finiteOr(v, 0.0f), 0.0f, 1.0f); };
    auto signedUnit = [](float v) { return std::clamp(finiteOr(v, 0.0f), -1.0f, 1.0f); };
    CarInput in;
    // The stronger source wins instead of the two adding up: a trigger at 0.4 with the button
    // pressed gives 1, not 1.4.
    in.throttle = std::max(unit(a.throttle), touch.isPressed(TouchButton::Accelerate) ? 1.0f : 0.0f);
    in.brake = std::max(unit(a.brake), touch.isPressed(TouchButton::Brake) ? 1.0f : 0.0f);
    // Left and right held together cancel out.
    float steer = unit(a.right) - unit(a.left);
    switch (settings.inputMode) {
    case InputMode::TouchButtons:
        steer += (touch.isPressed(TouchButton::Right) ? 1.0f : 0.0f) -
                 (touch.isPressed(TouchButton::Left) ? 1.0f : 0.0f);
        break;
    case InputMode::Tilt: {
        float sensitivity = std::clamp(finiteOr(settings.tiltSensitivity, 1.0f), 0.0f, 4.0f);
        // Clamped before it is added, so tilt weighs no more than one full key. At sensitivity 1 a
        // tilt of 0.25 steers 0.5; at sensitivity 2 it already reaches 1.
        steer += signedUnit(signedUnit(tilt) * sensitivity * 2.0f);
        break;
    }
    case InputMode::SteeringWheel:
        steer += signedUnit(wheel);
        break;
    }
    // Two sources can add up past full lock: the right key at 1 plus the wheel at 0.5 makes 1.5,
    // cut to 1.
    in.steering = signedUnit(steer);
    in.boost = a.nitro || touch.isPressed(TouchButton::Nitro);
    in.handbrake = a.handbrake;
    return in;
}

// ---------------------------------------------------------------------------------------
// Settings

VehicleSettings loadVehicleSettings(const SettingsStore& store) {
    VehicleSettings s;
    // Calling an empty std::function throws, so a store without this getter leaves the default in
    // place.
    if (store.getInt) {
        if (auto mode = store.getInt(kInputModeKey)) {
            // Checked before the cast, so that inputMode holds one of the three enumerators;
            // otherwise the default, touch buttons, stays.
            if (*mode >= 0 && *mode <= 2)
                s.inputMode = InputMode(*mode);
            else
                log::warn("vehicle: stored {} = {} is not 0, 1 or 2; using touch buttons", kInputModeKey,
                          *mode);
        }
    }
    if (store.getFloat) {
        if (auto sens = store.getFloat(kTiltSensitivityKey)) {
            if (!std::isfinite(*sens)) {
                log::warn("vehicle: stored {} is not a number; using {}", kTiltSensitivityKey,
                          s.tiltSensitivity);
            } else if (*sens < 0 || *sens > 4) {
                // Set before the message, which prints both numbers: a stored 6 is reported as 6
                // and used as 4.
                s.tiltSensitivity = std::clamp(*sens, 0.0f, 4.0f);
                log::warn("vehicle: stored {} = {} is outside 0..4; using {}", kTiltSensitivityKey, *sens,
                          s.tiltSensitivity);
            } else {
                s.tiltSensitivity = *sens;
            }
        }
    }
    return s;
}

void saveVehicleSettings(const VehicleSettings& settings, const SettingsStore& store) {
    if (store.setInt) store.setInt(kInputModeKey, int(settings.inputMode));
    // Applies the same limits as loading, so a value written here reads back without a warning.
    if (store.setFloat)
        store.setFloat(kTiltSensitivityKey, std::clamp(finiteOr(settings.tiltSensitivity, 1.0f), 0.0f, 4.0f));
}

} // namespace engine::vehicle
