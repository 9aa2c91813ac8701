// Bodies, forces and queries.
#include "physics_fixture.h"

#include <engine/core/log.h>

#include <bit>
#include <cmath>

using namespace physics_test;

TEST_F(PhysicsTest, ExplosionFallsOffWithDistanceAndLifts) {
    // Spheres of radius 0.5 and mass 2 along x; the blast of radius 5 is at the origin.
    // Closest points are 1.0, 2.5 and 5.1 m away: scales 0.8, 0.5 and none.
    BodyId near = dynamicSphere({1.5f, 0, 0}, 0.5f, 1, 2.0f);
    BodyId mid = dynamicSphere({3.0f, 0, 0}, 0.5f, 2, 2.0f);
    BodyId far = dynamicSphere({5.6f, 0, 0}, 0.5f, 3, 2.0f);
    for (BodyId b : {near, mid, far})
        world.addExplosionForce(b, 10, {}, 5, 0, ForceMode::Impulse);
    // An impulse acts at once, without a step, and the scale is 1 - distance / radius. Near gets
    // 10 * 0.8 / 2 = 4 m/s and mid 10 * 0.5 / 2 = 2.5 m/s, while far has its closest point outside
    // the radius.
    expectNear(world.linearVelocity(near), {4, 0, 0}, 1e-3f);
    expectNear(world.linearVelocity(mid), {2.5f, 0, 0}, 1e-3f);
    expectNear(world.linearVelocity(far), {}, 1e-6f);

    // An upward modifier of 1 tilts the push up without changing its strength.
    world.setLinearVelocity(near, {});
    // The push now points as if the blast were 1 m lower, along (1.5, 1), which gives y / x = 1 /
    // 1.5. The scale still comes from the real distance, so the speed stays 4 m/s.
    world.addExplosionForce(near, 10, {}, 5, 1, ForceMode::Impulse);
    Vec3 v = world.linearVelocity(near);
    EXPECT_NEAR(v.length(), 4.0f, 1e-3f);
    EXPECT_NEAR(v.y / v.x, 1.0f / 1.5f, 1e-3f);

    // As a force it acts over one step: dv = F * scale / m * dt.
    world.setGravityEnabled(mid, false);
    // Clear the speed left by the impulse, so that the force alone accounts for the result.
    world.setLinearVelocity(mid, {});
    world.addExplosionForce(mid, 120, {}, 5);
    world.step(kDt);
    EXPECT_NEAR(world.linearVelocity(mid).x, 120 * 0.5f / 2 * kDt, 1e-3f);
}

TEST_F(PhysicsTest, KinematicFreezeHoldsPoseAndReleaseRestoresDynamics) {
    BodyId box = dynamicBox({0, 10, 0}, {0.5f, 0.5f, 0.5f}, 5, 3.0f);
    // Let the box pick up falling speed first, so the test can tell whether freezing really
    // discards it.
    steps(30);
    world.setKinematic(box, true);
    EXPECT_TRUE(world.isKinematic(box));
    Vec3 frozenAt = world.position(box);
    world.addForce(box, {0, 100, 0}, ForceMode::Impulse); // ignored while frozen
    steps(60);
    expectNear(world.position(box), frozenAt, 1e-6f);
    expectNear(world.linearVelocity(box), {}, 1e-6f);

    world.setKinematic(box, false);
    EXPECT_EQ(world.bodyType(box), BodyType::Dynamic);
    steps(30); // falls again from rest
    // Thirty steps of gravity from rest. Had the speed from before the freeze come back, the value
    // would be about twice as large.
    EXPECT_NEAR(world.linearVelocity(box).y, -9.81f * 30 * kDt, 0.05f);
    EXPECT_LT(world.position(box).y, frozenAt.y - 0.1f);
    world.setLinearVelocity(box, {});
    world.addForce(box, {6, 0, 0}, ForceMode::Impulse); // mass is back: 6 N·s / 3 kg
    EXPECT_NEAR(world.linearVelocity(box).x, 2.0f, 1e-4f);

    BodyId deck = ground();
    world.setKinematic(deck, true); // static bodies cannot switch
    EXPECT_EQ(world.bodyType(deck), BodyType::Static);
}

