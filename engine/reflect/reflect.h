// Macro-free reflection: each type registers its name, its fields (member pointers as
// template arguments) and its callable methods once at start-up; the scene loader,
// authored listeners, calls by name, instantiation and the scenario runner all read
// this one description. The registry is read-only after start-up.
//
//   reflect::record<Level_Info>("Level_Info")
//       .field<&Level_Info::ref_basic_Time>("ref_basic_Time");
//   reflect::enumeration<ObstacleType>("ObstacleType", {{"Crate", 0}, {"Drum", 1}});
//
// Components and assets are registered through the scene module's wrappers, which add
// a factory and the lifecycle hooks on top of the record description.
//
// Sections: values and descriptors - leaf types - describe<T>() - builders - operations.
#pragma once

#include <engine/core/handle.h>
#include <engine/core/ref.h>
#include <engine/math/math.h>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace engine::reflect {

using Json = nlohmann::json;

// ---------------------------------------------------------------- values and descriptors

// The argument of a method called by name (authored listeners, delayed calls, scripts).
using Value = std::variant<std::monostate, bool, int, float, std::string>;
enum class ArgKind { None, Bool, Int, Float, String };
const char* argKindName(ArgKind kind);
// Converts text to a method argument of the given kind; false on bad text.
bool parseArg(ArgKind kind, std::string_view text, Value& out);
// Converts a JSON constant to a method argument; false on a type mismatch.
bool argFromJson(ArgKind kind, const Json& j, Value& out);
std::string valueToText(const Value& v);

enum class Kind { Leaf, Enum, Array, Optional, Record, ObjectRef, ComponentRef, Asset };

struct TypeDesc;

// Resolves what scene data names by text while it is loaded (or set by a script).
class RefContext {
  public:
    virtual ~RefContext() = default;
    // Called with a slot holding a reference and the path the data gave for it; the
    // context may fill the slot now or later (a loader resolves after the whole tree exists).
    virtual bool objectRef(HandleId& slot, const std::string& path, std::string& error) = 0;
    virtual bool componentRef(HandleId& slot, const std::string& path, const TypeDesc& type,
                              std::string& error) = 0;
    virtual void* asset(const TypeDesc& type, const std::string& name, std::string& error) = 0;
};

// Writes references back as text (object paths, asset names).
class RefNamer {
  public:
    virtual ~RefNamer() = default;
    virtual std::string objectPath(HandleId id) = 0;
    virtual std::string assetName(const void* asset) = 0;
};

// Leaves references out: writes none, reads every one as empty. For saving and reading
// values whose references do not matter (round trips of plain data).
class NoRefs : public RefNamer, public RefContext {
  public:
    std::string objectPath(HandleId) override { return ""; }
    std::string assetName(const void*) override { return ""; }
    bool objectRef(HandleId& slot, const std::string&, std::string&) override {
        slot = {};
        return true;
    }
    bool componentRef(HandleId& slot, const std::string&, const TypeDesc&, std::string&) override {
        slot = {};
        return true;
    }
    void* asset(const TypeDesc&, const std::string&, std::string&) override { return nullptr; }
};

// Visits every handle stored in a value (for remapping references when copying a subtree).
using HandleVisitor = std::function<void(HandleId&)>;

struct FieldDesc {
    std::string name;
    const TypeDesc* type = nullptr;
    void* (*address)(void* owner) = nullptr;
};

struct MethodDesc {
    std::string name;
    ArgKind arg = ArgKind::None;
    void (*invoke)(void* owner, const Value& arg) = nullptr;
};

struct TypeDesc {
    Kind kind = Kind::Leaf;
    std::string name; // empty until the type is registered (for records, enums)

    // Every kind: copy-assign whole values.
    void (*copy)(void* dst, const void* src) = nullptr;
    void* (*construct)() = nullptr; // new T (records, components, assets)
    void (*destruct)(void*) = nullptr;

    // Leaf kinds.
    bool (*leafFromJson)(void* p, const Json& j, std::string& error) = nullptr;
    Json (*leafToJson)(const void* p) = nullptr;
    std::string (*leafToText)(const void* p) = nullptr;
    bool (*leafFromText)(void* p, std::string_view text, std::string& error) = nullptr;
    // Leaf types that hold references (authored listeners) resolve and visit them here.
    bool (*leafFromJsonRefs)(void* p, const Json& j, RefContext& ctx, std::string& error) = nullptr;
    Json (*leafToJsonRefs)(const void* p, RefNamer& namer) = nullptr;
    void (*leafVisitHandles)(void* p, const HandleVisitor& v) = nullptr;

