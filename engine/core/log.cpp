/*
 * Filters log messages by level and sends each one that passes to stderr, then the log file, then
 * the registered sinks, in that order. The level, sinks and file live in one process-wide state
 * with no locking, so calls must stay on one thread. Opening a file first shifts older logs to
 * higher numbers, and the same shift runs mid-run once the file outgrows its limit. A capture is a
 * sink that appends messages to its own text for as long as it lives.
 */
#include <engine/core/log.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <utility>
#include <vector>

namespace engine::log {
namespace {

// A null file means no log is open; bytes counts what was written since the last open and drives
// the size check.
struct LogFile {
    std::filesystem::path path;
    FileOptions options;
    std::FILE* file = nullptr;
    std::uintmax_t bytes = 0;
    ~LogFile() { close(); }
    // Nulling the pointer makes a repeated close harmless, which the destructor relies on after an
    // explicit close.
    void close() {
        if (file) std::fclose(file);
        file = nullptr;
    }
};

struct State {
    Level level = Level::Info;
    bool toStderr = true;
    int nextId = 1;
    std::vector<std::pair<int, Sink>> sinks;
    LogFile file;
};

// Built on first use, so code that logs during static initialization finds it ready.
State& state() {
    static State s;
    return s;
}

} // namespace

bool parseLevel(std::string_view t, Level& out) {
    if (t == "debug")
        out = Level::Debug;
    else if (t == "info")
        out = Level::Info;
    else if (t == "warning" || t == "warn")
        out = Level::Warning;
    else if (t == "error")
        out = Level::Error;
    else if (t == "off")
        out = Level::Off;
    else
        return false;
    return true;
}

const char* levelName(Level l) {
    switch (l) {
    case Level::Debug:
        return "debug";
    case Level::Info:
        return "info";
    case Level::Warning:
        return "warning";
    case Level::Error:
        return "error";
    case Level::Off:
        return "off";
    }
    return "?";
}

void setLevel(Level l) {
    state().level = l;
}
Level level() {
    return state().level;
}
void setStderrEnabled(bool enabled) {
    state().toStderr = enabled;
}

// Ids start at 1 and count up without reuse, so removing an id twice cannot hit a later sink.
int addSink(Sink sink) {
    State& s = state();
    s.sinks.emplace_back(s.nextId, std::move(sink));
    return s.nextId++;
}

void removeSink(int id) {
    auto& v = state().sinks;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->first == id) {
            v.erase(it);
            return;
        }
}

namespace {

std::filesystem::path numbered(const std::filesystem::path& file, int n) {
    return file.string() + "." + std::to_string(n);
}

// FILE -> FILE.1 -> FILE.2 ...; what falls past `keep` is removed. Best effort: a file that
// cannot be moved is left where it is.
void rotate(const std::filesystem::path& file, int keep) {
    std::error_code ec;
    if (keep <= 0) {
        std::filesystem::remove(file, ec);
        return;
    }
    // The last slot is freed first and the loop runs downward so no file lands on one still to be
    // moved. With keep 3: FILE.3 is deleted, FILE.2 becomes FILE.3, FILE.1 becomes FILE.2, then
    // FILE becomes FILE.1.
    std::filesystem::remove(numbered(file, keep), ec);
    for (int n = keep - 1; n >= 1; --n)
        if (std::filesystem::exists(numbered(file, n), ec))
            std::filesystem::rename(numbered(file, n), numbered(file, n + 1), ec);
    if (std::filesystem::exists(file, ec)) std::filesystem::rename(file, numbered(file, 1), ec);
}

bool openFresh(LogFile& f, std::string& error) {
    // Mode "w" starts the file empty, which is why the byte count restarts at zero.
    f.file = std::fopen(f.path.c_str(), "w");
    f.bytes = 0;
    if (!f.file) {
        error = fmt::format("cannot write the log file {}: {}", f.path.string(),
                            std::system_category().message(errno));
        return false;
    }
    return true;
}

void writeToFile(LogFile& f, Level l, std::string_view message) {
    if (!f.file) return;
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    // The precision bounds the print because a string_view need not end in a null character.
    int n = std::fprintf(f.file, "%s.%03d [%s] %.*s\n", stamp, int(ms), levelName(l), int(message.size()),
                         message.data());
    // Flushed line by line: the lines before a crash are the ones a bug report needs.
    if (n < 0 || std::fflush(f.file) != 0) {
        // A full disk or a vanished folder: said once on stderr, then the run logs without a file.
        std::fprintf(stderr, "[warning] the log file %s cannot be written any more; logging to it stops\n",
                     f.path.c_str());
        f.close();
        return;
    }
    f.bytes += std::uintmax_t(n);
    // Checked after the write, so a line is never split between files and a file may pass the
    // limit by its last line. With a limit of 100, 90 bytes plus a 30-byte line gives 120, and the
    // next line opens a fresh file.
    if (f.bytes > f.options.maxBytes) {
        f.close();
        rotate(f.path, f.options.keep);
        std::string error;
        if (!openFresh(f, error)) std::fprintf(stderr, "[warning] %s\n", error.c_str());
    }
}

} // namespace

bool openFile(const std::filesystem::path& file, std::string& error, const FileOptions& options) {
    LogFile& f = state().file;
    f.close();
    // Cleared before anything can fail, so a failed open leaves filePath() empty.
    f.path.clear();
    std::error_code ec;
    // A bare file name has no parent folder to create, so ec stays clear.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        error = fmt::format("cannot make the log folder {}: {}", file.parent_path().string(), ec.message());
        return false;
    }
    rotate(file, options.keep);
    f.path = file;
    f.options = options;
    if (!openFresh(f, error)) {
        f.path.clear();
        return false;
    }
    return true;
}

void closeFile() {
    state().file.close();
    state().file.path.clear();
}

const std::filesystem::path& filePath() {
    return state().file.path;
}

void write(Level l, std::string_view message) {
    State& s = state();
    // Off is the highest value, so at that level even Error (3 < 4) is dropped.
    if (l < s.level) return;
    if (s.toStderr) std::fprintf(stderr, "[%s] %.*s\n", levelName(l), int(message.size()), message.data());
    writeToFile(s.file, l, message);
    // A sink must not add or remove sinks during its call, as that changes the vector being
    // walked.
    for (auto& [id, sink] : s.sinks)
        sink(l, message);
}

Capture::Capture() {
    // The sink holds this object's address, so the destructor has to unregister it.
    mSink = addSink([this](Level, std::string_view m) {
        mText.append(m);
        mText.push_back('\n');
    });
}

Capture::~Capture() {
    removeSink(mSink);
}

} // namespace engine::log