// A step multiplies the velocity by 1 / (1 + drag * dt), so n steps raise that factor to the power
// n. The rows try no drag, each kind alone, and both together over 120 steps.
TEST_F(PhysicsTest, DragScalesVelocityEveryStep) {
    struct Case {
        float linear, angular;
        int steps;
    };
    const Case cases[] = {{0, 0, 1}, {2, 0, 1}, {0, 3, 1}, {1, 1, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.linear << "/" << c.angular << " x" << c.steps);
        BodyDef d;
        d.type = BodyType::Dynamic;
        // Without gravity, drag is the only thing that changes the velocity.
        d.gravity = false;
        d.linearVelocity = {10, 0, 0};
        d.angularVelocity = {0, 4, 0};
        d.linearDrag = c.linear;
        d.angularDrag = c.angular;
        d.colliders.push_back(ColliderDef::solid(ShapeDef::sphere(0.5f)));
        BodyId b = world.createBody(d);
        for (int i = 0; i < c.steps; ++i)
            world.step(kDt);
        float lin = std::pow(1.0f / (1.0f + c.linear * kDt), float(c.steps));
        float ang = std::pow(1.0f / (1.0f + c.angular * kDt), float(c.steps));
        EXPECT_NEAR(world.linearVelocity(b).x, 10 * lin, 1e-3f);
        EXPECT_NEAR(world.angularVelocity(b).y, 4 * ang, 1e-3f);
        // Every row spawns its sphere at the origin, so the old one must go or the two would
        // collide.
        world.destroyBody(b);
    }
}

TEST_F(PhysicsTest, PoseVelocityGravityAndMass) {
    BodyDef d;
    d.type = BodyType::Dynamic;
    d.mass = 4;
    d.centerOfMass = {0, -0.2f, 0};
    d.colliders.push_back(ColliderDef::solid(ShapeDef::box({1, 0.3f, 2})));
    BodyId b = world.createBody(d);
    Quat turned = Quat::euler(0, 90, 0);
    world.setPose(b, {1, 2, 3}, turned);
    expectNear(world.position(b), {1, 2, 3}, 1e-5f);
    EXPECT_LT(angle(world.rotation(b), turned), 0.01f);
    // The centre of mass is given in body space, 0.2 below the origin. The turn is about y and
    // leaves that offset alone: 2 - 0.2 = 1.8.
    expectNear(world.worldCenterOfMass(b), {1, 1.8f, 3}, 1e-5f);

    world.setGravityEnabled(b, false);
    // At 2 m/s, 60 steps carry the body from z = 3 to z = 4, one metre in half a second.
    world.setLinearVelocity(b, {0, 0, 2});
    steps(60);
    expectNear(world.position(b), {1, 2, 4}, 1e-3f); // no gravity: straight line

    world.setMass(b, 8);
    world.setLinearVelocity(b, {});
    world.addForce(b, {0, 0, 8}, ForceMode::Impulse);
    // The new mass must count at once: 8 N·s / 8 kg = 1 m/s. VelocityChange then ignores mass and
    // adds its full 3 m/s.
    EXPECT_NEAR(world.linearVelocity(b).z, 1.0f, 1e-5f);
    world.addForce(b, {0, 0, 3}, ForceMode::VelocityChange);
    EXPECT_NEAR(world.linearVelocity(b).z, 4.0f, 1e-5f);
}

