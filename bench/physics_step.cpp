// One physics step of a level-sized world: one car, 500 static track pieces, 50 trigger
// volumes, 30 dynamic props. BM_LayerStep goes through PhysicsWorld and Car; BM_RawBullet
// builds the same objects straight on Bullet (the same vehicle, world settings and
// collision filtering) and only steps it; BM_SceneStep builds them as scene objects with
// collider, rigid-body and car controller components and runs one step of the
// PhysicsSystem (field and pose checks, the car, the world, write-back, callbacks). The
// program prints both overheads and, for tuning, each car model's time to 100 km/h.
#include <engine/core/log.h>
#include <engine/physics/bullet.h>
#include <engine/physics/components.h>
#include <engine/physics/physics.h>
#include <engine/scene/object.h>
#include <engine/vehicle/car.h>
#include <engine/vehicle/components.h>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::physics;
using namespace engine::vehicle;

namespace {

constexpr float kDt = 1.0f / 120.0f;

// The car models of assets/data/cars.json.
const std::vector<CarTuning>& shippedCars() {
    // Loaded on the first call and kept until exit, so callers may hold references to the entries.
    // The worlds below take element 0, so the list must not be empty.
    static const std::vector<CarTuning> cars =
        loadCarTunings(AEROLANE_SOURCE_DIR "/assets/data/cars.json").cars;
    return cars;
}
constexpr int kTrackPieces = 500;
constexpr int kTriggers = 50;
constexpr int kProps = 30;
constexpr int kLapSteps = 1200; // the car goes back to the start every 10 s of driving

// The level layout shared by both worlds.
struct Layout {
    // Pieces are 10 m long and 10 m apart, so they meet end to end. The height varies in steps of
    // 2 mm: piece 8 has its centre at y = -0.498 and z = 80, its top at 0.002.
    static Vec3 piece(int i) { return {0, -0.5f + 0.002f * float(i % 7), 10.0f * float(i)}; }
    static constexpr Vec3 kPieceHalf{6, 0.5f, 5};
    static Vec3 trigger(int i) { return {0, 1.5f, 20.0f + 97.0f * float(i)}; }
    static constexpr Vec3 kTriggerHalf{6, 1.5f, 0.5f};
    // Props stand in pairs left and right of the middle, 8 m between pairs: 4 and 5 both get z =
    // 15 + 8 * 2 = 31, at x = -3.5 and 3.5. The centre height equals the half height, which puts
    // the base at y = 0.
    static Vec3 prop(int i) { return {i % 2 ? 3.5f : -3.5f, 0.4f, 15.0f + 8.0f * float(i / 2)}; }
    static constexpr Vec3 kPropHalf{0.4f, 0.4f, 0.4f};
    static constexpr Vec3 kStart{0, 0.8f, 0};
};

// --- Through our layer ------------------------------------------------------------------

struct LayerWorld {
    // Declared before car, so the car is destroyed first, while the world it was created in still
    // exists.
    PhysicsWorld world;
    BodyId carBody;
    std::unique_ptr<Car> car;
    int steps = 0;

    LayerWorld() {
        // One running number gives every collider its own user value: track 1 to 500, triggers 501
        // to 550, props 551 to 580, car 581.
        uint64_t user = 1;
        for (int i = 0; i < kTrackPieces; ++i) {
            BodyDef d;
            d.position = Layout::piece(i);
            d.colliders.push_back(ColliderDef::solid(ShapeDef::box(Layout::kPieceHalf), user++));
            world.createBody(d);
        }
        for (int i = 0; i < kTriggers; ++i) {
            BodyDef d;
            d.position = Layout::trigger(i);
            d.colliders.push_back(ColliderDef::trigger(ShapeDef::box(Layout::kTriggerHalf), user++));
            world.createBody(d);
        }
        for (int i = 0; i < kProps; ++i) {
            BodyDef d;
            d.type = BodyType::Dynamic;
            d.mass = 20;
            d.position = Layout::prop(i);
            d.colliders.push_back(ColliderDef::solid(ShapeDef::box(Layout::kPropHalf), user++));
            world.createBody(d);
        }
        const CarTuning& t = shippedCars()[0];
        carBody = createCarBody(world, t, Layout::kStart, {}, user++);
        car = Car::create(world, carBody, t);
        car->setThrottle(1);
    }
    void step() {
        // The warm-up steps count too, so the reset falls on steps 1200, 2400 and so on of this
        // world. Both velocities are cleared because moving the body alone would let it drive on
        // at its old speed.
        if (++steps % kLapSteps == 0) {
            world.setPose(carBody, Layout::kStart, {});
            world.setLinearVelocity(carBody, {});
            world.setAngularVelocity(carBody, {});
        }
        // The car acts before the world advances, so its forces belong to the step that follows.
        car->fixedUpdate(kDt);
        world.step(kDt);
    }
};

// --- As scene components ----------------------------------------------------------------

struct SceneWorld {
    World world;
    // Initialised from world, so it has to be declared after it.
    PhysicsSystem system{world};
    GameObject* carObject = nullptr;
    int steps = 0;

