// Reflection: reading and writing values as JSON and text, handle visits and path edits.
#include <engine/reflect/detail/text.h>
#include <engine/reflect/reflect.h>

#include <fmt/format.h>

#include <charconv>
#include <cstring>
#include <map>

namespace engine::reflect {

using namespace detail;

// ---------------------------------------------------------------- operations

namespace {

// Reads the stored integer at the width given by enumSize, with any size other than 1, 2 or 8
// treated as four bytes. The storage is read as signed, so a single byte of 0xFF gives -1.
// writeEnum uses the same widths, and the two must stay matched.
int readEnum(const TypeDesc& d, const void* p) {
    switch (d.enumSize) {
    case 1:
        return *static_cast<const int8_t*>(p);
    case 2:
        return *static_cast<const int16_t*>(p);
    case 8:
        return int(*static_cast<const int64_t*>(p));
    default:
        return *static_cast<const int32_t*>(p);
    }
}

// Stores only enumSize bytes, so members next to a small enumeration are not overwritten. Narrow
// sizes keep just the low bits of `v`.
void writeEnum(const TypeDesc& d, void* p, int v) {
    switch (d.enumSize) {
    case 1:
        *static_cast<int8_t*>(p) = int8_t(v);
        break;
    case 2:
        *static_cast<int16_t*>(p) = int16_t(v);
        break;
    case 8:
        *static_cast<int64_t*>(p) = v;
        break;
    default:
        *static_cast<int32_t*>(p) = v;
        break;
    }
}

// Exact, case-sensitive match. `out` is left alone when no name matches, which lets fromText go on
// to try the same text as a number.
bool enumFromName(const TypeDesc& d, std::string_view name, int& out) {
    for (auto& [n, v] : d.enumValues)
        if (n == name) {
            out = v;
            return true;
        }
    return false;
}

// Joins the names in declared order for error messages, for example "Red, Green, Blue". An
// enumeration without names gives an empty string.
std::string enumNames(const TypeDesc& d) {
    std::string s;
    for (auto& [n, v] : d.enumValues)
        s += (s.empty() ? "" : ", ") + n;
    return s;
}

} // namespace

namespace {

// Fills a value; on failure `path` holds where inside the value ("a.b[2]") and `msg` what.
bool fromJsonImpl(const TypeDesc& d, void* p, const Json& j, RefContext& ctx, std::string& path,
                  std::string& msg);

// Walks the JSON keys rather than the type's fields, so a field that the JSON leaves out keeps its
// present value, while a key with no matching field is an error. Fields are written as they are
// met: after a failure the earlier ones stay changed.
bool recordFromJsonImpl(const TypeDesc& d, void* p, const Json& j, RefContext& ctx, std::string& path,
                        std::string& msg, const std::vector<std::string>& ignoredKeys) {
    if (!j.is_object()) {
        msg = fmt::format("expected an object ({}), got {}", d.name, jsonTypeName(j));
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        bool ignored = false;
        // Ignored keys are skipped before the field lookup, so they may be names the type does not
        // have.
        for (const auto& k : ignoredKeys)
            ignored |= (k == key);
        if (ignored) continue;
        // The field's address is computed from `owner` after findField has been given it, not from
        // `p`, so the two calls must share this variable.
        void* owner = p;
        const FieldDesc* f = d.findField(key, owner);
        if (!f) {
            path = key;
            msg = fmt::format("{} has no field '{}'", d.name, key);
            return false;
        }
        std::string sub;
        if (!fromJsonImpl(*f->type, f->address(owner), it.value(), ctx, sub, msg)) {
            // The path is built from the inside out as the recursion returns. Under key "a", an
            // inner "b" becomes "a.b" and an inner "[2]" becomes "a[2]", without a dot.
            path = sub.empty() ? key : (sub[0] == '[' ? key + sub : key + "." + sub);
            return false;
        }
    }
    return true;
}

bool fromJsonImpl(const TypeDesc& d, void* p, const Json& j, RefContext& ctx, std::string& path,
                  std::string& msg) {
    switch (d.kind) {
    case Kind::Leaf:
        // The variant that takes the context goes first, since such a leaf needs it to turn names
        // into references.
        if (d.leafFromJsonRefs) return d.leafFromJsonRefs(p, j, ctx, msg);
        return d.leafFromJson(p, j, msg);
    case Kind::Enum: {
        int v = 0;
        if (j.is_string()) {
            if (!enumFromName(d, j.get<std::string>(), v)) {
                msg = fmt::format("\"{}\" is not a value of {} ({})", cutText(j.get<std::string>()), d.name,
                                  enumNames(d));
                return false;
            }
        } else if (j.is_number_integer()) {
            // An integer is accepted without being looked up in enumValues. toJson writes unnamed
            // values as numbers, so those can be read back here.
            if (!intFromJsonNumber(j, v)) {
                msg = fmt::format("{} is not a value of {} ({})", j.dump(), d.name, enumNames(d));
                return false;
            }
        } else {
            msg = fmt::format("expected a name of {} ({})", d.name.empty() ? "an enumeration" : d.name,
                              enumNames(d));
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
        // Going through size 0 drops the old elements before the new count is set. With a single
        // resize, elements surviving in place would keep old values for fields their JSON leaves
        // out.
        d.resize(p, 0);
        d.resize(p, j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            std::string sub;
            // Without `at` the elements have no address of their own, so they are booleans set by
            // index through setBool instead of by recursion.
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
                // Same joining rule as for records: at index 2, an inner "x" gives "[2].x" and an
                // inner "[1]" gives "[2][1]".
                path = fmt::format("[{}]", i) + (sub.empty() ? "" : (sub[0] == '[' ? sub : "." + sub));
                return false;
            }
        }
        return true;
    }
    case Kind::Optional:
        // Null empties the optional itself, so an element type that would also take null, such as
        // a reference, does not get to see it.
        if (j.is_null()) {
            d.reset(p);
            return true;
        }
        // The element is created before it is filled, so a failed read leaves the optional holding
        // a value. `path` is passed straight through because an optional adds no step to it.
        return fromJsonImpl(*d.element, d.emplace(p), j, ctx, path, msg);
    case Kind::Record:
        // The ignored keys are not handed down: they apply to the outermost record only.
        return recordFromJsonImpl(d, p, j, ctx, path, msg, {});
    case Kind::ComponentRef:
    case Kind::ObjectRef: {
        HandleId& slot = *static_cast<HandleId*>(p);
        // Null and the empty string both clear the reference without asking the context, so this
        // works even with a context that refuses all references.
        if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
            slot = {};
            return true;
        }
        if (!j.is_string()) {
            msg = fmt::format("expected an object path, got {}", jsonTypeName(j));
            return false;
        }
        const TypeDesc& target = d.target();
        // The target type, not the kind, decides which lookup is used. Object types are handled
        // before the registration check, which therefore applies to component targets only.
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
        // The slot is written only after the lookup succeeds, so an unknown asset name leaves the
        // previous pointer in place.
        if (!a) return false;
        slot = a;
        return true;
    }
    }
    msg = "unsupported field type";
    return false;
}

} // namespace

