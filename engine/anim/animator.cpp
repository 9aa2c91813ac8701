// The Animator: builds its state machine from data, binds clip tracks to the properties
// they drive, advances time, fires events, takes transitions and writes the pose.
#include <engine/anim/anim.h>

#include <engine/core/log.h>
#include <engine/scene/assets.h>
#include <engine/scene/object.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

namespace engine::anim {
namespace {

constexpr int kMaxLoopPassesPerFrame = 1000; // guards event scans of very short looping clips

// One animated property of one object, shared by every state whose tracks drive it.
struct Channel {
    Property property = Property::Position;
    ValueType type = ValueType::Vec3;
    // Handles, not pointers: the object or component may be destroyed while the animator lives on,
    // and read() and write() check both before they touch `address`.
    HandleId object;
    HandleId component;      // the component holding `address` (alpha, anchoredPosition, fields)
    void* address = nullptr; // Color for alpha, Vec2 for anchoredPosition, the field otherwise
    float rest[4] = {};      // the value when bound (rotation: quaternion x, y, z, w)
    float snapshot[4] = {};  // the value on screen when a cross-fade started
    float value[4] = {};     // this frame's value from the current state
    // True when a track of the current state set `value` this frame. Other channels are not
    // written, so a property the new state does not animate keeps what the last state left there.
    bool written = false;
};

// A state with its names resolved. `clip` is borrowed from the ClipRef it was built from.
// `channels` runs parallel to the clip's tracks, so entry i always belongs to track i, and
// `eventOrder` holds indices into the clip's events.
struct RuntimeState {
    std::string name;
    const AnimationClip* clip = nullptr;
    float speed = 1;
    std::vector<int> channels;      // per track: channel index or -1 (target missing)
    std::vector<size_t> eventOrder; // clip events by time
};

// One float stores every type: triggers and bools as 0 or 1, ints as their float value, which is
// exact up to 16777216.
struct Param {
    std::string name;
    ParameterType type = ParameterType::Trigger;
    float value = 0;
    float defaultValue = 0;
};

// build() always fills `param` with a valid index, and conditionsHold() relies on that: it indexes
// without a check.
struct RuntimeCondition {
    int param = -1;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

struct RuntimeTransition {
    int from = -1; // -1: any state
    int to = 0;
    std::vector<RuntimeCondition> conditions;
    std::optional<float> exitTime;
    float duration = 0;
    bool toSelf = false;
};

// Values with no meaningful halfway point. During a cross-fade writePose() writes them at once
// instead of blending.
bool discreteType(Property p, ValueType t) {
    return p == Property::Active || t == ValueType::Bool || t == ValueType::Int;
}

} // namespace

// The machine behind an Animator. States, parameters and channels refer to one another by index,
// so after build() these vectors must not be reordered or shrunk. Each advance() moves the time,
// fires events, checks transitions and writes the pose, in that order.
struct Animator::Impl {
    Animator& owner;
    bool built = false;
    // Set when the object is disabled and acted on when it is enabled again.
    bool resetOnEnable = false;
    std::vector<Channel> channels;
    std::vector<RuntimeState> states;
    std::vector<Param> params;
    std::vector<RuntimeTransition> transitions;
    int defaultState = -1;
    int current = -1;
    double time = 0;         // seconds into the current state's clip, unwrapped across loop passes
    // Starts at -1 and not 0 because an event fires only when its time is greater than the cursor;
    // with 0, an event at time 0 would be missed.
    double eventCursor = -1; // events up to this clip time have fired
    bool blending = false;
    float blendElapsed = 0, blendDuration = 0;
    // Lets fireEvents() and advance() notice that an event handler moved the machine. Comparing
    // `current` would miss a state that was entered again.
    uint64_t serial = 0; // bumped on every state change
    std::set<std::string> warned;
    // currentStateName() returns a reference, so the "no state" answer needs a string that
    // outlives the call.
    std::string empty;

    explicit Impl(Animator& a) : owner(a) {}

    // Logs a message the first time its key is seen. The keys outlive reset(), and some are
    // shared: SetTrigger and getFloat both use "param:<name>", so a missing parameter is reported
    // once whichever call meets it first.
    template <typename... Args>
    void warnOnce(const std::string& key, fmt::format_string<Args...> f, Args&&... args) {
        if (!warned.insert(key).second) return;
        log::warn("Animator on {}: {}", owner.gameObject().path(),
                  fmt::format(f, std::forward<Args>(args)...));
    }

    // ---- building

