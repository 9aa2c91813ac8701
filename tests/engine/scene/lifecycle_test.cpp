/*
 * Advances a world frame by frame and checks when component hooks run, in what order, and what
 * handles and lookups answer in between. The fixture supplies the world and frames(n); Recorder
 * components append "object:hook" entries to a shared journal and count their updates. Tests build
 * objects, advance frames, then compare the journal or the counters with the expected sequence.
 * The journal accumulates, so a test interested in a later stage clears it first.
 */
#include "fixture.h"

using namespace engine;
using test::journal;
using test::Recorder;

namespace {
using Lifecycle = test::WorldTest;
using J = std::vector<std::string>;
} // namespace

TEST_F(Lifecycle, CreationEnableAndStartRunInOrderAndOnce) {
    GameObject* a = world.createObject("a");
    a->addComponent<Recorder>();
    GameObject* b = world.createObject("b", a);
    b->addComponent<Recorder>();
    // Create and enable run inside addComponent, before any frame; start waits for the first
    // frame.
    EXPECT_EQ(journal(), (J{"a:create", "a:enable", "b:create", "b:enable"}));
    frames(2);
    EXPECT_EQ(journal(), (J{"a:create", "a:enable", "b:create", "b:enable", "a:start", "b:start"}));

    journal().clear();
    // Toggling the parent reaches the child's component too, parent first. The frame that follows
    // adds no second start.
    a->setActive(false);
    a->setActive(true);
    frames(1);
    EXPECT_EQ(journal(), (J{"a:disable", "b:disable", "a:enable", "b:enable"}));
}

TEST_F(Lifecycle, InactiveParentKeepsChildrenAsleepUntilActivated) {
    GameObject* root = world.createObject("root");
    // The root sleeps before the child gets its component, so even the create hook is held back
    // and three frames leave the journal empty.
    root->setActive(false);
    GameObject* child = world.createObject("child", root);
    auto* r = child->addComponent<Recorder>();
    frames(3);
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(r->updates, 0);
    root->setActive(true);
    frames(1);
    EXPECT_EQ(journal(), (J{"child:create", "child:enable", "child:start"}));
    EXPECT_EQ(r->updates, 1);
}

TEST_F(Lifecycle, DisabledComponentIsCreatedButNotStartedUntilEnabled) {
    GameObject* o = world.createObject("o");
    // With the object inactive, the component can be disabled before any hook has run; on an
    // active object addComponent would already have called enable.
    o->setActive(false);
    auto* r = o->addComponent<Recorder>();
    r->setEnabled(false);
    o->setActive(true);
    frames(1);
    // Activating the object creates the component, but while disabled it gets neither enable nor
    // start.
    EXPECT_EQ(journal(), (J{"o:create"}));
    r->setEnabled(true);
    frames(1);
    EXPECT_EQ(journal(), (J{"o:create", "o:enable", "o:start"}));
}

TEST_F(Lifecycle, DestroyEmptiesHandlesAtOnceAndRunsOnDestroyAtEndOfFrame) {
    GameObject* o = world.createObject("o");
    auto* r = o->addComponent<Recorder>();
    GameObject* child = world.createObject("child", o);
    child->addComponent<Recorder>();
    Ref<GameObject> ref(o);
    Ref<Recorder> cref(r);
    frames(1);
    journal().clear();

    // Destruction has two stages. The call itself empties the handles, hides the object from find
    // and runs the disable hooks, parent first; the destroy hooks wait for the frame, where the
    // child goes before its parent.
    world.destroy(o);
    world.destroy(o); // idempotent
    EXPECT_FALSE(ref);
    EXPECT_FALSE(cref);
    EXPECT_EQ(world.find("o"), nullptr);
    EXPECT_EQ(journal(), (J{"o:disable", "child:disable"}));
    // An empty handle throws on use instead of reaching the component that is still waiting for
    // its destroy hook.
    EXPECT_THROW(cref->bump(), NullReference);
    frames(1);
    EXPECT_EQ(journal(), (J{"o:disable", "child:disable", "child:destroy", "o:destroy"}));
}