    // Enum: named values; the value is stored as the underlying integer.
    std::vector<std::pair<std::string, int>> enumValues;
    size_t enumSize = 0;

    // Array and Optional: the element type and its container operations.
    const TypeDesc* element = nullptr;
    size_t (*size)(const void*) = nullptr;
    void (*resize)(void*, size_t) = nullptr;
    void* (*at)(void*, size_t) = nullptr; // null for packed lists of bool (std::vector<bool>)
    bool (*getBool)(const void*, size_t) = nullptr;
    void (*setBool)(void*, size_t, bool) = nullptr;
    bool (*hasValue)(const void*) = nullptr; // Optional
    void* (*emplace)(void*) = nullptr;       // Optional: construct and return the value
    void (*reset)(void*) = nullptr;          // Optional (its `at` returns the present value)

    // Record: fields and methods in registration order; `base` for a registered base class.
    std::vector<FieldDesc> fields;
    std::vector<MethodDesc> methods;
    const TypeDesc* base = nullptr;
    void* (*toBase)(void*) = nullptr;
    bool isComponent = false;
    bool isAsset = false;
    // Assets: called once the asset is filled from its authored data, before anyone can find
    // it (an asset that must read what earlier runs stored before it is used, say).
    void (*loaded)(void*) = nullptr;
    // Components: true when a HandleOwner is an instance of this type (or derived from it).
    bool (*isInstance)(const HandleOwner*) = nullptr;
    HandleOwner* (*asHandleOwner)(void*) = nullptr;
    void* (*fromHandleOwner)(HandleOwner*) = nullptr;
    uint32_t hooks = 0; // lifecycle hooks the type overrides (scene module's flags)

    // ObjectRef/ComponentRef/Asset: the referenced type (components and assets), resolved lazily.
    const TypeDesc& (*target)() = nullptr;

    bool registered() const { return !name.empty(); }
    // Looks a field up by name in this record and its bases; sets `owner` to the address
    // the field's address function expects.
    const FieldDesc* findField(std::string_view fieldName, void*& owner) const;
    const FieldDesc* findField(std::string_view fieldName) const;
    const MethodDesc* findMethod(std::string_view methodName, void*& owner) const;
    const MethodDesc* findMethod(std::string_view methodName) const;
    // All fields including the bases', base first.
    void forEachField(void* owner, const std::function<void(const FieldDesc&, void* fieldOwner)>& fn) const;
};

// ---------------------------------------------------------------- leaf types

// Specialise Leaf<T> to make T a leaf: fromJson/toJson/toText (and optionally fromText).
template <typename T> struct Leaf;

template <typename T>
concept IsLeaf = requires {
    Leaf<T>::name;
};

#define ENGINE_REFLECT_LEAF(T, NAME)                                                                         \
    template <> struct Leaf<T> {                                                                             \
        static constexpr const char* name = NAME;                                                            \
        static bool fromJson(T& v, const Json& j, std::string& e);                                           \
        static Json toJson(const T& v);                                                                      \
        static std::string toText(const T& v);                                                               \
        static bool fromText(T& v, std::string_view s, std::string& e);                                      \
    }
ENGINE_REFLECT_LEAF(bool, "bool");
ENGINE_REFLECT_LEAF(int, "int");
ENGINE_REFLECT_LEAF(float, "float");
ENGINE_REFLECT_LEAF(double, "double");
ENGINE_REFLECT_LEAF(std::string, "string");
ENGINE_REFLECT_LEAF(Vec2, "Vec2");
ENGINE_REFLECT_LEAF(Vec3, "Vec3");
ENGINE_REFLECT_LEAF(Vec4, "Vec4");
ENGINE_REFLECT_LEAF(Quat, "Quat");
ENGINE_REFLECT_LEAF(Color, "Color");

// ---------------------------------------------------------------- describe<T>()

template <typename T>
TypeDesc& descOf(); // the single descriptor object of T (filled on first use / registration)

// A leaf's descriptor converts to and from JSON, so it is built where the full JSON header
// is included: declare it beside the Leaf specialisation with ENGINE_REFLECT_LEAF_DESC and
// define it in that module's .cpp with ENGINE_REFLECT_DEFINE_LEAF_DESC. Headers then need
// only <nlohmann/json_fwd.hpp>.
#define ENGINE_REFLECT_LEAF_DESC(T) template <> TypeDesc& descOf<T>()
#define ENGINE_REFLECT_DEFINE_LEAF_DESC(T)                                                                   \
    template <> TypeDesc& descOf<T>() {                                                                      \
        static TypeDesc d = ::engine::reflect::detail::makeDesc<T>();                                        \
        return d;                                                                                            \
    }