    int findState(std::string_view name) const {
        for (size_t i = 0; i < states.size(); ++i)
            if (states[i].name == name) return int(i);
        // Callers treat -1 as unknown and must test for it before indexing.
        return -1;
    }
    int findParam(std::string_view name) const {
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i].name == name) return int(i);
        return -1;
    }
    // Returns the index of the parameter, adding it if it is new. An existing one keeps its type
    // and default: a parameter declared as Int with default 3 stays so when a Greater condition
    // later asks for a Float.
    int declare(const std::string& name, ParameterType type, float def) {
        int i = findParam(name);
        if (i >= 0) return i;
        params.push_back({name, type, def, def});
        return int(params.size()) - 1;
    }

    void build() {
        built = true;
        const std::vector<AnimatorParameter>* ps = &owner.parameters;
        const std::vector<AnimatorState>* ss = &owner.states;
        const std::vector<AnimatorTransition>* ts = &owner.transitions;
        const std::string* def = &owner.defaultState;
        // The controller replaces the animator's own fields as a whole. Parameters or transitions
        // set on the animator are not merged in when its states come from the controller.
        if (ss->empty() && owner.controller) {
            ps = &owner.controller->parameters;
            ss = &owner.controller->states;
            ts = &owner.controller->transitions;
            def = &owner.controller->defaultState;
        }
        for (const AnimatorParameter& p : *ps) {
            // declare() would quietly keep the first one too; the test is here so that the
            // duplicate gets a warning.
            if (findParam(p.name) >= 0) {
                warnOnce("dup-param:" + p.name, "parameter '{}' is declared twice; the first counts", p.name);
                continue;
            }
            declare(p.name, p.type, p.defaultValue);
        }
        for (const AnimatorState& s : *ss) {
            if (findState(s.name) >= 0) {
                warnOnce("dup-state:" + s.name, "state '{}' is declared twice; the first counts", s.name);
                continue;
            }
            RuntimeState rs;
            rs.name = s.name;
            rs.clip = s.clip.get();
            // A negative or non-finite speed becomes 0, so a state never plays backwards: speed -1
            // holds the state at its start.
            rs.speed = std::isfinite(s.speed) && s.speed > 0 ? s.speed : 0;
            if (rs.clip) {
                // Every track adds an entry, even if bind() returns -1, to keep the list aligned
                // with the tracks.
                for (const Track& t : rs.clip->tracks)
                    rs.channels.push_back(bind(t, rs.name));
                for (size_t i = 0; i < rs.clip->events.size(); ++i)
                    rs.eventOrder.push_back(i);
                // Sorts indices because the clip is shared and must not change. The stable sort
                // keeps events with equal times in the order the clip lists them.
                std::stable_sort(rs.eventOrder.begin(), rs.eventOrder.end(), [&](size_t a, size_t b) {
                    return rs.clip->events[a].time < rs.clip->events[b].time;
                });
            }
            states.push_back(std::move(rs));
        }
        // Runs after all states are in place, since a transition may lead to a state declared
        // later. A transition with an unknown end is dropped with a warning and the rest still
        // work.
        for (const AnimatorTransition& t : *ts) {
            RuntimeTransition rt;
            std::string label = fmt::format("{} -> {}", t.from, t.to);
            if (t.from != "*") {
                rt.from = findState(t.from);
                if (rt.from < 0) {
                    warnOnce("bad-transition:" + label, "transition {} starts from unknown state '{}'", label,
                             t.from);
                    continue;
                }
            }
            rt.to = findState(t.to);
            if (rt.to < 0) {
                warnOnce("bad-transition:" + label, "transition {} leads to unknown state '{}'", label, t.to);
                continue;
            }
            // Only the parameter is given, so the mode and threshold keep their defaults: If and
            // 0.
            if (!t.trigger.empty()) rt.conditions.push_back({declare(t.trigger, ParameterType::Trigger, 0)});
            for (const AnimatorCondition& c : t.conditions) {
                // The type given to a parameter nobody declared. Tested with If it becomes a
                // trigger, so taking the transition sets it back to 0. A bool that should stay on
                // has to be declared as one.
                ParameterType implied = c.mode == ConditionMode::If      ? ParameterType::Trigger
                                        : c.mode == ConditionMode::IfNot ? ParameterType::Bool
                                                                         : ParameterType::Float;
                rt.conditions.push_back({declare(c.parameter, implied, 0), c.mode, c.threshold});
            }
            rt.exitTime = t.exitTime;
            // Without this, a transition with neither conditions nor exit time would be taken on
            // the first frame.
            if (rt.conditions.empty() && !rt.exitTime) rt.exitTime = 1.0f;
            rt.duration = std::isfinite(t.duration) && t.duration > 0 ? t.duration : 0;
            rt.toSelf = t.canTransitionToSelf;
            transitions.push_back(std::move(rt));
        }
        defaultState = states.empty() ? -1 : 0;
        if (!def->empty()) {
            int d = findState(*def);
            if (d >= 0)
                defaultState = d;
            else
                warnOnce("bad-default", "default state '{}' is unknown; starting in the first state", *def);
        }
        // Gives the parameters their default values and enters the default state. No pose is
        // written yet; that waits for the first advance().
        reset();
    }

