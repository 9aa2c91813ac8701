// The car package in a scene: a car built from scene data drives on its wheels, resets and
// keeps nitro in sync.
#include "car_scene.h"

using namespace engine;
using namespace engine::vehicle;

namespace {

class VehicleScene : public ::testing::Test, public tests::CarScene {
  protected:
    VehicleScene() : CarScene("", nullptr) {}
};

} // namespace

TEST_F(VehicleScene, ACarFromSceneDataDrivesOnItsWheelsAndResets) {
    ASSERT_NE(car, nullptr);
    seconds(0.5f);
    ASSERT_NE(car->car(), nullptr);
    // The model set the chassis; the wheels were read from their tags and sit on the deck.
    EXPECT_NEAR(world.find("Car")->getComponent<Rigidbody>()->mass, car->tuning().mass, 1e-3f);
    EXPECT_EQ(wheel("RR")->wheel, Wheel::RearRight);
    for (const char* w : {"FL", "FR", "RL", "RR"})
        EXPECT_TRUE(wheel(w)->isGrounded) << w;
    EXPECT_LT(wheel("FL")->transform().localPosition().x, 0.0f); // the wheel objects follow
    EXPECT_GT(wheel("FL")->transform().localPosition().z, 0.0f);

    car->throttleInput = 1;
    seconds(3);
    EXPECT_GT(car->speedKmh(), 40.0f);
    EXPECT_GT(world.find("Car")->transform().position().z, 15.0f); // the pose was written back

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
