// The car controller: a raycast-suspension car on a PhysicsWorld body, tuned for fast
// driving on narrow elevated tracks with ramps and jumps.
//
// Sections: tuning data · inputs · Car.
//
// Per physics step the owner calls car.fixedUpdate(dt) and then world.step(dt). The car
// reads its inputs, casts its four wheel rays against the world, and leaves impulses and
// forces on the chassis for the step. Speeds are in km/h where the name says so, else m/s.
// Wheels are indexed front-left, front-right, rear-left, rear-right.
#pragma once

#include <engine/math/math.h>
#include <engine/physics/physics.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::vehicle {

// ---------------------------------------------------------------------------------------
// Tuning data (assets/data/cars.json holds one object per car with these field names)

enum class Drive { Rear, Front, All };

struct CarTuning {
    std::string name = "Car";

    // Chassis, in the body's local frame (origin at the chassis box centre).
    float mass = 1200.0f;                       // kg
    Vec3 chassisHalfExtents{0.85f, 0.3f, 2.0f}; // m
    float centerOfMassHeight = -0.3f;           // m below (negative) the origin: lower is steadier

    // Wheels and suspension.
    float wheelRadius = 0.36f;         // m
    float wheelbase = 2.6f;            // front to rear axle, m
    float trackWidth = 1.6f;           // between left and right wheel centres, m
    float connectionHeight = -0.15f;   // y of the suspension tops, m
    float suspensionRestLength = 0.3f; // m
    float suspensionTravel = 0.2f;     // m either way from rest
    float suspensionStiffness = 45.0f; // N/m per kg of car (≈ 2 Hz ride at 45)
    float dampingCompression = 0.35f;  // fraction of critical damping
    float dampingRelaxation = 0.5f;    // fraction of critical damping
    float rollInfluence = 0.08f;       // 0 = side forces at the centre of mass (no body roll)
    float antiRoll = 25000.0f;         // N per metre of left/right compression difference

    // Engine and brakes.
    Drive drive = Drive::Rear;
    float maxDriveForce = 6000.0f; // N at the driven wheels, below 60 % of top speed
    float topSpeedKmh = 160.0f;
    float reverseSpeedKmh = 30.0f;
    float brakeForce = 14000.0f;      // N, all wheels
    float handbrakeForce = 7000.0f;   // N, rear wheels
    float grip = 1.7f;                // tyre friction: about the cornering limit in g
    float handbrakeGrip = 0.8f;       // rear grip factor with the handbrake on (a drift, not a spin)
    float downforce = 1.2f;           // N per (m/s)² while on the ground
    float aeroDrag = 0.4f;            // N per (m/s)²
    float rollingResistance = 0.012f; // fraction of the car's weight

    // Steering: the lock narrows from maxSteerDeg at rest to highSpeedSteerDeg at top speed.
    float maxSteerDeg = 32.0f;
    float highSpeedSteerDeg = 8.0f;
    float steerSpeedDeg = 150.0f; // how fast the front wheels turn, degrees per second

    // Air control: pitch and roll rates fade, the car leans back toward level.
    float airDamping = 2.0f; // 1/s
    float airUpright = 3.0f; // rad/s² per radian of lean
    float airMaxSpin = 3.0f; // rad/s

    // Nitro: the reserve (0..100) drains while boost is held with throttle.
    float nitroConsumption = 25.0f; // reserve per second
    float nitroRegenDelay = 3.0f;   // seconds after the last boost before it refills
    float nitroRegenRate = 5.0f;    // reserve per second once refilling
    float boostForce = 5000.0f;     // N
    float boostTopSpeedKmh = 200.0f;

    // Wheel positions at the suspension tops, in the body frame.
    Vec3 wheelConnection(int wheel) const;
};

// Checks every field, replacing bad values (non-finite, out of range) by the defaults
// of CarTuning; returns one message per replaced field.
std::vector<std::string> sanitizeTuning(CarTuning& tuning);

struct CarCatalogue {
    std::vector<CarTuning> cars;
    std::vector<std::string> errors; // one line per problem: source, car, field
};

// Reads a catalogue: {"cars": [{"name": "...", "mass": 1200, ...}, ...]} through the
// reflected CarTuning record, whose field names are the member names. A missing field
// keeps the CarTuning default; a field of the wrong type or range is reported and keeps
// it too; unknown fields are reported, except kShowroomKey, which is not a tuning (what a
// game shows of the car, read by the game's own tools). Unparsable text gives one default
// car and an error: the list is never empty. assets/data/cars.json is the only table of
// the models.
inline constexpr const char* kShowroomKey = "showroom";
CarCatalogue parseCarTunings(std::string_view json, std::string_view sourceName = "cars.json");
// Loads a file; an absent file is reported and gives one default car.
CarCatalogue loadCarTunings(const std::string& path);
// Registers CarTuning and Drive ("rear", "front", "all") with the reflection (done by
// registerVehicleTypes at start-up; the catalogue functions make sure of it too).
void registerCarTuningTypes();
// The catalogue text for a list of cars (every field), as parseCarTunings reads it.
std::string formatCarTunings(const std::vector<CarTuning>& cars);