    // The component of `o` that has a field `fieldName` of type `want`, with the field's address.
    static Component* componentWithField(GameObject& o, const std::string& fieldName,
                                         const reflect::TypeDesc& want, void*& address) {
        // The first component in the object's order that matches wins.
        for (size_t i = 0; i < o.componentCount(); ++i) {
            Component* c = o.component(i);
            if (c->isReleased() || !c->type()) continue;
            void* fieldOwner = c->reflectAddress();
            const reflect::FieldDesc* f = c->type()->findField(fieldName, fieldOwner);
            // Types are compared by the address of their description, so the match is exact. A
            // field with the right name but another type is passed over and the search goes on.
            if (f && f->type == &want) {
                address = f->address(fieldOwner);
                return c;
            }
        }
        return nullptr;
    }

    // Finds the property a track drives and returns the index of its channel, or -1 after a
    // warning when the target is missing. The track is then skipped while the rest of the clip
    // plays.
    int bind(const Track& t, const std::string& stateName) {
        GameObject* target = &owner.gameObject();
        if (!t.path.empty()) target = target->findChild(t.path);
        if (!target) {
            warnOnce("path:" + t.path, "state '{}' animates '{}', which is not a child of this object",
                     stateName, t.path);
            return -1;
        }
        Channel ch;
        ch.property = t.property;
        ch.type = t.type;
        ch.object = target->handle();
        Component* comp = nullptr;
        switch (t.property) {
        case Property::Alpha:
            comp = componentWithField(*target, "color", reflect::describe<Color>(), ch.address);
            if (!comp) {
                warnOnce("alpha:" + t.path, "state '{}' fades '{}', which has no component with a colour",
                         stateName, target->path());
                return -1;
            }
            break;
        case Property::AnchoredPosition:
            comp = componentWithField(*target, "anchoredPosition", reflect::describe<Vec2>(), ch.address);
            if (!comp) {
                warnOnce("anchored:" + t.path, "state '{}' moves '{}', which has no RectTransform", stateName,
                         target->path());
                return -1;
            }
            break;
        // The component type is looked up by its registered name. An unknown type, a component the
        // object lacks and an unknown field all end in the same warning.
        case Property::Field: {
            const reflect::TypeDesc* type = reflect::findType(t.component);
            comp = type ? target->getComponent(*type) : nullptr;
            void* fieldOwner = comp ? comp->reflectAddress() : nullptr;
            const reflect::FieldDesc* f =
                comp && comp->type() ? comp->type()->findField(t.field, fieldOwner) : nullptr;
            if (!f) {
                warnOnce("field:" + t.path + ":" + t.component + "." + t.field,
                         "state '{}' animates {}.{} on '{}', which has no such component", stateName,
                         t.component, t.field, target->path());
                return -1;
            }
            ch.address = f->address(fieldOwner);
            break;
        }
        // Position, rotation, scale and the active flag belong to the object itself, so `address`
        // and `component` stay null.
        default:
            break;
        }
        if (comp) ch.component = comp->handle();
        // Tracks of different states that drive the same property share one channel, which lets a
        // cross-fade blend between them. For properties without an address, object and property
        // alone decide.
        for (size_t i = 0; i < channels.size(); ++i) {
            const Channel& c = channels[i];
            if (c.object == ch.object && c.property == ch.property && c.address == ch.address) return int(i);
        }
        // Every state is bound during build(), before the first pose is written. The rest value is
        // therefore the starting pose even for a state entered much later, and relative tracks do
        // not pile up on earlier animation.
        read(ch, ch.rest);
        channels.push_back(ch);
        return int(channels.size()) - 1;
    }

    // ---- reading and writing properties

    static GameObject* objectOf(const Channel& c) {
        return static_cast<GameObject*>(handles::resolve(c.object));
    }
    static bool componentAlive(const Channel& c) {
        // A null handle means the channel needs no component, which counts as alive.
        return c.component.isNull() || handles::resolve(c.component);
    }

