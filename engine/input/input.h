// Player input as the game reads it: actions with held / pressed-this-frame /
// released-this-frame, analogue axes, tilt and pointer events.
//
// The platform feeds raw events (keys, gamepad buttons and axes, mouse and touches) into an
// InputState; the game only asks about actions and axes. A QA scenario runner feeds the same
// state through the script* functions, which behave exactly like a key bound to the action.
//
// Frame protocol: the platform calls beginFrame() once per frame before delivering that
// frame's events; "pressed" and "released" then describe transitions since that call, and
// pointerEvents()/taps() list what happened during it. A press and release within one frame
// reports both pressed and released (and held false). Main thread only.
#pragma once

#include <engine/math/math.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::input {

enum class Action : uint8_t {
    Throttle,
    Brake,
    Left,
    Right,
    Nitro,
    Back,
    Pause,
    Confirm,
    FullscreenToggle,
    MenuUp, // menus move their focus with these four and press with Confirm
    MenuDown,
    MenuLeft,
    MenuRight,
    Reset,  // stands a stranded car back up (the HUD's reset button, while it shows)
    Camera, // the next camera view
};
inline constexpr int kActionCount = 15;
const char* actionName(Action action);
// "throttle", "brake", "left", "right", "nitro", "back", "pause", "confirm", "fullscreen",
// "menu_up", "menu_down", "menu_left", "menu_right", "reset", "camera".
std::optional<Action> actionFromName(std::string_view name);

// Keys the game can bind, independent of the platform's key codes.
enum class Key : uint8_t {
    Unknown,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Up,
    Down,
    Left,
    Right,
    Space,
    Return,
    Escape,
    Tab,
    Backspace,
    LeftShift,
    RightShift,
    LeftCtrl,
    RightCtrl,
    LeftAlt,
    RightAlt,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Pause,
    KeypadEnter,
};
inline constexpr int kKeyCount = int(Key::KeypadEnter) + 1;
// "A".."Z", "0".."9", "Up", "Down", "Left", "Right", "Space", "Return", "Escape", "Tab",
// "Backspace", "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt",
// "F1".."F12", "Pause", "KeypadEnter"; "Unknown" for Key::Unknown.
const char* keyName(Key key);
// The key of a name above, in any letter case; nullopt for other texts and "Unknown".
std::optional<Key> keyFromName(std::string_view name);

enum class GamepadButton : uint8_t {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    // The triggers seen as buttons: held past half-way (let go below 0.3). Bound to the
    // throttle or the brake they keep their analogue travel.
    LeftTrigger,
    RightTrigger,
};
inline constexpr int kGamepadButtonCount = int(GamepadButton::RightTrigger) + 1;
// "PadA", "PadB", "PadX", "PadY", "PadBack", "PadGuide", "PadStart", "PadLeftStick",
// "PadRightStick", "PadLeftShoulder", "PadRightShoulder", "PadUp", "PadDown", "PadLeft",
// "PadRight" (the d-pad), "PadLeftTrigger", "PadRightTrigger".
const char* buttonName(GamepadButton button);
// The button of a name above, in any letter case; nullopt for other texts.
std::optional<GamepadButton> buttonFromName(std::string_view name);

enum class GamepadAxis : uint8_t { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight };
inline constexpr int kGamepadAxisCount = 6;

// Analogue values a script can set directly.
enum class Axis : uint8_t { Steer, Throttle, Brake };

// Which keys and gamepad buttons feed which actions. A key may feed several actions.
struct Bindings {
    std::vector<std::pair<Key, Action>> keys;
    std::vector<std::pair<GamepadButton, Action>> buttons;
    // Arrows and WASD drive, Space or left Shift nitro, Backspace reset, C camera, Escape
    // back, P / Pause key pause, Return confirm, F11 fullscreen; gamepad triggers throttle and
    // brake, A nitro, Y reset, X camera, B back, Start pause, d-pad left/right.
    // Menus: arrows, WASD and the d-pad move the focus, Return / keypad Enter / gamepad A press.
    static Bindings defaults();
};

enum class PointerPhase : uint8_t { Down, Move, Up, Cancel };
inline constexpr int kMousePointerId = 0; // touches get ids from 1

struct PointerEvent {
    PointerPhase phase = PointerPhase::Down;
    int id = kMousePointerId;
    Vec2 position; // window pixels, origin top-left
    bool touch = false;
    bool operator==(const PointerEvent&) const = default;
};

// A pointer pressed and released without moving more than kTapSlop pixels.
struct Tap {
    int id = kMousePointerId;
    Vec2 position;
    bool operator==(const Tap&) const = default;
};
inline constexpr float kTapSlop = 18.0f;

struct Pointer {
    int id = kMousePointerId;
    Vec2 position;
    Vec2 downPosition;
    bool touch = false;
    bool operator==(const Pointer&) const = default;
};

class InputState {
  public:
    InputState() : InputState(Bindings::defaults()) {}
    explicit InputState(Bindings bindings);
    // Replaces the bindings; actions held only through removed bindings are released.
    void setBindings(Bindings bindings);
    const Bindings& bindings() const { return mBindings; }

