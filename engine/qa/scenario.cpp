/*
 * Runs a text script against a live application and turns the outcome into an exit code: 0 when no
 * check failed, 1 when some did, 2 when the script cannot be carried out, 3 when the program quits
 * with that code. Runner::run() splits a line into words, execute() finds the command by its first
 * word, and its method acts on the world, runs frames or calls check(). A failed check is counted
 * and the script goes on; fail() throws and ends it. The script drives the loop itself, through
 * Application::frame(). A restart leaves its state in ScriptResume, which the caller hands to the
 * next run.
 */
#include <engine/analytics/analytics.h>
#include <engine/core/bounded_read.h>
#include <engine/core/clock.h>
#include <engine/core/context.h>
#include <engine/core/fault.h>
#include <engine/core/log.h>
#include <engine/input/global.h>
#include <engine/os/os.h>
#include <engine/qa/scenario.h>
#include <engine/scene/assets.h>
#include <engine/scene/scene_manager.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <type_traits>
#include <variant>

namespace engine::qa {

// The hooks belong to the current context, so they must be filled in the same context the script
// runs in. Callers test a hook before using it, as it may be unset.
ScenarioHooks& hooks() {
    return Context::current().get<ScenarioHooks>();
}

namespace {

// Thrown by fail() from any depth of a command and caught in run(), which prints the message with
// the file and line and returns 2. It marks a mistake in the script, not a failed check.
struct LineError {
    std::string message;
};

// A finite number ("inf" and "nan", which from_chars accepts, are not).
bool toNumber(const std::string& s, double& out) {
    // `out` keeps its old value on failure, so a caller must test the result before it reads an
    // uninitialised number.
    if (s.empty()) return false;
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole word must be consumed: "12" is a number, but "12px", " 12" and "+12" are not, as
    // from_chars skips no leading space and takes no plus sign.
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Longest wait and most frames one command may ask for: the command line's ranges.
constexpr double kMaxScriptSeconds = kMaxRunSeconds;
// Kept as a double so that a parsed number is compared with it before the cast to an integer,
// which would be undefined for a huge value.
constexpr double kMaxScriptFrames = double(kMaxRunFrames);

// A number of seconds from 0 to kMaxScriptSeconds.
bool toSeconds(const std::string& s, double& out) {
    // `out` is written as soon as the word is a number, even one out of range; only a true result
    // makes it usable.
    return toNumber(s, out) && out >= 0 && out <= kMaxScriptSeconds;
}

// Splits a line into words; double quotes group words with spaces; `#` outside quotes ends it.
std::vector<std::string> tokenize(const std::string& line, std::string& error) {
    // For example `set /A Label "two words" # note` gives four words: set, /A, Label and two
    // words. A quoted part joins the text it touches, so ab"c d" is the one word abc d.
    std::vector<std::string> out;
    std::string cur;
    // `has` tells an empty quoted word from no word at all: "" sets it without adding a character,
    // so a script can pass an empty string as a value.
    bool inQuotes = false, has = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (inQuotes) {
            // Inside quotes a backslash escapes only a quote or another backslash; before any
            // other character it stays in the text, so "a\n" keeps both the backslash and the n.
            if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
                cur += line[++i];
            else if (c == '"')
                inQuotes = false;
            else
                cur += c;
            continue;
        }
        // The comment sign also cuts a word in two: `a#b` gives the word a, which is pushed after
        // the loop. A word that contains # has to be quoted.
        if (c == '#') break;
        if (c == '"') {
            inQuotes = true;
            has = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (has) out.push_back(cur);
            cur.clear();
            has = false;
        } else {
            cur += c;
            has = true;
        }
    }
    // The unfinished word is still pushed below, so the caller must look at `error` before it uses
    // the words.
    if (inQuotes) error = "unterminated quote";
    if (has) out.push_back(cur);
    return out;
}

// Executes one script for one run of the program. It is also the context reflection calls back
// into: RefContext turns paths in script values into handles and assets, RefNamer turns them back
// into text for comparison.
class Runner : public reflect::RefContext, public reflect::RefNamer {
  public:
    // The application and the resume state are held by reference and must outlive the runner.
    Runner(Application& app, std::string file, ScriptResume& resume)
        : mApp(app), mWorld(app.world()), mFile(std::move(file)), mResume(resume) {
        // A fault the game reports while the script drives it fails the script.
        mOldFaultHandler = setFaultHandler([this](const std::string& message) {
            // The fault counts as a failed check under the line being executed and does not stop
            // the script, so run() ends with 1 even if every expect passed.
            ++mFailed;
            std::printf("line %d: FAIL: %s\n", mLine, message.c_str());
        });
    }
    // The handler captures `this`, so the previous one has to be back in place before the runner
    // is gone.
    ~Runner() override { setFaultHandler(std::move(mOldFaultHandler)); }