// ---------------------------------------------------------------------------------------
// Inputs

struct CarInput {
    float throttle = 0; // 0..1
    float brake = 0;    // 0..1; reverses once the car has stopped
    float steering = 0; // -1 (left) .. 1 (right)
    bool handbrake = false;
    bool boost = false; // nitro, used together with throttle
};

enum class Wheel { FrontLeft = 0, FrontRight = 1, RearLeft = 2, RearRight = 3 };
inline constexpr int kWheelCount = 4;

struct WheelState {
    bool grounded = false;
    Vec3 position;         // wheel centre, world
    Quat rotation;         // steering and spin, world
    Vec3 contactPoint;     // world, valid when grounded
    float compression = 0; // m above full extension
};

// ---------------------------------------------------------------------------------------
// Car

// Creates a chassis body for a tuning: a dynamic box with the tuning's mass and lowered
// centre of mass. Scene code that builds its chassis from authored colliders skips this.
physics::BodyId createCarBody(physics::PhysicsWorld& world, const CarTuning& tuning, Vec3 position,
                              Quat rotation, uint64_t userId = 0);

class Car {
  public:
    // Drives `chassis`, a dynamic body of `world`. Returns null (logged) for a missing or
    // non-dynamic body. The car must not outlive the world; when the chassis body is
    // destroyed the car goes inert.
    static std::unique_ptr<Car> create(physics::PhysicsWorld& world, physics::BodyId chassis,
                                       CarTuning tuning);
    ~Car();
    Car(const Car&) = delete;
    Car& operator=(const Car&) = delete;

    // One physics step of driving; call before world.step(dt) with the same dt.
    void fixedUpdate(float dt);

    // Inputs persist until changed. A disabled car ignores them and coasts.
    void setInput(const CarInput& input);
    const CarInput& input() const { return mInput; }
    void setThrottle(float throttle); // 0..1
    void setBrake(float brake);       // 0..1
    void setSteering(float steering); // -1..1
    void setHandbrake(bool on) { mInput.handbrake = on; }
    void setBoost(bool on) { mInput.boost = on; }
    void setEnabled(bool enabled) { mEnabled = enabled; }
    bool enabled() const { return mEnabled; }

    float speedKmh() const;        // magnitude
    float forwardSpeedKmh() const; // along the car's nose; negative when reversing
    // Nitro reserve 0..100 and seconds since boost was last used (refill starts after
    // nitroRegenDelay). Both may be set, e.g. to 100 and 4 when a new charge starts.
    float nitro() const { return mNitro; }
    void setNitro(float reserve);
    float nitroRegenTimer() const { return mRegenTimer; }
    void setNitroRegenTimer(float seconds) { mRegenTimer = seconds; }
    float nitroConsumption() const { return mTuning.nitroConsumption; }
    void setNitroConsumption(float perSecond); // >= 0
    bool boosting() const { return mBoosting; }

    bool grounded(Wheel wheel) const;
    int groundedWheels() const;
    // Current wheel placement for drawing (reads the chassis pose at call time).
    WheelState wheel(Wheel wheel) const;
    float steeringAngleDeg() const { return mSteerDeg; }

    // Stands the car upright on its current heading, lifted by `lift` metres, with zero
    // velocity (the reset button, a car on its roof).
    void reset(float lift = 1.0f);

    physics::BodyId body() const { return mBody; }
    const CarTuning& tuning() const { return mTuning; }
    // Takes a new tuning now (garage preview); geometry changes rebuild the wheels.
    void setTuning(CarTuning tuning);

  private:
    Car(physics::PhysicsWorld& world, physics::BodyId chassis, CarTuning tuning);
    bool alive() const;
    void buildWheels();
    void applyDrive(float dt, float forwardSpeed, const CarInput& in);
    void applyAssists(float dt, float forwardSpeed);
    void updateNitro(float dt, const CarInput& in);

    struct Bullet;
    physics::PhysicsWorld& mWorld;
    physics::BodyId mBody;
    CarTuning mTuning;
    CarInput mInput;
    bool mEnabled = true;
    float mSteerDeg = 0;
    float mNitro = 100;
    float mRegenTimer = 0;
    bool mBoosting = false;
    std::unique_ptr<Bullet> mBullet;
};

} // namespace engine::vehicle
