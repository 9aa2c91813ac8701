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
    auto button = [&](const char* name, TouchButton role) {
        auto* b = world.createObject(name, ui)->addComponent<TouchDriveButton>();
        b->role = role;
        return b;
    };
    TouchDriveButton* gas = button("Race", TouchButton::Accelerate);
    TouchDriveButton* left = button("Left", TouchButton::Left);
    TouchDriveButton* nitro = button("Nitro", TouchButton::Nitro);
    putTouchMode();
    seconds(0.1f);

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
    for (const Step& s : steps) {
        s.act();
        seconds(0.05f);
        EXPECT_EQ(car->throttleInput, s.throttle) << s.what;
        EXPECT_EQ(car->steerInput, s.steer) << s.what;
        EXPECT_EQ(car->boostInput, s.boost) << s.what;
    }

    // A disabled controller is not driven; enabled again, it gets the current inputs.
    input::global().scriptHold(input::Action::Throttle);
    car->setEnabled(false);
    seconds(0.05f);
    EXPECT_EQ(car->throttleInput, 0);
    input::global().scriptRelease(input::Action::Throttle);
    car->throttleInput = 1;
    car->setEnabled(true);
    seconds(0.05f);
    EXPECT_EQ(car->throttleInput, 0);
}

TEST(VehicleSettings, RoundTripThroughTheStore) {
    prefs().deleteKey(kInputModeKey);
    prefs().deleteKey(kTiltSensitivityKey);
    reloadSettings();
    EXPECT_EQ(settings().inputMode, InputMode::TouchButtons);
    setInputMode(InputMode::Tilt);
    setTiltSensitivity(9); // held within 0..4
    EXPECT_EQ(prefs().getInt(kInputModeKey), int(InputMode::Tilt));
    EXPECT_FLOAT_EQ(prefs().getFloat(kTiltSensitivityKey), 4.0f);
    prefs().setFloat(kTiltSensitivityKey, 2.5f);
    reloadSettings();
    EXPECT_EQ(settings().inputMode, InputMode::Tilt);
    EXPECT_FLOAT_EQ(settings().tiltSensitivity, 2.5f);
    PutTouchMode();
    EXPECT_EQ(prefs().getInt(kInputModeKey), int(InputMode::TouchButtons));
    prefs().deleteKey(kInputModeKey);
    prefs().deleteKey(kTiltSensitivityKey);
    reloadSettings();
}

TEST_F(ControlsScene, ScenarioHooksHoldActionsAndTeleportBodies) {
    installScenarioHooks();
    std::string error;
    ASSERT_TRUE(qa::hooks().input("throttle", true, error));
    seconds(1);
    EXPECT_EQ(car->throttleInput, 1);
    EXPECT_FALSE(qa::hooks().input("jump", true, error));
    EXPECT_NE(error.find("jump"), std::string::npos);
    ASSERT_TRUE(qa::hooks().input("throttle", false, error));

    GameObject* o = world.find("Car");
    qa::hooks().teleport(*o, {5, 3, 100});
    seconds(0.02f);
    EXPECT_NEAR(o->transform().position().z, 100, 0.05f);
    EXPECT_LT(o->getComponent<Rigidbody>()->velocity().length(), 0.5f);
}