    // Starts a frame: clears pressed/released flags, pointer events, taps and the keys and
    // buttons that went down, then delivers the deferred key and button events.
    void beginFrame();

    // ---- Fed by the platform (or tests) ----
    void keyDown(Key key);
    void keyUp(Key key);
    void gamepadButton(GamepadButton button, bool down);
    // Sticks -1..1 (y down positive, as the pads report), triggers 0..1; out-of-range values
    // are clamped.
    void gamepadAxis(GamepadAxis axis, float value);
    // Releases every gamepad button and centres its axes.
    void gamepadDisconnected();
    // A key or button event given between frames, delivered at the start of the next one as
    // the platform would deliver it then (a script's key press; a trigger goes to 1 or 0).
    void deferKey(Key key, bool down);
    void deferButton(GamepadButton button, bool down);
    void pointerDown(int id, Vec2 position, bool touch = false);
    void pointerMove(int id, Vec2 position);
    void pointerUp(int id, Vec2 position);
    // A touch the system took away (no tap results).
    void pointerCancel(int id);
    // Device tilt, -1 (left) .. 1 (right), from the accelerometer; clamped.
    void setTilt(float tilt);
    // Everything held lets go, with released flags (window focus lost).
    void releaseAll();

    // ---- Scripted input (QA scenario runner): the same state a bound key would give ----
    void scriptHold(Action action);
    void scriptRelease(Action action);
    // Holds an analogue value until set back to 0 (steer -1..1, throttle and brake 0..1).
    void scriptAxis(Axis axis, float value);
    // A pointer down and up at one spot within the current frame: one Tap.
    void scriptTap(Vec2 position);

    // ---- Queries ----
    bool held(Action action) const;
    bool pressed(Action action) const;  // went down since beginFrame
    bool released(Action action) const; // went up since beginFrame
    bool keyHeld(Key key) const { return mKeys[size_t(key)]; }
    bool buttonHeld(GamepadButton button) const { return mButtons[size_t(button)]; }
    // Keys and gamepad buttons (triggers included) that went down since beginFrame, in order.
    const std::vector<Key>& keysWentDown() const { return mKeysDown; }
    const std::vector<GamepadButton>& buttonsWentDown() const { return mButtonsDown; }
    // Steering -1 (left) .. 1 (right): keys, the left stick (dead zone 0.15) and scripts, summed
    // and clamped.
    float steer() const;
    // 0..1: 1 while a key, button or script holds the throttle, else the travel of a trigger
    // bound to it or the scripted axis.
    float throttle() const;
    // 0..1: as throttle, for the brake.
    float brake() const;
    float tilt() const { return mTilt; }
    const std::vector<PointerEvent>& pointerEvents() const { return mPointerEvents; }
    const std::vector<Tap>& taps() const { return mTaps; }
    // Pointers currently down.
    const std::vector<Pointer>& pointers() const { return mPointers; }

    // ---- Recording and playing back a run (engine/replay) ----
    // Everything the state holds except its bindings. restore() gives back exactly what
    // snapshot() saw, this frame's pressed / released flags and pointer events included.
    struct Snapshot {
        std::array<bool, kKeyCount> keys{};
        std::array<bool, kGamepadButtonCount> buttons{};
        std::array<float, kGamepadAxisCount> axes{};
        std::array<bool, kActionCount> scripted{};
        std::array<float, 3> scriptAxes{}; // by Axis
        std::array<bool, kActionCount> held{}, pressed{}, released{};
        float tilt = 0;
        std::vector<PointerEvent> pointerEvents;
        std::vector<Tap> taps;
        std::vector<Pointer> pointers;
        std::vector<Key> keysDown; // keysWentDown(), buttonsWentDown()
        std::vector<GamepadButton> buttonsDown;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() const;
    void restore(const Snapshot& snapshot);

  private:
    void refresh();
    bool digitalHeld(Action action) const; // keys, buttons (not triggers) and scripts
    bool sourceHeld(Action action) const;  // digital or analogue beyond its threshold
    float analogue(Action action) const;   // bound triggers, and the scripted axes
    void setButton(GamepadButton button, bool down);
    struct Deferred {
        bool isKey;
        uint8_t code;
        bool down;
    };

    Bindings mBindings;
    std::array<bool, kKeyCount> mKeys{};
    std::array<bool, kGamepadButtonCount> mButtons{};
    std::array<float, kGamepadAxisCount> mAxes{};
    std::array<bool, kActionCount> mScripted{};
    std::array<float, 3> mScriptAxes{};
    std::array<bool, kActionCount> mHeld{};
    std::array<bool, kActionCount> mPressed{};
    std::array<bool, kActionCount> mReleased{};
    float mTilt = 0;
    std::vector<PointerEvent> mPointerEvents;
    std::vector<Tap> mTaps;
    std::vector<Pointer> mPointers;
    std::vector<Key> mKeysDown;
    std::vector<GamepadButton> mButtonsDown;
    std::vector<Deferred> mDeferred;
};

} // namespace engine::input
