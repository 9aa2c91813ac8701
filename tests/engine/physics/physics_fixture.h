// A headless world with a fixed 1/120 s step and a recorder of its events.
#pragma once

#include <engine/physics/physics.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

namespace physics_test {

using namespace engine;
using namespace engine::physics;

// At this step 120 steps make one second, which is how the tests' loop counts translate into time.
inline constexpr float kDt = 1.0f / 120.0f;

// One line per event: "enter 10<-20" (trigger user <- other user), "stay", "exit";
// "begin 1-2", "end 1-2" (collider users, lower collider index first).
struct Recorder {
    // Grows over the whole test; a test that wants to check one phase alone clears it first.
    std::vector<std::string> lines;
    // Call it once after each step: a second call would append the same events again, and a
    // skipped step would lose its events. Within a step the order is enter, stay, exit, begin,
    // end, whatever the order in the simulation.
    void read(const PhysicsWorld& w) {
        const TriggerEvents& t = w.triggerEvents();
        for (auto& e : t.enter)
            lines.push_back(fmt::format("enter {}<-{}", e.trigger.userId, e.other.userId));
        for (auto& e : t.stay)
            lines.push_back(fmt::format("stay {}<-{}", e.trigger.userId, e.other.userId));
        for (auto& e : t.exit)
            lines.push_back(fmt::format("exit {}<-{}", e.trigger.userId, e.other.userId));
        const CollisionEvents& c = w.collisionEvents();
        for (auto& e : c.begin)
            lines.push_back(fmt::format("begin {}-{}", e.a.userId, e.b.userId));
        for (auto& e : c.end)
            lines.push_back(fmt::format("end {}-{}", e.a.userId, e.b.userId));
    }
    // Matches whole lines, so "enter 100<-5" does not count "enter 100<-51".
    int count(const std::string& line) const {
        int n = 0;
        for (auto& l : lines)
            n += l == line;
        return n;
    }
    int countPrefix(const std::string& prefix) const {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a starts-with test.
        int n = 0;
        for (auto& l : lines)
            n += l.rfind(prefix, 0) == 0;
        return n;
    }
};

class PhysicsTest : public ::testing::Test {
  protected:
    // gtest builds a new fixture object for each test, so neither bodies nor recorded lines carry
    // over.
    PhysicsWorld world;
    Recorder events;

    // Tests that need the event structs themselves can read them from the world afterwards, but
    // just those of the last step; the earlier ones remain as text in the recorder.
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            world.step(kDt);
            events.read(world);
        }
    }

    BodyId staticBox(Vec3 position, Vec3 half, uint64_t user, bool trigger = false) {
        // The type is left unset, so these boxes rely on BodyDef's default being static.
        BodyDef def;
        def.position = position;
        def.userId = user;
        def.colliders.push_back({ShapeDef::box(half), {}, {}, trigger, user});
        return world.createBody(def);
    }
    // A wide static deck whose top face is at y = 0.
    BodyId ground(uint64_t user = 1) { return staticBox({0, -0.5f, 0}, {50, 0.5f, 50}, user); }

    BodyId dynamicSphere(Vec3 position, float radius, uint64_t user, float mass = 1.0f) {
        BodyDef def;
        def.type = BodyType::Dynamic;
        def.position = position;
        def.mass = mass;
        def.userId = user;
        // The collider repeats the body's user id, as the recorder prints the collider's.
        def.colliders.push_back({ShapeDef::sphere(radius), {}, {}, false, user});
        return world.createBody(def);
    }
    BodyId dynamicBox(Vec3 position, Vec3 half, uint64_t user, float mass = 1.0f) {
        BodyDef def;
        def.type = BodyType::Dynamic;
        def.position = position;
        def.mass = mass;
        def.userId = user;
        def.colliders.push_back({ShapeDef::box(half), {}, {}, false, user});
        return world.createBody(def);
    }
};

// Compares each axis on its own, so the points may lie up to about 1.73 times tol apart and still
// pass.
inline void expectNear(Vec3 a, Vec3 b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace physics_test
