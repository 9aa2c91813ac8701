// Reflection: argument values and type descriptors. The built-in leaves are in
// reflect_leaves.cpp, the JSON, text and path operations in reflect_ops.cpp.
#include <engine/reflect/detail/text.h>
#include <engine/reflect/reflect.h>

#include <fmt/format.h>

#include <charconv>
#include <cstring>
#include <map>

namespace engine::reflect {

using namespace detail;

// ---------------------------------------------------------------- values

const char* argKindName(ArgKind k) {
    switch (k) {
    case ArgKind::None:
        return "none";
    case ArgKind::Bool:
        return "bool";
    case ArgKind::Int:
        return "int";
    case ArgKind::Float:
        return "float";
    case ArgKind::String:
        return "string";
    }
    return "?";
}

// On failure out keeps its old value, except for ArgKind::None: given the text "5" it leaves
// std::monostate in out and still returns false.
bool parseArg(ArgKind k, std::string_view text, Value& out) {
    switch (k) {
    case ArgKind::None:
        out = std::monostate{};
        return text.empty();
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
    case ArgKind::String:
        out = std::string(text);
        return true;
    }
    return false;
}

bool argFromJson(ArgKind k, const Json& j, Value& out) {
    switch (k) {
    case ArgKind::None:
        out = std::monostate{};
        return j.is_null();
    case ArgKind::Bool:
        if (!j.is_boolean()) return false;
        out = j.get<bool>();
        return true;
    case ArgKind::Int: {
        int v = 0;
        // is_number_integer goes by how the number is stored, so 3.0, which the JSON parser keeps
        // as floating point, is refused as an int argument.
        if (!j.is_number_integer() || !intFromJsonNumber(j, v)) return false;
        out = v;
        return true;
    }
    case ArgKind::Float: {
        float v = 0;
        if (!floatFromJsonNumber(j, v)) return false;
        out = v;
        return true;
    }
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
    // The walk starts at the most derived record, so a field there hides one of the same name in a
    // base. Each step up moves owner through toBase, because an address function casts its void*
    // straight to the type that registered the field.
    for (const TypeDesc* t = this; t; t = t->base) {
        for (const FieldDesc& f : t->fields)
            if (f.name == n) return &f;
        // The root record has no toBase to call, so a failed search ends with owner at the root's
        // address.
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
    // Same walk as findField; the adjusted owner is the pointer invoke must be given.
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
    // A null owner is passed on as null, so fields can be listed without an object; the callback
    // must not call address then. A name present in both base and derived is visited twice.
    if (base) base->forEachField(owner ? toBase(owner) : nullptr, fn);
    for (const FieldDesc& f : fields)
        fn(f, owner);
}

namespace {
const TypeDesc* gObjectType = nullptr;
DynamicTypeFn gDynamicType;

std::map<std::string, const TypeDesc*, std::less<>>& names() {
    // Built on the first call, so registration during static initialisation finds a live map.
    static std::map<std::string, const TypeDesc*, std::less<>> m;
    return m;
}
} // namespace

bool isObjectType(const TypeDesc& d) {
    // Comparing addresses is enough because descOf keeps one descriptor per type. Until
    // setObjectType runs, no type matches.
    return &d == gObjectType;
}
void setObjectType(const TypeDesc* d) {
    gObjectType = d;
}

Kind refKind(const TypeDesc& d) {
    // makeDesc marks every Ref as ComponentRef, so the distinction is made here and needs
    // setObjectType to have run.
    if (d.kind == Kind::ComponentRef && d.target && isObjectType(d.target())) return Kind::ObjectRef;
    return d.kind;
}

void registerName(const TypeDesc& d) {
    // Stores a pointer under the current name, so set the name first and keep the descriptor
    // alive. A later type with the same name replaces the earlier one.
    names()[d.name] = &d;
}

const TypeDesc* findType(std::string_view n) {
    auto it = names().find(n);
    return it == names().end() ? nullptr : it->second;
}

std::vector<const TypeDesc*> allTypes() {
    std::vector<const TypeDesc*> v;
    // The map is sorted, so the list comes out in name order, whatever the registration order.
    for (auto& [n, d] : names())
        v.push_back(d);
    return v;
}

void setDynamicTypeResolver(DynamicTypeFn fn) {
    gDynamicType = std::move(fn);
}

std::pair<const TypeDesc*, void*> dynamicType(HandleOwner* owner) {
    // Calling an empty std::function would throw, so a missing resolver gives a null pair, as a
    // null owner does.
    if (!owner || !gDynamicType) return {nullptr, nullptr};
    return gDynamicType(owner);
}

} // namespace engine::reflect