    // Reads the property as it is now into up to four floats and sets the unused ones to 0. When
    // the target has been destroyed all four are 0.
    static void read(const Channel& c, float out[4]) {
        GameObject* o = objectOf(c);
        out[0] = out[1] = out[2] = out[3] = 0;
        if (!o || !componentAlive(c)) return;
        Transform& tr = o->transform();
        switch (c.property) {
        case Property::Position: {
            Vec3 p = tr.localPosition();
            out[0] = p.x, out[1] = p.y, out[2] = p.z;
            return;
        }
        case Property::Rotation: {
            Quat q = tr.localRotation();
            out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
            return;
        }
        case Property::Scale: {
            Vec3 s = tr.localScale();
            out[0] = s.x, out[1] = s.y, out[2] = s.z;
            return;
        }
        case Property::Active:
            out[0] = o->activeSelf() ? 1.f : 0.f;
            return;
        case Property::Alpha:
            out[0] = static_cast<Color*>(c.address)->a;
            return;
        case Property::AnchoredPosition: {
            Vec2 v = *static_cast<Vec2*>(c.address);
            out[0] = v.x, out[1] = v.y;
            return;
        }
        case Property::Field:
            break;
        }
        // For Field channels `type` decides the cast, so it has to be the real type of the field
        // behind `address`.
        switch (c.type) {
        case ValueType::Float:
            out[0] = *static_cast<float*>(c.address);
            break;
        case ValueType::Int:
            out[0] = float(*static_cast<int*>(c.address));
            break;
        case ValueType::Bool:
            out[0] = *static_cast<bool*>(c.address) ? 1.f : 0.f;
            break;
        case ValueType::Vec2: {
            Vec2 v = *static_cast<Vec2*>(c.address);
            out[0] = v.x, out[1] = v.y;
            break;
        }
        case ValueType::Vec3: {
            Vec3 v = *static_cast<Vec3*>(c.address);
            out[0] = v.x, out[1] = v.y, out[2] = v.z;
            break;
        }
        case ValueType::Color: {
            Color v = *static_cast<Color*>(c.address);
            out[0] = v.r, out[1] = v.g, out[2] = v.b, out[3] = v.a;
            break;
        }
        }
    }

    // The counterpart of read(), with the same layout of the four floats. It does nothing when the
    // target is gone.
    static void write(const Channel& c, const float v[4]) {
        GameObject* o = objectOf(c);
        if (!o || !componentAlive(c)) return;
        Transform& tr = o->transform();
        switch (c.property) {
        case Property::Position:
            tr.setLocalPosition({v[0], v[1], v[2]});
            return;
        case Property::Rotation:
            // Multiplying and interpolating quaternions lets their length drift, so it is brought
            // back to 1 here.
            tr.setLocalRotation(Quat{v[0], v[1], v[2], v[3]}.normalized());
            return;
        case Property::Scale:
            tr.setLocalScale({v[0], v[1], v[2]});
            return;
        case Property::Active:
            o->setActive(v[0] >= 0.5f);
            return;
        case Property::Alpha:
            // Touches alpha alone; red, green and blue stay free for other code or another track.
            static_cast<Color*>(c.address)->a = v[0];
            return;
        case Property::AnchoredPosition:
            *static_cast<Vec2*>(c.address) = {v[0], v[1]};
            return;
        case Property::Field:
            break;
        }
        switch (c.type) {
        case ValueType::Float:
            *static_cast<float*>(c.address) = v[0];
            break;
        // Rounds to the nearest whole number: 2.6 is stored as 3, where a plain cast would give 2.
        case ValueType::Int:
            *static_cast<int*>(c.address) = int(std::lround(v[0]));
            break;
        case ValueType::Bool:
            *static_cast<bool*>(c.address) = v[0] >= 0.5f;
            break;
        case ValueType::Vec2:
            *static_cast<Vec2*>(c.address) = {v[0], v[1]};
            break;
        case ValueType::Vec3:
            *static_cast<Vec3*>(c.address) = {v[0], v[1], v[2]};
            break;
        case ValueType::Color:
            *static_cast<Color*>(c.address) = {v[0], v[1], v[2], v[3]};
            break;
        }
    }

    // A track's value as the channel's absolute value (relative tracks offset the rest pose).
    static void absolute(const Channel& c, const Track& t, const float raw[4], float out[4]) {
        // Keys are interpolated as Euler angles and become a quaternion only here, which is why a
        // key may go past 360 degrees. A relative turn is multiplied on the right of the rest
        // rotation, so it happens about the object's own axes.
        if (c.property == Property::Rotation) {
            Quat q = Quat::euler(raw[0], raw[1], raw[2]);
            if (t.relative) q = Quat{c.rest[0], c.rest[1], c.rest[2], c.rest[3]} * q;
            out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
            return;
        }
        for (int i = 0; i < 4; ++i)
            out[i] = raw[i];
        // An offset makes no sense for an on/off value, so `relative` is ignored for those.
        if (!t.relative || c.property == Property::Active || c.type == ValueType::Bool) return;
        bool multiply = c.property == Property::Scale || c.property == Property::Alpha;
        // For example, a rest scale of 2 with a key of 1.2 gives 2.4, while a rest x position of 3
        // with a key of 2 gives 5.
        for (int i = 0; i < 4; ++i)
            out[i] = multiply ? c.rest[i] * raw[i] : c.rest[i] + raw[i];
    }

