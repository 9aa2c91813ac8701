// Clips: track and event data, their JSON form, evaluation and the ready-made clips.
#include <engine/anim/anim.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

namespace engine::anim {
namespace {

using reflect::Json;

// Gives the JSON spelling of a property. The strings must match the kNamed table in parseProperty,
// or a clip written by toJson would not load again. Track's toJson writes field tracks as
// component and field names and does not ask for "field" here.
const char* propertyName(Property p) {
    switch (p) {
    case Property::Position:
        return "position";
    case Property::Rotation:
        return "rotation";
    case Property::Scale:
        return "scale";
    case Property::Active:
        return "active";
    case Property::Alpha:
        return "alpha";
    case Property::AnchoredPosition:
        return "anchoredPosition";
    case Property::Field:
        return "field";
    }
    return "?";
}

// Works out what a "property" string names; for fields, checks the registered type.
bool parseProperty(const std::string& s, Track& t, std::string& e) {
    // The property also fixes the value type, which parseValue and valueToJson later use to decide
    // how many of a key's four floats count.
    static const std::pair<const char*, std::pair<Property, ValueType>> kNamed[] = {
        {"position", {Property::Position, ValueType::Vec3}},
        {"rotation", {Property::Rotation, ValueType::Vec3}},
        {"scale", {Property::Scale, ValueType::Vec3}},
        {"active", {Property::Active, ValueType::Bool}},
        {"alpha", {Property::Alpha, ValueType::Float}},
        {"anchoredPosition", {Property::AnchoredPosition, ValueType::Vec2}},
    };
    for (auto& [n, pt] : kNamed)
        if (s == n) {
            t.property = pt.first;
            t.type = pt.second;
            // Component and field names belong to Property::Field alone, so a named property
            // clears them.
            t.component.clear();
            t.field.clear();
            return true;
        }
    // Splits at the first dot, with text needed on both sides. "Light.intensity" gives component
    // "Light" and field "intensity", while "Light", ".x" and "x." are refused.
    size_t dot = s.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == s.size()) {
        e = fmt::format(
            "unknown property '{}' (position, rotation, scale, active, alpha, anchoredPosition or "
            "Component.field)",
            s);
        return false;
    }
    // The track is changed before the lookups below can fail, so the caller must drop it on false.
    // Track's fromJson does so by parsing into a local.
    t.property = Property::Field;
    t.component = s.substr(0, dot);
    t.field = s.substr(dot + 1);
    // The lookup happens while the clip is parsed, so a component type has to be registered before
    // a clip that names it is loaded.
    const reflect::TypeDesc* type = reflect::findType(t.component);
    if (!type || !type->isComponent) {
        e = fmt::format("'{}' is not a component type", t.component);
        return false;
    }
    const reflect::FieldDesc* f = type->findField(t.field);
    if (!f) {
        e = fmt::format("{} has no field '{}'", t.component, t.field);
        return false;
    }
    const reflect::TypeDesc* ft = f->type;
    // Types are told apart by the address of their descriptor, not by name.
    if (ft == &reflect::describe<float>())
        t.type = ValueType::Float;
    else if (ft == &reflect::describe<int>())
        t.type = ValueType::Int;
    else if (ft == &reflect::describe<bool>())
        t.type = ValueType::Bool;
    else if (ft == &reflect::describe<Vec2>())
        t.type = ValueType::Vec2;
    else if (ft == &reflect::describe<Vec3>())
        t.type = ValueType::Vec3;
    else if (ft == &reflect::describe<Color>())
        t.type = ValueType::Color;
    else {
        e = fmt::format("{} is a {}, which cannot be animated (float, int, bool, Vec2, Vec3 or Color)", s,
                        ft->name.empty() ? "?" : ft->name);
        return false;
    }
    return true;
}

// Turns one JSON key value into floats according to t.type, so parseProperty must have run on the
// track first. Only the slots the type uses are written: a Vec2 sets out[0] and out[1] and leaves
// the others as they were.
bool parseValue(const Track& t, const Json& j, float out[4], std::string& e) {
    switch (t.type) {
    case ValueType::Bool:
        // Booleans are stored as 1 or 0. Numbers are accepted too, and anything but zero counts as
        // true, so 0.3 becomes 1.
        if (j.is_boolean())
            out[0] = j.get<bool>() ? 1.f : 0.f;
        else if (j.is_number())
            out[0] = j.get<float>() != 0 ? 1.f : 0.f;
        else {
            e = "expected true or false";
            return false;
        }
        return true;
    case ValueType::Float:
    case ValueType::Int:
        if (!j.is_number()) {
            e = fmt::format("expected a number, got {}", j.dump());
            return false;
        }
        // Int keys are held as floats as well. A fraction such as 2.6 is accepted here and rounded
        // to 3 when the track is written back.
        out[0] = j.get<float>();
        return true;
    case ValueType::Vec2: {
        Vec2 v;
        if (!reflect::Leaf<Vec2>::fromJson(v, j, e)) return false;
        out[0] = v.x, out[1] = v.y;
        return true;
    }
    case ValueType::Vec3: {
        Vec3 v;
        if (!reflect::Leaf<Vec3>::fromJson(v, j, e)) return false;
        out[0] = v.x, out[1] = v.y, out[2] = v.z;
        return true;
    }
    case ValueType::Color: {
        Color c;
        if (!reflect::Leaf<Color>::fromJson(c, j, e)) return false;
        out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
        return true;
    }
    }
    // The cases above all return, so this is reached only by a type value outside them, and e is
    // then left unset.
    return false;
}

// The reverse of parseValue: picks the JSON shape from the track's type and reads only the slots
// that type uses.
Json valueToJson(const Track& t, const float v[4]) {
    switch (t.type) {
    case ValueType::Bool:
        return v[0] != 0;
    case ValueType::Float:
        return v[0];
    case ValueType::Int:
        // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives
        // -3. A plain cast would cut 2.9 down to 2.
        return int(std::lround(v[0]));
    case ValueType::Vec2:
        return Json::array({v[0], v[1]});
    case ValueType::Vec3:
        return Json::array({v[0], v[1], v[2]});
    case ValueType::Color:
        return Json::array({v[0], v[1], v[2], v[3]});
    }
    return nullptr;
}

// Reads an event argument. The integer test must come before the general number test, which is
// true for integers too: 3 is stored as an int and 3.0 as a float. Null gives the empty value, and
// arrays and objects are refused.
bool valueFromJson(const Json& j, reflect::Value& out, std::string& e) {
    if (j.is_null())
        out = std::monostate{};
    else if (j.is_boolean())
        out = j.get<bool>();
    else if (j.is_number_integer())
        out = j.get<int>();
    else if (j.is_number())
        out = j.get<float>();
    else if (j.is_string())
        out = j.get<std::string>();
    else {
        e = "an event argument is a number, true/false or a string";
        return false;
    }
    return true;
}

// Writes an event argument back in the form valueFromJson reads. The empty value, like any other
// kind not tested here, becomes null.
Json valueToJson(const reflect::Value& v) {
    if (std::holds_alternative<bool>(v)) return std::get<bool>(v);
    if (std::holds_alternative<int>(v)) return std::get<int>(v);
    if (std::holds_alternative<float>(v)) return std::get<float>(v);
    if (std::holds_alternative<std::string>(v)) return std::get<std::string>(v);
    return nullptr;
}

// Clips in data are built from fields alone: nothing in them refers to scene objects.
class ClipContext : public reflect::RefContext {
  public:
    bool objectRef(HandleId&, const std::string&, std::string& e) override {
        e = "clips cannot reference scene objects";
        return false;
    }
    bool componentRef(HandleId&, const std::string&, const reflect::TypeDesc&, std::string& e) override {
        e = "clips cannot reference scene objects";
        return false;
    }
    // A null pointer is the failure signal here, as a false result is for the two methods above.
    void* asset(const reflect::TypeDesc&, const std::string&, std::string& e) override {
        e = "clips cannot reference assets";
        return nullptr;
    }
};

// ---- ready-made clips

Track vec3Track(Property p, std::vector<std::pair<float, Vec3>> keys, Ease ease, bool relative) {
    // Keys must be passed in time order: nothing here sorts or checks them, and Track::evaluate
    // searches them as a sorted list. The fourth slot is unused by a Vec3 and is set to zero.
    Track t;
    t.property = p;
    t.type = ValueType::Vec3;
    t.ease = ease;
    t.relative = relative;
    for (auto& [time, v] : keys)
        t.keys.push_back({time, {v.x, v.y, v.z, 0}});
    return t;
}

// Like vec3Track, but with the value in the first slot only. No ease is set, so the track keeps
// its default one.
Track alphaTrack(std::vector<std::pair<float, float>> keys, bool relative) {
    Track t;
    t.property = Property::Alpha;
    t.type = ValueType::Float;
    t.relative = relative;
    for (auto& [time, v] : keys)
        t.keys.push_back({time, {v, 0, 0, 0}});
    return t;
}

// Builds the clips once, on the first call. The map is const and lives until the program exits, so
// pointers into it, as given out by builtinClip, stay valid. The std::less<> comparison allows a
// lookup by string_view without making a std::string.
const std::map<std::string, AnimationClip, std::less<>>& builtins() {
    static const std::map<std::string, AnimationClip, std::less<>> clips = [] {
        std::map<std::string, AnimationClip, std::less<>> m;
        const Vec3 one{1, 1, 1}, zero{0, 0, 0};
        m["barrier_open"].tracks = {
            vec3Track(Property::Rotation, {{0, zero}, {1, {0, 0, 80}}}, Ease::EaseInOut, true)};
        // Starts at the 80 where barrier_open ends and returns to zero, so the two clips join up
        // when both are applied to the same base rotation.
        m["barrier_close"].tracks = {
            vec3Track(Property::Rotation, {{0, {0, 0, 80}}, {1, zero}}, Ease::EaseInOut, true)};
        // Scale overshoots to 1.2 at 0.2 s and settles at 1 by 0.3 s, while alpha is already full
        // at 0.15 s. At 0.1 s the eased factor is 0.5, so the scale is 0.6.
        m["pop_in"].tracks = {
            vec3Track(Property::Scale, {{0, zero}, {0.2f, one * 1.2f}, {0.3f, one}}, Ease::EaseInOut, true),
            alphaTrack({{0, 0}, {0.15f, 1}}, true)};
        m["pop_out"].tracks = {
            vec3Track(Property::Scale, {{0, one}, {0.08f, one * 1.2f}, {0.25f, zero}}, Ease::EaseInOut, true),
            alphaTrack({{0, 1}, {0.25f, 0}}, true)};
        m["fade_in"].tracks = {alphaTrack({{0, 0}, {0.5f, 1}}, true)};
        m["fade_out"].tracks = {alphaTrack({{0, 1}, {0.5f, 0}}, true)};
        // The first and last keys are equal, so the loop restarts without a jump.
        m["pulse"].tracks = {
            vec3Track(Property::Scale, {{0, one}, {0.4f, one * 1.1f}, {0.8f, one}}, Ease::EaseInOut, true)};
        m["pulse"].loop = true;
        // A turn of 360 ends in the orientation it began with, which hides the restart. Linear
        // ease keeps the speed even; EaseInOut would slow down at each turn.
        m["spin"].tracks = {vec3Track(Property::Rotation, {{0, zero}, {1, {0, 360, 0}}}, Ease::Linear, true)};
        m["spin"].loop = true;
        return m;
    }();
    return clips;
}

} // namespace

