// Animation: keyframed clips as data and the Animator, a small state machine that plays
// them on an object and its children.
//
// Sections: 1. Clips (tracks, events, clip references)  2. Animator  3. Registration
//
// A clip is a list of tracks and events. Each track keys one property of the animated
// object or of a child (by relative path) over time. Scene data and the files
// assets/data/animations/<name>.json share one format:
//
//   {"length": 1, "loop": false,
//    "tracks": [{"path": "Arm", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 0, 80]]],
//                "ease": "easeInOut", "relative": true},
//               {"property": "alpha", "keys": [[0, 0], [0.2, 1]]},
//               {"property": "Image.fillAmount", "keys": [[0, 0], [1, 1]], "ease": "step"}],
//    "events": [{"time": 1, "call": "StartPlaying"}, {"time": 0.5, "call": "Shout", "arg": "go"}]}
//
// Properties: "position", "rotation" (local Euler degrees, interpolated per axis between
// keys, so a key may spin past 360), "scale" (the object's local scale), "active"
// (the object's own flag), "alpha" (alpha of the first component with a Color field
// "color": UI images and texts), "anchoredPosition" (the RectTransform's), or
// "Component.field" for any registered float, int, bool, Vec2, Vec3 or Color field.
// Ease between keys: "linear" (default), "step" (holds each key until the next),
// "easeInOut", or a curve (see engine/scene/curve.h) mapping the fraction of the way from
// one key to the next (0..1) to the blend (values past 1 overshoot, for pops).
// A relative track offsets the pose the object had when its animator started (its first
// frame or first call): position, rotation and fields add to it, scale and alpha multiply it.
// A clip lasts `length` seconds, or until its last key or event when length is 0.
//
// Animation events call a registered method by name, with the optional constant argument
// (converted to the method's argument type), on every component of the animated object
// that has it — as GameObject::sendMessage does.
//
// Everything here is main-thread only and deterministic: the same frame deltas give the
// same poses and events.
#pragma once

#include <engine/reflect/reflect.h>
#include <engine/scene/curve.h>
#include <engine/scene/world.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Assets;
}

namespace engine::anim {

// ---------------------------------------------------------------------------------------
// 1. Clips

enum class Property { Position, Rotation, Scale, Active, Alpha, AnchoredPosition, Field };
// The value a track keys: how many floats a key holds and how it is blended.
enum class ValueType { Float, Int, Bool, Vec2, Vec3, Color };
enum class Ease { Linear, Step, EaseInOut, Curve };

struct Keyframe {
    float time = 0;      // seconds from the start of the clip
    float value[4] = {}; // the first components() entries are used
    bool operator==(const Keyframe&) const = default;
};

struct Track {
    std::string path; // child of the animated object ("a/b"); empty for the object itself
    Property property = Property::Position;
    std::string component; // Field: registered component type
    std::string field;     // Field: its field name
    ValueType type = ValueType::Vec3;
    std::vector<Keyframe> keys; // in time order
    Ease ease = Ease::Linear;
    AnimationCurve curve; // Ease::Curve
    bool relative = false;

    int components() const;
    // Booleans, whole numbers and the active flag only ever step.
    bool discrete() const;
    // The value at `t` seconds (held before the first key and after the last).
    void evaluate(float t, float out[4]) const;
    float endTime() const { return keys.empty() ? 0 : keys.back().time; }
    bool operator==(const Track&) const = default;
};

struct AnimationEvent {
    float time = 0;     // seconds from the start of the clip
    std::string method; // registered method name on the animated object's components
    reflect::Value arg;
    bool operator==(const AnimationEvent&) const = default;
};

// A data asset (registered as "AnimationClip"): shared, never changed while playing.
struct AnimationClip {
    float length = 0; // seconds; 0: up to the last key or event
    bool loop = false;
    std::vector<Track> tracks;
    std::vector<AnimationEvent> events;

    // Seconds one pass lasts.
    float duration() const;
    bool operator==(const AnimationClip&) const = default;
};

// A clip as a field of scene data: an asset name ("barrier_open") or a whole clip inline.
struct ClipRef {
    const AnimationClip* clip = nullptr;        // null: no clip (the state holds its pose)
    std::shared_ptr<const AnimationClip> owned; // an inline clip, shared by copies
    std::string name;                           // the asset name, empty for inline clips

