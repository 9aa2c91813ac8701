// The application: command line, data and asset folders, the frame loop (headless with a
// fixed frame delta, or real time through a platform back-end), screenshots, the QA
// scenario runner, and exit codes.
//
// Exit codes: 0 done, 1 a script expectation failed (or the game reported a failure),
// 2 bad command line or script line, 3 a scene failed to load.
#pragma once

#include <engine/app/frame_times.h>
#include <engine/scene/scene_file.h>
#include <engine/scene/world.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The longest scenario script read (far beyond any real one).
inline constexpr std::uintmax_t kMaxScriptBytes = 1u << 20;
// The ranges of a run's length, the same for the command line (--seconds, --at, --frames)
// and for scripts (seconds, until ..., frames): far beyond any real run, small enough that
// a typo ("1e30") is an error rather than a run that never ends or wraps.
inline constexpr double kMaxRunSeconds = 1e6;
inline constexpr long long kMaxRunFrames = 1'000'000'000;

struct AppOptions {
    bool headless = false;
    int frames = -1;    // stop after this many frames (-1: no limit)
    float seconds = -1; // stop after this much game-loop time (-1: no limit)
    std::string scene;  // first scene (default: build index 0)
    std::filesystem::path dataDir;
    uint64_t seed = 1;
    std::string script;      // QA scenario file: a regular file or a pipe, up to kMaxScriptBytes
    std::string scriptText;  // its text, read once while parsing (so --script <(...) works)
    bool scriptRead = false; // scriptText holds the text of `script`
    int windowWidth = 1280, windowHeight = 720;
    bool windowSizeGiven = false; // --window: this size, not the one remembered from last time
    bool fullscreen = false;      // --fullscreen
    bool windowed = false;        // --windowed: ignore the remembered fullscreen choice
    std::string screenshot;       // PNG path
    float screenshotAt = 0;       // seconds of loop time
    std::string logFile;          // --log-file; empty: defaultLogFile() for a played run (below)
    // False while a recorded run plays back (engine/replay): the window's keys and pointer
    // still reach input::global() (the player reads them to stop), but the platform routes
    // no pointer to the UI.
    bool platformInput = true;
};

class Application;

// The manual page printed by --man-page (roff, man(7)): NAME and SYNOPSIS from the program's
// name and commands, DESCRIPTION, OPTIONS from the same table as --help (so the two never
// disagree), COMMANDS, then the program's own sections (ENVIRONMENT, FILES, EXIT STATUS...).
// Texts are plain UTF-8: the page escapes whatever roff would read as markup.
struct ManualPage {
    // One paragraph, or with a tag an indented paragraph under the tag (an environment
    // variable, a file, an exit status).
    struct Entry {
        std::string tag;
        std::string text;
    };
    struct Section {
        std::string title; // "ENVIRONMENT"
        std::vector<Entry> entries;
    };
    int section = 6;     // 6: games
    std::string summary; // after the name on the NAME line: "sky-stunt driving game"
    std::vector<Entry> description;
    std::vector<Section> sections;
};

// The desktop back-end (window, input, rendering, audio). Headless runs have none.
class Platform {
  public:
    virtual ~Platform() = default;
    virtual bool open(Application& app, std::string& error) = 0;
    // Reads pending input; false when the user asked to quit.
    virtual bool processEvents(Application& app) = 0;
    // Draws the frame. With a screenshot path, the frame is also written there as a PNG
    // (false with an error when it cannot be).
    virtual bool render(Application& app, const std::string& screenshotPath, std::string& error) = 0;
    // Wall-clock seconds (monotonic).
    virtual double seconds() = 0;
    // False while the window has lost focus (the game pauses).
    virtual bool hasFocus() const { return true; }
    // False while the window cannot be seen (minimised or hidden): nothing is drawn and the
    // game holds still; the loop sleeps in waitForEvents between frames.
    virtual bool isVisible() const { return true; }
    // Sleeps until an event arrives or `seconds` pass (a hidden window's frame).
    virtual void waitForEvents(double /*seconds*/) {}
    // Runs `frame` until it returns false. A browser cannot be held in a loop: its platform
    // calls `frame` once per animation frame instead and does not return (platform/web).
    virtual void runFrames(const std::function<bool()>& frame) {
        while (frame()) {
        }
    }
    virtual void close() {}
};

class Application {
  public:
    explicit Application(std::string programName);
    ~Application();

    // ---- command line
    // An option taking a value ("--level", "N"); the handler returns false with an error.
    void addOption(const std::string& name, const std::string& valueName, const std::string& help,
                   std::function<bool(const std::string& value, std::string& error)> handler);
    void addFlag(const std::string& name, const std::string& help, std::function<void()> handler);
    // A first word that runs a command instead of the game ("store ...").
    void addCommand(const std::string& name, const std::string& help,
                    std::function<int(const std::vector<std::string>& args)> handler);
    // "0.1": printed by --version ("aerolane 0.1") and on the manual page.
    void setVersion(std::string version) { mVersion = std::move(version); }
    const std::string& version() const { return mVersion; }
    void setManual(ManualPage page) { mManual = std::move(page); }
    // The manual page in roff, as --man-page prints it.
    std::string manPage() const;
    // Parses the command line. Returns an exit code when the program should stop now
    // (--help, --version or --man-page printed: 0; bad option: 2, one line on stderr),
    // nothing to go on.
    std::optional<int> parse(int argc, char** argv);
    const AppOptions& options() const { return mOptions; }
    AppOptions& options() { return mOptions; }
    // The log file this run should keep (the program opens it with log::openFile): --log-file,
    // else defaultLogFile() for a played run, else none (empty).
    std::filesystem::path logFile() const;
    // A command chosen on the command line; run it with runCommand().
    bool hasCommand() const { return mCommand != nullptr; }
    int runCommand();

