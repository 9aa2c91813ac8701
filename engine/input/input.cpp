#include <engine/input/input.h>

#include <algorithm>
#include <cmath>

namespace engine::input {

namespace {

constexpr const char* kActionNames[kActionCount] = {
    "throttle", "brake",      "left",    "right",     "nitro",     "back",      "pause",
    "confirm",  "fullscreen", "menu_up", "menu_down", "menu_left", "menu_right"};
constexpr float kStickDeadZone = 0.15f;
// Analogue sources hold an action above kPressAt and let go below kReleaseAt.
constexpr float kPressAt = 0.5f;
constexpr float kReleaseAt = 0.3f;

float deadZone(float v) {
    float a = std::fabs(v);
    if (a < kStickDeadZone) return 0;
    return std::copysign((a - kStickDeadZone) / (1 - kStickDeadZone), v);
}

} // namespace

const char* actionName(Action action) {
    auto i = size_t(action);
    return i < size_t(kActionCount) ? kActionNames[i] : "?";
}

std::optional<Action> actionFromName(std::string_view name) {
    for (int i = 0; i < kActionCount; ++i)
        if (name == kActionNames[i]) return Action(i);
    return std::nullopt;
}

Bindings Bindings::defaults() {
    Bindings b;
    b.keys = {{Key::Up, Action::Throttle},
              {Key::W, Action::Throttle},
              {Key::Down, Action::Brake},
              {Key::S, Action::Brake},
              {Key::Left, Action::Left},
              {Key::A, Action::Left},
              {Key::Right, Action::Right},
              {Key::D, Action::Right},
              {Key::Space, Action::Nitro},
              {Key::LeftShift, Action::Nitro},
              {Key::RightShift, Action::Nitro},
              {Key::Escape, Action::Back},
              {Key::P, Action::Pause},
              {Key::Pause, Action::Pause},
              {Key::Return, Action::Confirm},
              {Key::KeypadEnter, Action::Confirm},
              {Key::F11, Action::FullscreenToggle},
              {Key::Up, Action::MenuUp},
              {Key::W, Action::MenuUp},
              {Key::Down, Action::MenuDown},
              {Key::S, Action::MenuDown},
              {Key::Left, Action::MenuLeft},
              {Key::A, Action::MenuLeft},
              {Key::Right, Action::MenuRight},
              {Key::D, Action::MenuRight}};
    b.buttons = {{GamepadButton::A, Action::Nitro},           {GamepadButton::B, Action::Back},
                 {GamepadButton::Start, Action::Pause},       {GamepadButton::DpadLeft, Action::Left},
                 {GamepadButton::DpadRight, Action::Right},   {GamepadButton::A, Action::Confirm},
                 {GamepadButton::DpadUp, Action::MenuUp},     {GamepadButton::DpadDown, Action::MenuDown},
                 {GamepadButton::DpadLeft, Action::MenuLeft}, {GamepadButton::DpadRight, Action::MenuRight}};
    return b;
}

InputState::InputState(Bindings bindings) : mBindings(std::move(bindings)) {}

void InputState::setBindings(Bindings bindings) {
    mBindings = std::move(bindings);
    refresh();
}

void InputState::beginFrame() {
    mPressed.fill(false);
    mReleased.fill(false);
    mPointerEvents.clear();
    mTaps.clear();
}

bool InputState::digitalHeld(Action a) const {
    if (mScripted[size_t(a)]) return true;
    for (const auto& [key, action] : mBindings.keys)
        if (action == a && mKeys[size_t(key)]) return true;
    for (const auto& [button, action] : mBindings.buttons)
        if (action == a && mButtons[size_t(button)]) return true;
    return false;
}

bool InputState::sourceHeld(Action a) const {
    if (digitalHeld(a)) return true;
    float threshold = mHeld[size_t(a)] ? kReleaseAt : kPressAt;
    float stick = deadZone(mAxes[size_t(GamepadAxis::LeftX)]);
    switch (a) {
    case Action::Throttle:
        return throttleAnalogue() > threshold;
    case Action::Brake:
        return brakeAnalogue() > threshold;
    case Action::Left:
        return std::min(stick, mScriptAxes[size_t(Axis::Steer)]) < -threshold;
    case Action::Right:
        return std::max(stick, mScriptAxes[size_t(Axis::Steer)]) > threshold;
    default:
        return false;
    }
}

float InputState::throttleAnalogue() const {
    return std::max(mAxes[size_t(GamepadAxis::TriggerRight)], mScriptAxes[size_t(Axis::Throttle)]);
}

float InputState::brakeAnalogue() const {
    return std::max(mAxes[size_t(GamepadAxis::TriggerLeft)], mScriptAxes[size_t(Axis::Brake)]);
}

void InputState::refresh() {
    for (int i = 0; i < kActionCount; ++i) {
        bool now = sourceHeld(Action(i));
        if (now && !mHeld[size_t(i)]) mPressed[size_t(i)] = true;
        if (!now && mHeld[size_t(i)]) mReleased[size_t(i)] = true;
        mHeld[size_t(i)] = now;
    }
}

void InputState::keyDown(Key key) {
    if (key == Key::Unknown) return;
    mKeys[size_t(key)] = true;
    refresh();
}

void InputState::keyUp(Key key) {
    if (key == Key::Unknown) return;
    mKeys[size_t(key)] = false;
    refresh();
}

void InputState::gamepadButton(GamepadButton button, bool down) {
    if (size_t(button) >= mButtons.size()) return;
    mButtons[size_t(button)] = down;
    refresh();
}

void InputState::gamepadAxis(GamepadAxis axis, float value) {
    if (size_t(axis) >= mAxes.size() || !std::isfinite(value)) return;
    bool trigger = axis == GamepadAxis::TriggerLeft || axis == GamepadAxis::TriggerRight;
    mAxes[size_t(axis)] = std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
    refresh();
}

void InputState::gamepadDisconnected() {
    mButtons.fill(false);
    mAxes.fill(0);
    refresh();
}

void InputState::pointerDown(int id, Vec2 position, bool touch) {
    auto it = std::find_if(mPointers.begin(), mPointers.end(), [id](const Pointer& p) { return p.id == id; });
    if (it != mPointers.end()) mPointers.erase(it);
    mPointers.push_back({id, position, position, touch});
    mPointerEvents.push_back({PointerPhase::Down, id, position, touch});
}

void InputState::pointerMove(int id, Vec2 position) {
    auto it = std::find_if(mPointers.begin(), mPointers.end(), [id](const Pointer& p) { return p.id == id; });
    bool touch = it != mPointers.end() && it->touch;
    if (it != mPointers.end()) it->position = position;
    mPointerEvents.push_back({PointerPhase::Move, id, position, touch});
}

void InputState::pointerUp(int id, Vec2 position) {
    auto it = std::find_if(mPointers.begin(), mPointers.end(), [id](const Pointer& p) { return p.id == id; });
    if (it == mPointers.end()) return; // an up without a down (focus changes) is ignored
    bool touch = it->touch;
    if ((position - it->downPosition).length() <= kTapSlop) mTaps.push_back({id, position});
    mPointers.erase(it);
    mPointerEvents.push_back({PointerPhase::Up, id, position, touch});
}

void InputState::pointerCancel(int id) {
    auto it = std::find_if(mPointers.begin(), mPointers.end(), [id](const Pointer& p) { return p.id == id; });
    if (it == mPointers.end()) return;
    mPointerEvents.push_back({PointerPhase::Cancel, id, it->position, it->touch});
    mPointers.erase(it);
}

void InputState::setTilt(float tilt) {
    if (std::isfinite(tilt)) mTilt = std::clamp(tilt, -1.0f, 1.0f);
}

void InputState::releaseAll() {
    mKeys.fill(false);
    mButtons.fill(false);
    mAxes.fill(0);
    mScripted.fill(false);
    mScriptAxes.fill(0);
    while (!mPointers.empty())
        pointerCancel(mPointers.back().id);
    refresh();
}

void InputState::scriptHold(Action action) {
    mScripted[size_t(action)] = true;
    refresh();
}

void InputState::scriptRelease(Action action) {
    mScripted[size_t(action)] = false;
    refresh();
}

void InputState::scriptAxis(Axis axis, float value) {
    if (!std::isfinite(value)) return;
    mScriptAxes[size_t(axis)] = std::clamp(value, axis == Axis::Steer ? -1.0f : 0.0f, 1.0f);
    refresh();
}

void InputState::scriptTap(Vec2 position) {
    // Scripted taps use ids far from real touches.
    constexpr int kScriptPointer = 1 << 20;
    pointerDown(kScriptPointer, position, true);
    pointerUp(kScriptPointer, position);
}

InputState::Snapshot InputState::snapshot() const {
    return {mKeys,    mButtons,  mAxes, mScripted,      mScriptAxes, mHeld,
            mPressed, mReleased, mTilt, mPointerEvents, mTaps,       mPointers};
}

void InputState::restore(const Snapshot& s) {
    mKeys = s.keys;
    mButtons = s.buttons;
    mAxes = s.axes;
    mScripted = s.scripted;
    mScriptAxes = s.scriptAxes;
    mHeld = s.held;
    mPressed = s.pressed;
    mReleased = s.released;
    mTilt = s.tilt;
    mPointerEvents = s.pointerEvents;
    mTaps = s.taps;
    mPointers = s.pointers;
}

bool InputState::held(Action action) const {
    return mHeld[size_t(action)];
}
bool InputState::pressed(Action action) const {
    return mPressed[size_t(action)];
}
bool InputState::released(Action action) const {
    return mReleased[size_t(action)];
}

float InputState::steer() const {
    float keys = float(digitalHeld(Action::Right)) - float(digitalHeld(Action::Left));
    float v = keys + deadZone(mAxes[size_t(GamepadAxis::LeftX)]) + mScriptAxes[size_t(Axis::Steer)];
    return std::clamp(v, -1.0f, 1.0f);
}

float InputState::throttle() const {
    return digitalHeld(Action::Throttle) ? 1.0f : throttleAnalogue();
}

float InputState::brake() const {
    return digitalHeld(Action::Brake) ? 1.0f : brakeAnalogue();
}

} // namespace engine::input