// The number of value slots in use. Float, Int and Bool share the default of one.
int Track::components() const {
    switch (type) {
    case ValueType::Vec2:
        return 2;
    case ValueType::Vec3:
        return 3;
    case ValueType::Color:
        return 4;
    default:
        return 1;
    }
}

// Types with no meaningful in-between values. Track::evaluate holds the earlier key for them
// instead of blending.
bool Track::discrete() const {
    return type == ValueType::Bool || type == ValueType::Int;
}

// Samples the track at time t by finding the two keys around it and blending them. Times outside
// the keys give the first or last value, and a track with no keys gives zeros. Keys must be sorted
// by time. All four slots are written whatever the type.
void Track::evaluate(float t, float out[4]) const {
    if (keys.empty()) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    // This early return and the next one also guard the search below: with t strictly between the
    // first and last times, there is always a key after t and one before it.
    if (t <= keys.front().time) {
        std::copy(keys.front().value, keys.front().value + 4, out);
        return;
    }
    if (t >= keys.back().time) {
        std::copy(keys.back().value, keys.back().value + 4, out);
        return;
    }
    // The first key after t (keys are few; a binary search keeps long tracks cheap too).
    auto it =
        std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
    // Here a.time <= t < b.time. If two keys share a time, the search passes both, so the value
    // jumps to the later one at that moment.
    const Keyframe& b = *it;
    const Keyframe& a = *(it - 1);
    float span = b.time - a.time;
    float s = span > 0 ? (t - a.time) / span : 1;
    // A factor of 0 holds the value of key a until b is reached. The type is tested first, so Bool
    // and Int tracks ignore their ease, even a curve.
    if (discrete() || ease == Ease::Step)
        s = 0;
    else if (ease == Ease::EaseInOut)
        s = s * s * (3 - 2 * s);
    else if (ease == Ease::Curve)
        s = curve.evaluate(s);
    // The factor is not clamped, so a curve that leaves the range 0 to 1 carries the value past
    // its keys.
    for (int i = 0; i < 4; ++i)
        out[i] = a.value[i] + (b.value[i] - a.value[i]) * s;
}

