/*
 * Filters messages by level and passes them to stderr and then to the sinks, using one static
 * State. The setters and the sink list change that state, write reads it, and Capture is a sink
 * that lives as long as its object.
 */
#include <engine/core/log.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace engine::log {
namespace {

struct State {
    Level level = Level::Info;
    bool toStderr = true;
    int nextId = 1;
    std::vector<std::pair<int, Sink>> sinks;
};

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

int addSink(Sink sink) {
    State& s = state();
    s.sinks.emplace_back(s.nextId, std::move(sink));
    // Ids count up and are not reused, so removing an id twice does not drop a later sink.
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

void write(Level l, std::string_view message) {
    State& s = state();
    // Off is the highest level, so setting it drops Debug through Error.
    if (l < s.level) return;
    // The view need not end in a null, so its length is passed as the precision.
    if (s.toStderr) std::fprintf(stderr, "[%s] %.*s\n", levelName(l), int(message.size()), message.data());
    for (auto& [id, sink] : s.sinks)
        sink(l, message);
}

Capture::Capture() {
    // The sink keeps this, so the destructor has to remove it before mText is gone.
    mSink = addSink([this](Level, std::string_view m) {
        mText.append(m);
        mText.push_back('\n');
    });
}

Capture::~Capture() {
    removeSink(mSink);
}

} // namespace engine::log
