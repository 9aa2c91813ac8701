// The on-screen driving buttons, the stored driving settings and the scenario hooks.
//
// Sections: buttons · controls of a world · settings · set-up.
#include <engine/controls/controls.h>
#include <engine/core/context.h>
#include <engine/core/log.h>
#include <engine/input/global.h>
#include <engine/qa/scenario.h>
#include <engine/scene/world_registry.h>
#include <engine/store/prefs.h>
#include <engine/vehicle/components.h>

#include <algorithm>
#include <cmath>

namespace engine::controls {

using vehicle::TouchButton;

// ---------------------------------------------------------------------------------------
// Buttons

namespace {

WorldRegistry<TouchDriveButton>& buttons() {
    static WorldRegistry<TouchDriveButton> r;
    return r;
}

} // namespace

void TouchDriveButton::onEnable() {
    ui::HoldButton::onEnable();
    buttons().add(&world(), this);
    if (PhysicsSystem* system = PhysicsSystem::of(world())) installDrivingControls(*system);
}

void TouchDriveButton::onDisable() {
    ui::HoldButton::onDisable();
    buttons().remove(this);
}

// ---------------------------------------------------------------------------------------
// Controls of a world

namespace {

class WorldControls : public vehicle::DrivingControls {
  public:
    void readTouch(World& world, vehicle::TouchControls& touch, bool& nitroButtonShown) override {
        for (TouchDriveButton* b : buttons().of(world)) {
            if (!b->isActiveAndEnabled()) continue;
            nitroButtonShown |= b->role == TouchButton::Nitro;
            if (b->pressed) touch.press(b->role);
        }
    }
    const vehicle::VehicleSettings& settings() override { return controls::settings(); }
};

} // namespace

void installDrivingControls(PhysicsSystem& system) {
    if (!system.findExtension<vehicle::DrivingControls>())
        system.addExtension(std::make_unique<WorldControls>());
}

// ---------------------------------------------------------------------------------------
// Settings

namespace {

struct SettingsState {
    vehicle::VehicleSettings settings;
    uint64_t prefs = 0; // the prefsGeneration they were read under; 0: not read
};

SettingsState& settingsState() {
    return Context::current().get<SettingsState>();
}

vehicle::SettingsStore prefsStore() {
    vehicle::SettingsStore s;
    s.getInt = [](std::string_view key) -> std::optional<int> {
        auto e = prefs().entry(key);
        if (!e) return std::nullopt;
        if (e->type == StoreType::Int) return e->intValue;
        log::warn("controls: stored {} is not an integer; using the default", key);
        return std::nullopt;
    };
    s.getFloat = [](std::string_view key) -> std::optional<float> {
        auto e = prefs().entry(key);
        if (!e) return std::nullopt;
        if (e->type == StoreType::Float) return e->floatValue;
        if (e->type == StoreType::Int) return float(e->intValue);
        log::warn("controls: stored {} is not a number; using the default", key);
        return std::nullopt;
    };
    s.setInt = [](std::string_view key, int value) { prefs().setInt(key, value); };
    s.setFloat = [](std::string_view key, float value) { prefs().setFloat(key, value); };
    return s;
}

} // namespace

vehicle::VehicleSettings& settings() {
    SettingsState& s = settingsState();
    if (s.prefs != prefsGeneration()) reloadSettings();
    return s.settings;
}

void reloadSettings() {
    SettingsState& s = settingsState();
    s.settings = vehicle::loadVehicleSettings(prefsStore());
    s.prefs = prefsGeneration();
}

void setInputMode(vehicle::InputMode mode) {
    settings().inputMode = mode;
    vehicle::saveVehicleSettings(settings(), prefsStore());
}

void setTiltSensitivity(float sensitivity) {
    settings().tiltSensitivity = std::isfinite(sensitivity) ? std::clamp(sensitivity, 0.0f, 4.0f) : 1.0f;
    vehicle::saveVehicleSettings(settings(), prefsStore());
}

void putTouchMode() {
    setInputMode(vehicle::InputMode::TouchButtons);
}

// ---------------------------------------------------------------------------------------
// Set-up

void registerControlsTypes() {
    ui::registerUiTypes(); // the driving buttons build on the toolkit's hold button
    registerComponent<TouchDriveButton>("TouchDriveButton")
        .base<ui::HoldButton>()
        .field<&TouchDriveButton::role>("role");
}

void installScenarioHooks() {
    qa::hooks().input = [](const std::string& name, bool held, std::string& error) {
        auto action = input::actionFromName(name);
        if (!action) {
            error = "no input action '" + name + "' (throttle brake left right nitro back pause confirm)";
            return false;
        }
        if (held)
            input::global().scriptHold(*action);
        else
            input::global().scriptRelease(*action);
        return true;
    };
    qa::hooks().teleport = [](GameObject& object, Vec3 position) {
        object.transform().setPosition(position);
        if (auto* rb = object.getComponent<Rigidbody>()) {
            rb->setVelocity({});
            rb->setAngularVelocity({});
        }
    };
}

} // namespace engine::controls
