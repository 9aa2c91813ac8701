// Car: btRaycastVehicle driven by our inputs, plus the assists that make it pleasant on a
// narrow sky track (speed-sensitive steering, downforce, anti-roll, air control).
#include <engine/core/log.h>
#include <engine/math/heading.h>
#include <engine/physics/bullet.h>
#include <engine/vehicle/car.h>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>

namespace engine::vehicle {

using physics::BodyId;
using physics::PhysicsWorld;

namespace {

constexpr float kKmh = 3.6f;
constexpr float kGravity = 9.81f;
// Below this forward speed (m/s) the brake input becomes reverse.
constexpr float kReverseThreshold = 0.8f;
// Suspension forces may reach this many times the car's weight per wheel (hard landings).
constexpr float kMaxSuspensionLoad = 6.0f;
// The drive force holds up to this fraction of top speed, then fades to zero at it.
constexpr float kFullForceFraction = 0.6f;

float clampf(float v, float lo, float hi) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f;
}

// Drive force factor at `speed` for a top speed (both m/s).
float forceCurve(float speed, float top) {
    if (top <= 0) return 0;
    return clamp01((1.0f - speed / top) / (1.0f - kFullForceFraction));
}

} // namespace

Vec3 CarTuning::wheelConnection(int wheel) const {
    float x = (wheel == 0 || wheel == 2) ? -trackWidth * 0.5f : trackWidth * 0.5f;
    float z = wheel < 2 ? wheelbase * 0.5f : -wheelbase * 0.5f;
    return {x, connectionHeight, z};
}

// ---------------------------------------------------------------------------------------
// Bullet side

namespace {

// Wheel rays through our query layer: they skip the chassis itself and every trigger
// (a wheel inside a checkpoint volume still touches the road under it).
struct WheelRaycaster : btVehicleRaycaster {
    WheelRaycaster(PhysicsWorld& w, BodyId b) : world(w), body(b) {}
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        Vec3 f = physics::fromBullet(from), d = physics::fromBullet(to) - f;
        float length = d.length();
        physics::QueryFilter filter;
        filter.ignoreBody = body;
        filter.mask = world.filter(body).mask;
        auto hit = world.rayCast(f, d, length, filter);
        if (!hit) return nullptr;
        result.m_hitPointInWorld = physics::toBullet(hit->point);
        result.m_hitNormalInWorld = physics::toBullet(hit->normal);
        result.m_distFraction = hit->distance / length;
        return this; // any non-null marker: the vehicle drives against the fixed body
    }
    PhysicsWorld& world;
    BodyId body;
};

} // namespace

struct Car::Bullet {
    Bullet(PhysicsWorld& w, BodyId b, btRigidBody* rb)
        : raycaster(w, b), vehicle(btRaycastVehicle::btVehicleTuning{}, rb, &raycaster) {
        vehicle.setCoordinateSystem(0, 1, 2);
    }
    WheelRaycaster raycaster;
    btRaycastVehicle vehicle;
    float frontGrip = 0, rearGrip = 0;
};

// ---------------------------------------------------------------------------------------
// Creation

BodyId createCarBody(PhysicsWorld& world, const CarTuning& tuning, Vec3 position, Quat rotation,
                     uint64_t userId) {
    physics::BodyDef def;
    def.type = physics::BodyType::Dynamic;
    def.position = position;
    def.rotation = rotation;
    def.mass = tuning.mass;
    def.centerOfMass = {0, tuning.centerOfMassHeight, 0};
    def.angularDrag = 0.05f;
    def.friction = 0.4f;
    def.continuous = true;
    def.userId = userId;
    def.colliders.push_back(
        physics::ColliderDef::solid(physics::ShapeDef::box(tuning.chassisHalfExtents), userId));
    return world.createBody(def);
}

std::unique_ptr<Car> Car::create(PhysicsWorld& world, BodyId chassis, CarTuning tuning) {
    if (!world.isValid(chassis) || world.bodyType(chassis) != physics::BodyType::Dynamic) {
        log::error("vehicle: car '{}' needs a live dynamic chassis body", tuning.name);
        return nullptr;
    }
    for (const std::string& m : sanitizeTuning(tuning))
        log::error("vehicle: car '{}': {}", tuning.name, m);
    return std::unique_ptr<Car>(new Car(world, chassis, std::move(tuning)));
}

