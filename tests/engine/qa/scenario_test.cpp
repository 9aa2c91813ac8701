/*
 * Runs small command scripts through a headless Application and checks the exit code, the printed
 * report and the state left behind. The fixture writes two scenes and a build list into a
 * temporary folder, registers two components whose fields and methods the scripts reach by name,
 * and swaps in an in-memory store and recorded URLs. Exit code 0 means that the script passed or
 * asked for a restart, 1 that something failed, and 2 that a line could not run. Store, hooks,
 * analytics and URL opener are global state, so the fixture's destructor has to undo them.
 */
#include <engine/analytics/analytics.h>
#include <engine/core/clock.h>
#include <engine/core/fault.h>
#include <engine/core/log.h>
#include <engine/input/global.h>
#include <engine/os/os.h>
#include <engine/qa/scenario.h>
#include <engine/scene/registration.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace engine;

namespace {

// A record nested in a component, for paths such as level.seconds and level.checkpoints[2]. With
// three checkpoints, index 2 is the last one and .size reads 3.
struct Level {
    float seconds = 60;
    std::vector<int> checkpoints{0, 0, 0};
};

// The component the scripts drive. They reach its members under the names registered in
// Scenario(), so a new member needs registering there too.
class Counter : public Component {
  public:
    int value = 0;
    Level level;
    // Filled from the path in Menu.json; a script reads it back as that same path.
    Ref<GameObject> panel;
    void onUpdate() override {
        ++frames;
        // What a frame sees of a key press: the back action going down, and the keys.
        if (input::global().pressed(input::Action::Back)) ++backPresses;
        // Counted apart from presses: a key held for three frames would give one press but three
        // held frames, so equal counts show that the key was down for a single frame.
        if (input::global().held(input::Action::Back)) ++backHeldFrames;
        for (input::Key k : input::global().keysWentDown())
            keys += input::keyName(k);
    }
    void add(int n) { value += n; }
    void say(std::string s) { log::info("said {}", s); }
    // The parameter is fixed, which is what `expect-event A level=3` matches.
    void report(std::string name) { analytics::logEvent(name, "level", 3); }
    void open(std::string url) { os::openUrl(url); }
    void openPanel() {
        if (panel) panel->setActive(true);
    }
    void fault() { reportFault("the counter broke"); }
    int frames = 0;
    int backPresses = 0, backHeldFrames = 0;
    std::string keys;
};

// Appears in neither scene file; the singleton hook adds it when a script names it on
// /-SingletonManager.
class Solo : public Component {
  public:
    int hits = 0;
    void hit() { ++hits; }
};

namespace fs = std::filesystem;

class Scenario : public ::testing::Test {
  protected:
    // The process id keeps test programs running at the same time out of each other's files. Tests
    // within one process share the folder, so each fixture removes it at the end.
    static fs::path dir() {
        return fs::temp_directory_path() / ("aerolane-qa-" + std::to_string(::getpid()));
    }

