#include <engine/app/app.h>
#include <engine/core/bounded_read.h>
#include <engine/core/log.h>
#include <engine/core/random.h>
#include <engine/input/global.h>
#include <engine/os/os.h>
#include <engine/scene/assets.h>
#include <engine/scene/registration.h>
#include <engine/scene/scene_manager.h>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <time.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {

struct Application::Option {
    std::string name, valueName, help;
    std::function<bool(const std::string&, std::string&)> handler; // null for flags
    std::function<void()> flag;
};

namespace {

bool parseInt(const std::string& s, long long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

// A finite number: "nan" and "inf" are refused (a run of infinite seconds never ends).
bool parseFloat(const std::string& s, float& out) {
    float v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || s.empty() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// A number of seconds from 0 to kMaxRunSeconds.
bool parseSeconds(const std::string& s, float& out) {
    float v = 0;
    if (!parseFloat(s, v) || v < 0 || v > kMaxRunSeconds) return false;
    out = v;
    return true;
}

std::filesystem::path executableDir() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p.parent_path();
}

std::filesystem::path findAssets() {
    if (const char* env = std::getenv("AEROLANE_ASSETS_DIR"); env && *env) return env;
    std::filesystem::path exe = executableDir();
    for (const auto& c : {exe / ".." / "assets", exe / "assets", exe / ".." / ".." / "assets",
                          exe / ".." / "share" / "aerolane" / "assets"})
        if (std::filesystem::exists(c / "scenes" / "build.json")) return std::filesystem::weakly_canonical(c);
#ifdef AEROLANE_SOURCE_DIR
    return std::filesystem::path(AEROLANE_SOURCE_DIR) / "assets";
#else
    return "assets";
#endif
}

std::filesystem::path findGenerated() {
    std::filesystem::path exe = executableDir();
    if (std::filesystem::exists(exe / "assets")) return exe / "assets";
    // Installed: the generated sounds and sprites sit beside the authored assets.
    std::filesystem::path installed = exe / ".." / "share" / "aerolane" / "assets";
    if (std::filesystem::exists(installed / "audio")) return std::filesystem::weakly_canonical(installed);
#ifdef AEROLANE_BINARY_DIR
    return std::filesystem::path(AEROLANE_BINARY_DIR) / "assets";
#else
    return exe / "assets";
#endif
}

} // namespace

double millisecondsSinceProcessStart() {
#ifdef __EMSCRIPTEN__
    return emscripten_get_now(); // a page's clock starts with the page
#else
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t paren = stat.rfind(')'); // the program name may hold spaces
    if (paren == std::string::npos) return -1;
    std::istringstream fields(stat.substr(paren + 2));
    std::string field;
    // After the name: state is field 3, starttime field 22.
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    long long ticks = 0;
    if (!parseInt(field, ticks)) return -1;
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
    double started = double(ticks) / double(sysconf(_SC_CLK_TCK));
    return (double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - started) * 1000.0;
#endif
}

std::filesystem::path defaultDataDir() {
    if (const char* env = std::getenv("AEROLANE_DATA_DIR"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "aerolane";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "aerolane";
    return std::filesystem::path(".aerolane");
}

std::filesystem::path defaultLogFile() {
#ifdef __EMSCRIPTEN__
    return {}; // a page's files live in its memory, where nobody could read a log
#else
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "aerolane" / "aerolane.log";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "state" / "aerolane" / "aerolane.log";
    return {};
#endif
}

Application::Application(std::string programName) : mProgram(std::move(programName)) {
    mOptions.dataDir = defaultDataDir();
    mAssetsDir = findAssets();
    mGeneratedDir = findGenerated();
    auto intOption = [](auto* target, long long lo, long long hi) {
        return [target, lo, hi](const std::string& v, std::string& e) {
            long long n = 0;
            if (!parseInt(v, n) || n < lo || n > hi) {
                e = fmt::format("expected a whole number from {} to {}, got '{}'", lo, hi, v);
                return false;
            }
            *target = static_cast<std::remove_pointer_t<decltype(target)>>(n);
            return true;
        };
    };
    // Answered while parsing, before anything else is read (see parse()).
    addFlag("--help", "list every option and exit", [] {});
    addFlag("--version", "print the program's name and version and exit", [] {});
    addFlag("--man-page", "print this list as a manual page (roff) and exit", [] {});
    addFlag("--headless", "run without a window, sound or GPU, with a fixed 1/60 s frame",
            [this] { mOptions.headless = true; });
    addOption("--frames", "N", "stop after N frames", intOption(&mOptions.frames, 0, kMaxRunFrames));
    addOption("--seconds", "S", "stop after S seconds", [this](const std::string& v, std::string& e) {
        if (!parseSeconds(v, mOptions.seconds)) {
            e = fmt::format("expected a number of seconds from 0 to {:g}, got '{}'", kMaxRunSeconds, v);
            return false;
        }
        return true;
    });
    addOption("--scene", "NAME", "start in scene NAME instead of the first one",
              [this](const std::string& v, std::string&) {
                  mOptions.scene = v;
                  return true;
              });
    addOption("--data-dir", "DIR",
              "where saves live (default $XDG_DATA_HOME/aerolane; also AEROLANE_DATA_DIR)",
              [this](const std::string& v, std::string&) {
                  mOptions.dataDir = v;
                  return true;
              });
    addOption("--seed", "N", "seed of the random numbers (default 1)",
              intOption(&mOptions.seed, 0, LLONG_MAX));
    addOption("--log-level", "LEVEL", "debug, info, warning, error or off",
              [](const std::string& v, std::string& e) {
                  log::Level l;
                  if (!log::parseLevel(v, l)) {
                      e = fmt::format("expected debug, info, warning, error or off, got '{}'", v);
                      return false;
                  }
                  log::setLevel(l);
                  return true;
              });
    addOption("--log-file", "FILE",
              "also log to FILE, rotated at each start (default for a played run: "
              "$XDG_STATE_HOME/aerolane/aerolane.log)",
              [this](const std::string& v, std::string&) {
                  mOptions.logFile = v;
                  return true;
              });
    addOption("--script", "FILE", "run a QA scenario script (with --headless)",
              [this](const std::string& v, std::string&) {
                  mOptions.script = v;
                  return true;
              });
    addOption("--window", "WxH", "window size (default: as the window was left last time, first 1280x720)",
              [this](const std::string& v, std::string& e) {
                  size_t x = v.find('x');
                  long long w = 0, h = 0;
                  if (x == std::string::npos || !parseInt(v.substr(0, x), w) ||
                      !parseInt(v.substr(x + 1), h) || w < 320 || h < 240 || w > 16384 || h > 16384) {
                      e = fmt::format("expected a size such as 1280x720, got '{}'", v);
                      return false;
                  }
                  mOptions.windowWidth = int(w);
                  mOptions.windowHeight = int(h);
                  mOptions.windowSizeGiven = true;
                  return true;
              });
    addFlag("--fullscreen", "start in fullscreen (F11 toggles; the choice is remembered)",
            [this] { mOptions.fullscreen = true; });
    addFlag("--windowed", "start in a window whatever was chosen last time",
            [this] { mOptions.windowed = true; });
    addOption("--screenshot", "FILE", "write a PNG of the window (at --at seconds) and exit",
              [this](const std::string& v, std::string&) {
                  mOptions.screenshot = v;
                  return true;
              });
    addOption("--at", "SECONDS", "when to take the screenshot (default 0)",
              [this](const std::string& v, std::string& e) {
                  if (!parseSeconds(v, mOptions.screenshotAt)) {
                      e = fmt::format("expected a number of seconds from 0 to {:g}, got '{}'", kMaxRunSeconds,
                                      v);
                      return false;
                  }
                  return true;
              });
}

Application::~Application() {
    if (mPlatform) mPlatform->close();
    mPlatform.reset();
    mWorld.reset();
}

void Application::addOption(const std::string& name, const std::string& valueName, const std::string& help,
                            std::function<bool(const std::string&, std::string&)> handler) {
    mOptionTable.push_back({name, valueName, help, std::move(handler), nullptr});
}

void Application::addFlag(const std::string& name, const std::string& help, std::function<void()> handler) {
    mOptionTable.push_back({name, "", help, nullptr, std::move(handler)});
}

void Application::addCommand(const std::string& name, const std::string& help,
                             std::function<int(const std::vector<std::string>&)> handler) {
    mCommands.push_back({name, help, std::move(handler)});
}

std::string Application::usage() const {
    std::string u = fmt::format("usage: {} [options]\n", mProgram);
    for (const Command& c : mCommands)
        u += fmt::format("       {} {} ...   {}\n", mProgram, c.name, c.help);
    u += "\noptions:\n";
    for (const Option& o : mOptionTable) {
        std::string left = o.valueName.empty() ? o.name : o.name + " " + o.valueName;
        u += fmt::format("  {:<24} {}\n", left, o.help);
    }
    return u;
}

namespace {

// Text for roff: backslashes written as \e, hyphens in option names as \- (a minus sign a
// reader can copy), and a line that would start with '.' or '\'' (a request) guarded.
std::string roff(const std::string& text, bool optionName = false) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        lineStart = c == '\n';
        if (c == '\\')
            out += "\\e";
        else if (c == '-' && optionName)
            out += "\\-";
        else
            out += c;
    }
    return out;
}

// Paragraphs of a manual entry: a blank line starts a new one.
void roffParagraphs(std::string& page, const std::string& text) {
    size_t start = 0;
    bool first = true;
    while (start <= text.size()) {
        size_t end = text.find("\n\n", start);
        std::string para = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!para.empty()) {
            if (!first) page += ".PP\n";
            page += roff(para) + "\n";
            first = false;
        }
        if (end == std::string::npos) break;
        start = end + 2;
    }
}

void roffEntries(std::string& page, const std::vector<ManualPage::Entry>& entries) {
    bool first = true;
    for (const ManualPage::Entry& e : entries) {
        if (e.tag.empty()) {
            if (!first) page += ".PP\n";
            roffParagraphs(page, e.text);
        } else {
            page += ".TP\n.B " + roff(e.tag, e.tag.rfind('-', 0) == 0) + "\n";
            roffParagraphs(page, e.text);
        }
        first = false;
    }
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

} // namespace

std::string Application::manPage() const {
    std::string p;
    p += fmt::format(".\\\" Generated by {} --man-page from its option table; do not edit.\n", mProgram);
    p += fmt::format(".TH {} {} \"\" \"{} {}\" \"{}\"\n", upper(mProgram), mManual.section, mProgram,
                     mVersion, mManual.section == 6 ? "Games" : "User Commands");
    p += ".ad l\n"; // ragged right: long paths and option names stretch justified lines
    p += ".SH NAME\n" + roff(mProgram) + " \\- " + roff(mManual.summary) + "\n";
    p += ".SH SYNOPSIS\n.B " + roff(mProgram) + "\n[\\fIoptions\\fR]\n";
    for (const Command& c : mCommands)
        p += ".br\n.B " + roff(mProgram) + "\n[\\fIoptions\\fR]\n.B " + roff(c.name) + "\n" + roff(c.help) +
             "\n";
    if (!mManual.description.empty()) {
        p += ".SH DESCRIPTION\n";
        roffEntries(p, mManual.description);
    }
    p += ".SH OPTIONS\n";
    for (const Option& o : mOptionTable) {
        if (o.valueName.empty())
            p += ".TP\n.B " + roff(o.name, true) + "\n";
        else
            p += ".TP\n.BI \"" + roff(o.name, true) + " \" " + roff(o.valueName) + "\n";
        p += roff(o.help) + "\n";
    }
    if (!mCommands.empty()) {
        p += ".SH COMMANDS\n";
        for (const Command& c : mCommands)
            p += ".TP\n.B " + roff(c.name) + "\n" + roff(c.help) + "\n";
    }
    for (const ManualPage::Section& s : mManual.sections) {
        p += ".SH " + roff(upper(s.title)) + "\n";
        roffEntries(p, s.entries);
    }
    return p;
}

namespace {

// A scenario script may start with "# options: --level 1 --autopilot": the options it needs
// to run, so the script runs the same by hand as under the test runner. They come before
// the command line's own, which therefore win. Only game options may appear there: where
// files are written (--screenshot, --data-dir) and commands (store ...) are for the person
// running the script to decide. The file is read once, here (it may be a pipe).
constexpr const char* kScriptOptions[] = {
    "--level",     "--mission",  "--car",    "--seed",     "--autopilot", "--seconds", "--frames",
    "--log-level", "--headless", "--window", "--windowed", "--scene",     "--edit"};
constexpr const char* kScriptFlags[] = {"--autopilot", "--headless", "--windowed"};

bool readScriptOptions(const std::vector<std::string>& args, std::string& text, bool& read,
                       std::vector<std::string>& out, std::string& error) {
    std::string path;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--script" && i + 1 < args.size())
            path = args[i + 1];
        else if (args[i].rfind("--script=", 0) == 0)
            path = args[i].substr(9);
    }
    if (path.empty()) return true;
    std::string why;
    if (!readBoundedFile(path, kMaxScriptBytes, FileKinds::RegularOrPipe, text, why)) {
        error = path + ": " + why + " (a script is a text file or a pipe, up to " +
                byteSizeText(kMaxScriptBytes) + ")";
        return false;
    }
    read = true;
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line.rfind("# options:", 0) != 0) return true;
    std::istringstream words(line.substr(10));
    bool expectValue = false;
    for (std::string w; words >> w;) {
        if (!expectValue) {
            std::string name = w.substr(0, w.find('='));
            bool allowed = false;
            for (const char* o : kScriptOptions)
                allowed = allowed || name == o;
            if (!allowed) {
                error = path +
                        ": the \"# options:\" line may only carry game options (--level, --car, --seed, "
                        "--autopilot, --seconds, --frames, --log-level, --headless, --window, --windowed, "
                        "--scene, --edit), "
                        "not '" +
                        w + "'";
                return false;
            }
            bool flag = false;
            for (const char* f : kScriptFlags)
                flag = flag || name == f;
            expectValue = !flag && w.find('=') == std::string::npos;
        } else {
            expectValue = false;
        }
        out.push_back(w);
    }
    return true;
}

} // namespace