Car::Car(PhysicsWorld& world, BodyId chassis, CarTuning tuning)
    : mWorld(world), mBody(chassis), mTuning(std::move(tuning)) {
    btRigidBody* rb = physics::bulletRigidBody(world, chassis);
    // The vehicle pushes the chassis with impulses every step; a sleeping chassis would ignore them.
    rb->forceActivationState(DISABLE_DEACTIVATION);
    mBullet = std::make_unique<Bullet>(world, chassis, rb);
    buildWheels();
}

Car::~Car() = default;

bool Car::alive() const {
    return mWorld.isValid(mBody) && physics::bulletRigidBody(mWorld, mBody) != nullptr;
}

void Car::buildWheels() {
    btRaycastVehicle& v = mBullet->vehicle;
    v.m_wheelInfo.clear();
    const CarTuning& t = mTuning;
    Vec3 com = mWorld.localCenterOfMass(mBody);
    // Critical damping per wheel for four springs of `stiffness` per kg: 2 * sqrt(k).
    float critical = 2.0f * std::sqrt(t.suspensionStiffness);
    btRaycastVehicle::btVehicleTuning vt;
    vt.m_suspensionStiffness = t.suspensionStiffness;
    vt.m_suspensionCompression = t.dampingCompression * critical;
    vt.m_suspensionDamping = t.dampingRelaxation * critical;
    vt.m_maxSuspensionTravelCm = t.suspensionTravel * 100.0f;
    vt.m_frictionSlip = t.grip;
    vt.m_maxSuspensionForce = t.mass * kGravity * kMaxSuspensionLoad;
    for (int i = 0; i < kWheelCount; ++i) {
        // Connection points are relative to the centre of mass, where Bullet's chassis frame sits.
        btVector3 at = physics::toBullet(t.wheelConnection(i) - com);
        btWheelInfo& w = v.addWheel(at, btVector3(0, -1, 0), btVector3(-1, 0, 0), t.suspensionRestLength,
                                    t.wheelRadius, vt, i < 2);
        w.m_rollInfluence = t.rollInfluence;
    }
    mBullet->frontGrip = t.grip;
    mBullet->rearGrip = t.grip;
    v.resetSuspension();
}

void Car::setTuning(CarTuning tuning) {
    for (const std::string& m : sanitizeTuning(tuning))
        log::error("vehicle: car '{}': {}", tuning.name, m);
    mTuning = std::move(tuning);
    if (!alive()) return;
    mWorld.setMass(mBody, mTuning.mass);
    buildWheels();
}

// ---------------------------------------------------------------------------------------
// Inputs and state

void Car::setInput(const CarInput& in) {
    setThrottle(in.throttle);
    setBrake(in.brake);
    setSteering(in.steering);
    mInput.handbrake = in.handbrake;
    mInput.boost = in.boost;
}
void Car::setThrottle(float v) {
    mInput.throttle = clampf(v, 0, 1);
}
void Car::setBrake(float v) {
    mInput.brake = clampf(v, 0, 1);
}
void Car::setSteering(float v) {
    mInput.steering = clampf(v, -1, 1);
}
void Car::setNitro(float reserve) {
    mNitro = clampf(reserve, 0, 100);
}
void Car::setNitroConsumption(float perSecond) {
    if (std::isfinite(perSecond) && perSecond >= 0) mTuning.nitroConsumption = perSecond;
}

float Car::speedKmh() const {
    return mWorld.linearVelocity(mBody).length() * kKmh;
}
float Car::forwardSpeedKmh() const {
    return dot(mWorld.linearVelocity(mBody), mWorld.rotation(mBody) * Vec3::forward()) * kKmh;
}

bool Car::grounded(Wheel w) const {
    if (!alive()) return false;
    return mBullet->vehicle.getWheelInfo(int(w)).m_raycastInfo.m_isInContact;
}
int Car::groundedWheels() const {
    int n = 0;
    for (int i = 0; i < kWheelCount; ++i)
        n += grounded(Wheel(i));
    return n;
}