    Scenario() {
        reflect::record<Level>("QaLevel").field<&Level::seconds>("seconds").field<&Level::checkpoints>(
            "checkpoints");
        registerComponent<Counter>("Counter")
            .field<&Counter::value>("value")
            .field<&Counter::level>("level")
            .field<&Counter::panel>("panel")
            .field<&Counter::frames>("frames")
            .field<&Counter::backPresses>("backPresses")
            .field<&Counter::backHeldFrames>("backHeldFrames")
            .field<&Counter::keys>("keys")
            .method<&Counter::add>("add")
            .method<&Counter::say>("say")
            .method<&Counter::report>("report")
            .method<&Counter::open>("open")
            .method<&Counter::openPanel>("openPanel")
            .method<&Counter::fault>("fault");
        registerComponent<Solo>("Solo").field<&Solo::hits>("hits").method<&Solo::hit>("hit");
        fs::create_directories(dir() / "scenes");
        // Menu is where a script starts unless options().scene names another scene.
        std::ofstream(dir() / "scenes" / "build.json") << R"({"scenes": ["Menu", "Play"]})";
        // The panel starts inactive so that openPanel has a visible effect.
        std::ofstream(dir() / "scenes" / "Menu.json") << R"({"objects": [
            {"name": "Canvas", "children": [
              {"name": "Pause Panel", "active": false},
              {"name": "Counter", "components": [{"type": "Counter", "panel": "/Canvas/Pause Panel"}]}]}]})";
        // Play has no /Canvas, so after a load the counter's path leads nowhere.
        std::ofstream(dir() / "scenes" / "Play.json") << R"({"objects": [{"name": "Road"}]})";
        // Makes the host object on first use and keeps it across scene loads, which is why Solo's
        // hits still read 1 after `load Play`. Types other than Solo get null.
        qa::hooks().singleton = [](World& w, const reflect::TypeDesc& t) -> Component* {
            GameObject* host = w.findByPath("/-SingletonManager");
            if (!host) {
                host = w.createObject("-SingletonManager");
                w.dontDestroyOnLoad(host);
            }
            return t.name == "Solo" ? host->addComponent(t) : nullptr;
        };
        mStore = KeyValueStore::openInMemory();
        // The prefs hold a plain pointer while mStore keeps the ownership, so mStore has to
        // outlive this setting.
        setPrefs(mStore.store.get());
        analytics::shutdown();
        analytics::setAnalyticsCollectionEnabled(true);
        os::recordUrlsInsteadOfOpening();
    }
    ~Scenario() override {
        // The destructor's body runs before the members are destroyed, so the prefs let go of the
        // store while it still exists.
        setPrefs(nullptr);
        analytics::shutdown();
        os::setUrlOpener(nullptr);
        qa::hooks() = {};
        fs::remove_all(dir());
    }

    // Runs a script; returns the exit code and keeps what it printed.
    int run(const std::string& script) {
        // The temporary stream closes at the end of this statement, so the whole script is on disk
        // before the application opens it.
        std::ofstream(dir() / "script.txt") << script;
        Application app("aerolane");
        app.setAssetsDir(dir());
        app.options().headless = true;
        app.options().script = (dir() / "script.txt").string();
        app.setScriptRunner(&qa::runScript);
        // Log lines stay out of the captured stderr, leaving err to the script's own errors.
        // expect-log still finds its lines with this off.
        log::setStderrEnabled(false);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int code = app.run();
        // Each capture must be ended before the next run, since GoogleTest allows one at a time
        // per stream.
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        log::setStderrEnabled(true);
        return code;
    }

    // What the latest run() printed; each run replaces both.
    std::string out, err;
    StoreOpenResult mStore;
};

} // namespace

TEST_F(Scenario, PassingScriptDrivesTheGameAndSummarises) {
    // The script writes to the store twice, with key-set and key-delete, hence the rise of at
    // least 2 checked below.
    const uint64_t generationBefore = prefsGeneration();
    int code = run(R"(# a comment line
expect-scene Menu
frames 3
expect /Canvas/Counter Counter frames == 3
call /Canvas/Counter Counter add 5
set /Canvas/Counter Counter level.seconds 12.5
set /Canvas/Counter Counter level.checkpoints[2] 4
expect /Canvas/Counter Counter value == 5
expect /Canvas/Counter Counter level.seconds >= 12.49999
expect /Canvas/Counter Counter level.checkpoints[2] == 4
expect /Canvas/Counter Counter level.checkpoints.size == 3
expect /Canvas/Counter Counter panel == "/Canvas/Pause Panel"
expect-active "/Canvas/Pause Panel" false
call /Canvas/Counter Counter openPanel
expect-active "/Canvas/Pause Panel" true
call /Canvas/Counter Counter say "hello there"
expect-log "said hello there"
call /-SingletonManager Solo hit
expect /-SingletonManager Solo hits == 1
key-set int Mission1Levels 2
expect-key Mission1Levels == 2
key-delete Mission1Levels
expect-key Mission1Levels absent
seconds 0.5
load Play
expect-scene Play
expect-active /Canvas/Counter false
expect /-SingletonManager Solo hits == 1
)");
    EXPECT_EQ(code, 0) << out << err;
    // What the game cached from the store is read again after the script's writes.
    EXPECT_GE(prefsGeneration(), generationBefore + 2);
    // Only the expect lines count as passed; frames, call, set, load and the like add nothing when
    // they succeed.
    EXPECT_NE(out.find("16 passed, 0 failed"), std::string::npos) << out;
}

// expect-event looks after the event the previous one matched, so events reported together
// are checked in their order; expect-url reads the last address opened.
TEST_F(Scenario, EventsAndUrlsAreCheckedInOrder) {
    int code = run(R"(call /Canvas/Counter Counter report A
call /Canvas/Counter Counter report B
expect-event A
expect-event B
expect-event A
call /Canvas/Counter Counter report A
expect-event A level=3
expect-event B
expect-url example
call /Canvas/Counter Counter open https://x.example/page
expect-url x.example/page
)");
    EXPECT_EQ(code, 1) << out << err;
    EXPECT_NE(out.find("line 5: FAIL: expect-event A (actual no event reported)"), std::string::npos) << out;
    EXPECT_NE(out.find("line 8: FAIL: expect-event B (actual no event reported)"), std::string::npos) << out;
    EXPECT_NE(out.find("line 9: FAIL: expect-url example (actual none opened)"), std::string::npos) << out;
    EXPECT_NE(out.find("4 passed, 3 failed"), std::string::npos) << out;
}

