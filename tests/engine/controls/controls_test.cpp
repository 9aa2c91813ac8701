// The driving controls: the input driver reading actions and touch buttons, the settings
// kept in the store, the scenario hooks.
#include "../vehicle/car_scene.h"

#include <engine/controls/controls.h>
#include <engine/qa/scenario.h>
#include <engine/store/prefs.h>

#include <functional>

using namespace engine;
using namespace engine::controls;
using namespace engine::vehicle;

namespace {

class ControlsScene : public ::testing::Test, public tests::CarScene {
  protected:
    ControlsScene() : CarScene("", &registerControlsTypes) {}
};

} // namespace

TEST_F(ControlsScene, TheInputDriverFollowsActionsAndTouchButtonsButLeavesGameWritesAlone) {
    GameObject* ui = world.createObject("Controls");
    // The buttons share the parent ui, so hiding that one object hides them all in the last step.
    auto button = [&](const char* name, TouchButton role) {
        auto* b = world.createObject(name, ui)->addComponent<TouchDriveButton>();
        b->role = role;
        return b;
    };
    TouchDriveButton* gas = button("Race", TouchButton::Accelerate);
    TouchDriveButton* left = button("Left", TouchButton::Left);
    TouchDriveButton* nitro = button("Nitro", TouchButton::Nitro);
    // Sets the mode outright, so the test does not depend on what the store held before.
    putTouchMode();
    seconds(0.1f);

    // One action and the three car inputs expected after it. The steps run in order on the same
    // car and each starts from the state the one before left, so they cannot be reordered freely.
    struct Step {
        const char* what;
        std::function<void()> act;
        float throttle, steer, boost;
    };
    const Step steps[] = {
        {"scripted throttle", [] { input::global().scriptHold(input::Action::Throttle); }, 1, 0, 0},
        {"released", [] { input::global().scriptRelease(input::Action::Throttle); }, 0, 0, 0},
        {"accelerate and left buttons", [&] { gas->pressed = left->pressed = true; }, 1, -1, 0},
        {"buttons released", [&] { gas->pressed = left->pressed = false; }, 0, 0, 0},
        // Game code writes the throttle with no source held: the driver leaves it.
        {"game write", [&] { car->throttleInput = 1; }, 1, 0, 0},
        {"game release", [&] { car->throttleInput = 0; }, 0, 0, 0},
        {"nitro button boosts and accelerates", [&] { nitro->pressed = true; }, 1, 0, 2},
        // Hiding the controls releases them.
        {"controls hidden", [&] { ui->setActive(false); }, 0, 0, 0},
    };
    // Each action gets a few frames before the check, since the driver hands inputs to the car
    // while the world is stepped. In the last step nitro->pressed is not cleared by the test, so
    // the zeros come from hiding the controls.
    for (const Step& s : steps) {
        s.act();
        seconds(0.05f);
        EXPECT_EQ(car->throttleInput, s.throttle) << s.what;
        EXPECT_EQ(car->steerInput, s.steer) << s.what;
        EXPECT_EQ(car->boostInput, s.boost) << s.what;
    }

    // A disabled controller is not driven; enabled again, it gets the current inputs.
    input::global().scriptHold(input::Action::Throttle);
    // The throttle action is held while the controller is off, and the car's input must stay at 0.
    car->setEnabled(false);
    seconds(0.05f);
    EXPECT_EQ(car->throttleInput, 0);
    input::global().scriptRelease(input::Action::Throttle);
    // This write differs from the game write above: the driver leaves that one alone, but on being
    // enabled again the controller takes the current inputs, and with nothing held that is 0.
    car->throttleInput = 1;
    car->setEnabled(true);
    seconds(0.05f);
    EXPECT_EQ(car->throttleInput, 0);
}

