/*
 * Records named events with typed parameters, keeping the latest in memory and, if a folder is
 * configured, appending each as a line of JSON to a log file. The logEvent() overloads all lead to
 * record(), which checks, numbers and stamps an event and passes it to write(), which opens and
 * rotates the file as needed. State lives in one Service per engine context. Recording starts once
 * setAnalyticsCollectionEnabled(true) has begun a session. A session works from its own copy of
 * the options, so configure() takes effect with the next one.
 */
#include <engine/analytics/analytics.h>
#include <engine/core/clock.h>
#include <engine/core/context.h>
#include <engine/core/log.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <optional>
#include <random>

namespace engine::analytics {

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxNameBytes = 100;
constexpr const char* kFileName = "analytics.log";

struct Service {
    Options options;
    Options sessionOptions; // what the running session was started with
    // The last check's result; empty until one has run.
    std::optional<DependencyStatus> dependencies;
    bool initialized = false;
    bool collecting = false;
    std::string session;
    uint64_t sequence = 0;
    std::deque<Event> recent;
    // Counts events that came while collection was off or not initialised, but not those refused
    // for a bad name.
    size_t dropped = 0;
    std::ofstream file;
    // A running total, read from disk when the file is opened, so that write() needn't ask for the
    // size each time.
    size_t fileBytes = 0;
    bool writeFailed = false; // reported once per session
};

Service& service() {
    return Context::current().get<Service>();
}

// Joins two 32-bit random draws and mixes in the clock, in case the random device repeats its
// sequence. The result is always 16 hex digits, padded with zeros.
std::string newSessionId() {
    std::random_device device;
    uint64_t bits = (uint64_t(device()) << 32) ^ device();
    bits ^= uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    return fmt::format("{:016x}", bits);
}

fs::path logPath(const Options& o) {
    return o.directory / kFileName;
}

void beginSession(Service& s) {
    // With the file closed, the next write opens one in the folder of the options copied below.
    s.file.close();
    s.session = newSessionId();
    s.sequence = 0;
    s.sessionOptions = s.options;
    s.writeFailed = false;
    s.fileBytes = 0;
}

void reportWriteFailure(Service& s, const std::string& why) {
    // The flag also makes write() return early, so after one failure the disk is left alone until
    // a new session clears it.
    if (s.writeFailed) return;
    s.writeFailed = true;
    log::error("analytics: cannot write {}: {}; events are kept in memory only",
               logPath(s.sessionOptions).string(), why);
}

bool openFile(Service& s) {
    std::error_code ec;
    fs::path path = logPath(s.sessionOptions);
    // The error is not examined: if the folder is missing, opening the file fails and is reported
    // there.
    fs::create_directories(s.sessionOptions.directory, ec);
    s.file.open(path, std::ios::binary | std::ios::app);
    if (!s.file) {
        reportWriteFailure(s, "it cannot be opened");
        return false;
    }
    // The file is appended to, so what earlier sessions left counts towards the limit.
    auto size = fs::file_size(path, ec);
    s.fileBytes = ec ? 0 : size_t(size);
    return true;
}

// Keeps a single older file: the rename replaces the previous ".1". The caller has to open a new
// file afterwards.
void rotate(Service& s) {
    s.file.close();
    std::error_code ec;
    fs::path path = logPath(s.sessionOptions);
    fs::rename(path, fs::path(path.string() + ".1"), ec);
    if (ec) fs::remove(path, ec); // better a lost old file than an unbounded one
    s.fileBytes = 0;
}

void write(Service& s, const std::string& line) {
    if (s.sessionOptions.directory.empty() || s.writeFailed) return;
    if (!s.file.is_open() && !openFile(s)) return;
    // The extra 1 is the newline. With a limit of 1000 and 950 bytes written, a line of 49 still
    // fits and one of 50 rotates. An empty file takes a line of any length, since rotating it
    // would gain nothing.
    if (s.fileBytes > 0 && s.fileBytes + line.size() + 1 > s.sessionOptions.maxFileBytes) {
        rotate(s);
        if (!openFile(s)) return;
    }
    s.file << line << '\n';
    // Pushes the line out of the stream's buffer, so that a failure shows in the test below rather
    // than at some later event.
    s.file.flush();
    if (!s.file) {
        reportWriteFailure(s, "the write failed");
        s.file.close();
        return;
    }
    s.fileBytes += line.size() + 1;
}

void record(std::string_view name, std::vector<Parameter> parameters) {
    Service& s = service();
    if (!s.initialized || !s.collecting) {
        ++s.dropped;
        log::debug("analytics: '{}' dropped: {}", name,
                   s.initialized ? "collection is off" : "not initialised");
        return;
    }
    // The limit is in bytes, not characters: 40 characters of three bytes each make 120 and are
    // refused.
    if (name.empty() || name.size() > kMaxNameBytes) {
        log::error("analytics: refused an event name of {} bytes (1 to {} allowed)", name.size(),
                   kMaxNameBytes);
        return;
    }
    for (const Parameter& p : parameters)
        if (p.name.empty() || p.name.size() > kMaxNameBytes) {
            log::error("analytics: '{}' refused: a parameter name must have 1 to {} bytes", name,
                       kMaxNameBytes);
            return;
        }
    Event e;
    e.session = s.session;
    // Taken only after all the checks, so refused events leave no gap in the numbers; a session's
    // first event is 1.
    e.sequence = ++s.sequence;
    e.timestampMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock::now().time_since_epoch()).count();
    e.name = std::string(name);
    e.parameters = std::move(parameters);
    // Has to come before the event is moved into `recent`. Without a usable file the JSON isn't
    // built at all.
    if (!s.sessionOptions.directory.empty() && !s.writeFailed) write(s, toJsonLine(e));
    s.recent.push_back(std::move(e));
    // At least one event is kept, even with a capacity of 0.
    while (s.recent.size() > std::max<size_t>(1, s.sessionOptions.memoryCapacity))
        s.recent.pop_front();
}

} // namespace