// A positive length wins, even when keys or events lie beyond it. Otherwise the latest track end
// or event time counts: tracks ending at 0.3 s with an event at 0.5 s give 0.5. An empty clip
// gives 0.
float AnimationClip::duration() const {
    if (length > 0) return length;
    float end = 0;
    for (const Track& t : tracks)
        end = std::max(end, t.endTime());
    for (const AnimationEvent& e : events)
        end = std::max(end, e.time);
    return end;
}

// Moves the clip into shared ownership and points clip at that same object, so the pointer is
// valid as long as owned holds it. No name is set, which makes toJson write the clip out in full.
ClipRef ClipRef::make(AnimationClip inlineClip) {
    ClipRef r;
    r.owned = std::make_shared<const AnimationClip>(std::move(inlineClip));
    r.clip = r.owned.get();
    return r;
}

// Returns null for an unknown name. The caller does not own the result and must not delete it.
const AnimationClip* builtinClip(std::string_view name) {
    auto it = builtins().find(name);
    return it == builtins().end() ? nullptr : &it->second;
}

// The names come out in sorted order because the map is ordered by key.
std::vector<std::string> builtinClipNames() {
    std::vector<std::string> names;
    for (auto& [n, c] : builtins())
        names.push_back(n);
    return names;
}

// Parses into a local clip and moves it to out only when everything has passed, so a failure
// leaves out unchanged. ClipContext makes references to objects or assets fail.
bool clipFromJson(const reflect::Json& j, AnimationClip& out, std::string& error) {
    ClipContext ctx;
    AnimationClip clip;
    if (!reflect::recordFromJson(reflect::describe<AnimationClip>(), &clip, j, ctx, error)) return false;
    if (clip.length < 0 || !std::isfinite(clip.length)) {
        error = "length: must be 0 or more seconds";
        return false;
    }
    out = std::move(clip);
    return true;
}

} // namespace engine::anim