TEST_F(Lifecycle, DelayedDestroyWaitsForGameTime) {
    GameObject* o = world.createObject("o");
    Ref<GameObject> ref(o);
    world.destroy(o, 0.5f);
    // 0.5 s at 1/60 s a frame is 30 frames. Checking after 29 and after 31 leaves a frame of room
    // on either side for rounding.
    frames(29);
    EXPECT_TRUE(ref);
    frames(2);
    EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, ComponentsAddedDuringUpdateStartNextFrame) {
    class Spawner : public Component {
      public:
        void onUpdate() override {
            if (!spawned) spawned = gameObject().addComponent<Recorder>();
        }
        Recorder* spawned = nullptr;
    };
    auto* s = world.createObject("s")->addComponent<Spawner>();
    frames(1);
    ASSERT_NE(s->spawned, nullptr);
    // The Recorder was added in the middle of this frame's updates, so it has had neither a start
    // nor an update; its first update comes with the next frame.
    EXPECT_EQ(s->spawned->updates, 0);
    EXPECT_EQ(journal(), (J{"s:create", "s:enable"}));
    frames(1);
    EXPECT_EQ(s->spawned->updates, 1);
}

TEST_F(Lifecycle, HookThatThrowsIsLoggedAndOthersStillRun) {
    class Faulty : public Component {
      public:
        // Never assigned, so using it in onUpdate throws.
        Ref<GameObject> missing;
        void onUpdate() override { missing->setActive(false); }
    };
    log::setStderrEnabled(false);
    log::Capture cap;
    world.createObject("bad")->addComponent<Faulty>();
    auto* r = world.createObject("good")->addComponent<Recorder>();
    frames(2);
    log::setStderrEnabled(true);
    // The faulty component was created first, yet the good one gets both of its updates; the log
    // names the hook and the object's path.
    EXPECT_EQ(r->updates, 2);
    EXPECT_NE(cap.text().find("onUpdate on /bad"), std::string::npos);
}

TEST_F(Lifecycle, InactiveObjectsAndDisabledComponentsAreNotIterated) {
    std::vector<Recorder*> live;
    for (int i = 0; i < 10; ++i) {
        GameObject* o = world.createObject("o" + std::to_string(i));
        auto* r = o->addComponent<Recorder>();
        // Odd numbers go inactive, which leaves five live objects with gaps between them; those
        // five must still get one update per frame.
        if (i % 2)
            o->setActive(false);
        else
            live.push_back(r);
    }
    frames(3);
    for (Recorder* r : live)
        EXPECT_EQ(r->updates, 3);
}

TEST_F(Lifecycle, ReparentingKeepsWorldPoseWhenAsked) {
    GameObject* p = world.createObject("p");
    p->transform().setPosition({10, 0, 0});
    // The parent is both shifted and turned, so keeping the child at (1, 2, 3) in the world
    // requires a different local position.
    p->transform().setRotation(Quat::euler(0, 90, 0));
    GameObject* c = world.createObject("c");
    c->transform().setPosition({1, 2, 3});
    c->setParent(p, true);
    Vec3 wp = c->transform().position();
    EXPECT_NEAR(wp.x, 1, 1e-4);
    EXPECT_NEAR(wp.y, 2, 1e-4);
    EXPECT_NEAR(wp.z, 3, 1e-4);
    c->setParent(nullptr, false);
    EXPECT_NEAR(c->transform().position().x, c->transform().localPosition().x, 1e-5);
    EXPECT_EQ(world.findByPath("/c"), c);
}