TEST_F(Scenario, FailedExpectationsPrintTheActualValueAndExitOne) {
    // A failed expectation does not end the script: the second line is still checked, so both
    // failures are counted.
    int code = run("expect /Canvas/Counter Counter value == 7\nexpect-scene Play\n");
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("line 1: FAIL: expect /Canvas/Counter Counter value == 7 (actual 0)"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("0 passed, 2 failed"), std::string::npos) << out;
}

// `press` puts a key or pad button down for one frame, as the platform would: the frame sees
// the press, the next one the release.
TEST_F(Scenario, PressGivesOneFrameAKeyOrPadButtonAsThePlatformWould) {
    // Each press takes two frames, one down and one up, so `frames 1` and the first press make 3.
    // Escape and padB both trigger the back action, giving 2 presses, while only keyboard keys add
    // to the names: "EscapeAF11", with `a` reported as A.
    int code = run(R"(frames 1
press Escape
expect /Canvas/Counter Counter frames == 3
expect /Canvas/Counter Counter backPresses == 1
expect /Canvas/Counter Counter backHeldFrames == 1
press padB
press a
press F11
expect /Canvas/Counter Counter backPresses == 2
expect /Canvas/Counter Counter keys == EscapeAF11
)");
    EXPECT_EQ(code, 0) << out << err;
    EXPECT_NE(out.find("5 passed, 0 failed"), std::string::npos) << out;
}

