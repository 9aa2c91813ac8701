/*
 * Fires listeners that are authored as data and converts their list to and from JSON. Loading
 * splits each "call" into a type and a method, checks both through reflection, converts the
 * argument and then has the context fill in the target handles. Firing looks up the object,
 * component and method again, because a listener keeps a handle and names rather than pointers.
 * Listeners added by code sit in a separate event, which is raised last and is not written to
 * JSON.
 */
#include <engine/core/log.h>
#include <engine/scene/authored_event.h>
#include <engine/scene/object.h>
#include <engine/scene/world.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace engine {

void AuthoredEvent::invoke() {
    // Copy: a listener may change this event (or destroy its owner).
    std::vector<Listener> snapshot = listeners;
    for (const Listener& l : snapshot) {
        // Resolved inside the loop rather than up front, so each listener sees what the earlier
        // ones did to the scene. The cast also skips a handle that leads to something other than a
        // GameObject.
        auto* object = dynamic_cast<GameObject*>(handles::resolve(l.target));
        if (!object) continue;
        const reflect::TypeDesc* type = nullptr;
        void* owner = nullptr;
        // Stays null for a "GameObject" listener, where there is no component to name as the one
        // being called.
        Component* guard = nullptr;
        if (l.component == "GameObject") {
            type = reflect::findType("GameObject");
            owner = object;
        } else {
            const reflect::TypeDesc* wanted = reflect::findType(l.component);
            Component* c = wanted ? object->getComponent(*wanted) : nullptr;
            if (!c) continue;
            type = c->type();
            // The type and address both come from the component itself, so the pointer given to
            // the method matches the descriptor the method is searched in.
            owner = c->reflectAddress();
            guard = c;
        }
        if (!type) continue;
        const reflect::MethodDesc* m = type->findMethod(l.method, owner);
        if (!m) continue;
        object->world().guarded(guard, m->name.c_str(), [&] { m->invoke(owner, l.arg); });
    }
    mRuntime.raise();
}

namespace reflect {

// Without a context only null or an empty list can be read, since neither has targets to resolve.
// Filled lists go through fromJsonRefs().
bool Leaf<AuthoredEvent>::fromJson(AuthoredEvent& v, const Json& j, std::string& e) {
    if (j.is_null() || (j.is_array() && j.empty())) {
        v.listeners.clear();
        return true;
    }
    e = "listeners need a scene to resolve their targets";
    return false;
}

// Without a namer the targets cannot be written: an event reads back empty.
Json Leaf<AuthoredEvent>::toJson(const AuthoredEvent&) {
    return Json::array();
}

std::string Leaf<AuthoredEvent>::toText(const AuthoredEvent& v) {
    return fmt::format("{} listener(s)", v.listeners.size());
}

// Works in two passes: the first checks and builds the listeners, the second resolves their
// targets. The old list is cleared first, so a failed read leaves v with part of the new list, not
// the previous one.
bool Leaf<AuthoredEvent>::fromJsonRefs(AuthoredEvent& v, const Json& j, RefContext& ctx, std::string& e) {
    v.listeners.clear();
    if (j.is_null()) return true;
    std::vector<std::string> paths;
    if (!j.is_array()) {
        e = "expected a list of listeners [{\"target\": path, \"call\": \"Type.Method\", \"arg\": value}]";
        return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& l = j[i];
        auto fail = [&](const std::string& what) {
            e = fmt::format("listener {}: {}", i, what);
            return false;
        };
        if (!l.is_object() || !l.contains("target") || !l.contains("call") || !l["call"].is_string())
            return fail("needs \"target\" (object path) and \"call\" (\"Type.Method\")");
        // Unknown keys are refused so that a slip such as "args" fails the load instead of
        // silently dropping the argument.
        for (auto it = l.begin(); it != l.end(); ++it)
            if (it.key() != "target" && it.key() != "call" && it.key() != "arg")
                return fail("unknown key '" + it.key() + "'");
        std::string call = l["call"].get<std::string>();
        // Splits at the last dot, so the type part may contain dots itself: "A.B.Run" gives "A.B"
        // and "Run". The test below turns down "Run", ".Run" and "Run.".
        size_t dot = call.rfind('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == call.size())
            return fail("\"call\" must be \"Type.Method\", got \"" + call + "\"");
        AuthoredEvent::Listener out;
        out.component = call.substr(0, dot);
        out.method = call.substr(dot + 1);
        const TypeDesc* type = findType(out.component);
        // "GameObject" is let through by name because it is the one accepted target type that need
        // not be a component.
        if (!type || (!type->isComponent && out.component != "GameObject"))
            return fail("unknown component type '" + out.component + "'");
        const MethodDesc* m = type->findMethod(out.method);
        if (!m) return fail(out.component + " has no method '" + out.method + "'");
        if (m->arg == ArgKind::None) {
            // An explicit null counts as no argument, just like a missing key.
            if (l.contains("arg") && !l["arg"].is_null())
                return fail(out.component + "." + out.method + " takes no argument");
        } else {
            if (!l.contains("arg"))
                return fail(fmt::format("{}.{} needs an argument ({})", out.component, out.method,
                                        argKindName(m->arg)));
            // Converted to the method's declared kind here, once, so invoke() can pass the stored
            // value on as it is.
            if (!argFromJson(m->arg, l["arg"], out.arg))
                return fail(
                    fmt::format("{}.{} takes a {} argument", out.component, out.method, argKindName(m->arg)));
        }
        std::string path = l["target"].is_string() ? l["target"].get<std::string>() : std::string();
        if (path.empty()) return fail("\"target\" must be an object path");
        // Both lists grow together, so paths[i] belongs to listeners[i] in the second pass.
        v.listeners.push_back(std::move(out));
        paths.push_back(std::move(path));
    }
    // Resolve once the list no longer grows: a loader may fill these slots later.
    for (size_t i = 0; i < paths.size(); ++i) {
        std::string refError;
        if (!ctx.objectRef(v.listeners[i].target, paths[i], refError)) {
            e = fmt::format("listener {}: {}", i, refError);
            return false;
        }
    }
    return true;
}

Json Leaf<AuthoredEvent>::toJsonRefs(const AuthoredEvent& v, RefNamer& namer) {
    Json a = Json::array();
    for (const auto& l : v.listeners) {
        Json o{{"target", namer.objectPath(l.target)}, {"call", l.component + "." + l.method}};
        // A listener without an argument is written without "arg", the form fromJsonRefs() expects
        // for a method that takes none.
        if (!std::holds_alternative<std::monostate>(l.arg)) {
            std::visit(
                [&](auto&& x) {
                    using X = std::decay_t<decltype(x)>;
                    // The visitor is compiled for each alternative, monostate included, so the
                    // assignment has to be removed at compile time for that one; the test outside
                    // alone would not do.
                    if constexpr (!std::is_same_v<X, std::monostate>) o["arg"] = x;
                },
                l.arg);
        }
        a.push_back(std::move(o));
    }
    return a;
}

void Leaf<AuthoredEvent>::visitHandles(AuthoredEvent& v, const HandleVisitor& fn) {
    for (auto& l : v.listeners)
        fn(l.target);
}

ENGINE_REFLECT_DEFINE_LEAF_DESC(AuthoredEvent)

} // namespace reflect
} // namespace engine
