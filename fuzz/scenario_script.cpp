// Fuzz target for QA scenario scripts: the text goes through the option parser (its
// "# options:" line) and the scenario runner, against a small world of two scenes with a
// recording component. Whatever the text, the run ends with an exit code (0-3); it never
// crashes, hangs, leaks or reaches undefined behaviour. Runs are held to 300 frames and
// 5 s of loop time, however long the script asks for.
#include <engine/app/app.h>
#include <engine/core/context.h>
#include <engine/core/log.h>
#include <engine/os/os.h>
#include <engine/qa/scenario.h>
#include <engine/scene/registration.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Stats {
    int value = 0;
    std::vector<int> marks{0, 0, 0};
};

class Probe : public engine::Component {
  public:
    int value = 0;
    float speed = 1;
    std::string label;
    Stats stats;
    engine::Ref<engine::GameObject> panel;
    void onUpdate() override { ++frames; }
    void add(int n) { value += n; }
    void name(std::string s) { label = std::move(s); }
    void open(std::string url) { engine::os::openUrl(url); }
    void togglePanel() {
        if (panel) panel->setActive(!panel->activeSelf());
    }
    int frames = 0;
};

constexpr int kMaxFrames = 300;
constexpr float kMaxSeconds = 5;

// A folder of the process's own, removed when it ends.
struct OwnFolder {
    std::filesystem::path path;
    ~OwnFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// The world's files, made once per process.
const std::filesystem::path& assets() {
    static const OwnFolder dir{[] {
        engine::registerEngineTypes();
        engine::reflect::record<Stats>("FuzzStats")
            .field<&Stats::value>("value")
            .field<&Stats::marks>("marks");
        engine::registerComponent<Probe>("Probe")
            .field<&Probe::value>("value")
            .field<&Probe::speed>("speed")
            .field<&Probe::label>("label")
            .field<&Probe::stats>("stats")
            .field<&Probe::panel>("panel")
            .field<&Probe::frames>("frames")
            .method<&Probe::add>("add")
            .method<&Probe::name>("name")
            .method<&Probe::open>("open")
            .method<&Probe::togglePanel>("togglePanel");
        std::string pattern = (std::filesystem::temp_directory_path() / "aerolane-fuzz-qa-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        std::filesystem::path d = pattern;
        std::filesystem::create_directories(d / "scenes");
        std::ofstream(d / "scenes" / "build.json") << R"({"scenes": ["Menu", "Play"]})";
        std::ofstream(d / "scenes" / "Menu.json") << R"({"objects": [
            {"name": "Canvas", "children": [
              {"name": "Panel", "active": false},
              {"name": "Probe", "components": [{"type": "Probe", "panel": "/Canvas/Panel"}]}]}]})";
        std::ofstream(d / "scenes" / "Play.json")
            << R"({"objects": [{"name": "Road", "components": [{"type": "Probe"}]}]})";
        return d;
    }()};
    return dir.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::log::setStderrEnabled(false);
        // What the runner prints for each line goes nowhere (the fuzzer's own output is on stderr).
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) ::dup2(null, 1);
        return true;
    }();
    (void)quiet;
    const std::filesystem::path script = assets() / "script.txt";
    {
        std::ofstream out(script, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    engine::Context context; // a fresh store, hooks, analytics and clock offset per input
    engine::os::recordUrlsInsteadOfOpening();
    engine::Application app("aerolane");
    app.setAssetsDir(assets());
    std::vector<std::string> args = {"aerolane", "--headless",   "--data-dir", (assets() / "data").string(),
                                     "--script", script.string()};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    if (std::optional<int> code = app.parse(int(argv.size()), argv.data())) {
        if (*code < 0 || *code > 3) std::abort();
        return 0;
    }
    if (app.hasCommand()) return 0;
    engine::AppOptions& o = app.options();
    o.headless = true;
    o.screenshot.clear();
    if (o.frames < 0 || o.frames > kMaxFrames) o.frames = kMaxFrames;
    if (o.seconds < 0 || o.seconds > kMaxSeconds) o.seconds = kMaxSeconds;
    app.setScriptRunner(&engine::qa::runScript);
    int code = app.run();
    if (code < 0 || code > 3) {
        std::fprintf(stderr, "a script run ended with exit code %d\n", code);
        std::abort();
    }
    engine::log::setLevel(engine::log::Level::Info); // a "# options:" line may have changed it
    return 0;
}
