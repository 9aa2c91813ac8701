// The player's driving controls in scenes: the on-screen driving buttons, the player's
// driving settings kept in the store (the keys kInputModeKey and kTiltSensitivityKey of
// engine/vehicle/driving.h, and the key and gamepad bindings under kBindingsKey), and the QA
// scripts' hooks for holding inputs and moving bodies.
//
// The buttons and settings reach the vehicle module's input driver through the world's
// DrivingControls (engine/vehicle/components.h): installDrivingControls adds it to a
// PhysicsSystem, and an enabled TouchDriveButton adds it to its world's system by itself.
#pragma once

#include <engine/controls/bindings.h>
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

// An on-screen steering wheel: a finger (or the mouse) turns it by dragging round its
// centre; its angle gives the steering, full lock at +-maxAngle. Let go, it springs back to
// the centre at returnSpeed. The input driver reads steer() in the steering-wheel mode
// while the wheel is active and enabled (one wheel per world; the first one counts).
class SteeringWheel : public ui::Selectable {
  public:
    float maxAngle = 120;    // degrees either way for full lock (> 0)
    float returnSpeed = 480; // degrees per second back to the centre once released
    // Moved round the rim (its anchored position, in canvas units from the wheel's centre)
    // to show the angle, since widgets do not rotate. May be empty.
    Ref<ui::RectTransform> knob;
    float knobRadius = 70; // canvas units from the centre

    float angle = 0; // degrees, + clockwise (right)
    // -1 (left) .. 1 (right).
    float steer() const;

    // Pointer positions in pixels; the rectangle's centre is the wheel's hub. Touches near
    // the hub (within a fifth of the radius) are ignored: their angle means nothing.
    void onPointerDown(const ui::PointerEventData& e) override;
    void onDrag(const ui::PointerEventData& e) override;
    void onPointerUp(const ui::PointerEventData& e) override;
    void onUpdate() override;
    void onEnable() override;
    void onDisable() override;
    // Turns the wheel by dt seconds of spring-back (onUpdate does it with the frame's time).
    void springBack(float dt);

  private:
    bool grip(const ui::PointerEventData& e, float& bearing) const;
    void placeKnob();
    bool mHeld = false;
    bool mGripped = false; // the finger's bearing is known (it left the hub)
    float mBearing = 0;    // degrees clockwise from twelve o'clock, at the last drag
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
// The driving keys and gamepad buttons in use (bindings.h): the stored ones, or the defaults
// when none are stored or the stored text cannot be read (a warning names the fault once; the
// text is kept until the player changes a binding). Read with the other settings; every read
// of the settings puts them on input::global() again when the store changed.
inline constexpr const char* kBindingsKey = "Controls";
const DrivingBindings& drivingBindings();
// Stores them and puts them on input::global() at once.
void setDrivingBindings(const DrivingBindings& bindings);
// Back to the defaults: the stored bindings are removed.
void resetDrivingBindings();
// Reads the stored settings and bindings and puts the bindings on input::global() (a run's
// start).
void applyStoredBindings();

// Touch-button steering (the gameplay scene asks for it when it opens); stored.
void putTouchMode();
inline void PutTouchMode() {
    putTouchMode();
}

// Registers TouchDriveButton and SteeringWheel (they build on the UI toolkit).
void registerControlsTypes();
// Lets QA scripts drive: `hold` / `release` of input actions on input::global(), and
// `teleport`, which moves an object and its body and stops it.
void installScenarioHooks();

} // namespace engine::controls