TEST(VehicleSettings, RoundTripThroughTheStore) {
    // The settings are held in memory beside the store, so deleting the keys takes effect only
    // with the reload, which then falls back to the defaults.
    prefs().deleteKey(kInputModeKey);
    prefs().deleteKey(kTiltSensitivityKey);
    reloadSettings();
    EXPECT_EQ(settings().inputMode, InputMode::TouchButtons);
    setInputMode(InputMode::Tilt);
    setTiltSensitivity(9); // held within 0..4
    EXPECT_EQ(prefs().getInt(kInputModeKey), int(InputMode::Tilt));
    EXPECT_FLOAT_EQ(prefs().getFloat(kTiltSensitivityKey), 4.0f);
    // Writes to the store past the setter; the reload must pick up the new value and keep the tilt
    // mode saved above.
    prefs().setFloat(kTiltSensitivityKey, 2.5f);
    reloadSettings();
    EXPECT_EQ(settings().inputMode, InputMode::Tilt);
    EXPECT_FLOAT_EQ(settings().tiltSensitivity, 2.5f);
    PutTouchMode();
    EXPECT_EQ(prefs().getInt(kInputModeKey), int(InputMode::TouchButtons));
    // Clears both the store and the settings in memory, so later tests start from the defaults.
    prefs().deleteKey(kInputModeKey);
    prefs().deleteKey(kTiltSensitivityKey);
    reloadSettings();
}

TEST_F(ControlsScene, ScenarioHooksHoldActionsAndTeleportBodies) {
    // Fills qa::hooks(), so it has to come before the first hook is called.
    installScenarioHooks();
    std::string error;
    ASSERT_TRUE(qa::hooks().input("throttle", true, error));
    seconds(1);
    EXPECT_EQ(car->throttleInput, 1);
    // An unknown action is refused, and the error names it so that a scenario's writer can find
    // the mistake.
    EXPECT_FALSE(qa::hooks().input("jump", true, error));
    EXPECT_NE(error.find("jump"), std::string::npos);
    // The hold lasts until it is released, so it is let go before the teleport.
    ASSERT_TRUE(qa::hooks().input("throttle", false, error));

    GameObject* o = world.find("Car");
    // After a second of throttle the car is moving. The teleport must also stop it: above 2.5 m/s
    // it would leave the 0.05 m tolerance within these 0.02 s.
    qa::hooks().teleport(*o, {5, 3, 100});
    seconds(0.02f);
    EXPECT_NEAR(o->transform().position().z, 100, 0.05f);
    EXPECT_LT(o->getComponent<Rigidbody>()->velocity().length(), 0.5f);
}

TEST(SteeringWheelDrag, TurnsWithTheFingerRoundTheHubAndStopsAtTheLock) {
    // A 200 px wheel: hub at (100, 100); twelve, three, six and nine o'clock on its rim.
    const Vec2 top{100, 0}, right{200, 100}, bottom{100, 200}, left{0, 100}, hub{100, 102};
    struct Case {
        const char* what;
        std::vector<Vec2> path; // down at the first point, dragged through the rest
        bool interactable;
        float steer;
    };
    // Steer is the turned angle over the lock of 120 degrees, so a quarter turn gives 90 / 120 =
    // 0.75. The angle is held at the lock while the finger goes on, so turning back counts from
    // there: 120 - 90 = 30 degrees, or 0.25. Near the hub the finger has no usable direction, so
    // the grip is dropped there; otherwise right to left across it would count as half a turn.
    const Case cases[] = {
        {"a quarter turn right", {top, right}, true, 0.75f},
        {"a quarter turn left", {top, left}, true, -0.75f},
        {"past six o'clock stays at the right lock", {top, right, bottom, left}, true, 1.0f},
        {"back from the lock", {top, right, bottom, right}, true, 0.25f},
        {"a touch on the hub grips once the finger leaves it", {hub, right, bottom}, true, 0.75f},
        {"crossing the hub turns nothing", {right, hub, left}, true, 0.0f},
        {"not interactable", {top, right}, false, 0.0f},
    };
    for (const Case& c : cases) {
        SteeringWheel w; // maxAngle 120
        w.interactable = c.interactable;
        // The third part is the wheel's rectangle, whose centre is the hub that angles are
        // measured round.
        auto at = [](Vec2 p) { return ui::PointerEventData{0, p, {0, 0, 200, 200}}; };
        w.onPointerDown(at(c.path.front()));
        for (size_t i = 1; i < c.path.size(); ++i)
            w.onDrag(at(c.path[i]));
        EXPECT_NEAR(w.steer(), c.steer, 1e-4) << c.what;
        w.springBack(0.05f); // held: stays
        EXPECT_NEAR(w.steer(), c.steer, 1e-4) << c.what;
    }
}

