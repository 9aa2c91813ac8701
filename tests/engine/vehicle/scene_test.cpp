// The car package in a scene: a car built from scene data drives on its wheels, resets,
// keeps nitro in sync; the input driver; settings through the store; camera; movers;
// scenario hooks.
#include <engine/input/global.h>
#include <engine/qa/scenario.h>
#include <engine/scene/assets.h>
#include <engine/scene/scene_file.h>
#include <engine/store/prefs.h>
#include <engine/vehicle/components.h>

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::vehicle;

namespace {

// A 40 m wide, 400 m long deck (top at y = 0), the starter car on it with its body box and
// four wheels, a scene manager naming it, and a camera rig.
const char* kScene = R"([
  {"name": "Deck", "position": [0, -0.5, 150],
   "components": [{"type": "BoxCollider", "size": [40, 1, 400]}]},
  {"name": "Car", "tag": "Player", "position": [0, 0.8, 0],
   "components": [{"type": "Rigidbody"}, {"type": "CarController", "model": "Starter"}],
   "children": [
     {"name": "Body", "tag": "Player", "components": [{"type": "BoxCollider", "size": [1.7, 0.6, 4.0]}]},
     {"name": "FL", "tag": "Front_Left", "components": [{"type": "WheelContact"}]},
     {"name": "FR", "tag": "Front_Right", "components": [{"type": "WheelContact"}]},
     {"name": "RL", "tag": "Rear_Left", "components": [{"type": "WheelContact"}]},
     {"name": "RR", "tag": "Rear_Right", "components": [{"type": "WheelContact"}]}
   ]},
  {"name": "Manager", "components": [{"type": "VehicleSceneManager", "playerVehicle": "/Car"}]},
  {"name": "Anchor", "position": [30, 10, 0], "components": [{"type": "FixedCameraAnchor"}]},
  {"name": "Rig", "components": [{"type": "CarCamera"}]}
])";

void resetInput() {
    input::global().releaseAll();
}

class VehicleScene : public ::testing::Test {
protected:
    VehicleScene() {
        registerEngineTypes();
        registerPhysicsTypes();
        registerVehicleTypes();
        resetInput();
        world.assets().setRoot(AEROLANE_SOURCE_DIR "/assets");
        JsonSceneLoader loader(AEROLANE_SOURCE_DIR "/assets");
        std::string error;
        EXPECT_TRUE(loader.buildNow(world, reflect::Json::parse(kScene), nullptr, "test", error)) << error;
        car = world.find("Car")->getComponent<CarController>();
    }
    ~VehicleScene() override { resetInput(); }

    void seconds(float s) {
        for (int i = 0; i < int(s * 60 + 0.5f); ++i) world.step(1.0f / 60.0f);
    }
    WheelContact* wheel(const char* name) { return world.find(name)->getComponent<WheelContact>(); }

    World world;
    PhysicsSystem physics{world};
    CarController* car = nullptr;
};

}  // namespace

TEST_F(VehicleScene, ACarFromSceneDataDrivesOnItsWheelsAndResets) {
    ASSERT_NE(car, nullptr);
    seconds(0.5f);
    ASSERT_NE(car->car(), nullptr);
    // The model set the chassis; the wheels were read from their tags and sit on the deck.
    EXPECT_NEAR(world.find("Car")->getComponent<Rigidbody>()->mass, car->tuning().mass, 1e-3f);
    EXPECT_EQ(wheel("RR")->wheel, Wheel::RearRight);
    for (const char* w : {"FL", "FR", "RL", "RR"}) EXPECT_TRUE(wheel(w)->isGrounded) << w;
    EXPECT_LT(wheel("FL")->transform().localPosition().x, 0.0f);  // the wheel objects follow
    EXPECT_GT(wheel("FL")->transform().localPosition().z, 0.0f);

    car->throttleInput = 1;
    seconds(3);
    EXPECT_GT(car->speedKmh(), 40.0f);
    EXPECT_GT(world.find("Car")->transform().position().z, 15.0f);  // the pose was written back

    // Disabled, it ignores its inputs and coasts.
    car->setEnabled(false);
    float before = car->speedKmh();
    seconds(1);
    EXPECT_LT(car->speedKmh(), before);
    EXPECT_GT(car->speedKmh(), before * 0.6f);
    car->setEnabled(true);

    // On its roof: no wheel touches; the reset stands it up on its wheels again.
    car->throttleInput = 0;
    Transform& t = world.find("Car")->transform();
    t.setPositionAndRotation(t.position() + Vec3{0, 1.5f, 0}, Quat::euler(0, 30, 180));
    seconds(2);
    EXPECT_EQ(car->groundedWheels(), 0);
    car->resetVehicle();
    seconds(1.5f);
    EXPECT_EQ(car->groundedWheels(), 4);
    EXPECT_GT((t.rotation() * Vec3::up()).y, 0.99f);
}

