// Input mapping and driving settings.
#include <engine/core/log.h>
#include <engine/vehicle/driving.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

using namespace engine;
using namespace engine::physics;
using namespace engine::vehicle;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

} // namespace

// Runs each row through mapCarInput() and compares the whole result. Rows also feed sources that
// their mode must ignore, so a leak from one mode into another shows up as wrong steering.
TEST(InputMapping, EachModeSteersFromItsOwnSource) {
    struct Case {
        const char* name;
        InputMode mode;
        float sensitivity;
        ActionValues actions;
        std::vector<TouchButton> pressed;
        float tilt, wheel;
        CarInput expected;
    };
    // Builds the action values as a keyboard or pad would report them.
    auto keys = [](float throttle, float brake, float left, float right, bool nitro) {
        ActionValues a;
        a.throttle = throttle;
        a.brake = brake;
        a.left = left;
        a.right = right;
        a.nitro = nitro;
        return a;
    };
    auto in = [](float throttle, float brake, float steering, bool boost) {
        CarInput c;
        c.throttle = throttle;
        c.brake = brake;
        c.steering = steering;
        c.boost = boost;
        return c;
    };
    using B = TouchButton;
    // With buttons, the left key and the right button cancel out to 0, and tilt and wheel have no
    // effect. Tilt steers by twice its value times the sensitivity: 0.25 at 1 gives 0.5, while
    // -0.25 at 4 gives -2 and is held at -1. In the tilt and wheel modes the side buttons do not
    // steer, but throttle and nitro keys still work. NaN becomes 0.
    const Case cases[] = {
        {"buttons drive and steer",
         InputMode::TouchButtons,
         1,
         {},
         {B::Accelerate, B::Right},
         0.9f,
         -1,
         in(1, 0, 1, false)},
        {"keys and buttons add up",
         InputMode::TouchButtons,
         1,
         keys(0.5f, 0, 1, 0, false),
         {B::Right},
         0,
         0,
         in(0.5f, 0, 0, false)},
        {"nitro and brake buttons",
         InputMode::TouchButtons,
         1,
         {},
         {B::Nitro, B::Brake},
         0,
         0,
         in(0, 1, 0, true)},
        {"tilt at default sensitivity", InputMode::Tilt, 1, {}, {B::Left}, 0.25f, 0, in(0, 0, 0.5f, false)},
        {"tilt at full sensitivity", InputMode::Tilt, 4, {}, {}, -0.25f, 0, in(0, 0, -1, false)},
        {"tilt switched off", InputMode::Tilt, 0, {}, {}, 0.8f, 0, in(0, 0, 0, false)},
        {"steering wheel",
         InputMode::SteeringWheel,
         1,
         keys(1, 0, 0, 0, true),
         {B::Right},
         0.5f,
         -0.3f,
         in(1, 0, -0.3f, true)},
        {"garbage in, nothing out",
         InputMode::SteeringWheel,
         1,
         keys(std::nanf(""), 0, 0, 0, false),
         {},
         0,
         std::nanf(""),
         in(0, 0, 0, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VehicleSettings settings;
        settings.inputMode = c.mode;
        settings.tiltSensitivity = c.sensitivity;
        // New for each row, so buttons pressed in one row are not still down in the next.
        TouchControls touch;
        for (B b : c.pressed)
            touch.press(b);
        CarInput got = mapCarInput(settings, c.actions, touch, c.tilt, c.wheel);
        EXPECT_FLOAT_EQ(got.throttle, c.expected.throttle);
        EXPECT_FLOAT_EQ(got.brake, c.expected.brake);
        EXPECT_NEAR(got.steering, c.expected.steering, 1e-6f);
        EXPECT_EQ(got.boost, c.expected.boost);
    }
    TouchControls touch;
    touch.press(TouchButton::Nitro);
    touch.releaseAll();
    EXPECT_FALSE(touch.isPressed(TouchButton::Nitro));
}

// Saves and loads through a store made of four callbacks over a map, then plants bad values
// straight into that map.
TEST(VehicleSettings, SaveLoadRoundTripAndBadValues) {
    // Holds ints and floats alike as float, so a test can write any key without going through the
    // setters.
    std::map<std::string, float> values;
    SettingsStore store;
    // An absent key gives nullopt, not 0, which lets the loader tell "never saved" from a saved
    // zero.
    store.getInt = [&](std::string_view k) -> std::optional<int> {
        auto it = values.find(std::string(k));
        return it == values.end() ? std::nullopt : std::optional<int>(int(it->second));
    };
    store.getFloat = [&](std::string_view k) -> std::optional<float> {
        auto it = values.find(std::string(k));
        return it == values.end() ? std::nullopt : std::optional<float>(it->second);
    };
    store.setInt = [&](std::string_view k, int v) { values[std::string(k)] = float(v); };
    store.setFloat = [&](std::string_view k, float v) { values[std::string(k)] = v; };

    // Nothing is stored yet, so this shows the defaults.
    VehicleSettings fresh = loadVehicleSettings(store);
    EXPECT_EQ(fresh.inputMode, InputMode::TouchButtons);
    EXPECT_FLOAT_EQ(fresh.tiltSensitivity, 1.0f);

    VehicleSettings chosen;
    chosen.inputMode = InputMode::SteeringWheel;
    chosen.tiltSensitivity = 2.5f;
    saveVehicleSettings(chosen, store);
    VehicleSettings back = loadVehicleSettings(store);
    EXPECT_EQ(back.inputMode, InputMode::SteeringWheel);
    EXPECT_FLOAT_EQ(back.tiltSensitivity, 2.5f);

    log::setStderrEnabled(false);
    // Collects the log text even though stderr is muted, so the warnings can be checked.
    log::Capture capture;
    // 7 names no input mode and falls back to the default. The sensitivity of 9 is a usable number
    // out of range, so it is pulled to the upper limit, 4. Each warning names its key.
    values[std::string(kInputModeKey)] = 7;
    values[std::string(kTiltSensitivityKey)] = 9;
    VehicleSettings bad = loadVehicleSettings(store);
    EXPECT_EQ(bad.inputMode, InputMode::TouchButtons);
    EXPECT_FLOAT_EQ(bad.tiltSensitivity, 4.0f);
    EXPECT_NE(capture.text().find(std::string(kInputModeKey)), std::string::npos);
    EXPECT_NE(capture.text().find(std::string(kTiltSensitivityKey)), std::string::npos);
    // NaN compares false with both limits and has no nearest one, so the default is used instead.
    values[std::string(kTiltSensitivityKey)] = std::nanf("");
    EXPECT_FLOAT_EQ(loadVehicleSettings(store).tiltSensitivity, 1.0f);
    log::setStderrEnabled(true);
}
