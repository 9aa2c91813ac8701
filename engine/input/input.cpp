/*
 * Turns raw key, gamepad, pointer and script input into per-action held flags with press and
 * release edges. Key, button, axis and script calls store their raw value first and then run
 * refresh(), which works out each action again from the bindings and compares it with the stored
 * held flag. Pointer events and tilt bypass that path and are recorded directly. beginFrame() has
 * to run before a frame's events, because it clears the edges and event lists they add to. The
 * steering, throttle and brake queries read the raw values at call time, so they can give partial
 * travel where an action gives just on or off.
 */
#include <engine/input/input.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace engine::input {

namespace {

// Indexed by Action, so the order must follow the enum. A list that is too short still compiles
// and leaves null entries, which actionFromName() would then compare against.
constexpr const char* kActionNames[kActionCount] = {
    "throttle",   "brake",   "left",      "right",     "nitro",      "back",  "pause", "confirm",
    "fullscreen", "menu_up", "menu_down", "menu_left", "menu_right", "reset", "camera"};
// Key::A onward, in enum order (Key::Unknown has no name of its own).
constexpr const char* kKeyNames[kKeyCount - 1] = {
    "A",         "B",          "C",        "D",         "E",       "F",        "G",      "H",   "I",
    "J",         "K",          "L",        "M",         "N",       "O",        "P",      "Q",   "R",
    "S",         "T",          "U",        "V",         "W",       "X",        "Y",      "Z",   "0",
    "1",         "2",          "3",        "4",         "5",       "6",        "7",      "8",   "9",
    "Up",        "Down",       "Left",     "Right",     "Space",   "Return",   "Escape", "Tab", "Backspace",
    "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt", "F1",     "F2",  "F3",
    "F4",        "F5",         "F6",       "F7",        "F8",      "F9",       "F10",    "F11", "F12",
    "Pause",     "KeypadEnter"};
// Indexed by GamepadButton in enum order. The prefix keeps these names distinct from key names
// such as "A", "Up" and "Left".
constexpr const char* kButtonNames[kGamepadButtonCount] = {"PadA",
                                                           "PadB",
                                                           "PadX",
                                                           "PadY",
                                                           "PadBack",
                                                           "PadGuide",
                                                           "PadStart",
                                                           "PadLeftStick",
                                                           "PadRightStick",
                                                           "PadLeftShoulder",
                                                           "PadRightShoulder",
                                                           "PadUp",
                                                           "PadDown",
                                                           "PadLeft",
                                                           "PadRight",
                                                           "PadLeftTrigger",
                                                           "PadRightTrigger"};
constexpr float kStickDeadZone = 0.15f;
// Analogue sources hold an action above kPressAt and let go below kReleaseAt.
constexpr float kPressAt = 0.5f;
constexpr float kReleaseAt = 0.3f;

// Rescales what lies outside the dead zone so the output starts from 0 at its edge instead of
// jumping to 0.15, and still reaches 1 at full travel. A raw 0.575 gives (0.575 - 0.15) / 0.85 =
// 0.5; copysign puts the direction back.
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

namespace {

bool sameText(std::string_view a, std::string_view b) {
    // The size test must come first: this form of std::equal takes no end for the second text and
    // would read past a shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values, which a plain char can hold, hence
               // the casts.
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

bool isTrigger(GamepadButton b) {
    return b == GamepadButton::LeftTrigger || b == GamepadButton::RightTrigger;
}

// Call this for triggers only, as the callers check with isTrigger(): every button but LeftTrigger
// maps to the right trigger's axis.
GamepadAxis triggerAxis(GamepadButton b) {
    return b == GamepadButton::LeftTrigger ? GamepadAxis::TriggerLeft : GamepadAxis::TriggerRight;
}

} // namespace

const char* keyName(Key key) {
    auto i = size_t(key);
    if (key == Key::Unknown || i >= size_t(kKeyCount)) return "Unknown";
    // The name table starts at Key::A, which has the value 1, so names sit one place below their
    // key: Key::B (2) reads entry 1.
    return kKeyNames[i - 1];
}

std::optional<Key> keyFromName(std::string_view name) {
    for (int i = 1; i < kKeyCount; ++i)
        if (sameText(name, kKeyNames[i - 1])) return Key(i);
    return std::nullopt;
}

const char* buttonName(GamepadButton button) {
    auto i = size_t(button);
    return i < size_t(kGamepadButtonCount) ? kButtonNames[i] : "?";
}

std::optional<GamepadButton> buttonFromName(std::string_view name) {
    for (int i = 0; i < kGamepadButtonCount; ++i)
        if (sameText(name, kButtonNames[i])) return GamepadButton(i);
    return std::nullopt;
}

Bindings Bindings::defaults() {
    Bindings b;
    // Several keys appear twice, once for driving and once for menus. Pressing Up therefore sets
    // both Throttle and MenuUp, and the code reading the actions decides which one matters.
    b.keys = {{Key::Up, Action::Throttle},         {Key::W, Action::Throttle},
              {Key::Down, Action::Brake},          {Key::S, Action::Brake},
              {Key::Left, Action::Left},           {Key::A, Action::Left},
              {Key::Right, Action::Right},         {Key::D, Action::Right},
              {Key::Space, Action::Nitro},         {Key::LeftShift, Action::Nitro},
              {Key::Backspace, Action::Reset},     {Key::C, Action::Camera},
              {Key::Escape, Action::Back},         {Key::P, Action::Pause},
              {Key::Pause, Action::Pause},         {Key::Return, Action::Confirm},
              {Key::KeypadEnter, Action::Confirm}, {Key::F11, Action::FullscreenToggle},
              {Key::Up, Action::MenuUp},           {Key::W, Action::MenuUp},
              {Key::Down, Action::MenuDown},       {Key::S, Action::MenuDown},
              {Key::Left, Action::MenuLeft},       {Key::A, Action::MenuLeft},
              {Key::Right, Action::MenuRight},     {Key::D, Action::MenuRight}};
    b.buttons = {{GamepadButton::RightTrigger, Action::Throttle},
                 {GamepadButton::LeftTrigger, Action::Brake},
                 {GamepadButton::A, Action::Nitro},
                 {GamepadButton::Y, Action::Reset},
                 {GamepadButton::X, Action::Camera},
                 {GamepadButton::B, Action::Back},
                 {GamepadButton::Start, Action::Pause},
                 {GamepadButton::DpadLeft, Action::Left},
                 {GamepadButton::DpadRight, Action::Right},
                 {GamepadButton::A, Action::Confirm},
                 {GamepadButton::DpadUp, Action::MenuUp},
                 {GamepadButton::DpadDown, Action::MenuDown},
                 {GamepadButton::DpadLeft, Action::MenuLeft},
                 {GamepadButton::DpadRight, Action::MenuRight}};
    return b;
}

InputState::InputState(Bindings bindings) : mBindings(std::move(bindings)) {}

void InputState::setBindings(Bindings bindings) {
    mBindings = std::move(bindings);
    // Raw key and button states survive the change, so a key that is already down and newly bound
    // reports its action as pressed here, without another key event.
    refresh();
}

// Held flags, raw states and the pointers still down carry over; just the records of the past
// frame are cleared.
void InputState::beginFrame() {
    mPressed.fill(false);
    mReleased.fill(false);
    mPointerEvents.clear();
    mTaps.clear();
    mKeysDown.clear();
    mButtonsDown.clear();
    std::vector<Deferred> deferred;
    // Delivery comes after the clearing, so these edges belong to the new frame. The swap empties
    // the queue first, so each event is delivered once. A queued down and up are refreshed
    // separately and leave both pressed and released set.
    deferred.swap(mDeferred);
    for (const Deferred& d : deferred) {
        if (d.isKey) {
            if (d.down)
                keyDown(Key(d.code));
            else
                keyUp(Key(d.code));
        } else if (isTrigger(GamepadButton(d.code))) {
            // gamepadButton() ignores triggers, so a deferred trigger goes through its axis: 1 is
            // above the press threshold and 0 is below the release one.
            gamepadAxis(triggerAxis(GamepadButton(d.code)), d.down ? 1.0f : 0.0f);
        } else {
            gamepadButton(GamepadButton(d.code), d.down);
        }
    }
}

void InputState::deferKey(Key key, bool down) {
    if (key != Key::Unknown && size_t(key) < size_t(kKeyCount))
        mDeferred.push_back({true, uint8_t(key), down});
}

void InputState::deferButton(GamepadButton button, bool down) {
    if (size_t(button) < size_t(kGamepadButtonCount)) mDeferred.push_back({false, uint8_t(button), down});
}

// Triggers are left out because throttle() and brake() return a full 1 for whatever counts as
// digital; a half-pulled trigger would otherwise jump to full throttle.
bool InputState::digitalHeld(Action a) const {
    if (mScripted[size_t(a)]) return true;
    for (const auto& [key, action] : mBindings.keys)
        if (action == a && mKeys[size_t(key)]) return true;
    for (const auto& [button, action] : mBindings.buttons)
        if (action == a && !isTrigger(button) && mButtons[size_t(button)]) return true;
    return false;
}

bool InputState::sourceHeld(Action a) const {
    if (digitalHeld(a)) return true;
    // The threshold depends on the current state, so a value hovering near one limit does not
    // flicker. At 0.4 a held action stays held and a released one stays released.
    float threshold = mHeld[size_t(a)] ? kReleaseAt : kPressAt;
    if (analogue(a) > threshold) return true;
    float stick = deadZone(mAxes[size_t(GamepadAxis::LeftX)]);
    switch (a) {
    case Action::Left:
        // The value further to the left wins here, whereas steer() adds stick and script together.
        // A raw stick of -0.6 becomes about -0.53 after the dead zone and so presses Left.
        return std::min(stick, mScriptAxes[size_t(Axis::Steer)]) < -threshold;
    case Action::Right:
        return std::max(stick, mScriptAxes[size_t(Axis::Steer)]) > threshold;
    default:
        return false;
    }
}

// The largest of the scripted axis and the bound triggers wins; they are not added. Actions with
// neither give 0.
float InputState::analogue(Action a) const {
    float v = 0;
    if (a == Action::Throttle) v = mScriptAxes[size_t(Axis::Throttle)];
    if (a == Action::Brake) v = mScriptAxes[size_t(Axis::Brake)];
    for (const auto& [button, action] : mBindings.buttons)
        if (action == a && isTrigger(button)) v = std::max(v, mAxes[size_t(triggerAxis(button))]);
    return v;
}

// Must run after each raw change, not once for a batch: a press and release between two calls
// would leave no edge. Edges are only set here, never cleared, which lets both survive until the
// next beginFrame(). With Up and W both down, letting go of one gives no release, since Throttle
// is still held.
void InputState::refresh() {
    for (int i = 0; i < kActionCount; ++i) {
        bool now = sourceHeld(Action(i));
        if (now && !mHeld[size_t(i)]) mPressed[size_t(i)] = true;
        if (!now && mHeld[size_t(i)]) mReleased[size_t(i)] = true;
        mHeld[size_t(i)] = now;
    }
}

void InputState::keyDown(Key key) {
    if (key == Key::Unknown || size_t(key) >= mKeys.size()) return;
    // A repeated down for a key already held, such as keyboard auto-repeat, is not listed again
    // and gives no new press.
    if (!mKeys[size_t(key)]) mKeysDown.push_back(key);
    mKeys[size_t(key)] = true;
    refresh();
}

void InputState::keyUp(Key key) {
    if (key == Key::Unknown || size_t(key) >= mKeys.size()) return;
    mKeys[size_t(key)] = false;
    refresh();
}

// Does no range check and does not refresh; callers do both, and gamepadAxis() must store the axis
// before its refresh.
void InputState::setButton(GamepadButton button, bool down) {
    if (down && !mButtons[size_t(button)]) mButtonsDown.push_back(button);
    mButtons[size_t(button)] = down;
}

void InputState::gamepadButton(GamepadButton button, bool down) {
    // The triggers' button view follows their axes only.
    if (size_t(button) >= mButtons.size() || isTrigger(button)) return;
    setButton(button, down);
    refresh();
}

void InputState::gamepadAxis(GamepadAxis axis, float value) {
    // NaN would pass through std::clamp and stay in the axis, so non-finite values are dropped and
    // the last good one is kept.
    if (size_t(axis) >= mAxes.size() || !std::isfinite(value)) return;
    bool trigger = axis == GamepadAxis::TriggerLeft || axis == GamepadAxis::TriggerRight;
    float v = std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
    mAxes[size_t(axis)] = v;
    if (trigger) {
        GamepadButton b =
            axis == GamepadAxis::TriggerLeft ? GamepadButton::LeftTrigger : GamepadButton::RightTrigger;
        // Uses the same two thresholds as sourceHeld(): 0.6 presses, 0.4 then keeps it down, 0.2
        // lets go. This state serves buttonHeld() and buttonsWentDown(); actions read the axis
        // itself.
        setButton(b, v > (mButtons[size_t(b)] ? kReleaseAt : kPressAt));
    }
    refresh();
}

void InputState::gamepadDisconnected() {
    mButtons.fill(false);
    mAxes.fill(0);
    // An action also held by a key or a script stays held and reports no release.
    refresh();
}

void InputState::pointerDown(int id, Vec2 position, bool touch) {
    auto it = std::find_if(mPointers.begin(), mPointers.end(), [id](const Pointer& p) { return p.id == id; });
    // A second down with the same id replaces the first, which keeps ids unique in the list and
    // measures a tap from the latest down.
    if (it != mPointers.end()) mPointers.erase(it);
    mPointers.push_back({id, position, position, touch});
    mPointerEvents.push_back({PointerPhase::Down, id, position, touch});
}

void InputState::pointerMove(int id, Vec2 position) {
    auto it = std::find_if(mPointers.begin(), mPointers.end(), [id](const Pointer& p) { return p.id == id; });
    // A move with no pointer down, such as a hovering mouse, is still reported, as not a touch,
    // but starts no tracking.
    bool touch = it != mPointers.end() && it->touch;
    if (it != mPointers.end()) it->position = position;
    mPointerEvents.push_back({PointerPhase::Move, id, position, touch});
}

void InputState::pointerUp(int id, Vec2 position) {
    auto it = std::find_if(mPointers.begin(), mPointers.end(), [id](const Pointer& p) { return p.id == id; });
    if (it == mPointers.end()) return; // an up without a down (focus changes) is ignored
    bool touch = it->touch;
    // Compares the down and up points, and exactly kTapSlop still counts. An offset of 10 by 12
    // pixels is about 15.6 long, so it is a tap.
    if ((position - it->downPosition).length() <= kTapSlop) mTaps.push_back({id, position});
    mPointers.erase(it);
    mPointerEvents.push_back({PointerPhase::Up, id, position, touch});
}

void InputState::pointerCancel(int id) {
    auto it = std::find_if(mPointers.begin(), mPointers.end(), [id](const Pointer& p) { return p.id == id; });
    if (it == mPointers.end()) return;
    // The caller gives no position, so the last known one is reported, and it must be read before
    // the erase invalidates the iterator.
    mPointerEvents.push_back({PointerPhase::Cancel, id, it->position, it->touch});
    mPointers.erase(it);
}

void InputState::setTilt(float tilt) {
    // No refresh is needed, as tilt feeds no action.
    if (std::isfinite(tilt)) mTilt = std::clamp(tilt, -1.0f, 1.0f);
}

void InputState::releaseAll() {
    mKeys.fill(false);
    mButtons.fill(false);
    mAxes.fill(0);
    mScripted.fill(false);
    mScriptAxes.fill(0);
    // Each cancel erases its pointer, which is what ends this loop, and records a Cancel event for
    // it.
    while (!mPointers.empty())
        pointerCancel(mPointers.back().id);
    refresh();
}

void InputState::scriptHold(Action action) {
    mScripted[size_t(action)] = true;
    refresh();
}

void InputState::scriptRelease(Action action) {
    // The action stays held if a bound key, button or axis still holds it.
    mScripted[size_t(action)] = false;
    refresh();
}

void InputState::scriptAxis(Axis axis, float value) {
    if (!std::isfinite(value)) return;
    // A scripted axis also drives the matching action: steering to -0.6 presses Left, yet steer()
    // still returns -0.6, because an axis does not count as digital.
    mScriptAxes[size_t(axis)] = std::clamp(value, axis == Axis::Steer ? -1.0f : 0.0f, 1.0f);
    refresh();
}

void InputState::scriptTap(Vec2 position) {
    // Scripted taps use ids far from real touches.
    constexpr int kScriptPointer = 1 << 20;
    // Down and up share one position, so the distance is 0 and a Tap always results.
    pointerDown(kScriptPointer, position, true);
    pointerUp(kScriptPointer, position);
}

InputState::Snapshot InputState::snapshot() const {
    // Values are matched to Snapshot's fields by position. Several are arrays of the same type, so
    // a swapped pair would compile and mix up their states.
    return {mKeys,     mButtons, mAxes,          mScripted, mScriptAxes, mHeld,     mPressed,
            mReleased, mTilt,    mPointerEvents, mTaps,     mPointers,   mKeysDown, mButtonsDown};
}

void InputState::restore(const Snapshot& s) {
    // Held flags and edges are copied as they are, with no refresh at the end, since that could
    // add edges the snapshot did not have.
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
    mKeysDown = s.keysDown;
    mButtonsDown = s.buttonsDown;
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
    // Uses digitalHeld() because held() is also true for a stick past its threshold, which would
    // count the stick twice. Left and Right together cancel out; Right plus a stick at 0.5 sums to
    // 1.5 and is clamped to 1.
    float keys = float(digitalHeld(Action::Right)) - float(digitalHeld(Action::Left));
    float v = keys + deadZone(mAxes[size_t(GamepadAxis::LeftX)]) + mScriptAxes[size_t(Axis::Steer)];
    return std::clamp(v, -1.0f, 1.0f);
}

float InputState::throttle() const {
    // A trigger at 0.6 returns 0.6 here although held() is already true for the action.
    return digitalHeld(Action::Throttle) ? 1.0f : analogue(Action::Throttle);
}

float InputState::brake() const {
    return digitalHeld(Action::Brake) ? 1.0f : analogue(Action::Brake);
}

} // namespace engine::input