TEST_F(PhysicsTest, OverlapSphereFindsCollidersWithinReach) {
    staticBox({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 1);
    staticBox({3, 0, 0}, {0.5f, 0.5f, 0.5f}, 2);
    staticBox({0, 0, 1.2f}, {0.5f, 0.5f, 0.5f}, 3, true);
    BodyDef car;
    car.type = BodyType::Kinematic;
    car.position = {0, 0, -2};
    car.filter.category = 2;
    // The colliders sit 1 m either side of the body at z = -2, so their centres are at z = -1 and
    // z = -3. The first comes within 0.75 m of the origin and the second stays 2.75 m away, so
    // hits must be judged by collider, not by body.
    car.colliders.push_back({ShapeDef::box({0.25f, 0.25f, 0.25f}), {0, 0, 1}, {}, false, 41});
    car.colliders.push_back({ShapeDef::box({0.25f, 0.25f, 0.25f}), {0, 0, -1}, {}, false, 42});
    BodyId carId = world.createBody(car);

    auto users = [&](const QueryFilter& f) {
        std::vector<uint64_t> out;
        for (const OverlapHit& h : world.overlapSphere({}, 1.0f, f))
            out.push_back(h.userId);
        return out;
    };
    using U = std::vector<uint64_t>;
    QueryFilter withTriggers, notCar, notLayer2;
    withTriggers.includeTriggers = true;
    notCar.ignoreBody = carId;
    // The car's category is 2, the very bit this mask clears.
    notLayer2.mask = ~2u;
    // Box 1 contains the query's centre, and box 2 starts 2.5 m away. Box 3 reaches in to z = 0.7
    // but is a trigger, so it shows up only on request. Comparing whole vectors fixes the order of
    // the hits too.
    EXPECT_EQ(users({}), (U{1, 41}));
    EXPECT_EQ(users(withTriggers), (U{1, 3, 41}));
    EXPECT_EQ(users(notCar), (U{1}));
    EXPECT_EQ(users(notLayer2), (U{1}));
    EXPECT_TRUE(world.overlapSphere({0, 20, 0}, 1.0f).empty());
}

// A sphere that only comes near a collider (within Bullet's contact margins) does not
// overlap it: blasts must not reach further than their radius.
TEST_F(PhysicsTest, OverlapSphereReachesExactlyItsRadius) {
    staticBox({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 1);
    struct Case {
        Vec3 centre;
        bool hits;
    };
    // The box's faces are 0.5 from its centre, so a sphere of radius 1 reaches them from up to 1.5
    // along an axis. On the diagonal the nearest point is the edge: (1.15 - 0.5) * sqrt(2) = 0.92
    // touches, (1.3 - 0.5) * sqrt(2) = 1.13 does not.
    const Case cases[] = {
        {{1.4f, 0, 0}, true},      // 0.1 inside the face
        {{1.6f, 0, 0}, false},     // 0.1 short of the face
        {{1.15f, 1.15f, 0}, true}, // the edge 0.92 away
        {{1.3f, 1.3f, 0}, false},  // the edge 1.13 away
        {{0, 0, 2.5f}, false},     // well clear
    };
    for (const Case& c : cases)
        EXPECT_EQ(!world.overlapSphere(c.centre, 1.0f).empty(), c.hits)
            << "sphere of radius 1 at " << c.centre.x << ", " << c.centre.y << ", " << c.centre.z;
}

TEST_F(PhysicsTest, RayAndSphereCastsHitTheClosestCollider) {
    ground(1);
    staticBox({0, 2, 0}, {0.5f, 0.5f, 0.5f}, 3, true);
    BodyDef car;
    car.type = BodyType::Kinematic;
    car.position = {4, 1, 0};
    car.colliders.push_back({ShapeDef::box({0.5f, 0.2f, 0.5f}), {0, 0, 1}, {}, false, 41});
    car.colliders.push_back({ShapeDef::box({0.5f, 0.2f, 0.5f}), {0, 0, -1}, {}, false, 42});
    BodyId carId = world.createBody(car);

    auto down = world.rayCast({0, 5, 0}, {0, -1, 0}, 10);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->userId, 1u); // the trigger in the way is skipped
    expectNear(down->point, {0, 0, 0}, 1e-4f);
    expectNear(down->normal, {0, 1, 0}, 1e-4f);
    EXPECT_NEAR(down->distance, 5.0f, 1e-4f);

    QueryFilter withTriggers, notCar;
    withTriggers.includeTriggers = true;
    notCar.ignoreBody = carId;
    // The direction has length 2 here, yet the distance must come out in metres: from y = 5 to the
    // trigger's top at 2.5.
    auto trig = world.rayCast({0, 5, 0}, {0, -2, 0}, 10, withTriggers);
    ASSERT_TRUE(trig);
    EXPECT_EQ(trig->userId, 3u);
    EXPECT_NEAR(trig->distance, 2.5f, 1e-4f);

    // This ray comes down at z = -1, over the second collider, so the hit has to name that
    // collider as well as the body that owns it.
    auto child = world.rayCast({4, 5, -1}, {0, -1, 0}, 10);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->userId, 42u);
    EXPECT_EQ(child->body, carId);
    auto through = world.rayCast({4, 5, -1}, {0, -1, 0}, 10, notCar);
    ASSERT_TRUE(through);
    EXPECT_EQ(through->userId, 1u);

    EXPECT_FALSE(world.rayCast({0, 5, 0}, {0, 1, 0}, 10));
    // Two metres down from y = 5 ends at y = 3, short of the ground, so the length limit alone
    // makes this a miss.
    EXPECT_FALSE(world.rayCast({0, 5, 0}, {0, -1, 0}, 2));

    auto sphere = world.sphereCast({0, 5, 0}, 0.5f, {0, -1, 0}, 10);
    ASSERT_TRUE(sphere);
    EXPECT_EQ(sphere->userId, 1u);
    // The distance is how far the centre travels: it stops one radius above the ground, 5 - 0.5 =
    // 4.5.
    EXPECT_NEAR(sphere->distance, 4.5f, 0.02f);
}

