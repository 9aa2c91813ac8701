/*
 * Evaluates keyframed curves and converts them to and from JSON. Reading accepts a preset name or
 * a list of keys and works out missing tangents before it builds the curve; evaluation blends the
 * two keys around the requested time. The search for that pair needs keys in time order: reading
 * enforces this, while code that builds a curve directly must see to it itself.
 */
#include <engine/scene/curve.h>

#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>

namespace engine {

AnimationCurve AnimationCurve::linear(float t0, float v0, float t1, float v1) {
    // Equal times would divide by zero, so they get a flat slope. From (0, 2) to (4, 10) the slope
    // is 8 / 4 = 2, and using it at both ends makes the cubic a straight line.
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::easeInOut(float t0, float v0, float t1, float v1) {
    // Zero tangents flatten both ends. With the default range, a quarter of the way in gives
    // 0.15625 rather than 0.25.
    return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

float AnimationCurve::evaluate(float t) const {
    if (mKeys.empty()) return 0;
    if (t <= mKeys.front().time) return mKeys.front().value;
    if (t >= mKeys.back().time) return mKeys.back().value;
    size_t i = 1;
    // Stops at the first key at or after t. With keys at 0, 1, 1 and 2, t = 1 ends on the first of
    // the pair, while any later time starts from the second, which makes a jump.
    while (i < mKeys.size() && mKeys[i].time < t)
        ++i;
    const CurveKey& a = mKeys[i - 1];
    const CurveKey& b = mKeys[i];
    float dt = b.time - a.time;
    if (dt <= 0) return b.value;
    float s = (t - a.time) / dt;
    // Must precede the blend, where an infinite tangent would make the sum infinite or not a
    // number.
    if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value; // stepped key
    float s2 = s * s, s3 = s2 * s;
    // Cubic Hermite weights. Tangents are slopes per unit of time while s runs from 0 to 1, hence
    // the factor dt below. At s = 0.5 the values weigh 0.5 each and the tangents 0.125 and -0.125.
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

namespace reflect {

bool Leaf<AnimationCurve>::fromJson(AnimationCurve& v, const Json& j, std::string& e) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (s == "linear")
            v = AnimationCurve::linear();
        else if (s == "easeInOut")
            v = AnimationCurve::easeInOut();
        else if (s == "constant1")
            v = AnimationCurve({{0, 1, 0, 0}, {1, 1, 0, 0}});
        else {
            e = fmt::format("unknown curve '{}' (linear, easeInOut, constant1 or a list of keys)", s);
            return false;
        }
        return true;
    }
    const Json* keys = &j;
    // The object form is what toJson() writes; a bare list is read the same way.
    if (j.is_object() && j.contains("keys")) keys = &j["keys"];
    if (keys->is_array() && keys->empty()) {
        v = AnimationCurve();
        return true;
    }
    if (!keys->is_array()) {
        e = "expected a curve: a name or a list of [time, value(, inTangent, outTangent)] keys";
        return false;
    }
    std::vector<CurveKey> out;
    std::vector<bool> hasTangents;
    for (const Json& k : *keys) {
        if (!k.is_array() || (k.size() != 2 && k.size() != 4)) {
            e = "each curve key is [time, value] or [time, value, inTangent, outTangent]";
            return false;
        }
        for (const Json& n : k)
            if (!n.is_number()) {
                e = "curve keys hold numbers";
                return false;
            }
        CurveKey key{k[0].get<float>(), k[1].get<float>(), 0, 0};
        if (k.size() == 4) {
            key.inTangent = k[2].get<float>();
            key.outTangent = k[3].get<float>();
        }
        // Equal times are allowed, which is how a curve jumps at one moment.
        if (!out.empty() && key.time < out.back().time) {
            e = "curve keys must be in time order";
            return false;
        }
        out.push_back(key);
        // Kept apart from the key because a tangent of 0 is a valid authored value and cannot mark
        // a missing one.
        hasTangents.push_back(k.size() == 4);
    }
    for (size_t i = 0; i < out.size(); ++i) {
        if (hasTangents[i]) continue;
        // Slopes toward the neighbours: a two-key curve without tangents is a straight line.
        size_t a = i > 0 ? i - 1 : i, b = i + 1 < out.size() ? i + 1 : i;
        float dt = out[b].time - out[a].time;
        // An end key uses itself as the absent neighbour, giving a one-sided slope. Keys (0, 0),
        // (1, 2), (3, 3) get slopes 2, 1 and 0.5.
        float slope = dt > 0 ? (out[b].value - out[a].value) / dt : 0;
        out[i].inTangent = out[i].outTangent = slope;
    }
    v = AnimationCurve(std::move(out));
    return true;
}

Json Leaf<AnimationCurve>::toJson(const AnimationCurve& v) {
    Json keys = Json::array();
    // Writes all four numbers for each key, so slopes worked out while reading become explicit
    // tangents.
    for (const CurveKey& k : v.keys())
        keys.push_back(Json::array({k.time, k.value, k.inTangent, k.outTangent}));
    return Json{{"keys", keys}};
}

std::string Leaf<AnimationCurve>::toText(const AnimationCurve& v) {
    return toJson(v).dump();
}

ENGINE_REFLECT_DEFINE_LEAF_DESC(AnimationCurve)

} // namespace reflect
} // namespace engine