ENGINE_REFLECT_LEAF_DESC(bool);
ENGINE_REFLECT_LEAF_DESC(int);
ENGINE_REFLECT_LEAF_DESC(float);
ENGINE_REFLECT_LEAF_DESC(double);
ENGINE_REFLECT_LEAF_DESC(std::string);
ENGINE_REFLECT_LEAF_DESC(Vec2);
ENGINE_REFLECT_LEAF_DESC(Vec3);
ENGINE_REFLECT_LEAF_DESC(Vec4);
ENGINE_REFLECT_LEAF_DESC(Quat);
ENGINE_REFLECT_LEAF_DESC(Color);

template <typename T> const TypeDesc& describe() {
    return descOf<std::remove_cv_t<T>>();
}

namespace detail {
template <typename T> struct IsVector : std::false_type {};
template <typename E, typename A> struct IsVector<std::vector<E, A>> : std::true_type { using Element = E; };
template <typename T> struct IsOptional : std::false_type {};
template <typename E> struct IsOptional<std::optional<E>> : std::true_type { using Element = E; };
template <typename T> struct IsRef : std::false_type {};
template <typename E> struct IsRef<Ref<E>> : std::true_type { using Target = E; };
} // namespace detail

// Set by the scene module: the descriptor used for Ref<GameObject> targets, and the
// component base check (a Ref<T> whose T is the object type is an ObjectRef).
bool isObjectType(const TypeDesc& d);
void setObjectType(const TypeDesc* d);

namespace detail {
// Builds T's descriptor; descOf<T> keeps the one copy.
template <typename T> TypeDesc makeDesc() {
    TypeDesc t;
    if constexpr (std::is_copy_assignable_v<T>) {
        t.copy = [](void* dst, const void* src) { *static_cast<T*>(dst) = *static_cast<const T*>(src); };
    }
    if constexpr (IsLeaf<T>) {
        t.kind = Kind::Leaf;
        t.name = Leaf<T>::name;
        t.leafFromJson = [](void* p, const Json& j, std::string& e) {
            return Leaf<T>::fromJson(*static_cast<T*>(p), j, e);
        };
        t.leafToJson = [](const void* p) { return Leaf<T>::toJson(*static_cast<const T*>(p)); };
        t.leafToText = [](const void* p) { return Leaf<T>::toText(*static_cast<const T*>(p)); };
        if constexpr (requires(T & v, std::string_view s, std::string & e) { Leaf<T>::fromText(v, s, e); }) {
            t.leafFromText = [](void* p, std::string_view s, std::string& e) {
                return Leaf<T>::fromText(*static_cast<T*>(p), s, e);
            };
        }
        if constexpr (requires(T & v, const Json& j, RefContext& c, std::string& e) {
                          Leaf<T>::fromJsonRefs(v, j, c, e);
                      }) {
            t.leafFromJsonRefs = [](void* p, const Json& j, RefContext& c, std::string& e) {
                return Leaf<T>::fromJsonRefs(*static_cast<T*>(p), j, c, e);
            };
            t.leafToJsonRefs = [](const void* p, RefNamer& n) {
                return Leaf<T>::toJsonRefs(*static_cast<const T*>(p), n);
            };
            t.leafVisitHandles = [](void* p, const HandleVisitor& v) {
                Leaf<T>::visitHandles(*static_cast<T*>(p), v);
            };
        }
    } else if constexpr (std::is_enum_v<T>) {
        t.kind = Kind::Enum;
        t.enumSize = sizeof(T);
    } else if constexpr (detail::IsVector<T>::value) {
        using E = typename detail::IsVector<T>::Element;
        t.kind = Kind::Array;
        t.element = &descOf<E>();
        t.size = [](const void* p) { return static_cast<const T*>(p)->size(); };
        t.resize = [](void* p, size_t n) { static_cast<T*>(p)->resize(n); };
        if constexpr (std::is_same_v<E, bool>) {
            t.getBool = [](const void* p, size_t i) -> bool { return (*static_cast<const T*>(p))[i]; };
            t.setBool = [](void* p, size_t i, bool v) { (*static_cast<T*>(p))[i] = v; };
        } else {
            t.at = [](void* p, size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
        }
    } else if constexpr (detail::IsOptional<T>::value) {
        using E = typename detail::IsOptional<T>::Element;
        t.kind = Kind::Optional;
        t.element = &descOf<E>();
        t.hasValue = [](const void* p) { return static_cast<const T*>(p)->has_value(); };
        t.emplace = [](void* p) -> void* { return &static_cast<T*>(p)->emplace(); };
        t.reset = [](void* p) { static_cast<T*>(p)->reset(); };
        t.at = [](void* p, size_t) -> void* { return &**static_cast<T*>(p); }; // the present value
    } else if constexpr (detail::IsRef<T>::value) {
        using E = typename detail::IsRef<T>::Target;
        t.target = []() -> const TypeDesc& { return descOf<E>(); };
        t.kind = Kind::ComponentRef; // an ObjectRef when E turns out to be the object type
    } else if constexpr (std::is_pointer_v<T>) {
        using E = std::remove_cv_t<std::remove_pointer_t<T>>;
        t.kind = Kind::Asset;
        t.target = []() -> const TypeDesc& { return descOf<E>(); };
    } else if constexpr (std::is_class_v<T>) {
        t.kind = Kind::Record;
        if constexpr (std::is_default_constructible_v<T>) {
            t.construct = []() -> void* { return new T(); };
            t.destruct = [](void* p) { delete static_cast<T*>(p); };
        }
    }
    return t;
}
} // namespace detail

template <typename T> TypeDesc& descOf() {
    static TypeDesc d = detail::makeDesc<T>();
    return d;
}

// Kind of a reference field once its target is known (ObjectRef vs ComponentRef).
Kind refKind(const TypeDesc& d);

// ---------------------------------------------------------------- builders

namespace detail {
template <typename M> struct MemberTraits;
template <typename C, typename F> struct MemberTraits<F C::*> {
    using Class = C;
    using Field = F;
};

template <typename A> constexpr ArgKind argKindOf() {
    using B = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<B, bool>)
        return ArgKind::Bool;
    else if constexpr (std::is_same_v<B, int>)
        return ArgKind::Int;
    else if constexpr (std::is_same_v<B, float>)
        return ArgKind::Float;
    else if constexpr (std::is_same_v<B, std::string>)
        return ArgKind::String;
    else
        static_assert(sizeof(B) == 0, "methods called by name take no argument or one bool/int/float/string");
}

template <typename A> decltype(auto) argFrom(const Value& v) {
    using B = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<B, bool>)
        return std::holds_alternative<bool>(v) ? std::get<bool>(v) : false;
    else if constexpr (std::is_same_v<B, int>)
        return std::holds_alternative<int>(v) ? std::get<int>(v) : 0;
    else if constexpr (std::is_same_v<B, float>)
        return std::holds_alternative<float>(v) ? std::get<float>(v) : 0.0f;
    else
        return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string();
}

