#include "fixture.h"

#include <engine/core/event.h>
#include <engine/scene/authored_event.h>

using namespace engine;

namespace {

struct Listener {
    std::vector<std::string>* out;
    std::string name;
    // Needed only by onAndUnsubscribe, which dereferences it; on works with it null.
    Event<int>* event = nullptr;
    void on(int v) { out->push_back(name + std::to_string(v)); }
    void onAndUnsubscribe(int v) {
        on(v);
        event->remove(this, &Listener::onAndUnsubscribe);
    }
};

} // namespace

TEST(Event, RaisesInOrderAndRemovesByIdentity) {
    std::vector<std::string> out;
    Event<int> e;
    Listener a{&out, "a"}, b{&out, "b"};
    e.add(&a, &Listener::on);
    e.add(&b, &Listener::on);
    e.raise(1);
    e.remove(&a, &Listener::on);
    e.remove(&a, &Listener::on); // removing what is not there does nothing
    e.raise(2);
    EXPECT_EQ(out, (std::vector<std::string>{"a1", "b1", "b2"}));
}

TEST(Event, HandlersMayChangeTheEventWhileItIsRaised) {
    std::vector<std::string> out;
    Event<int> e;
    Listener a{&out, "a", &e}, b{&out, "b", &e}, late{&out, "late"};
    e.add(&a, &Listener::onAndUnsubscribe);
    // Each raise adds late once more. The first addition, made in raise 1, is called in raise 2;
    // the second, made in raise 2, waits, so late2 appears only once.
    e.add(nullptr, [&](int) { e.add(&late, &Listener::on); });
    e.add(&b, &Listener::on);
    e.raise(1); // `late` joins from the next raise on
    e.raise(2);
    EXPECT_EQ(out, (std::vector<std::string>{"a1", "b1", "b2", "late2"}));
}

namespace {
using AuthoredEvents = test::WorldTest;
}

TEST_F(AuthoredEvents, ListenersCallRegisteredMethodsWithTheirArgument) {
    GameObject* o = world.createObject("target");
    auto* r = o->addComponent<test::Recorder>();
    GameObject* other = world.createObject("other");
    AuthoredEvent ev;
    ev.listeners.push_back({o->handle(), "Recorder", "add", 5});
    ev.listeners.push_back({o->handle(), "Recorder", "bump", {}});
    ev.listeners.push_back({other->handle(), "GameObject", "SetActive", false});
    int codeCalls = 0;
    ev.addListener(&codeCalls, [&] { ++codeCalls; });
    ev.invoke();
    // add(5) and one bump give 5 + 1.
    EXPECT_EQ(r->counter, 6);
    EXPECT_FALSE(other->activeSelf());
    EXPECT_EQ(codeCalls, 1);

    // A copy keeps the authored listeners, not the code-added ones; a gone target is skipped.
    AuthoredEvent copy = ev;
    world.destroy(o);
    copy.invoke();
    EXPECT_EQ(codeCalls, 1);
}

// A component's handlers are held by its handle: once it is destroyed they are skipped (its
// memory is gone: calling would read freed memory) and dropped, removed or not.
TEST_F(AuthoredEvents, ADestroyedListenerIsSkippedNeverCalled) {
    Event<int> e;
    auto* kept = world.createObject("kept")->addComponent<test::Recorder>();
    GameObject* goneObject = world.createObject("gone");
    auto* gone = goneObject->addComponent<test::Recorder>();
    e.add(gone, &test::Recorder::add);
    e.add(static_cast<const HandleOwner*>(gone), [gone](int v) { gone->add(v); });
    e.add(kept, &test::Recorder::add);
    e.raise(2);
    EXPECT_EQ(gone->counter, 4);
    world.destroy(goneObject);
    world.flushDestroyed();
    e.raise(3);
    EXPECT_EQ(kept->counter, 5);
    EXPECT_EQ(e.size(), 1u) << "the destroyed one's handlers are dropped";
    e.remove(kept, &test::Recorder::add);
    EXPECT_TRUE(e.empty());
}