TEST_F(PhysicsTest, CastsStayExactOnLongBoxesRoundedEdgesAndCapsules) {
    staticBox({0, -0.5f, 500}, {6, 0.5f, 1000}, 1); // a 2 km deck, top at y = 0
    int hits = 0;
    float worst = 0;
    // The rays are spread over x from -5 to 4.9 and z from -400 to about 560. Each starts 0.5 m
    // above the deck and reaches only 0.16 m below its top, so a small error along the box could
    // already lose a hit.
    for (int i = 0; i < 100; ++i) {
        auto h = world.rayCast({float(i % 10) * 1.1f - 5, 0.5f, float(i) * 9.7f - 400}, {0, -1, 0}, 0.66f);
        if (!h) continue;
        ++hits;
        worst = std::max(worst, std::fabs(h->point.y));
    }
    EXPECT_EQ(hits, 100);
    EXPECT_LT(worst, 1e-5f);

    struct Sweep {
        float x;        // where a 0.5 m sphere drops from y = 2 beside the deck's +x side
        float expected; // distance travelled; < 0: misses
    };
    // 0.3 m beyond the edge the sphere meets the rounded edge 0.4 m above the top face.
    for (Sweep c : {Sweep{5, 1.5f}, Sweep{6.3f, 1.6f}, Sweep{6.6f, -1}}) {
        // The deck's side is at x = 6. At x = 5 the sphere lands flat after 2 - 0.5 = 1.5. At 6.3
        // it touches the edge with its centre sqrt(0.25 - 0.09) = 0.4 up, after 1.6. At 6.6 the
        // gap of 0.6 exceeds the radius and it falls past.
        auto h = world.sphereCast({c.x, 2, 100}, 0.5f, {0, -1, 0}, 10);
        if (c.expected < 0) {
            EXPECT_FALSE(h) << c.x;
            continue;
        }
        ASSERT_TRUE(h) << c.x;
        EXPECT_NEAR(h->distance, c.expected, 1e-4f) << c.x;
    }

    BodyDef bar;
    bar.position = {0, 3, -20};
    // The length of 4 includes the round ends, so their centres lie at x = -1.5 and 1.5, and a ray
    // at x = 1.8 meets the cap rather than the straight part.
    bar.colliders.push_back(ColliderDef::solid(ShapeDef::capsule(0.5f, 4, 0), 7)); // along x
    world.createBody(bar);
    auto end = world.rayCast({1.8f, 10, -20}, {0, -1, 0}, 20); // over the rounded end, 0.3 m past its centre
    ASSERT_TRUE(end);
    EXPECT_EQ(end->userId, 7u);
    EXPECT_NEAR(end->point.y, 3 + std::sqrt(0.25f - 0.09f), 1e-4f);
    // This ray passes 0.2 above the capsule's axis. It meets the surface sqrt(0.25 - 0.04), about
    // 0.46, before the axis, and the normal there is that offset divided by the radius.
    auto side = world.rayCast({0, 3.2f, -25}, {0, 0, 1}, 20);
    ASSERT_TRUE(side);
    EXPECT_NEAR(side->point.z, -20 - std::sqrt(0.25f - 0.04f), 1e-4f);
    EXPECT_NEAR(side->normal.z, -std::sqrt(0.21f) / 0.5f, 1e-3f);
}

