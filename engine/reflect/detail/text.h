// Private to engine/reflect: the text and JSON helpers its files share.
#pragma once

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace engine::reflect::detail {

inline bool parseIntText(std::string_view s, int& out) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

// Outside text quoted in an error message, cut to a readable length.
inline std::string cutText(std::string_view s, size_t max = 60) {
    return s.size() <= max ? std::string(s) : std::string(s.substr(0, max)) + "...";
}

// Finite numbers only: from_chars also reads "nan" and "inf", which no field wants.
inline bool parseFloatText(std::string_view s, float& out) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    float v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || s.empty() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

inline bool parseDoubleText(std::string_view s, double& out) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || s.empty() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// A JSON number that is a whole number in int range (4294967297 or 1e20 is not one: a
// plain get<int>() would wrap or be undefined).
inline bool intFromJsonNumber(const nlohmann::json& j, int& out) {
    constexpr double kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    if (j.is_number_unsigned()) {
        auto u = j.get<std::uint64_t>();
        if (u > std::uint64_t(kMax)) return false;
        out = int(u);
        return true;
    }
    if (j.is_number_integer()) {
        auto i = j.get<std::int64_t>();
        if (i < std::int64_t(kMin) || i > std::int64_t(kMax)) return false;
        out = int(i);
        return true;
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        if (!std::isfinite(d) || d < kMin || d > kMax || d != std::floor(d)) return false;
        out = int(d);
        return true;
    }
    return false;
}

// A JSON number that fits a float (not NaN, not beyond float range).
inline bool floatFromJsonNumber(const nlohmann::json& j, float& out) {
    if (!j.is_number()) return false;
    double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) return false;
    out = float(d);
    return true;
}

inline bool parseBoolText(std::string_view s, bool& out) {
    if (s == "true" || s == "True" || s == "1")
        out = true;
    else if (s == "false" || s == "False" || s == "0")
        out = false;
    else
        return false;
    return true;
}

inline std::string floatText(double v) {
    return fmt::format("{}", v);
}

inline const char* jsonTypeName(const nlohmann::json& j) {
    return j.type_name();
}

} // namespace engine::reflect::detail
