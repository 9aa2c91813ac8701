/*
 * Decides whether an edited level may replace the real file, by having the game play it headless
 * with the autopilot once for each configured car and mission. A Gate writes the level into a
 * temporary folder; poll() starts child processes up to the job limit, reaps the finished ones and
 * turns their printed result lines into GateRuns. runGate() drives that loop to its end, while a
 * caller with its own frame loop can call poll() itself and then pass the report to commitSave().
 * Only a passing report without an error reaches the level file; otherwise the text goes to a
 * draft beside it. addToCatalogue() is a separate step.
 */
#include "editor/LevelGate.h"

#include "core/LevelCatalogue.h"
#include "track/LevelBuilder.h"
#include "track/LevelSchema.h"

#include <engine/os/os.h>
#include <engine/scene/data_file.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; startRun() passes it on so that the runs inherit
// this process's environment.
extern char** environ;

namespace editor {

namespace fs = std::filesystem;

// Checks in order: still running, no usable result, passed, won with too little time left, lost.
// Each test relies on the earlier ones having returned.
std::string GateRun::describe() const {
    std::string who = fmt::format("car {}, mission {}", car, mission);
    if (!finished) return who + ": running";
    // A parsed result keeps its "level ..." text in `line`, so the prefix tells a real loss with
    // zeroes in its fields from a run that only left a message there.
    if (countdown <= 0 && !won && piece < 0 && line.rfind("level ", 0) != 0)
        return who + ": no result (" + line + ")";
    std::string at = piece >= 0 ? fmt::format(" at track[{}]", piece) : " at the start";
    // Rounded for display only, the verdict being passed()'s: 5 of 20 s gives 25. A countdown of
    // zero would divide by zero, so it shows 0.
    int share = countdown > 0 ? int(std::lround(100.0 * left / countdown)) : 0;
    if (passed()) return fmt::format("{}: won, {:.1f} of {:g} s left ({} %)", who, left, countdown, share);
    if (won)
        return fmt::format("{}: won with only {:.1f} of {:g} s left ({} %, at least {:g} % needed){}", who,
                           left, countdown, share, kMinShareLeft * 100, at);
    return fmt::format("{}: lost{} after {:.1f} s", who, at, seconds);
}

bool GateReport::passed() const {
    // An empty report does not pass, so a gate that ran nothing cannot let a level through.
    return !runs.empty() && failures() == 0 && done() == int(runs.size());
}

int GateReport::done() const {
    return int(std::count_if(runs.begin(), runs.end(), [](const GateRun& r) { return r.finished; }));
}

int GateReport::failures() const {
    // Unfinished runs are not failures yet, which is why passed() compares done() with the number
    // of runs as well.
    return int(
        std::count_if(runs.begin(), runs.end(), [](const GateRun& r) { return r.finished && !r.passed(); }));
}

std::string GateReport::summary() const {
    int n = int(runs.size()), bad = failures();
    std::string rule = fmt::format("won with at least {:g} % of the countdown left", kMinShareLeft * 100);
    if (passed()) return fmt::format("passes: {} of {} runs {}", n, n, rule);
    if (done() < n) return fmt::format("{} of {} runs done, {} failed so far", done(), n, bad);
    return fmt::format("refused: {} of {} runs not {}", bad, n, rule);
}

// Fills `run` from a result line and returns true, or returns false with `run` untouched. The car,
// mission and finished flag stay the caller's; they are not read from the line.
bool parseResultLine(const std::string& line, GateRun& run) {
    // level 2, car 3: lost after 23.0 s, reward 0, coins 500, 0.0 of 20 s left, at track[10]
    auto number = [&](size_t at, float& out) {
        // strtof stops at the first character that is not part of a number, so "23.0 s" reads as
        // 23; an unmoved end pointer means there was no number at all.
        if (at >= line.size()) return false;
        char* end = nullptr;
        out = std::strtof(line.c_str() + at, &end);
        return end != line.c_str() + at;
    };
    if (line.rfind("level ", 0) != 0) return false;
    size_t won = line.find(": won in "), lost = line.find(": lost after ");
    if (won == std::string::npos && lost == std::string::npos) return false;
    GateRun r = run;
    r.won = won != std::string::npos;
    // Searched backwards from " s left", because the middle of the line holds other
    // comma-separated values. In the example " of " is found before "20", then the last ", "
    // before that, which leads to "0.0": left 0, countdown 20.
    size_t left = line.find(" s left");
    size_t of = line.rfind(" of ", left);
    size_t comma = line.rfind(", ", of);
    // The offsets 9 and 13 are the lengths of ": won in " and ": lost after ", so the number read
    // is the one right behind them.
    if (left == std::string::npos || of == std::string::npos || comma == std::string::npos ||
        !number(r.won ? won + 9 : lost + 13, r.seconds) || !number(comma + 2, r.left) ||
        !number(of + 4, r.countdown))
        return false;
    // The track position is optional. Without it the piece is -1, which describe() words as "at
    // the start"; the example line gives 10.
    r.piece = -1;
    if (size_t at = line.find(", at track[", left); at != std::string::npos) {
        float piece = 0;
        if (number(at + 11, piece)) r.piece = int(piece);
    }
    r.line = line;
    run = r;
    return true;
}

// Lists the runs before anything can fail, so that poll() has entries to mark with the error.
// Failures here only set mError; the caller learns of them through poll() and error().
Gate::Gate(const Json& description, GateOptions options) : mOptions(std::move(options)) {
    if (mOptions.program.empty()) {
        std::error_code ec;
        // With no program given, the runs use the executable of this very process.
        mOptions.program = fs::read_symlink("/proc/self/exe", ec);
    }
    // The order here is the order of starting: cars 1 and 2 with 2 missions give 1/1, 1/2, 2/1,
    // 2/2. Children refer to runs by index, so the list must not be reordered afterwards.
    for (int car : mOptions.cars)
        for (int m = 1; m <= mOptions.missions; ++m) {
            GateRun r;
            r.car = car;
            r.mission = m;
            mReport.runs.push_back(r);
        }
    mDir = engine::os::makeTempFolder("aerolane-gate");
    if (mDir.empty()) {
        mError = "no temporary folder for the gate's runs";
        return;
    }
    std::string why;
    if (!writeFileAtomically(mDir / "candidate.json", description.dump(), why)) mError = why;
}

Gate::~Gate() {
    // Only children not yet reaped are in the list, so each pid still belongs to its run. Waiting
    // after the kill leaves no zombies, and has to come before the folder the runs write to is
    // removed.
    for (Child& c : mChildren) {
        kill(c.pid, SIGKILL);
        waitpid(c.pid, nullptr, 0);
    }
    std::error_code ec;
    if (!mDir.empty()) fs::remove_all(mDir, ec);
}

// Starts one run with a data folder and an output file of its own, so that parallel runs do not
// share saved state. On failure it sets mError, and poll() then ends the whole gate.
bool Gate::startRun(size_t index) {
    const GateRun& r = mReport.runs[index];
    std::string tag = fmt::format("car{}_m{}", r.car, r.mission);
    fs::path data = mDir / tag, out = mDir / (tag + ".txt");
    std::error_code ec;
    fs::create_directories(data, ec);
    std::vector<std::string> args{mOptions.program.string(),
                                  "--headless",
                                  "--data-dir",
                                  data.string(),
                                  "--level-file",
                                  (mDir / "candidate.json").string(),
                                  "--car",
                                  std::to_string(r.car),
                                  "--mission",
                                  std::to_string(r.mission),
                                  "--autopilot",
                                  "--log-level",
                                  "off"};
    // These pointers lead into the strings of `args`, which must stay alive and unchanged until
    // the spawn; the list ends with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the file collect() reads under the same name, such as
    // car3_m2.txt; its standard error is dropped.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn returns the error number itself instead of setting errno, hence strerror(rc)
    // below.
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        mError = fmt::format("cannot start {}: {}", mOptions.program.string(), std::strerror(rc));
        return false;
    }
    mChildren.push_back({pid, index});
    return true;
}

