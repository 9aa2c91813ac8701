// Trigger and collision events: reported once per event, naming the right colliders.
#include "physics_fixture.h"

#include <functional>

using namespace physics_test;

namespace {

// One row of the trigger table. runCase calls build once and then drive before each step, so drive
// can use ids that build stored.
struct TriggerCase {
    const char* name;
    // Builds the scene and drives it for `steps` steps.
    std::function<void(PhysicsWorld&, int step)> drive;
    std::function<void(PhysicsWorld&)> build;
    std::string enter, exit; // expected single lines ("" = none at all)
    // Lower bound on the lines that start with "stay"; it is not checked when enter is empty.
    int minStay;
};

// One scene per case in its own world, stepped 150 times.
Recorder runCase(const TriggerCase& c) {
    PhysicsWorld world;
    Recorder rec;
    c.build(world);
    for (int i = 0; i < 150; ++i) {
        // Cases that need no steering pass nullptr, and calling an empty std::function would
        // throw. Driving comes before the step so that a move made at step i shows in the events
        // of step i.
        if (c.drive) c.drive(world, i);
        world.step(kDt);
        rec.read(world);
    }
    return rec;
}

// Takes half extents, and gives the body and its single collider the same user id. The recorder
// prints collider ids, so that one number identifies the whole body in the expected lines.
BodyDef boxDef(BodyType type, Vec3 pos, Vec3 half, uint64_t user, bool trigger = false) {
    BodyDef d;
    d.type = type;
    d.position = pos;
    d.userId = user;
    d.colliders.push_back({ShapeDef::box(half), {}, {}, trigger, user});
    return d;
}

} // namespace

TEST(TriggerEvents, EnterStayExitOncePerPassWithTheRightOther) {
    // A static trigger volume (user 100) at the origin, unless the case says otherwise.
    auto volume = [](PhysicsWorld& w) { w.createBody(boxDef(BodyType::Static, {}, {1, 1, 1}, 100, true)); };
    // Shared by the lambdas below through reference capture: build assigns it, drive reads it on
    // later steps.
    BodyId mover;
    const TriggerCase cases[] = {
        {"dynamic sphere falls through", nullptr,
         [&](PhysicsWorld& w) {
             volume(w);
             BodyDef d;
             d.type = BodyType::Dynamic;
             // The sphere starts clear of the volume, its bottom at 1.75 against a top face at 1.
             // It is out again once its centre passes -1.25, a fall of 3.25 m, which takes about
             // 0.8 s at 9.8 m/s² and so fits in the 1.25 s run.
             d.position = {0, 2, 0};
             d.userId = 7;
             d.colliders.push_back({ShapeDef::sphere(0.25f), {}, {}, false, 7});
             w.createBody(d);
         },
         "enter 100<-7", "exit 100<-7", 10},
        {"kinematic box swept through",
         [&](PhysicsWorld& w, int i) {
             // The target is where the box should be after step i, hence i + 1. Its faces meet the
             // volume at x = -1.25 (i + 1 = 35) and part from it at x = 1.25 (i + 1 = 85), so it
             // overlaps for about 50 steps.
             w.moveKinematic(mover, {-3.0f + 0.05f * float(i + 1), 0, 0}, {});
         },
         [&](PhysicsWorld& w) {
             volume(w);
             mover = w.createBody(boxDef(BodyType::Kinematic, {-3, 0, 0}, {0.25f, 0.25f, 0.25f}, 8));
         },
         "enter 100<-8", "exit 100<-8", 10},
        {"moving sensor crosses a static solid", nullptr,
         [&](PhysicsWorld& w) {
             w.createBody(boxDef(BodyType::Static, {}, {1, 1, 1}, 100));
             // Here the moving body holds the trigger, so its id stands on the left of the
             // expected line although the solid was created first. At 5 m/s it touches at x = -1.3
             // after about 41 steps and is clear at 1.3 after about 103.
             BodyDef d = boxDef(BodyType::Dynamic, {-3, 0, 0}, {0.3f, 0.3f, 0.3f}, 9, true);
             d.gravity = false;
             d.linearVelocity = {5, 0, 0};
             w.createBody(d);
         },
         "enter 9<-100", "exit 9<-100", 10},
        {"teleported in for ten steps",
         [&](PhysicsWorld& w, int i) {
             // The box is inside for steps 20 to 29. A stay is also expected on the entering step,
             // so those ten steps give exactly the ten stays the case demands, and the exit comes
             // on step 30.
             if (i == 20) w.setPosition(mover, {0, 0, 0});
             if (i == 30) w.setPosition(mover, {0, 10, 0});
         },
         [&](PhysicsWorld& w) {
             volume(w);
             BodyDef d = boxDef(BodyType::Dynamic, {0, 10, 0}, {0.2f, 0.2f, 0.2f}, 11);
             // Without gravity the box stays wherever setPosition puts it, so the two teleports
             // alone decide when it overlaps.
             d.gravity = false;
             mover = w.createBody(d);
         },
         "enter 100<-11", "exit 100<-11", 10},
        {"static solid inside a static trigger", nullptr,
         [&](PhysicsWorld& w) {
             // The two shapes overlap from the start, yet no event may come from a pair in which
             // neither body can move.
             volume(w);
             w.createBody(boxDef(BodyType::Static, {}, {0.2f, 0.2f, 0.2f}, 10));
         },
         "", "", 0},
    };
    for (const TriggerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec = runCase(c);
        // An empty enter means the whole record must be empty, collisions included. The message
        // calls front() on the lines, which is fine because gtest evaluates it only when the check
        // fails, that is, when a line exists.
        if (c.enter.empty()) {
            EXPECT_TRUE(rec.lines.empty()) << rec.lines.front();
            continue;
        }
        // The prefix count catches an extra event that names other colliders; the exact count
        // below proves that the one event names the right pair.
        EXPECT_EQ(rec.countPrefix("enter"), 1);
        EXPECT_EQ(rec.count(c.enter), 1);
        EXPECT_EQ(rec.countPrefix("exit"), 1);
        EXPECT_EQ(rec.count(c.exit), 1);
        EXPECT_GE(rec.countPrefix("stay"), c.minStay);
        EXPECT_EQ(rec.countPrefix("begin"), 0);
        // Stay runs from the entering step to the step before the exit, without gaps.
        std::string stay = "stay" + c.enter.substr(5);
        // Dropping the five letters of "enter" turns "enter 100<-7" into "stay 100<-7". The
        // recorder writes a step's enters before its stays, so the entering step's own stay falls
        // inside the range from first to last.
        auto first = std::find(rec.lines.begin(), rec.lines.end(), c.enter);
        auto last = std::find(rec.lines.begin(), rec.lines.end(), c.exit);
        EXPECT_EQ(std::count(first, last, stay), rec.count(stay));
    }
}