TEST_F(VehicleScene, NitroFieldsAndTheCarStayInSync) {
    seconds(0.5f);
    car->nitroReserve = 50;
    car->throttleInput = 1;
    car->boostInput = 2;
    seconds(1);
    EXPECT_TRUE(car->boosting());
    EXPECT_NEAR(car->nitroReserve, 50 - car->nitroConsumption, 1.0f);
    EXPECT_LT(car->nitroRegenTimer, 0.05f);
    // A new charge: the reserve and the timer set by game code are what the car uses.
    car->boostInput = 0;
    car->nitroReserve = 100;
    car->nitroRegenTimer = 4;
    seconds(1);
    EXPECT_NEAR(car->nitroReserve, 100, 1e-3f);
    EXPECT_NEAR(car->nitroRegenTimer, 5, 0.05f);
}

TEST_F(VehicleScene, TheInputDriverFollowsActionsAndTouchButtonsButLeavesGameWritesAlone) {
    GameObject* ui = world.createObject("Controls");
    auto button = [&](const char* name, TouchButton role) {
        auto* b = world.createObject(name, ui)->addComponent<TouchDriveButton>();
        b->role = role;
        return b;
    };
    TouchDriveButton* gas = button("Race", TouchButton::Accelerate);
    TouchDriveButton* left = button("Left", TouchButton::Left);
    TouchDriveButton* nitro = button("Nitro", TouchButton::Nitro);
    putTouchMode();
    seconds(0.1f);

    struct Step {
        const char* what;
        std::function<void()> act;
        float throttle, steer, boost;
    };
    const Step steps[] = {
        {"scripted throttle", [] { input::global().scriptHold(input::Action::Throttle); }, 1, 0, 0},
        {"released", [] { input::global().scriptRelease(input::Action::Throttle); }, 0, 0, 0},
        {"accelerate and left buttons", [&] { gas->pressed = left->pressed = true; }, 1, -1, 0},
        {"buttons released", [&] { gas->pressed = left->pressed = false; }, 0, 0, 0},
        // Game code writes the throttle with no source held: the driver leaves it.
        {"game write", [&] { car->throttleInput = 1; }, 1, 0, 0},
        {"game release", [&] { car->throttleInput = 0; }, 0, 0, 0},
        {"nitro button boosts and accelerates", [&] { nitro->pressed = true; }, 1, 0, 2},
        // Hiding the controls releases them.
        {"controls hidden", [&] { ui->setActive(false); }, 0, 0, 0},
    };
    for (const Step& s : steps) {
        s.act();
        seconds(0.05f);
        EXPECT_EQ(car->throttleInput, s.throttle) << s.what;
        EXPECT_EQ(car->steerInput, s.steer) << s.what;
        EXPECT_EQ(car->boostInput, s.boost) << s.what;
    }

    // A disabled controller is not driven; enabled again, it gets the current inputs.
    input::global().scriptHold(input::Action::Throttle);
    car->setEnabled(false);
    seconds(0.05f);
    EXPECT_EQ(car->throttleInput, 0);
    input::global().scriptRelease(input::Action::Throttle);
    car->throttleInput = 1;
    car->setEnabled(true);
    seconds(0.05f);
    EXPECT_EQ(car->throttleInput, 0);
}

TEST(VehicleSettings, RoundTripThroughTheStore) {
    prefs().deleteKey(kInputModeKey);
    prefs().deleteKey(kTiltSensitivityKey);
    reloadSettings();
    EXPECT_EQ(settings().inputMode, InputMode::TouchButtons);
    setInputMode(InputMode::Tilt);
    setTiltSensitivity(9);  // held within 0..4
    EXPECT_EQ(prefs().getInt(kInputModeKey), int(InputMode::Tilt));
    EXPECT_FLOAT_EQ(prefs().getFloat(kTiltSensitivityKey), 4.0f);
    prefs().setFloat(kTiltSensitivityKey, 2.5f);
    reloadSettings();
    EXPECT_EQ(settings().inputMode, InputMode::Tilt);
    EXPECT_FLOAT_EQ(settings().tiltSensitivity, 2.5f);
    PutTouchMode();
    EXPECT_EQ(prefs().getInt(kInputModeKey), int(InputMode::TouchButtons));
    prefs().deleteKey(kInputModeKey);
    prefs().deleteKey(kTiltSensitivityKey);
    reloadSettings();
}