void Gate::collect(Child& c, int status) {
    GateRun& r = mReport.runs[c.run];
    // Set before parsing, since parseResultLine() works on a copy of the run and keeps this flag.
    r.finished = true;
    std::ifstream in(mDir / fmt::format("car{}_m{}.txt", r.car, r.mission));
    std::string line, last;
    // The first line that parses is the result. Until then the last non-empty line is remembered,
    // to explain a run that ended without one.
    while (std::getline(in, line))
        if (parseResultLine(line, r))
            return;
        else if (!line.empty())
            last = line;
    r.line = WIFEXITED(status) ? fmt::format("the run ended with status {} and no result{}",
                                             WEXITSTATUS(status), last.empty() ? "" : ": " + last)
                               : "the run was killed";
}

// One non-blocking step, to be called repeatedly until it returns true. It reaps before it starts,
// so a slot freed in this call is filled in the same call.
bool Gate::poll() {
    if (!mError.empty()) {
        // After an error every open run counts as finished with that error as its text, so the
        // report is complete. Children still running are left to the destructor.
        for (GateRun& r : mReport.runs)
            if (!r.finished) {
                r.finished = true;
                r.line = mError;
            }
        return true;
    }
    for (size_t i = 0; i < mChildren.size();) {
        int status = 0;
        // WNOHANG makes this return 0 at once while the child is still running.
        pid_t done = waitpid(mChildren[i].pid, &status, WNOHANG);
        if (done == mChildren[i].pid) {
            collect(mChildren[i], status);
            // The next child moves into slot i, so the index advances only when nothing was
            // erased.
            mChildren.erase(mChildren.begin() + long(i));
        } else {
            ++i;
        }
    }
    // At least one job, or a limit of 0 would never start anything. When a start fails mError is
    // set, so the nested poll() takes the error branch and returns true.
    while (mNext < mReport.runs.size() && int(mChildren.size()) < std::max(1, mOptions.jobs))
        if (!startRun(mNext++)) return poll();
    return mChildren.empty() && mNext >= mReport.runs.size();
}