    // ---- running

    void reset() {
        for (Param& p : params)
            p.value = p.defaultValue;
        enter(defaultState, 0);
        // Drops a fade that was under way, so the next pose is the default state's own and not a
        // blend.
        blending = false;
    }

    // Makes `state` current at `atTime` seconds into its clip. It leaves `blending` alone: callers
    // set that to suit a jump or a fade.
    void enter(int state, double atTime) {
        current = state;
        time = atTime;
        // Entering at 0.5 s skips events up to and including 0.5 s, as if they had already fired.
        // Entering at 0 lets an event at time 0 fire.
        eventCursor = atTime > 0 ? atTime : -1;
        ++serial;
    }

    // Needs a current state. A state without a clip has length 0.
    float length() const {
        const RuntimeState& s = states[size_t(current)];
        return s.clip ? s.clip->duration() : 0;
    }
    // A looping clip with no duration counts as not looping, which keeps the divisions and the
    // fmod by its length away from zero.
    bool loops() const {
        const RuntimeState& s = states[size_t(current)];
        return s.clip && s.clip->loop && s.clip->duration() > 0;
    }
    double normalized() const {
        if (current < 0) return 0;
        float len = length();
        // A state with no length counts as finished, so a transition waiting for the end of its
        // clip is taken on the next advance.
        return len > 0 ? time / len : 1.0;
    }

    // Takes the starting pose from the objects themselves, not from the old state. A fade that
    // interrupts another one therefore starts from the half-blended pose on screen, without a
    // jump. All channels are read because the new state may drive any of them.
    void startTransition(int to, float duration) {
        for (Channel& c : channels)
            read(c, c.snapshot);
        blending = duration > 0;
        blendElapsed = 0;
        blendDuration = duration;
        enter(to, 0);
    }

    // All conditions must hold; an empty list holds, which leaves the decision to the exit time.
    bool conditionsHold(const RuntimeTransition& t) const {
        for (const RuntimeCondition& c : t.conditions) {
            float v = params[size_t(c.param)].value;
            bool ok = false;
            switch (c.mode) {
            case ConditionMode::If:
                ok = v != 0;
                break;
            case ConditionMode::IfNot:
                ok = v == 0;
                break;
            // An exact comparison, reliable for whole numbers but not for computed fractions.
            case ConditionMode::Equals:
                ok = v == c.threshold;
                break;
            case ConditionMode::NotEqual:
                ok = v != c.threshold;
                break;
            case ConditionMode::Greater:
                ok = v > c.threshold;
                break;
            case ConditionMode::Less:
                ok = v < c.threshold;
                break;
            }
            if (!ok) return false;
        }
        return true;
    }

    // `n0` and `n1` are the normalized times before and after this frame.
    bool exitReached(const RuntimeTransition& t, double n0, double n1) const {
        if (!t.exitTime) return true;
        double e = *t.exitTime;
        // Stays true once reached, so a transition with conditions can wait at the end of the clip
        // until they hold.
        if (!loops()) return n1 >= e;
        // True only on the frame that crosses the exit point. With exit time 0.75, going from 1.7
        // to 1.8 gives floor(0.95) = 0 and floor(1.05) = 1: crossed. From 1.8 to 1.9 both give 1:
        // not crossed. Conditions must hold on that very frame, or wait for the next pass.
        return std::floor(n0 - e) < std::floor(n1 - e);
    }

    void checkTransitions(double n0, double n1) {
        // Pass 0 looks at any-state transitions and pass 1 at those leaving the current state,
        // each in list order.
        for (int pass = 0; pass < 2; ++pass) {
            for (const RuntimeTransition& t : transitions) {
                bool any = t.from < 0;
                if ((pass == 0) != any) continue;
                if (!any && t.from != current) continue;
                if (any && t.to == current && !t.toSelf) continue;
                if (!conditionsHold(t) || !exitReached(t, n0, n1)) continue;
                // Clears only the triggers this transition tested, and only because it is taken.
                // Other triggers stay set for later, and bools and numbers keep their values.
                for (const RuntimeCondition& c : t.conditions)
                    if (params[size_t(c.param)].type == ParameterType::Trigger)
                        params[size_t(c.param)].value = 0;
                startTransition(t.to, t.duration);
                // One transition per advance at most; a chain of states takes a frame for each
                // step.
                return;
            }
        }
    }

