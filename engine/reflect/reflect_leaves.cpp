// Reflection: the built-in leaf types (bool, numbers, strings, vectors, rotations, colours).
#include <engine/reflect/detail/text.h>
#include <engine/reflect/reflect.h>

#include <fmt/format.h>

#include <charconv>
#include <cstring>
#include <map>

namespace engine::reflect {

using namespace detail;

// ---------------------------------------------------------------- built-in leaves

bool Leaf<bool>::fromJson(bool& v, const Json& j, std::string& e) {
    // Only a JSON true or false passes; 0, 1 and "true" are type errors, and v keeps its old
    // value.
    if (!j.is_boolean()) {
        e = fmt::format("expected true or false, got {}", jsonTypeName(j));
        return false;
    }
    v = j.get<bool>();
    return true;
}
Json Leaf<bool>::toJson(const bool& v) {
    return v;
}
std::string Leaf<bool>::toText(const bool& v) {
    return v ? "true" : "false";
}
bool Leaf<bool>::fromText(bool& v, std::string_view s, std::string& e) {
    if (parseBoolText(s, v)) return true;
    e = fmt::format("expected true or false, got '{}'", s);
    return false;
}

bool Leaf<int>::fromJson(int& v, const Json& j, std::string& e) {
    if (intFromJsonNumber(j, v)) return true;
    // The message depends on why the value failed: 3000000000 is a number but does not fit an int,
    // so it gets the allowed range, while "3" is reported by its JSON type.
    e = j.is_number()
            ? fmt::format("expected a whole number from {} to {}, got {}", std::numeric_limits<int>::min(),
                          std::numeric_limits<int>::max(), j.dump())
            : fmt::format("expected a whole number, got {}", jsonTypeName(j));
    return false;
}
Json Leaf<int>::toJson(const int& v) {
    return v;
}
std::string Leaf<int>::toText(const int& v) {
    return std::to_string(v);
}
bool Leaf<int>::fromText(int& v, std::string_view s, std::string& e) {
    if (parseIntText(s, v)) return true;
    e = fmt::format("expected a whole number, got '{}'", s);
    return false;
}

bool Leaf<float>::fromJson(float& v, const Json& j, std::string& e) {
    // The type is tested first so that a string and a number too large for a float, such as 1e300,
    // get different messages.
    if (!j.is_number()) {
        e = fmt::format("expected a number, got {}", jsonTypeName(j));
        return false;
    }
    if (!floatFromJsonNumber(j, v)) {
        e = fmt::format("expected a finite number in float range, got {}", j.dump());
        return false;
    }
    return true;
}
Json Leaf<float>::toJson(const float& v) {
    // Json stores floating point as double, so 0.1f is written as 0.10000000149011612; narrowing
    // that back to float gives the same value.
    return v;
}
std::string Leaf<float>::toText(const float& v) {
    return floatText(v);
}
bool Leaf<float>::fromText(float& v, std::string_view s, std::string& e) {
    if (parseFloatText(s, v)) return true;
    e = fmt::format("expected a number, got '{}'", s);
    return false;
}

bool Leaf<double>::fromJson(double& v, const Json& j, std::string& e) {
    // The order matters: get<double>() throws on a value that is not a number, so is_number must
    // come first. Integers are accepted too, and beyond 2^53 they may be rounded.
    if (!j.is_number() || !std::isfinite(j.get<double>())) {
        e = fmt::format("expected a finite number, got {}", j.is_number() ? j.dump() : jsonTypeName(j));
        return false;
    }
    v = j.get<double>();
    return true;
}
Json Leaf<double>::toJson(const double& v) {
    return v;
}
std::string Leaf<double>::toText(const double& v) {
    return floatText(v);
}
bool Leaf<double>::fromText(double& v, std::string_view s, std::string& e) {
    if (parseDoubleText(s, v)) return true;
    e = fmt::format("expected a number, got '{}'", s);
    return false;
}

bool Leaf<std::string>::fromJson(std::string& v, const Json& j, std::string& e) {
    if (!j.is_string()) {
        e = fmt::format("expected a string, got {}", jsonTypeName(j));
        return false;
    }
    v = j.get<std::string>();
    return true;
}
Json Leaf<std::string>::toJson(const std::string& v) {
    return v;
}
std::string Leaf<std::string>::toText(const std::string& v) {
    return v;
}
bool Leaf<std::string>::fromText(std::string& v, std::string_view s, std::string&) {
    // Takes the text exactly as given, with quotes and spaces kept, so this conversion has no
    // failure case and leaves the error string alone.
    v = std::string(s);
    return true;
}

namespace {

template <size_t N>
bool floatsFromJson(float (&out)[N], const Json& j, const char* what, std::string& e, size_t minCount = N) {
    // Sizes from minCount to N pass. Slots past j.size() keep what the caller put there, so a
    // caller that allows fewer numbers must preset them or not read them.
    if (!j.is_array() || j.size() < minCount || j.size() > N) {
        e = fmt::format("expected {} as an array of {} numbers", what, N);
        return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        // Elements before a bad one are already written to out. The callers therefore read into a
        // local array and assign the real value only after success.
        if (!floatFromJsonNumber(j[i], out[i])) {
            e = fmt::format("expected {} as an array of {} finite numbers", what, N);
            return false;
        }
    }
    return true;
}

// Parses "(1, 2, 3)", "1 2 3" or "1,2,3".
template <size_t N> bool floatsFromText(float (&out)[N], std::string_view s, size_t minCount = N) {
    // Works on a copy because brackets and commas are overwritten with spaces: "(1, 2, 3)" becomes
    // " 1  2  3 ". Brackets need not match, and a space is the only separator the loop knows, so a
    // tab stays inside its token.
    std::string t(s);
    for (char& c : t)
        if (c == '(' || c == ')' || c == ',' || c == '[' || c == ']') c = ' ';
    size_t count = 0, pos = 0;
    while (pos < t.size()) {
        while (pos < t.size() && t[pos] == ' ')
            ++pos;
        // Only spaces were left, as after the 3 in " 1  2  3 "; going on would hand an empty token
        // to parseFloatText.
        if (pos >= t.size()) break;
        size_t end = t.find(' ', pos);
        if (end == std::string::npos) end = t.size();
        // The count is tested before out[count] is touched, so a fourth number for a three-element
        // array fails instead of writing past the end.
        if (count >= N || !parseFloatText(std::string_view(t).substr(pos, end - pos), out[count]))
            return false;
        ++count;
        pos = end;
    }
    // Too many numbers were refused in the loop, so with the default minCount this means exactly
    // N. Empty text gives a count of 0 and fails.
    return count >= minCount;
}

} // namespace

bool Leaf<Vec2>::fromJson(Vec2& v, const Json& j, std::string& e) {
    float f[2];
    if (!floatsFromJson(f, j, "a 2-vector", e)) return false;
    v = {f[0], f[1]};
    return true;
}
Json Leaf<Vec2>::toJson(const Vec2& v) {
    return Json::array({v.x, v.y});
}
std::string Leaf<Vec2>::toText(const Vec2& v) {
    // The brackets and commas are ones floatsFromText turns into spaces, so fromText can split
    // this form again.
    return fmt::format("({}, {})", v.x, v.y);
}
bool Leaf<Vec2>::fromText(Vec2& v, std::string_view s, std::string& e) {
    float f[2];
    if (!floatsFromText(f, s)) {
        e = fmt::format("expected two numbers, got '{}'", s);
        return false;
    }
    v = {f[0], f[1]};
    return true;
}

bool Leaf<Vec3>::fromJson(Vec3& v, const Json& j, std::string& e) {
    float f[3];
    if (!floatsFromJson(f, j, "a 3-vector", e)) return false;
    v = {f[0], f[1], f[2]};
    return true;
}
Json Leaf<Vec3>::toJson(const Vec3& v) {
    return Json::array({v.x, v.y, v.z});
}
std::string Leaf<Vec3>::toText(const Vec3& v) {
    return fmt::format("({}, {}, {})", v.x, v.y, v.z);
}
bool Leaf<Vec3>::fromText(Vec3& v, std::string_view s, std::string& e) {
    float f[3];
    if (!floatsFromText(f, s)) {
        e = fmt::format("expected three numbers, got '{}'", s);
        return false;
    }
    v = {f[0], f[1], f[2]};
    return true;
}

bool Leaf<Vec4>::fromJson(Vec4& v, const Json& j, std::string& e) {
    float f[4];
    if (!floatsFromJson(f, j, "a 4-vector", e)) return false;
    v = {f[0], f[1], f[2], f[3]};
    return true;
}
Json Leaf<Vec4>::toJson(const Vec4& v) {
    return Json::array({v.x, v.y, v.z, v.w});
}
std::string Leaf<Vec4>::toText(const Vec4& v) {
    return fmt::format("({}, {}, {}, {})", v.x, v.y, v.z, v.w);
}
bool Leaf<Vec4>::fromText(Vec4& v, std::string_view s, std::string& e) {
    float f[4];
    if (!floatsFromText(f, s)) {
        e = fmt::format("expected four numbers, got '{}'", s);
        return false;
    }
    v = {f[0], f[1], f[2], f[3]};
    return true;
}

// Rotations are authored as Euler angles in degrees [x, y, z] (or a raw quaternion [x, y, z, w]).
bool Leaf<Quat>::fromJson(Quat& v, const Json& j, std::string& e) {
    float f[4];
    // Three or four numbers pass. With three, f[3] stays uninitialised, so the next line must
    // choose by j.size() before reading it.
    if (!floatsFromJson(f, j, "a rotation (Euler degrees [x, y, z])", e, 3)) return false;
    // [0, 90, 0] goes through Quat::euler, while [0, 0, 0, 2] is taken as a quaternion and scaled
    // to unit length, giving [0, 0, 0, 1].
    v = j.size() == 3 ? Quat::euler(f[0], f[1], f[2]) : Quat{f[0], f[1], f[2], f[3]}.normalized();
    return true;
}
Json Leaf<Quat>::toJson(const Quat& v) {
    // Always written as three angles, so a rotation read from four numbers is saved in the Euler
    // form and takes that branch when loaded again.
    Vec3 a = v.eulerAngles();
    return Json::array({a.x, a.y, a.z});
}
std::string Leaf<Quat>::toText(const Quat& v) {
    Vec3 a = v.eulerAngles();
    return fmt::format("({}, {}, {})", a.x, a.y, a.z);
}
bool Leaf<Quat>::fromText(Quat& v, std::string_view s, std::string& e) {
    float f[3];
    // Unlike fromJson, text has no quaternion form: a fourth number makes floatsFromText fail.
    if (!floatsFromText(f, s)) {
        e = fmt::format("expected three Euler angles, got '{}'", s);
        return false;
    }
    v = Quat::euler(f[0], f[1], f[2]);
    return true;
}

namespace {
bool colorFromHex(std::string_view s, Color& c) {
    // The lengths are the '#' plus six or eight digits. The empty test must precede s[0].
    if (s.empty() || s[0] != '#' || (s.size() != 7 && s.size() != 9)) return false;
    uint32_t v = 0;
    auto [p, ec] = std::from_chars(s.data() + 1, s.data() + s.size(), v, 16);
    // from_chars stops at the first character that is not a hex digit, so "#12345G" parses in
    // part; comparing p with the end refuses it. Eight digits just fit the 32 bits of v.
    if (ec != std::errc() || p != s.data() + s.size()) return false;
    if (s.size() == 7)
        c = Color::hex(v);
    else
        c = Color::hex(v >> 8, float(v & 0xff) / 255.0f);
    return true;
}
} // namespace

// Colours are "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] with components 0..1.
bool Leaf<Color>::fromJson(Color& v, const Json& j, std::string& e) {
    // A string is either a valid hex colour or an error; it is not tried as a list of numbers, as
    // fromText does.
    if (j.is_string()) {
        if (colorFromHex(j.get<std::string>(), v)) return true;
        e = fmt::format("expected a colour \"#RRGGBB\", got \"{}\"", j.get<std::string>());
        return false;
    }
    // The preset 1 in the last slot is the alpha of a three-number colour: [1, 0, 0] becomes (1,
    // 0, 0, 1).
    float f[4] = {1, 1, 1, 1};
    if (!floatsFromJson(f, j, "a colour ([r, g, b, a] or \"#RRGGBB\")", e, 3)) return false;
    v = {f[0], f[1], f[2], f[3]};
    return true;
}
Json Leaf<Color>::toJson(const Color& v) {
    return Json::array({v.r, v.g, v.b, v.a});
}
std::string Leaf<Color>::toText(const Color& v) {
    return fmt::format("({}, {}, {}, {})", v.r, v.g, v.b, v.a);
}
bool Leaf<Color>::fromText(Color& v, std::string_view s, std::string& e) {
    // colorFromHex leaves v alone when it fails, so the text can still be tried as three or four
    // numbers.
    if (colorFromHex(s, v)) return true;
    float f[4] = {1, 1, 1, 1};
    if (!floatsFromText(f, s, 3)) {
        e = fmt::format("expected a colour, got '{}'", s);
        return false;
    }
    v = {f[0], f[1], f[2], f[3]};
    return true;
}

// The header declares these specialisations, so each needs one definition here; a leaf declared
// there without one fails at link time. The static inside each gives the type a single descriptor
// address, which other descriptors keep as their element or field type.
ENGINE_REFLECT_DEFINE_LEAF_DESC(bool)
ENGINE_REFLECT_DEFINE_LEAF_DESC(int)
ENGINE_REFLECT_DEFINE_LEAF_DESC(float)
ENGINE_REFLECT_DEFINE_LEAF_DESC(double)
ENGINE_REFLECT_DEFINE_LEAF_DESC(std::string)
ENGINE_REFLECT_DEFINE_LEAF_DESC(Vec2)
ENGINE_REFLECT_DEFINE_LEAF_DESC(Vec3)
ENGINE_REFLECT_DEFINE_LEAF_DESC(Vec4)
ENGINE_REFLECT_DEFINE_LEAF_DESC(Quat)
ENGINE_REFLECT_DEFINE_LEAF_DESC(Color)

} // namespace engine::reflect
