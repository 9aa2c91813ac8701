// A headless world with a fixed clock, and a component that records its hooks.
#pragma once

#include <engine/core/log.h>
#include <engine/scene/registration.h>
#include <engine/scene/routine.h>
#include <engine/scene/world.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test {

// The static lives inside an inline function, so every file that includes this header shares one
// journal. It outlasts single tests, which is why WorldTest clears it.
inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

// Logs "<object name>:<hook>" for every lifecycle hook.
class Recorder : public engine::Component {
  public:
    int counter = 0;
    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onDisable() override { note("disable"); }
    void onStart() override { note("start"); }
    void onUpdate() override {
        // Counted on each update but journalled only on request, so long runs do not bury the
        // other hooks.
        ++updates;
        if (logUpdates) note("update");
    }
    void onFixedUpdate() override { ++fixedUpdates; }
    void onDestroy() override { note("destroy"); }
    void bump() { ++counter; }
    void add(int n) { counter += n; }
    void note(const char* hook) { journal().push_back(name() + ":" + hook); }

    int updates = 0, fixedUpdates = 0;
    bool logUpdates = false;
};

class WorldTest : public ::testing::Test {
  protected:
    // The world member is built before this body runs. GoogleTest makes a new fixture for every
    // test, so each starts with a new world and an empty journal, and the registration calls are
    // repeated.
    WorldTest() {
        engine::registerEngineTypes();
        engine::registerComponent<Recorder>("Recorder")
            .field<&Recorder::counter>("counter")
            .method<&Recorder::bump>("bump")
            .method<&Recorder::add>("add");
        journal().clear();
    }
    // frames(60) at the default dt advances about one simulated second.
    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i)
            world.step(dt);
    }
    engine::World world;
};

} // namespace test
