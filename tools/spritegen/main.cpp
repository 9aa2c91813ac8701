// spritegen: draws the game's interface sprites and writes them with their manifest.
//
//   spritegen <output-dir> [--sheet <contact-sheet.png>]
//
// Writes <name>.png per sprite and sprites.json (name -> file, size, 9-slice border).
// Deterministic: the same build writes the same bytes.
#include "sprites.h"

#include <nlohmann/json.hpp>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

bool writePng(const std::filesystem::path& path, const spritegen::Canvas& c) {
    // The buffer holds straight-alpha RGBA rows with no padding, so the stride passed below is
    // exactly width * 4 bytes.
    std::vector<std::uint8_t> px = c.rgba8();
    return stbi_write_png(path.string().c_str(), c.width(), c.height(), 4, px.data(), c.width() * 4) != 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: spritegen <output-dir> [--sheet <file.png>]\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    std::filesystem::path sheet;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        // A trailing --sheet with no path after it fails this test and is reported as an unknown
        // argument.
        if (arg == "--sheet" && i + 1 < argc) {
            sheet = argv[++i];
        } else {
            std::fprintf(stderr, "spritegen: unknown argument '%s'\n", arg.c_str());
            return 2;
        }
    }
    std::error_code ec;
    // With the error_code overload a directory that already exists is no error, so a rerun writes
    // into the same place.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "spritegen: cannot create '%s': %s\n", dir.string().c_str(),
                     ec.message().c_str());
        return 1;
    }

    const std::vector<spritegen::SpriteRecipe>& recipes = spritegen::sprites();
    // Canvas has no default constructor, hence the 1x1 fillers. Sizing the vector up front gives
    // each recipe its own slot, so workers can assign without a lock.
    std::vector<spritegen::Canvas> pictures(recipes.size(), spritegen::Canvas(1, 1));
    std::atomic<std::size_t> next{0};
    std::atomic<bool> ok{true};
    auto worker = [&] {
        // The atomic increment hands each index to one worker. With 3 recipes and 2 workers,
        // indices 0 to 2 get drawn, and 3 and 4 end the two loops. Recipes are drawn concurrently,
        // so their draw functions must not change shared state.
        for (std::size_t i; (i = next++) < recipes.size();) {
            pictures[i] = spritegen::render(recipes[i]);
            if (!writePng(dir / (recipes[i].name + ".png"), pictures[i])) {
                std::fprintf(stderr, "spritegen: cannot write '%s.png'\n", recipes[i].name.c_str());
                // One failed file doesn't stop the rest; it only turns the exit code into 1.
                ok = false;
            }
        }
    };
    // hardware_concurrency() may return 0 when the count is unknown; the lower bound still leaves
    // one worker.
    std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < threads; ++t)
        pool.emplace_back(worker);
    // Joining must come before the contact sheet, which reads every picture.
    for (std::thread& t : pool)
        t.join();

    // ordered_json keeps insertion order, so entries follow the recipe list, whichever thread
    // finished first.
    nlohmann::ordered_json list = nlohmann::ordered_json::object();
    for (const spritegen::SpriteRecipe& s : recipes) {
        nlohmann::ordered_json entry = {
            {"file", s.name + ".png"}, {"width", s.width}, {"height", s.height}, {"group", s.group}};
        // Readers must treat "border" as optional.
        if (s.border.any()) entry["border"] = {s.border.left, s.border.top, s.border.right, s.border.bottom};
        list[s.name] = entry;
    }
    nlohmann::ordered_json manifest = {{"borderOrder", "left, top, right, bottom (pixels)"},
                                       {"sprites", list}};
    std::string text = manifest.dump(2) + "\n";
    std::ofstream out(dir / "sprites.json", std::ios::trunc);
    out << text;
    if (!out) {
        std::fprintf(stderr, "spritegen: cannot write sprites.json\n");
        ok = false;
    }
    if (!sheet.empty() && !writePng(sheet, spritegen::contactSheet(recipes, pictures))) {
        std::fprintf(stderr, "spritegen: cannot write '%s'\n", sheet.string().c_str());
        ok = false;
    }
    return ok ? 0 : 1;
}
