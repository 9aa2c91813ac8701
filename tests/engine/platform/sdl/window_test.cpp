// Window options and the event pump: device events reach engine/input as actions, axes and
// pointers in window pixels.
#include "test_window.h"

#include <engine/platform/sdl/detail/synthetic_events.h>

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::input;
using namespace engine::platform;
namespace synth = engine::platform::detail;

// An empty string from parseWindowArgs means success and any other text is the error, which is why
// the checks below compare with "" instead of a bool. The options are filled through the
// reference, and arguments it does not know go to the optional rest list.
TEST(WindowArgs, ParseSizesFlagsAndErrors) {
    EXPECT_EQ(parseWindowSize("1280x720"), (std::pair{1280, 720}));
    EXPECT_EQ(parseWindowSize("800X600"), (std::pair{800, 600}));
    // "12x720" and "99999x600" are well formed, so their refusal shows that a side is also held to
    // a range. "1280x720x" shows that trailing text is refused instead of ignored.
    for (const char* bad : {"", "1280", "x720", "1280x", "12x720", "1280x720x", "-5x600", "99999x600"})
        EXPECT_FALSE(parseWindowSize(bad)) << bad;

    WindowOptions o;
    std::vector<std::string> rest;
    // Values are taken both as a separate argument and after an equals sign. "--level" and "3" are
    // unknown here, so both must come back in rest, in their order, for another parser to read.
    EXPECT_EQ(
        parseWindowArgs({"--window", "800x600", "--level", "3", "--no-vsync", "--fullscreen", "--msaa=4"}, o,
                        &rest),
        "");
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    EXPECT_FALSE(o.vsync);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.msaaSamples, 4);
    EXPECT_EQ(rest, (std::vector<std::string>{"--level", "3"}));
    WindowOptions p;
    EXPECT_EQ(parseWindowArgs({"--window=640x480", "--offscreen", "--windowed"}, p), "");
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.videoDriver, "offscreen");
    // p still holds 640 from the call above, so a half-applied "big" would show up in the width
    // check that ends the test.
    EXPECT_NE(parseWindowArgs({"--window", "big"}, p), "");
    EXPECT_NE(parseWindowArgs({"--window"}, p), "");
    EXPECT_NE(parseWindowArgs({"--msaa", "3"}, p), "");
    EXPECT_EQ(p.width, 640) << "a rejected value leaves the options as they were";
}

class EventPump : public ::testing::Test {
  protected:
    // gtest builds a new fixture for each test, so `in` starts fresh while the window and SDL's
    // event queue are shared.
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so the lines below do not run on a null window, and the
        // test body is skipped too.
        if (!testWindow()) GTEST_SKIP() << "no GL context available";
        testWindow()->pumpEvents(in);     // drain anything pending
        testWindow()->clearQuitRequest(); // the window outlives the tests that share it
    }
    // One call stands for one input frame. Pressed, released and taps describe that frame, while
    // held lasts until a later event changes it.
    WindowEvents pump() { return testWindow()->pumpEvents(in); }
    InputState in;
};

TEST_F(EventPump, KeysBecomeActions) {
    struct Case {
        Key key;
        Action action;
    } cases[] = {{Key::W, Action::Throttle},      {Key::Up, Action::Throttle}, {Key::S, Action::Brake},
                 {Key::A, Action::Left},          {Key::Right, Action::Right}, {Key::Space, Action::Nitro},
                 {Key::LeftShift, Action::Nitro}, {Key::Escape, Action::Back}, {Key::P, Action::Pause}};
    // Press and release get a pump each, so that each edge is seen on its own. The release also
    // leaves the action idle for the next key: W and Up both drive Throttle, and Up must produce a
    // new press.
    for (const Case& c : cases) {
        SCOPED_TRACE(actionName(c.action));
        synth::pushKeyEvent(c.key, true);
        pump();
        EXPECT_TRUE(in.pressed(c.action));
        EXPECT_TRUE(in.held(c.action));
        synth::pushKeyEvent(c.key, false);
        pump();
        EXPECT_TRUE(in.released(c.action));
        EXPECT_FALSE(in.held(c.action));
    }
}

