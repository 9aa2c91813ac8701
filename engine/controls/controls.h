// The player's driving controls in scenes: the on-screen driving buttons, the player's
// driving settings kept in the store (the keys kInputModeKey and kTiltSensitivityKey of
// engine/vehicle/driving.h), and the QA scripts' hooks for holding inputs and moving bodies.
//
// The buttons and settings reach the vehicle module's input driver through the world's
// DrivingControls (engine/vehicle/components.h): installDrivingControls adds it to a
// PhysicsSystem, and an enabled TouchDriveButton adds it to its world's system by itself.
#pragma once

#include <engine/physics/components.h>
#include <engine/ui/ui.h>
#include <engine/vehicle/driving.h>

namespace engine::controls {

// An on-screen driving button. Its `pressed` flag (set by touches, or by game code, which
// may also clear it) is what the input driver reads for its role.
class TouchDriveButton : public ui::HoldButton {
  public:
    vehicle::TouchButton role = vehicle::TouchButton::Accelerate;
    void onEnable() override;
    void onDisable() override;
};

// Gives the system's input driver this world's buttons and the stored settings (once per
// system; calling again does nothing).
void installDrivingControls(PhysicsSystem& system);

// The player's settings, read from engine::prefs() on first use and again once another
// store is installed.
vehicle::VehicleSettings& settings();
// Reads them again from the store.
void reloadSettings();
// Set and store at once.
void setInputMode(vehicle::InputMode mode);
void setTiltSensitivity(float sensitivity); // 0..4, clamped
// Touch-button steering (the gameplay scene asks for it when it opens); stored.
void putTouchMode();
inline void PutTouchMode() {
    putTouchMode();
}

// Registers TouchDriveButton (it builds on the UI toolkit's hold button).
void registerControlsTypes();
// Lets QA scripts drive: `hold` / `release` of input actions on input::global(), and
// `teleport`, which moves an object and its body and stops it.
void installScenarioHooks();

} // namespace engine::controls
