// Fuzz target for the data-file loaders: level descriptions (the "Level" generator), scene
// files and prefab nodes. The first byte picks the loader, the rest is the file's text.
// Whatever the text, a load either succeeds or returns one error; it never crashes, hangs
// or throws. Each input gets a fresh world over the shipped assets, so scene nodes can name
// the real prefabs, components and assets.
#include "common/Strings.h"
#include "game_setup.h"
#include "track/LevelBuilder.h"
#include <nlohmann/json.hpp>

#include <engine/core/log.h>
#include <engine/scene/assets.h>
#include <engine/scene/data_file.h>
#include <engine/scene/scene_file.h>
#include <engine/scene/world.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#if !defined(AEROLANE_ASSETS_DIR) || !defined(AEROLANE_GENERATED_DIR)
#error "AEROLANE_ASSETS_DIR and AEROLANE_GENERATED_DIR name the asset folders"
#endif

namespace {

// AEROLANE_FUZZ_VERBOSE=1 prints each input's outcome (for looking at a corpus by hand).
void report(const char* what, const std::string& error) {
    static const bool verbose = std::getenv("AEROLANE_FUZZ_VERBOSE") != nullptr;
    if (verbose) std::fprintf(stderr, "%s: %s\n", what, error.empty() ? "loaded" : error.c_str());
}

void loadLevel(std::string_view text) {
    // Hints name texts of the shipped strings table, as in the game.
    static const bool tableLoaded = [] {
        std::string error;
        return strings::load(AEROLANE_ASSETS_DIR, error);
    }();
    (void)tableLoaded;
    level::Json description, node;
    std::string error;
    if (!engine::parseDataText(text, "level.json", description, error)) return report("level", error);
    bool built = level::build(description, node, error);
    report("level", error);
    if (!built && error.empty()) {
        std::fprintf(stderr, "a refused level gave no error\n");
        std::abort();
    }
}

void loadScene(std::string_view text) {
    engine::reflect::Json doc;
    std::string error;
    if (!engine::parseDataText(text, "scene.json", doc, error)) return report("scene", error);
    // A scene file's objects, or a prefab's single node.
    engine::reflect::Json nodes = doc.is_object() && doc.contains("objects") ? doc["objects"] : doc;
    engine::World world;
    engine::JsonSceneLoader loader(AEROLANE_ASSETS_DIR);
    setupGameWorld(world, loader, AEROLANE_ASSETS_DIR, AEROLANE_GENERATED_DIR);
    world.assets().setRoot(AEROLANE_ASSETS_DIR);
    std::string manifestError;
    world.assets().loadManifest(manifestError);
    bool built = loader.buildNow(world, nodes, nullptr, "scene.json", error);
    report("scene", error);
    if (!built && error.empty()) {
        std::fprintf(stderr, "a refused scene gave no error\n");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool quiet = [] {
        engine::log::setStderrEnabled(false);
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0)
        loadLevel(text);
    else
        loadScene(text);
    return 0;
}