namespace engine::reflect {

using anim::Ease;
using anim::Property;

// Reads a track into a local and replaces v only on success. The property must be parsed before
// the keys, because it sets the type that parseValue needs.
bool Leaf<anim::Track>::fromJson(anim::Track& v, const Json& j, std::string& e) {
    if (!j.is_object()) {
        e = "expected a track {\"property\": ..., \"keys\": [[time, value], ...]}";
        return false;
    }
    anim::Track t;
    // Unknown names are refused, so a misspelt optional field such as "eas" is reported and not
    // silently ignored.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k != "path" && k != "property" && k != "keys" && k != "ease" && k != "relative") {
            e = fmt::format("a track has no field '{}' (path, property, keys, ease, relative)", k);
            return false;
        }
    }
    if (j.contains("path")) {
        if (!j["path"].is_string()) {
            e = "path: expected a child path such as \"Arm\" or \"Panel/Icon\"";
            return false;
        }
        t.path = j["path"].get<std::string>();
    }
    if (!j.contains("property") || !j["property"].is_string()) {
        e = "property: expected a name (position, rotation, scale, active, alpha, anchoredPosition or "
            "Component.field)";
        return false;
    }
    std::string pe;
    if (!anim::parseProperty(j["property"].get<std::string>(), t, pe)) {
        e = "property: " + pe;
        return false;
    }
    if (j.contains("relative")) {
        if (!j["relative"].is_boolean()) {
            e = "relative: expected true or false";
            return false;
        }
        t.relative = j["relative"].get<bool>();
    }
    // A string must be one of three ease names; any other JSON value is handed to the curve
    // reader. Without this field the track keeps its default ease.
    if (j.contains("ease")) {
        const Json& ej = j["ease"];
        if (ej.is_string() && ej.get<std::string>() == "linear")
            t.ease = Ease::Linear;
        else if (ej.is_string() && ej.get<std::string>() == "step")
            t.ease = Ease::Step;
        else if (ej.is_string() && ej.get<std::string>() == "easeInOut")
            t.ease = Ease::EaseInOut;
        else if (ej.is_string()) {
            e = fmt::format("ease: unknown ease '{}' (linear, step, easeInOut or a curve)",
                            ej.get<std::string>());
            return false;
        } else {
            std::string ce;
            if (!Leaf<AnimationCurve>::fromJson(t.curve, ej, ce)) {
                e = "ease: " + ce;
                return false;
            }
            t.ease = Ease::Curve;
        }
    }
    // At least one key is required, so a track loaded from JSON never takes the empty path in
    // Track::evaluate.
    if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty()) {
        e = "keys: expected a list of [time, value] keys";
        return false;
    }
    const Json& keys = j["keys"];
    for (size_t i = 0; i < keys.size(); ++i) {
        const Json& kj = keys[i];
        if (!kj.is_array() || kj.size() != 2 || !kj[0].is_number()) {
            e = fmt::format("keys[{}]: expected [time, value]", i);
            return false;
        }
        anim::Keyframe key;
        key.time = kj[0].get<float>();
        // The finite test matters as well as the sign: a number such as 1e39 is valid JSON but too
        // large for a float.
        if (!std::isfinite(key.time) || key.time < 0) {
            e = fmt::format("keys[{}]: time must be 0 or more seconds", i);
            return false;
        }
        // This keeps the order that the search in Track::evaluate relies on. Equal times are
        // allowed and make an instant jump: [1, 0] followed by [1, 5] switches from 0 to 5 at one
        // second.
        if (!t.keys.empty() && key.time < t.keys.back().time) {
            e = fmt::format("keys[{}]: keys must be in time order", i);
            return false;
        }
        std::string ve;
        if (!anim::parseValue(t, kj[1], key.value, ve)) {
            e = fmt::format("keys[{}]: {}", i, ve);
            return false;
        }
        t.keys.push_back(key);
    }
    v = std::move(t);
    return true;
}