    int run() {
        // The text the option parser already read (a pipe can be read only once), else the file.
        std::string text = mApp.options().scriptText, why;
        // The text read earlier belongs to the script named in the options; another file name must
        // be read here even when that text is present.
        bool given = mApp.options().scriptRead && mFile == mApp.options().script;
        if (!given && !readBoundedFile(mFile, kMaxScriptBytes, FileKinds::RegularOrPipe, text, why)) {
            std::fprintf(stderr, "%s: %s\n", mFile.c_str(), why.c_str());
            return 2;
        }
        // A run after `restart` goes on after that line, with the counts and the clock so far.
        const int firstLine = mResume.nextLine;
        // This overwrites the counts rather than adding to them, so it has to come before the
        // first command.
        mPassed = mResume.passed;
        mFailed = mResume.failed;
        // The difference is shifted, not the saved offset: with 3600 saved, a clock at 0 moves by
        // 3600 and a clock already at 3600 stays where it is. Either way the run resumes at the
        // same offset.
        if (firstLine > 0) clock::shift(mResume.clockOffset - clock::offsetSeconds());
        // Cleared once its values are taken. A `restart` flag left from the previous run would
        // make the test after the first command end the script at once.
        mResume = {};
        std::istringstream in(text);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            // Skipped lines are counted too, so messages of a resumed run still show the line's
            // place in the file. A first run has nextLine 0 and skips nothing.
            ++number;
            if (number < firstLine) continue;
            mLine = number;
            std::string error;
            std::vector<std::string> w = tokenize(line, error);
            if (!error.empty()) return lineError(error);
            if (w.empty()) continue;
            mText = line;
            try {
                execute(w);
            } catch (const LineError& e) {
                return lineError(e.message);
            }
            // Tested before quitRequested(), because restart also requests a quit; in the other
            // order the script would report that the program quit and print its totals too early.
            if (mResume.restart) return 0; // the program starts its next run and calls us again
            if (mApp.quitRequested()) {
                // Code 3 is what load() requests for a scene that cannot be loaded. It is passed
                // on without the totals; a quit with another code ends the script, and the counts
                // so far decide the result.
                if (mApp.exitCode() == 3) return 3;
                std::printf("line %d: the program quit\n", number);
                break;
            }
        }
        std::printf("%d passed, %d failed\n", mPassed, mFailed);
        std::fflush(stdout);
        return mFailed ? 1 : 0;
    }

    // ---- RefContext: script values name live objects.
    bool objectRef(HandleId& slot, const std::string& path, std::string& error) override {
        // On failure `slot` is left as it was and the error text goes back through reflection to
        // the command.
        GameObject* o = mWorld.findByPath(path);
        if (!o) {
            error = "no object at " + path;
            return false;
        }
        slot = o->handle();
        return true;
    }
    bool componentRef(HandleId& slot, const std::string& path, const reflect::TypeDesc& type,
                      std::string& error) override {
        GameObject* o = mWorld.findByPath(path);
        Component* c = o ? o->getComponent(type) : nullptr;
        if (!c) {
            error = fmt::format("no {} at {}", type.name, path);
            return false;
        }
        slot = c->handle();
        return true;
    }
    void* asset(const reflect::TypeDesc& type, const std::string& name, std::string& error) override {
        return mWorld.assets().find(type, name, error);
    }
    std::string objectPath(HandleId id) override {
        // A handle that no longer resolves gives null, both casts then give null too, and the text
        // is "null". A script can therefore compare a reference field with null.
        HandleOwner* h = handles::resolve(id);
        if (auto* o = dynamic_cast<GameObject*>(h)) return o->path();
        // A component is named by its object's path alone, so two components of one object read
        // the same here.
        if (auto* c = dynamic_cast<Component*>(h)) return c->gameObject().path();
        return "null";
    }
    std::string assetName(const void* a) override { return mWorld.assets().nameOf(a); }

  private:
    [[noreturn]] void fail(const std::string& msg) { throw LineError{msg}; }

    int lineError(const std::string& msg) {
        std::fprintf(stderr, "%s:%d: error: %s\n", mFile.c_str(), mLine, msg.c_str());
        return 2;
    }

    // A second count check, for commands whose forms differ in length: the table's range has to
    // admit every form. `w` holds at least the command name, so size() - 1 cannot wrap around.
    void need(const std::vector<std::string>& w, size_t minArgs, size_t maxArgs, const char* usage) {
        if (w.size() - 1 < minArgs || w.size() - 1 > maxArgs) fail(fmt::format("usage: {}", usage));
    }

    void runFrames(long long n) {
        // A quit request ends the wait early, since a program that is closing must not be driven
        // through the remaining frames.
        for (long long i = 0; i < n && !mApp.quitRequested(); ++i)
            mApp.frame();
    }

