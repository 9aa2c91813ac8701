// Per-frame cost of the sound player's bookkeeping (null back-end: no mixing).
#include <engine/audio/audio.h>
#include <engine/core/log.h>

#include <benchmark/benchmark.h>

using namespace engine::audio;

namespace {

ClipPtr makeClip(AudioDevice& device, double seconds) {
    Pcm pcm{44100, 1, std::vector<std::int16_t>(std::size_t(seconds * 44100), 1000)};
    return device.createClip("bench", pcm).clip;
}

// A frame of a busy level: N looping sources (engines, rain, nitro) and a few one-shots.
void BM_UpdateBusyFrame(benchmark::State& state) {
    auto device = createNullAudioDevice();
    ClipPtr loop = makeClip(*device, 1.0), hit = makeClip(*device, 0.3);
    int n = int(state.range(0));
    std::vector<SourceId> sources;
    for (int i = 0; i < n; ++i) {
        SourceId s = device->createSource(
            {.clip = loop, .loop = true, .spatial = true, .position = {float(i), 0, 10}});
        device->play(s);
        sources.push_back(s);
    }
    int frame = 0;
    for (auto _ : state) {
        if (frame % 10 == 0) device->playOneShot(sources[std::size_t(frame) % sources.size()], hit);
        device->setListener({float(frame % 100), 0, 0}, {0, 0, 1});
        device->update(1.0 / 60.0);
        ++frame;
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_UpdateBusyFrame)->Arg(16)->Arg(128);

// Clicks on a menu: create a one-shot and let it finish.
void BM_OneShotChurn(benchmark::State& state) {
    auto device = createNullAudioDevice();
    ClipPtr click = makeClip(*device, 0.05);
    SourceId ui = device->createSource();
    for (auto _ : state) {
        device->playOneShot(ui, click);
        device->update(0.1);
    }
}
BENCHMARK(BM_OneShotChurn);

} // namespace

int main(int argc, char** argv) {
    engine::log::setLevel(engine::log::Level::Warning);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
}
