// The analytics service: named events, each with no parameter or a few (usually one
// integer), recorded after the service is initialised. There is no analytics back-end on
// a desktop, so events are kept on this machine: appended as JSON lines to
// <directory>/analytics.log and held in memory (the most recent ones) for tests and scripts.
//
//   engine::analytics::configure({dataDir});                  // the program, at start-up
//   if (engine::analytics::checkAndFixDependencies() == DependencyStatus::Available)
//       engine::analytics::setAnalyticsCollectionEnabled(true);   // initialises: a new session
//   engine::analytics::logEvent("Level_3_Started");
//   engine::analytics::logEvent("progress", "percent", 0.4);
//
// A line of analytics.log:
//   {"ts":1718000000123,"session":"3f9c0a1be4d27765","seq":4,"event":"level_up","params":{"level":5}}
// ts: milliseconds since the epoch on the game's clock (engine/core/clock.h); seq counts
// from 1 within the session; "params" is left out when there are none. The file is
// bounded: beyond maxFileBytes it becomes analytics.log.1 (replacing the older one) and a
// new analytics.log starts, so at most about twice the limit is kept.
//
// Events reported before initialisation, or while collection is switched off, are dropped
// (counted by droppedCount()). A file that cannot be written is reported once in the log;
// the events are still kept in memory. The service belongs to the current engine context
// (engine/core/context.h): a fresh context starts uninitialised. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine::analytics {

// Result of the dependency check; only Available lets the service start.
enum class DependencyStatus : int {
    Available = 0,
    UnavailableStorage = 1, // the log folder cannot be created or written
    UnavailableOther = 7,
};
const char* dependencyStatusName(DependencyStatus status);

using ParameterValue = std::variant<int64_t, double, std::string>;
struct Parameter {
    std::string name;
    ParameterValue value;
};

struct Event {
    std::string session;
    uint64_t sequence = 0;
    int64_t timestampMs = 0;
    std::string name;
    std::vector<Parameter> parameters;
};

// The standard events and parameters.
inline constexpr const char* kEventLogin = "login";
inline constexpr const char* kEventPostScore = "post_score";
inline constexpr const char* kEventJoinGroup = "join_group";
inline constexpr const char* kEventLevelUp = "level_up";
inline constexpr const char* kParameterScore = "score";
inline constexpr const char* kParameterGroupId = "group_id";
inline constexpr const char* kParameterLevel = "level";
inline constexpr const char* kParameterCharacter = "character";

struct Options {
    std::filesystem::path directory; // where analytics.log goes; empty keeps events in memory only
    size_t maxFileBytes = 1 << 20;   // rotation threshold (about 1 MB)
    size_t memoryCapacity = 256;     // recent events kept in memory
};
// Sets where and how events are kept. Takes effect for the next session (a running one
// keeps its file).
void configure(Options options);
const Options& options();

// Checks (and where possible fixes, by creating the folder) what the service needs.
// Cheap: one probe of the log folder.
DependencyStatus checkAndFixDependencies();

// Switches collection on or off. The first switch on initialises the service (checking
// its dependencies when nobody has): a new session id, events recorded from now on.
// False (with an error in the log) when the dependencies are not available.
bool setAnalyticsCollectionEnabled(bool enabled);
bool isInitialized();
bool collectionEnabled();
// The current session's id (16 hex digits); empty before initialisation.
const std::string& sessionId();

// Reports an event named `name` (1 to 100 bytes; others are refused with an error).
void logEvent(std::string_view name);
void logEvent(std::string_view name, std::string_view parameter, int64_t value);
void logEvent(std::string_view name, std::string_view parameter, int value);
void logEvent(std::string_view name, std::string_view parameter, double value);
void logEvent(std::string_view name, std::string_view parameter, std::string_view value);
void logEvent(std::string_view name, std::vector<Parameter> parameters);

// Forgets what was collected: the events in memory and the log files. A new session begins.
void resetAnalyticsData();

// The most recent events of this run, oldest first (at most memoryCapacity).
const std::deque<Event>& recentEvents();
// Events dropped because the service was not initialised or collection was off.
size_t droppedCount();
// The JSON line an event is written as (without the newline).
std::string toJsonLine(const Event& event);

// Back to the state at program start: not initialised, memory only, nothing kept (tests).
void shutdown();

} // namespace engine::analytics
