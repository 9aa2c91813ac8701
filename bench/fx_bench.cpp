// Per-frame cost of particle effects: simulating a busy scene (rain around the car, an
// explosion every second, confetti, fireworks, nitro flames) and collecting its particles
// into render batches.
#include <engine/fx/fx.h>
#include <engine/scene/registration.h>
#include <engine/scene/world.h>

#include <benchmark/benchmark.h>

using namespace engine;
using namespace engine::fx;

namespace {

void busyScene(World& world) {
    spawn(world, "rain", {0, 0, 0});
    spawn(world, "fireworks", {0, 0, 60});
    spawn(world, "confetti", {0, 0, 5});
    for (int i = 0; i < 4; ++i)
        spawn(world, "nitro_flame", {float(i), 0, -2});
    spawn(world, "speed_lines", {0, 1, 0});
}

void BM_SimulateBusyScene(benchmark::State& state) {
    registerEngineTypes();
    registerFxTypes();
    World world;
    busyScene(world);
    int frame = 0;
    // 60 steps of 1/60 s run the emitters for one second, so timing does not start on an empty
    // scene.
    for (int i = 0; i < 60; ++i)
        world.step(1.0f / 60);
    int64_t particles = 0;
    for (auto _ : state) {
        // The counter is raised before the test, so the first explosion comes on the 60th timed
        // frame, not the first.
        if (++frame % 60 == 0) spawn(world, "explosion", {0, 0, 10});
        world.step(1.0f / 60);
        // Counted inside the timed loop, so the count's own cost is part of the result; the sum is
        // averaged over the iterations below.
        particles += liveParticleCount(world);
    }
    state.counters["particles"] = benchmark::Counter(double(particles) / double(state.iterations()));
}
BENCHMARK(BM_SimulateBusyScene);

void BM_CollectBusyScene(benchmark::State& state) {
    registerEngineTypes();
    registerFxTypes();
    World world;
    busyScene(world);
    spawn(world, "explosion", {0, 0, 10});
    for (int i = 0; i < 20; ++i)
        world.step(1.0f / 60);
    // Kept outside the loop: clear() leaves the capacity, so later iterations reuse the memory.
    std::vector<render::ParticleBatch> out;
    for (auto _ : state) {
        out.clear();
        collectParticles(world, out);
        benchmark::DoNotOptimize(out.data());
    }
    // The world is not stepped in the timed loop, so a count taken afterwards holds for each
    // iteration.
    state.counters["particles"] = benchmark::Counter(double(liveParticleCount(world)));
    state.SetItemsProcessed(state.iterations() * liveParticleCount(world));
}
BENCHMARK(BM_CollectBusyScene);

} // namespace

BENCHMARK_MAIN();
