/*
 * Checks how InputState turns keys, gamepad, pointers, tilt and scripted input into held, pressed
 * and released actions. Events take effect at once, except deferred ones, which wait for the next
 * beginFrame(). That call is the frame boundary: it drops the edges, taps and lists of the frame
 * before, while whatever is still down stays held. The order of events and beginFrame() calls in a
 * test is therefore part of what it checks. No state is shared between tests.
 */
#include <engine/input/input.h>

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::input;

TEST(Input, DefaultKeysDriveTheActionsWithOneFramePressAndRelease) {
    struct Case {
        Key key;
        Action action;
    } cases[] = {
        {Key::Up, Action::Throttle},     {Key::W, Action::Throttle},
        {Key::Down, Action::Brake},      {Key::S, Action::Brake},
        {Key::Left, Action::Left},       {Key::A, Action::Left},
        {Key::Right, Action::Right},     {Key::D, Action::Right},
        {Key::Space, Action::Nitro},     {Key::LeftShift, Action::Nitro},
        {Key::Backspace, Action::Reset}, {Key::C, Action::Camera},
        {Key::Escape, Action::Back},     {Key::F11, Action::FullscreenToggle},
        {Key::P, Action::Pause},         {Key::Return, Action::Confirm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(actionName(c.action));
        // A new state for each row, so that W is tried without anything left over from Up, which
        // drives the same action.
        InputState in;
        in.beginFrame();
        in.keyDown(c.key);
        EXPECT_TRUE(in.held(c.action));
        EXPECT_TRUE(in.pressed(c.action));
        // No event comes with this frame: the level carries over, but the press edge must be gone.
        in.beginFrame();
        EXPECT_TRUE(in.held(c.action));
        EXPECT_FALSE(in.pressed(c.action));
        // The release shows in the frame it happens in, and its edge lasts until the next
        // beginFrame().
        in.keyUp(c.key);
        EXPECT_FALSE(in.held(c.action));
        EXPECT_TRUE(in.released(c.action));
        in.beginFrame();
        EXPECT_FALSE(in.released(c.action));
        // No other action moved.
        for (int a = 0; a < kActionCount; ++a)
            EXPECT_FALSE(in.held(Action(a)));
    }
}

TEST(Input, ActionStaysHeldWhileAnySourceHoldsIt) {
    InputState in;
    in.beginFrame();
    in.keyDown(Key::Up);
    in.keyDown(Key::W);
    // W still holds the throttle, so letting go of Up must not make a release edge.
    in.keyUp(Key::Up);
    EXPECT_TRUE(in.held(Action::Throttle));
    EXPECT_FALSE(in.released(Action::Throttle));
    // A script's hold counts as one more source beside the keys, so it outlasts W.
    in.scriptHold(Action::Throttle);
    in.keyUp(Key::W);
    EXPECT_TRUE(in.held(Action::Throttle));
    // The last source goes here, and only now does the action end and report its release.
    in.scriptRelease(Action::Throttle);
    EXPECT_FALSE(in.held(Action::Throttle));
    EXPECT_TRUE(in.released(Action::Throttle));

    // A tap shorter than a frame still registers as pressed and released.
    in.beginFrame();
    // Both events fall in one frame. The edges are kept apart from the level, so a game that looks
    // once a frame sees the press although nothing is held any more.
    in.keyDown(Key::Space);
    in.keyUp(Key::Space);
    EXPECT_TRUE(in.pressed(Action::Nitro));
    EXPECT_TRUE(in.released(Action::Nitro));
    EXPECT_FALSE(in.held(Action::Nitro));
}

TEST(Input, ScriptedInputFeedsTheSameStateAsKeys) {
    // Two separate states get matching input, one by key and one by script, and are then compared
    // action by action.
    InputState keys, script;
    keys.beginFrame();
    script.beginFrame();
    keys.keyDown(Key::Up);
    keys.keyDown(Key::Left);
    script.scriptHold(Action::Throttle);
    script.scriptHold(Action::Left);
    // The arrows also move menu focus (MenuUp...), which a script holds on its own.
    for (int a = 0; a <= int(Action::FullscreenToggle); ++a) {
        EXPECT_EQ(keys.held(Action(a)), script.held(Action(a)));
        EXPECT_EQ(keys.pressed(Action(a)), script.pressed(Action(a)));
    }
    EXPECT_EQ(keys.throttle(), script.throttle());
    EXPECT_EQ(keys.steer(), script.steer());
    // A held direction counts as full lock, with left negative.
    EXPECT_EQ(script.steer(), -1);

    // The axis is added to the held direction: -1 + 0.4 = -0.6. Once Left is released the axis is
    // all that remains, 0.4.
    script.scriptAxis(Axis::Steer, 0.4f);
    EXPECT_FLOAT_EQ(script.steer(), -0.6f);
    script.scriptRelease(Action::Left);
    EXPECT_FLOAT_EQ(script.steer(), 0.4f);
    script.scriptAxis(Axis::Throttle, 7); // clamped
    // With the script's hold gone, the axis at full travel must keep the action held by itself.
    script.scriptRelease(Action::Throttle);
    EXPECT_EQ(script.throttle(), 1);
    EXPECT_TRUE(script.held(Action::Throttle));
}

TEST(Input, GamepadTriggersSticksAndButtons) {
    InputState in;
    in.beginFrame();
    in.gamepadAxis(GamepadAxis::TriggerRight, 0.4f);
    // The analog value follows the trigger from the start, while the action waits for more travel:
    // 0.4 gives throttle but no press, 0.6 gives the press.
    EXPECT_FLOAT_EQ(in.throttle(), 0.4f);
    EXPECT_FALSE(in.held(Action::Throttle));
    in.gamepadAxis(GamepadAxis::TriggerRight, 0.6f);
    EXPECT_TRUE(in.pressed(Action::Throttle));
    // Hysteresis: easing back to 0.4 keeps it held; below 0.3 lets go.
    in.gamepadAxis(GamepadAxis::TriggerRight, 0.4f);
    EXPECT_TRUE(in.held(Action::Throttle));
    EXPECT_FLOAT_EQ(in.throttle(), 0.4f);
    in.gamepadAxis(GamepadAxis::TriggerRight, 0.1f);
    EXPECT_FALSE(in.held(Action::Throttle));

    in.gamepadAxis(GamepadAxis::TriggerLeft, 1.0f);
    EXPECT_EQ(in.brake(), 1);
    EXPECT_TRUE(in.held(Action::Brake));

    in.gamepadAxis(GamepadAxis::LeftX, 0.1f);
    EXPECT_EQ(in.steer(), 0) << "inside the dead zone";
    in.gamepadAxis(GamepadAxis::LeftX, -1.0f);
    EXPECT_EQ(in.steer(), -1);
    EXPECT_TRUE(in.held(Action::Left));
    // Travel past the dead zone is stretched to the full range, so steering starts from 0 without
    // a jump. The number fits a dead zone of 0.15: (0.575 - 0.15) / (1 - 0.15) = 0.5.
    in.gamepadAxis(GamepadAxis::LeftX, 0.575f);
    EXPECT_NEAR(in.steer(), 0.5f, 1e-4f);

    in.gamepadButton(GamepadButton::A, true);
    in.gamepadButton(GamepadButton::B, true);
    EXPECT_TRUE(in.held(Action::Nitro));
    EXPECT_TRUE(in.held(Action::Back));
    // A pad that goes away sends no more events, so all it held has to be let go here: buttons,
    // the left trigger at 1.0 and the stick at 0.575. The actions still get their release edge.
    in.gamepadDisconnected();
    EXPECT_FALSE(in.held(Action::Nitro));
    EXPECT_FALSE(in.held(Action::Brake));
    EXPECT_TRUE(in.released(Action::Back));
    EXPECT_EQ(in.steer(), 0);
}

TEST(Input, KeyboardSteeringCancelsAndFocusLossReleasesEverything) {
    InputState in;
    in.beginFrame();
    in.keyDown(Key::Left);
    in.keyDown(Key::Right);
    // Left and right are summed, -1 + 1, so neither key wins by being pressed later.
    EXPECT_EQ(in.steer(), 0);
    in.keyDown(Key::Up);
    in.scriptHold(Action::Nitro);
    in.pointerDown(kMousePointerId, {10, 10});
    // A new frame drops the pointer's down event, so the one event counted below can only come
    // from releaseAll().
    in.beginFrame();
    in.releaseAll();
    for (int a = 0; a < kActionCount; ++a)
        EXPECT_FALSE(in.held(Action(a)));
    // Key and script holds both end with a release edge, so code waiting for one is not left
    // hanging.
    EXPECT_TRUE(in.released(Action::Throttle));
    EXPECT_TRUE(in.released(Action::Nitro));
    EXPECT_TRUE(in.pointers().empty());
    // The pointer never moved, yet losing it this way must not count as a tap.
    EXPECT_TRUE(in.taps().empty());
    ASSERT_EQ(in.pointerEvents().size(), 1u);
    EXPECT_EQ(in.pointerEvents()[0].phase, PointerPhase::Cancel);
}

TEST(Input, PointersReportEventsAndTaps) {
    InputState in;
    in.beginFrame();
    in.pointerDown(kMousePointerId, {100, 100});
    in.pointerDown(1, {500, 300}, true);
    in.pointerDown(2, {700, 300}, true);
    EXPECT_EQ(in.pointers().size(), 3u);
    // Clears the three down events, so that the count below covers this frame alone. The pointers
    // themselves stay down.
    in.beginFrame();
    in.pointerMove(kMousePointerId, {105, 104});
    in.pointerUp(kMousePointerId, {105, 104}); // within the slop: a tap
    in.pointerMove(1, {560, 300});
    in.pointerUp(1, {560, 300}); // dragged: no tap
    in.pointerCancel(2);         // taken away: no tap
    in.pointerUp(9, {0, 0});     // never went down: ignored
    ASSERT_EQ(in.taps().size(), 1u);
    EXPECT_EQ(in.taps()[0].id, kMousePointerId);
    // A tap is placed where the pointer was lifted, not at (100, 100) where it went down.
    EXPECT_EQ(in.taps()[0].position, Vec2(105, 104));
    // A move and an up for the mouse, the same for pointer 1, and a cancel for pointer 2. Pointer
    // 9 adds nothing.
    EXPECT_EQ(in.pointerEvents().size(), 5u);
    // Index 3 is the up of pointer 1. That call does not say it is a touch, so the flag has to be
    // remembered from pointerDown().
    EXPECT_TRUE(in.pointerEvents()[3].touch);
    EXPECT_TRUE(in.pointers().empty());

    in.beginFrame();
    EXPECT_TRUE(in.taps().empty());
    // A scripted tap joins the current frame's taps without waiting for the next one.
    in.scriptTap({640, 360});
    ASSERT_EQ(in.taps().size(), 1u);
    EXPECT_EQ(in.taps()[0].position, Vec2(640, 360));
}

TEST(Input, ActionNamesRoundTripAndTiltClamps) {
    for (int a = 0; a < kActionCount; ++a)
        EXPECT_EQ(actionFromName(actionName(Action(a))), Action(a));
    // An unknown name gives an empty result instead of some default action.
    EXPECT_FALSE(actionFromName("jump"));
    InputState in;
    in.setTilt(-3);
    EXPECT_EQ(in.tilt(), -1);
    in.setTilt(0.25f);
    EXPECT_EQ(in.tilt(), 0.25f);
}

TEST(Input, KeyAndButtonNamesRoundTripInAnyCase) {
    // Key 0 is left out of the round trip.
    for (int k = 1; k < kKeyCount; ++k) {
        EXPECT_EQ(keyFromName(keyName(Key(k))), Key(k)) << keyName(Key(k));
        // No name may belong to both a key and a button, or a name alone would not tell which one
        // is meant.
        EXPECT_FALSE(buttonFromName(keyName(Key(k)))) << keyName(Key(k)) << " is also a button name";
    }
    for (int b = 0; b < kGamepadButtonCount; ++b)
        EXPECT_EQ(buttonFromName(buttonName(GamepadButton(b))), GamepadButton(b))
            << buttonName(GamepadButton(b));
    EXPECT_EQ(keyFromName("return"), Key::Return);
    EXPECT_EQ(keyFromName("f11"), Key::F11);
    EXPECT_EQ(buttonFromName("padstart"), GamepadButton::Start);
    // Only the exact names count: Return has no second name Enter, and a button prefix alone is
    // not enough.
    for (const char* bad : {"", "Unknown", "Enter", "Pad", "PadZ", "F13"})
        EXPECT_FALSE(keyFromName(bad) || buttonFromName(bad)) << bad;
}

// Events given between frames (a script's key press) reach the next frame as the platform's
// would: pressed there, and listed among the keys and buttons that went down.
TEST(Input, DeferredEventsArriveAtTheStartOfTheNextFrame) {
    InputState in;
    in.beginFrame();
    in.deferKey(Key::Escape, true);
    in.deferButton(GamepadButton::Start, true);
    in.deferButton(GamepadButton::RightTrigger, true);
    EXPECT_FALSE(in.held(Action::Back)) << "not before the frame";
    in.beginFrame();
    EXPECT_TRUE(in.pressed(Action::Back));
    EXPECT_TRUE(in.pressed(Action::Pause));
    EXPECT_EQ(in.throttle(), 1) << "a trigger goes all the way";
    EXPECT_EQ(in.keysWentDown(), std::vector<Key>{Key::Escape});
    // The list keeps the order in which the events were deferred.
    EXPECT_EQ(in.buttonsWentDown(),
              (std::vector<GamepadButton>{GamepadButton::Start, GamepadButton::RightTrigger}));
    // Releases can be deferred too. They end the actions in the next frame but stay out of the
    // lists, which hold presses only.
    in.deferKey(Key::Escape, false);
    in.deferButton(GamepadButton::Start, false);
    in.deferButton(GamepadButton::RightTrigger, false);
    in.beginFrame();
    EXPECT_TRUE(in.released(Action::Back));
    EXPECT_TRUE(in.released(Action::Pause));
    EXPECT_EQ(in.throttle(), 0);
    EXPECT_TRUE(in.keysWentDown().empty());
    EXPECT_TRUE(in.buttonsWentDown().empty());
    // Held keys do not go down again.
    in.keyDown(Key::A);
    // A second keyDown() for a key that is still down, as key repeat sends, must not be listed as
    // a new press.
    in.beginFrame();
    in.keyDown(Key::A);
    EXPECT_TRUE(in.keysWentDown().empty());
}

// A trigger bound to the throttle keeps its travel; bound to anything else it is a button,
// held past half-way and let go below 0.3.
TEST(Input, TriggersAreButtonsThatKeepTheirTravelForThrottleAndBrake) {
    Bindings b = Bindings::defaults();
    // The default binding has to go first, or the trigger would go on driving the throttle beside
    // Nitro.
    std::erase_if(b.buttons, [](const auto& e) { return e.first == GamepadButton::RightTrigger; });
    b.buttons.emplace_back(GamepadButton::RightTrigger, Action::Nitro);
    b.buttons.emplace_back(GamepadButton::X, Action::Throttle);
    InputState in(b);
    in.beginFrame();
    in.gamepadAxis(GamepadAxis::TriggerRight, 0.4f);
    EXPECT_EQ(in.throttle(), 0);
    EXPECT_FALSE(in.held(Action::Nitro));
    in.gamepadAxis(GamepadAxis::TriggerRight, 0.6f);
    EXPECT_TRUE(in.pressed(Action::Nitro));
    EXPECT_EQ(in.buttonsWentDown(), std::vector<GamepadButton>{GamepadButton::RightTrigger});
    // 0.35 lies between the two limits, so the action stays as it was: held. Coming up from rest,
    // the same travel would not press it.
    in.gamepadAxis(GamepadAxis::TriggerRight, 0.35f);
    EXPECT_TRUE(in.held(Action::Nitro));
    in.gamepadAxis(GamepadAxis::TriggerRight, 0.6f);
    EXPECT_EQ(in.buttonsWentDown().size(), 1u) << "still held: no second press";
    in.gamepadAxis(GamepadAxis::TriggerRight, 0.2f);
    EXPECT_FALSE(in.held(Action::Nitro));
    // The button view of a trigger is not fed by button events.
    in.gamepadButton(GamepadButton::RightTrigger, true);
    EXPECT_FALSE(in.held(Action::Nitro));
    // A plain button has no travel, so bound to the throttle it gives all of it.
    in.gamepadButton(GamepadButton::X, true);
    EXPECT_EQ(in.throttle(), 1);
}

TEST(Input, ASnapshotRestoresTheStateAndItsEdgesExactly) {
    // Has no beginFrame() before its events, so all their edges belong to the frame that the
    // snapshot captures.
    InputState a;
    a.keyDown(Key::Up);
    a.gamepadAxis(GamepadAxis::LeftX, -0.8f);
    a.scriptHold(Action::Nitro);
    a.setTilt(0.4f);
    a.pointerDown(2, {100, 50}, true);
    a.pointerUp(2, {104, 52});
    a.pointerDown(1, {7, 8});
    a.gamepadButton(GamepadButton::A, true);

    InputState b;
    b.keyDown(Key::Escape); // whatever it held goes
    b.restore(a.snapshot());
    // Comparing snapshots covers the stored state as a whole. The checks after it make sure the
    // queries answer from it as well.
    EXPECT_EQ(b.snapshot(), a.snapshot());
    for (Action act : {Action::Throttle, Action::Left, Action::Nitro, Action::Back}) {
        SCOPED_TRACE(actionName(act));
        EXPECT_EQ(b.held(act), a.held(act));
        EXPECT_EQ(b.pressed(act), a.pressed(act));
    }
    EXPECT_TRUE(b.pressed(Action::Throttle)); // this frame's edges come back too
    EXPECT_FLOAT_EQ(b.steer(), a.steer());
    // Pointer 2 went up after moving by (4, 2), which is a tap; pointer 1 is still down and adds
    // none.
    EXPECT_EQ(b.taps().size(), 1u);
    EXPECT_EQ(b.keysWentDown(), a.keysWentDown());
    EXPECT_EQ(b.buttonsWentDown(), std::vector<GamepadButton>{GamepadButton::A});
    // It goes on from there as the original does.
    a.beginFrame();
    // From here both get the same calls. The release below works in b only if the restore brought
    // back that Up is down, and not merely that Throttle is held.
    b.beginFrame();
    a.keyUp(Key::Up);
    b.keyUp(Key::Up);
    EXPECT_TRUE(b.released(Action::Throttle));
    EXPECT_EQ(b.snapshot(), a.snapshot());
}