    // For commands that need the object to exist: a missing one ends the script with an error
    // instead of counting as a failed check.
    GameObject& object(const std::string& path) {
        GameObject* o = mWorld.findByPath(path);
        if (!o) fail("no object at " + path);
        return *o;
    }

    // The (type, address) a field path starts from: a component on an object, or an asset.
    std::pair<const reflect::TypeDesc*, void*> owner(const std::vector<std::string>& w, size_t& next) {
        // `next` is set to the index of the word after the owner. In `set @Tuning Speed 3` it is
        // 2, in `set /Hero Mover Speed 3` it is 3, and w[next] is Speed in both.
        const std::string& path = w[1];
        // A lone "@" names no asset and is looked up as an object path.
        if (path.size() > 1 && path[0] == '@') {
            const reflect::TypeDesc* t = nullptr;
            std::string error;
            void* a = mWorld.assets().findAny(path.substr(1), t, error);
            if (!a) fail(error);
            next = 2;
            return {t, a};
        }
        if (w.size() < 3) fail("a component name must follow the path");
        const reflect::TypeDesc* type = reflect::findType(w[2]);
        if (!type || !type->isComponent) fail(fmt::format("unknown component type '{}'", w[2]));
        GameObject* o = mWorld.findByPath(path);
        Component* c = o ? o->getComponent(*type) : nullptr;
        // Asked only after the normal lookup failed, so a component really present on that object
        // wins. The object itself may be missing, which is why the check for `o` comes later and
        // also looks at `c`.
        if (!c && path == "/-SingletonManager" && hooks().singleton) c = hooks().singleton(mWorld, *type);
        if (!o && !c) fail("no object at " + path);
        if (!c) fail(fmt::format("{} has no {} component", path, w[2]));
        next = 3;
        // Type and address are both taken from the component found, so they describe the same
        // object when a field path is resolved against them.
        return {c->type(), c->reflectAddress()};
    }

    // A path may name a list's size, which has no address of its own type in the object; the
    // number goes to `sizeHolder`. The caller owns that variable and passes it on to text().
    reflect::PathTarget field(const std::pair<const reflect::TypeDesc*, void*>& base, const std::string& path,
                              size_t& sizeHolder) {
        reflect::PathTarget t;
        std::string error;
        if (!reflect::resolvePath(*base.first, base.second, path, t, sizeHolder, error)) fail(error);
        return t;
    }

    std::string text(const reflect::PathTarget& t, size_t sizeHolder) {
        if (t.isSize) return std::to_string(sizeHolder);
        return reflect::toText(*t.type, t.address, this);
    }

    // Counts the result and prints the script line with the actual value. A false `ok` does not
    // stop the script, so one run can report several failures.
    void check(bool ok, const std::string& actual) {
        if (ok)
            ++mPassed;
        else
            ++mFailed;
        std::string shown = mText;
        // Trailing blanks and the carriage return of a Windows line ending are dropped; a printed
        // \r would send the cursor back and garble the output.
        while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\r'))
            shown.pop_back();
        size_t start = shown.find_first_not_of(" \t");
        std::printf("line %d: %s: %s (actual %s)\n", mLine, ok ? "pass" : "FAIL",
                    start == std::string::npos ? shown.c_str() : shown.c_str() + start, actual.c_str());
    }

    // Both sides are compared as numbers when both parse as such, else as text: 1 equals 1.0, but
    // "1 a" and "1.0 a" differ.
    bool compare(const std::string& actual, const std::string& op, const std::string& expected) {
        double a = 0, e = 0;
        bool numeric = toNumber(actual, a) && toNumber(expected, e);
        if (op == "==") return numeric ? std::fabs(a - e) <= 1e-4 : actual == expected;
        if (op == "!=") return numeric ? std::fabs(a - e) > 1e-4 : actual != expected;
        if (!numeric)
            fail(fmt::format("'{}' compares numbers; '{}' or '{}' is not one", op, actual, expected));
        // The tolerance is applied so that < and == cannot both hold. With 0.99995 against 1, the
        // values count as equal: == and <= are true, < is false. At 0.9998, < is true and == is
        // false.
        if (op == "<") return a < e - 1e-4;
        if (op == "<=") return a <= e + 1e-4;
        if (op == ">") return a > e + 1e-4;
        if (op == ">=") return a >= e - 1e-4;
        fail(fmt::format("unknown comparison '{}' (== != < <= > >=)", op));
    }

    // One command of a script: its name, the usage line a wrong use prints (and the list of
    // every command shows), how many words may follow it, and what runs it.
    struct Command {
        const char* name;
        const char* usage;
        size_t minArgs, maxArgs; // words after the name
        // A pointer to a member function, so the shared static table can serve any Runner;
        // execute() binds it to `this`.
        void (Runner::*run)(const std::vector<std::string>& w);
    };
    // For commands that take free text: their words are joined again, so the text needs no quotes.
    static constexpr size_t kOpenEnded = std::numeric_limits<size_t>::max();