TEST_F(Lifecycle, InstantiateCopiesSubtreeAndRemapsInnerReferences) {
    class Holder : public Component {
      public:
        Ref<GameObject> inner, outer;
        Ref<Recorder> rec;
    };
    registerComponent<Holder>("Holder")
        .field<&Holder::inner>("inner")
        .field<&Holder::outer>("outer")
        .field<&Holder::rec>("rec");
    GameObject* outside = world.createObject("outside");
    GameObject* tmpl = world.createObject("tmpl");
    GameObject* part = world.createObject("part", tmpl);
    auto* rec = part->addComponent<Recorder>();
    rec->counter = 7;
    auto* h = tmpl->addComponent<Holder>();
    // inner and rec point into the tmpl subtree, outer points outside it; the copy must treat the
    // two cases differently.
    h->inner = part;
    h->outer = outside;
    h->rec = rec;

    GameObject* copy = world.instantiate(*tmpl, Vec3{5, 0, 0}, Quat::identity());
    EXPECT_EQ(copy->name(), "tmpl(Clone)");
    auto* hc = copy->getComponent<Holder>();
    ASSERT_NE(hc, nullptr);
    // Inner handles now lead to the copy's own part and its own Recorder, with the counter value 7
    // carried over, while the outer one still names the original object.
    EXPECT_EQ(hc->inner.get(), copy->findChild("part"));
    EXPECT_EQ(hc->outer.get(), outside);
    EXPECT_EQ(hc->rec->counter, 7);
    EXPECT_NE(hc->rec.get(), rec);
    EXPECT_NEAR(copy->transform().position().x, 5, 1e-5);
}

TEST_F(Lifecycle, SurvivingObjectsOutliveSceneUnload) {
    GameObject* keep = world.createObject("keep");
    world.dontDestroyOnLoad(keep);
    GameObject* lose = world.createObject("lose");
    Ref<GameObject> k(keep), l(lose);
    world.unloadSceneObjects();
    EXPECT_TRUE(k);
    EXPECT_FALSE(l);
    EXPECT_EQ(world.findByPath("/keep"), keep);
}

TEST_F(Lifecycle, SendMessageReachesEveryComponentWithTheMethod) {
    GameObject* o = world.createObject("o");
    auto* a = o->addComponent<Recorder>();
    auto* b = o->addComponent<Recorder>();
    EXPECT_TRUE(o->sendMessage("add", 3));
    EXPECT_EQ(a->counter + b->counter, 6);
    log::setStderrEnabled(false);
    log::Capture cap;
    EXPECT_FALSE(o->sendMessage("nothing", {}, true));
    EXPECT_FALSE(o->sendMessage("nothing", {}, false));
    log::setStderrEnabled(true);
    EXPECT_NE(cap.text().find("has no receiver"), std::string::npos);
    // The last argument asks for a complaint when nothing answers. A single line in the log shows
    // that the first call logged and the second stayed silent.
    EXPECT_EQ(std::count(cap.text().begin(), cap.text().end(), '\n'), 1);
}

TEST_F(Lifecycle, FindObjectOfTypeFollowsEveryChangeThatMakesAComponentFindableOrNot) {
    // The answers are remembered between calls; each step changes what may be found.
    EXPECT_EQ(world.findObjectOfType<Recorder>(), nullptr);
    GameObject* holder = world.createObject("holder");
    // With the holder inactive, adding r changes only the answer that includes inactive objects.
    holder->setActive(false);
    auto* r = holder->addComponent<Recorder>();
    EXPECT_EQ(world.findObjectOfType<Recorder>(), nullptr) << "inactive object";
    EXPECT_EQ(world.findObjectOfType<Recorder>(true), r) << "added, found among the inactive";
    r->setEnabled(false);
    holder->setActive(true);
    EXPECT_EQ(world.findObjectOfType<Recorder>(), nullptr) << "disabled component";
    r->setEnabled(true);
    EXPECT_EQ(world.findObjectOfType<Recorder>(), r) << "enabled";
    r->setEnabled(false);
    EXPECT_EQ(world.findObjectOfType<Recorder>(), nullptr) << "disabled again";
    r->setEnabled(true);

    GameObject* other = world.createObject("other");
    auto* second = other->addComponent<Recorder>();
    // Two findable Recorders exist here, so putting the first to sleep must move the answer to the
    // second rather than to null.
    holder->setActive(false);
    EXPECT_EQ(world.findObjectOfType<Recorder>(), second) << "the one found went inactive";
    world.destroy(other);
    EXPECT_EQ(world.findObjectOfType<Recorder>(), nullptr) << "destroyed, before the end of the frame";
    frames(1);
    EXPECT_EQ(world.findObjectOfType<Recorder>(), nullptr);
    holder->setActive(true);
    EXPECT_EQ(world.findObjectOfType<Recorder>(), r) << "activated again";
    EXPECT_EQ(world.findObjectsOfType<Recorder>().size(), 1u);
}
