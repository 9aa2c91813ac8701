// What sits around a car: its camera rig, the on-screen driving controls, the mapping from
// player input to car input, and the player's driving settings.
//
// Sections: camera · touch controls and input mapping · settings.
#pragma once

#include <engine/math/math.h>
#include <engine/physics/physics.h>
#include <engine/vehicle/car.h>

#include <functional>
#include <optional>
#include <string_view>

namespace engine::vehicle {

// ---------------------------------------------------------------------------------------
// Camera: pure maths over poses; the caller applies the pose to its camera object.

enum class CameraMode {
    Chase,  // third person, behind and above the car, following its heading
    Fixed,  // stays at an anchor and turns to watch the car (scripted jumps, the finish)
};

struct CameraPose {
    Vec3 position;
    Quat rotation;  // looks along its forward (+z) axis
};

struct ChaseCameraSettings {
    float distance = 6.5f;      // m behind the car
    float height = 2.4f;        // m above the car origin
    float lookAhead = 4.0f;     // m ahead of the car the camera aims at
    float lookHeight = 1.0f;    // m above the car origin: the pivot of the boom
    float headingRate = 4.0f;   // 1/s: how quickly the boom swings behind a turning car
    float heightRate = 6.0f;    // 1/s: how quickly it follows bumps and jumps
    float returnRate = 3.0f;    // 1/s: how quickly a boom pulled in by an obstacle extends again
    float collisionRadius = 0.3f;  // m: the sphere kept clear of the track
    float blendSeconds = 0.6f;  // mode switches ease over this long
};

// Distance a sphere of `radius` travels from `from` toward `to` before it touches
// something; nullopt when the way is clear.
using CameraSweep = std::function<std::optional<float>(Vec3 from, Vec3 to, float radius)>;
// A sweep through the physics world that ignores `ignore` (the car) and triggers.
CameraSweep worldCameraSweep(const physics::PhysicsWorld& world, physics::BodyId ignore);

class CameraRig {
public:
    explicit CameraRig(ChaseCameraSettings settings = {});

    // Switching eases from the current pose over blendSeconds: the view never jumps.
    void setMode(CameraMode mode);
    CameraMode mode() const { return mMode; }
    // The fixed mode's anchor (it may move every frame). Without one, the fixed mode holds
    // the position the camera had when it switched.
    void setFixedAnchor(Vec3 position);
    void clearFixedAnchor() { mHasAnchor = false; }
    // The fixed mode (switched to if need be) stays where the camera is now, without anchor.
    void holdHere();
    // The next update places the camera without smoothing (after a reset or a teleport).
    void snap() { mSnap = true; }

    // Advances by dt seconds toward the target (the car's origin pose); `sweep` keeps the
    // chase camera out of the track. Returns the new pose.
    CameraPose update(float dt, Vec3 targetPosition, Quat targetRotation, const CameraSweep& sweep = {});
    const CameraPose& pose() const { return mPose; }
    ChaseCameraSettings& settings() { return mSettings; }

private:
    CameraPose chasePose(float dt, Vec3 target, Quat rotation, const CameraSweep& sweep);

    ChaseCameraSettings mSettings;
    CameraMode mMode = CameraMode::Chase;
    CameraPose mPose;
    CameraPose mBlendFrom;
    float mBlend = 1;  // 0..1 through a mode switch
    bool mSnap = true;
    bool mHasAnchor = false;
    Vec3 mAnchor;
    Vec3 mHeld;  // where the fixed mode holds without an anchor
    float mYaw = 0;       // degrees, the boom's heading
    float mPivotY = 0;    // smoothed pivot height
    float mBoom = 0;      // current boom length (pulled in by obstacles)
};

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
        for (bool& p : mPressed) p = false;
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
}  // namespace action

// Values of the actions above from keyboard and gamepad, each 0..1.
struct ActionValues {
    float throttle = 0, brake = 0, left = 0, right = 0;
    bool nitro = false, handbrake = false;
};

struct VehicleSettings {
    InputMode inputMode = InputMode::TouchButtons;
    float tiltSensitivity = 1.0f;  // 0..4; full lock at a tilt of 0.5 / sensitivity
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

}  // namespace engine::vehicle