TEST_F(PhysicsTest, CollisionBeginOnceWithContactData) {
    ground(1);
    BodyId box = dynamicBox({0, 1.5f, 0}, {0.5f, 0.5f, 0.5f}, 5);
    // Keeps a copy of the first begin event, because later steps bring their own event lists while
    // the checks run after the loop.
    std::optional<CollisionEvent> first;
    for (int i = 0; i < 120; ++i) {
        world.step(kDt);
        events.read(world);
        if (!first && !world.collisionEvents().begin.empty()) first = world.collisionEvents().begin.front();
    }
    // Comparing the whole record also rules out an end or a second begin while the box settles.
    EXPECT_EQ(events.lines, std::vector<std::string>{"begin 1-5"});
    ASSERT_TRUE(first);
    // The deck was created first and so is side a, which leaves the box as side b.
    EXPECT_EQ(first->b.body, box);
    EXPECT_EQ(first->b.bodyUserId, 5u);
    EXPECT_NEAR(first->point.y, 0.0f, 0.05f);
    EXPECT_GT(first->normal.y, 0.99f);          // from the deck (a) up into the box (b)
    EXPECT_GT(first->relativeVelocity.y, 2.5f); // the box came down at about 3 m/s
    EXPECT_GT(first->impulse, 0.0f);
    // Lifting it off ends the contact, once.
    world.setPosition(box, {0, 5, 0});
    // The first step should report the end; the second shows that it is not repeated.
    steps(2);
    EXPECT_EQ(events.count("end 1-5"), 1);
}

