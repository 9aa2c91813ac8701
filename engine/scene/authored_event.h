// An event whose listeners are authored in scene data: each listener names an object,
// a registered component type on it (or "GameObject" for the object itself), a method
// and an optional constant argument. Buttons, panel hooks and win effects are wired so.
//
// Scene data: [{"target": "/Canvas/Pause", "call": "Scene_Organiser.Game_Dialouge", "arg": "Pause"}]
// The method is checked when the scene loads (it must exist and take the argument's
// type), not when the event fires. Code may add listeners too (addListener).
#pragma once

#include <engine/core/event.h>
#include <engine/reflect/reflect.h>

#include <string>
#include <vector>

namespace engine {

class AuthoredEvent {
  public:
    struct Listener {
        HandleId target;
        std::string component; // registered type name, or "GameObject"
        std::string method;
        reflect::Value arg;
        bool operator==(const Listener& o) const {
            return target == o.target && component == o.component && method == o.method && arg == o.arg;
        }
    };

    AuthoredEvent() = default;
    // Copies the authored listeners only: listeners added by code belong to the original.
    AuthoredEvent(const AuthoredEvent& o) : listeners(o.listeners) {}
    AuthoredEvent& operator=(const AuthoredEvent& o) {
        listeners = o.listeners;
        return *this;
    }

    // Calls the authored listeners in order (a listener whose object or component is
    // gone is skipped), then the code-added ones.
    void invoke();
    void addListener(const void* owner, std::function<void()> fn) { mRuntime.add(owner, std::move(fn)); }

    std::vector<Listener> listeners;
    bool operator==(const AuthoredEvent& o) const { return listeners == o.listeners; }

  private:
    Event<> mRuntime;
};

namespace reflect {
template <> struct Leaf<AuthoredEvent> {
    static constexpr const char* name = "AuthoredEvent";
    static bool fromJson(AuthoredEvent& v, const Json& j, std::string& e);
    static Json toJson(const AuthoredEvent& v);
    static std::string toText(const AuthoredEvent& v);
    static bool fromJsonRefs(AuthoredEvent& v, const Json& j, RefContext& ctx, std::string& e);
    static Json toJsonRefs(const AuthoredEvent& v, RefNamer& namer);
    static void visitHandles(AuthoredEvent& v, const HandleVisitor& fn);
};
ENGINE_REFLECT_LEAF_DESC(AuthoredEvent);
} // namespace reflect

} // namespace engine