// A line that cannot run gives exit code 2, which sets a broken script apart from a failed
// expectation's 1.
TEST_F(Scenario, LinesThatCannotRunStopWithTheirLineNumber) {
    struct Case {
        const char* script;
        const char* message;
    };
    // The messages are fragments searched for in stderr. Several numbers sit just past a limit:
    // 2147483648 is one more than the largest int, 4294967297 would become 1 if cut to 32 bits,
    // and 1e39 is finite as a double but not as a float.
    const Case cases[] = {
        {"frames 1\njump\n", ":2: error: unknown command 'jump'"},
        {"expect /Nowhere Counter value == 1\n", "no object at /Nowhere"},
        {"expect /Canvas/Counter Nope value == 1\n", "unknown component type 'Nope'"},
        {"expect /Canvas/Counter Counter nope == 1\n", "Counter has no field 'nope'"},
        {"set /Canvas/Counter Counter value many\n", "value: expected a whole number"},
        {"call /Canvas/Counter Counter add\n", "takes an int argument"},
        {"frames \"1\n", "unterminated quote"},
        // Numbers are checked before they become frame counts, waits or stored integers.
        {"frames 1e30\n", "frames takes a whole number from 0 to 1e+09"},
        {"frames nan\n", "frames takes a whole number"},
        {"clock-offset 1e10\n", "clock-offset takes a number of seconds from -3.15576e+09 to 3.15576e+09"},
        {"clock-offset -inf\n", "clock-offset takes a number of seconds"},
        {"seconds inf\n", "seconds takes a number from 0 to 1e+06"},
        {"until /Canvas/Counter Counter value == 5 inf\n", "until ends with a number of seconds"},
        {"until-active /Canvas true nan\n", "until-active PATH true|false SECONDS"},
        {"key-set int K 1e20\n", "key-set int takes a whole number from -2147483648 to 2147483647"},
        {"key-set int K 2147483648\n", "key-set int takes a whole number"},
        {"key-set float K 1e39\n", "key-set float takes a finite number"},
        {"set /Canvas/Counter Counter value 4294967297\n", "value: expected a whole number"},
        {"call /Canvas/Counter Counter add 1e20\n", "is not a int argument"},
        {"press Enter\n", "'Enter' is neither a key nor a gamepad button"},
        {"press\n", "usage: press KEY"},
        // Each command's arity is checked from the command table, which also lists them all.
        {"restart Menu Play\n", "usage: restart [SCENE]"},
        {"expect-event\n", "usage: expect-event NAME [PARAM]"},
        {"jump\n", "the commands are:\n  load SCENE\n  frames N\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.script), 2) << c.script;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.script << " gave: " << err;
    }
}

// `restart` hands the program where the script stands; the next run goes on after that
// line with the counts and the clock so far, and a program that cannot restart stops there.
// A fault the code reports while the script runs fails it.
TEST_F(Scenario, RestartGoesOnInTheNextRunAndFaultsFailTheScript) {
    // Written once here instead of through run(), because both runs must read the same file and
    // carry on in it by line number.
    std::ofstream(dir() / "script.txt") << R"(expect-scene Menu
clock-offset 3600
restart Play
expect-scene Play
call /Canvas/Counter Counter add 1
)";
    // Carries the position, counts, clock offset and next scene from one run to the next;
    // runScriptFrom both reads and updates it.
    qa::ScriptResume resume;
    // Builds a new Application each time, as a restarted program would. The scene is taken from
    // resume before the run, so the second call starts in Play.
    auto runOnce = [&] {
        Application app("aerolane");
        app.setAssetsDir(dir());
        app.options().headless = true;
        app.options().script = (dir() / "script.txt").string();
        app.options().scene = resume.scene;
        app.setScriptRunner(
            [&](Application& a, const std::string& file) { return qa::runScriptFrom(a, file, resume); });
        log::setStderrEnabled(false);
        testing::internal::CaptureStdout();
        int code = app.run();
        out = testing::internal::GetCapturedStdout();
        log::setStderrEnabled(true);
        return code;
    };
    EXPECT_EQ(runOnce(), 0);
    EXPECT_TRUE(resume.restart);
    EXPECT_EQ(resume.scene, "Play");
    EXPECT_EQ(resume.nextLine, 4);
    EXPECT_EQ(resume.passed, 1);
    EXPECT_DOUBLE_EQ(resume.clockOffset, 3600);
    EXPECT_EQ(out.find("passed"), std::string::npos) << out; // no summary yet
    // A new process would start without an offset. Clearing it here means that the 3600 seen after
    // the second run must have come from resume.
    clock::resetOffset();

    // The next run: Play has no counter, so line 5 cannot run; the first four are not run again.
    EXPECT_EQ(runOnce(), 2);
    EXPECT_NE(out.find("line 4: pass: expect-scene Play"), std::string::npos) << out;
    EXPECT_EQ(out.find("line 1:"), std::string::npos) << out;
    EXPECT_DOUBLE_EQ(clock::offsetSeconds(), 3600);
    EXPECT_FALSE(resume.restart);
    // The offset is global and would carry over into whatever runs next.
    clock::resetOffset();

    // run() uses the plain runScript, which has no resume state to hand back, so `restart` ends
    // the script as a line that cannot run.
    EXPECT_EQ(run("restart\nexpect-scene Menu\n"), 2);
    EXPECT_NE(err.find("cannot restart"), std::string::npos) << err;

    // A fault reported while the script drives the game counts as a failed line.
    FaultHandler testHandler = setFaultHandler(nullptr);
    EXPECT_EQ(run("call /Canvas/Counter Counter fault\nexpect-scene Menu\n"), 1);
    setFaultHandler(std::move(testHandler));
    EXPECT_NE(out.find("line 1: FAIL: the counter broke"), std::string::npos) << out;
    // The call would not count by itself; its fault adds the one failure, and the next line still
    // runs and passes.
    EXPECT_NE(out.find("1 passed, 1 failed"), std::string::npos) << out;
}

// The header's list of commands and the runner's table name the same commands.
TEST(ScenarioCommands, TheHeaderListsEveryCommandOfTheTable) {
    // Read from the source tree, so the test needs the checkout it was built from. If the file
    // cannot be opened, the text is empty and each command is reported as unlisted.
    std::ifstream in(AEROLANE_SOURCE_DIR "/engine/qa/scenario.h");
    std::string header((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    header = header.substr(0, header.find("#pragma once")); // its opening comment
    std::istringstream usage(qa::scriptUsage());
    std::string line;
    int commands = 0;
    while (std::getline(usage, line)) {
        // Usage lines are indented by two spaces: in "  load SCENE" the next space is at 6, so
        // four characters from 2 give "load". Without arguments no space is found and the rest of
        // the line is taken.
        std::string name = line.substr(2, line.find(' ', 2) - 2);
        bool listed = false;
        // The name must have a list prefix before it and a space or line end after it; otherwise
        // "expect" would count as listed because of "expect-scene".
        for (const char* before : {"//   ", "| "})
            for (const char* after : {" ", "\n"})
                listed = listed || header.find(before + name + after) != std::string::npos;
        EXPECT_TRUE(listed) << name << " is not in the header's list";
        ++commands;
    }
    // Guards against an empty usage text, for which the loop would check nothing and pass. Adding
    // or removing a command means changing this number.
    EXPECT_EQ(commands, 24);
}
