#include <engine/core/context.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gEvents;

struct Counter {
    int value = 0;
};
// Reaches the Counter while it goes: a service made before it must still be there.
struct Listener {
    Listener() { engine::Context::current().get<Counter>(); }
    ~Listener() {
        gEvents.push_back("listener gone, counter " +
                          std::to_string(engine::Context::current().get<Counter>().value));
    }
};
struct Late {
    ~Late() { gEvents.push_back("late gone"); }
};

} // namespace

TEST(Context, ServicesAreMadeOnFirstUseAndGoNewestFirstWhileStillReachable) {
    gEvents.clear();
    {
        engine::Context context;
        EXPECT_EQ(&engine::Context::current(), &context);
        EXPECT_EQ(context.find<Listener>(), nullptr);
        context.get<Listener>();
        context.get<Counter>().value = 7;
        context.get<Late>();
        EXPECT_EQ(context.find<Counter>()->value, 7);
    }
    // The counter was made inside the listener's constructor, so it goes after it.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"late gone", "listener gone, counter 7"}));
}

TEST(Context, NestedContextsStartFreshAndGiveBackTheOuterOne) {
    engine::Context& outer = engine::Context::current();
    outer.get<Counter>().value = 3;
    {
        engine::Context inner;
        EXPECT_EQ(engine::Context::current().get<Counter>().value, 0);
        engine::Context::current().get<Counter>().value = 9;
    }
    EXPECT_EQ(&engine::Context::current(), &outer);
    EXPECT_EQ(engine::Context::current().get<Counter>().value, 3);
}
