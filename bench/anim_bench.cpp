// Per-frame cost of animators: N objects each playing a looping clip of four tracks
// (position, rotation, scale, a child's flag), and N cross-fading between two states.
#include <engine/anim/anim.h>
#include <engine/scene/registration.h>
#include <engine/scene/world.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

using namespace engine;
using namespace engine::anim;

namespace {

class Listener : public Component {
  public:
    int calls = 0;
    void nothing() { ++calls; }
};

AnimationClip makeClip(const char* json) {
    AnimationClip c;
    std::string e;
    clipFromJson(reflect::Json::parse(json), c, e);
    return c;
}

// First and last keys agree on position and scale, and 0 and 360 degrees are the same rotation, so
// the loop wraps without a jump. The flag flips twice per two-second cycle: on at 0, off at 1.
const char* kLoop = R"({"length": 2, "loop": true, "tracks": [
    {"property": "position", "keys": [[0, [0, 0, 0]], [0.5, [1, 2, 0]], [1, [2, 0, 0]], [2, [0, 0, 0]]]},
    {"property": "rotation", "keys": [[0, [0, 0, 0]], [2, [0, 360, 0]]]},
    {"property": "scale", "keys": [[0, [1, 1, 1]], [1, [1.2, 1.2, 1.2]], [2, [1, 1, 1]]], "ease": "easeInOut"},
    {"path": "Light", "property": "active", "keys": [[0, true], [1, false]]}],
    "events": [{"time": 1, "call": "Nothing"}]})";

// One clip is shared by all n animators. With fading on, A and B each lead to the other with the
// same exit time and duration, so cross-fades keep recurring during the run.
void populate(World& world, int n, bool fading) {
    ClipRef loop = ClipRef::make(makeClip(kLoop));
    for (int i = 0; i < n; ++i) {
        GameObject* o = world.createObject("Prop");
        // The name must stay "Light": the clip's fourth track finds the child by that path.
        world.createObject("Light", o);
        o->addComponent<Listener>();
        auto* a = o->addComponent<Animator>();
        a->states = {{"A", loop, 1}, {"B", loop, 1.5f}};
        if (fading)
            a->transitions = {{.from = "A", .to = "B", .exitTime = 0.5f, .duration = 0.5f},
                              {.from = "B", .to = "A", .exitTime = 0.5f, .duration = 0.5f}};
        else
            a->transitions = {};
    }
}

void BM_AnimatorFrame(benchmark::State& state) {
    registerEngineTypes();
    World world;
    registerAnimTypes(world.assets(), "/nonexistent");
    // Registered before populate adds the first Listener; "Nothing" is the name the clip's event
    // calls.
    registerComponent<Listener>("Listener").method<&Listener::nothing>("Nothing");
    populate(world, int(state.range(0)), state.range(1) != 0);
    // One untimed step keeps first-frame work out of the figures.
    world.step(1.0f / 60);
    for (auto _ : state)
        world.step(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimatorFrame)->Args({100, 0})->Args({1000, 0})->Args({100, 1})->Args({1000, 1});

} // namespace

BENCHMARK_MAIN();