// Joins the place and the reason into one line, such as "a.b[2]: expected true or false, got ...".
// A failure at the value itself has no path and gives the bare message. `error` is not touched on
// success.
bool fromJson(const TypeDesc& d, void* p, const Json& j, RefContext& ctx, std::string& error) {
    std::string path, msg;
    if (fromJsonImpl(d, p, j, ctx, path, msg)) return true;
    error = path.empty() ? msg : path + ": " + msg;
    return false;
}

// Keeps place and reason apart for callers that add their own prefix. `path` is cleared first
// because the walk sets it only for failures inside the value; `message` is not cleared.
bool fromJson(const TypeDesc& d, void* p, const Json& j, RefContext& ctx, std::string& path,
              std::string& message) {
    path.clear();
    return fromJsonImpl(d, p, j, ctx, path, message);
}

// Like fromJson for a record, but the listed top-level keys are passed over instead of being
// reported as unknown fields.
bool recordFromJson(const TypeDesc& d, void* p, const Json& j, RefContext& ctx, std::string& error,
                    const std::vector<std::string>& ignoredKeys) {
    std::string path, msg;
    if (recordFromJsonImpl(d, p, j, ctx, path, msg, ignoredKeys)) return true;
    error = path.empty() ? msg : path + ": " + msg;
    return false;
}