TEST(SteeringWheelDrag, SpringsBackToTheCentreOnceReleased) {
    SteeringWheel w; // 480 degrees per second back
    ui::RectTransform knob;
    // The knob's position is worked out from the angle: 70 to the right at 90 degrees, and 70 up,
    // which is -70 in y, at rest.
    w.knob = &knob;
    w.onPointerDown({0, {100, 0}, {0, 0, 200, 200}});
    w.onDrag({0, {200, 100}, {0, 0, 200, 200}});
    EXPECT_NEAR(knob.anchoredPosition.x, 70, 1e-3); // the knob shows the quarter turn
    EXPECT_NEAR(knob.anchoredPosition.y, 0, 1e-3);
    w.onPointerUp({0, {200, 100}, {0, 0, 200, 200}});
    // 480 degrees per second for 0.1 s is 48, and 90 - 48 = 42.
    w.springBack(0.1f);
    EXPECT_NEAR(w.angle, 42, 1e-3);
    w.springBack(1.0f);
    EXPECT_EQ(w.angle, 0); // no overshoot
    EXPECT_NEAR(knob.anchoredPosition.y, -70, 1e-3);
    // From the left side the spring adds instead: -100 + 48 = -52.
    w.angle = -100;
    w.springBack(0.1f);
    EXPECT_NEAR(w.angle, -52, 1e-3);
}

TEST_F(ControlsScene, TheWheelSteersInTheWheelModeOnlyAndTheKeysAlways) {
    GameObject* ui = world.createObject("Controls");
    auto* wheel = world.createObject("Wheel", ui)->addComponent<SteeringWheel>();
    struct Case {
        InputMode mode;
        float wheelAngle;
        bool rightKey;
        float steer;
    };
    // The wheel and the key add up: -60 degrees gives -0.5, and with the right key's 1 the result
    // is 0.5. In the other modes the wheel's 60 degrees count for nothing and only the key steers.
    const Case cases[] = {
        {InputMode::SteeringWheel, 60, false, 0.5f}, {InputMode::SteeringWheel, -120, false, -1},
        {InputMode::SteeringWheel, 0, true, 1},      {InputMode::SteeringWheel, -60, true, 0.5f},
        {InputMode::TouchButtons, 60, false, 0},     {InputMode::Tilt, 60, true, 1},
    };
    for (const Case& c : cases) {
        setInputMode(c.mode);
        wheel->angle = c.wheelAngle;
        // Nobody holds the wheel, so at its usual speed it would spring back 24 degrees during the
        // 0.05 s and spoil the expected steer.
        wheel->returnSpeed = 0;
        if (c.rightKey) input::global().scriptHold(input::Action::Right);
        seconds(0.05f);
        EXPECT_NEAR(car->steerInput, c.steer, 1e-4) << int(c.mode) << " " << c.wheelAngle;
        // Released in every case, held or not, so the key does not carry over into the next one.
        input::global().scriptRelease(input::Action::Right);
    }
    // A hidden wheel lets go.
    setInputMode(InputMode::SteeringWheel);
    wheel->angle = 60;
    // The return speed is still 0 here, so the angle can only reach 0 because the wheel was
    // hidden.
    ui->setActive(false);
    seconds(0.05f);
    EXPECT_EQ(car->steerInput, 0);
    EXPECT_EQ(wheel->angle, 0);
    // setInputMode also writes the store, so the touch mode is put back at the end.
    putTouchMode();
}
