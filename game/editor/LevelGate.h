// The save gate of a level: before a level file is written, the autopilot must win the level
// with every car in every mission with at least a fifth of the countdown left. Each run is a
// child process of the game program (`--headless --level-file F --car K --mission M
// --autopilot`), several at once; a run reports one line (see main.cpp), read back here.
//
//   editor::Gate gate(description, options);
//   while (!gate.poll()) wait a little;          // or editor::runGate(...) for a blocking run
//   gate.report().passed()
//
// A level that fails is kept as a draft beside its file (levelN.draft.json), never over it;
// saveLevel does both.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace editor {

using Json = nlohmann::json;

// The share of the countdown a winning run must have left.
inline constexpr double kMinShareLeft = 0.2;

// One car in one mission.
struct GateRun {
    int car = 1, mission = 1;
    bool finished = false; // the child has ended and its line was read (or it failed to report)
    bool won = false;
    float seconds = 0;   // game time the run took
    float left = 0;      // seconds of countdown left at the end
    float countdown = 0; // seconds the countdown started with
    int piece = -1;      // where the car was: index into the level's "track" (-1: the start pad)
    std::string line;    // what the child printed, or why it gave no result

    // Won with at least kMinShareLeft of the countdown left.
    bool passed() const { return won && countdown > 0 && left >= kMinShareLeft * countdown; }
    // "car 2, mission 3: won, 24.3 of 72 s left (34 %)" / "... lost at track[10] after 23.0 s".
    std::string describe() const;
};

struct GateReport {
    std::vector<GateRun> runs; // by car, then mission

    bool passed() const;
    int done() const;
    int failures() const;
    // One line: "passes: 18 of 18 runs won with at least 20 % of the countdown left" or
    // "refused: 3 of 18 runs ...".
    std::string summary() const;
};

struct GateOptions {
    std::filesystem::path program; // the game program; empty: this process's own
    int jobs = 4;                  // child processes at once
    std::vector<int> cars{1, 2, 3, 4, 5, 6};
    int missions = 3;
};

// Reads one autopilot result line into `run` (car, mission untouched). False when it is none.
bool parseResultLine(const std::string& line, GateRun& run);

// The gate over one level description, running its children in the background.
class Gate {
  public:
    Gate(const Json& description, GateOptions options);
    ~Gate(); // ends and reaps any child still running
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    // Starts children up to the job limit and collects the ended ones; never blocks. True
    // once every run is finished (at once when the gate could not start: see error()).
    bool poll();
    const GateReport& report() const { return mReport; }
    // Why the gate could not run at all (no temporary folder, the program would not start).
    const std::string& error() const { return mError; }

  private:
    struct Child {
        int pid = -1;
        size_t run = 0;
    };
    bool startRun(size_t index);
    void collect(Child& c, int status);

    GateOptions mOptions;
    GateReport mReport;
    std::filesystem::path mDir; // the candidate file and each run's output and save folder
    std::vector<Child> mChildren;
    size_t mNext = 0;
    std::string mError;
};

// Runs a gate to its end, calling `progress` after each run that finishes.
GateReport runGate(const Json& description, const GateOptions& options, std::string& error,
                   const std::function<void(const GateReport&, const GateRun&)>& progress = {});

// The draft beside a level file: levels/level4.json -> levels/level4.draft.json.
std::filesystem::path draftFile(const std::filesystem::path& levelFile);

// The level description as the level files are written: the level's keys one a line and each
// piece of the track on a line of its own, keys in the order the format lists them.
std::string formatLevel(const Json& description);
// Writes `text` to `file` through a temporary file beside it (the old file stays whole until
// the new one is complete). False with a message.
bool writeFileAtomically(const std::filesystem::path& file, const std::string& text, std::string& error);

struct SaveResult {
    bool saved = false;            // the level file was written
    std::filesystem::path written; // the level file, or the draft
    GateReport report;
    std::string error; // the level's own error (it does not load), or why nothing could be written
};

// Checks the level (it must load; hints against the strings table loaded, strings::load), runs the gate, and
// writes `levelFile` when it passes (and removes its draft); otherwise writes the draft beside it and leaves
// `levelFile` as it was.
SaveResult saveLevel(const Json& description, const std::filesystem::path& levelFile,
                     const GateOptions& options,
                     const std::function<void(const GateReport&, const GateRun&)>& progress = {});

// What saveLevel does once the gate has run (or the level failed to load, `error`): the level
// file when `report` passed and there is no error, else the draft.
SaveResult commitSave(const Json& description, const std::filesystem::path& levelFile,
                      const GateReport& report, const std::string& error);

// Adds "levels/levelN.json" as level N of the catalogue of `assetsRoot` (N must be one past its
// last). Nothing to do when it lists it already.
bool addToCatalogue(const std::filesystem::path& assetsRoot, int n, std::string& error);

} // namespace editor