std::optional<int> Application::parse(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto fail = [&](const std::string& msg) {
        std::fprintf(stderr, "%s: %s (see --help)\n", mProgram.c_str(), msg.c_str());
        return 2;
    };
    std::vector<std::string> fromScript;
    std::string scriptError;
    if (!readScriptOptions(args, mOptions.scriptText, mOptions.scriptRead, fromScript, scriptError))
        return fail(scriptError);
    args.insert(args.begin(), fromScript.begin(), fromScript.end());
    auto isCommand = [&](const std::string& a) {
        return std::any_of(mCommands.begin(), mCommands.end(), [&](const Command& c) { return c.name == a; });
    };
    // What CLI11 would read differently from this program's rules: help anywhere before a
    // command word prints the usage; a flag given a value ("--headless=1") is an error
    // rather than a boolean override.
    for (const std::string& a : args) {
        if (isCommand(a)) break;
        if (a == "--help" || a == "-h") {
            std::fputs(usage().c_str(), stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("%s %s\n", mProgram.c_str(), mVersion.c_str());
            return 0;
        }
        if (a == "--man-page") {
            std::fputs(manPage().c_str(), stdout);
            return 0;
        }
        size_t eq = a.find('=');
        if (a.rfind("--", 0) != 0 || eq == std::string::npos) continue;
        for (const Option& o : mOptionTable)
            if (o.flag && o.name == a.substr(0, eq)) return fail(o.name + " takes no value");
    }

    CLI::App cli(mProgram, mProgram);
    cli.set_help_flag();
    cli.allow_extras();
    std::string error; // the first handler's complaint
    for (const Option& o : mOptionTable) {
        if (o.flag) {
            cli.add_flag_callback(o.name, o.flag, o.help);
            continue;
        }
        // Each occurrence in order, so a later value (the command line's) wins over an
        // earlier one (the script's); an occurrence without a value is reported by name.
        auto handle = [&o, &error](const std::vector<std::string>& values) {
            std::string e;
            if (values.empty()) e = o.name + " needs a value (" + o.valueName + ")";
            for (const std::string& v : values) {
                if (!e.empty()) break;
                if (v.empty())
                    e = o.name + " needs a value (" + o.valueName + ")";
                else if (!o.handler(v, e))
                    e = o.name + ": " + e;
            }
            if (e.empty()) return;
            if (error.empty()) error = e;
            throw CLI::ValidationError(o.name, e);
        };
        cli.add_option_function<std::vector<std::string>>(o.name, handle, o.help)
            ->type_name(o.valueName)
            ->expected(0, 1)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }
    std::vector<std::pair<CLI::App*, const Command*>> commands;
    for (const Command& c : mCommands) {
        CLI::App* sub = cli.add_subcommand(c.name, c.help);
        sub->prefix_command(); // the rest of the line belongs to the command
        sub->set_help_flag();
        commands.push_back({sub, &c});
    }
    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        cli.parse(reversed);
    } catch (const CLI::ParseError& e) {
        return fail(error.empty() ? std::string(e.what()) : error);
    }
    for (auto& [sub, command] : commands)
        if (sub->parsed()) {
            mCommand = command;
            mCommandArgs = sub->remaining();
            return std::nullopt;
        }
    if (std::vector<std::string> extra = cli.remaining(); !extra.empty()) {
        const std::string& a = extra.front();
        std::string name = a.substr(0, a.find('='));
        return fail(a.rfind("-", 0) == 0 ? "unknown option '" + name + "'"
                                         : "unexpected argument '" + a + "'");
    }

    // A screenshot needs a window, and a moment before the run ends.
    if (!mOptions.screenshot.empty()) {
        if (mOptions.headless) return fail("--screenshot needs a window; it cannot be used with --headless");
        if (mOptions.seconds >= 0 && mOptions.screenshotAt > mOptions.seconds)
            return fail(fmt::format("--at {} is after the run ends (--seconds {})", mOptions.screenshotAt,
                                    mOptions.seconds));
        // --frames N ends after N frames of 1/60 s at the nominal rate.
        if (mOptions.frames >= 0 && mOptions.screenshotAt > double(mOptions.frames) * kHeadlessDelta + 1e-6)
            return fail(fmt::format("--at {} is after the run ends (--frames {} is {:.2f} s)",
                                    mOptions.screenshotAt, mOptions.frames,
                                    double(mOptions.frames) * kHeadlessDelta));
    }
    return std::nullopt;
}