    // The layout stores half extents while the collider takes full sizes, hence the doubling: a
    // piece of {6, 0.5, 5} becomes {12, 1, 10}.
    GameObject* boxObject(const char* name, Vec3 at, Vec3 half, bool trigger) {
        GameObject* o = world.createObject(name);
        o->transform().setPosition(at);
        auto* b = o->addComponent<BoxCollider>();
        b->size = half * 2.0f;
        b->isTrigger = trigger;
        return o;
    }

    SceneWorld() {
        registerEngineTypes();
        registerPhysicsTypes();
        registerVehicleTypes();
        for (int i = 0; i < kTrackPieces; ++i)
            boxObject("Piece", Layout::piece(i), Layout::kPieceHalf, false);
        for (int i = 0; i < kTriggers; ++i)
            boxObject("Trigger", Layout::trigger(i), Layout::kTriggerHalf, true);
        // Only the props and the car get a Rigidbody; the track and trigger objects have a
        // collider alone. The mass matches the 20 used in the other two worlds.
        for (int i = 0; i < kProps; ++i)
            boxObject("Prop", Layout::prop(i), Layout::kPropHalf, false)->addComponent<Rigidbody>()->mass =
                20;
        // The builder's first car, as a scene places it: the root body, the chassis box on a child.
        const CarTuning& t = shippedCars()[0];
        carObject = world.createObject("Car");
        carObject->transform().setPosition(Layout::kStart);
        carObject->addComponent<Rigidbody>();
        auto* controller = carObject->addComponent<vehicle::CarController>();
        GameObject* chassis = world.createObject("Body", carObject);
        chassis->addComponent<BoxCollider>()->size = t.chassisHalfExtents * 2.0f;
        controller->throttleInput = 1;
    }
    void step() {
        if (++steps % kLapSteps == 0) {
            carObject->transform().setPositionAndRotation(Layout::kStart, {});
            carObject->getComponent<Rigidbody>()->setVelocity({});
            carObject->getComponent<Rigidbody>()->setAngularVelocity({});
        }
        // Calls the physics system directly instead of World::step, so the rest of a scene frame
        // stays out of the measurement.
        system.fixedStep(world, kDt);
    }
};

// --- Straight on Bullet ---------------------------------------------------------------

struct RawWorld {
    // Bullet keeps plain pointers to these parts and owns none of them. The dispatcher needs the
    // configuration and the world needs all four, so the declaration order is also the required
    // construction order.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Owns every shape, including the box inside the compound. Each is allocated separately, so
    // the pointers handed out stay valid when the vector grows.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    btRigidBody* chassis = nullptr;
    std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    btTransform start;
    int steps = 0;

    btCollisionShape* box(Vec3 half) {
        shapes.push_back(std::make_unique<btBoxShape>(toBullet(half)));
        return shapes.back().get();
    }
    btRigidBody* body(float mass, btCollisionShape* shape, Vec3 at) {
        btVector3 inertia(0, 0, 0);
        // Mass 0 means a static body to Bullet, and its inertia stays zero; this is how the track
        // pieces are made.
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        // There is no motion state, so the initial pose has to come from the construction info.
        info.m_startWorldTransform.setOrigin(toBullet(at));
        auto rb = std::make_unique<btRigidBody>(info);
        btRigidBody* raw = rb.get();
        objects.push_back(std::move(rb));
        world.addRigidBody(raw);
        return raw;
    }