WheelState Car::wheel(Wheel w) const {
    WheelState s;
    if (!alive()) return s;
    // Computed here: Bullet's own wheel-transform update clears the contact flags.
    const btWheelInfo& info = mBullet->vehicle.getWheelInfo(int(w));
    Quat rot = mWorld.rotation(mBody);
    Vec3 com = mWorld.worldCenterOfMass(mBody);
    Vec3 hardPoint = com + rot * physics::fromBullet(info.m_chassisConnectionPointCS);
    s.grounded = info.m_raycastInfo.m_isInContact;
    s.position = hardPoint + rot * Vec3{0, -1, 0} * info.m_raycastInfo.m_suspensionLength;
    // Chassis, then steering about its up axis, then spin about the axle (+x rolls forward).
    s.rotation = rot * Quat::angleAxis(info.m_steering * kRadToDeg, Vec3::up()) *
                 Quat::angleAxis(info.m_rotation * kRadToDeg, Vec3::right());
    s.contactPoint = physics::fromBullet(info.m_raycastInfo.m_contactPointWS);
    s.compression = s.grounded ? mTuning.suspensionRestLength - info.m_raycastInfo.m_suspensionLength : 0.0f;
    return s;
}

void Car::reset(float lift) {
    if (!alive()) return;
    Vec3 p = mWorld.position(mBody);
    float yaw = headingYawDeg(mWorld.rotation(mBody));
    mWorld.setPose(mBody, p + Vec3::up() * lift, Quat::angleAxis(yaw, Vec3::up()));
    mWorld.setLinearVelocity(mBody, {});
    mWorld.setAngularVelocity(mBody, {});
    mSteerDeg = 0;
    mBullet->vehicle.resetSuspension();
    for (int i = 0; i < kWheelCount; ++i)
        mBullet->vehicle.setSteeringValue(0, i);
}

// ---------------------------------------------------------------------------------------
// The step

void Car::fixedUpdate(float dt) {
    if (!(dt > 0) || !std::isfinite(dt) || !alive()) return;
    // A freeze and release (kinematic and back) lets the chassis sleep again; the vehicle's
    // impulses would not wake it.
    btRigidBody* rb = physics::bulletRigidBody(mWorld, mBody);
    if (!rb->isKinematicObject() && rb->getActivationState() != DISABLE_DEACTIVATION)
        rb->forceActivationState(DISABLE_DEACTIVATION);
    CarInput in = mEnabled ? mInput : CarInput{};
    Vec3 forward = mWorld.rotation(mBody) * Vec3::forward();
    float forwardSpeed = dot(mWorld.linearVelocity(mBody), forward);

    updateNitro(dt, in);

    // Speed-sensitive steering: the lock narrows with speed; the wheels turn at a finite rate.
    const CarTuning& t = mTuning;
    float speedFraction = clamp01(std::fabs(forwardSpeed) * kKmh / t.topSpeedKmh);
    float lock = lerp(t.maxSteerDeg, t.highSpeedSteerDeg, speedFraction);
    mSteerDeg = moveTowards(mSteerDeg, in.steering * lock, t.steerSpeedDeg * dt);
    for (int i = 0; i < 2; ++i)
        mBullet->vehicle.setSteeringValue(mSteerDeg * kDegToRad, i);

    applyDrive(dt, forwardSpeed, in);
    // The vehicle casts its rays now and leaves suspension and tyre impulses on the chassis.
    mBullet->vehicle.updateVehicle(dt);
    applyAssists(dt, forwardSpeed);
}

void Car::updateNitro(float dt, const CarInput& in) {
    const CarTuning& t = mTuning;
    bool used = in.boost && in.throttle > 0;
    mBoosting = used && mNitro > 0;
    if (used) {
        mRegenTimer = 0;
        mNitro = std::max(0.0f, mNitro - t.nitroConsumption * dt);
    } else {
        mRegenTimer += dt;
        if (mRegenTimer > t.nitroRegenDelay) mNitro = std::min(100.0f, mNitro + t.nitroRegenRate * dt);
    }
}