  public:
    // Public because scriptUsage() prints the same table. An entry added here is at once both
    // runnable and listed; its counts must cover every form the method accepts.
    static const std::vector<Command>& commands() {
        static const std::vector<Command> kCommands = {
            {"load", "load SCENE", 1, 1, &Runner::load},
            {"frames", "frames N", 1, 1, &Runner::frames},
            {"seconds", "seconds S", 1, 1, &Runner::seconds},
            {"click", "click PATH", 1, 1, &Runner::click},
            {"call", "call PATH COMPONENT METHOD [ARG] | call @ASSET METHOD [ARG]", 2, 4, &Runner::call},
            {"set", "set PATH COMPONENT FIELD VALUE | set @ASSET FIELD VALUE", 3, 4, &Runner::set},
            {"expect", "expect PATH COMPONENT FIELD OP VALUE | expect @ASSET FIELD OP VALUE", 4, 5,
             &Runner::expect},
            {"until", "until PATH COMPONENT FIELD OP VALUE SECONDS | until @ASSET FIELD OP VALUE SECONDS", 5,
             6, &Runner::until},
            {"until-active", "until-active PATH true|false SECONDS", 3, 3, &Runner::untilActive},
            {"expect-active", "expect-active PATH true|false", 2, 2, &Runner::expectActive},
            {"expect-scene", "expect-scene SCENE", 1, 1, &Runner::expectScene},
            {"key-set", "key-set int|float|string KEY VALUE", 3, 3, &Runner::keySet},
            {"key-delete", "key-delete KEY", 1, 1, &Runner::keyDelete},
            {"expect-key", "expect-key KEY OP VALUE | expect-key KEY absent", 2, 3, &Runner::expectKey},
            {"hold", "hold ACTION", 1, 1, &Runner::holdOrRelease},
            {"release", "release ACTION", 1, 1, &Runner::holdOrRelease},
            {"press", "press KEY", 1, 1, &Runner::press},
            {"teleport", "teleport PATH X Y Z", 4, 4, &Runner::teleport},
            {"restart", "restart [SCENE]", 0, 1, &Runner::restart},
            {"clock-offset", "clock-offset SECONDS", 1, 1, &Runner::clockOffset},
            {"window-focus", "window-focus lost|back", 1, 1, &Runner::windowFocus},
            {"expect-log", "expect-log TEXT", 1, kOpenEnded, &Runner::expectLog},
            {"expect-event", "expect-event NAME [PARAM]", 1, 2, &Runner::expectEventCommand},
            {"expect-url", "expect-url TEXT", 1, kOpenEnded, &Runner::expectUrl},
        };
        return kCommands;
    }

  private:
    void execute(const std::vector<std::string>& w) {
        for (const Command& c : commands()) {
            if (w[0] != c.name) continue;
            // The methods index w[1], w[2] and so on without looking, relying on this check: with
            // minArgs 3, w[3] is sure to exist.
            if (w.size() - 1 < c.minArgs || w.size() - 1 > c.maxArgs) fail(fmt::format("usage: {}", c.usage));
            (this->*c.run)(w);
            return;
        }
        fail(fmt::format("unknown command '{}'; the commands are:\n{}", w[0], scriptUsage()));
    }

    void load(const std::vector<std::string>& w) {
        std::string error;
        // A scene that fails to load is not a script error: it is logged and the program is asked
        // to quit with 3, which run() returns after this command.
        if (!mWorld.scenes().loadSceneNow(w[1], &error)) {
            log::error("{}", error);
            mApp.requestQuit(3);
        }
    }

    void frames(const std::vector<std::string>& w) {
        double n;
        // toNumber comes first because `n` has no value until it succeeds. The range test guards
        // the cast below, and the comparison with floor rejects 2.5.
        if (!toNumber(w[1], n) || n < 0 || n != std::floor(n) || n > kMaxScriptFrames)
            fail(fmt::format("frames takes a whole number from 0 to {:g}", kMaxScriptFrames));
        runFrames((long long)n);
    }

    void seconds(const std::vector<std::string>& w) {
        double s;
        if (!toSeconds(w[1], s))
            fail(fmt::format("seconds takes a number from 0 to {:g}", kMaxScriptSeconds));
        // The small slack absorbs rounding in the summed frame times: if sixty frames of 1/60 add
        // up to 0.99999999, `seconds 1` stops there instead of running one more. With 0 no frame
        // runs.
        double until = mApp.loopSeconds() + s - 1e-6;
        while (mApp.loopSeconds() < until && !mApp.quitRequested())
            mApp.frame();
    }

