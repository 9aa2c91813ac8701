// The engine's log: levels, fmt-style formatting, and sinks that can be captured
// (the scenario runner's expect-log reads a capture; tests install their own).
//
//   engine::log::info("loaded scene {} in {:.1f} ms", name, ms);
//
// Messages go to stderr by default at Info and above, and to a log file once one is open
// (openFile). Logging is main-thread only.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace engine::log {

enum class Level { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

// Parses "debug", "info", "warning"/"warn", "error", "off"; false when unknown.
bool parseLevel(std::string_view text, Level& out);
const char* levelName(Level level);

// Messages below this level are dropped before formatting. Default Info.
void setLevel(Level level);
Level level();

// A sink receives every message at or above the current level, after stderr.
// Returns an id for removeSink. Sinks must not log.
using Sink = std::function<void(Level, std::string_view message)>;
int addSink(Sink sink);
void removeSink(int id);
// Silences stderr output (tests); sinks still receive messages.
void setStderrEnabled(bool enabled);

void write(Level level, std::string_view message);

// A log file beside stderr, so a player can attach a run's log to a bug report: every
// message the log lets through, one line each, with the local time
// ("2027-01-05 14:03:12.345 [warning] ..."). Process-wide, like the level.
struct FileOptions {
    std::uintmax_t maxBytes = 1u << 20; // past this size the file is rotated mid-run
    int keep = 3;                       // older files kept: FILE.1 (newest) .. FILE.keep
};
// Opens `file` (making its folder), first rotating what an earlier run left: FILE becomes
// FILE.1, FILE.1 becomes FILE.2 and so on, the oldest beyond `keep` removed. False with the
// reason when the folder or the file cannot be written; the log then goes on without a file.
// Opening another file closes the first.
bool openFile(const std::filesystem::path& file, std::string& error, const FileOptions& options = {});
void closeFile();
// The open log file, or empty.
const std::filesystem::path& filePath();

template <typename... Args> void debug(fmt::format_string<Args...> f, Args&&... args) {
    if (level() <= Level::Debug) write(Level::Debug, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args> void info(fmt::format_string<Args...> f, Args&&... args) {
    if (level() <= Level::Info) write(Level::Info, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args> void warn(fmt::format_string<Args...> f, Args&&... args) {
    if (level() <= Level::Warning) write(Level::Warning, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args> void error(fmt::format_string<Args...> f, Args&&... args) {
    if (level() <= Level::Error) write(Level::Error, fmt::format(f, std::forward<Args>(args)...));
}

// Collects messages while alive (for tests and the scenario runner).
class Capture {
  public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    const std::string& text() const { return mText; }
    void clear() { mText.clear(); }

  private:
    int mSink = -1;
    std::string mText;
};

} // namespace engine::log