const char* dependencyStatusName(DependencyStatus status) {
    switch (status) {
    case DependencyStatus::Available:
        return "available";
    case DependencyStatus::UnavailableStorage:
        return "log folder not writable";
    case DependencyStatus::UnavailableOther:
        return "unavailable";
    }
    // Reached only by a value outside the enumeration.
    return "unknown";
}

void configure(Options options) {
    service().options = std::move(options);
}
const Options& options() {
    return service().options;
}

// Tests the configured folder, not the running session's, by opening the log for appending:
// existing content is kept, and an empty file is created if there was none.
DependencyStatus checkAndFixDependencies() {
    Service& s = service();
    DependencyStatus status = DependencyStatus::Available;
    if (!s.options.directory.empty()) {
        std::error_code ec;
        fs::create_directories(s.options.directory, ec);
        std::ofstream probe(logPath(s.options), std::ios::binary | std::ios::app);
        if (!probe) status = DependencyStatus::UnavailableStorage;
    }
    s.dependencies = status;
    return status;
}

bool setAnalyticsCollectionEnabled(bool enabled) {
    Service& s = service();
    if (!enabled) {
        // The session itself stays, so switching collection on again continues with the same id
        // and numbering.
        s.collecting = false;
        return true;
    }
    if (!s.initialized) {
        // An earlier result is reused, so after a failure checkAndFixDependencies() has to be
        // called again before another attempt can succeed.
        DependencyStatus status = s.dependencies ? *s.dependencies : checkAndFixDependencies();
        if (status != DependencyStatus::Available) {
            log::error("analytics: cannot start: {}", dependencyStatusName(status));
            return false;
        }
        beginSession(s);
        s.initialized = true;
    }
    s.collecting = true;
    return true;
}

bool isInitialized() {
    return service().initialized;
}
bool collectionEnabled() {
    return service().collecting;
}
const std::string& sessionId() {
    return service().session;
}

void logEvent(std::string_view name) {
    record(name, {});
}
void logEvent(std::string_view name, std::string_view parameter, int64_t value) {
    record(name, {Parameter{std::string(parameter), value}});
}
// Without this overload a plain int would be ambiguous between the int64_t and double ones.
void logEvent(std::string_view name, std::string_view parameter, int value) {
    logEvent(name, parameter, int64_t(value));
}
void logEvent(std::string_view name, std::string_view parameter, double value) {
    record(name, {Parameter{std::string(parameter), value}});
}
void logEvent(std::string_view name, std::string_view parameter, std::string_view value) {
    record(name, {Parameter{std::string(parameter), std::string(value)}});
}
void logEvent(std::string_view name, std::vector<Parameter> parameters) {
    record(name, std::move(parameters));
}

// Deletes the kept events and the log files, then gives a running service a new session id.
// Whether it is collecting stays as it was.
void resetAnalyticsData() {
    Service& s = service();
    s.recent.clear();
    s.file.close();
    std::error_code ec;
    // The configured folder may have changed since the session began, so both are cleared. Files
    // that don't exist are no error.
    for (const Options* o : {&s.sessionOptions, &s.options})
        if (!o->directory.empty()) {
            fs::remove(logPath(*o), ec);
            fs::remove(fs::path(logPath(*o).string() + ".1"), ec);
        }
    if (s.initialized) beginSession(s);
}

const std::deque<Event>& recentEvents() {
    return service().recent;
}
size_t droppedCount() {
    return service().dropped;
}

// Keys keep the order in which they are set here. Line breaks inside strings are escaped, so an
// event always takes one line, such as
// {"ts":1000,"session":"…","seq":1,"event":"start","params":{"level":3}}.
std::string toJsonLine(const Event& e) {
    nlohmann::ordered_json j;
    j["ts"] = e.timestampMs;
    j["session"] = e.session;
    j["seq"] = e.sequence;
    j["event"] = e.name;
    if (!e.parameters.empty()) {
        // Parameters are keyed by name, so of two with the same name the later value stays.
        nlohmann::ordered_json params = nlohmann::ordered_json::object();
        for (const Parameter& p : e.parameters)
            std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
        j["params"] = std::move(params);
    }
    // Names come from game data: bad UTF-8 is replaced rather than thrown about.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void shutdown() {
    Service& s = service();
    s.file.close();
    // Options and counters return to their defaults too, so configure() is needed again before the
    // next start.
    s = Service{};
}

} // namespace engine::analytics
