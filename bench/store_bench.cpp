// The key-value store: durable writes (one fsynced WAL commit each) and reads.
// The file store lives in a fresh directory under $TMPDIR (or /tmp): put it on the disk
// you want to measure.
#include <engine/store/store.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct FileStore {
    std::filesystem::path dir;
    std::unique_ptr<engine::KeyValueStore> store;
    FileStore() {
        std::string pattern = (std::filesystem::temp_directory_path() / "aerolane-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        store = std::move(engine::KeyValueStore::open(dir).store);
    }
    ~FileStore() {
        store.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_DurableSetInt(benchmark::State& state) {
    FileStore fs;
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(fs.store->setInt("Gold", ++i));
}
BENCHMARK(BM_DurableSetInt)->UseRealTime();

// About the size of a six-car save record's XML text.
void BM_DurableSetString3K(benchmark::State& state) {
    FileStore fs;
    std::string text(3000, 'x');
    int i = 0;
    for (auto _ : state) {
        text[size_t(i++ % 3000)] = 'y';
        benchmark::DoNotOptimize(fs.store->setString("SaveSelectorData", text));
    }
}
BENCHMARK(BM_DurableSetString3K)->UseRealTime();

void BM_GetInt(benchmark::State& state) {
    FileStore fs;
    for (int k = 0; k < 100; ++k)
        fs.store->setInt("Mission" + std::to_string(k) + "Levels", k);
    for (auto _ : state)
        benchmark::DoNotOptimize(fs.store->getInt("Mission42Levels"));
}
BENCHMARK(BM_GetInt);

void BM_GetIntAbsent(benchmark::State& state) {
    FileStore fs;
    for (auto _ : state)
        benchmark::DoNotOptimize(fs.store->getInt("UnlockedMissions", 1));
}
BENCHMARK(BM_GetIntAbsent);

void BM_GetString3K(benchmark::State& state) {
    FileStore fs;
    fs.store->setString("SaveSelectorData", std::string(3000, 'x'));
    for (auto _ : state)
        benchmark::DoNotOptimize(fs.store->getString("SaveSelectorData"));
}
BENCHMARK(BM_GetString3K);

} // namespace

// Opening a store: small (a real save) and 60 MB (a store grown by other tools). The
// integrity check runs only on stores up to KeyValueStore::kQuickCheckLimit, so opening
// stays bounded however large the file is.
void BM_Open(benchmark::State& state) {
    FileStore fs;
    const std::string value(1000, 'v');
    for (int64_t i = 0; i < state.range(0); ++i)
        fs.store->setString("key" + std::to_string(i), value);
    fs.store.reset();
    for (auto _ : state) {
        auto opened = engine::KeyValueStore::open(fs.dir);
        benchmark::DoNotOptimize(opened.store->getInt("Gold"));
    }
    state.counters["MB"] = double(std::filesystem::file_size(fs.dir / "store.db")) / (1 << 20);
}
BENCHMARK(BM_Open)->Arg(20)->Arg(14000)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
