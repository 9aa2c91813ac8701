// The car package's components, the per-world car stepping, the input driver and
// registration.
//
// Sections: car stepping · car controller · wheels · scene manager · input driver · demo
// driver · set-up.
#include <engine/core/context.h>
#include <engine/core/log.h>
#include <engine/input/global.h>
#include <engine/math/heading.h>
#include <engine/scene/assets.h>
#include <engine/scene/world_registry.h>
#include <engine/vehicle/components.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace engine::vehicle {

namespace {

// Controllers add themselves in onCreate and leave in onDestroy or the destructor. VehicleStep
// walks this list, so an entry must not outlive its controller.
WorldRegistry<CarController>& cars() {
    static WorldRegistry<CarController> r;
    return r;
}
WorldRegistry<VehicleSceneManager>& managers() {
    static WorldRegistry<VehicleSceneManager> r;
    return r;
}

// ---------------------------------------------------------------------------------------
// Car stepping: one extension per physics system

class VehicleStep : public PhysicsExtension {
  public:
    explicit VehicleStep(World& world) : mWorld(world) {}
    // The cars drive bodies of the world that goes with the system: they go first.
    ~VehicleStep() override {
        for (CarController* c : cars().of(mWorld))
            c->dropCar();
    }

    void beforeStep(PhysicsSystem& system, float dt) override {
        // One frame can hold several physics steps. The input driver runs only on the first of
        // them, before the cars step, so they all use that frame's input.
        uint64_t frame = mWorld.time().frameCount();
        if (frame != mFrame) {
            mFrame = frame;
            mDriver.update(mWorld, input::global(), system.findExtension<DrivingControls>());
        }
        // Only release and an inactive object stop the stepping. A disabled controller is still
        // stepped, and physicsStep hands its enabled state to the car.
        for (CarController* c : cars().of(mWorld))
            if (!c->isReleased() && c->gameObject().activeInHierarchy()) c->physicsStep(system, dt);
    }
    void afterStep(PhysicsSystem&, float) override {
        // Wheel poses are read here, once the step has moved the bodies; reading them in
        // beforeStep would leave the wheels a step behind the chassis.
        for (CarController* c : cars().of(mWorld))
            if (!c->isReleased() && c->gameObject().activeInHierarchy()) c->afterPhysicsStep();
    }

