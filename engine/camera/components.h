// The camera in scenes: the rig that follows the player's car and the fixed anchor it can
// watch from. Needs the world's PhysicsSystem for the boom's sweep (without it the boom is
// never pulled in).
#pragma once

#include <engine/camera/camera.h>
#include <engine/physics/components.h>

namespace engine::camera {

// On the camera rig object (the object with the scene's Camera): follows `target` (empty:
// the player's car) from behind, or in the fixed mode watches it from the scene's
// FixedCameraAnchor. Mode switches ease over the blend time; enabling the rig places it
// at once. Moves its object in onLateUpdate, in scaled time (it holds while paused).
class CarCamera : public Component {
  public:
    Ref<GameObject> target;
    Ref<GameObject> fixedAnchor; // empty: the scene's FixedCameraAnchor
    float distance = 6.5f;       // m behind the car
    float height = 2.4f;         // m above it
    float lookAhead = 4.0f;      // m ahead of the car it aims at
    float blendSeconds = 0.6f;
    // The chase view: 0 as authored, 1 farther back and higher, 2 close behind the car.
    int view = 0;
    static constexpr int kViewCount = 3;
    // The next view, after the last the first (a farther view is reached smoothly).
    void nextView();

    // Watches the car from the anchor (or, without one, from where the camera is).
    void setFixed();
    // Watches the car from where the camera is now, whatever the anchor does (a finish).
    void holdFixed();
    void setChase();
    bool isFixed() const { return mRig.mode() == CameraMode::Fixed; }
    CameraRig& rig() { return mRig; }

    void onEnable() override;
    void onLateUpdate() override;

  private:
    CameraRig mRig;
    bool mHolding = false;
};

// Marks the scene's fixed-camera anchor; game code moves its object.
class FixedCameraAnchor : public Component {
  public:
    // The anchor of the scene: the first on an active object, else any.
    static FixedCameraAnchor* find(World& world);
    void onCreate() override;
    void onDestroy() override;
};

// Registers CarCamera and FixedCameraAnchor with their fields and methods.
void registerCameraTypes();

} // namespace engine::camera