GateReport runGate(const Json& description, const GateOptions& options, std::string& error,
                   const std::function<void(const GateReport&, const GateRun&)>& progress) {
    // Blocks until the gate ends. `progress` may be empty; otherwise it gets each run once, as it
    // finishes.
    Gate gate(description, options);
    std::vector<bool> told(gate.report().runs.size(), false);
    for (;;) {
        bool end = gate.poll();
        for (size_t i = 0; i < told.size(); ++i)
            if (!told[i] && gate.report().runs[i].finished) {
                told[i] = true;
                if (progress) progress(gate.report(), gate.report().runs[i]);
            }
        // Tested after the reporting loop, so the runs that finished in the last poll are still
        // told.
        if (end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Assigned even when empty, which clears whatever the caller's string held.
    error = gate.error();
    return gate.report();
}

// Keeps folder and extension: level3.json gives level3.draft.json.
fs::path draftFile(const fs::path& levelFile) {
    fs::path stem = levelFile.stem();
    return levelFile.parent_path() / (stem.string() + ".draft" + levelFile.extension().string());
}

namespace {

// The fields of an object in the order the format lists them; keys it does not list after.
std::vector<std::string> orderedKeys(const Json& object, const level::ObjectRules* rules) {
    std::vector<std::string> keys;
    if (rules)
        for (const level::FieldRule& f : rules->fields)
            if (object.contains(f.key)) keys.push_back(f.key);
    for (auto it = object.begin(); it != object.end(); ++it)
        if (std::find(keys.begin(), keys.end(), it.key()) == keys.end()) keys.push_back(it.key());
    return keys;
}

// The rules of the object under `key` of an object of `rules` (a ramp's "ramp", its "arcs").
const level::ObjectRules* inner(const level::ObjectRules* rules, const std::string& key) {
    // No rules in gives no rules out, so unknown nested objects can be written without special
    // cases; they keep their own key order.
    const level::FieldRule* f = rules ? rules->field(key) : nullptr;
    return f ? f->object : nullptr;
}

// One line: {"straight": 60, "rise": 5}.
void writeInline(std::string& out, const Json& v, const level::ObjectRules* rules) {
    if (v.is_object()) {
        out += '{';
        bool first = true;
        for (const std::string& k : orderedKeys(v, rules)) {
            out += first ? "" : ", ";
            first = false;
            out += Json(k).dump() + ": ";
            writeInline(out, v[k], inner(rules, k));
        }
        out += '}';
    } else if (v.is_array()) {
        out += '[';
        for (size_t i = 0; i < v.size(); ++i) {
            out += i ? ", " : "";
            // The elements get the array's own rules, because the rules found under a key such as
            // "arcs" describe each entry of that list.
            writeInline(out, v[i], rules);
        }
        out += ']';
    } else {
        // Invalid UTF-8 in a value is written as the replacement character instead of making
        // dump() throw.
        out += v.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

} // namespace

// Writes one top-level key a line and, inside "track", one piece a line, so that changing a piece
// changes a single line of the file. Anything that is not an object goes out on one line.
std::string formatLevel(const Json& d) {
    if (!d.is_object()) {
        std::string out;
        writeInline(out, d, nullptr);
        return out + "\n";
    }
    const level::ObjectRules& top = level::levelRules();
    std::string out = "{\n";
    std::vector<std::string> keys = orderedKeys(d, &top);
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string& k = keys[i];
        out += "  " + Json(k).dump() + ": ";
        if (k == "track" && d[k].is_array()) {
            out += "[\n";
            for (size_t p = 0; p < d[k].size(); ++p) {
                out += "    ";
                // Each piece has its own kind and so its own field order, unlike the other keys,
                // whose rules come from the top level.
                writeInline(out, d[k][p], level::kindOf(d[k][p]));
                out += p + 1 < d[k].size() ? ",\n" : "\n";
            }
            out += "  ]";
        } else {
            writeInline(out, d[k], inner(&top, k));
        }
        out += i + 1 < keys.size() ? ",\n" : "\n";
    }
    return out + "}\n";
}

// The text goes to a ".part" file in the same folder, which is then renamed over the target. A
// reader sees the old or the new content, and a failed write leaves the old file as it was.
bool writeFileAtomically(const fs::path& file, const std::string& text, std::string& error) {
    fs::path tmp = file;
    tmp += ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushed before the test so that a full disk shows up here; the scope then closes the
        // file before the rename.
        out.flush();
        if (!out) {
            error = fmt::format("cannot write {}", tmp.string());
            std::error_code ec;
            fs::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, file, ec);
    if (ec) {
        // The message is built first, because the remove below reuses `ec`.
        error = fmt::format("cannot write {}: {}", file.string(), ec.message());
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

SaveResult saveLevel(const Json& description, const fs::path& levelFile, const GateOptions& options,
                     const std::function<void(const GateReport&, const GateRun&)>& progress) {
    Json node;
    std::string error;
    // A level that does not build is turned away before any process is started. Its empty report
    // and the error send it to the draft; the built node itself is not used.
    if (!level::build(description, node, error)) return commitSave(description, levelFile, {}, error);
    GateReport report = runGate(description, options, error, progress);
    return commitSave(description, levelFile, report, error);
}

// Split from saveLevel() so that a gate polled elsewhere ends the same way. `saved` is true only
// if the level file was written, and `written` names the file that received the text, level or
// draft.
SaveResult commitSave(const Json& description, const fs::path& levelFile, const GateReport& report,
                      const std::string& error) {
    SaveResult result;
    result.report = report;
    result.error = error;
    fs::path draft = draftFile(levelFile);
    // A failure to write the draft is appended to an earlier error, so the first cause stays
    // readable.
    auto keepDraft = [&] {
        std::string why;
        if (writeFileAtomically(draft, formatLevel(description), why))
            result.written = draft;
        else if (result.error.empty())
            result.error = why;
        else
            result.error += "; " + why;
    };
    // A refusal by the gate leaves `error` empty; the reason is then in the report.
    if (!error.empty() || !result.report.passed()) {
        keepDraft();
        return result;
    }
    // The level passed but could not be written, so the work is still kept as a draft, with the
    // write error in the result.
    if (!writeFileAtomically(levelFile, formatLevel(description), result.error)) {
        keepDraft();
        return result;
    }
    result.saved = true;
    result.written = levelFile;
    // The draft is out of date once the level is saved. Failing to delete it does not undo the
    // save.
    std::error_code ec;
    fs::remove(draft, ec);
    return result;
}

bool addToCatalogue(const fs::path& assetsRoot, int n, std::string& error) {
    levels::Catalogue catalogue;
    if (!levels::read(assetsRoot, catalogue, error)) return false;
    std::string file = fmt::format("levels/level{}.json", n);
    // Levels count from 1, so level n is files[n - 1]. An entry that already names this file is a
    // success without writing; one naming another file is never replaced.
    if (n <= catalogue.count()) {
        if (catalogue.files[size_t(n - 1)] == file) return true;
        error =
            fmt::format("level {} of the catalogue is {}, not {}", n, catalogue.files[size_t(n - 1)], file);
        return false;
    }
    // Only the next number may be added, which keeps the list without gaps: with 5 levels, 6 is
    // appended and 7 refused.
    if (n != catalogue.count() + 1) {
        error = fmt::format("a new level is level {} (the catalogue has {})", catalogue.count() + 1,
                            catalogue.count());
        return false;
    }
    // Written as the catalogue is kept: one file a line.
    std::string text = fmt::format("{{\n  \"missions\": {},\n  \"levels\": [\n", catalogue.missions);
    catalogue.files.push_back(file);
    for (size_t i = 0; i < catalogue.files.size(); ++i)
        text += "    " + Json(catalogue.files[i]).dump() + (i + 1 < catalogue.files.size() ? ",\n" : "\n");
    text += "  ]\n}\n";
    return writeFileAtomically(levels::catalogueFile(assetsRoot), text, error);
}

} // namespace editor
