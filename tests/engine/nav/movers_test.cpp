// Path mover and ground navigation agent.
#include <engine/core/log.h>
#include <engine/nav/movers.h>

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::physics;
using namespace engine::nav;

namespace {

void expectNear(Vec3 a, Vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A 10 m square, walked at 5 m/s: 8 s a lap.
PathFollowerDef square(bool loop) {
    PathFollowerDef d;
    d.points = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    d.speed = 5;
    d.loop = loop;
    return d;
}

void updateFor(PathFollower& m, float seconds) {
    for (int i = 0; i < int(seconds * 60 + 0.5f); ++i)
        m.update(1.0f / 60.0f);
}

} // namespace

TEST(PathFollower, FollowsTheRouteAndFacesTheWayItGoes) {
    PathFollower m(square(true));
    expectNear(m.position(), {0, 0, 0});
    updateFor(m, 1);
    expectNear(m.position(), {5, 0, 0});
    expectNear(m.rotation() * Vec3::forward(), {1, 0, 0});
    updateFor(m, 2);
    expectNear(m.position(), {10, 0, 5});
    expectNear(m.rotation() * Vec3::forward(), {0, 0, 1});
    EXPECT_EQ(m.targetIndex(), 2);
    updateFor(m, 5); // one lap in all
    expectNear(m.position(), {0, 0, 0}, 2e-3f);

    PathFollower big(square(true));
    big.update(9); // a lap and a bit in one go
    expectNear(big.position(), {5, 0, 0});
}

TEST(PathFollower, PauseResumesFromWhereItStopped) {
    PathFollower m(square(true));
    updateFor(m, 1);
    m.pause();
    EXPECT_TRUE(m.isPaused());
    updateFor(m, 5);
    expectNear(m.position(), {5, 0, 0});
    m.resume();
    updateFor(m, 1);
    expectNear(m.position(), {10, 0, 0});

    m.remove();
    updateFor(m, 1);
    EXPECT_TRUE(m.isRemoved());
    expectNear(m.position(), {10, 0, 0});
}

TEST(PathFollower, OpenRouteEndsOnItsLastPoint) {
    PathFollower m(square(false));
    updateFor(m, 100);
    EXPECT_TRUE(m.isFinished());
    expectNear(m.position(), {0, 0, 10});
    expectNear(m.rotation() * Vec3::forward(), {-1, 0, 0});

    // With a turn rate the heading swings round the corner instead of snapping.
    PathFollowerDef d = square(false);
    d.turnRateDeg = 90;
    PathFollower turning(d);
    updateFor(turning, 2.5f); // 0.5 s past the first corner
    Vec3 f = turning.rotation() * Vec3::forward();
    EXPECT_GT(f.x, 0.5f);
    EXPECT_GT(f.z, 0.5f);

    log::setStderrEnabled(false);
    PathFollower empty(PathFollowerDef{});
    empty.update(1);
    expectNear(empty.position(), {});
    log::setStderrEnabled(true);
}

namespace {

// A 10 x 10 deck with its top at y = 0, a 0.3 m step and a 1.5 m wall on it.
class GroundWalkerTest : public ::testing::Test {
  protected:
    PhysicsWorld world;
    void SetUp() override {
        box({0, -0.5f, 0}, {5, 0.5f, 5});
        box({0, 0.15f, -3.5f}, {5, 0.15f, 1.5f}); // step: z from -5 to -2, top 0.3
        box({-3, 0.75f, 2}, {0.2f, 0.75f, 3});    // wall at x = -3 for z from -1 to 5
    }
    void box(Vec3 at, Vec3 half) {
        BodyDef d;
        d.position = at;
        d.colliders.push_back(ColliderDef::solid(ShapeDef::box(half)));
        world.createBody(d);
    }
    void run(GroundWalker& a, float seconds) {
        for (int i = 0; i < int(seconds * 60); ++i)
            a.update(1.0f / 60.0f, world);
    }
    static GroundWalker agentAt(Vec3 p) {
        GroundWalkerDef d;
        d.position = p;
        return GroundWalker(d);
    }
};

} // namespace

TEST_F(GroundWalkerTest, WalksToItsDestinationOnTheGround) {
    GroundWalker a = agentAt({0, 0.4f, 0});
    a.setDestination({3, 0, 2});
    run(a, 4);
    EXPECT_TRUE(a.arrived());
    EXPECT_NEAR(a.position().y, 0.0f, 1e-4f);
    EXPECT_LT(a.remainingDistance(), 0.21f);
    EXPECT_LT(a.velocity().length(), 0.05f);

    a.setDestination({3, 0, -4}); // up the 0.3 m step
    run(a, 5);
    EXPECT_TRUE(a.arrived());
    EXPECT_NEAR(a.position().y, 0.3f, 1e-4f);
}

TEST_F(GroundWalkerTest, StopsAtEdgesAndWallsInsteadOfLeavingTheGround) {
    GroundWalker a = agentAt({0, 0, 0});
    a.setDestination({20, 0, 1}); // far beyond the +x edge: waits at the edge
    run(a, 8);
    EXPECT_TRUE(a.blockedAtEdge());
    EXPECT_LE(a.position().x, 5.0f);
    EXPECT_GT(a.position().x, 4.5f);
    EXPECT_GE(a.position().z, 0.0f);
    EXPECT_LE(a.position().z, 1.0f);
    EXPECT_NEAR(a.position().y, 0.0f, 1e-4f);

    GroundWalker b = agentAt({0, 0, 2});
    b.setDestination({-4.5f, 0, 2}); // the wall is in the way
    run(b, 5);
    EXPECT_GT(b.position().x, -2.8f);
    EXPECT_FALSE(b.arrived());
}

TEST_F(GroundWalkerTest, StoppedAgentHaltsAndCarriesOnWhenReleased) {
    GroundWalker a = agentAt({-1, 0, 0});
    a.setDestination({4, 0, 0});
    run(a, 0.5f);
    a.setStopped(true);
    a.setAcceleration(20);
    run(a, 0.5f);
    Vec3 held = a.position();
    EXPECT_LT(a.velocity().length(), 1e-4f);
    run(a, 1);
    expectNear(a.position(), held, 1e-5f);
    a.setStopped(false);
    run(a, 3);
    EXPECT_TRUE(a.arrived());
}