TEST_F(VehicleScene, TheCameraChasesWatchesFromTheAnchorOrHoldsWhereItIs) {
    auto* cam = world.find("Rig")->getComponent<CarCamera>();
    Transform& rig = world.find("Rig")->transform();
    Transform& carT = world.find("Car")->transform();
    seconds(0.5f);
    EXPECT_LT(rig.position().z, carT.position().z - 3);  // behind the car
    EXPECT_FALSE(cam->isFixed());

    cam->setFixed();
    seconds(1);
    EXPECT_TRUE(cam->isFixed());
    EXPECT_NEAR(distance(rig.position(), {30, 10, 0}), 0.0f, 0.05f);
    Vec3 look = rig.rotation() * Vec3::forward();
    EXPECT_GT(dot(look, (carT.position() - rig.position()).normalized()), 0.95f);

    cam->setChase();
    seconds(1);
    Vec3 before = rig.position();
    cam->holdFixed();
    world.find("Anchor")->transform().setPosition({-30, 5, 0});
    car->throttleInput = 1;
    seconds(1);
    EXPECT_NEAR(distance(rig.position(), before), 0.0f, 0.05f);
}

TEST_F(VehicleScene, MoversFollowTheirRoutesAndAgentsWalkOnTheGround) {
    // A kinematic traffic car on a loop, paused and resumed where it stopped.
    GameObject* traffic = world.createObject("Traffic");
    traffic->addComponent<BoxCollider>();
    traffic->addComponent<Rigidbody>()->isKinematic = true;
    auto* mover = traffic->addComponent<PathMover>();
    mover->points = {{10, 0.5f, 0}, {10, 0.5f, 20}, {14, 0.5f, 20}};
    mover->speed = 10;
    seconds(1);
    Vec3 p = traffic->transform().position();
    EXPECT_NEAR(p.x, 10, 1e-3f);
    EXPECT_NEAR(p.z, 10, 0.2f);
    EXPECT_GT((traffic->transform().rotation() * Vec3::forward()).z, 0.99f);
    mover->pause();
    seconds(1);
    EXPECT_NEAR(traffic->transform().position().z, p.z, 1e-3f);
    mover->resume();
    seconds(0.5f);
    EXPECT_NEAR(traffic->transform().position().z, p.z + 5, 0.2f);
    mover->remove();
    seconds(0.1f);
    EXPECT_EQ(traffic->getComponent<PathMover>(), nullptr);

    // An animal walks to its destination and stays on the deck's top.
    GameObject* dog = world.createObject("Dog");
    dog->transform().setPosition({-10, 0, 0});
    dog->addComponent<SphereCollider>()->radius = 0.3f;
    auto* agent = dog->addComponent<NavAgent>();
    agent->setDestination({-10, 0, 8});
    seconds(4);
    EXPECT_TRUE(agent->arrived());
    EXPECT_NEAR(dog->transform().position().z, 8, 0.3f);
    EXPECT_NEAR(dog->transform().position().y, 0, 0.05f);
}

TEST_F(VehicleScene, ScenarioHooksHoldActionsAndTeleportBodies) {
    installVehicleScenarioHooks();
    std::string error;
    ASSERT_TRUE(qa::hooks().input("throttle", true, error));
    seconds(1);
    EXPECT_EQ(car->throttleInput, 1);
    EXPECT_FALSE(qa::hooks().input("jump", true, error));
    EXPECT_NE(error.find("jump"), std::string::npos);
    ASSERT_TRUE(qa::hooks().input("throttle", false, error));

    GameObject* o = world.find("Car");
    qa::hooks().teleport(*o, {5, 3, 100});
    seconds(0.02f);
    EXPECT_NEAR(o->transform().position().z, 100, 0.05f);
    EXPECT_LT(o->getComponent<Rigidbody>()->velocity().length(), 0.5f);
}