    void click(const std::vector<std::string>& w) {
        GameObject& o = object(w[1]);
        // This text is shown when no hook is set; a hook that refuses can replace it with its own
        // reason.
        std::string error = "nothing can click here (no user-interface toolkit)";
        if (!hooks().click || !hooks().click(o, error)) fail(error);
    }

    void call(const std::vector<std::string>& w) {
        size_t next = 0;
        auto base = owner(w, next);
        // `call /Hero Mover` has enough words for the table, since `call @Tuning Reset` is just as
        // long, so the missing method name is found only here.
        if (w.size() <= next) fail("a method name must follow");
        void* address = base.second;
        const reflect::MethodDesc* m = base.first->findMethod(w[next], address);
        if (!m) fail(fmt::format("{} has no method '{}'", base.first->name, w[next]));
        reflect::Value arg;
        std::string argText = w.size() > next + 1 ? w[next + 1] : std::string();
        if (w.size() > next + 2) fail("too many arguments");
        // An argument must be present exactly when the method takes one. A string method is
        // exempt, because no argument then means the empty string.
        if ((m->arg == reflect::ArgKind::None) != argText.empty() && !(m->arg == reflect::ArgKind::String))
            fail(fmt::format("{}.{} takes {}", base.first->name, m->name,
                             m->arg == reflect::ArgKind::None ? "no argument"
                             : m->arg == reflect::ArgKind::Int
                                 ? "an int argument"
                                 : fmt::format("a {} argument", reflect::argKindName(m->arg))));
        if (!reflect::parseArg(m->arg, argText, arg))
            fail(fmt::format("'{}' is not a {} argument", argText, reflect::argKindName(m->arg)));
        // An exception from the game's method must not leave through run(), which catches only
        // LineError. It is logged and the script goes on with the next line.
        try {
            m->invoke(address, arg);
        } catch (const std::exception& e) {
            log::error("{}.{}: {}", base.first->name, m->name, e.what());
        }
    }

    void set(const std::vector<std::string>& w) {
        // A pose is not reached through a reflected field path, so it branches off before owner()
        // would look for a component.
        if (w[2] == "Transform") return transformCommand(w);
        size_t next = 0;
        auto base = owner(w, next);
        // The table's range covers both forms, so the exact length is settled once owner() has
        // told which one it is: two words, field and value, must remain.
        if (w.size() != next + 2) fail("usage: set PATH COMPONENT FIELD VALUE | set @ASSET FIELD VALUE");
        size_t size = 0;
        reflect::PathTarget t = field(base, w[next], size);
        if (t.isSize) fail("a list's size cannot be set");
        std::string error;
        if (!reflect::fromText(*t.type, t.address, w[next + 1], this, error)) fail(w[next] + ": " + error);
        // Runs once the new value is in place. A value that does not parse has already left
        // through fail(), so nothing is committed for it.
        reflect::commitPath(t);
    }

    void expect(const std::vector<std::string>& w) {
        if (w[2] == "Transform") return transformCommand(w);
        size_t next = 0;
        auto base = owner(w, next);
        // Three words must remain after the owner: field, operator and value.
        if (w.size() != next + 3)
            fail("usage: expect PATH COMPONENT FIELD OP VALUE | expect @ASSET FIELD OP VALUE");
        size_t size = 0;
        reflect::PathTarget t = field(base, w[next], size);
        std::string actual = text(t, size);
        check(compare(actual, w[next + 1], w[next + 2]), actual);
    }

    void until(const std::vector<std::string>& w) {
        // Frames run until the condition holds (or fail when SECONDS pass first).
        double limit;
        if (!toSeconds(w.back(), limit))
            fail(fmt::format("until ends with a number of seconds from 0 to {:g}", kMaxScriptSeconds));
        // Without the time limit the words have the shape of an `expect` line, so owner() and the
        // indexes after `next` work unchanged.
        std::vector<std::string> cond(w.begin(), w.end() - 1);
        size_t next = 0;
        auto base = owner(cond, next);
        if (cond.size() != next + 3) fail("usage: until PATH COMPONENT FIELD OP VALUE SECONDS");
        double until = mApp.loopSeconds() + limit;
        std::string actual;
        for (;;) {
            // Looked up anew in each round, because a frame may destroy or replace the object and
            // leave the old address dangling. An object that is missing at any round ends the
            // script with an error.
            base = owner(cond, next);
            size_t size = 0;
            actual = text(field(base, cond[next], size), size);
            if (compare(actual, cond[next + 1], cond[next + 2])) break;
            // The condition is tested before the time, so a limit of 0 still checks once without
            // running a frame, and a condition met in the last frame counts.
            if (mApp.loopSeconds() >= until || mApp.quitRequested()) break;
            mApp.frame();
        }
        // The loop ends for success, timeout and quit alike; comparing the last value again
        // decides which it was and counts exactly one result.
        check(compare(actual, cond[next + 1], cond[next + 2]), actual);
    }

