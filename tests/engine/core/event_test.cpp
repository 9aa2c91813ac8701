// Multicast events changed while they are being raised.
#include <engine/core/event.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

struct Listener {
    std::vector<std::string>* log = nullptr;
    std::string name;
    void heard(int v) { log->push_back(name + ":" + std::to_string(v)); }
};

} // namespace

TEST(Event, HandlersChangedDuringARaise) {
    std::vector<std::string> log;
    Event<int> e;
    Listener a{&log, "a"}, b{&log, "b"}, c{&log, "c"}, late{&log, "late"};
    // a removes b (not yet run: skipped) and itself (already running: finishes), and adds late.
    e.add(&a, [&](int v) {
        log.push_back("a:" + std::to_string(v));
        e.remove(&b, &Listener::heard);
        e.remove(&a);
        e.add(&late, &Listener::heard);
    });
    e.add(&b, &Listener::heard);
    e.add(&c, &Listener::heard);

    e.raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "c:1"})) << "late waits for the next raise";
    log.clear();
    e.raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"c:2", "late:2"}));
}

TEST(Event, AddedTwiceRemovedOnceStillHearsOnce) {
    std::vector<std::string> log;
    Event<int> e;
    Listener a{&log, "a"};
    e.add(&a, &Listener::heard);
    e.add(&a, &Listener::heard);
    e.remove(&a, &Listener::heard);
    e.raise(7);
    EXPECT_EQ(log, (std::vector<std::string>{"a:7"}));
    e.remove(&a, &Listener::heard);
    e.remove(&a, &Listener::heard); // removing what is not there does nothing
    e.raise(8);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(e.empty());
}
