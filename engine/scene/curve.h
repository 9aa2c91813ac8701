// A float-to-float curve of keyframes with tangents (cubic Hermite between keys,
// held at the first and last key's value outside their range).
//
// Scene data: "linear" (0,0)-(1,1), "easeInOut", "constant1", or
// {"keys": [[time, value, inTangent, outTangent], ...]} or [[time, value], ...]
// (missing tangents are the slopes to the neighbouring keys).
#pragma once

#include <engine/reflect/reflect.h>

#include <vector>

namespace engine {

struct CurveKey {
    float time = 0, value = 0, inTangent = 0, outTangent = 0;
    bool operator==(const CurveKey&) const = default;
};

class AnimationCurve {
  public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<CurveKey> keys) : mKeys(std::move(keys)) {}
    static AnimationCurve linear(float t0 = 0, float v0 = 0, float t1 = 1, float v1 = 1);
    static AnimationCurve easeInOut(float t0 = 0, float v0 = 0, float t1 = 1, float v1 = 1);

    // 0 for a curve without keys.
    float evaluate(float t) const;
    const std::vector<CurveKey>& keys() const { return mKeys; }
    bool empty() const { return mKeys.empty(); }
    bool operator==(const AnimationCurve&) const = default;

  private:
    std::vector<CurveKey> mKeys;
};

namespace reflect {
template <> struct Leaf<AnimationCurve> {
    static constexpr const char* name = "AnimationCurve";
    static bool fromJson(AnimationCurve& v, const Json& j, std::string& e);
    static Json toJson(const AnimationCurve& v);
    static std::string toText(const AnimationCurve& v);
};
ENGINE_REFLECT_LEAF_DESC(AnimationCurve);
} // namespace reflect

} // namespace engine