    // Turns an event's constant into the argument kind the method wants: unchanged when it fits,
    // otherwise by number conversion, a default, or its text. `ok` becomes false only when the
    // text cannot be parsed.
    static reflect::Value convert(const reflect::Value& v, reflect::ArgKind kind, bool& ok) {
        ok = true;
        using reflect::ArgKind;
        switch (kind) {
        case ArgKind::None:
            return std::monostate{};
        case ArgKind::Bool:
            if (std::holds_alternative<bool>(v)) return v;
            break;
        case ArgKind::Int:
            if (std::holds_alternative<int>(v)) return v;
            // Rounds halves away from zero: 2.5 becomes 3.
            if (std::holds_alternative<float>(v)) return int(std::lround(std::get<float>(v)));
            break;
        case ArgKind::Float:
            if (std::holds_alternative<float>(v)) return v;
            if (std::holds_alternative<int>(v)) return float(std::get<int>(v));
            break;
        case ArgKind::String:
            if (std::holds_alternative<std::string>(v)) return v;
            break;
        }
        // An event without an argument can still call a method that takes one; it receives an
        // empty string, false or 0.
        if (std::holds_alternative<std::monostate>(v)) {
            reflect::Value def;
            reflect::parseArg(kind, kind == ArgKind::String ? "" : (kind == ArgKind::Bool ? "false" : "0"),
                              def);
            return def;
        }
        reflect::Value out;
        // Handles the remaining mixes by way of text, for example the string "5" for a method that
        // takes an int.
        ok = reflect::parseArg(kind, reflect::valueToText(v), out);
        return out;
    }

    void fire(const AnimationEvent& ev) {
        GameObject& o = owner.gameObject();
        // A called method may add or remove components, so the list is taken first and each handle
        // is resolved just before its call. Removed components are skipped, and ones added
        // meanwhile are not called for this event.
        std::vector<HandleId> snapshot;
        for (size_t i = 0; i < o.componentCount(); ++i)
            snapshot.push_back(o.component(i)->handle());
        bool any = false;
        for (HandleId id : snapshot) {
            auto* c = static_cast<Component*>(handles::resolve(id));
            if (!c || !c->type()) continue;
            void* target = c->reflectAddress();
            const reflect::MethodDesc* m = c->type()->findMethod(ev.method, target);
            if (!m) continue;
            // Set before the argument is converted, so a bad argument gives its own warning and
            // not a second one about a missing receiver.
            any = true;
            bool ok = true;
            reflect::Value arg = convert(ev.arg, m->arg, ok);
            if (!ok) {
                warnOnce("event-arg:" + ev.method,
                         "animation event {} passes '{}', which {}.{} cannot take as {}", ev.method,
                         reflect::valueToText(ev.arg), c->type()->name, m->name,
                         reflect::argKindName(m->arg));
                continue;
            }
            owner.world().guarded(c, m->name.c_str(), [&] { m->invoke(target, arg); });
        }
        // No method has run in this case, so `current` is still the state whose event this is.
        if (!any)
            warnOnce("event:" + ev.method, "animation event {} of state '{}' has no receiver", ev.method,
                     states[size_t(current)].name);
    }

    // Fires the events after eventCursor up to `to` (clip seconds, unwrapped). Stops when an
    // event changes the state or disables the animator.
    void fireEvents(double to) {
        const RuntimeState& s = states[size_t(current)];
        double from = eventCursor;
        // Moved before any handler runs. A handler that changes state sets its own cursor through
        // enter(), and assigning it after the loop would overwrite that.
        eventCursor = to;
        // Nothing to do when time stood still, as in a frozen state or at the end of a clip that
        // does not loop. On a fresh state the cursor is -1, so even a frame of zero seconds fires
        // events at time 0.
        if (!s.clip || s.eventOrder.empty() || to <= from) return;
        uint64_t at = serial;
        const AnimationClip& clip = *s.clip;
        double len = clip.duration();
        bool loop = loops();
        // The cursor may be -1, which would otherwise give pass -1.
        long firstPass = loop ? long(std::floor(std::max(from, 0.0) / len)) : 0;
        long lastPass = loop ? long(std::floor(to / len)) : 0;
        // After a huge step over a very short clip only the latest passes are scanned, and events
        // of earlier ones are dropped: 5000 passes in one frame start at pass 4000.
        if (lastPass - firstPass > kMaxLoopPassesPerFrame) firstPass = lastPass - kMaxLoopPassesPerFrame;
        for (long pass = firstPass; pass <= lastPass; ++pass) {
            for (size_t i : s.eventOrder) {
                const AnimationEvent& ev = clip.events[i];
                // Event times are unwrapped like `time`. In a 1 s loop going from 0.9 to 1.3, an
                // event at 0.25 gives 0.25 in pass 0, which is past, and 1.25 in pass 1, which
                // fires. The start is excluded and the end included, so no event fires twice at a
                // frame boundary.
                double t = double(pass) * len + ev.time;
                if (t <= from || t > to) continue;
                fire(ev);
                // The remaining events belong to a state that is no longer playing, so they are
                // abandoned.
                if (serial != at || !owner.isActiveAndEnabled()) return;
            }
        }
    }

