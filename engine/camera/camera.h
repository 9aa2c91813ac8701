// The camera rig around a car: pure maths over poses; the caller applies the pose to its
// camera object (engine/camera/components.h does, for the scene's camera).
#pragma once

#include <engine/math/math.h>
#include <engine/physics/physics.h>

#include <functional>
#include <optional>

namespace engine::camera {

enum class CameraMode {
    Chase, // third person, behind and above the car, following its heading
    Fixed, // stays at an anchor and turns to watch the car (scripted jumps, the finish)
};

struct CameraPose {
    Vec3 position;
    Quat rotation; // looks along its forward (+z) axis
};

struct ChaseCameraSettings {
    float distance = 6.5f;        // m behind the car
    float height = 2.4f;          // m above the car origin
    float lookAhead = 4.0f;       // m ahead of the car the camera aims at
    float lookHeight = 1.0f;      // m above the car origin: the pivot of the boom
    float headingRate = 4.0f;     // 1/s: how quickly the boom swings behind a turning car
    float heightRate = 6.0f;      // 1/s: how quickly it follows bumps and jumps
    float returnRate = 3.0f;      // 1/s: how quickly a boom pulled in by an obstacle extends again
    float collisionRadius = 0.3f; // m: the sphere kept clear of the track
    float blendSeconds = 0.6f;    // mode switches ease over this long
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
    float mBlend = 1; // 0..1 through a mode switch
    bool mSnap = true;
    bool mHasAnchor = false;
    Vec3 mAnchor;
    Vec3 mHeld;        // where the fixed mode holds without an anchor
    float mYaw = 0;    // degrees, the boom's heading
    float mPivotY = 0; // smoothed pivot height
    float mBoom = 0;   // current boom length (pulled in by obstacles)
};

} // namespace engine::camera
