// The save record: SetData (XML text + one durable store write) and reading the text back.
// Goals: SetData under 2 ms, parsing the authored six-car record under 50 us.
// The file store lives in a fresh directory under $TMPDIR (or /tmp).
#include "core/SelectorData.h"

#include <engine/store/prefs.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

SelectorData authored() {
    std::ifstream in(std::string(AEROLANE_SOURCE_DIR) + "/assets/data/selector_data.json");
    SelectorData d;
    std::string error;
    if (!in || !selectorDataFromJson(nlohmann::json::parse(in, nullptr, false), d, error)) std::abort();
    return d;
}

void BM_SetData(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "aerolane-bench-XXXXXX").string();
    std::filesystem::path dir = mkdtemp(pattern.data());
    auto opened = engine::KeyValueStore::open(dir);
    if (!opened) std::abort();
    engine::setPrefs(opened.store.get());
    SelectorData d = authored();
    for (auto _ : state) {
        ++d.Save.Coins; // a coin change, as after a level
        d.SetData();
    }
    engine::setPrefs(nullptr);
    opened.store.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SetData)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SelectorSaveToXml(benchmark::State& state) {
    SelectorSave s = authored().Save;
    for (auto _ : state)
        benchmark::DoNotOptimize(selectorSaveToXml(s));
}
BENCHMARK(BM_SelectorSaveToXml);

void BM_SelectorSaveFromXml(benchmark::State& state) {
    std::string xml = selectorSaveToXml(authored().Save);
    state.SetLabel(std::to_string(xml.size()) + " bytes");
    for (auto _ : state)
        benchmark::DoNotOptimize(selectorSaveFromXml(xml));
}
BENCHMARK(BM_SelectorSaveFromXml);

} // namespace

BENCHMARK_MAIN();
