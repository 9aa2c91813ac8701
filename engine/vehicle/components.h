// The car package in scenes: the car controller and its wheels, the scene manager, the
// input driver and a demo driver. The camera rig is engine/camera, movers engine/nav, and
// the on-screen driving buttons and stored settings engine/controls.
//
// Sections: car · scene manager · input driver · demo · set-up.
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
#include <engine/vehicle/car.h>
#include <engine/vehicle/driving.h>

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
    float throttleInput = 0; // 0..1
    float brakeInput = 0;    // 0..1; reverses once stopped
    float steerInput = 0;    // -1 (left) .. 1 (right)
    bool handbrakeInput = false;
    // Boost strength 0..2: the input driver writes 2 while nitro is held; the car boosts
    // (with throttle) while it is above 0.5.
    float boostInput = 0;

    // Nitro, kept in sync with the car both ways: set them and the car takes the values.
    float nitroReserve = 100;    // 0..100
    float nitroConsumption = 25; // reserve per second while boosting (from the model)
    float nitroRegenTimer = 0;   // s since boost was last used; refills once above 3

    float speedKmh() const;
    float forwardSpeedKmh() const; // negative when reversing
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
    Vec3 localPosition; // relative to the object's parent
    Quat localRotation;
    void onCreate() override;
};

// ---------------------------------------------------------------------------------------
// Scene manager

class VehicleSceneManager : public Component {
  public:
    Ref<CarController> playerVehicle;
    // The manager of the scene (on an active object), or null; creates none.
    static VehicleSceneManager* instance(World& world);
    void onCreate() override;
    void onDestroy() override;
};

// ---------------------------------------------------------------------------------------
// Input driver

// The player's on-screen driving controls and settings as the input driver reads them: one
// per world, kept as an extension of its PhysicsSystem (engine/controls adds it). Without
// one, the player's car is driven from the input state alone with the default settings.
class DrivingControls : public PhysicsExtension {
  public:
    // The pressed buttons; `nitroButtonShown` when an enabled nitro button is on screen.
    virtual void readTouch(World& world, TouchControls& touch, bool& nitroButtonShown) = 0;
    // The on-screen steering wheel, -1..1 (0 when none is shown).
    virtual float wheel(World& /*world*/) { return 0; }
    virtual const VehicleSettings& settings() = 0;
};

// Builds the player car's inputs once per frame, at the frame's first physics step, from
// the input state (keyboard, gamepad, scripted hold / release) and the world's
// DrivingControls (touch buttons, steering wheel, settings), through mapCarInput. Held nitro also
// accelerates. Only for the player's car and only while its controller is enabled.
// Each input is written while its sources give a non-zero value and once when they fall
// back to zero; otherwise the field keeps what game code wrote (the nitro button's throttle).
// When the scene shows an enabled nitro button, only that button boosts: the nitro action
// does not (game code presses the button for the key when it allows boost).
// The vehicle module runs one per world by itself; update() is for tests and tools.
class CarInputDriver {
  public:
    void update(World& world, const input::InputState& input, DrivingControls* controls = nullptr);

  private:
    HandleId mTarget; // the car written last; another car (or a re-enabled one) gets everything
    CarInput mLast;
    float mLastBoost = 0;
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

// Registers every component above with its fields and methods, and the Wheel, InputMode
// and TouchButton names.
void registerVehicleTypes();

} // namespace engine::vehicle
