/*
 * Drives a small world frame by frame and checks on which frame fixed steps, routine waits and
 * delayed calls take effect. The routines append a label and the current frame number to a log, so
 * one comparison covers both order and timing. startRoutine runs a routine at once up to its first
 * unfinished wait, and later frames(n) calls resume it. Frames last 1/60 s, so a wait of 1 s ends
 * on the 60th frame after the start.
 */
#include "fixture.h"

using namespace engine;
using test::journal;
using test::Recorder;

namespace {
using TimeAndRoutines = test::WorldTest;

// A component whose routines write into a log with the frame they ran in.
class Scripted : public Component {
  public:
    std::vector<std::string> log;
    void mark(const std::string& s) { log.push_back(s + "@" + std::to_string(world().time().frameCount())); }

    Routine waits(float s) {
        mark("begin");
        co_await seconds(s);
        mark("end");
    }
    Routine realWait(float s) {
        co_await realSeconds(s);
        mark("real");
    }
    Routine frameWait() {
        co_await nextFrame();
        mark("frame");
    }
    Routine child(float s) {
        co_await seconds(s);
        mark("child");
    }
    Routine parent() {
        mark("parent");
        co_await child(1.0f);
        mark("after");
    }
    Routine immediateChild() {
        mark("quick");
        // Without a co_ keyword this body would be a plain function, not a coroutine; co_return
        // makes it one that finishes without ever suspending.
        co_return;
    }
    Routine parentOfQuick() {
        co_await immediateChild();
        mark("after-quick");
    }
    Routine selfDeactivate() {
        co_await nextFrame();
        // Deactivation stops the routine only at its next wait: the code up to that co_await still
        // runs, so "still-running" is logged and "never" is not.
        gameObject().setActive(false);
        mark("still-running");
        co_await nextFrame();
        mark("never");
    }
    void ping() { mark("ping"); }
};
} // namespace

TEST_F(TimeAndRoutines, FixedStepsFollowScaledTime) {
    auto* r = world.createObject("r")->addComponent<Recorder>();
    struct Case {
        float scale;
        int frames;
        int steps;
    };
    // 1/60 s frames with a 1/120 s step: two steps per frame at full speed.
    for (Case c : {Case{1, 30, 60}, Case{0.5f, 30, 30}, Case{0, 30, 0}}) {
        // One Recorder serves all the cases, so its count starts again for each.
        r->fixedUpdates = 0;
        world.time().setTimeScale(c.scale);
        // At scale 0.5 a frame adds 1/120 s of game time, exactly one step, so 30 frames give 30;
        // at scale 0 nothing accumulates.
        frames(c.frames);
        EXPECT_EQ(r->fixedUpdates, c.steps) << "scale " << c.scale;
    }
    // A stall is cut to the maximum frame delta.
    world.time().setTimeScale(1);
    r->fixedUpdates = 0;
    world.step(5.0f);
    // Adding 0.5 rounds to the nearest step, so a product just under a whole number is not cut
    // down. Uncapped, 5 s would give 600 steps.
    EXPECT_EQ(r->fixedUpdates, int(Time::kMaxDeltaTime * 120 + 0.5f));
}

TEST(Time, AStateSetOnAnotherClockStepsAsTheOriginalGoesOn) {
    // Odd frame times leave part of a step in the accumulator: the copy must carry it.
    Time a;
    for (float dt : {0.011f, 0.023f, 0.007f, 0.019f}) {
        a.beginFrame(dt);
        while (a.takeFixedStep()) {
        }
    }
    // Set before the copy, so the state must carry the scale too; a fresh clock at full speed
    // would drift from the first frame on.
    a.setTimeScale(0.5f);
    Time b;
    b.setState(a.state());
    EXPECT_EQ(b.state(), a.state());
    for (float dt : {0.013f, 0.017f, 0.016f, 0.031f, 0.002f}) {
        a.beginFrame(dt);
        b.beginFrame(dt);
        for (;;) {
            bool stepA = a.takeFixedStep();
            // Each pass takes one step from both clocks, and they must run out on the same pass.
            ASSERT_EQ(b.takeFixedStep(), stepA);
            if (!stepA) break;
        }
        EXPECT_EQ(b.time(), a.time());
        EXPECT_EQ(b.fixedTime(), a.fixedTime());
    }
    EXPECT_EQ(b.state(), a.state());
}