TEST(PhysicsWorldInput, BadDefinitionsAreRejectedWithAMessage) {
    // The errors are expected, so they are kept off stderr and read through the capture instead.
    // The setting outlives the test and is turned on again at the end.
    log::setStderrEnabled(false);
    log::Capture capture;
    PhysicsWorld world;
    auto withShape = [](BodyType type, ShapeDef shape) {
        BodyDef d;
        d.type = type;
        d.colliders.push_back(ColliderDef::solid(shape));
        return d;
    };
    auto outOfRange = std::make_shared<MeshData>();
    outOfRange->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // Index 3 is one past the last of three vertices.
    outOfRange->indices = {0, 1, 3};
    auto goodMesh = std::make_shared<MeshData>(*outOfRange);
    goodMesh->indices = {0, 1, 2};
    BodyDef massless = withShape(BodyType::Dynamic, ShapeDef::sphere(1));
    massless.mass = 0;
    BodyDef nanPose = withShape(BodyType::Static, ShapeDef::sphere(1));
    nanPose.position.x = std::nanf("");
    // The last row uses a valid mesh and fails because the body is dynamic. The capsule has radius
    // 1 but a total length of 1, too short for its two round ends.
    const BodyDef bad[] = {
        massless,
        nanPose,
        withShape(BodyType::Static, ShapeDef::box({1, -1, 1})),
        withShape(BodyType::Static, ShapeDef::sphere(0)),
        withShape(BodyType::Static, ShapeDef::capsule(1, 1)),
        withShape(BodyType::Static, ShapeDef::triangleMesh(outOfRange)),
        withShape(BodyType::Static, ShapeDef::triangleMesh(nullptr)),
        withShape(BodyType::Dynamic, ShapeDef::triangleMesh(goodMesh)),
    };
    for (const BodyDef& d : bad) {
        // Cleared for every row, so a message from an earlier row cannot satisfy the check.
        capture.clear();
        EXPECT_TRUE(world.createBody(d).isNull());
        EXPECT_NE(capture.text().find("physics: cannot create"), std::string::npos);
    }
    EXPECT_EQ(world.bodyCount(), 0u);
    // Neither a zero nor a NaN step may bring the world down. The check below is met by one
    // message from either call.
    world.step(0);
    world.step(std::nanf(""));
    EXPECT_NE(capture.text().find("step of"), std::string::npos);

    // Stale and null ids resolve to nothing.
    BodyId b = world.createBody(withShape(BodyType::Dynamic, ShapeDef::sphere(1)));
    ColliderId c = world.colliders(b)[0];
    world.destroyBody(b);
    // Destroying the same body twice, and the calls on its old ids below, must do nothing.
    world.destroyBody(b);
    EXPECT_FALSE(world.isValid(b));
    EXPECT_FALSE(world.isValid(c));
    world.setPose(b, {1, 1, 1}, {});
    world.addForce(b, {1, 0, 0});
    world.removeCollider(c);
    EXPECT_TRUE(world.colliders(BodyId{}).empty());
    BodyId reused = world.createBody(withShape(BodyType::Dynamic, ShapeDef::sphere(1)));
    // The new body takes over the freed slot, but its id as a whole differs, so an id kept from
    // the old body cannot reach the new one.
    EXPECT_EQ(reused.index, b.index);
    EXPECT_NE(reused, b);
    log::setStderrEnabled(true);
}

namespace {

// Drops 24 boxes and capsules onto a deck, runs 300 steps and folds the final poses into one
// number. The world is built afresh on each call, so two calls share no state.
uint64_t hashPile() {
    PhysicsWorld world;
    BodyDef deck;
    deck.position = {0, -0.5f, 0};
    deck.colliders.push_back(ColliderDef::solid(ShapeDef::box({20, 0.5f, 20})));
    world.createBody(deck);
    std::vector<BodyId> boxes;
    for (int i = 0; i < 24; ++i) {
        BodyDef d;
        d.type = BodyType::Dynamic;
        // Positions and angles are computed from the index, with nothing random, so each run
        // starts from identical input.
        d.position = {float(i % 4) * 0.7f - 1, 1.0f + float(i) * 0.6f, float(i % 3) * 0.5f};
        d.rotation = Quat::euler(float(i) * 17, float(i) * 31, float(i) * 7);
        d.colliders.push_back(
            ColliderDef::solid(i % 2 ? ShapeDef::box({0.3f, 0.2f, 0.4f}) : ShapeDef::capsule(0.2f, 0.8f)));
        boxes.push_back(world.createBody(d));
    }
    uint64_t h = 1469598103934665603ull;
    // Hashes the exact bits of each float, so even a difference in the last place changes the
    // result. No tolerance hides drift.
    auto mix = [&](float v) { h = (h ^ std::bit_cast<uint32_t>(v)) * 1099511628211ull; };
    for (int s = 0; s < 300; ++s)
        world.step(kDt);
    // The bodies are read in creation order, since the hash depends on the order of its values.
    for (BodyId b : boxes) {
        Vec3 p = world.position(b);
        Quat q = world.rotation(b);
        for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w})
            mix(v);
    }
    return h;
}

} // namespace

// Both runs happen in one process, so this shows that results repeat there and says nothing about
// other machines or builds.
TEST(PhysicsWorldDeterminism, SameInputsSameWorldAfterManySteps) {
    EXPECT_EQ(hashPile(), hashPile());
}