void Car::applyDrive(float dt, float forwardSpeed, const CarInput& in) {
    const CarTuning& t = mTuning;
    btRaycastVehicle& v = mBullet->vehicle;
    float top = (mBoosting ? std::max(t.boostTopSpeedKmh, t.topSpeedKmh) : t.topSpeedKmh) / kKmh;
    float drive = 0; // N along the nose, all driven wheels together
    float brake = 0; // N, all wheels together
    if (in.brake > 0 && forwardSpeed > kReverseThreshold) {
        brake = in.brake * t.brakeForce;
    } else if (in.brake > 0) {
        drive = -in.brake * t.maxDriveForce * 0.6f * forceCurve(-forwardSpeed, t.reverseSpeedKmh / kKmh);
    } else if (in.throttle > 0 && forwardSpeed < -kReverseThreshold) {
        brake = in.throttle * t.brakeForce; // rolling back: throttle brakes first
    } else if (in.throttle > 0) {
        // Below top speed the engine also covers air drag, so the car really reaches it.
        float curve = forceCurve(forwardSpeed, top);
        drive = in.throttle *
                (t.maxDriveForce * curve + (curve > 0 ? t.aeroDrag * forwardSpeed * forwardSpeed : 0));
    }
    // Rolling resistance as a light brake keeps a coasting car from rolling forever.
    float rolling = t.rollingResistance * t.mass * kGravity;

    bool frontDriven = t.drive != Drive::Rear, rearDriven = t.drive != Drive::Front;
    int driven = (frontDriven ? 2 : 0) + (rearDriven ? 2 : 0);
    for (int i = 0; i < kWheelCount; ++i) {
        bool front = i < 2;
        bool isDriven = front ? frontDriven : rearDriven;
        float engine = isDriven && drive != 0 ? drive / float(driven) : 0.0f;
        float wheelBrake = (brake + rolling) * 0.25f;
        btWheelInfo& w = v.getWheelInfo(i);
        w.m_frictionSlip = front ? mBullet->frontGrip : mBullet->rearGrip;
        if (!front && in.handbrake) {
            engine = 0;
            wheelBrake += t.handbrakeForce * 0.5f;
            w.m_frictionSlip = mBullet->rearGrip * t.handbrakeGrip;
        }
        v.applyEngineForce(engine, i);
        // Bullet's brake is the largest rolling impulse per step (N·s); it is ignored on a
        // wheel that has engine force.
        v.setBrake(wheelBrake * dt, i);
    }
}

void Car::applyAssists(float dt, float forwardSpeed) {
    const CarTuning& t = mTuning;
    btRaycastVehicle& v = mBullet->vehicle;
    Quat rot = mWorld.rotation(mBody);
    Vec3 up = rot * Vec3::up();
    Vec3 vel = mWorld.linearVelocity(mBody);
    float speed = vel.length();
    int grounded = groundedWheels();

    if (mBoosting) mWorld.addForce(mBody, rot * Vec3::forward() * t.boostForce);
    if (speed > 0.1f) mWorld.addForce(mBody, vel * (-t.aeroDrag * speed));

    if (grounded > 0) {
        mWorld.addForce(mBody, up * (-t.downforce * forwardSpeed * forwardSpeed));
        // Anti-roll bars: the more compressed side of an axle is lifted, the other pressed.
        for (int axle = 0; axle < 2; ++axle) {
            const btWheelInfo& l = v.getWheelInfo(axle * 2);
            const btWheelInfo& r = v.getWheelInfo(axle * 2 + 1);
            auto compression = [&](const btWheelInfo& w) {
                return w.m_raycastInfo.m_isInContact
                           ? t.suspensionRestLength - w.m_raycastInfo.m_suspensionLength
                           : 0.0f;
            };
            float f = (compression(l) - compression(r)) * t.antiRoll;
            if (f == 0) continue;
            if (l.m_raycastInfo.m_isInContact)
                mWorld.addForceAtPosition(mBody, up * f, physics::fromBullet(l.m_raycastInfo.m_hardPointWS));
            if (r.m_raycastInfo.m_isInContact)
                mWorld.addForceAtPosition(mBody, up * -f, physics::fromBullet(r.m_raycastInfo.m_hardPointWS));
        }
        return;
    }

    // In the air: pitch and roll rates fade, the car leans back toward level, spin is capped.
    Vec3 w = mWorld.angularVelocity(mBody);
    Vec3 local = rot.conjugate() * w;
    float fade = 1.0f / (1.0f + t.airDamping * dt);
    local.x *= fade;
    local.z *= fade;
    w = rot * local;
    Vec3 lean = cross(up, Vec3::up()); // axis toward level, length sin(lean angle)
    if (dot(up, Vec3::up()) > 0) w += lean * (t.airUpright * dt);
    float spin = w.length();
    if (spin > t.airMaxSpin) w = w * (t.airMaxSpin / spin);
    mWorld.setAngularVelocity(mBody, w);
}

} // namespace engine::vehicle
