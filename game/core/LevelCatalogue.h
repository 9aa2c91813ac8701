// The level catalogue: assets/data/levels.json, the one list of the game's levels. Every
// mission plays the levels it lists, in its order (mission 1 by day, 2 at night, 3 in the
// storm); everything that counts or lists levels reads it: the gameplay scene's set-ups
// (the "Levels" generator), Game_Controller::totalLevels, the level map's pages, the range
// of --level and --mission, the autopilot runs of ctest and the soak.
//
//   {"missions": 3,
//    "levels": ["levels/level1.json", "levels/level2.json", ...]}
//
// Level n is the nth file; a level file that says its "level" must say n. Adding a level is
// one file under assets/levels/ and one line here.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace levels {

// At most this many levels and missions (the level map pages through them ten at a time).
inline constexpr int kMaxLevels = 1000;
inline constexpr int kMaxMissions = 20;

struct Catalogue {
    int missions = 0;
    std::vector<std::string> files; // level n is files[n - 1], relative to the assets folder

    int count() const { return int(files.size()); }
};

// assets/data/levels.json of an assets folder.
std::filesystem::path catalogueFile(const std::filesystem::path& assetsRoot);
// Reads and checks a catalogue; false with a message naming the file and the entry at fault
// (`out` is left as it was).
bool read(const std::filesystem::path& assetsRoot, Catalogue& out, std::string& error);

// Reads the catalogue of `assetsRoot` into the run's engine context; a bad or missing one
// leaves the run without levels (and says why in `error`).
bool load(const std::filesystem::path& assetsRoot, std::string& error);
// The run's catalogue: empty until load() read one.
const Catalogue& catalogue();
int count();

// A level description standing in for level n of this run (the editor's test drive, a level
// checked before it is saved): n from 1 to count() + 1, one past the end adding a level to
// the run's catalogue (as levels/levelN.json). The "Levels" generator builds it in place of
// the file. False with a message when n is out of range.
bool setStandIn(int n, const nlohmann::json& description, std::string& error);
// Level n's stand-in, or null.
const nlohmann::json* standIn(int n);
// A catalogue read from disk with this run's stand-ins applied (a level added past the end).
void applyStandIns(Catalogue& catalogue);

} // namespace levels
