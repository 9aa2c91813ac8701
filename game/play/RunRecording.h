// Recordings of level attempts, and their playback (`aerolane --replay FILE`).
//
// An attempt is one load of the gameplay scene: it starts as the scene switches in and ends
// when the level is decided and settled (won: the completion panel has paid the reward and
// shows its buttons; lost: the level is failed), when the scene is left (home, restart, the
// extra chance's reload) or when the program quits. Its recording holds:
//   - where it started: the game's version and data fingerprint, level, mission, car and
//     paint, checkpoint, the selections of the game controller, the whole store (less the
//     ghosts), the world's time and random state, the UI's screen size, who drove (the
//     player, or the autopilot, which drives again on playback), and the run's count of
//     level ends (it decides the interstitials);
//   - what drove it, frame by frame (engine/replay);
//   - how it ended: the reason, the frames, the stopwatch, the coins, the countdown left,
//     the car's place and a hash of the whole scene's state to the bit.
// A playback starts the game in the gameplay scene from that state in a store of its own
// (the player's saves are never read or changed), feeds the frames and compares the end.
// A recording of another version or other game data is refused: it would drift.
#pragma once

#include <engine/app/app.h>
#include <engine/replay/replay.h>
#include <engine/scene/world.h>
#include <engine/ui/ui.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace runs {

// "0.1 (build 1a2b3c4d5e6f)": the program's version and the commit it was built from.
std::string gameVersion();
// A hash of the data the game's simulation reads (levels, scenes, prefabs, the car,
// particle and save-record data) under `assetsDir`.
std::string contentFingerprint(const std::filesystem::path& assetsDir);

// The outcome of an attempt, as recorded and as compared.
struct Outcome {
    std::string end; // "won", "lost", "left" or "quit"
    uint64_t frames = 0;
    float seconds = 0;       // the level stopwatch
    int coins = 0;           // the save record's coins
    float countdownLeft = 0; // seconds
    engine::Vec3 carPosition;
    std::string hash; // 16 hex digits
    bool operator==(const Outcome&) const = default;
};
// The differences between what was recorded and what a playback gave, one phrase each
// ("the stopwatch 32.9 s, recorded 33.1 s"); empty when they match.
std::string describeDifferences(const Outcome& recorded, const Outcome& played);

} // namespace runs

// Records every attempt and, in a playback, plays one. One per run of the program, made
// before the run's frames start (it hooks into the application) and added to its world
// as a system once that exists.
class RunRecorder : public engine::WorldSystem {
  public:
    struct Options {
        bool autopilot = false; // the autopilot drives the attempts
        std::string recordTo;   // write every finished attempt here (a later one replaces it)
        std::filesystem::path dataDir;
    };
    RunRecorder(engine::Application& app, Options options);
    ~RunRecorder() override;

    // The recorder of the running program, or null.
    static RunRecorder* current();

    // ---- playback
    // Reads `file` for playing back; false with one line saying why (an unreadable or
    // damaged file, another version or other data).
    bool loadReplay(const std::filesystem::path& file, std::string& error);
    bool replaying() const { return mReplay != nullptr; }
    // What the replay needs of the program's options (first scene, seed, window size, no
    // live input, the autopilot); call after loadReplay and before the run starts.
    void configure(engine::AppOptions& options, bool& autopilot) const;
    // The replay's start state, into a fresh world and its in-memory store: call first in
    // the start-up hooks (the world exists, the game's set-up has not run).
    void restoreStoreAndTime(engine::World& world) const;
    // The selections and counters the game's set-up reads: call after the game's set-up.
    void restoreSelections(engine::World& world) const;

    // After the world's systems exist: the UI's routed events are recorded (or fed).
    void attachUi(engine::ui::UiSystem& ui);
    // Called after every frame: ends the attempt when it is decided or the playback's
    // frames ran out.
    void afterFrame();
    // Called when the run's frames end: an attempt still going ends as "quit".
    void runEnded();

    // ---- the last finished attempt (the end panels' "Save replay")
    bool hasFinished() const { return mFinished.has_value(); }
    // Writes it to `<data dir>/replays/`; the file's path, or nothing with `error`.
    std::optional<std::filesystem::path> saveFinished(std::string& error) const;

    // ---- WorldSystem
    void sceneSwitching(engine::World& world, const std::string& scene) override;
    void beforeSceneUnload(engine::World& world) override;

  private:
    struct Replay;
    void beginAttempt(engine::World& world);
    void endAttempt(const std::string& end);
    runs::Outcome outcome(const std::string& end) const;

    engine::Application& mApp;
    Options mOptions;
    std::unique_ptr<engine::replay::TapeRecorder> mRecorder;
    std::unique_ptr<Replay> mReplay;
    bool mInAttempt = false;
    uint64_t mAttemptStartFrame = 0;
    std::string mMeta; // the attempt's start, as JSON
    std::optional<engine::replay::Recording> mFinished;
    engine::World* mWorld = nullptr;
};

class LocalizedText;

// The end panels' "SAVE REPLAY": writes the attempt that just ended to the data folder's
// replays/ (the label then says "REPLAY SAVED", or "NOT SAVED" with the reason in the log).
class SaveReplayButton : public engine::Component {
  public:
    engine::Ref<engine::ui::Button> button; // no longer pressable once saved
    engine::Ref<LocalizedText> label;

    void onEnable() override;
    void SaveReplay();
    std::string savedTo; // the file last written (for tests and scripts)
};
