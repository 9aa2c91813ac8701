// Components: the behaviour attached to scene objects. A game component derives from
// Component, keeps public fields that scene data fills, and overrides the hooks it needs.
//
// Lifecycle (all on the main thread):
//   onCreate   once, when its object first becomes active in a loaded scene (or when the
//              component is added to an active object); runs even if the component is disabled
//   onEnable   each time it becomes enabled and its object active in the hierarchy
//   onStart    once, before its first frame (at the next start point of the frame loop)
//   onUpdate / onLateUpdate        every frame while enabled and active
//   onFixedUpdate                  every physics step while enabled and active
//   onTriggerEnter/Stay/Exit, onCollisionEnter   from the physics layer, after each step
//   onDisable  when disabled, deactivated or destroyed (if it was enabled)
//   onApplicationQuit              when the program ends
//   onDestroy  when destroyed (at the end of the frame), if onCreate ran
//
// Deactivating an object disables its components and stops their routines and delayed
// calls; reactivating enables them again. onCreate and onStart never run twice.
// A hook that throws (for example an empty Ref dereferenced) is logged and skipped.
// Hooks may create, destroy, activate and re-parent objects and add components:
// iteration is over snapshots, additions take part from the next frame.
#pragma once

#include <engine/core/handle.h>
#include <engine/core/ref.h>
#include <engine/reflect/reflect.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class GameObject;
class Transform;
class World;
class Routine;
class Collider;   // the physics layer's collider component
struct Collision; // the physics layer's contact record

using RoutineId = uint64_t;

enum HookFlags : uint32_t {
    kHookUpdate = 1u << 0,
    kHookFixedUpdate = 1u << 1,
    kHookLateUpdate = 1u << 2,
};

class Component : public HandleOwner {
  public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *mGameObject; }
    Transform& transform() const;
    World& world() const;
    // The object's name and tag.
    const std::string& name() const;
    const std::string& tag() const;
    bool compareTag(std::string_view tag) const;

    bool enabled() const { return mEnabled; }
    void setEnabled(bool enabled);
    // Enabled, its object active in the hierarchy, and not destroyed.
    bool isActiveAndEnabled() const;

    // The registered type of this component (its most derived registered class).
    const reflect::TypeDesc* type() const { return mType; }
    // This component as the address its type's field functions expect.
    void* reflectAddress() { return mReflectAddress; }

    // ---- timed routines (see routine.h)
    // Starts a routine owned by this component: its first segment runs at once. The
    // routine stops when this object is deactivated or destroyed, or when stopped.
    // Refused (returns 0, logs a warning) while the object is inactive.
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

    // ---- calls of a registered method by name
    // Calls `method` after `delaySeconds` of game time (halted while the time scale is 0).
    // A name this component's type does not register is logged and nothing is scheduled.
    void invoke(std::string_view method, float delaySeconds);
    // The same, then every `rateSeconds` until cancelled.
    void invokeRepeating(std::string_view method, float delaySeconds, float rateSeconds);
    void cancelInvoke();
    void cancelInvoke(std::string_view method);
    bool isInvoking(std::string_view method) const;

    // ---- component lookup on this object (shortcuts of GameObject's)
    template <typename T> T* getComponent() const;

    // ---- hooks: override the ones you need (keep them public: the engine detects
    // overridden per-frame hooks at compile time)
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onStart() {}
    virtual void onUpdate() {}
    virtual void onFixedUpdate() {}
    virtual void onLateUpdate() {}
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerStay(Collider& /*other*/) {}
    virtual void onTriggerExit(Collider& /*other*/) {}
    virtual void onCollisionEnter(const Collision& /*collision*/) {}
    virtual void onApplicationQuit() {}
    virtual void onDestroy() {}

    // ---- engine-internal entry points (called by World and the physics layer)
    void dispatchTriggerEnter(Collider& other);
    void dispatchTriggerStay(Collider& other);
    void dispatchTriggerExit(Collider& other);
    void dispatchCollisionEnter(const Collision& c);
    bool receivesPhysics() const;

  private:
    friend class World;
    friend class GameObject;

    GameObject* mGameObject = nullptr;
    const reflect::TypeDesc* mType = nullptr;
    void* mReflectAddress = nullptr;
    uint32_t mHooks = 0;
    bool mEnabled = true;
    bool mCreated = false; // onCreate ran
    bool mStarted = false; // onStart ran
    bool mLive = false;    // enabled in an active hierarchy: onEnable ran, onDisable not yet
    bool mDestroyed = false;
    int32_t mUpdateIndex = -1, mFixedIndex = -1, mLateIndex = -1;
};

// Hook flags a component type overrides, found at compile time.
template <typename T> constexpr uint32_t hooksOf() {
    uint32_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::onUpdate), void (Component::*)()>) m |= kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::onFixedUpdate), void (Component::*)()>) m |= kHookFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::onLateUpdate), void (Component::*)()>) m |= kHookLateUpdate;
    return m;
}

} // namespace engine