  private:
    World& mWorld;
    CarInputDriver mDriver;
    // Starts at the largest value, so that frame 0 also counts as a new frame.
    uint64_t mFrame = ~uint64_t(0);
};

// Does nothing while the world has no physics system, which is why both onCreate and onEnable call
// it. The findExtension test keeps it to one stepper per system; a second would step each car
// twice.
void ensureStepper(World& world) {
    PhysicsSystem* s = PhysicsSystem::of(world);
    if (s && !s->findExtension<VehicleStep>()) s->addExtension(std::make_unique<VehicleStep>(world));
}

// The catalogue of a file, read once per run.
struct Catalogues {
    std::map<std::string, CarCatalogue> byPath;
};
// Results are kept in the current context, failed loads included, so a file's errors are logged
// once and not for each car. An empty path yields a single default tuning. The returned reference
// stays valid as more files load, because std::map does not move its elements.
const CarCatalogue& catalogue(const std::string& path) {
    std::map<std::string, CarCatalogue>& loaded = Context::current().get<Catalogues>().byPath;
    auto it = loaded.find(path);
    if (it != loaded.end()) return it->second;
    CarCatalogue c = path.empty() ? CarCatalogue{{CarTuning{}}, {}} : loadCarTunings(path);
    for (const std::string& e : c.errors)
        log::error("vehicle: {}", e);
    return loaded.emplace(path, std::move(c)).first->second;
}

Wheel wheelFromTag(std::string_view tag, Wheel fallback) {
    if (tag == "Front_Left") return Wheel::FrontLeft;
    if (tag == "Front_Right") return Wheel::FrontRight;
    if (tag == "Rear_Left") return Wheel::RearLeft;
    if (tag == "Rear_Right") return Wheel::RearRight;
    return fallback;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Car controller

CarController::~CarController() {
    // Repeats the work of onDestroy, so a controller that goes without that call still leaves no
    // dangling pointer in the registry.
    cars().remove(this);
    mCar.reset();
}

void CarController::onCreate() {
    cars().add(&world(), this);
    // Gives the Rigidbody its mass and balance before the first step; physicsStep calls this again
    // when the model name changes.
    loadModel();
    ensureStepper(world());
}

void CarController::onEnable() {
    ensureStepper(world());
}

void CarController::onDestroy() {
    cars().remove(this);
    mCar.reset();
}

void CarController::loadModel() {
    std::string path;
    // Without an asset root the path stays empty, and catalogue() answers with the default tuning.
    if (!world().assets().root().empty()) path = (world().assets().root() / "data" / "cars.json").string();
    const CarCatalogue& cat = catalogue(path);
    const std::vector<CarTuning>& list = cat.cars; // never empty
    const CarTuning* found = &list[0];
    // An empty name takes the first car silently; an unknown one takes it too, but logs an error.
    if (!model.empty()) {
        auto it = std::find_if(list.begin(), list.end(), [&](const CarTuning& t) { return t.name == model; });
        if (it != list.end())
            found = &*it;
        else
            log::error("vehicle: {} asks for car model '{}', which cars.json does not list; using '{}'",
                       gameObject().path(), model, list[0].name);
    }
    mTuning = *found;
    // Keeps the name that was asked for, not the one found. With the fallback's name here,
    // physicsStep would see a difference on every step, then reload and log the same error again.
    mLoadedModel = model;
    mModelLoaded = true;
    // Loading a model overwrites a consumption set earlier by a script or scene; one set
    // afterwards reaches the car in physicsStep.
    nitroConsumption = mTuning.nitroConsumption;
    // The model decides the chassis mass and balance.
    if (auto* rb = getComponent<Rigidbody>()) {
        rb->mass = mTuning.mass;
        rb->centerOfMass = {0, mTuning.centerOfMassHeight, 0};
    }
    // A running car is retuned in place and stays on its body.
    if (mCar) mCar->setTuning(mTuning);
}

void CarController::physicsStep(PhysicsSystem& system, float dt) {
    if (!mModelLoaded || model != mLoadedModel) loadModel();
    auto* rb = getComponent<Rigidbody>();
    if (!rb) {
        // The flag limits this to one message instead of one per step.
        if (!mWarnedNoBody)
            log::error("vehicle: CarController on {} needs a Rigidbody on its object", gameObject().path());
        mWarnedNoBody = true;
        return;
    }
    physics::PhysicsWorld& pw = system.physicsWorld();
    physics::BodyId body = rb->bodyId();
    // A different body id means the Rigidbody's body was replaced. The car built on the old one is
    // dropped and made anew below, within the same step.
    if (mCar && mCar->body() != body) mCar.reset();
    if (!mCar) {
        // A missing or non-dynamic body is not an error: the method returns and tries again on the
        // next step.
        if (body.isNull() || pw.bodyType(body) != physics::BodyType::Dynamic) return;
        mCar = Car::create(pw, body, mTuning);
        if (!mCar) return;
        // The public fields seed the new car, so the nitro reserve and its timer carry over when
        // the car is rebuilt.
        mCar->setNitro(nitroReserve);
        mCar->setNitroRegenTimer(nitroRegenTimer);
        mSyncedReserve = mCar->nitro();
        mSyncedTimer = mCar->nitroRegenTimer();
        mWheels.clear();
        // Wheels are gathered only when a car is made; one added later joins at the next rebuild.
        // They are kept as handles because a wheel can be destroyed while the car lives on.
        for (WheelContact* w : gameObject().getComponentsInChildren<WheelContact>(true))
            mWheels.push_back(w->handle());
    }
    // A field that differs from its last synced value was written from outside and goes to the
    // car. If the last step left 40 and a script sets 100, the car gets 100; if nobody touched it,
    // the car's own count stands.
    if (nitroReserve != mSyncedReserve) mCar->setNitro(nitroReserve);
    if (nitroRegenTimer != mSyncedTimer) mCar->setNitroRegenTimer(nitroRegenTimer);
    if (nitroConsumption != mCar->nitroConsumption()) mCar->setNitroConsumption(nitroConsumption);
    mCar->setEnabled(enabled());
    // Input has to be in place before fixedUpdate uses it. Boost is a number in the field but a
    // switch for the car: CarInputDriver writes 2 or 0, on either side of the 0.5 threshold.
    mCar->setInput({throttleInput, brakeInput, steerInput, handbrakeInput, boostInput > 0.5f});
    mCar->fixedUpdate(dt);
    // Publishes what the car used or regained and resets the baseline for the comparison above;
    // without it the car's own changes would look like outside writes.
    nitroReserve = mSyncedReserve = mCar->nitro();
    nitroRegenTimer = mSyncedTimer = mCar->nitroRegenTimer();
}

void CarController::afterPhysicsStep() {
    if (!mCar) return;
    for (HandleId h : mWheels) {
        // Null when the wheel is gone, so a destroyed wheel is skipped and the others still
        // update.
        auto* w = dynamic_cast<WheelContact*>(handles::resolve(h));
        if (!w) continue;
        WheelState s = mCar->wheel(w->wheel);
        w->isGrounded = s.grounded;
        Transform& t = w->transform();
        if (Transform* parent = t.parent()) {
            // The car reports world poses, while the fields are relative to the parent. With the
            // parent turned 90 degrees about the vertical and the wheel at 120, the local rotation
            // is 30.
            w->localPosition = parent->inverseTransformPoint(s.position);
            w->localRotation = (parent->rotation().inverse() * s.rotation).normalized();
        } else {
            w->localPosition = s.position;
            w->localRotation = s.rotation;
        }
        // With moveObject off, the pose is still published in the fields but the object stays
        // where it is.
        if (w->moveObject) {
            t.setLocalPosition(w->localPosition);
            t.setLocalRotation(w->localRotation);
        }
    }
}

float CarController::speedKmh() const {
    if (mCar) return mCar->speedKmh();
    auto* rb = getComponent<Rigidbody>();
    // Before a car exists, the body's speed stands in, converted from m/s to km/h: 10 m/s gives
    // 36.
    return rb ? rb->velocity().length() * 3.6f : 0.0f;
}
float CarController::forwardSpeedKmh() const {
    return mCar ? mCar->forwardSpeedKmh() : 0.0f;
}
bool CarController::grounded(Wheel wheel) const {
    return mCar && mCar->grounded(wheel);
}
int CarController::groundedWheels() const {
    return mCar ? mCar->groundedWheels() : 0;
}
bool CarController::boosting() const {
    return mCar && mCar->boosting();
}

void CarController::resetVehicle() {
    PhysicsSystem* s = PhysicsSystem::of(world());
    if (!mCar || !s) return;
    mCar->reset(1.0f);
    physics::PhysicsWorld& pw = s->physicsWorld();
    // Copies the body's pose after the reset to the object at once, so the two agree without
    // waiting for a physics step.
    transform().setPositionAndRotation(pw.position(mCar->body()), pw.rotation(mCar->body()));
}

CarController* CarController::first(World& world) {
    return cars().firstActive(world);
}

// Prefers the scene manager's choice while its object is active, otherwise takes the first active
// car. That fallback is stored in the manager, so later calls keep to the same car even if another
// comes first by then.
CarController* CarController::player(World& world) {
    VehicleSceneManager* m = VehicleSceneManager::instance(world);
    if (m) {
        CarController* chosen = m->playerVehicle.get();
        if (chosen && chosen->gameObject().activeInHierarchy()) return chosen;
    }
    CarController* car = first(world);
    if (m && car) m->playerVehicle = car;
    return car;
}

// ---------------------------------------------------------------------------------------
// Wheels

void WheelContact::onCreate() {
    // An unrecognised tag keeps the wheel position already set in the field.
    wheel = wheelFromTag(tag(), wheel);
}

// ---------------------------------------------------------------------------------------
// Scene manager

VehicleSceneManager* VehicleSceneManager::instance(World& world) {
    return managers().firstActive(world);
}
void VehicleSceneManager::onCreate() {
    managers().add(&world(), this);
}
void VehicleSceneManager::onDestroy() {
    managers().remove(this);
}

// ---------------------------------------------------------------------------------------
// Input driver

void CarInputDriver::update(World& world, const input::InputState& in, DrivingControls* controls) {
    CarController* car = CarController::player(world);
    if (!car || !car->enabled()) {
        // Forgetting the target makes the next car count as fresh, even if it is the same one
        // enabled again.
        mTarget = {};
        return;
    }
    bool fresh = car->handle() != mTarget;
    mTarget = car->handle();

    TouchControls touch;
    bool nitroButton = false;
    VehicleSettings settings;
    float wheel = 0;
    // Without on-screen controls the defaults hold: no button pressed, wheel centred, touch-button
    // mode.
    if (controls) {
        controls->readTouch(world, touch, nitroButton);
        settings = controls->settings();
        wheel = controls->wheel(world);
    }
    ActionValues a;
    a.throttle = in.throttle();
    a.brake = in.brake();
    float steer = in.steer();
    // Splits the signed axis into two one-sided actions: -0.6 becomes left 0.6 and right 0, which
    // mapCarInput subtracts back to -0.6.
    a.left = std::max(0.0f, -steer);
    a.right = std::max(0.0f, steer);
    // A scene with an on-screen nitro control lets that control own the boost (the game
    // presses it for the nitro key while a charge is available); otherwise the key boosts.
    a.nitro = !nitroButton && in.held(input::Action::Nitro);
    CarInput next = mapCarInput(settings, a, touch, in.tilt(), wheel);
    // Boosting implies full throttle, whatever the throttle input says.
    if (next.boost) next.throttle = 1;
    float boost = next.boost ? 2.0f : 0.0f;

    // Writes while there is input, once more when it returns to zero, and then leaves the field
    // alone so a script can drive it. Throttle going 1, 0, 0 is written, written, skipped; a
    // script's 0.7 then survives. A fresh car gets all its fields written, which clears leftovers.
    auto write = [fresh](auto& field, auto value, auto& last) {
        using V = std::remove_reference_t<decltype(last)>;
        if (fresh || value != V{} || last != V{}) field = value;
        last = value;
    };
    write(car->throttleInput, next.throttle, mLast.throttle);
    write(car->brakeInput, next.brake, mLast.brake);
    write(car->steerInput, next.steering, mLast.steering);
    write(car->handbrakeInput, next.handbrake, mLast.handbrake);
    write(car->boostInput, boost, mLastBoost);
}

// ---------------------------------------------------------------------------------------
// Demo driver

void DemoDriver::onStart() {
    // This hold is on the global input state, not on this car, and lasts until onDisable releases
    // it.
    input::global().scriptHold(input::Action::Throttle);
    log::info("demo: {} drives, holding the throttle", gameObject().path());
}

void DemoDriver::onUpdate() {
    const Transform& t = transform();
    float yaw = headingYawDeg(t.rotation());
    // Steers back towards centreX and eases off as the heading comes round. At 2 units past the
    // centre with yaw 0 the result is -0.3; once yaw reaches -10 the terms cancel to 0.
    float steer = std::clamp(-0.15f * (t.position().x - centreX) - 0.03f * yaw, -1.0f, 1.0f);
    input::global().scriptAxis(input::Axis::Steer, steer);
    mSinceReport += world().time().deltaTime();
    if (reportSeconds > 0 && mSinceReport >= reportSeconds) {
        // Subtracts the interval instead of zeroing, so the remainder counts towards the next
        // report: 1.02 at an interval of 1 leaves 0.02. An interval of zero or less turns reports
        // off.
        mSinceReport -= reportSeconds;
        auto* car = getComponent<CarController>();
        Vec3 p = t.position();
        log::info("demo: {:.1f} s  {:.1f} km/h  at ({:.1f}, {:.1f}, {:.1f})", world().time().time(),
                  car ? car->speedKmh() : 0.0f, p.x, p.y, p.z);
    }
}

void DemoDriver::onDisable() {
    // Undoes both script inputs; left in place, they would go on driving the player's car after
    // this component is disabled.
    input::global().scriptRelease(input::Action::Throttle);
    input::global().scriptAxis(input::Axis::Steer, 0);
}

void DemoDriver::onTriggerEnter(Collider& other) {
    log::info("demo: {} entered {} at {:.1f} s", gameObject().name(), other.gameObject().name(),
              world().time().time());
}

// ---------------------------------------------------------------------------------------
// Set-up

void registerVehicleTypes() {
    registerCarTuningTypes();
    reflect::enumeration<Wheel>("Wheel",
                                {{"FrontLeft", 0}, {"FrontRight", 1}, {"RearLeft", 2}, {"RearRight", 3}});
    // These numbers repeat the enumerators' values in driving.h, so reordering or adding a button
    // there has to be matched here.
    reflect::enumeration<TouchButton>(
        "TouchButton", {{"Accelerate", 0}, {"Brake", 1}, {"Left", 2}, {"Right", 3}, {"Nitro", 4}});
    reflect::enumeration<InputMode>("InputMode", {{"TouchButtons", 0}, {"Tilt", 1}, {"SteeringWheel", 2}});
    registerComponent<CarController>("CarController")
        .field<&CarController::model>("model")
        .field<&CarController::throttleInput>("throttleInput")
        .field<&CarController::brakeInput>("brakeInput")
        .field<&CarController::steerInput>("steerInput")
        .field<&CarController::handbrakeInput>("handbrakeInput")
        .field<&CarController::boostInput>("boostInput")
        .field<&CarController::nitroReserve>("nitroReserve")
        .field<&CarController::nitroConsumption>("nitroConsumption")
        .field<&CarController::nitroRegenTimer>("nitroRegenTimer")
        .method<&CarController::resetVehicle>("resetVehicle");
    registerComponent<WheelContact>("WheelContact")
        .field<&WheelContact::wheel>("wheel")
        .field<&WheelContact::isGrounded>("isGrounded")
        .field<&WheelContact::moveObject>("moveObject");
    registerComponent<VehicleSceneManager>("VehicleSceneManager")
        .field<&VehicleSceneManager::playerVehicle>("playerVehicle");
    registerComponent<DemoDriver>("DemoDriver")
        .field<&DemoDriver::centreX>("centreX")
        .field<&DemoDriver::reportSeconds>("reportSeconds");
}

} // namespace engine::vehicle