    RawWorld() {
        // With this off, Bullet refreshes bounding boxes for active objects only and does not
        // revisit the 500 static pieces each step.
        world.setForceUpdateAllAabbs(false); // as the layer does
        world.setGravity(btVector3(0, -9.81f, 0));
        for (int i = 0; i < kTrackPieces; ++i)
            body(0, box(Layout::kPieceHalf), Layout::piece(i));
        for (int i = 0; i < kTriggers; ++i) {
            // Triggers are plain collision objects, not rigid bodies: they report overlaps but
            // push nothing. The destructor relies on this difference when it removes them.
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(box(Layout::kTriggerHalf));
            o->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                 btCollisionObject::CF_STATIC_OBJECT);
            o->setWorldTransform(btTransform(btQuaternion::getIdentity(), toBullet(Layout::trigger(i))));
            // Static group, and a mask of everything except static, so no pairs form between
            // triggers and the track.
            world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                     btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
            objects.push_back(std::move(o));
        }
        for (int i = 0; i < kProps; ++i)
            body(20, box(Layout::kPropHalf), Layout::prop(i));

        // The same chassis and vehicle set-up as createCarBody and Car.
        const CarTuning& t = shippedCars()[0];
        // Bullet takes a body's origin as its centre of mass. The box is therefore shifted down by
        // com and the body placed up by com, which leaves the box where the layout wants it: with
        // a height of 0.2, the origin is at y = 1.0 and the box centre at 0.8.
        auto compound = std::make_unique<btCompoundShape>();
        btVector3 com(0, t.centerOfMassHeight, 0);
        compound->addChildShape(btTransform(btQuaternion::getIdentity(), -com), box(t.chassisHalfExtents));
        // Taken before the move below, which empties the unique_ptr.
        btCollisionShape* chassisShape = compound.get();
        shapes.push_back(std::move(compound));
        chassis = body(t.mass, chassisShape, Layout::kStart + fromBullet(com));
        // Without this, Bullet could put the slow or standing chassis to sleep.
        chassis->setActivationState(DISABLE_DEACTIVATION);
        // Already includes the centre of mass offset, so the reset in step() can use it unchanged.
        start = chassis->getWorldTransform();
        raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
        btRaycastVehicle::btVehicleTuning vt;
        // Critical damping for a unit mass is 2 * sqrt(stiffness), and the tuning holds fractions
        // of it. A stiffness of 25 gives 10, so a fraction of 0.3 becomes a damping of 3.
        float critical = 2.0f * std::sqrt(t.suspensionStiffness);
        vt.m_suspensionStiffness = t.suspensionStiffness;
        vt.m_suspensionCompression = t.dampingCompression * critical;
        vt.m_suspensionDamping = t.dampingRelaxation * critical;
        vt.m_maxSuspensionTravelCm = t.suspensionTravel * 100;
        vt.m_frictionSlip = t.grip;
        // Caps each wheel's suspension force at six times the weight of the whole car.
        vt.m_maxSuspensionForce = t.mass * 9.81f * 6;
        vehicle = std::make_unique<btRaycastVehicle>(vt, chassis, raycaster.get());
        vehicle->setCoordinateSystem(0, 1, 2);
        for (int i = 0; i < 4; ++i) {
            // Connection points are moved by -com because they are relative to the body's origin,
            // now at the centre of mass. Wheels 0 and 1 are marked as front wheels; 2 and 3 are
            // the driven ones in step().
            btWheelInfo& w =
                vehicle->addWheel(toBullet(t.wheelConnection(i)) - com, btVector3(0, -1, 0),
                                  btVector3(-1, 0, 0), t.suspensionRestLength, t.wheelRadius, vt, i < 2);
            w.m_rollInfluence = t.rollInfluence;
        }
        // As an action, the vehicle is updated by stepSimulation itself, so step() makes no
        // separate call for it.
        world.addAction(vehicle.get());
    }
    // Vehicle, bodies and shapes are declared after world and so are destroyed before it. They
    // have to be taken out here, while both sides still exist, or the world would be left with
    // dangling pointers.
    ~RawWorld() {
        world.removeAction(vehicle.get());
        for (auto& o : objects) {
            // upcast returns null for the triggers, which sends them to the other removal call.
            if (auto* rb = btRigidBody::upcast(o.get()))
                world.removeRigidBody(rb);
            else
                world.removeCollisionObject(o.get());
        }
    }
    void step() {
        if (++steps % kLapSteps == 0) {
            chassis->setCenterOfMassTransform(start);
            chassis->setLinearVelocity(btVector3(0, 0, 0));
            chassis->setAngularVelocity(btVector3(0, 0, 0));
        }
        const CarTuning& t = shippedCars()[0];
        float v = chassis->getLinearVelocity().length();
        // Two rear wheels with half the force each give the full drive force. It cuts off at top
        // speed, converted from km/h to m/s: 180 becomes 50.
        float drive = v < t.topSpeedKmh / 3.6f ? t.maxDriveForce * 0.5f : 0.0f;
        for (int i = 2; i < 4; ++i)
            vehicle->applyEngineForce(drive, i);
        // Zero substeps makes Bullet advance once by exactly kDt, with no time accumulator or
        // interpolation, so each call is one simulation step.
        world.stepSimulation(kDt, 0, kDt);
    }
};