    void untilActive(const std::vector<std::string>& w) {
        double limit;
        if ((w[2] != "true" && w[2] != "false") || !toSeconds(w[3], limit))
            fail(fmt::format("usage: until-active PATH true|false SECONDS (0 to {:g})", kMaxScriptSeconds));
        double until = mApp.loopSeconds() + limit;
        // A missing object counts as inactive, so this command can wait for an object to appear or
        // to be destroyed, unlike `until`, which needs it to exist. The lookup is repeated because
        // frames change the world.
        auto active = [&] {
            GameObject* o = mWorld.findByPath(w[1]);
            return o && o->activeInHierarchy();
        };
        while (active() != (w[2] == "true") && mApp.loopSeconds() < until && !mApp.quitRequested())
            mApp.frame();
        check(active() == (w[2] == "true"), active() ? "true" : "false");
    }

    void expectActive(const std::vector<std::string>& w) {
        if (w[2] != "true" && w[2] != "false") fail("expect-active takes true or false");
        GameObject* o = mWorld.findByPath(w[1]);
        bool active = o && o->activeInHierarchy();
        // With false, a missing object passes as well; the output says absent so that the two
        // cases can be told apart.
        check(active == (w[2] == "true"), o ? (active ? "true" : "false") : "absent");
    }

    void expectScene(const std::vector<std::string>& w) {
        const std::string& now = mWorld.scenes().activeSceneName();
        check(now == w[1], now);
    }

    void keySet(const std::vector<std::string>& w) {
        double n;
        bool ok = true;
        if (w[1] == "int") {
            // The bounds are checked while the number is still a double: casting 3000000000 to
            // int32_t would be undefined.
            if (!toNumber(w[3], n) || n != std::floor(n) || n < double(std::numeric_limits<int32_t>::min()) ||
                n > double(std::numeric_limits<int32_t>::max()))
                fail("key-set int takes a whole number from -2147483648 to 2147483647");
            ok = prefs().setInt(w[2], int32_t(n));
        } else if (w[1] == "float") {
            // A double such as 1e300 is finite but has no float value, so it is refused before the
            // cast.
            if (!toNumber(w[3], n) || std::fabs(n) > double(std::numeric_limits<float>::max()))
                fail("key-set float takes a finite number in float range");
            ok = prefs().setFloat(w[2], float(n));
        } else if (w[1] == "string") {
            ok = prefs().setString(w[2], w[3]);
        } else {
            fail("key-set takes int, float or string");
        }
        // A refused write ends the script, as later lines would test a value that was not stored.
        if (!ok) fail("the store refused the write");
        prefsChangedOutside(); // settings cached from the store (input mode, language) follow
    }

    void keyDelete(const std::vector<std::string>& w) {
        prefs().deleteKey(w[1]);
        // As after key-set, code that holds copies of stored settings has to be told, since the
        // key was removed behind its back.
        prefsChangedOutside();
    }

    void expectKey(const std::vector<std::string>& w) {
        if (w.size() == 3 && w[2] == "absent") {
            bool has = prefs().hasKey(w[1]);
            check(!has, has ? keyText(w[1]) : "absent");
            return;
        }
        // Two words after the command are valid only in the absent form; any other line that
        // short, such as `expect-key coins 5`, gets the usage text.
        need(w, 3, 3, "expect-key KEY OP VALUE | expect-key KEY absent");
        // A missing key fails whatever the operator is, so `!=` cannot pass just because nothing
        // was stored.
        if (!prefs().hasKey(w[1])) {
            check(false, "absent");
            return;
        }
        std::string actual = keyText(w[1]);
        check(compare(actual, w[2], w[3]), actual);
    }

    void holdOrRelease(const std::vector<std::string>& w) {
        std::string error = "no input layer to drive";
        // One method serves both commands: the command's own name, w[0], decides between holding
        // and releasing.
        if (!hooks().input || !hooks().input(w[1], w[0] == "hold", error)) fail(error);
    }

    void press(const std::vector<std::string>& w) {
        auto key = input::keyFromName(w[1]);
        // Key names win over button names; the button lookup runs only when no key matched, so at
        // most one of the two is set.
        auto button = key ? std::nullopt : input::buttonFromName(w[1]);
        if (!key && !button)
            fail(fmt::format("'{}' is neither a key nor a gamepad button (Up, Return, Escape, A, F11, "
                             "PadA, PadStart, PadUp...)",
                             w[1]));
        // Down and up are queued in separate frames, so the game sees the key held for one frame
        // before it is released. A press therefore advances the game by two frames.
        for (bool down : {true, false}) {
            if (key)
                input::global().deferKey(*key, down);
            else
                input::global().deferButton(*button, down);
            runFrames(1);
        }
    }

