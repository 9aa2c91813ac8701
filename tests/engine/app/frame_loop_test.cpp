// The windowed frame loop against a scripted platform: what is drawn, stepped and slept
// while the window is in the background or out of sight.
#include <engine/app/app.h>
#include <engine/core/log.h>
#include <engine/os/os.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The window's state frame by frame (from the frame given on), and what the loop did.
struct Script {
    struct Change {
        int frame;
        bool focus, visible;
    };
    std::vector<Change> changes;
    int renders = 0, waits = 0;
};

// Plays a Script; the application owns (and deletes) it, the test keeps the Script.
struct ScriptedPlatform : engine::Platform {
    explicit ScriptedPlatform(Script& s) : script(s) {}
    Script& script;
    int frame = 0;
    bool focus = true, visible = true;
    double clock = 0;

    bool open(engine::Application&, std::string&) override { return true; }
    bool processEvents(engine::Application&) override {
        for (const Script::Change& c : script.changes)
            if (c.frame == frame) {
                focus = c.focus;
                visible = c.visible;
            }
        ++frame;
        clock += 1.0 / 60.0;
        return true;
    }
    bool render(engine::Application&, const std::string&, std::string&) override {
        ++script.renders;
        return true;
    }
    double seconds() override { return clock; }
    bool hasFocus() const override { return focus; }
    bool isVisible() const override { return visible; }
    void waitForEvents(double) override { ++script.waits; }
};

struct Loop : ::testing::Test {
    Loop() {
        std::string pattern = (fs::temp_directory_path() / "aerolane-loop-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        fs::create_directories(dir / "scenes");
        std::ofstream(dir / "scenes" / "build.json") << R"({"scenes": ["Play"]})";
        std::ofstream(dir / "scenes" / "Play.json") << R"({"objects": [{"name": "Road"}]})";
        engine::log::setStderrEnabled(false);
    }
    ~Loop() override {
        engine::log::setStderrEnabled(true);
        fs::remove_all(dir);
    }
    // Runs `frames` frames on a platform playing `script`; returns the world's stepped frame count.
    uint64_t run(Script& script, int frames) {
        engine::Application app("aerolane");
        app.setAssetsDir(dir);
        app.options().frames = frames;
        app.setPlatform(std::make_unique<ScriptedPlatform>(script));
        EXPECT_EQ(app.run(), 0);
        return app.world().time().frameCount();
    }
    fs::path dir;
};

TEST_F(Loop, AHiddenWindowDrawsNothingAndSleepsAndTheGameHoldsStill) {
    Script p;
    // Frames 0-3 shown, 4-9 minimised (which takes the focus too), 10-11 shown again.
    p.changes = {{4, false, false}, {10, true, true}};
    uint64_t stepped = run(p, 12);
    EXPECT_EQ(p.renders, 6);
    EXPECT_EQ(p.waits, 6);
    EXPECT_EQ(stepped, 6u);
}

TEST_F(Loop, FocusLostAndRegainedIsToldOnceEachAndTheGameHoldsStillInBetween) {
    Script p;
    // In the background from frame 2 to 5, still drawn (the window is visible).
    p.changes = {{2, false, true}, {6, true, true}};
    std::vector<bool> told;
    engine::os::windowFocusChanged().add(this, [&told](bool focus) { told.push_back(focus); });
    uint64_t stepped = run(p, 8);
    engine::os::windowFocusChanged().remove(this);
    EXPECT_EQ(told, (std::vector<bool>{false, true}));
    EXPECT_EQ(p.renders, 8);
    EXPECT_EQ(p.waits, 0);
    EXPECT_EQ(stepped, 4u);
}

} // namespace
