// Frame-loop costs of the scene core: per-frame update of active components, inactive
// objects, waiting routines, delayed calls by name, and loading a large scene file.
#include <engine/scene/registration.h>
#include <engine/scene/routine.h>
#include <engine/scene/scene_file.h>
#include <engine/scene/world.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

using namespace engine;

namespace {

// Each update adds the whole part of speed, so the default 1 counts frames, the 2 in the generated
// scene counts double, and 0.5 would add nothing.
class Ticker : public Component {
  public:
    int ticks = 0;
    float speed = 1;
    void onUpdate() override { ticks += int(speed); }
};

// Has no onUpdate of its own; it exists to own waiting routines and to be the target of calls by
// name.
class Idle : public Component {
  public:
    // At the 1/60 s step used here, a wait of 1e6 seconds lasts 60 million frames, so the routine
    // stays waiting for any realistic run.
    Routine sleeper() { co_await seconds(1e6f); }
    void ping() { ++pings; }
    int pings = 0;
};

// The strings are the keys used later: "Ticker" and "speed" appear in the scene JSON, and "ping"
// is what invoke looks up. Every benchmark calls this first, so registration is repeated within
// one process.
void registerTypes() {
    registerEngineTypes();
    registerComponent<Ticker>("Ticker").field<&Ticker::ticks>("ticks").field<&Ticker::speed>("speed");
    registerComponent<Idle>("Idle").method<&Idle::ping>("ping");
}

void BM_FrameUpdate(benchmark::State& state) {
    registerTypes();
    World world;
    const int active = int(state.range(0));
    const int inactive = int(state.range(1));
    for (int i = 0; i < active; ++i)
        world.createObject("t")->addComponent<Ticker>();
    // The parent is switched off before its children are added, so the extra Tickers are created
    // beneath an inactive object.
    GameObject* sleeping = world.createObject("sleeping");
    sleeping->setActive(false);
    for (int i = 0; i < inactive; ++i)
        world.createObject("s", sleeping)->addComponent<Ticker>();
    // One step outside the timed loop keeps whatever happens only on the first frame out of the
    // result.
    world.step(1.0f / 60);
    for (auto _ : state)
        world.step(1.0f / 60);
    // A rate divides components by time and kInvert turns that around, giving seconds per
    // component: 10,000 components in a 50 us frame come out as 5n. Only active ones are counted,
    // so the cost of inactive objects shows up as a higher figure.
    state.counters["ns_per_component"] = benchmark::Counter(
        double(state.iterations()) * active, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Both runs update 10,000 components; the second adds 100,000 inactive ones, so the gap between
// them is the price of inactive objects.
BENCHMARK(BM_FrameUpdate)->Args({10000, 0})->Args({10000, 100000})->Unit(benchmark::kMicrosecond);

void BM_WaitingRoutines(benchmark::State& state) {
    registerTypes();
    World world;
    auto* idle = world.createObject("idle")->addComponent<Idle>();
    // All the routines belong to one component, so the loop measures waiting routines rather than
    // many objects.
    for (int i = 0; i < state.range(0); ++i)
        idle->startRoutine(idle->sleeper());
    for (auto _ : state)
        world.step(1.0f / 60);
    state.counters["ns_per_routine"] =
        benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WaitingRoutines)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_DelayedCallsByName(benchmark::State& state) {
    registerTypes();
    World world;
    auto* idle = world.createObject("idle")->addComponent<Idle>();
    world.step(1.0f / 60);
    // Each frame schedules 1,000 calls that fire on the next frame.
    for (auto _ : state) {
        // Scheduling and firing are both inside the timing. The step after the batch lets the
        // calls fire, so the backlog does not grow with the iteration count.
        for (int i = 0; i < 1000; ++i)
            idle->invoke("ping", 0);
        world.step(1.0f / 60);
    }
    state.counters["ns_per_call"] = benchmark::Counter(
        double(state.iterations()) * 1000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DelayedCallsByName)->Unit(benchmark::kMicrosecond);

// A per-frame lookup of a component type in a world of 2,000 objects with three components
// each: found (the one holder sits last in the walk) and absent (a result screen not shown yet).
class Rare : public Component {};

void BM_FindObjectOfType(benchmark::State& state) {
    registerTypes();
    World world;
    for (int i = 0; i < 2000; ++i) {
        GameObject* o = world.createObject("o");
        o->addComponent<Ticker>();
        o->addComponent<Idle>();
    }
    // The holder is created after the 2,000 others; with argument 0 no Rare exists and the search
    // has to come back empty.
    if (state.range(0)) world.createObject("holder")->addComponent<Rare>();
    for (auto _ : state)
        benchmark::DoNotOptimize(world.findObjectOfType<Rare>());
    state.SetLabel(state.range(0) ? "found" : "absent");
}
BENCHMARK(BM_FindObjectOfType)->Arg(1)->Arg(0)->Unit(benchmark::kNanosecond);

// Writes 50 groups of 99 pieces, 50 * (1 + 99) = 5,000 objects with 4,950 Tickers, then times
// loading that file repeatedly into one world.
void BM_LoadScene5000(benchmark::State& state) {
    registerTypes();
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "aerolane-bench-scene";
    fs::create_directories(dir / "scenes");
    {
        // The inner scope closes the stream, which flushes the file to disk before the loader
        // reads it.
        std::ofstream out(dir / "scenes" / "Big.json");
        out << "{\"objects\": [";
        for (int g = 0; g < 50; ++g) {
            out << (g ? "," : "") << "{\"name\": \"Group " << g << "\", \"children\": [";
            for (int i = 0; i < 99; ++i)
                out << (i ? "," : "") << "{\"name\": \"Piece " << i << "\", \"position\": [" << i << ", 0, "
                    << g << "], \"rotation\": [0, " << i
                    << ", 0], \"components\": [{\"type\": \"Ticker\", \"speed\": 2}]}";
            out << "]}";
        }
        out << "]}";
    }
    // Declared before the world, which is handed its address, so the loader is destroyed after the
    // world.
    JsonSceneLoader loader(dir);
    World world;
    world.scenes().setLoader(&loader);
    for (auto _ : state) {
        std::string error;
        if (!world.scenes().loadSceneNow("Big", &error)) state.SkipWithError(error.c_str());
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_LoadScene5000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