int Application::runCommand() {
    return mCommand ? mCommand->handler(mCommandArgs) : 2;
}

bool Application::setupWorld(std::string& error) {
    random().setSeed(mOptions.seed);
    mWorld = std::make_unique<World>();
    registerEngineTypes();
    mWorld->assets().setRoot(mAssetsDir);
    if (!mWorld->assets().loadManifest(error)) return false;
    mLoader = std::make_unique<JsonSceneLoader>(mAssetsDir);
    std::vector<std::string> build;
    if (!mLoader->loadBuildList(build, error)) return false;
    mWorld->scenes().setBuildList(build);
    mWorld->scenes().setLoader(mLoader.get());
    mWorld->scenes().setLoadErrorHandler([this](const std::string& message) {
        log::error("{}", message);
        requestQuit(3);
    });
    for (auto& fn : mStartup)
        if (!fn(*this, error)) return false;
    return true;
}

void Application::requestQuit(int code) {
    if (mQuit) return;
    mQuit = true;
    mExitCode = code;
}

void Application::frame() {
    float dt = kHeadlessDelta;
    bool step = true;
    bool visible = true;
    if (mPlatform) {
        double now = mPlatform->seconds();
        if (mLastClock >= 0) {
            double owed = now - mLastClock + mClockCarry;
            double ticks = std::floor(std::max(0.0, owed) / kFrameTick);
            mClockCarry = std::max(0.0, owed - ticks * kFrameTick);
            dt = float(ticks * kFrameTick);
        }
        if (mLastClock >= 0) {
            mFrameTimes.add(now - mLastClock);
            // Two 60 Hz frames' worth: what a player sees as a hitch. The log shows where.
            if (now - mLastClock > 0.033 && mLoopSeconds > FrameTimes::kWarmUpSeconds)
                log::debug("long frame: {:.1f} ms at {:.2f} s", (now - mLastClock) * 1000.0, mLoopSeconds);
        }
        mLastClock = now;
        if (!mPlatform->processEvents(*this)) requestQuit(0);
        visible = mPlatform->isVisible();
        // The game holds still while the window is in the background or out of sight.
        bool focus = mPlatform->hasFocus();
        step = focus && visible;
        if (focus != mHadFocus) {
            mHadFocus = focus;
            os::windowFocusChanged().raise(focus);
        }
    }
    if (step) {
        mStepping = true;
        for (auto& fn : mBeforeStep)
            fn(*this, dt);
        mWorld->step(dt);
        mStepping = false;
    }
    // Headless, nothing pumps events: the input frame turns over here, after the step, so
    // that what a script holds or releases between frames counts as this frame's change.
    if (!mPlatform) input::global().beginFrame();
    mLoopSeconds += dt;
    ++mFrames;
    std::string shot;
    if (!mOptions.screenshot.empty() && !mScreenshotTaken && visible &&
        mLoopSeconds + 1e-6 >= mOptions.screenshotAt) {
        shot = mOptions.screenshot;
        mScreenshotTaken = true;
    }
    if (mPlatform && !visible) {
        // Nothing to draw on: the frame only answers events, then sleeps.
        mPlatform->waitForEvents(kHiddenFrameSeconds);
    } else if (mPlatform) {
        std::string error;
        if (!mPlatform->render(*this, shot, error)) {
            log::error("screenshot {}: {}", shot, error);
            requestQuit(1);
        } else if (!shot.empty()) {
            log::info("screenshot written to {}", shot);
            if (mOptions.frames < 0 && mOptions.seconds < 0 && mOptions.script.empty()) requestQuit(0);
        }
    } else if (!shot.empty()) {
        log::warn("no screenshot: a headless run has no window");
    }
    for (auto& fn : mFrameHooks)
        fn(*this);
    if (mOptions.frames >= 0 && mFrames >= uint64_t(mOptions.frames)) requestQuit(mExitCode);
    if (mOptions.seconds >= 0 && mLoopSeconds + 1e-6 >= mOptions.seconds) requestQuit(mExitCode);
}

