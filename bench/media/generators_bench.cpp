// Cost of the build-time generators: one music loop, one effect, one sprite.
#include "catalogue.h"
#include "sprites.h"

#include <benchmark/benchmark.h>

namespace {

// Times three generators by running each afresh in every iteration, with DoNotOptimize keeping the
// unused results from being optimised away.
void BM_SynthMusicLoop(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(synth::musicMenu());
    // A fixed figure reported beside the time, not measured from the result.
    state.counters["audio_s"] = 19.2;
}
BENCHMARK(BM_SynthMusicLoop)->Unit(benchmark::kMillisecond);

void BM_SynthEffect(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(synth::barrelBlast());
}
BENCHMARK(BM_SynthEffect)->Unit(benchmark::kMillisecond);

void BM_SpriteRender(benchmark::State& state) {
    const char* names[] = {"button_green_normal", "btn_settings", "logo"};
    const spritegen::SpriteRecipe* sprite = nullptr;
    // The search stays outside the timed loop; each name must match a recipe, since the pointer is
    // dereferenced below.
    for (const auto& s : spritegen::sprites())
        if (s.name == names[state.range(0)]) sprite = &s;
    state.SetLabel(sprite->name);
    for (auto _ : state)
        benchmark::DoNotOptimize(spritegen::render(*sprite));
}
// DenseRange includes both ends, so 0 to 2 covers the three names.
BENCHMARK(BM_SpriteRender)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
