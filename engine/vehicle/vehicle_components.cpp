// The car package's components, the per-world car stepping, the input driver, settings
// and registration.
//
// Sections: registries · car stepping · car controller · wheels · camera · scene manager and
// buttons · input driver · settings · movers · demo driver · set-up.
#include <engine/core/log.h>
#include <engine/input/global.h>
#include <engine/qa/scenario.h>
#include <engine/scene/assets.h>
#include <engine/store/prefs.h>
#include <engine/vehicle/components.h>
#include <engine/vehicle/detail/heading.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace engine::vehicle {

namespace {

// ---------------------------------------------------------------------------------------
// Registries: components of one kind per world, in registration (scene) order. Entries
// are removed before their memory goes, so the pointers are always live.

template <typename T>
struct Registry {
    std::vector<std::pair<World*, T*>> items;

    void add(World* w, T* item) {
        for (auto& [iw, it] : items)
            if (it == item) return;
        items.push_back({w, item});
    }
    void remove(T* item) {
        std::erase_if(items, [item](const auto& p) { return p.second == item; });
    }
    std::vector<T*> of(World& w) const {
        std::vector<T*> v;
        for (auto& [iw, it] : items)
            if (iw == &w) v.push_back(it);
        return v;
    }
    T* firstActive(World& w) const {
        for (auto& [iw, it] : items)
            if (iw == &w && !it->isReleased() && it->gameObject().activeInHierarchy()) return it;
        return nullptr;
    }
};

Registry<CarController>& cars() {
    static Registry<CarController> r;
    return r;
}
Registry<VehicleSceneManager>& managers() {
    static Registry<VehicleSceneManager> r;
    return r;
}
Registry<FixedCameraAnchor>& anchors() {
    static Registry<FixedCameraAnchor> r;
    return r;
}
Registry<TouchDriveButton>& buttons() {
    static Registry<TouchDriveButton> r;
    return r;
}

// ---------------------------------------------------------------------------------------
// Car stepping: one extension per physics system

class VehicleStep : public PhysicsExtension {
public:
    explicit VehicleStep(World& world) : mWorld(world) {}
    // The cars drive bodies of the world that goes with the system: they go first.
    ~VehicleStep() override {
        for (CarController* c : cars().of(mWorld)) c->dropCar();
    }