std::filesystem::path Application::logFile() const {
    if (!mOptions.logFile.empty()) return mOptions.logFile;
    if (mOptions.headless || !mOptions.screenshot.empty()) return {};
    return defaultLogFile();
}

int Application::run() {
    std::string error;
    if (!setupWorld(error)) {
        log::error("{}", error);
        return 3;
    }
    if (mPlatform && !mOptions.headless) {
        if (!mPlatform->open(*this, error)) {
            log::error("{}", error);
            return 1;
        }
    } else {
        mPlatform.reset();
    }
    std::string first = mOptions.scene;
    if (first.empty()) {
        const auto& build = mWorld->scenes().buildList();
        if (build.empty()) {
            log::error("scenes/build.json lists no scene");
            return 3;
        }
        first = build.front();
    }
    if (!mWorld->scenes().loadSceneNow(first, &error)) {
        log::error("{}", error);
        return 3;
    }
    int code = 0;
    if (!mOptions.script.empty()) {
        if (!mScriptRunner) {
            log::error("this program cannot run scripts");
            return 2;
        }
        code = mScriptRunner(*this, mOptions.script);
        if (mQuit && mExitCode == 3) code = 3;
    } else {
        auto next = [this] {
            if (mQuit) return false;
            frame();
            return !mQuit;
        };
        if (mPlatform)
            mPlatform->runFrames(next);
        else
            while (next()) {
            }
        code = mExitCode;
    }
    for (auto& fn : mRunEnd)
        fn(*this);
    mWorld->quit();
    if (mPlatform) {
        if (mLoopSeconds > 0)
            log::info("{} frames in {:.1f} s: {:.1f} frames per second", mFrames, mLoopSeconds,
                      double(mFrames) / mLoopSeconds);
        if (auto times = mFrameTimes.summary()) log::info("{}", times->text());
        mPlatform->close();
    }
    return code;
}

} // namespace engine