template <typename M> struct MethodTraits;
template <typename C, typename R> struct MethodTraits<R (C::*)()> {
    using Class = C;
    using Ptr = R (C::*)();
    static constexpr ArgKind arg = ArgKind::None;
    template <Ptr m> static void call(void* o, const Value&) { (static_cast<C*>(o)->*m)(); }
};
template <typename C, typename R, typename A> struct MethodTraits<R (C::*)(A)> {
    using Class = C;
    using Ptr = R (C::*)(A);
    static constexpr ArgKind arg = argKindOf<A>();
    template <Ptr m> static void call(void* o, const Value& v) { (static_cast<C*>(o)->*m)(argFrom<A>(v)); }
};
template <typename C, typename R> struct MethodTraits<R (C::*)() const> {
    using Class = C;
    using Ptr = R (C::*)() const;
    static constexpr ArgKind arg = ArgKind::None;
    template <Ptr m> static void call(void* o, const Value&) { (static_cast<C*>(o)->*m)(); }
};
} // namespace detail

template <typename T> class RecordBuilder {
  public:
    explicit RecordBuilder(TypeDesc& d) : mDesc(d) {}

    template <auto M> RecordBuilder& field(std::string name) {
        using Traits = detail::MemberTraits<decltype(M)>;
        static_assert(std::is_base_of_v<typename Traits::Class, T>);
        FieldDesc f;
        f.name = std::move(name);
        f.type = &describe<typename Traits::Field>();
        // The owner pointer is a T*; members of a base class are reached through it.
        f.address = [](void* o) -> void* { return &(static_cast<T*>(o)->*M); };
        mDesc.fields.push_back(std::move(f));
        return *this;
    }

    template <auto M> RecordBuilder& method(std::string name) {
        using Traits = detail::MethodTraits<decltype(M)>;
        static_assert(std::is_base_of_v<typename Traits::Class, T>);
        MethodDesc m;
        m.name = std::move(name);
        m.arg = Traits::arg;
        m.invoke = [](void* o, const Value& v) {
            Traits::template call<M>(static_cast<typename Traits::Class*>(static_cast<T*>(o)), v);
        };
        mDesc.methods.push_back(std::move(m));
        return *this;
    }

    // Assets: the member function (no arguments) to call once the asset is filled.
    template <auto M> RecordBuilder& afterLoad() {
        using Traits = detail::MethodTraits<decltype(M)>;
        static_assert(std::is_base_of_v<typename Traits::Class, T> && Traits::arg == ArgKind::None);
        mDesc.loaded = [](void* o) { (static_cast<T*>(o)->*M)(); };
        return *this;
    }

    // Declares a registered base class: its fields and methods are found through T.
    template <typename B> RecordBuilder& base() {
        static_assert(std::is_base_of_v<B, T>);
        mDesc.base = &describe<B>();
        mDesc.toBase = [](void* o) -> void* { return static_cast<B*>(static_cast<T*>(o)); };
        return *this;
    }

    TypeDesc& desc() { return mDesc; }

  private:
    TypeDesc& mDesc;
};