// Writes the form that fromJson reads, leaving out an empty path, a linear ease and a false
// relative flag.
Json Leaf<anim::Track>::toJson(const anim::Track& v) {
    Json j = Json::object();
    if (!v.path.empty()) j["path"] = v.path;
    j["property"] =
        v.property == Property::Field ? v.component + "." + v.field : anim::propertyName(v.property);
    Json keys = Json::array();
    for (const anim::Keyframe& k : v.keys)
        keys.push_back(Json::array({k.time, anim::valueToJson(v, k.value)}));
    j["keys"] = keys;
    switch (v.ease) {
    // Linear is written as no ease at all, so Track's default ease has to stay linear for a clip
    // to survive saving and loading.
    case Ease::Linear:
        break;
    case Ease::Step:
        j["ease"] = "step";
        break;
    case Ease::EaseInOut:
        j["ease"] = "easeInOut";
        break;
    case Ease::Curve:
        j["ease"] = Leaf<AnimationCurve>::toJson(v.curve);
        break;
    }
    if (v.relative) j["relative"] = true;
    return j;
}

std::string Leaf<anim::Track>::toText(const anim::Track& v) {
    return toJson(v).dump();
}

// Follows the same pattern as the track reader: unknown names are refused, and v is replaced only
// after all checks pass.
bool Leaf<anim::AnimationEvent>::fromJson(anim::AnimationEvent& v, const Json& j, std::string& e) {
    if (!j.is_object()) {
        e = "expected an event {\"time\": seconds, \"call\": \"Method\"}";
        return false;
    }
    anim::AnimationEvent ev;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k != "time" && k != "call" && k != "arg") {
            e = fmt::format("an event has no field '{}' (time, call, arg)", k);
            return false;
        }
    }
    // The contains test must come first, since operator[] on a const Json requires the key to
    // exist.
    if (!j.contains("time") || !j["time"].is_number() || !std::isfinite(j["time"].get<float>()) ||
        j["time"].get<float>() < 0) {
        e = "time: expected 0 or more seconds";
        return false;
    }
    ev.time = j["time"].get<float>();
    if (!j.contains("call") || !j["call"].is_string() || j["call"].get<std::string>().empty()) {
        e = "call: expected the name of a method";
        return false;
    }
    ev.method = j["call"].get<std::string>();
    if (j.contains("arg")) {
        std::string ae;
        if (!anim::valueFromJson(j["arg"], ev.arg, ae)) {
            e = "arg: " + ae;
            return false;
        }
    }
    v = std::move(ev);
    return true;
}

