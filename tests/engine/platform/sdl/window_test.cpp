// Window options and the event pump: device events reach engine/input as actions, axes and
// pointers in window pixels.
#include "test_window.h"

#include <engine/platform/sdl/detail/synthetic_events.h>

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::input;
using namespace engine::platform;
namespace synth = engine::platform::detail;

// Size text must be digits, an x in either case, digits, and nothing after. Shape is not enough:
// 12x720 and 99999x600 are well formed yet refused, so the numbers are range-checked too.
TEST(WindowArgs, ParseSizesFlagsAndErrors) {
    EXPECT_EQ(parseWindowSize("1280x720"), (std::pair{1280, 720}));
    EXPECT_EQ(parseWindowSize("800X600"), (std::pair{800, 600}));
    for (const char* bad : {"", "1280", "x720", "1280x", "12x720", "1280x720x", "-5x600", "99999x600"})
        EXPECT_FALSE(parseWindowSize(bad)) << bad;

    WindowOptions o;
    std::vector<std::string> rest;
    // An empty string means success. Options take their value from the next argument or after an
    // equals sign, and whatever is not a window option lands in rest in its original order, so
    // --level and its 3 stay together for another parser.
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
    // Three ways to fail: a value that does not parse, a value that is missing, and a number that
    // is not an accepted sample count. Each gives a non-empty message.
    EXPECT_NE(parseWindowArgs({"--window", "big"}, p), "");
    EXPECT_NE(parseWindowArgs({"--window"}, p), "");
    EXPECT_NE(parseWindowArgs({"--msaa", "3"}, p), "");
    EXPECT_EQ(p.width, 640) << "a rejected value leaves the options as they were";
}

// The window is shared by the whole process, but gtest builds a new fixture for each test, so the
// input state starts fresh while window state carries over. A test that changes the window has to
// put it back.
class EventPump : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testWindow()) GTEST_SKIP() << "no GL context available";
        // Draining comes before clearing the quit flag, because a quit event still in the queue
        // would set the flag again when pumped.
        testWindow()->pumpEvents(in);     // drain anything pending
        testWindow()->clearQuitRequest(); // the window outlives the tests that share it
    }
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
    // Press and release are pumped separately since each edge is checked after its own pump.
    // Letting go before the next case matters because some keys share an action, such as W and Up
    // for Throttle.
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
    // Press, move and release all arrive in one pump and still make a tap. The 4 by 2 pixel drift
    // is tolerated, and the tap is placed where the button came up.
    synth::pushMouseButtonEvent({100, 50}, true);
    synth::pushMouseMotionEvent({104, 52});
    synth::pushMouseButtonEvent({104, 52}, false);
    pump();
    ASSERT_EQ(in.taps().size(), 1u);
    EXPECT_EQ(in.taps()[0].id, kMousePointerId);
    EXPECT_EQ(in.taps()[0].position, Vec2(104, 52));

    // Two fingers: ids of their own, positions scaled from 0..1 to the 320 x 240 window.
    synth::pushFingerEvent(11, {0.25f, 0.5f}, synth::FingerPhase::Down);
    synth::pushFingerEvent(12, {0.75f, 0.5f}, synth::FingerPhase::Down);
    pump();
    ASSERT_EQ(in.pointers().size(), 2u);
    EXPECT_TRUE(in.pointers()[0].touch);
    EXPECT_NE(in.pointers()[0].id, in.pointers()[1].id);
    // 0.25 of 320 is 80 and 0.5 of 240 is 120, so this relies on the shared window still having
    // its initial size.
    EXPECT_EQ(in.pointers()[0].position, Vec2(80, 120));
    // From 0.5 to 0.1 of the height is 96 pixels of travel, too far for a tap. Only finger 11,
    // which stayed put, is counted below, and the earlier mouse tap is no longer listed.
    synth::pushFingerEvent(12, {0.75f, 0.1f}, synth::FingerPhase::Move);
    synth::pushFingerEvent(12, {0.75f, 0.1f}, synth::FingerPhase::Up); // a swipe, not a tap
    synth::pushFingerEvent(11, {0.25f, 0.5f}, synth::FingerPhase::Up);
    pump();
    ASSERT_EQ(in.taps().size(), 1u);
    EXPECT_EQ(in.taps()[0].position, Vec2(80, 120));
    EXPECT_TRUE(in.pointers().empty());
}

