// The movers in a car scene: a kinematic traffic car on its route, an agent on the deck.
#include "../vehicle/car_scene.h"

#include <engine/nav/components.h>

using namespace engine;
using namespace engine::nav;

namespace {

class MoverScene : public ::testing::Test, public tests::CarScene {
  protected:
    MoverScene() : CarScene("", &registerNavTypes) {}
};

} // namespace

TEST_F(MoverScene, MoversFollowTheirRoutesAndAgentsWalkOnTheGround) {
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