// An empty argument is left out, so an event read with "arg": null is written without it.
Json Leaf<anim::AnimationEvent>::toJson(const anim::AnimationEvent& v) {
    Json j = {{"time", v.time}, {"call", v.method}};
    if (!std::holds_alternative<std::monostate>(v.arg)) j["arg"] = anim::valueToJson(v.arg);
    return j;
}

std::string Leaf<anim::AnimationEvent>::toText(const anim::AnimationEvent& v) {
    return toJson(v).dump();
}

namespace {
bool inlineClip(anim::ClipRef& v, const Json& j, std::string& e) {
    anim::AnimationClip clip;
    if (!anim::clipFromJson(j, clip, e)) return false;
    v = anim::ClipRef::make(std::move(clip));
    return true;
}
} // namespace

// Reads a reference without a RefContext, so a name can only mean a ready-made clip. Null clears
// the reference, and an object is parsed as an inline clip that the reference owns.
bool Leaf<anim::ClipRef>::fromJson(anim::ClipRef& v, const Json& j, std::string& e) {
    if (j.is_null()) {
        v = {};
        return true;
    }
    if (j.is_object()) return inlineClip(v, j, e);
    if (j.is_string()) {
        if (const anim::AnimationClip* c = anim::builtinClip(j.get<std::string>())) {
            // Points into the ready-made map without owning the clip, and keeps the name so that
            // toJson can write it back.
            v = anim::ClipRef(c, j.get<std::string>());
            return true;
        }
        e = fmt::format("no ready-made clip named '{}'", j.get<std::string>());
        return false;
    }
    e = "expected a clip: an asset name or an inline clip {\"tracks\": [...]}";
    return false;
}

// With a context, a non-empty string is looked up through ctx.asset and not directly among the
// ready-made clips. An empty string is turned into null and clears the reference; other values go
// to fromJson.
bool Leaf<anim::ClipRef>::fromJsonRefs(anim::ClipRef& v, const Json& j, RefContext& ctx, std::string& e) {
    if (!j.is_string() || j.get<std::string>().empty()) return fromJson(v, j.is_string() ? Json() : j, e);
    const std::string name = j.get<std::string>();
    void* a = ctx.asset(describe<anim::AnimationClip>(), name, e);
    if (!a) return false;
    // The cast relies on ctx.asset returning an object of the type described in the call. The
    // reference does not own it.
    v = anim::ClipRef(static_cast<const anim::AnimationClip*>(a), name);
    return true;
}

// A stored name is preferred; a clip without one is written out in full.
Json Leaf<anim::ClipRef>::toJson(const anim::ClipRef& v) {
    if (!v.clip) return nullptr;
    if (!v.name.empty()) return v.name;
    // The record writer takes a namer, but clip data holds no scene or asset references, so this
    // one just returns empty names.
    struct NoNames : RefNamer {
        std::string objectPath(HandleId) override { return {}; }
        std::string assetName(const void*) override { return {}; }
    } namer;
    return reflect::toJson(describe<anim::AnimationClip>(), v.clip, namer);
}

// Owned clips are written by toJson. For others the namer's current name comes first, and the name
// stored in the reference is used if the namer returns none.
Json Leaf<anim::ClipRef>::toJsonRefs(const anim::ClipRef& v, RefNamer& namer) {
    if (!v.clip) return nullptr;
    if (v.owned) return toJson(v);
    std::string name = namer.assetName(v.clip);
    return name.empty() ? Json(v.name) : Json(name);
}

// A short label for display: inline clips are not spelled out, so this text cannot be read back as
// a clip.
std::string Leaf<anim::ClipRef>::toText(const anim::ClipRef& v) {
    if (!v.clip) return "null";
    return v.owned ? std::string("<inline clip>") : v.name;
}

ENGINE_REFLECT_DEFINE_LEAF_DESC(anim::Track)
ENGINE_REFLECT_DEFINE_LEAF_DESC(anim::AnimationEvent)
ENGINE_REFLECT_DEFINE_LEAF_DESC(anim::ClipRef)

} // namespace engine::reflect