    void teleport(const std::vector<std::string>& w) {
        GameObject& o = object(w[1]);
        double x, y, z;
        if (!toNumber(w[2], x) || !toNumber(w[3], y) || !toNumber(w[4], z))
            fail("teleport takes three numbers");
        Vec3 p{float(x), float(y), float(z)};
        // The hook replaces the plain move entirely, so a hook that is set must place the object
        // itself.
        if (hooks().teleport)
            hooks().teleport(o, p);
        else
            o.transform().setPosition(p);
    }

    void restart(const std::vector<std::string>& w) {
        mResume.restart = true;
        mResume.scene = w.size() > 1 ? w[1] : std::string();
        mResume.nextLine = mLine + 1;
        mResume.passed = mPassed;
        mResume.failed = mFailed;
        mResume.clockOffset = clock::offsetSeconds();
        // The quit lets the program end its current run normally. run() returns 0 for it, so the
        // caller must look at the `restart` flag to know that the script is not finished.
        mApp.requestQuit(0);
    }

    void clockOffset(const std::vector<std::string>& w) {
        double s;
        if (!toNumber(w[1], s) || std::abs(s) > clock::kMaxOffsetSeconds)
            fail(fmt::format("clock-offset takes a number of seconds from {:g} to {:g} (100 years)",
                             -clock::kMaxOffsetSeconds, clock::kMaxOffsetSeconds));
        // Relative to the present offset: two lines of `clock-offset 3600` put the clock two hours
        // ahead.
        clock::shift(s);
    }

    void windowFocus(const std::vector<std::string>& w) {
        if (w[1] != "lost" && w[1] != "back") fail("window-focus takes lost or back");
        // Listeners receive true for back and false for lost.
        os::windowFocusChanged().raise(w[1] == "back");
    }

    void expectLog(const std::vector<std::string>& w) {
        if (w.size() < 2) fail("usage: expect-log TEXT");
        // Words are joined with single spaces, so a text with several spaces in a row, or with a
        // #, has to be quoted.
        std::string wanted = w[1];
        for (size_t i = 2; i < w.size(); ++i)
            wanted += " " + w[i];
        bool found = mLog.text().find(wanted) != std::string::npos;
        check(found, found ? "found" : "not in the log");
        // Cleared whether the text was found or not: the next expect-log sees only what is logged
        // from here on. Two texts from the same stretch of log cannot be checked by two commands.
        mLog.clear();
    }

    void expectEventCommand(const std::vector<std::string>& w) {
        expectEvent(w[1], w.size() > 2 ? w[2] : std::string());
    }

    void expectUrl(const std::vector<std::string>& w) {
        if (w.size() < 2) fail("usage: expect-url TEXT");
        std::string wanted = w[1];
        for (size_t i = 2; i < w.size(); ++i)
            wanted += " " + w[i];
        const std::string& last = os::lastOpenedUrl();
        // Only the most recently opened address is looked at, and a part of it is enough to match.
        // With none opened the check fails.
        check(!last.empty() && last.find(wanted) != std::string::npos, last.empty() ? "none opened" : last);
    }

    // Looks for NAME among the analytics events reported after the one the previous
    // expect-event matched (all of the run's at first); a match becomes the new start, so
    // events reported together are checked one after the other, in their order.
    void expectEvent(const std::string& name, const std::string& param) {
        auto after = [&](const analytics::Event& e) {
            // Sequence numbers are compared only within one session. After a match at 7, event 7
            // is passed over and 8 is considered, and so is event 1 of another session.
            return e.session != mEventSession || e.sequence > mEventSequence;
        };
        auto matches = [&](const analytics::Event& e) {
            if (e.name != name) return false;
            if (param.empty()) return true;
            for (const auto& p : e.parameters) {
                // Values are compared as text, whatever type they were reported with. For a
                // parameter level holding 3, both `3` and `level=3` match.
                std::string value = std::visit(
                    [](const auto& v) -> std::string {
                        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
                            return v;
                        else
                            return fmt::format("{}", v);
                    },
                    p.value);
                if (param == value || param == p.name + "=" + value) return true;
            }
            return false;
        };
        std::string seen;
        for (const auto& e : analytics::recentEvents()) {
            if (!after(e)) continue;
            if (matches(e)) {
                // The position moves only on a match, so a failed check leaves the same events for
                // the next one. Events before the match are passed over: with A then B reported,
                // finding B first makes a later look for A fail.
                mEventSession = e.session;
                mEventSequence = e.sequence;
                check(true, "reported");
                return;
            }
            // Lists what was reported instead, to help find a misspelt name. The length is tested
            // before a name is added, so the text can end slightly above 300 characters.
            if (seen.size() < 300) seen += (seen.empty() ? "" : ", ") + e.name;
        }
        check(false, seen.empty() ? "no event reported" : "only " + seen);
    }