    // ---- folders
    // Authored assets (scenes, levels, data) and generated media (sounds, sprites).
    const std::filesystem::path& assetsDir() const { return mAssetsDir; }
    const std::filesystem::path& generatedDir() const { return mGeneratedDir; }
    void setAssetsDir(std::filesystem::path p) { mAssetsDir = std::move(p); }

    // ---- running
    World& world() { return *mWorld; }
    JsonSceneLoader& loader() { return *mLoader; }
    void setPlatform(std::unique_ptr<Platform> platform) { mPlatform = std::move(platform); }
    Platform* platform() { return mPlatform.get(); }
    // Called once the world exists and before the first scene loads (systems, assets).
    void onStartup(std::function<bool(Application&, std::string& error)> fn) {
        mStartup.push_back(std::move(fn));
    }
    // Called after every frame (after rendering).
    void onFrame(std::function<void(Application&)> fn) { mFrameHooks.push_back(std::move(fn)); }
    // Called in every frame that steps the world, after the frame's input arrived (window
    // events, or a script's commands since the last frame) and just before the step, with
    // the real seconds the step is given; a hook may change them (a replay gives the
    // recorded ones). Frames that do not step (the window is in the background) skip it.
    void onBeforeStep(std::function<void(Application&, float& deltaSeconds)> fn) {
        mBeforeStep.push_back(std::move(fn));
    }
    // Called once when the frames end (the loop stopped or the script ended), before the
    // world's components hear onApplicationQuit.
    void onRunEnd(std::function<void(Application&)> fn) { mRunEnd.push_back(std::move(fn)); }
    // True while the world steps (from the first before-step hook to the end of the step).
    bool stepping() const { return mStepping; }
    // Runs QA scripts (--script); set by the program (the runner lives in engine/qa).
    void setScriptRunner(std::function<int(Application&, const std::string& file)> runner) {
        mScriptRunner = std::move(runner);
    }
    // Runs the program until a limit, a quit request or the end of the script.
    int run();
    // Runs one frame (the scenario runner drives frames through this).
    void frame();
    // Stops the loop after the current frame with this exit code (the first request wins).
    void requestQuit(int exitCode);
    bool quitRequested() const { return mQuit; }
    int exitCode() const { return mExitCode; }
    // Seconds of loop time so far (frame deltas summed, unscaled).
    double loopSeconds() const { return mLoopSeconds; }
    // Frame delta of headless runs.
    static constexpr float kHeadlessDelta = 1.0f / 60.0f;
    // How long a frame of a hidden window sleeps at most (seconds): ten quiet frames a second
    // keep the window answering (a click on its taskbar entry, a quit) at almost no cost.
    static constexpr double kHiddenFrameSeconds = 0.1;
    // Windowed frames step the world by whole multiples of this (real seconds); what is left
    // over goes to the next frame, so game time keeps pace with the clock. A run's frame
    // times then take few values, and its recording stays small.
    static constexpr double kFrameTick = 1.0 / 1000.0;

  private:
    struct Option;
    std::string usage() const;
    bool setupWorld(std::string& error);

    std::string mProgram;
    std::string mVersion = "0";
    ManualPage mManual;
    AppOptions mOptions;
    std::vector<Option> mOptionTable;
    struct Command {
        std::string name, help;
        std::function<int(const std::vector<std::string>&)> handler;
    };
    std::vector<Command> mCommands;
    const Command* mCommand = nullptr;
    std::vector<std::string> mCommandArgs;
    std::filesystem::path mAssetsDir, mGeneratedDir;
    std::unique_ptr<World> mWorld;
    std::unique_ptr<JsonSceneLoader> mLoader;
    std::unique_ptr<Platform> mPlatform;
    std::vector<std::function<bool(Application&, std::string&)>> mStartup;
    std::vector<std::function<void(Application&)>> mFrameHooks;
    std::vector<std::function<void(Application&, float&)>> mBeforeStep;
    std::vector<std::function<void(Application&)>> mRunEnd;
    bool mStepping = false;
    double mClockCarry = 0; // seconds of the clock not yet given to a frame (under a tick)
    std::function<int(Application&, const std::string&)> mScriptRunner;
    bool mQuit = false;
    int mExitCode = 0;
    double mLoopSeconds = 0;
    double mLastClock = -1;
    uint64_t mFrames = 0;
    FrameTimes mFrameTimes; // windowed runs: wall-clock time between frames
    bool mScreenshotTaken = false;
    bool mHadFocus = true;
};

// The default data directory: $AEROLANE_DATA_DIR, else $XDG_DATA_HOME/aerolane, else
// ~/.local/share/aerolane.
std::filesystem::path defaultDataDir();
// Where a played run keeps its log: $XDG_STATE_HOME/aerolane/aerolane.log, else
// ~/.local/state/aerolane/aerolane.log (rotated at each start, the last three kept). Runs
// with --headless or --screenshot keep none unless --log-file names one: they are tests and
// tools, and would rotate away the log of the player's last session. None in a browser: the
// lines go to the page's console.
std::filesystem::path defaultLogFile();
// Milliseconds since this process started (the kernel's start time, to its 10 ms ticks);
// negative when unknown. The desktop platform logs it for the first frame shown.
double millisecondsSinceProcessStart();

} // namespace engine