    void writePose() {
        if (current < 0) return;
        const RuntimeState& s = states[size_t(current)];
        for (Channel& c : channels)
            c.written = false;
        if (s.clip) {
            float len = s.clip->duration();
            float t = float(time);
            // Wraps in double before narrowing to float, so a loop that has run for a long time
            // keeps its precision within the pass.
            if (loops()) t = float(std::fmod(time, double(len)));
            float raw[4];
            for (size_t i = 0; i < s.channels.size(); ++i) {
                int ci = s.channels[i];
                if (ci < 0) continue;
                Channel& c = channels[size_t(ci)];
                const Track& tr = s.clip->tracks[i];
                tr.evaluate(t, raw);
                // When two tracks of a state drive the same channel, the later one in the clip
                // wins.
                absolute(c, tr, raw, c.value);
                c.written = true;
            }
        }
        float w = 1;
        if (blending) {
            // The fraction of the fade done: 0.05 s into a 0.2 s fade gives 0.25. At 1 the fade
            // ends and this frame already shows the new state's full pose.
            w = blendDuration > 0 ? std::min(blendElapsed / blendDuration, 1.0f) : 1.0f;
            if (w >= 1) blending = false;
        }
        for (const Channel& c : channels) {
            if (!c.written) continue;
            if (w >= 1 || discreteType(c.property, c.type)) {
                write(c, c.value);
                continue;
            }
            float out[4];
            // Rotations need slerp; blending the four numbers one by one would turn at an uneven
            // speed.
            if (c.property == Property::Rotation) {
                Quat q = slerp(Quat{c.snapshot[0], c.snapshot[1], c.snapshot[2], c.snapshot[3]},
                               Quat{c.value[0], c.value[1], c.value[2], c.value[3]}, w);
                out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
            } else {
                // The snapshot stays fixed while the new state's clip keeps running. From 10
                // towards 20 with w at 0.25 the result is 12.5.
                for (int i = 0; i < 4; ++i)
                    out[i] = c.snapshot[i] + (c.value[i] - c.snapshot[i]) * w;
            }
            write(c, out);
        }
    }

    void advance(float dt) {
        if (current < 0) return;
        if (!std::isfinite(dt) || dt < 0) dt = 0;
        // This scaled dt also drives the fade below, so an animator at speed 2 finishes a 0.2 s
        // fade in 0.1 s. The speed of the single state affects only its clip.
        dt *= std::isfinite(owner.speed) && owner.speed > 0 ? owner.speed : 0;
        uint64_t at = serial;
        double n0 = normalized();
        time += double(dt) * states[size_t(current)].speed;
        // Holds a clip that does not loop at its last moment, and a state without a clip at 0.
        if (!loops()) time = std::min(time, double(length()));
        // Events come before transitions, so one at the very end of a clip still fires before an
        // exit-time transition leaves the state.
        fireEvents(time);
        // `n0` was measured in the old state and means nothing in a new one. The new state's pose
        // is written by the next advance.
        if (serial != at || !owner.isActiveAndEnabled()) return; // an event moved the machine on
        // Added before the transitions are checked, so a fade that starts this frame is drawn at
        // weight 0, exactly from the pose on screen.
        if (blending) blendElapsed += dt;
        checkTransitions(n0, normalized());
        writePose();
    }
};

Animator::Animator() : mImpl(std::make_unique<Impl>(*this)) {}
// Defined here and not in the header because the unique_ptr can delete Impl only where the struct
// is complete.
Animator::~Animator() = default;

void Animator::onEnable() {
    // Before the first use there is nothing to reset, since build() does it. Because the reset
    // happens here and not in onDisable, triggers and values set while the object was disabled are
    // lost too.
    if (mImpl->built && mImpl->resetOnEnable) mImpl->reset();
    mImpl->resetOnEnable = false;
}

void Animator::onDisable() {
    // keepStateOnDisable is read now; changing it while the object is disabled has no effect on
    // the next enable.
    mImpl->resetOnEnable = !keepStateOnDisable;
}

void Animator::onUpdate() {
    if (!mImpl->built) mImpl->build();
    const Time& t = world().time();
    advance(updateMode == UpdateMode::Unscaled ? t.unscaledDeltaTime() : t.deltaTime());
}

void Animator::advance(float seconds) {
    if (!mImpl->built) mImpl->build();
    mImpl->advance(seconds);
}

