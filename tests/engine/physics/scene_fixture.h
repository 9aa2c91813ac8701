// A headless world with a PhysicsSystem and a component that logs its physics callbacks.
#pragma once

#include <engine/physics/components.h>
#include <engine/scene/object.h>
#include <engine/scene/registration.h>
#include <engine/scene/world.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace scene_physics_test {

using namespace engine;

// The static inside an inline function is one vector for the whole process, so all ContactLog
// instances append to the same list, in callback order, and lines outlive the test that wrote
// them.
inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

// Logs "<object>:enter:<other collider's object>" (and exit, hit); counts stays.
class ContactLog : public Component {
  public:
    void onTriggerEnter(Collider& other) override { note("enter", other); }
    // Keyed by name, so colliders on objects with equal names share one count; an exit does not
    // reset it.
    void onTriggerStay(Collider& other) override { ++stays[other.name()]; }
    void onTriggerExit(Collider& other) override { note("exit", other); }
    void onCollisionEnter(const Collision& c) override {
        journal().push_back(name() + ":hit:" + c.gameObject->name());
        lastHit = c;
    }
    void note(const char* what, Collider& other) {
        journal().push_back(name() + ":" + what + ":" + other.name());
    }

    std::map<std::string, int> stays;
    Collision lastHit;
};

inline int count(const std::string& line) {
    int n = 0;
    for (auto& l : journal())
        n += l == line;
    return n;
}

class SceneTest : public ::testing::Test {
  protected:
    // Runs for each test, after world and physics are built but before the test body adds
    // components. Clearing the journal keeps an earlier test's lines out of count().
    SceneTest() {
        registerEngineTypes();
        registerPhysicsTypes();
        registerComponent<ContactLog>("ContactLog");
        journal().clear();
    }

    void frames(int n) {
        // Fixed steps make runs independent of real time: frames(30) simulates half a second.
        for (int i = 0; i < n; ++i)
            world.step(1.0f / 60.0f);
    }

    GameObject* object(const std::string& name, Vec3 position, GameObject* parent = nullptr) {
        GameObject* o = world.createObject(name, parent);
        if (parent)
            o->transform().setLocalPosition(position);
        else
            o->transform().setPosition(position);
        return o;
    }
    BoxCollider* box(GameObject* o, Vec3 size, bool trigger = false) {
        auto* b = o->addComponent<BoxCollider>();
        b->size = size;
        b->isTrigger = trigger;
        return b;
    }
    // A static deck 40 m wide whose top face is at y = 0.
    GameObject* ground() {
        // Centre -0.5 plus half the height of 1 puts the top at 0, so a crate created at y = 0.5
        // just touches it.
        GameObject* g = object("Ground", {0, -0.5f, 0});
        box(g, {40, 1, 40});
        return g;
    }
    // A dynamic 1 m cube.
    GameObject* crate(const std::string& name, Vec3 position) {
        GameObject* o = object(name, position);
        box(o, {1, 1, 1});
        o->addComponent<Rigidbody>();
        return o;
    }

    World world;
    // Must stay declared after world, which it is constructed from: members are built in order and
    // destroyed in reverse.
    PhysicsSystem physics{world};
};

// The tolerance applies per axis, so the distance between the points may exceed tol.
inline void expectNear(Vec3 a, Vec3 b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace scene_physics_test
