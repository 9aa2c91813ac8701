// A world started afresh with reset() steps exactly as a new world does, whatever it held.
#include "physics_fixture.h"

#include <cstring>

using namespace physics_test;

namespace {

// A pile of boxes tumbling onto a deck and each other: many contacts, solved in an order
// that follows the broadphase's pairs.
uint64_t pileHash(PhysicsWorld& w) {
    BodyDef deck;
    deck.position = {0, -0.5f, 0};
    deck.colliders.push_back(ColliderDef::solid(ShapeDef::box({30, 0.5f, 30}), 1));
    w.createBody(deck);
    std::vector<BodyId> boxes;
    for (int i = 0; i < 40; ++i) {
        BodyDef b;
        b.type = BodyType::Dynamic;
        b.position = {float(i % 4) * 0.9f + 0.1f * float(i % 3), 1 + float(i / 4) * 1.05f,
                      float(i % 5) * 0.3f};
        b.rotation = Quat::euler(float(i) * 7.0f, float(i) * 13.0f, 0);
        b.userId = uint64_t(100 + i);
        b.colliders.push_back(ColliderDef::solid(ShapeDef::box({0.5f, 0.5f, 0.5f}), b.userId));
        boxes.push_back(w.createBody(b));
    }
    for (int s = 0; s < 360; ++s)
        w.step(kDt);
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        h = (h ^ bits) * 1099511628211ull;
    };
    for (BodyId b : boxes) {
        Vec3 p = w.position(b);
        Quat q = w.rotation(b);
        for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w})
            mix(v);
    }
    return h;
}

// Another scene's bodies: built, stepped and destroyed in a mixed order. Returns one of them.
BodyId previousScene(PhysicsWorld& w) {
    std::vector<BodyId> bodies;
    for (int i = 0; i < 60; ++i) {
        BodyDef b;
        b.type = i % 3 == 0 ? BodyType::Static : BodyType::Dynamic;
        b.position = {float(i % 7) * 2.0f - 6, float(i / 7) * 1.5f, float(i % 2)};
        b.colliders.push_back(ColliderDef::solid(ShapeDef::sphere(0.6f), uint64_t(i)));
        bodies.push_back(w.createBody(b));
    }
    for (int s = 0; s < 120; ++s)
        w.step(kDt);
    for (size_t i = 0; i < bodies.size(); ++i)
        w.destroyBody(bodies[(i * 37) % bodies.size()]);
    w.step(kDt);
    return bodies.front();
}

} // namespace

TEST(PhysicsReset, AWorldStartedAfreshStepsAsANewOne) {
    PhysicsWorld fresh;
    const uint64_t expected = pileHash(fresh);

    PhysicsWorld reused;
    BodyId old = previousScene(reused);
    ASSERT_TRUE(reused.reset());
    EXPECT_EQ(pileHash(reused), expected);
    EXPECT_FALSE(reused.isValid(old)); // its slot holds a pile box now, under a new generation
    EXPECT_FALSE(reused.reset());      // the pile is still there: nothing changes
}
