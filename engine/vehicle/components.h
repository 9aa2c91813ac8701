// The car package in scenes: the car controller and its wheels, the camera rig and its
// fixed anchor, the scene manager, the on-screen driving buttons, the input driver, the
// player's driving settings, waypoint movers and ground agents.
//
// Sections: car · camera · scene manager and controls · input driver · settings · movers ·
// set-up.
//
// A car in a scene is an object tree: the root (tag "Player") carries a Rigidbody and a
// CarController; child objects carry its colliders (the body box tagged "Player", maybe a
// second box tagged "Cube" for parking zones) and four wheel children tagged "Front_Left",
// "Front_Right", "Rear_Left", "Rear_Right" with a WheelContact and their meshes. The
// model's numbers (assets/data/cars.json) set the Rigidbody's mass and centre of mass and
// the wheels' places; size the body box to match the model's chassis.
//
// Cars step inside the physics step: after the scene's changes are applied and before the
// world steps, every car of an active object reads its controller's input fields and
// drives; after the step its WheelContacts and wheel objects are brought up to date.
// Everything needs the world's PhysicsSystem (engine/physics/components.h).
#pragma once

#include <engine/input/input.h>
#include <engine/physics/components.h>
#include <engine/ui/ui.h>
#include <engine/vehicle/car.h>
#include <engine/vehicle/driving.h>
#include <engine/vehicle/movers.h>

#include <memory>
#include <string>
#include <vector>

namespace engine::vehicle {

// ---------------------------------------------------------------------------------------
// Car

class CarController : public Component {
public:
    // A model name of assets/data/cars.json ("Starter", ... in showroom order); empty or
    // unknown takes the first. Changing it at run time retunes the car.
    std::string model;

    // Inputs: written each frame by the input driver for the player's car, or by game code
    // (the nitro button writes throttleInput = 1). Read at every physics step.
    float throttleInput = 0;  // 0..1
    float brakeInput = 0;     // 0..1; reverses once stopped
    float steerInput = 0;     // -1 (left) .. 1 (right)
    bool handbrakeInput = false;
    // Boost strength 0..2: the input driver writes 2 while nitro is held; the car boosts
    // (with throttle) while it is above 0.5.
    float boostInput = 0;

    // Nitro, kept in sync with the car both ways: set them and the car takes the values.
    float nitroReserve = 100;     // 0..100
    float nitroConsumption = 25;  // reserve per second while boosting (from the model)
    float nitroRegenTimer = 0;    // s since boost was last used; refills once above 3

    float speedKmh() const;
    float forwardSpeedKmh() const;  // negative when reversing
    bool grounded(Wheel wheel) const;
    int groundedWheels() const;
    bool boosting() const;
    // Stands the car upright on its heading, lifted 1 m, stopped (the reset button).
    void resetVehicle();
    // The car, once its body exists (null before the first physics step).
    Car* car() const { return mCar.get(); }
    const CarTuning& tuning() const { return mTuning; }

    // The first car controller on an active object, in scene order (disabled ones too).
    static CarController* first(World& world);
    // The player's car: the scene manager's playerVehicle when it is set and active, else
    // the first car (which then becomes the manager's playerVehicle).
    static CarController* player(World& world);

