// synth: writes the game's sound clips and their manifest.
//
//   synth <output-dir> [--only <name>]...
//
// Writes one 16-bit 44.1 kHz WAV per clip name and clips.json (name -> file, length, loop).
// The output depends on nothing but this program: the same build writes the same bytes.
#include "catalogue.h"

#include <engine/audio/pcm.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Replaces an existing file. A failed open leaves the stream in a failed state and the write then
// does nothing, so the one test at the end reports both cases.
bool writeFile(const std::filesystem::path& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    return bool(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: synth <output-dir> [--only <name>]...\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    std::vector<std::string> only;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        // A trailing --only without a name fails this test and is reported as an unknown argument.
        if (arg == "--only" && i + 1 < argc) {
            only.push_back(argv[++i]);
        } else {
            std::fprintf(stderr, "synth: unknown argument '%s'\n", arg.c_str());
            return 2;
        }
    }
    std::error_code ec;
    // The error_code overload reports failure without throwing; a directory that already exists is
    // no error.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "synth: cannot create '%s': %s\n", dir.string().c_str(), ec.message().c_str());
        return 1;
    }

    // Holds addresses of catalogue entries, which must stay valid until the manifest is built.
    std::vector<const synth::ClipSpec*> jobs;
    for (const synth::ClipSpec& c : synth::catalogue())
        if (only.empty() || std::find(only.begin(), only.end(), c.name) != only.end()) jobs.push_back(&c);
    // Names are checked before rendering starts, so a typo ends the run without writing a clip.
    for (const std::string& name : only)
        if (!synth::findClip(name)) {
            std::fprintf(stderr, "synth: no clip named '%s'\n", name.c_str());
            return 2;
        }

    // Longest first (the music), so the threads finish together.
    std::vector<std::size_t> order(jobs.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Only the index list is sorted. jobs and results keep catalogue order, so scheduling does not
    // affect the manifest.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return jobs[a]->name.starts_with("music") && !jobs[b]->name.starts_with("music");
    });
    // Sized before the threads start, with one slot per job. No two workers write the same slot,
    // so no lock is needed.
    std::vector<engine::audio::Pcm> results(jobs.size());
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        // The atomic increment hands out an index once; a worker stops when it draws one past the
        // end.
        for (std::size_t k; (k = next++) < order.size();)
            results[order[k]] = synth::toPcm(jobs[order[k]]->render());
    };
    // hardware_concurrency may return 0 when unknown, which becomes 1; 16 becomes 8.
    std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < threads; ++t)
        pool.emplace_back(worker);
    // Joining must come before results is read below.
    for (std::thread& t : pool)
        t.join();

    // The ordered type keeps insertion order, so the entries follow the catalogue.
    nlohmann::ordered_json clips = nlohmann::ordered_json::object();
    bool ok = true;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const synth::ClipSpec& c = *jobs[i];
        std::vector<std::uint8_t> wav = engine::audio::encodeWav(results[i]);
        // An alias gets its own file with the same bytes, and the clip is encoded once for all its
        // names.
        std::vector<std::string> names = {c.name};
        names.insert(names.end(), c.aliases.begin(), c.aliases.end());
        for (const std::string& name : names) {
            std::string file = name + ".wav";
            if (!writeFile(dir / file, wav.data(), wav.size())) {
                std::fprintf(stderr, "synth: cannot write '%s'\n", (dir / file).string().c_str());
                // A failed name is left out of the manifest while the rest are still written; the
                // exit code becomes 1.
                ok = false;
                continue;
            }
            clips[name] = {{"file", file},
                           {"seconds", std::round(results[i].seconds() * 1000.0) / 1000.0},
                           {"channels", results[i].channels},
                           {"loop", c.loop},
                           {"use", c.use}};
        }
    }
    // A partial run leaves clips.json alone, as it would otherwise list just the chosen clips.
    if (only.empty()) {
        nlohmann::ordered_json manifest = {{"sampleRate", synth::kRate}, {"clips", clips}};
        std::string text = manifest.dump(2) + "\n";
        if (!writeFile(dir / "clips.json", text.data(), text.size())) {
            std::fprintf(stderr, "synth: cannot write clips.json\n");
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
