// The ad and analytics services: what reporting an event costs (memory only, and appended
// to analytics.log with a flush per line, rotating at 1 MB), and what the ad service adds
// to a frame while ads load, a video plays and banners are up.
#include <engine/ads/ads.h>
#include <engine/analytics/analytics.h>
#include <engine/core/log.h>
#include <engine/scene/registration.h>
#include <engine/scene/world.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace analytics = engine::analytics;
namespace ads = engine::ads;

void BM_LogEventMemory(benchmark::State& state) {
    analytics::shutdown();
    analytics::setAnalyticsCollectionEnabled(true);
    int i = 0;
    for (auto _ : state)
        analytics::logEvent("GamePlay_Scene_Pause_BtnClick: Level No 3", "n", ++i);
    analytics::shutdown();
}
BENCHMARK(BM_LogEventMemory);

void BM_LogEventToFile(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "aerolane-bench-XXXXXX").string();
    std::filesystem::path dir = mkdtemp(pattern.data());
    analytics::shutdown();
    analytics::configure({dir});
    analytics::setAnalyticsCollectionEnabled(true);
    int i = 0;
    for (auto _ : state)
        analytics::logEvent("GamePlay_Scene_Pause_BtnClick: Level No 3", "n", ++i);
    analytics::shutdown();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_LogEventToFile)->UseRealTime();

// One frame of a world whose ad service holds `range(0)` loading interstitials, two
// visible banners and a rewarded video on screen.
void BM_AdServiceFrame(benchmark::State& state) {
    engine::log::setLevel(engine::log::Level::Error);
    engine::registerEngineTypes();
    engine::World world;
    ads::initialize(world);
    ads::settings().loadSeconds = 1e9f; // keep them loading
    ads::settings().rewardedSeconds = 1e9f;
    std::vector<std::unique_ptr<ads::InterstitialAd>> loading;
    auto request = ads::AdRequest::Builder().addKeyword("game").build();
    for (int i = 0; i < state.range(0); ++i) {
        loading.push_back(std::make_unique<ads::InterstitialAd>("1234/" + std::to_string(i + 1)));
        loading.back()->loadAd(request);
    }
    ads::settings().loadSeconds = 0;
    ads::BannerView top("1234/9001", ads::AdSize::smartBanner(), ads::AdPosition::Top);
    ads::BannerView bottom("1234/9002", ads::AdSize::banner(), ads::AdPosition::Bottom);
    ads::RewardedAd video("1234/9003");
    top.loadAd(request);
    bottom.loadAd(request);
    video.loadAd(request);
    video.setShowAfterLoading(true);
    world.step(1.0f / 60);
    for (auto _ : state)
        world.step(1.0f / 60);
    if (!ads::fullScreenAd().showing) state.SkipWithError("the video is not on screen");
    loading.clear();
    ads::shutdown();
}
BENCHMARK(BM_AdServiceFrame)->Arg(0)->Arg(100);

} // namespace

BENCHMARK_MAIN();
