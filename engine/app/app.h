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

struct AppOptions {
    bool headless = false;
    int frames = -1;    // stop after this many frames (-1: no limit)
    float seconds = -1; // stop after this much game-loop time (-1: no limit)
    std::string scene;  // first scene (default: build index 0)
    std::filesystem::path dataDir;
    uint64_t seed = 1;
    std::string script;     // QA scenario file
    std::string scriptText; // its text, read once while parsing (so --script <(...) works)
    int windowWidth = 1280, windowHeight = 720;
    bool fullscreen = false; // --fullscreen
    bool windowed = false;   // --windowed: ignore the remembered fullscreen choice
    std::string screenshot;  // PNG path
    float screenshotAt = 0;  // seconds of loop time
};

class Application;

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
    // Parses the command line. Returns an exit code when the program should stop now
    // (--help printed: 0; bad option: 2, one line on stderr), nothing to go on.
    std::optional<int> parse(int argc, char** argv);
    const AppOptions& options() const { return mOptions; }
    AppOptions& options() { return mOptions; }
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

  private:
    struct Option;
    std::string usage() const;
    bool setupWorld(std::string& error);

    std::string mProgram;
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
    std::function<int(Application&, const std::string&)> mScriptRunner;
    bool mQuit = false;
    int mExitCode = 0;
    double mLoopSeconds = 0;
    double mLastClock = -1;
    uint64_t mFrames = 0;
    FrameTimes mFrameTimes; // windowed runs: wall-clock time between frames
    bool mScreenshotTaken = false;
};

// The default data directory: $AEROLANE_DATA_DIR, else $XDG_DATA_HOME/aerolane, else
// ~/.local/share/aerolane.
std::filesystem::path defaultDataDir();
// Milliseconds since this process started (the kernel's start time, to its 10 ms ticks);
// negative when unknown. The desktop platform logs it for the first frame shown.
double millisecondsSinceProcessStart();

} // namespace engine