// Adds a registered type to the by-name index (records, components, assets, enums).
void registerName(const TypeDesc& d);

// Registers a plain record (a struct nested in scene data).
template <typename T> RecordBuilder<T> record(std::string name) {
    TypeDesc& d = descOf<T>();
    d.name = std::move(name);
    d.fields.clear();
    d.methods.clear();
    d.loaded = nullptr;
    registerName(d);
    return RecordBuilder<T>(d);
}

template <typename E> void enumeration(std::string name, std::vector<std::pair<std::string, int>> values) {
    static_assert(std::is_enum_v<E>);
    TypeDesc& d = descOf<E>();
    d.name = std::move(name);
    d.enumValues = std::move(values);
    registerName(d);
}

// Every registered record, component, asset and enum by name; nullptr when unknown.
const TypeDesc* findType(std::string_view name);
std::vector<const TypeDesc*> allTypes();

// ---------------------------------------------------------------- operations

// Fills a value of type `d` at `p` from JSON. Errors name the field path inside the
// value ("ref_level_Info.ref_basic_Time: expected a number").
bool fromJson(const TypeDesc& d, void* p, const Json& j, RefContext& ctx, std::string& error);
// The same, with the location inside the value ("ref_level_Info.ref_basic_Time", "[2]")
// and the message apart.
bool fromJson(const TypeDesc& d, void* p, const Json& j, RefContext& ctx, std::string& path,
              std::string& message);
Json toJson(const TypeDesc& d, const void* p, RefNamer& namer);
// Reads all fields of a record from a JSON object. Unknown keys are errors unless
// listed in `ignoredKeys`.
bool recordFromJson(const TypeDesc& d, void* p, const Json& j, RefContext& ctx, std::string& error,
                    const std::vector<std::string>& ignoredKeys = {});

// Text form of a value for scripts and messages: numbers, true/false, strings as they
// are, enum names, object paths ("null" for an empty reference), lists as [a, b].
std::string toText(const TypeDesc& d, const void* p, RefNamer* namer = nullptr);
// Sets a value from script text (numbers, true/false, enum names, paths through ctx).
bool fromText(const TypeDesc& d, void* p, std::string_view text, RefContext* ctx, std::string& error);

// Calls fn for every handle stored in the value (references, listener targets).
void visitHandles(const TypeDesc& d, void* p, const HandleVisitor& fn);

// Navigates a field path such as "ref_level_Info.ref_basic_Time", "Save.Pos_Save_Index[2]"
// or "list.size" from a record value. References and asset pointers along the way are
// followed to their targets. The result is the value's type and address; for ".size" it
// is `sizeHolder` and `type` is null. An entry of a packed bool list is reached through
// `scratch`: after changing it, call commitPath to write it back.
struct PathTarget {
    const TypeDesc* type = nullptr;
    void* address = nullptr;
    bool isSize = false;
    bool scratch = false;
    void* list = nullptr;
    const TypeDesc* listType = nullptr;
    size_t index = 0;
    bool scratchValue = false;
};
void commitPath(PathTarget& target);
bool resolvePath(const TypeDesc& d, void* p, std::string_view path, PathTarget& out, size_t& sizeHolder,
                 std::string& error);

// Finds the most derived registered type of a component or asset owner (used when
// following a reference to something whose declared type is a base).
using DynamicTypeFn = std::function<std::pair<const TypeDesc*, void*>(HandleOwner*)>;
void setDynamicTypeResolver(DynamicTypeFn fn);
std::pair<const TypeDesc*, void*> dynamicType(HandleOwner* owner);

} // namespace engine::reflect
