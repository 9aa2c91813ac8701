// What scene objects and their components ask of the world that holds them: activation,
// the frame lists, routines, delayed calls and guarded hooks. The World implements it;
// objects and components reach their world only through this (and name the World type
// only to hand out `world()`), so the world can depend on objects and not the reverse.
#pragma once

#include <engine/reflect/reflect.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace engine {

class Component;
class GameObject;
class Scheduler;
class World;

class ObjectHost {
  public:
    // The world itself, as objects and components hand it to game code.
    virtual World& hostWorld() = 0;

    // An object became active / inactive in the hierarchy: its components' hooks run.
    virtual void activate(GameObject* object) = 0;
    virtual void deactivate(GameObject* object) = 0;
    // Something may have become findable (see World::findObjectOfType).
    virtual void noteFindable() = 0;
    // Takes an object out of its parent or root list, handing over its ownership.
    virtual std::unique_ptr<GameObject> detach(GameObject* object) = 0;
    // Makes an object a root of the active scene.
    virtual void adoptSceneRoot(std::unique_ptr<GameObject> object) = 0;

    // A component added to an active object, enabled or disabled.
    virtual void activateComponent(Component* component) = 0;
    virtual void enableComponent(Component* component) = 0;
    virtual void disableComponent(Component* component) = 0;

    virtual Scheduler& scheduler() = 0;
    virtual void scheduleInvoke(Component* owner, const reflect::MethodDesc* method, void* address,
                                reflect::Value arg, float delay, float rate) = 0;
    virtual void cancelInvokes(const Component* owner, std::string_view method = {}) = 0;
    virtual bool isInvoking(const Component* owner, std::string_view method) const = 0;
    // Runs a hook of a component, logging (not propagating) any exception it throws.
    virtual void runGuarded(Component* component, const char* hook, const std::function<void()>& fn) = 0;

  protected:
    ~ObjectHost() = default;
};

} // namespace engine
