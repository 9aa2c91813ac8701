#include <engine/reflect/reflect.h>

#include <fmt/format.h>

#include <charconv>
#include <cstring>
#include <map>

namespace engine::reflect {

// ---------------------------------------------------------------- values

const char* argKindName(ArgKind k) {
    switch (k) {
    case ArgKind::None: return "none";
    case ArgKind::Bool: return "bool";
    case ArgKind::Int: return "int";
    case ArgKind::Float: return "float";
    case ArgKind::String: return "string";
    }
    return "?";
}

namespace {

bool parseIntText(std::string_view s, int& out) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

bool parseFloatText(std::string_view s, float& out) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

bool parseDoubleText(std::string_view s, double& out) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

bool parseBoolText(std::string_view s, bool& out) {
    if (s == "true" || s == "True" || s == "1") out = true;
    else if (s == "false" || s == "False" || s == "0") out = false;
    else return false;
    return true;
}

std::string floatText(double v) { return fmt::format("{}", v); }

const char* jsonTypeName(const Json& j) { return j.type_name(); }

}  // namespace

bool parseArg(ArgKind k, std::string_view text, Value& out) {
    switch (k) {
    case ArgKind::None: out = std::monostate{}; return text.empty();
    case ArgKind::Bool: {
        bool b;
        if (!parseBoolText(text, b)) return false;
        out = b;
        return true;
    }
    case ArgKind::Int: {
        int i;
        if (!parseIntText(text, i)) return false;
        out = i;
        return true;
    }
    case ArgKind::Float: {
        float f;
        if (!parseFloatText(text, f)) return false;
        out = f;
        return true;
    }
    case ArgKind::String: out = std::string(text); return true;
    }
    return false;
}

bool argFromJson(ArgKind k, const Json& j, Value& out) {
    switch (k) {
    case ArgKind::None: out = std::monostate{}; return j.is_null();
    case ArgKind::Bool:
        if (!j.is_boolean()) return false;
        out = j.get<bool>();
        return true;
    case ArgKind::Int:
        if (!j.is_number_integer()) return false;
        out = j.get<int>();
        return true;
    case ArgKind::Float:
        if (!j.is_number()) return false;
        out = j.get<float>();
        return true;
    case ArgKind::String:
        if (!j.is_string()) return false;
        out = j.get<std::string>();
        return true;
    }
    return false;
}

std::string valueToText(const Value& v) {
    struct V {
        std::string operator()(std::monostate) const { return ""; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(float f) const { return floatText(f); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(V{}, v);
}

// ---------------------------------------------------------------- descriptors

const FieldDesc* TypeDesc::findField(std::string_view n, void*& owner) const {
    for (const TypeDesc* t = this; t; t = t->base) {
        for (const FieldDesc& f : t->fields)
            if (f.name == n) return &f;
        if (!t->base) break;
        if (owner) owner = t->toBase(owner);
    }
    return nullptr;
}

const FieldDesc* TypeDesc::findField(std::string_view n) const {
    void* none = nullptr;
    return findField(n, none);
}

const MethodDesc* TypeDesc::findMethod(std::string_view n, void*& owner) const {
    for (const TypeDesc* t = this; t; t = t->base) {
        for (const MethodDesc& m : t->methods)
            if (m.name == n) return &m;
        if (!t->base) break;
        if (owner) owner = t->toBase(owner);
    }
    return nullptr;
}

const MethodDesc* TypeDesc::findMethod(std::string_view n) const {
    void* none = nullptr;
    return findMethod(n, none);
}

void TypeDesc::forEachField(void* owner, const std::function<void(const FieldDesc&, void*)>& fn) const {
    if (base) base->forEachField(owner ? toBase(owner) : nullptr, fn);
    for (const FieldDesc& f : fields) fn(f, owner);
}

namespace {
const TypeDesc* gObjectType = nullptr;
DynamicTypeFn gDynamicType;

std::map<std::string, const TypeDesc*, std::less<>>& names() {
    static std::map<std::string, const TypeDesc*, std::less<>> m;
    return m;
}
}  // namespace

bool isObjectType(const TypeDesc& d) { return &d == gObjectType; }
void setObjectType(const TypeDesc* d) { gObjectType = d; }

Kind refKind(const TypeDesc& d) {
    if (d.kind == Kind::ComponentRef && d.target && isObjectType(d.target())) return Kind::ObjectRef;
    return d.kind;
}

void registerName(const TypeDesc& d) { names()[d.name] = &d; }

const TypeDesc* findType(std::string_view n) {
    auto it = names().find(n);
    return it == names().end() ? nullptr : it->second;
}

std::vector<const TypeDesc*> allTypes() {
    std::vector<const TypeDesc*> v;
    for (auto& [n, d] : names()) v.push_back(d);
    return v;
}

void setDynamicTypeResolver(DynamicTypeFn fn) { gDynamicType = std::move(fn); }

std::pair<const TypeDesc*, void*> dynamicType(HandleOwner* owner) {
    if (!owner || !gDynamicType) return {nullptr, nullptr};
    return gDynamicType(owner);
}

// ---------------------------------------------------------------- built-in leaves

bool Leaf<bool>::fromJson(bool& v, const Json& j, std::string& e) {
    if (!j.is_boolean()) {
        e = fmt::format("expected true or false, got {}", jsonTypeName(j));
        return false;
    }
    v = j.get<bool>();
    return true;
}
Json Leaf<bool>::toJson(const bool& v) { return v; }
std::string Leaf<bool>::toText(const bool& v) { return v ? "true" : "false"; }
bool Leaf<bool>::fromText(bool& v, std::string_view s, std::string& e) {
    if (parseBoolText(s, v)) return true;
    e = fmt::format("expected true or false, got '{}'", s);
    return false;
}

bool Leaf<int>::fromJson(int& v, const Json& j, std::string& e) {
    if (j.is_number_integer()) {
        v = j.get<int>();
        return true;
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        if (d == double(int(d))) {
            v = int(d);
            return true;
        }
    }
    e = fmt::format("expected a whole number, got {}", j.is_number() ? j.dump() : jsonTypeName(j));
    return false;
}
Json Leaf<int>::toJson(const int& v) { return v; }
std::string Leaf<int>::toText(const int& v) { return std::to_string(v); }
bool Leaf<int>::fromText(int& v, std::string_view s, std::string& e) {
    if (parseIntText(s, v)) return true;
    e = fmt::format("expected a whole number, got '{}'", s);
    return false;
}

bool Leaf<float>::fromJson(float& v, const Json& j, std::string& e) {
    if (!j.is_number()) {
        e = fmt::format("expected a number, got {}", jsonTypeName(j));
        return false;
    }
    v = j.get<float>();
    return true;
}
Json Leaf<float>::toJson(const float& v) { return v; }
std::string Leaf<float>::toText(const float& v) { return floatText(v); }
bool Leaf<float>::fromText(float& v, std::string_view s, std::string& e) {
    if (parseFloatText(s, v)) return true;
    e = fmt::format("expected a number, got '{}'", s);
    return false;
}

bool Leaf<double>::fromJson(double& v, const Json& j, std::string& e) {
    if (!j.is_number()) {
        e = fmt::format("expected a number, got {}", jsonTypeName(j));
        return false;
    }
    v = j.get<double>();
    return true;
}
Json Leaf<double>::toJson(const double& v) { return v; }
std::string Leaf<double>::toText(const double& v) { return floatText(v); }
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
Json Leaf<std::string>::toJson(const std::string& v) { return v; }
std::string Leaf<std::string>::toText(const std::string& v) { return v; }
bool Leaf<std::string>::fromText(std::string& v, std::string_view s, std::string&) {
    v = std::string(s);
    return true;
}

namespace {

template <size_t N>
bool floatsFromJson(float (&out)[N], const Json& j, const char* what, std::string& e, size_t minCount = N) {
    if (!j.is_array() || j.size() < minCount || j.size() > N) {
        e = fmt::format("expected {} as an array of {} numbers", what, N);
        return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            e = fmt::format("expected {} as an array of {} numbers", what, N);
            return false;
        }
        out[i] = j[i].get<float>();
    }
    return true;
}

// Parses "(1, 2, 3)", "1 2 3" or "1,2,3".
template <size_t N>
bool floatsFromText(float (&out)[N], std::string_view s, size_t minCount = N) {
    std::string t(s);
    for (char& c : t)
        if (c == '(' || c == ')' || c == ',' || c == '[' || c == ']') c = ' ';
    size_t count = 0, pos = 0;
    while (pos < t.size()) {
        while (pos < t.size() && t[pos] == ' ') ++pos;
        if (pos >= t.size()) break;
        size_t end = t.find(' ', pos);
        if (end == std::string::npos) end = t.size();
        if (count >= N || !parseFloatText(std::string_view(t).substr(pos, end - pos), out[count])) return false;
        ++count;
        pos = end;
    }
    return count >= minCount;
}

}  // namespace

bool Leaf<Vec2>::fromJson(Vec2& v, const Json& j, std::string& e) {
    float f[2];
    if (!floatsFromJson(f, j, "a 2-vector", e)) return false;
    v = {f[0], f[1]};
    return true;
}
Json Leaf<Vec2>::toJson(const Vec2& v) { return Json::array({v.x, v.y}); }
std::string Leaf<Vec2>::toText(const Vec2& v) { return fmt::format("({}, {})", v.x, v.y); }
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
Json Leaf<Vec3>::toJson(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
std::string Leaf<Vec3>::toText(const Vec3& v) { return fmt::format("({}, {}, {})", v.x, v.y, v.z); }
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
Json Leaf<Vec4>::toJson(const Vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
std::string Leaf<Vec4>::toText(const Vec4& v) { return fmt::format("({}, {}, {}, {})", v.x, v.y, v.z, v.w); }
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
    if (!floatsFromJson(f, j, "a rotation (Euler degrees [x, y, z])", e, 3)) return false;
    v = j.size() == 3 ? Quat::euler(f[0], f[1], f[2]) : Quat{f[0], f[1], f[2], f[3]}.normalized();
    return true;
}
Json Leaf<Quat>::toJson(const Quat& v) {
    Vec3 a = v.eulerAngles();
    return Json::array({a.x, a.y, a.z});
}
std::string Leaf<Quat>::toText(const Quat& v) {
    Vec3 a = v.eulerAngles();
    return fmt::format("({}, {}, {})", a.x, a.y, a.z);
}
bool Leaf<Quat>::fromText(Quat& v, std::string_view s, std::string& e) {
    float f[3];
    if (!floatsFromText(f, s)) {
        e = fmt::format("expected three Euler angles, got '{}'", s);
        return false;
    }
    v = Quat::euler(f[0], f[1], f[2]);
    return true;
}

namespace {
bool colorFromHex(std::string_view s, Color& c) {
    if (s.empty() || s[0] != '#' || (s.size() != 7 && s.size() != 9)) return false;
    uint32_t v = 0;
    auto [p, ec] = std::from_chars(s.data() + 1, s.data() + s.size(), v, 16);
    if (ec != std::errc() || p != s.data() + s.size()) return false;
    if (s.size() == 7) c = Color::hex(v);
    else c = Color::hex(v >> 8, float(v & 0xff) / 255.0f);
    return true;
}
}  // namespace

// Colours are "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] with components 0..1.
bool Leaf<Color>::fromJson(Color& v, const Json& j, std::string& e) {
    if (j.is_string()) {
        if (colorFromHex(j.get<std::string>(), v)) return true;
        e = fmt::format("expected a colour \"#RRGGBB\", got \"{}\"", j.get<std::string>());
        return false;
    }
    float f[4] = {1, 1, 1, 1};
    if (!floatsFromJson(f, j, "a colour ([r, g, b, a] or \"#RRGGBB\")", e, 3)) return false;
    v = {f[0], f[1], f[2], f[3]};
    return true;
}
Json Leaf<Color>::toJson(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }
std::string Leaf<Color>::toText(const Color& v) { return fmt::format("({}, {}, {}, {})", v.r, v.g, v.b, v.a); }
bool Leaf<Color>::fromText(Color& v, std::string_view s, std::string& e) {
    if (colorFromHex(s, v)) return true;
    float f[4] = {1, 1, 1, 1};
    if (!floatsFromText(f, s, 3)) {
        e = fmt::format("expected a colour, got '{}'", s);
        return false;
    }
    v = {f[0], f[1], f[2], f[3]};
    return true;
}

// ---------------------------------------------------------------- operations

namespace {

int readEnum(const TypeDesc& d, const void* p) {
    switch (d.enumSize) {
    case 1: return *static_cast<const int8_t*>(p);
    case 2: return *static_cast<const int16_t*>(p);
    case 8: return int(*static_cast<const int64_t*>(p));
    default: return *static_cast<const int32_t*>(p);
    }
}

void writeEnum(const TypeDesc& d, void* p, int v) {
    switch (d.enumSize) {
    case 1: *static_cast<int8_t*>(p) = int8_t(v); break;
    case 2: *static_cast<int16_t*>(p) = int16_t(v); break;
    case 8: *static_cast<int64_t*>(p) = v; break;
    default: *static_cast<int32_t*>(p) = v; break;
    }
}

bool enumFromName(const TypeDesc& d, std::string_view name, int& out) {
    for (auto& [n, v] : d.enumValues)
        if (n == name) {
            out = v;
            return true;
        }
    return false;
}

std::string enumNames(const TypeDesc& d) {
    std::string s;
    for (auto& [n, v] : d.enumValues) s += (s.empty() ? "" : ", ") + n;
    return s;
}

}  // namespace

namespace {

// Fills a value; on failure `path` holds where inside the value ("a.b[2]") and `msg` what.
bool fromJsonImpl(const TypeDesc& d, void* p, const Json& j, RefContext& ctx, std::string& path, std::string& msg);

bool recordFromJsonImpl(const TypeDesc& d, void* p, const Json& j, RefContext& ctx, std::string& path,
                        std::string& msg, const std::vector<std::string>& ignoredKeys) {
    if (!j.is_object()) {
        msg = fmt::format("expected an object ({}), got {}", d.name, jsonTypeName(j));
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        bool ignored = false;
        for (const auto& k : ignoredKeys) ignored |= (k == key);
        if (ignored) continue;
        void* owner = p;
        const FieldDesc* f = d.findField(key, owner);
        if (!f) {
            path = key;
            msg = fmt::format("{} has no field '{}'", d.name, key);
            return false;
        }
        std::string sub;
        if (!fromJsonImpl(*f->type, f->address(owner), it.value(), ctx, sub, msg)) {
            path = sub.empty() ? key : (sub[0] == '[' ? key + sub : key + "." + sub);
            return false;
        }
    }
    return true;
}

bool fromJsonImpl(const TypeDesc& d, void* p, const Json& j, RefContext& ctx, std::string& path, std::string& msg) {
    switch (d.kind) {
    case Kind::Leaf:
        if (d.leafFromJsonRefs) return d.leafFromJsonRefs(p, j, ctx, msg);
        return d.leafFromJson(p, j, msg);
    case Kind::Enum: {
        int v = 0;
        if (j.is_string()) {
            if (!enumFromName(d, j.get<std::string>(), v)) {
                msg = fmt::format("\"{}\" is not a value of {} ({})", j.get<std::string>(), d.name, enumNames(d));
                return false;
            }
        } else if (j.is_number_integer()) {
            v = j.get<int>();
        } else {
            msg = fmt::format("expected a name of {} ({})", d.name.empty() ? "an enumeration" : d.name, enumNames(d));
            return false;
        }
        writeEnum(d, p, v);
        return true;
    }
    case Kind::Array: {
        if (!j.is_array()) {
            msg = fmt::format("expected a list, got {}", jsonTypeName(j));
            return false;
        }
        d.resize(p, 0);
        d.resize(p, j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            std::string sub;
            if (!d.at) {
                if (!j[i].is_boolean()) {
                    path = fmt::format("[{}]", i);
                    msg = fmt::format("expected true or false, got {}", jsonTypeName(j[i]));
                    return false;
                }
                d.setBool(p, i, j[i].get<bool>());
                continue;
            }
            if (!fromJsonImpl(*d.element, d.at(p, i), j[i], ctx, sub, msg)) {
                path = fmt::format("[{}]", i) + (sub.empty() ? "" : (sub[0] == '[' ? sub : "." + sub));
                return false;
            }
        }
        return true;
    }
    case Kind::Optional:
        if (j.is_null()) {
            d.reset(p);
            return true;
        }
        return fromJsonImpl(*d.element, d.emplace(p), j, ctx, path, msg);
    case Kind::Record:
        return recordFromJsonImpl(d, p, j, ctx, path, msg, {});
    case Kind::ComponentRef:
    case Kind::ObjectRef: {
        HandleId& slot = *static_cast<HandleId*>(p);
        if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
            slot = {};
            return true;
        }
        if (!j.is_string()) {
            msg = fmt::format("expected an object path, got {}", jsonTypeName(j));
            return false;
        }
        const TypeDesc& target = d.target();
        if (isObjectType(target)) return ctx.objectRef(slot, j.get<std::string>(), msg);
        if (!target.registered()) {
            msg = "reference to an unregistered component type";
            return false;
        }
        return ctx.componentRef(slot, j.get<std::string>(), target, msg);
    }
    case Kind::Asset: {
        void*& slot = *static_cast<void**>(p);
        if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
            slot = nullptr;
            return true;
        }
        if (!j.is_string()) {
            msg = fmt::format("expected an asset name, got {}", jsonTypeName(j));
            return false;
        }
        void* a = ctx.asset(d.target(), j.get<std::string>(), msg);
        if (!a) return false;
        slot = a;
        return true;
    }
    }
    msg = "unsupported field type";
    return false;
}

}  // namespace

bool fromJson(const TypeDesc& d, void* p, const Json& j, RefContext& ctx, std::string& error) {
    std::string path, msg;
    if (fromJsonImpl(d, p, j, ctx, path, msg)) return true;
    error = path.empty() ? msg : path + ": " + msg;
    return false;
}

bool fromJson(const TypeDesc& d, void* p, const Json& j, RefContext& ctx, std::string& path, std::string& message) {
    path.clear();
    return fromJsonImpl(d, p, j, ctx, path, message);
}

bool recordFromJson(const TypeDesc& d, void* p, const Json& j, RefContext& ctx, std::string& error,
                    const std::vector<std::string>& ignoredKeys) {
    std::string path, msg;
    if (recordFromJsonImpl(d, p, j, ctx, path, msg, ignoredKeys)) return true;
    error = path.empty() ? msg : path + ": " + msg;
    return false;
}

Json toJson(const TypeDesc& d, const void* p, RefNamer& namer) {
    void* mp = const_cast<void*>(p);
    switch (d.kind) {
    case Kind::Leaf:
        if (d.leafToJsonRefs) return d.leafToJsonRefs(p, namer);
        return d.leafToJson(p);
    case Kind::Enum: {
        int v = readEnum(d, p);
        for (auto& [n, ev] : d.enumValues)
            if (ev == v) return n;
        return v;
    }
    case Kind::Array: {
        Json a = Json::array();
        for (size_t i = 0, n = d.size(p); i < n; ++i)
            a.push_back(d.at ? toJson(*d.element, d.at(mp, i), namer) : Json(d.getBool(p, i)));
        return a;
    }
    case Kind::Optional:
        if (!d.hasValue(p)) return nullptr;
        return toJson(*d.element, d.at(mp, 0), namer);
    case Kind::Record: {
        Json o = Json::object();
        d.forEachField(mp, [&](const FieldDesc& f, void* owner) { o[f.name] = toJson(*f.type, f.address(owner), namer); });
        return o;
    }
    case Kind::ComponentRef:
    case Kind::ObjectRef: {
        HandleId id = *static_cast<const HandleId*>(p);
        if (!handles::resolve(id)) return nullptr;
        return namer.objectPath(id);
    }
    case Kind::Asset: {
        const void* a = *static_cast<void* const*>(p);
        if (!a) return nullptr;
        return namer.assetName(a);
    }
    }
    return nullptr;
}

std::string toText(const TypeDesc& d, const void* p, RefNamer* namer) {
    void* mp = const_cast<void*>(p);
    switch (d.kind) {
    case Kind::Leaf:
        if (d.leafToJsonRefs && namer) return d.leafToJsonRefs(p, *namer).dump();
        return d.leafToText ? d.leafToText(p) : std::string("?");
    case Kind::Enum: {
        int v = readEnum(d, p);
        for (auto& [n, ev] : d.enumValues)
            if (ev == v) return n;
        return std::to_string(v);
    }
    case Kind::Array: {
        std::string s = "[";
        for (size_t i = 0, n = d.size(p); i < n; ++i) {
            if (i) s += ", ";
            s += d.at ? toText(*d.element, d.at(mp, i), namer) : std::string(d.getBool(p, i) ? "true" : "false");
        }
        return s + "]";
    }
    case Kind::Optional: return d.hasValue(p) ? toText(*d.element, d.at(mp, 0), namer) : std::string("none");
    case Kind::Record: {
        std::string s = "{";
        bool first = true;
        d.forEachField(mp, [&](const FieldDesc& f, void* owner) {
            s += (first ? "" : ", ") + f.name + ": " + toText(*f.type, f.address(owner), namer);
            first = false;
        });
        return s + "}";
    }
    case Kind::ComponentRef:
    case Kind::ObjectRef: {
        HandleId id = *static_cast<const HandleId*>(p);
        if (!handles::resolve(id)) return "null";
        return namer ? namer->objectPath(id) : std::string("<object>");
    }
    case Kind::Asset: {
        const void* a = *static_cast<void* const*>(p);
        if (!a) return "null";
        return namer ? namer->assetName(a) : std::string("<asset>");
    }
    }
    return "?";
}

bool fromText(const TypeDesc& d, void* p, std::string_view text, RefContext* ctx, std::string& error) {
    switch (d.kind) {
    case Kind::Leaf:
        if (d.leafFromText) return d.leafFromText(p, text, error);
        break;
    case Kind::Enum: {
        int v = 0;
        if (!enumFromName(d, text, v) && !parseIntText(text, v)) {
            error = fmt::format("'{}' is not a value of {} ({})", text, d.name, enumNames(d));
            return false;
        }
        writeEnum(d, p, v);
        return true;
    }
    case Kind::ComponentRef:
    case Kind::ObjectRef:
    case Kind::Asset:
        if (!ctx) {
            error = "references cannot be set here";
            return false;
        }
        if (text == "null") return fromJson(d, p, Json(nullptr), *ctx, error);
        return fromJson(d, p, Json(std::string(text)), *ctx, error);
    default: break;
    }
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = fmt::format("expected a JSON value for {}, got '{}'", d.name.empty() ? "this field" : d.name, text);
        return false;
    }
    if (!ctx) {
        struct NoRefs : RefContext {
            bool objectRef(HandleId&, const std::string&, std::string& e) override {
                e = "references cannot be set here";
                return false;
            }
            bool componentRef(HandleId&, const std::string&, const TypeDesc&, std::string& e) override {
                e = "references cannot be set here";
                return false;
            }
            void* asset(const TypeDesc&, const std::string&, std::string& e) override {
                e = "assets cannot be set here";
                return nullptr;
            }
        } none;
        return fromJson(d, p, j, none, error);
    }
    return fromJson(d, p, j, *ctx, error);
}

void visitHandles(const TypeDesc& d, void* p, const HandleVisitor& fn) {
    switch (d.kind) {
    case Kind::Leaf:
        if (d.leafVisitHandles) d.leafVisitHandles(p, fn);
        return;
    case Kind::Array:
        if (!d.at || (d.element->kind == Kind::Leaf && !d.element->leafVisitHandles)) return;
        for (size_t i = 0, n = d.size(p); i < n; ++i) visitHandles(*d.element, d.at(p, i), fn);
        return;
    case Kind::Optional:
        if (d.hasValue(p)) visitHandles(*d.element, d.at(p, 0), fn);
        return;
    case Kind::Record:
        d.forEachField(p, [&](const FieldDesc& f, void* owner) { visitHandles(*f.type, f.address(owner), fn); });
        return;
    case Kind::ComponentRef:
    case Kind::ObjectRef:
        fn(*static_cast<HandleId*>(p));
        return;
    default: return;
    }
}

void commitPath(PathTarget& t) {
    if (t.scratch && t.list) t.listType->setBool(t.list, t.index, t.scratchValue);
}

bool resolvePath(const TypeDesc& d, void* p, std::string_view path, PathTarget& out, size_t& sizeHolder,
                 std::string& error) {
    const TypeDesc* type = &d;
    void* addr = p;
    std::string_view rest = path;
    std::string walked;

    auto follow = [&]() -> bool {
        // Follows references, asset pointers and present optionals to what they hold.
        for (;;) {
            if (type->kind == Kind::ComponentRef || type->kind == Kind::ObjectRef) {
                HandleOwner* h = handles::resolve(*static_cast<HandleId*>(addr));
                if (!h) {
                    error = fmt::format("{} is empty", walked);
                    return false;
                }
                auto [t, a] = dynamicType(h);
                if (!t) {
                    error = fmt::format("{} points at something without fields", walked);
                    return false;
                }
                type = t;
                addr = a;
            } else if (type->kind == Kind::Asset) {
                void* a = *static_cast<void**>(addr);
                if (!a) {
                    error = fmt::format("{} is empty", walked);
                    return false;
                }
                type = &type->target();
                addr = a;
            } else if (type->kind == Kind::Optional) {
                if (!type->hasValue(addr)) {
                    error = fmt::format("{} holds no list", walked);
                    return false;
                }
                addr = type->at(addr, 0);
                type = type->element;
            } else {
                return true;
            }
        }
    };

    while (!rest.empty()) {
        size_t dot = rest.find('.');
        std::string_view seg = rest.substr(0, dot);
        rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);

        if (seg == "size") {
            if (type->kind == Kind::Optional && !type->hasValue(addr)) {
                sizeHolder = 0;
            } else {
                if (!follow()) return false;
                if (type->kind != Kind::Array) {
                    error = fmt::format("{} is not a list", walked);
                    return false;
                }
                sizeHolder = type->size(addr);
            }
            if (!rest.empty()) {
                error = "nothing can follow .size";
                return false;
            }
            out = {nullptr, &sizeHolder, true};
            return true;
        }

        std::string_view name = seg;
        std::vector<size_t> indices;
        size_t br = seg.find('[');
        if (br != std::string_view::npos) {
            name = seg.substr(0, br);
            std::string_view idx = seg.substr(br);
            while (!idx.empty()) {
                size_t close = idx.find(']');
                if (idx[0] != '[' || close == std::string_view::npos) {
                    error = fmt::format("bad index in '{}'", seg);
                    return false;
                }
                int i = 0;
                if (!parseIntText(idx.substr(1, close - 1), i) || i < 0) {
                    error = fmt::format("bad index in '{}'", seg);
                    return false;
                }
                indices.push_back(size_t(i));
                idx = idx.substr(close + 1);
            }
        }

        if (!walked.empty() || type != &d)
            if (!follow()) return false;
        if (type->kind != Kind::Record) {
            error = fmt::format("{} has no fields", walked.empty() ? std::string(name) : walked);
            return false;
        }
        void* owner = addr;
        const FieldDesc* f = type->findField(name, owner);
        if (!f) {
            error = fmt::format("{} has no field '{}'", type->name, name);
            return false;
        }
        walked += (walked.empty() ? "" : ".") + std::string(name);
        type = f->type;
        addr = f->address(owner);
        for (size_t k = 0; k < indices.size(); ++k) {
            size_t i = indices[k];
            if (!follow()) return false;
            if (type->kind != Kind::Array) {
                error = fmt::format("{} is not a list", walked);
                return false;
            }
            size_t n = type->size(addr);
            if (i >= n) {
                error = fmt::format("{}[{}] is out of range (size {})", walked, i, n);
                return false;
            }
            if (!type->at) {
                if (!rest.empty() || k + 1 != indices.size()) {
                    error = fmt::format("{}[{}] holds a plain value", walked, i);
                    return false;
                }
                out = {};
                out.scratch = true;
                out.list = addr;
                out.listType = type;
                out.index = i;
                out.scratchValue = type->getBool(addr, i);
                out.type = type->element;
                out.address = &out.scratchValue;
                return true;
            }
            addr = type->at(addr, i);
            type = type->element;
            walked += fmt::format("[{}]", i);
        }
    }
    out = {type, addr, false};
    return true;
}

}  // namespace engine::reflect