// The trigger stays set until a transition uses it, resetTrigger clears it or the machine is
// reset. Like most of the calls below, it builds the machine when needed, so it works before the
// first frame.
void Animator::setTrigger(std::string name) {
    if (!mImpl->built) mImpl->build();
    int i = mImpl->findParam(name);
    if (i < 0) {
        mImpl->warnOnce("param:" + name, "SetTrigger: no parameter '{}'", name);
        return;
    }
    mImpl->params[size_t(i)].value = 1;
}

void Animator::resetTrigger(std::string name) {
    if (!mImpl->built) mImpl->build();
    int i = mImpl->findParam(name);
    if (i < 0) {
        mImpl->warnOnce("param:" + name, "ResetTrigger: no parameter '{}'", name);
        return;
    }
    mImpl->params[size_t(i)].value = 0;
}

void Animator::setBool(std::string_view name, bool value) {
    // Bools and ints share the float storage, so setFloat does the lookup and the warning for
    // them. The declared type of the parameter is not compared with the setter used.
    setFloat(name, value ? 1.f : 0.f);
}
void Animator::setInteger(std::string_view name, int value) {
    setFloat(name, float(value));
}

void Animator::setFloat(std::string_view name, float value) {
    if (!mImpl->built) mImpl->build();
    int i = mImpl->findParam(name);
    if (i < 0) {
        mImpl->warnOnce("param:" + std::string(name), "no parameter '{}'", name);
        return;
    }
    mImpl->params[size_t(i)].value = value;
}

// An unknown parameter reads as 0, so getBool answers false and getInteger 0. Building from a
// const method works because only the object behind mImpl changes.
float Animator::getFloat(std::string_view name) const {
    if (!mImpl->built) mImpl->build();
    int i = mImpl->findParam(name);
    if (i < 0) {
        mImpl->warnOnce("param:" + std::string(name), "no parameter '{}'", name);
        return 0;
    }
    return mImpl->params[size_t(i)].value;
}

bool Animator::getBool(std::string_view name) const {
    return getFloat(name) != 0;
}
int Animator::getInteger(std::string_view name) const {
    // Rounds a float parameter to the nearest whole number: 1.5 reads as 2.
    return int(std::lround(getFloat(name)));
}

// Asks without a warning, for callers that want to test a name first.
bool Animator::hasParameter(std::string_view name) const {
    if (!mImpl->built) mImpl->build();
    return mImpl->findParam(name) >= 0;
}

bool Animator::hasState(std::string_view name) const {
    if (!mImpl->built) mImpl->build();
    return mImpl->findState(name) >= 0;
}

bool Animator::playAt(std::string_view stateName, float normalizedTime) {
    if (!mImpl->built) mImpl->build();
    int s = mImpl->findState(stateName);
    if (s < 0) {
        mImpl->warnOnce("state:" + std::string(stateName), "Play: no state '{}'", stateName);
        return false;
    }
    const RuntimeState& rs = mImpl->states[size_t(s)];
    float len = rs.clip ? rs.clip->duration() : 0;
    // Values above 1 are kept: in a loop 2.5 starts halfway through the third pass, while a clip
    // that does not loop is clamped to its end by the next advance.
    float n = std::isfinite(normalizedTime) && normalizedTime > 0 ? normalizedTime : 0;
    mImpl->blending = false;
    // 0.5 in a clip of 2 s enters at 1 s. The state changes at once, so currentStateName() reports
    // it right away, but the pose follows with the next advance.
    mImpl->enter(s, double(n) * len);
    return true;
}

bool Animator::crossFade(std::string_view stateName, float seconds) {
    if (!mImpl->built) mImpl->build();
    int s = mImpl->findState(stateName);
    if (s < 0) {
        mImpl->warnOnce("state:" + std::string(stateName), "CrossFade: no state '{}'", stateName);
        return false;
    }
    // Fading into the current state restarts it from the beginning. A duration that is zero,
    // negative or not finite becomes a jump. No parameters are tested and no triggers consumed.
    mImpl->startTransition(s, std::isfinite(seconds) && seconds > 0 ? seconds : 0);
    return true;
}

const std::string& Animator::currentStateName() const {
    if (!mImpl->built) mImpl->build();
    // The reference stays valid while the animator lives, because the states are not changed after
    // the build, but it keeps naming this state after the machine moves on.
    return mImpl->current >= 0 ? mImpl->states[size_t(mImpl->current)].name : mImpl->empty;
}

float Animator::normalizedTime() const {
    if (!mImpl->built) mImpl->build();
    return float(mImpl->normalized());
}

bool Animator::isInTransition() const {
    // Needs no build: no fade can be running before the machine exists.
    return mImpl->blending;
}

} // namespace engine::anim