TEST_F(EventPump, MouseAndFingersArePointersInWindowPixels) {
    // Down, move and up arrive in a single pump and must still count as a tap. The move of 4 by 2
    // pixels is small enough to keep it one, and the tap reports the last position, not the first.
    synth::pushMouseButtonEvent({100, 50}, true);
    synth::pushMouseMotionEvent({104, 52});
    synth::pushMouseButtonEvent({104, 52}, false);
    pump();
    ASSERT_EQ(in.taps().size(), 1u);
    EXPECT_EQ(in.taps()[0].id, kMousePointerId);
    EXPECT_EQ(in.taps()[0].position, Vec2(104, 52));

    // Two fingers: ids of their own, positions scaled from 0..1 to the 320 x 240 window.
    synth::pushFingerEvent(11, {0.25f, 0.5f}, synth::FingerPhase::Down);
    // Finger 11 lands at 0.25 * 320 = 80 and 0.5 * 240 = 120, the position expected below for the
    // first pointer.
    synth::pushFingerEvent(12, {0.75f, 0.5f}, synth::FingerPhase::Down);
    pump();
    ASSERT_EQ(in.pointers().size(), 2u);
    EXPECT_TRUE(in.pointers()[0].touch);
    EXPECT_NE(in.pointers()[0].id, in.pointers()[1].id);
    EXPECT_EQ(in.pointers()[0].position, Vec2(80, 120));
    // From 0.5 to 0.1 of the height is 96 pixels, too far for a tap. Finger 11 has not moved, so
    // its release gives the only tap of this pump; the mouse tap from the first pump is gone by
    // now.
    synth::pushFingerEvent(12, {0.75f, 0.1f}, synth::FingerPhase::Move);
    synth::pushFingerEvent(12, {0.75f, 0.1f}, synth::FingerPhase::Up); // a swipe, not a tap
    synth::pushFingerEvent(11, {0.25f, 0.5f}, synth::FingerPhase::Up);
    pump();
    ASSERT_EQ(in.taps().size(), 1u);
    EXPECT_EQ(in.taps()[0].position, Vec2(80, 120));
    EXPECT_TRUE(in.pointers().empty());
}

TEST_F(EventPump, GamepadDrivesAxesAndButtons) {
    // SDL carries axis values as 16-bit integers, so 0.25 cannot come back exactly and the checks
    // below allow 1e-3. The centred stick at the end is compared with 0 exactly.
    synth::pushGamepadAxisEvent(GamepadAxis::TriggerRight, 1.0f);
    synth::pushGamepadAxisEvent(GamepadAxis::TriggerLeft, 0.25f);
    synth::pushGamepadAxisEvent(GamepadAxis::LeftX, -1.0f);
    synth::pushGamepadButtonEvent(GamepadButton::A, true);
    synth::pushGamepadButtonEvent(GamepadButton::B, true);
    pump();
    EXPECT_NEAR(in.throttle(), 1.0f, 1e-3f);
    EXPECT_NEAR(in.brake(), 0.25f, 1e-3f);
    EXPECT_NEAR(in.steer(), -1.0f, 1e-3f);
    EXPECT_TRUE(in.held(Action::Nitro));
    EXPECT_TRUE(in.pressed(Action::Back));
    synth::pushGamepadButtonEvent(GamepadButton::A, false);
    synth::pushGamepadAxisEvent(GamepadAxis::LeftX, 0);
    pump();
    EXPECT_FALSE(in.held(Action::Nitro));
    EXPECT_EQ(in.steer(), 0);
}

TEST_F(EventPump, FocusLossReleasesInputAndQuitIsReported) {
    synth::pushKeyEvent(Key::Up, true);
    pump();
    ASSERT_TRUE(in.held(Action::Throttle));
    // No key release is pushed here, so losing focus alone has to end the held key and report
    // Throttle as released in the same pump.
    synth::pushFocusEvent(false);
    WindowEvents lost = pump();
    EXPECT_TRUE(lost.focusLost);
    EXPECT_FALSE(testWindow()->hasFocus());
    EXPECT_FALSE(in.held(Action::Throttle)) << "the car must not keep accelerating in the background";
    EXPECT_TRUE(in.released(Action::Throttle));
    synth::pushFocusEvent(true);
    EXPECT_TRUE(pump().focusGained);
    EXPECT_TRUE(testWindow()->hasFocus());
    synth::pushKeyEvent(Key::Up, false); // the key's late release is harmless
    pump();

    // The quit flag in WindowEvents belongs to one pump, but quitRequested is still set on the
    // window afterwards. This first check relies on SetUp having cleared a request left by another
    // test.
    EXPECT_FALSE(testWindow()->quitRequested());
    synth::pushQuitEvent();
    EXPECT_TRUE(pump().quit);
    EXPECT_TRUE(testWindow()->quitRequested());
}
