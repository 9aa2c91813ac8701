// The camera rig's maths, and the rig in a car scene.
#include "../vehicle/car_scene.h"

#include <engine/camera/components.h>

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::camera;
using namespace engine::physics;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The text opens with a comma, so it only makes valid JSON when it is put after an existing entry
// of an object list.
const char* kCameraObjects = R"(,
  {"name": "Anchor", "position": [30, 10, 0], "components": [{"type": "FixedCameraAnchor"}]},
  {"name": "Rig", "components": [{"type": "CarCamera"}]})";

class CameraScene : public ::testing::Test, public tests::CarScene {
  protected:
    CameraScene() : CarScene(kCameraObjects, &registerCameraTypes) {}
};

} // namespace

TEST(CameraRig, SwitchesModesWithoutAJump) {
    CameraRig camera;
    Vec3 car{0, 0.8f, 0};
    const Vec3 velocity{0, 0, 20};
    // The car moves before the camera updates, so each pose answers to the car's newest position.
    // At 20 m/s that is a third of a metre per frame.
    auto frame = [&] {
        car += velocity * kFrame;
        return camera.update(kFrame, car, {});
    };
    // Two seconds let the chase pose settle before it is measured.
    for (int i = 0; i < 120; ++i)
        frame();
    CameraPose chase = camera.pose();
    EXPECT_LT(chase.position.z, car.z - 5.0f); // behind
    EXPECT_NEAR(chase.position.y, car.y + 2.4f, 0.05f);

    // The anchor is 60 m ahead of the car now. The car covers 20 m during the blend loop, so it is
    // still 40 m short of the anchor when the view direction is checked.
    Vec3 anchor{12, 6, car.z + 60};
    camera.setFixedAnchor(anchor);
    camera.setMode(CameraMode::Fixed);
    Vec3 last = chase.position;
    // A negative firstStep means that no step has been taken yet. The first one is kept apart
    // because a hard cut would show there, as a move of more than 60 m.
    float biggestStep = 0, firstStep = -1;
    for (int i = 0; i < 60; ++i) {
        Vec3 p = frame().position;
        float step = distance(p, last);
        if (firstStep < 0) firstStep = step;
        biggestStep = std::max(biggestStep, step);
        last = p;
    }
    EXPECT_LT(firstStep, 0.5f);
    // About 65 m in 36 frames averages 1.8 m a frame, so a limit of 3 m leaves room for easing but
    // not for a jump.
    EXPECT_LT(biggestStep, 3.0f); // 60 m covered in 0.6 s, smoothly
    // Compared exactly: the blend has to end on the anchor, not just come close to it.
    EXPECT_EQ(camera.pose().position, anchor);
    Vec3 looking = camera.pose().rotation * Vec3::forward();
    EXPECT_GT(dot(looking, (car - anchor).normalized()), 0.99f); // watches the car

    camera.setMode(CameraMode::Chase);
    // The way back must also start from the pose the camera has at the switch, so the first frame
    // may move it only a little.
    Vec3 before = camera.pose().position;
    EXPECT_LT(distance(frame().position, before), 1.0f);
    for (int i = 0; i < 90; ++i)
        frame();
    EXPECT_LT(camera.pose().position.z, car.z - 5.0f);
    EXPECT_NEAR(camera.pose().position.x, 0.0f, 0.05f);

    // Without an anchor the fixed mode stays where the switch found it.
    camera.clearFixedAnchor();
    camera.setMode(CameraMode::Fixed);
    Vec3 held = camera.pose().position;
    for (int i = 0; i < 60; ++i)
        frame();
    EXPECT_LT(distance(camera.pose().position, held), 1e-3f);
}

TEST(CameraRig, ChaseBoomStaysAboveADownhillDeck) {
    // A 30-degree slope falling away along +z; its top face passes through the origin.
    PhysicsWorld world;
    Quat slope = Quat::euler(30, 0, 0);
    Vec3 up = slope * Vec3::up();
    BodyDef deck;
    // The centre lies half a metre below the origin along the slope's own normal, which brings the
    // top face through the origin.
    deck.position = slope * Vec3{0, -0.5f, 0};
    deck.rotation = slope;
    deck.colliders.push_back(ColliderDef::solid(ShapeDef::box({4, 0.5f, 60})));
    world.createBody(deck);
    Vec3 car = up * 0.8f;

    // Each call starts a fresh rig, so the run without a sweep leaves nothing behind for the run
    // with one. As the deck's face passes through the origin, the dot product with its normal is
    // the height above it.
    auto heightAboveDeck = [&](const CameraSweep& sweep) {
        CameraRig camera;
        for (int i = 0; i < 60; ++i)
            camera.update(kFrame, car, slope, sweep);
        return dot(camera.pose().position, up);
    };
    EXPECT_LT(heightAboveDeck({}), -0.2f); // unchecked, the boom would sink into the deck
    EXPECT_GT(heightAboveDeck(worldCameraSweep(world, {})), 0.2f);
}

TEST_F(CameraScene, TheCameraChasesWatchesFromTheAnchorOrHoldsWhereItIs) {
    auto* cam = world.find("Rig")->getComponent<CarCamera>();
    // These are references to the live transforms, so later reads show the new pose, while the
    // position kept in before is a copy.
    Transform& rig = world.find("Rig")->transform();
    Transform& carT = world.find("Car")->transform();
    seconds(0.5f);
    EXPECT_LT(rig.position().z, carT.position().z - 3); // behind the car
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
    // The anchor jumps 60 m sideways and the car drives off; a held camera must follow neither of
    // them.
    world.find("Anchor")->transform().setPosition({-30, 5, 0});
    car->throttleInput = 1;
    seconds(1);
    EXPECT_NEAR(distance(rig.position(), before), 0.0f, 0.05f);
}