    void beforeStep(PhysicsSystem& system, float dt) override {
        uint64_t frame = mWorld.time().frameCount();
        if (frame != mFrame) {
            mFrame = frame;
            mDriver.update(mWorld, input::global());
        }
        for (CarController* c : cars().of(mWorld))
            if (!c->isReleased() && c->gameObject().activeInHierarchy()) c->physicsStep(system, dt);
    }
    void afterStep(PhysicsSystem&, float) override {
        for (CarController* c : cars().of(mWorld))
            if (!c->isReleased() && c->gameObject().activeInHierarchy()) c->afterPhysicsStep();
    }

private:
    World& mWorld;
    CarInputDriver mDriver;
    uint64_t mFrame = ~uint64_t(0);
};

void ensureStepper(World& world) {
    PhysicsSystem* s = PhysicsSystem::of(world);
    if (s && !s->findExtension<VehicleStep>()) s->addExtension(std::make_unique<VehicleStep>(world));
}

// The catalogue of a file, read once per run.
const CarCatalogue& catalogue(const std::string& path) {
    static std::map<std::string, CarCatalogue> loaded;
    auto it = loaded.find(path);
    if (it != loaded.end()) return it->second;
    CarCatalogue c = path.empty() ? CarCatalogue{builtInCarTunings(), {}} : loadCarTunings(path);
    for (const std::string& e : c.errors) log::error("vehicle: {}", e);
    return loaded.emplace(path, std::move(c)).first->second;
}

Wheel wheelFromTag(std::string_view tag, Wheel fallback) {
    if (tag == "Front_Left") return Wheel::FrontLeft;
    if (tag == "Front_Right") return Wheel::FrontRight;
    if (tag == "Rear_Left") return Wheel::RearLeft;
    if (tag == "Rear_Right") return Wheel::RearRight;
    return fallback;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Car controller

CarController::~CarController() {
    cars().remove(this);
    mCar.reset();
}

void CarController::onCreate() {
    cars().add(&world(), this);
    loadModel();
    ensureStepper(world());
}

void CarController::onEnable() { ensureStepper(world()); }

void CarController::onDestroy() {
    cars().remove(this);
    mCar.reset();
}

void CarController::loadModel() {
    std::string path;
    if (!world().assets().root().empty()) path = (world().assets().root() / "data" / "cars.json").string();
    const CarCatalogue& cat = catalogue(path);
    const std::vector<CarTuning>& list = cat.cars.empty() ? builtInCarTunings() : cat.cars;
    const CarTuning* found = &list[0];
    if (!model.empty()) {
        auto it = std::find_if(list.begin(), list.end(), [&](const CarTuning& t) { return t.name == model; });
        if (it != list.end()) found = &*it;
        else log::error("vehicle: {} asks for car model '{}', which cars.json does not list; using '{}'",
                        gameObject().path(), model, list[0].name);
    }
    mTuning = *found;
    mLoadedModel = model;
    mModelLoaded = true;
    nitroConsumption = mTuning.nitroConsumption;
    // The model decides the chassis mass and balance.
    if (auto* rb = getComponent<Rigidbody>()) {
        rb->mass = mTuning.mass;
        rb->centerOfMass = {0, mTuning.centerOfMassHeight, 0};
    }
    if (mCar) mCar->setTuning(mTuning);
}

void CarController::physicsStep(PhysicsSystem& system, float dt) {
    if (!mModelLoaded || model != mLoadedModel) loadModel();
    auto* rb = getComponent<Rigidbody>();
    if (!rb) {
        if (!mWarnedNoBody) log::error("vehicle: CarController on {} needs a Rigidbody on its object", gameObject().path());
        mWarnedNoBody = true;
        return;
    }
    physics::PhysicsWorld& pw = system.physicsWorld();
    physics::BodyId body = rb->bodyId();
    if (mCar && mCar->body() != body) mCar.reset();
    if (!mCar) {
        if (body.isNull() || pw.bodyType(body) != physics::BodyType::Dynamic) return;
        mCar = Car::create(pw, body, mTuning);
        if (!mCar) return;
        mCar->setNitro(nitroReserve);
        mCar->setNitroRegenTimer(nitroRegenTimer);
        mSyncedReserve = mCar->nitro();
        mSyncedTimer = mCar->nitroRegenTimer();
        mWheels.clear();
        for (WheelContact* w : gameObject().getComponentsInChildren<WheelContact>(true)) mWheels.push_back(w->handle());
    }
    if (nitroReserve != mSyncedReserve) mCar->setNitro(nitroReserve);
    if (nitroRegenTimer != mSyncedTimer) mCar->setNitroRegenTimer(nitroRegenTimer);
    if (nitroConsumption != mCar->nitroConsumption()) mCar->setNitroConsumption(nitroConsumption);
    mCar->setEnabled(enabled());
    mCar->setInput({throttleInput, brakeInput, steerInput, handbrakeInput, boostInput > 0.5f});
    mCar->fixedUpdate(dt);
    nitroReserve = mSyncedReserve = mCar->nitro();
    nitroRegenTimer = mSyncedTimer = mCar->nitroRegenTimer();
}

void CarController::afterPhysicsStep() {
    if (!mCar) return;
    for (HandleId h : mWheels) {
        auto* w = dynamic_cast<WheelContact*>(handles::resolve(h));
        if (!w) continue;
        WheelState s = mCar->wheel(w->wheel);
        w->isGrounded = s.grounded;
        Transform& t = w->transform();
        if (Transform* parent = t.parent()) {
            w->localPosition = parent->inverseTransformPoint(s.position);
            w->localRotation = (parent->rotation().inverse() * s.rotation).normalized();
        } else {
            w->localPosition = s.position;
            w->localRotation = s.rotation;
        }
        if (w->moveObject) {
            t.setLocalPosition(w->localPosition);
            t.setLocalRotation(w->localRotation);
        }
    }
}

float CarController::speedKmh() const {
    if (mCar) return mCar->speedKmh();
    auto* rb = getComponent<Rigidbody>();
    return rb ? rb->velocity().length() * 3.6f : 0.0f;
}
float CarController::forwardSpeedKmh() const { return mCar ? mCar->forwardSpeedKmh() : 0.0f; }
bool CarController::grounded(Wheel wheel) const { return mCar && mCar->grounded(wheel); }
int CarController::groundedWheels() const { return mCar ? mCar->groundedWheels() : 0; }
bool CarController::boosting() const { return mCar && mCar->boosting(); }

void CarController::resetVehicle() {
    PhysicsSystem* s = PhysicsSystem::of(world());
    if (!mCar || !s) return;
    mCar->reset(1.0f);
    physics::PhysicsWorld& pw = s->physicsWorld();
    transform().setPositionAndRotation(pw.position(mCar->body()), pw.rotation(mCar->body()));
}

CarController* CarController::first(World& world) { return cars().firstActive(world); }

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

void WheelContact::onCreate() { wheel = wheelFromTag(tag(), wheel); }

// ---------------------------------------------------------------------------------------
// Camera

void CarCamera::onEnable() { mRig.snap(); }

void CarCamera::setFixed() {
    mHolding = false;
    mRig.setMode(CameraMode::Fixed);
}

void CarCamera::holdFixed() {
    mHolding = true;
    mRig.holdHere();
}

void CarCamera::setChase() {
    mHolding = false;
    mRig.setMode(CameraMode::Chase);
}

void CarCamera::onLateUpdate() {
    ChaseCameraSettings& s = mRig.settings();
    s.distance = distance;
    s.height = height;
    s.lookAhead = lookAhead;
    s.blendSeconds = blendSeconds;
    GameObject* followed = target.get();
    if (!followed)
        if (CarController* car = CarController::player(world())) followed = &car->gameObject();
    if (!followed) return;
    if (!mHolding) {
        GameObject* anchor = fixedAnchor.get();
        if (!anchor)
            if (FixedCameraAnchor* a = FixedCameraAnchor::find(world())) anchor = &a->gameObject();
        if (anchor) mRig.setFixedAnchor(anchor->transform().position());
        else mRig.clearFixedAnchor();
    }
    CameraSweep sweep;
    if (PhysicsSystem* ps = PhysicsSystem::of(world())) {
        auto* rb = followed->getComponentInParent<Rigidbody>();
        sweep = worldCameraSweep(ps->physicsWorld(), rb ? rb->bodyId() : physics::BodyId{});
    }
    const Transform& t = followed->transform();
    CameraPose pose = mRig.update(world().time().deltaTime(), t.position(), t.rotation(), sweep);
    transform().setPositionAndRotation(pose.position, pose.rotation);
}

FixedCameraAnchor* FixedCameraAnchor::find(World& world) {
    if (FixedCameraAnchor* a = anchors().firstActive(world)) return a;
    return world.findObjectOfType<FixedCameraAnchor>(true);
}
void FixedCameraAnchor::onCreate() { anchors().add(&world(), this); }
void FixedCameraAnchor::onDestroy() { anchors().remove(this); }

// ---------------------------------------------------------------------------------------
// Scene manager and buttons

VehicleSceneManager* VehicleSceneManager::instance(World& world) { return managers().firstActive(world); }
void VehicleSceneManager::onCreate() { managers().add(&world(), this); }
void VehicleSceneManager::onDestroy() { managers().remove(this); }

void TouchDriveButton::onEnable() {
    ui::HoldButton::onEnable();
    buttons().add(&world(), this);
}

void TouchDriveButton::onDisable() {
    ui::HoldButton::onDisable();
    buttons().remove(this);
}

// ---------------------------------------------------------------------------------------
// Input driver

void CarInputDriver::update(World& world, const input::InputState& in) {
    CarController* car = CarController::player(world);
    if (!car || !car->enabled()) {
        mTarget = {};
        return;
    }
    bool fresh = car->handle() != mTarget;
    mTarget = car->handle();

    TouchControls touch;
    bool nitroButton = false;
    for (TouchDriveButton* b : buttons().of(world)) {
        if (!b->isActiveAndEnabled()) continue;
        nitroButton |= b->role == TouchButton::Nitro;
        if (b->pressed) touch.press(b->role);
    }
    ActionValues a;
    a.throttle = in.throttle();
    a.brake = in.brake();
    float steer = in.steer();
    a.left = std::max(0.0f, -steer);
    a.right = std::max(0.0f, steer);
    // A scene with an on-screen nitro control lets that control own the boost (the game
    // presses it for the nitro key while a charge is available); otherwise the key boosts.
    a.nitro = !nitroButton && in.held(input::Action::Nitro);
    CarInput next = mapCarInput(settings(), a, touch, in.tilt());
    if (next.boost) next.throttle = 1;
    float boost = next.boost ? 2.0f : 0.0f;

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
// Settings

namespace {

struct SettingsState {
    VehicleSettings settings;
    bool loaded = false;
};

SettingsState& settingsState() {
    static SettingsState s;
    return s;
}

SettingsStore prefsStore() {
    SettingsStore s;
    s.getInt = [](std::string_view key) -> std::optional<int> {
        auto e = prefs().entry(key);
        if (!e) return std::nullopt;
        if (e->type == StoreType::Int) return e->intValue;
        log::warn("vehicle: stored {} is not an integer; using the default", key);
        return std::nullopt;
    };
    s.getFloat = [](std::string_view key) -> std::optional<float> {
        auto e = prefs().entry(key);
        if (!e) return std::nullopt;
        if (e->type == StoreType::Float) return e->floatValue;
        if (e->type == StoreType::Int) return float(e->intValue);
        log::warn("vehicle: stored {} is not a number; using the default", key);
        return std::nullopt;
    };
    s.setInt = [](std::string_view key, int value) { prefs().setInt(key, value); };
    s.setFloat = [](std::string_view key, float value) { prefs().setFloat(key, value); };
    return s;
}

}  // namespace

VehicleSettings& settings() {
    SettingsState& s = settingsState();
    if (!s.loaded) reloadSettings();
    return s.settings;
}

void reloadSettings() {
    SettingsState& s = settingsState();
    s.settings = loadVehicleSettings(prefsStore());
    s.loaded = true;
}

void setInputMode(InputMode mode) {
    settings().inputMode = mode;
    saveVehicleSettings(settings(), prefsStore());
}

void setTiltSensitivity(float sensitivity) {
    settings().tiltSensitivity = std::isfinite(sensitivity) ? std::clamp(sensitivity, 0.0f, 4.0f) : 1.0f;
    saveVehicleSettings(settings(), prefsStore());
}

void putTouchMode() { setInputMode(InputMode::TouchButtons); }

// ---------------------------------------------------------------------------------------
// Movers

void PathMover::refresh() {
    std::vector<Vec3> route;
    if (!waypoints.empty()) {
        for (const Ref<GameObject>& w : waypoints)
            if (GameObject* o = w.get()) route.push_back(o->transform().position());
    } else {
        route = points;
    }
    bool paused = mFollower.isPaused();
    mReady = !route.empty();
    if (!mReady) {
        log::error("vehicle: PathMover on {} has no waypoints; it stays where it is", gameObject().path());
        return;
    }
    mFollower = PathFollower(PathFollowerDef{std::move(route), speed, loop, turnRateDeg});
    if (paused) mFollower.pause();
    if (faceTravel) transform().setPositionAndRotation(mFollower.position(), mFollower.rotation());
    else transform().setPosition(mFollower.position());
}

void PathMover::remove() { world().destroy(this); }

void PathMover::onStart() { refresh(); }

void PathMover::onFixedUpdate() {
    if (!mReady) return;
    mFollower.setSpeed(speed);
    mFollower.setLoop(loop);
    mFollower.update(world().time().deltaTime());
    if (auto* rb = getComponent<Rigidbody>()) {
        rb->movePosition(mFollower.position());
        if (faceTravel) rb->moveRotation(mFollower.rotation());
    } else if (faceTravel) {
        transform().setPositionAndRotation(mFollower.position(), mFollower.rotation());
    } else {
        transform().setPosition(mFollower.position());
    }
}

void NavAgent::setDestination(Vec3 d) {
    destination = d;
    hasDestination = true;
}

void NavAgent::onStart() {
    GroundWalkerDef def;
    def.position = transform().position();
    def.speed = speed;
    def.acceleration = acceleration;
    def.angularSpeedDeg = angularSpeed;
    def.stoppingDistance = stoppingDistance;
    mWalker = GroundWalker(def);
    mPlaced = def.position;
    mStarted = true;
}

void NavAgent::onUpdate() {
    PhysicsSystem* ps = PhysicsSystem::of(world());
    if (!mStarted || !ps) return;
    // The agent's own colliders are not ground.
    physics::QueryFilter ground;
    if (auto* rb = getComponent<Rigidbody>()) ground.ignoreBody = rb->bodyId();
    else if (auto* c = getComponent<Collider>()) ground.ignoreBody = ps->physicsWorld().colliderBody(c->colliderId());
    mWalker.setGroundFilter(ground);
    Vec3 here = transform().position();
    if ((here - mPlaced).lengthSquared() > 1e-8f) mWalker.warp(here);
    mWalker.setSpeed(speed);
    mWalker.setAcceleration(acceleration);
    mWalker.setStopped(isStopped);
    if (hasDestination && !(mWalker.hasDestination() && mWalker.destination() == destination))
        mWalker.setDestination(destination);
    mWalker.update(world().time().deltaTime(), ps->physicsWorld());
    transform().setPositionAndRotation(mWalker.position(), mWalker.rotation());
    mPlaced = mWalker.position();
}

// ---------------------------------------------------------------------------------------
// Demo driver

void DemoDriver::onStart() {
    input::global().scriptHold(input::Action::Throttle);
    log::info("demo: {} drives, holding the throttle", gameObject().path());
}

void DemoDriver::onUpdate() {
    const Transform& t = transform();
    float yaw = detail::headingYawDeg(t.rotation());
    float steer = std::clamp(-0.15f * (t.position().x - centreX) - 0.03f * yaw, -1.0f, 1.0f);
    input::global().scriptAxis(input::Axis::Steer, steer);
    mSinceReport += world().time().deltaTime();
    if (reportSeconds > 0 && mSinceReport >= reportSeconds) {
        mSinceReport -= reportSeconds;
        auto* car = getComponent<CarController>();
        Vec3 p = t.position();
        log::info("demo: {:.1f} s  {:.1f} km/h  at ({:.1f}, {:.1f}, {:.1f})", world().time().time(),
                  car ? car->speedKmh() : 0.0f, p.x, p.y, p.z);
    }
}

void DemoDriver::onDisable() {
    input::global().scriptRelease(input::Action::Throttle);
    input::global().scriptAxis(input::Axis::Steer, 0);
}

void DemoDriver::onTriggerEnter(Collider& other) {
    log::info("demo: {} entered {} at {:.1f} s", gameObject().name(), other.gameObject().name(), world().time().time());
}

// ---------------------------------------------------------------------------------------
// Set-up

void registerVehicleTypes() {
    ui::registerUiTypes();  // the driving buttons build on the toolkit's hold button
    reflect::enumeration<Wheel>("Wheel", {{"FrontLeft", 0}, {"FrontRight", 1}, {"RearLeft", 2}, {"RearRight", 3}});
    reflect::enumeration<TouchButton>("TouchButton",
                                      {{"Accelerate", 0}, {"Brake", 1}, {"Left", 2}, {"Right", 3}, {"Nitro", 4}});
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
    registerComponent<CarCamera>("CarCamera")
        .field<&CarCamera::target>("target")
        .field<&CarCamera::fixedAnchor>("fixedAnchor")
        .field<&CarCamera::distance>("distance")
        .field<&CarCamera::height>("height")
        .field<&CarCamera::lookAhead>("lookAhead")
        .field<&CarCamera::blendSeconds>("blendSeconds")
        .method<&CarCamera::setFixed>("setFixed")
        .method<&CarCamera::holdFixed>("holdFixed")
        .method<&CarCamera::setChase>("setChase");
    registerComponent<FixedCameraAnchor>("FixedCameraAnchor");
    registerComponent<VehicleSceneManager>("VehicleSceneManager")
        .field<&VehicleSceneManager::playerVehicle>("playerVehicle");
    registerComponent<TouchDriveButton>("TouchDriveButton")
        .base<ui::HoldButton>()
        .field<&TouchDriveButton::role>("role");
    registerComponent<PathMover>("PathMover")
        .field<&PathMover::waypoints>("waypoints")
        .field<&PathMover::points>("points")
        .field<&PathMover::speed>("speed")
        .field<&PathMover::loop>("loop")
        .field<&PathMover::turnRateDeg>("turnRateDeg")
        .field<&PathMover::faceTravel>("faceTravel")
        .method<&PathMover::pause>("pause")
        .method<&PathMover::resume>("resume")
        .method<&PathMover::refresh>("refresh")
        .method<&PathMover::remove>("remove");
    registerComponent<NavAgent>("NavAgent")
        .field<&NavAgent::speed>("speed")
        .field<&NavAgent::acceleration>("acceleration")
        .field<&NavAgent::angularSpeed>("angularSpeed")
        .field<&NavAgent::stoppingDistance>("stoppingDistance")
        .field<&NavAgent::isStopped>("isStopped")
        .field<&NavAgent::destination>("destination")
        .field<&NavAgent::hasDestination>("hasDestination");
    registerComponent<DemoDriver>("DemoDriver")
        .field<&DemoDriver::centreX>("centreX")
        .field<&DemoDriver::reportSeconds>("reportSeconds");
}

void installVehicleScenarioHooks() {
    qa::hooks().input = [](const std::string& name, bool held, std::string& error) {
        auto action = input::actionFromName(name);
        if (!action) {
            error = "no input action '" + name + "' (throttle brake left right nitro back pause confirm)";
            return false;
        }
        if (held) input::global().scriptHold(*action);
        else input::global().scriptRelease(*action);
        return true;
    };
    qa::hooks().teleport = [](GameObject& object, Vec3 position) {
        object.transform().setPosition(position);
        if (auto* rb = object.getComponent<Rigidbody>()) {
            rb->setVelocity({});
            rb->setAngularVelocity({});
        }
    };
}

}  // namespace engine::vehicle