Json toJson(const TypeDesc& d, const void* p, RefNamer& namer) {
    // The accessors `at` and forEachField take a mutable pointer. The cast is for them alone;
    // nothing is written through it here.
    void* mp = const_cast<void*>(p);
    switch (d.kind) {
    case Kind::Leaf:
        if (d.leafToJsonRefs) return d.leafToJsonRefs(p, namer);
        return d.leafToJson(p);
    case Kind::Enum: {
        int v = readEnum(d, p);
        // The first name with an equal value wins, so of two names sharing a value the later one
        // is not written.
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
        // An empty optional becomes null, which fromJson turns back into an empty one.
        if (!d.hasValue(p)) return nullptr;
        return toJson(*d.element, d.at(mp, 0), namer);
    case Kind::Record: {
        Json o = Json::object();
        d.forEachField(mp, [&](const FieldDesc& f, void* owner) {
            o[f.name] = toJson(*f.type, f.address(owner), namer);
        });
        return o;
    }
    case Kind::ComponentRef:
    case Kind::ObjectRef: {
        HandleId id = *static_cast<const HandleId*>(p);
        // A handle that no longer resolves is written as null, just like one that was never set,
        // and reads back as a cleared reference.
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

// Builds text for display, and it is not always valid input for fromText: records have unquoted
// names, as in "{a: 1, b: [2, 3]}", and an empty optional reads "none", where fromText parses
// JSON. Without a namer, live references show as fixed placeholders.
std::string toText(const TypeDesc& d, const void* p, RefNamer* namer) {
    void* mp = const_cast<void*>(p);
    switch (d.kind) {
    case Kind::Leaf:
        // Without a namer, a leaf containing references falls through to its plain text form, or
        // "?" if it has none.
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
            s += d.at ? toText(*d.element, d.at(mp, i), namer)
                      : std::string(d.getBool(p, i) ? "true" : "false");
        }
        return s + "]";
    }
    case Kind::Optional:
        return d.hasValue(p) ? toText(*d.element, d.at(mp, 0), namer) : std::string("none");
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

// Leaves with their own parser, enumerations and references take bare text; everything else,
// including leaves without a parser, must be JSON. `ctx` may be null, and then only values without
// set references are accepted.
bool fromText(const TypeDesc& d, void* p, std::string_view text, RefContext* ctx, std::string& error) {
    switch (d.kind) {
    case Kind::Leaf:
        if (d.leafFromText) return d.leafFromText(p, text, error);
        break;
    case Kind::Enum: {
        int v = 0;
        // Names are tried before numbers. As in fromJson, a number need not belong to a named
        // value.
        if (!enumFromName(d, text, v) && !parseIntText(text, v)) {
            error = fmt::format("'{}' is not a value of {} ({})", cutText(text), d.name, enumNames(d));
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
        // The text is wrapped as a JSON string, so a path or asset name is typed without quotes.
        // Empty text therefore clears the reference, as "null" does above.
        return fromJson(d, p, Json(std::string(text)), *ctx, error);
    default:
        break;
    }
    // With exceptions turned off, malformed text comes back as a discarded value, which has to be
    // tested before `j` is used.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = fmt::format("expected a JSON value for {}, got '{}'", d.name.empty() ? "this field" : d.name,
                            text);
        return false;
    }
    if (!ctx) {
        // Stands in when the caller has no context. Null or empty references inside the value
        // still pass, because fromJsonImpl clears those itself; the first one that names something
        // fails with this message.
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

// Hands `fn` the stored handle itself rather than a copy. Asset pointers are not handles and fall
// to the default case.
void visitHandles(const TypeDesc& d, void* p, const HandleVisitor& fn) {
    switch (d.kind) {
    case Kind::Leaf:
        if (d.leafVisitHandles) d.leafVisitHandles(p, fn);
        return;
    case Kind::Array:
        // Lists that cannot contain handles, such as numbers or booleans, are skipped without
        // touching their elements.
        if (!d.at || (d.element->kind == Kind::Leaf && !d.element->leafVisitHandles)) return;
        // The size is read once, so `fn` must not resize the list being visited.
        for (size_t i = 0, n = d.size(p); i < n; ++i)
            visitHandles(*d.element, d.at(p, i), fn);
        return;
    case Kind::Optional:
        if (d.hasValue(p)) visitHandles(*d.element, d.at(p, 0), fn);
        return;
    case Kind::Record:
        d.forEachField(p,
                       [&](const FieldDesc& f, void* owner) { visitHandles(*f.type, f.address(owner), fn); });
        return;
    case Kind::ComponentRef:
    case Kind::ObjectRef:
        fn(*static_cast<HandleId*>(p));
        return;
    default:
        return;
    }
}

// Needed after changing a target that resolvePath put on a scratch copy: it writes the boolean
// back into its list. The list must still exist and still contain the index. For other targets,
// including ".size", it does nothing.
void commitPath(PathTarget& t) {
    if (t.scratch && t.list) t.listType->setBool(t.list, t.index, t.scratchValue);
}

namespace {

// A walk along a field path: where it stands, and the part walked so far (for messages).
struct PathWalk {
    // `type` always describes the value at `addr`, so each step must change both together.
    const TypeDesc* type;
    void* addr;
    std::string walked;
    std::string& error;

    // Follows references, asset pointers and present optionals to what they hold.
    bool follow() {
        // Repeats because one hop can land on another: an optional may hold a reference, which
        // leads to an object. It stops at the first kind that is none of these.
        for (;;) {
            if (type->kind == Kind::ComponentRef || type->kind == Kind::ObjectRef) {
                HandleOwner* h = handles::resolve(*static_cast<HandleId*>(addr));
                if (!h) {
                    error = fmt::format("{} is empty", walked);
                    return false;
                }
                // The walk continues with the type the object really has, not the one the
                // reference was declared with, so fields of the actual type can be reached.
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
                // The address has to be taken first: `at` belongs to the optional's descriptor,
                // which the next line replaces.
                addr = type->at(addr, 0);
                type = type->element;
            } else {
                return true;
            }
        }
    }

    // The size of the list the walk stands on (an empty optional list has 0).
    bool size(size_t& out) {
        // Tested before follow(), which would report an empty optional as an error instead of size
        // 0.
        if (type->kind == Kind::Optional && !type->hasValue(addr)) {
            out = 0;
            return true;
        }
        if (!follow()) return false;
        if (type->kind != Kind::Array) {
            error = fmt::format("{} is not a list", walked);
            return false;
        }
        out = type->size(addr);
        return true;
    }

    // Into field `name` of the record the walk stands on (`root`: where the walk began).
    bool field(std::string_view name, const TypeDesc& root) {
        // The starting value is not followed, so a path must begin on a record. Later steps go
        // through references, assets and optionals first.
        if (!walked.empty() || type != &root)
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
        return true;
    }

    // Into element `i` of the list the walk stands on. A list of plain values (bools) has no
    // address per element: the walk ends there (`ended`) on a scratch copy in `out`, which
    // must be the path's last step (`last`).
    bool element(size_t i, bool last, PathTarget& out, bool& ended) {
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
            if (!last) {
                error = fmt::format("{}[{}] holds a plain value", walked, i);
                return false;
            }
            // Clears whatever an earlier use left in `out` before the scratch fields are filled.
            out = {};
            out.scratch = true;
            out.list = addr;
            out.listType = type;
            out.index = i;
            out.scratchValue = type->getBool(addr, i);
            out.type = type->element;
            // This points into `out` itself, so the caller must use the target where it is: a copy
            // would still point at the original's scratch value.
            out.address = &out.scratchValue;
            ended = true;
            return true;
        }
        addr = type->at(addr, i);
        type = type->element;
        walked += fmt::format("[{}]", i);
        return true;
    }
};

// One step of a path, "name" or "name[1][2]": the field's name and its indices.
bool splitSegment(std::string_view seg, std::string_view& name, std::vector<size_t>& indices,
                  std::string& error) {
    name = seg;
    size_t br = seg.find('[');
    if (br == std::string_view::npos) return true;
    // For "grid[1][2]" the name is "grid" and `idx` starts as "[1][2]". Each round takes one
    // bracket pair, giving 1 and then 2.
    name = seg.substr(0, br);
    std::string_view idx = seg.substr(br);
    while (!idx.empty()) {
        size_t close = idx.find(']');
        int i = 0;
        // The bracket tests come before the substr that relies on them. Anything between or after
        // the brackets, as in "a[1]b", fails on the next round, and negative numbers are refused
        // before the conversion to size_t.
        if (idx[0] != '[' || close == std::string_view::npos || !parseIntText(idx.substr(1, close - 1), i) ||
            i < 0) {
            error = fmt::format("bad index in '{}'", seg);
            return false;
        }
        indices.push_back(size_t(i));
        idx = idx.substr(close + 1);
    }
    return true;
}

} // namespace

// Takes the path one dotted step at a time. "cars[1].flags[3]" enters field cars, then element 1,
// then field flags, and ends on element 3, on a scratch copy if flags is a list of booleans. An
// empty path gives the starting value itself.
bool resolvePath(const TypeDesc& d, void* p, std::string_view path, PathTarget& out, size_t& sizeHolder,
                 std::string& error) {
    PathWalk walk{&d, p, {}, error};
    std::string_view rest = path;
    while (!rest.empty()) {
        size_t dot = rest.find('.');
        std::string_view seg = rest.substr(0, dot);
        rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
        // The word is taken before any field lookup, so a field called "size" cannot be reached by
        // path.
        if (seg == "size") {
            if (!walk.size(sizeHolder)) return false;
            if (!rest.empty()) {
                error = "nothing can follow .size";
                return false;
            }
            // A size target has no type and points at the caller's `sizeHolder`, which must live
            // as long as `out`. Changing that number does not resize the list by itself.
            out = {nullptr, &sizeHolder, true};
            return true;
        }
        std::string_view name;
        std::vector<size_t> indices;
        if (!splitSegment(seg, name, indices, error) || !walk.field(name, d)) return false;
        for (size_t k = 0; k < indices.size(); ++k) {
            bool ended = false;
            // `last` is true only for the final index of the final segment, the one place where an
            // element without an address may be named.
            if (!walk.element(indices[k], rest.empty() && k + 1 == indices.size(), out, ended)) return false;
            if (ended) return true;
        }
    }
    // The final value is not followed: a path ending on a reference or optional gives that slot,
    // so it can be reassigned or cleared.
    out = {walk.type, walk.addr, false};
    return true;
}

} // namespace engine::reflect