TEST_F(TimeAndRoutines, SecondsWaitGameTimeAndHaltWhileTimeStopped) {
    auto* s = world.createObject("s")->addComponent<Scripted>();
    s->startRoutine(s->waits(0.05f));
    EXPECT_EQ(s->log, (std::vector<std::string>{"begin@0"}));
    frames(3); // 3 x 1/60 = 0.05 s
    EXPECT_EQ(s->log.back(), "end@3");

    s->log.clear();
    s->startRoutine(s->waits(0.1f));
    world.time().setTimeScale(0);
    frames(100);
    EXPECT_EQ(s->log.size(), 1u);
    world.time().setTimeScale(1);
    // 6 x 1/60 = 0.1 s: the whole wait is still due, as the 100 stopped frames counted for
    // nothing.
    frames(6);
    EXPECT_EQ(s->log.size(), 2u);
}

TEST_F(TimeAndRoutines, RealSecondsRunWhileTimeIsStopped) {
    auto* s = world.createObject("s")->addComponent<Scripted>();
    world.time().setTimeScale(0);
    s->startRoutine(s->realWait(0.5f));
    // 29 frames are 0.483 s and 31 are 0.517 s, so the check does not hang on how frame 30 rounds.
    frames(29);
    EXPECT_TRUE(s->log.empty());
    frames(2);
    EXPECT_EQ(s->log.size(), 1u);
}

TEST_F(TimeAndRoutines, WaitingForAChildRoutine) {
    auto* s = world.createObject("s")->addComponent<Scripted>();
    s->startRoutine(s->parent());
    frames(59);
    EXPECT_EQ(s->log, (std::vector<std::string>{"parent@0"}));
    frames(2);
    EXPECT_EQ(s->log, (std::vector<std::string>{"parent@0", "child@60", "after@60"}));

    s->log.clear();
    s->startRoutine(s->parentOfQuick());
    // No frame ran in between: a child that finishes at once lets its parent go on within
    // startRoutine.
    EXPECT_EQ(s->log, (std::vector<std::string>{"quick@61", "after-quick@61"}));
}

TEST_F(TimeAndRoutines, DeactivationStopsRoutinesEvenTheirOwn) {
    auto* s = world.createObject("s")->addComponent<Scripted>();
    s->startRoutine(s->waits(0.2f));
    s->startRoutine(s->selfDeactivate());
    // The 0.2 s wait would end near frame 12, but the other routine deactivates the object on
    // frame 1 and stops both.
    frames(30);
    EXPECT_EQ(s->log, (std::vector<std::string>{"begin@0", "still-running@1"}));
    s->gameObject().setActive(true);
    frames(30);
    // Activating the object again does not revive stopped routines.
    EXPECT_EQ(s->log.size(), 2u);
    // Refused while inactive.
    s->gameObject().setActive(false);
    log::setStderrEnabled(false);
    EXPECT_EQ(s->startRoutine(s->waits(0.1f)), 0u);
    log::setStderrEnabled(true);
}

TEST_F(TimeAndRoutines, FrameWaitResumesOnTheNextFrame) {
    auto* s = world.createObject("s")->addComponent<Scripted>();
    frames(1);
    s->startRoutine(s->frameWait());
    frames(1);
    EXPECT_EQ(s->log, (std::vector<std::string>{"frame@2"}));
}

TEST_F(TimeAndRoutines, DelayedCallsByName) {
    // invoke finds a method by its registered name, so this has to come before the calls below.
    registerComponent<Scripted>("Scripted").method<&Scripted::ping>("ping");
    GameObject* o = world.createObject("o");
    o->setActive(false);
    auto* s = o->addComponent<Scripted>();
    o->setActive(true);

    s->invoke("ping", 0);
    EXPECT_TRUE(s->isInvoking("ping"));
    frames(1);
    EXPECT_EQ(s->log, (std::vector<std::string>{"ping@1"})); // "no delay" means the next frame

    s->log.clear();
    s->invokeRepeating("ping", 1.0f, 1.0f);
    // Calls fall due at 1, 2 and 3 s; the extra frame absorbs rounding and stays well short of the
    // fourth.
    frames(60 * 3 + 1);
    EXPECT_EQ(s->log.size(), 3u);
    s->cancelInvoke("ping");
    frames(120);
    EXPECT_EQ(s->log.size(), 3u);

    log::setStderrEnabled(false);
    log::Capture cap;
    s->invoke("GameCompleteVoiceOver", 2);
    log::setStderrEnabled(true);
    // An unregistered name schedules nothing, and the log names it.
    EXPECT_FALSE(s->isInvoking("GameCompleteVoiceOver"));
    EXPECT_NE(cap.text().find("GameCompleteVoiceOver"), std::string::npos);
}