// The library may call this several times while it settles on an iteration count. Each call builds
// a new world and drives it for 240 steps, two simulated seconds, before timing begins.
template <typename W> void runSteps(benchmark::State& state) {
    W w;
    for (int i = 0; i < 240; ++i)
        w.step(); // props settle, the car gets going
    for (auto _ : state)
        w.step();
    state.SetItemsProcessed(state.iterations());
}

void BM_LayerStep(benchmark::State& state) {
    runSteps<LayerWorld>(state);
}
void BM_RawBullet(benchmark::State& state) {
    runSteps<RawWorld>(state);
}
void BM_SceneStep(benchmark::State& state) {
    runSteps<SceneWorld>(state);
}
// The repetitions are what yield a median, which MedianReporter collects and main compares; a
// single run would give no aggregate.
BENCHMARK(BM_LayerStep)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RawBullet)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SceneStep)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Keeps the medians so the overhead can be printed after the table.
class MedianReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> medians; // µs per step
    void ReportRuns(const std::vector<Run>& runs) override {
        // Keyed by the bare function name, without the suffixes that MinTime and Repetitions add
        // to the printed name, so main can look up "BM_LayerStep" directly.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

void printDrivingFigures() {
    std::printf("\nTime to 100 km/h on a flat deck, full throttle (and with nitro held):\n");
    for (const CarTuning& t : shippedCars()) {
        // Stays at -1, and is printed so, when a car does not reach 100 km/h within the 30
        // simulated seconds.
        float times[2] = {-1, -1};
        for (int boost = 0; boost < 2; ++boost) {
            // A new world for each run, so the nitro run inherits no speed or position from the
            // plain one.
            PhysicsWorld world;
            BodyDef deck;
            // The deck's top is at y = 0 and it runs from z = -2000 to 2000. Starting at -1900
            // leaves 3,900 m ahead of the car.
            deck.position = {0, -0.5f, 0};
            deck.colliders.push_back(ColliderDef::solid(ShapeDef::box({10, 0.5f, 2000})));
            world.createBody(deck);
            BodyId body = createCarBody(world, t, {0, 0.8f, -1900}, {});
            auto car = Car::create(world, body, t);
            // Half a second without throttle lets the car settle on its wheels before the clock
            // starts.
            for (int i = 0; i < 60; ++i) {
                car->fixedUpdate(kDt);
                world.step(kDt);
            }
            car->setThrottle(1);
            car->setBoost(boost == 1);
            for (int i = 1; i <= 120 * 30; ++i) {
                car->fixedUpdate(kDt);
                world.step(kDt);
                if (car->forwardSpeedKmh() >= 100) {
                    // Time counts from the first step with throttle: reaching the speed on step
                    // 600 gives 5.0 s.
                    times[boost] = float(i) * kDt;
                    break;
                }
            }
        }
        std::printf("  %-9s %5.2f s  (nitro %4.2f s)  top speed %3.0f km/h\n", t.name.c_str(), times[0],
                    times[1], t.topSpeedKmh);
    }
}

} // namespace

int main(int argc, char** argv) {
    log::setLevel(log::Level::Warning);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Either can be absent, for instance when a command-line filter leaves a benchmark out; the
    // comparison is then skipped.
    auto layer = reporter.medians.find("BM_LayerStep"), raw = reporter.medians.find("BM_RawBullet");
    if (layer != reporter.medians.end() && raw != reporter.medians.end() && raw->second > 0)
        std::printf(
            "\nLayer overhead over raw Bullet: %+.1f %% (%.1f us vs %.1f us per step; goal <= 15 %%)\n",
            (layer->second / raw->second - 1) * 100, layer->second, raw->second);
    auto scene = reporter.medians.find("BM_SceneStep");
    if (scene != reporter.medians.end() && layer != reporter.medians.end() && layer->second > 0)
        std::printf("Scene layer (PhysicsSystem with components) over PhysicsWorld: %+.1f %% (%.1f us vs "
                    "%.1f us per step)\n",
                    (scene->second / layer->second - 1) * 100, scene->second, layer->second);
    // Runs whatever the filter selected, since it depends on no benchmark result.
    printDrivingFigures();
    benchmark::Shutdown();
    return 0;
}