    ClipRef() = default;
    explicit ClipRef(const AnimationClip* named, std::string assetName = {})
        : clip(named), name(std::move(assetName)) {}
    static ClipRef make(AnimationClip inlineClip);
    const AnimationClip* get() const { return clip; }
    bool operator==(const ClipRef& o) const { return clip == o.clip; }
};

// Ready-made clips, by name (the clip resolver falls back on these when no file has the name):
//   "barrier_open"  the object turns 80 degrees about its forward (z) axis in 1 s, eased
//                   (an arm along +x lifts), relative to its authored pose
//   "barrier_close" the same, back down
//   "pop_in"        scale 0 → 1.2 → 1 in 0.3 s and alpha 0 → 1 in 0.15 s (relative: it ends
//                   on the authored scale and alpha)
//   "pop_out"       scale 1 → 1.2 → 0 and alpha to 0 in 0.25 s
//   "fade_in", "fade_out"  alpha over 0.5 s (relative)
//   "pulse"         looping scale 1 → 1.1 → 1 in 0.8 s (relative)
//   "spin"          looping turn of 360 degrees about y per second (relative)
// Returns null for other names.
const AnimationClip* builtinClip(std::string_view name);
std::vector<std::string> builtinClipNames();

// Parses a clip from its JSON (the format above); false with an error naming the field.
bool clipFromJson(const reflect::Json& j, AnimationClip& out, std::string& error);

// ---------------------------------------------------------------------------------------
// 2. Animator

enum class ParameterType { Trigger, Bool, Int, Float };
// If: trigger set or bool true; IfNot: bool false; the rest compare an int or float with
// the threshold.
enum class ConditionMode { If, IfNot, Equals, NotEqual, Greater, Less };
// Scaled: game time (stops while the time scale is 0). Unscaled: real time (menus, pause).
enum class UpdateMode { Scaled, Unscaled };

struct AnimatorParameter {
    std::string name;
    ParameterType type = ParameterType::Trigger;
    float defaultValue = 0; // bools: nonzero is true
};

struct AnimatorCondition {
    std::string parameter;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

struct AnimatorState {
    std::string name;
    ClipRef clip;
    float speed = 1; // multiplies the animator's speed; 0 freezes the state
};

// From state `from` ("*" for any state) to state `to` when every condition holds and, if
// exitTime is set, once the state's normalized time has reached it (a looping clip: each
// time a pass crosses it). A transition without conditions waits for the end of the clip
// (exitTime 1). `trigger` is a shorthand for an If condition on that trigger. Triggers a
// transition uses are consumed when it is taken. The pose blends into the new state over
// `duration` seconds (0: at once). Transitions are checked in order, any-state ones first;
// an any-state transition never re-enters the current state unless canTransitionToSelf.
struct AnimatorTransition {
    std::string from = "*";
    std::string to{};
    std::string trigger{};
    std::vector<AnimatorCondition> conditions{};
    std::optional<float> exitTime{};
    float duration = 0;
    bool canTransitionToSelf = false;
};

// A state machine as a shared data asset (registered as "AnimatorController", listed in
// assets/assets.json), for animators that leave their own `states` empty.
struct AnimatorController {
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;
};

// Plays states of clips on its object. The machine is built from the fields on first use
// (the first frame or the first call): its own states (or, when it has none, its
// controller's), the declared parameters and those the transitions name (by the way they are
// used); later changes to the fields are not seen. It starts in defaultState (the first
// state when empty) and advances each frame: the current state's time moves on (clamped at
// the end of a clip that does not loop), events passed in that time fire, then transitions
// are checked, then the pose is written. A cross-fade blends from the pose on screen when it
// starts (rotations along the shortest arc; flags and whole numbers switch at once).
//
// Unknown parameter and state names are logged once per animator and ignored. Methods may
// be called at any time, from any hook or animation event; Play and CrossFade take effect
// on the next frame's pose. Disabling the object resets the machine to its default state
// and parameters when it is enabled again, unless keepStateOnDisable.
class Animator : public Component {
  public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;
    AnimatorController* controller = nullptr;
    UpdateMode updateMode = UpdateMode::Scaled;
    float speed = 1;
    bool keepStateOnDisable = false;

    Animator();
    ~Animator() override;

    void setTrigger(std::string name);
    void resetTrigger(std::string name);
    void setBool(std::string_view name, bool value);
    void setInteger(std::string_view name, int value);
    void setFloat(std::string_view name, float value);
    bool getBool(std::string_view name) const;
    int getInteger(std::string_view name) const;
    float getFloat(std::string_view name) const;
    bool hasParameter(std::string_view name) const;

    // Jumps to a state (at normalizedTime of its clip). False, logged once, when unknown.
    bool play(std::string stateName) { return playAt(stateName, 0); }
    bool playAt(std::string_view stateName, float normalizedTime);
    // Blends into a state, started from its beginning, over `seconds`.
    bool crossFade(std::string_view stateName, float seconds);

    // The current state ("" without states), and its time in passes of its clip (1.0 at the
    // end of a clip that does not loop; 2.5 halfway through a loop's third pass).
    const std::string& currentStateName() const;
    float normalizedTime() const;
    bool isInTransition() const;
    bool hasState(std::string_view stateName) const;

    // Advances by `seconds` (the frame hook calls it with the frame's game or real time).
    void advance(float seconds);

    void onEnable() override;
    void onDisable() override;
    void onUpdate() override;

  private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

// ---------------------------------------------------------------------------------------
// 3. Registration

// Registers the animation types (clips, controllers, the Animator and their records) and
// resolves clip names to <clipsDir>/<name>.json, then to the ready-made clips. Call once at
// start-up, before any scene loads.
void registerAnimTypes(Assets& assets, std::filesystem::path clipsDir);

} // namespace engine::anim

namespace engine::reflect {
template <> struct Leaf<anim::Track> {
    static constexpr const char* name = "AnimationTrack";
    static bool fromJson(anim::Track& v, const Json& j, std::string& e);
    static Json toJson(const anim::Track& v);
    static std::string toText(const anim::Track& v);
};
template <> struct Leaf<anim::AnimationEvent> {
    static constexpr const char* name = "AnimationEvent";
    static bool fromJson(anim::AnimationEvent& v, const Json& j, std::string& e);
    static Json toJson(const anim::AnimationEvent& v);
    static std::string toText(const anim::AnimationEvent& v);
};
template <> struct Leaf<anim::ClipRef> {
    static constexpr const char* name = "ClipRef";
    static bool fromJson(anim::ClipRef& v, const Json& j, std::string& e);
    static Json toJson(const anim::ClipRef& v);
    static std::string toText(const anim::ClipRef& v);
    static bool fromJsonRefs(anim::ClipRef& v, const Json& j, RefContext& ctx, std::string& e);
    static Json toJsonRefs(const anim::ClipRef& v, RefNamer& namer);
    static void visitHandles(anim::ClipRef&, const HandleVisitor&) {}
};
ENGINE_REFLECT_LEAF_DESC(anim::Track);
ENGINE_REFLECT_LEAF_DESC(anim::AnimationEvent);
ENGINE_REFLECT_LEAF_DESC(anim::ClipRef);
} // namespace engine::reflect