TEST(CollisionEvents, PairsBeginAndEndOnce) {
    struct Case {
        const char* name;
        std::function<void(PhysicsWorld&)> build;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"sphere lands on a triangle mesh deck",
         [](PhysicsWorld& w) {
             auto mesh = std::make_shared<MeshData>();
             mesh->vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
             // Both triangles are wound so that their normals point up: for 0, 2, 1 the cross
             // product of the edges from vertex 0 is (0, 100, 0). The sphere therefore lands on
             // the front side.
             mesh->indices = {0, 2, 1, 0, 3, 2};
             BodyDef deck;
             deck.userId = 1;
             deck.colliders.push_back({ShapeDef::triangleMesh(mesh), {}, {}, false, 1});
             // A fatal assertion returns from this lambda only, so after a failure the caller
             // still steps the world and compares the lines.
             ASSERT_FALSE(w.createBody(deck).isNull());
             // The zero-size box is a placeholder; the sphere replaces it before createBody sees
             // the definition.
             BodyDef s = boxDef(BodyType::Dynamic, {0, 1, 0}, {}, 2);
             s.colliders[0].shape = ShapeDef::sphere(0.3f);
             w.createBody(s);
         },
         {"begin 1-2"}},
        {"two dynamic spheres bounce apart",
         [](PhysicsWorld& w) {
             for (int i = 0; i < 2; ++i) {
                 BodyDef s = boxDef(BodyType::Dynamic, {i == 0 ? -1.0f : 1.0f, 0, 0}, {}, uint64_t(3 + i));
                 s.colliders[0].shape = ShapeDef::sphere(0.4f);
                 s.gravity = false;
                 // Full restitution makes the spheres separate again, which the "end" line depends
                 // on. Their surfaces start 1.2 m apart and close at 6 m/s, so they meet after
                 // about 0.2 s, or 24 steps.
                 s.restitution = 1.0f;
                 s.linearVelocity = {i == 0 ? 3.0f : -3.0f, 0, 0};
                 w.createBody(s);
             }
         },
         {"begin 3-4", "end 3-4"}},
        {"kinematic box resting on a static deck",
         [](PhysicsWorld& w) {
             w.createBody(boxDef(BodyType::Static, {0, -0.5f, 0}, {5, 0.5f, 5}, 1));
             // The box's bottom is at -0.05, sunk into the deck's top at 0, so the shapes do
             // overlap; the empty list shows that a pair without a dynamic body reports no
             // collision.
             w.createBody(boxDef(BodyType::Kinematic, {0, 0.45f, 0}, {0.5f, 0.5f, 0.5f}, 2));
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld world;
        Recorder rec;
        c.build(world);
        for (int i = 0; i < 120; ++i) {
            world.step(kDt);
            rec.read(world);
        }
        EXPECT_EQ(rec.lines, c.expected);
    }
}

TEST_F(PhysicsTest, CompoundBodyEntersTriggerOncePerCollider) {
    staticBox({0, 0, 10}, {2, 2, 0.2f}, 100, true); // a thin gate across the path
    BodyDef car;
    car.type = BodyType::Dynamic;
    car.userId = 50;
    car.gravity = false;
    car.linearVelocity = {0, 0, 10};
    car.colliders.push_back({ShapeDef::box({0.8f, 0.4f, 1.0f}), {}, {}, false, 51});              // body
    car.colliders.push_back({ShapeDef::box({0.5f, 0.3f, 0.4f}), {0, 0.2f, 2.0f}, {}, false, 52}); // bonnet
    // This sensor also crosses the gate before the run ends, so the enter count of two really
    // tests the trigger against trigger rule.
    car.colliders.push_back({ShapeDef::sphere(0.3f), {0, 0, -2.0f}, {}, true, 53}); // own sensor
    BodyId body = world.createBody(car);
    ASSERT_FALSE(body.isNull());
    std::vector<TriggerEvent> enters;
    for (int i = 0; i < 240; ++i) {
        world.step(kDt);
        events.read(world);
        for (auto& e : world.triggerEvents().enter)
            enters.push_back(e);
    }
    EXPECT_EQ(events.count("enter 100<-51"), 1);
    EXPECT_EQ(events.count("enter 100<-52"), 1);
    EXPECT_EQ(events.count("exit 100<-51"), 1);
    EXPECT_EQ(events.count("exit 100<-52"), 1);
    EXPECT_EQ(events.countPrefix("enter"), 2); // two triggers never report each other
    ASSERT_EQ(enters.size(), 2u);
    // The bonnet's front is 2.4 m ahead of the car's origin and the body's 1.0 m, so against the
    // gate's near face at z = 9.8 they arrive after 7.4 m and 8.8 m of travel.
    EXPECT_EQ(enters[0].other.userId, 52u); // the bonnet leads
    for (auto& e : enters) {
        EXPECT_EQ(e.other.body, body);
        EXPECT_EQ(e.other.bodyUserId, 50u);
    }
}

TEST_F(PhysicsTest, DestroyingDuringEventsIsSafeAndSendsOneExit) {
    BodyId volume = staticBox({}, {1, 1, 1}, 100, true);
    BodyId a = dynamicSphere({-0.5f, 1.5f, 0}, 0.2f, 7);
    BodyId b = dynamicSphere({0.5f, 1.8f, 0}, 0.2f, 8);
    bool destroyed = false;
    // Sixty steps are enough for both spheres to enter but too few for b to fall out below, so b
    // still overlaps when the volume is removed later.
    for (int i = 0; i < 60; ++i) {
        world.step(kDt);
        events.read(world);
        for (const TriggerEvent& e : world.triggerEvents().enter)
            if (e.other.userId == 7) {
                // The walk continues after this call, so destroying a body must not disturb the
                // events being read. The record already has this step's lines.
                world.destroyBody(e.other.body); // while reading the events
                world.destroyBody(a);            // idempotent
                destroyed = true;
            }
    }
    ASSERT_TRUE(destroyed);
    EXPECT_EQ(events.count("enter 100<-7"), 1);
    EXPECT_EQ(events.count("exit 100<-7"), 1);
    EXPECT_EQ(events.count("enter 100<-8"), 1);
    // Nothing after the exit names the removed collider.
    auto exitAt = std::find(events.lines.begin(), events.lines.end(), "exit 100<-7");
    for (auto it = exitAt + 1; it != events.lines.end(); ++it)
        EXPECT_EQ(it->find("<-7"), std::string::npos) << *it;

    // Removing the trigger itself ends the pair it still has; the exit names stale ids.
    ASSERT_TRUE(world.isValid(b));
    events.lines.clear();
    world.destroyBody(volume);
    // The exit for a removed trigger is expected from the next step, not from destroyBody itself.
    steps(1);
    ASSERT_EQ(world.triggerEvents().exit.size(), 1u);
    EXPECT_FALSE(world.isValid(world.triggerEvents().exit[0].trigger.collider));
    EXPECT_TRUE(world.isValid(world.triggerEvents().exit[0].other.collider));
    steps(2);
    EXPECT_EQ(events.lines, std::vector<std::string>{"exit 100<-8"});
}

TEST_F(PhysicsTest, TriggerSwitchedToSolidCatchesWhatFallsNext) {
    BodyId volume = staticBox({}, {1, 1, 1}, 100, true);
    ColliderId catchBox = world.colliders(volume)[0];
    BodyId first = dynamicSphere({0, 2, 0}, 0.2f, 7);
    // Stops on the step that reports the entry, so the switch to solid happens while the sphere is
    // still overlapping.
    for (int i = 0; i < 60 && events.count("enter 100<-7") == 0; ++i)
        steps(1);
    ASSERT_EQ(events.count("enter 100<-7"), 1);
    world.setTrigger(catchBox, false);
    EXPECT_FALSE(world.isTrigger(catchBox));
    // Clears the sphere caught inside the box, which would otherwise be in the way of the second
    // one.
    world.destroyBody(first);
    steps(1);
    EXPECT_EQ(events.count("exit 100<-7"), 1);

    BodyId second = dynamicSphere({0, 2, 0}, 0.2f, 8);
    steps(120);
    // The box's top at 1 plus the radius of 0.2 gives 1.2.
    EXPECT_NEAR(world.position(second).y, 1.2f, 0.05f); // rests on the closed box
    EXPECT_EQ(events.count("begin 100-8"), 1);
    EXPECT_EQ(events.count("enter 100<-8"), 0);
}

TEST_F(PhysicsTest, IgnoredPairsPassThroughUntilRestored) {
    BodyId deck = ground(1);
    ColliderId deckCollider = world.colliders(deck)[0];
    BodyId ghost = dynamicBox({0, 1, 0}, {0.3f, 0.3f, 0.3f}, 5);
    BodyId solid = dynamicBox({3, 1, 0}, {0.3f, 0.3f, 0.3f}, 6);
    world.ignoreCollision(world.colliders(ghost)[0], deckCollider);
    // Asks with the arguments swapped, since an ignored pair has no order.
    EXPECT_TRUE(world.isIgnoringCollision(deckCollider, world.colliders(ghost)[0]));
    steps(90);
    EXPECT_LT(world.position(ghost).y, -1.0f);
    // The second box is the control: it lands on the same deck, so the ghost's fall comes from the
    // ignored pair and not from a broken deck.
    EXPECT_NEAR(world.position(solid).y, 0.3f, 0.05f);
    EXPECT_EQ(events.count("begin 1-5"), 0);
    EXPECT_EQ(events.count("begin 1-6"), 1);

    world.ignoreCollision(world.colliders(ghost)[0], deckCollider, false);
    world.setPose(ghost, {0, 1, 0}, {});
    // The ghost has gained speed in its fall; clearing it makes the second drop start from rest.
    world.setLinearVelocity(ghost, {});
    steps(90);
    EXPECT_NEAR(world.position(ghost).y, 0.3f, 0.05f);
    EXPECT_EQ(events.count("begin 1-5"), 1);
}