TEST_F(EventPump, GamepadDrivesAxesAndButtons) {
    synth::pushGamepadAxisEvent(GamepadAxis::TriggerRight, 1.0f);
    synth::pushGamepadAxisEvent(GamepadAxis::TriggerLeft, 0.25f);
    synth::pushGamepadAxisEvent(GamepadAxis::LeftX, -1.0f);
    synth::pushGamepadButtonEvent(GamepadButton::A, true);
    synth::pushGamepadButtonEvent(GamepadButton::B, true);
    pump();
    // SDL carries axis values as 16-bit integers, so a fraction such as 0.25 comes back only
    // approximately; hence the tolerance.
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
    // The key is still down here: losing focus alone has to end the action and report it as
    // released.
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

    // The quit field belongs to one pump's result, while quitRequested() stays set on the window
    // until cleared, which the next test's SetUp does.
    EXPECT_FALSE(testWindow()->quitRequested());
    synth::pushQuitEvent();
    EXPECT_TRUE(pump().quit);
    EXPECT_TRUE(testWindow()->quitRequested());
}

TEST_F(EventPump, MinimisingHidesTheWindowUntilItIsRestored) {
    ASSERT_TRUE(testWindow()->isVisible());
    // False minimises and true restores.
    synth::pushMinimizeEvent(false);
    WindowEvents hidden = pump();
    EXPECT_TRUE(hidden.hidden);
    EXPECT_FALSE(testWindow()->isVisible());
    synth::pushMinimizeEvent(false); // told twice: one change
    // The flag reports the change, not the state: the window is still hidden here.
    EXPECT_FALSE(pump().hidden);
    synth::pushMinimizeEvent(true);
    WindowEvents shown = pump();
    EXPECT_TRUE(shown.shown);
    EXPECT_TRUE(testWindow()->isVisible());
}

TEST_F(EventPump, MovedAndResizedTheWindowReportsItsNewBounds) {
    WindowBounds before = testWindow()->bounds();
    testWindow()->setBounds({40, 30, 400, 300});
    WindowBounds now = testWindow()->bounds();
    EXPECT_EQ(now.width, 400);
    EXPECT_EQ(now.height, 300);
    EXPECT_EQ(testWindow()->width(), 400) << "the drawable follows";
    // Restores the size that the finger test's pixel positions depend on. The checks above are
    // EXPECTs, so a failure there still reaches this line.
    testWindow()->setBounds(before);
    EXPECT_EQ(testWindow()->bounds().width, before.width);
}

// A remembered place fitted onto the displays there are now.
TEST(WindowPlacement, RememberedBoundsFitTheDisplaysThereAreNow) {
    // With no overlap the window is centred: (1920 - 900) / 2 = 510 and (1050 - 600) / 2 = 225.
    // With some overlap it is only pushed inside: x 1500 becomes 1920 - 900 = 1020. A window at x
    // 1800, 900 wide, has 120 columns on the first display and 780 on the second, so it moves to
    // the second's left edge, 1920, and keeps its y of 50.
    const std::vector<WindowBounds> one = {{0, 0, 1920, 1050}};
    const std::vector<WindowBounds> two = {{0, 0, 1920, 1050}, {1920, 0, 1280, 1000}};
    struct Case {
        const char* what;
        WindowBounds wanted;
        std::vector<WindowBounds> displays;
        WindowBounds expected;
    } cases[] = {
        {"inside: kept", {100, 80, 900, 600}, one, {100, 80, 900, 600}},
        {"on the second display: kept", {2000, 100, 900, 600}, two, {2000, 100, 900, 600}},
        {"the second display is gone: centred on the first",
         {2000, 100, 900, 600},
         one,
         {510, 225, 900, 600}},
        {"half off the right edge: moved in", {1500, 100, 900, 600}, one, {1020, 100, 900, 600}},
        {"over both: onto the one it overlaps most", {1800, 50, 900, 600}, two, {1920, 50, 900, 600}},
        {"bigger than the display: shrunk to it", {-50, -20, 2600, 1400}, one, {0, 0, 1920, 1050}},
        {"above the top: brought down", {300, -500, 800, 600}, one, {300, 0, 800, 600}},
        {"no display known: as it is", {-9000, 5, 800, 600}, {}, {-9000, 5, 800, 600}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitOnDisplays(c.wanted, c.displays), c.expected) << c.what;
}
