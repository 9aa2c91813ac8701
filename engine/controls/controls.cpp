// The on-screen driving buttons, the stored driving settings and the scenario hooks.
//
// Sections: buttons · steering wheel · controls of a world · settings · set-up.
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

// One registry serves all worlds and is built on first use. Buttons enter it in onEnable() and
// leave it in onDisable(), so it holds no pointer to a disabled button.
WorldRegistry<TouchDriveButton>& buttons() {
    static WorldRegistry<TouchDriveButton> r;
    return r;
}

} // namespace

void TouchDriveButton::onEnable() {
    ui::HoldButton::onEnable();
    buttons().add(&world(), this);
    // In a world without a physics system the button is still registered, but this call installs
    // nothing.
    if (PhysicsSystem* system = PhysicsSystem::of(world())) installDrivingControls(*system);
}

void TouchDriveButton::onDisable() {
    ui::HoldButton::onDisable();
    buttons().remove(this);
}

// ---------------------------------------------------------------------------------------
// Steering wheel

namespace {

WorldRegistry<SteeringWheel>& wheels() {
    static WorldRegistry<SteeringWheel> r;
    return r;
}

constexpr float kPi = 3.14159265358979f;

// Degrees clockwise from twelve o'clock on a y-down screen.
float bearingDeg(Vec2 from, Vec2 to) {
    // The arguments are swapped and y is flipped against the usual atan2(y, x), which puts zero at
    // the top and makes clockwise positive: a point straight to the right of `from` gives 90, one
    // straight below gives 180.
    return std::atan2(to.x - from.x, from.y - to.y) * 180.0f / kPi;
}

// The shortest turn from a to b, -180..180.
float turnDeg(float a, float b) {
    // From 170 to -170 the plain difference is -340; adding 360 gives the true turn of 20 degrees
    // clockwise across six o'clock.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

// A maxAngle that is zero, negative or not finite counts as 120, so steer() can divide by the
// result and onDrag() can clamp with it.
float limit(const SteeringWheel& w) {
    return std::isfinite(w.maxAngle) && w.maxAngle > 0 ? w.maxAngle : 120.0f;
}

} // namespace

float SteeringWheel::steer() const {
    // The clamp matters because `angle` is a public, registered field that can be set beyond the
    // lock. With a limit of 120, an angle of 60 steers 0.5 and 200 steers 1.
    return std::clamp(std::isfinite(angle) ? angle / limit(*this) : 0.0f, -1.0f, 1.0f);
}

bool SteeringWheel::grip(const ui::PointerEventData& e, float& bearing) const {
    Vec2 hub{e.rect.x + e.rect.width / 2, e.rect.y + e.rect.height / 2};
    float radius = std::min(e.rect.width, e.rect.height) / 2;
    Vec2 d{e.position.x - hub.x, e.position.y - hub.y};
    // Compares squares, so no root is needed: 0.04 is 0.2 squared. On a wheel of radius 100 a
    // touch less than 20 pixels from the hub is refused and `bearing` is left as it was.
    if (d.x * d.x + d.y * d.y < radius * radius * 0.04f) return false;
    bearing = bearingDeg(hub, e.position);
    return true;
}

void SteeringWheel::onPointerDown(const ui::PointerEventData& e) {
    Selectable::onPointerDown(e);
    if (!interactable) return;
    mHeld = true;
    // Pressing only notes the finger's bearing, so the wheel does not jump to the touched point. A
    // press on the hub holds the wheel without a grip, and the first drag outside the hub supplies
    // the bearing.
    mGripped = grip(e, mBearing);
}

void SteeringWheel::onDrag(const ui::PointerEventData& e) {
    if (!mHeld) return;
    float bearing = 0;
    if (!grip(e, bearing)) {
        mGripped = false; // crossing the hub: take hold again from where the finger comes out
        return;
    }
    // Turned bit by bit, so a finger going past six o'clock keeps turning the same way
    // until the lock stops it.
    if (mGripped) angle = std::clamp(angle + turnDeg(mBearing, bearing), -limit(*this), limit(*this));
    // Stored even when the lock stopped the angle, so the wheel answers at once when the finger
    // turns back: at 120, going 30 further changes nothing, and then 10 back gives 110.
    mBearing = bearing;
    mGripped = true;
    placeKnob();
}

void SteeringWheel::onPointerUp(const ui::PointerEventData& e) {
    Selectable::onPointerUp(e);
    mHeld = mGripped = false;
}

// Does nothing while a finger holds the wheel, so the spring never pulls against a drag.
void SteeringWheel::springBack(float dt) {
    if (mHeld) return;
    // An infinite angle would stay infinite however much is subtracted from it.
    if (!std::isfinite(angle)) angle = 0;
    float step = std::max(0.0f, returnSpeed) * std::max(0.0f, dt);
    // Stops at zero from either side, so a large step cannot swing the wheel past the centre. At
    // 480 degrees per second a frame of 1/60 s takes off 8 degrees, and full lock at 120 is gone
    // after 15 frames.
    angle = angle > 0 ? std::max(0.0f, angle - step) : std::min(0.0f, angle + step);
    placeKnob();
}

void SteeringWheel::onUpdate() {
    // Real time: the wheel comes back at the same pace in a slow-motion stunt.
    springBack(world().time().unscaledDeltaTime());
}

void SteeringWheel::placeKnob() {
    if (!knob) return;
    float a = angle * kPi / 180.0f;
    // Canvas y grows downwards here, hence the minus: angle 0 puts the knob at (0, -knobRadius),
    // at the top, and 90 puts it at (knobRadius, 0), on the right.
    knob->anchoredPosition = {knobRadius * std::sin(a), -knobRadius * std::cos(a)};
}

void SteeringWheel::onEnable() {
    wheels().add(&world(), this);
    if (PhysicsSystem* system = PhysicsSystem::of(world())) installDrivingControls(*system);
    placeKnob();
}

void SteeringWheel::onDisable() {
    Selectable::onDisable();
    wheels().remove(this);
    // Dropping the hold and centring the wheel here means a wheel hidden in mid-turn does not come
    // back still steering.
    mHeld = mGripped = false;
    angle = 0;
    placeKnob();
}

// ---------------------------------------------------------------------------------------
// Controls of a world

namespace {

class WorldControls : public vehicle::DrivingControls {
  public:
    void readTouch(World& world, vehicle::TouchControls& touch, bool& nitroButtonShown) override {
        for (TouchDriveButton* b : buttons().of(world)) {
            if (!b->isActiveAndEnabled()) continue;
            // Counted before the press is looked at: an enabled nitro button is reported as shown
            // even when nobody touches it. The flag is only ever raised here, so the caller sets
            // its starting value.
            nitroButtonShown |= b->role == TouchButton::Nitro;
            if (b->pressed) touch.press(b->role);
        }
    }
    float wheel(World& world) override {
        for (SteeringWheel* w : wheels().of(world))
            if (w->isActiveAndEnabled()) return w->steer();
        return 0;
    }
    // Goes through controls::settings() on each call, so the driver sees a newly installed store
    // without being told.
    const vehicle::VehicleSettings& settings() override { return controls::settings(); }
};

} // namespace

void installDrivingControls(PhysicsSystem& system) {
    // The check lets each button and wheel call this from its own onEnable() without adding a
    // second extension.
    if (!system.findExtension<vehicle::DrivingControls>())
        system.addExtension(std::make_unique<WorldControls>());
}

// ---------------------------------------------------------------------------------------
// Settings

namespace {

struct SettingsState {
    vehicle::VehicleSettings settings;
    DrivingBindings bindings = DrivingBindings::defaults();
    uint64_t prefs = 0; // the prefsGeneration they were read under; 0: not read
};

SettingsState& settingsState() {
    return Context::current().get<SettingsState>();
}

// The callbacks ask for prefs() each time they run instead of keeping a reference. A missing key
// gives nullopt silently, while a value of the wrong type also logs a warning.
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
        // A whole number is accepted where a float is wanted: a stored 1 reads as 1.0.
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
    // The generation check makes this the gate for the cached state; the functions that read or
    // change the bindings call it first, so they do not work on values from an earlier store.
    if (s.prefs != prefsGeneration()) reloadSettings();
    return s.settings;
}

void reloadSettings() {
    SettingsState& s = settingsState();
    s.settings = vehicle::loadVehicleSettings(prefsStore());
    // Must come before fromText(), which leaves its output alone on failure: these defaults are
    // then what stays in use.
    s.bindings = DrivingBindings::defaults();
    if (auto e = prefs().entry(kBindingsKey)) {
        std::string error;
        if (e->type != StoreType::String)
            log::warn("controls: stored {} is not a text; using the default keys", kBindingsKey);
        else if (!DrivingBindings::fromText(e->stringValue, s.bindings, error))
            log::warn("controls: stored {} cannot be read ({}); using the default keys", kBindingsKey, error);
    }
    input::global().setBindings(s.bindings.toInputBindings());
    // Marks the cache as current, so settings() does not reload on each call.
    s.prefs = prefsGeneration();
}

const DrivingBindings& drivingBindings() {
    settings(); // reads them again when the store changed
    return settingsState().bindings;
}

// Three places are kept in step: the cached copy that drivingBindings() returns, the stored text,
// and the live input bindings.
void setDrivingBindings(const DrivingBindings& bindings) {
    settings();
    SettingsState& s = settingsState();
    s.bindings = bindings;
    prefs().setString(kBindingsKey, bindings.toText());
    input::global().setBindings(bindings.toInputBindings());
}

void resetDrivingBindings() {
    settings();
    SettingsState& s = settingsState();
    s.bindings = DrivingBindings::defaults();
    // Removing the key, rather than storing the defaults as text, makes later reads take whatever
    // DrivingBindings::defaults() gives.
    prefs().deleteKey(kBindingsKey);
    input::global().setBindings(s.bindings.toInputBindings());
}

void applyStoredBindings() {
    reloadSettings();
}

void setInputMode(vehicle::InputMode mode) {
    settings().inputMode = mode;
    vehicle::saveVehicleSettings(settings(), prefsStore());
}

void setTiltSensitivity(float sensitivity) {
    // Limited before it is stored: 5 becomes 4, -1 becomes 0, and a value that is not finite
    // becomes 1.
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
    registerComponent<SteeringWheel>("SteeringWheel")
        .base<ui::Selectable>()
        .field<&SteeringWheel::maxAngle>("maxAngle")
        .field<&SteeringWheel::returnSpeed>("returnSpeed")
        .field<&SteeringWheel::knob>("knob")
        .field<&SteeringWheel::knobRadius>("knobRadius")
        .field<&SteeringWheel::angle>("angle");
}

void installScenarioHooks() {
    qa::hooks().input = [](const std::string& name, bool held, std::string& error) {
        auto action = input::actionFromName(name);
        if (!action) {
            error = "no input action '" + name +
                    "' (throttle brake left right nitro reset camera back pause confirm)";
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
            // Without clearing both velocities the body would carry its old motion on from the new
            // place. An object with no Rigidbody is just moved.
            rb->setVelocity({});
            rb->setAngularVelocity({});
        }
    };
}

} // namespace engine::controls