    // "Transform" names an object's pose: position, localPosition, eulerAngles,
    // localEulerAngles, localScale (three numbers).
    void transformCommand(const std::vector<std::string>& w) {
        bool isSet = w[0] == "set";
        // The words are counted here because owner() is bypassed: `set /A Transform position "1 2
        // 3"` is five words, and expect has the operator as a sixth.
        if ((isSet && w.size() != 5) || (!isSet && w.size() != 6))
            fail(isSet ? "usage: set PATH Transform FIELD \"X Y Z\""
                       : "usage: expect PATH Transform FIELD OP \"X Y Z\"");
        Transform& t = object(w[1]).transform();
        const std::string& f = w[3];
        // The present value is read for both commands. This also rejects an unknown field name, so
        // the chain of setters below can treat its last branch as localScale.
        Vec3 v;
        if (f == "position")
            v = t.position();
        else if (f == "localPosition")
            v = t.localPosition();
        else if (f == "eulerAngles")
            v = t.eulerAngles();
        else if (f == "localEulerAngles")
            v = t.localEulerAngles();
        else if (f == "localScale")
            v = t.localScale();
        else
            fail("Transform has no field '" + f +
                 "' (position, localPosition, eulerAngles, localEulerAngles, localScale)");
        if (isSet) {
            std::string error;
            if (!reflect::Leaf<Vec3>::fromText(v, w[4], error)) fail(f + ": " + error);
            if (f == "position")
                t.setPosition(v);
            else if (f == "localPosition")
                t.setLocalPosition(v);
            else if (f == "eulerAngles")
                t.setEulerAngles(v);
            else if (f == "localEulerAngles")
                t.setLocalEulerAngles(v);
            else
                t.setLocalScale(v);
            return;
        }
        std::string actual = reflect::Leaf<Vec3>::toText(v);
        const std::string& op = w[4];
        if (op == "==" || op == "!=") {
            Vec3 e;
            std::string error;
            if (!reflect::Leaf<Vec3>::fromText(e, w[5], error)) fail(f + ": " + error);
            // Each axis has to be within the tolerance by itself. Angles are not wrapped, so 360
            // and 0 count as different here.
            bool same =
                std::fabs(v.x - e.x) <= 1e-4 && std::fabs(v.y - e.y) <= 1e-4 && std::fabs(v.z - e.z) <= 1e-4;
            check(op == "==" ? same : !same, actual);
            return;
        }
        fail("a pose compares with == or != (use a single axis field for ordering)");
    }

    // Gives the stored value in the text form that compare() expects; an integer 5 becomes "5" and
    // is then compared as a number.
    std::string keyText(const std::string& key) {
        for (const StoreEntry& e : prefs().entries())
            if (e.key == key) {
                switch (e.type) {
                case StoreType::Int:
                    return std::to_string(e.intValue);
                case StoreType::Float:
                    return fmt::format("{}", e.floatValue);
                case StoreType::String:
                    return e.stringValue;
                }
            }
        return "absent";
    }

    Application& mApp;
    World& mWorld;
    std::string mFile;
    // Read at the start of run() and filled again by restart(); it belongs to the caller, as it
    // has to survive this runner.
    ScriptResume& mResume;
    FaultHandler mOldFaultHandler;
    // The raw line, kept because check() prints the command as written, with its quotes and
    // comment.
    std::string mText;
    int mLine = 0;
    int mPassed = 0, mFailed = 0;
    // Captures from the construction of the runner, so the first expect-log also sees what was
    // logged by all the lines before it.
    log::Capture mLog;
    std::string mEventSession; // the newest event the previous expect-event saw
    uint64_t mEventSequence = 0;
};

} // namespace

// One indented usage line per command, in table order; also the ending of the message for an
// unknown command.
std::string scriptUsage() {
    std::string out;
    for (const auto& c : Runner::commands())
        out += fmt::format("  {}\n", c.usage);
    return out;
}

int runScriptFrom(Application& app, const std::string& file, ScriptResume& resume) {
    // A new runner for each part of the script: the counts and clock offset come back through
    // `resume`, but the captured log and the position among the events start afresh.
    Runner r(app, file, resume);
    return r.run();
}

int runScript(Application& app, const std::string& file) {
    ScriptResume once;
    int code = runScriptFrom(app, file, once);
    // run() returned 0 for the restart, which would pass for success although the remaining lines
    // did not run, so it is turned into an error.
    if (once.restart) {
        std::fprintf(stderr, "%s: this program cannot restart; the script stops at its restart\n",
                     file.c_str());
        return 2;
    }
    return code;
}

} // namespace engine::qa