    // ---- engine-internal
    void onCreate() override;
    void onEnable() override;
    void onDestroy() override;
    ~CarController() override;
    void physicsStep(PhysicsSystem& system, float dt);
    void afterPhysicsStep();
    void dropCar() { mCar.reset(); }

private:
    void loadModel();
    std::unique_ptr<Car> mCar;
    CarTuning mTuning;
    std::string mLoadedModel;
    bool mModelLoaded = false;
    bool mWarnedNoBody = false;
    float mSyncedReserve = 100, mSyncedTimer = 0;
    std::vector<HandleId> mWheels;
};

// One wheel of a car: its ground contact and current pose, kept up to date every physics
// step. With moveObject set the wheel's object is moved to that pose (steered and spun),
// so its mesh shows it; the wheel is taken from the object's tag when it is a wheel tag.
class WheelContact : public Component {
public:
    Wheel wheel = Wheel::FrontLeft;
    bool isGrounded = false;
    bool moveObject = true;
    Vec3 localPosition;  // relative to the object's parent
    Quat localRotation;
    void onCreate() override;
};

// ---------------------------------------------------------------------------------------
// Camera

// On the camera rig object (the object with the scene's Camera): follows `target` (empty:
// the player's car) from behind, or in the fixed mode watches it from the scene's
// FixedCameraAnchor. Mode switches ease over the blend time; enabling the rig places it
// at once. Moves its object in onLateUpdate, in scaled time (it holds while paused).
class CarCamera : public Component {
public:
    Ref<GameObject> target;
    Ref<GameObject> fixedAnchor;  // empty: the scene's FixedCameraAnchor
    float distance = 6.5f;        // m behind the car
    float height = 2.4f;          // m above it
    float lookAhead = 4.0f;       // m ahead of the car it aims at
    float blendSeconds = 0.6f;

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

// ---------------------------------------------------------------------------------------
// Scene manager and on-screen controls

class VehicleSceneManager : public Component {
public:
    Ref<CarController> playerVehicle;
    // The manager of the scene (on an active object), or null; creates none.
    static VehicleSceneManager* instance(World& world);
    void onCreate() override;
    void onDestroy() override;
};

// An on-screen driving button. Its `pressed` flag (set by touches, or by game code, which
// may also clear it) is what the input driver reads for its role.
class TouchDriveButton : public ui::HoldButton {
public:
    TouchButton role = TouchButton::Accelerate;
    void onEnable() override;
    void onDisable() override;
};

// ---------------------------------------------------------------------------------------
// Input driver

// Builds the player car's inputs once per frame, at the frame's first physics step, from
// the input state (keyboard, gamepad, scripted hold / release), the enabled
// TouchDriveButtons and tilt, through mapCarInput with settings(). Held nitro also
// accelerates. Only for the player's car and only while its controller is enabled.
// Each input is written while its sources give a non-zero value and once when they fall
// back to zero; otherwise the field keeps what game code wrote (the nitro button's throttle).
// When the scene has an enabled nitro TouchDriveButton, only that button boosts: the
// nitro action does not (game code presses the button for the key when it allows boost).
// The vehicle module runs one per world by itself; update() is for tests and tools.
class CarInputDriver {
public:
    void update(World& world, const input::InputState& input);

private:
    HandleId mTarget;  // the car written last; another car (or a re-enabled one) gets everything
    CarInput mLast;
    float mLastBoost = 0;
};

// ---------------------------------------------------------------------------------------
// Settings (the store keys kInputModeKey and kTiltSensitivityKey of driving.h)

// The player's settings, read from engine::prefs() on first use.
VehicleSettings& settings();
// Reads them again from the store.
void reloadSettings();
// Set and store at once.
void setInputMode(InputMode mode);
void setTiltSensitivity(float sensitivity);  // 0..4, clamped
// Touch-button steering (the gameplay scene asks for it when it opens); stored.
void putTouchMode();
inline void PutTouchMode() { putTouchMode(); }

// ---------------------------------------------------------------------------------------
// Movers

// Follows waypoints at a steady speed: the positions of `waypoints` when set, else
// `points`; starts on the first one. Moves its Rigidbody (kinematic: swept, pushing what is
// in the way) or else its transform, every physics step. Destroy the component to remove it.
class PathMover : public Component {
public:
    std::vector<Ref<GameObject>> waypoints;
    std::vector<Vec3> points;
    float speed = 5;          // m/s
    bool loop = true;
    float turnRateDeg = 0;    // degrees per second toward the next leg; 0 faces it at once
    bool faceTravel = true;   // turn the object to the direction of travel

    void pause() { mFollower.pause(); }
    void resume() { mFollower.resume(); }
    bool isPaused() const { return mFollower.isPaused(); }
    bool isFinished() const { return mFollower.isFinished(); }
    // Takes the waypoints' current positions and starts again from the first.
    void refresh();
    // Destroys this component.
    void remove();

    void onStart() override;
    void onFixedUpdate() override;

private:
    PathFollower mFollower;
    bool mReady = false;
};

// Walks toward a destination over the ground (a downward ray keeps it on decks and roads;
// it stops at edges). Moves its transform every frame; an object moved by code is picked
// up from where it was put.
class NavAgent : public Component {
public:
    float speed = 3.5f;          // m/s
    float acceleration = 8;      // m/s²
    float angularSpeed = 240;    // degrees per second
    float stoppingDistance = 0.2f;
    bool isStopped = false;
    Vec3 destination;            // set through setDestination (or set hasDestination too)
    bool hasDestination = false;

    void setDestination(Vec3 destination);
    float remainingDistance() const { return mWalker.remainingDistance(); }
    bool arrived() const { return mWalker.arrived(); }
    Vec3 velocity() const { return mWalker.velocity(); }

    void onStart() override;
    void onUpdate() override;

private:
    GroundWalker mWalker;
    Vec3 mPlaced;
    bool mStarted = false;
};

// ---------------------------------------------------------------------------------------
// Demo

// A stand-in driver for test scenes: holds the throttle through the input state, steers
// toward the line x = centreX, and logs speed and position every reportSeconds.
class DemoDriver : public Component {
public:
    float centreX = 0;
    float reportSeconds = 1;
    void onStart() override;
    void onUpdate() override;
    void onDisable() override;
    void onTriggerEnter(Collider& other) override;

private:
    float mSinceReport = 0;
};

// ---------------------------------------------------------------------------------------
// Set-up

// Registers every component above with its fields and methods, and the Wheel, TouchButton
// and InputMode names.
void registerVehicleTypes();
// Lets QA scripts drive: `hold` / `release` of input actions on input::global(), and
// `teleport`, which moves an object and its body and stops it.
void installVehicleScenarioHooks();

}  // namespace engine::vehicle
