// Private to engine/reflect: the text and JSON helpers its files share.
#pragma once

#include <engine/reflect/reflect.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <string>
#include <string_view>

namespace engine::reflect::detail {

inline bool parseIntText(std::string_view s, int& out) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

inline bool parseFloatText(std::string_view s, float& out) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

inline bool parseDoubleText(std::string_view s, double& out) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

inline bool parseBoolText(std::string_view s, bool& out) {
    if (s == "true" || s == "True" || s == "1") out = true;
    else if (s == "false" || s == "False" || s == "0") out = false;
    else return false;
    return true;
}

inline std::string floatText(double v) { return fmt::format("{}", v); }

inline const char* jsonTypeName(const Json& j) { return j.type_name(); }

}  // namespace engine::reflect::detail
