// Scene objects and their transforms.
//
// A GameObject has a name, a tag, its own active flag and an active-in-hierarchy state
// (active only when it and all its parents are), a parent and children (it owns its
// children), a Transform and a list of components. Objects are created, copied and
// destroyed through the World (world.h). Axes: x right, y up, z forward; left-handed;
// Euler angles in degrees (see engine/math/math.h).
//
// Components are declared here too: a component forwards to the object it is on and an
// object owns its components, so the two are one unit (engine/scene/component.h is kept
// as the name to include for a component).
//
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
#include <engine/math/math.h>
#include <engine/reflect/reflect.h>
#include <engine/scene/object_host.h>

#include <cstdint>
#include <memory>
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

enum class Space { Self, World };

class Transform {
  public:
    explicit Transform(GameObject* owner) : mOwner(owner) {}

    GameObject& gameObject() const { return *mOwner; }
    Transform* parent() const;

    Vec3 localPosition() const { return mLocalPosition; }
    void setLocalPosition(Vec3 p);
    Quat localRotation() const { return mLocalRotation; }
    void setLocalRotation(Quat q);
    Vec3 localScale() const { return mLocalScale; }
    void setLocalScale(Vec3 s);
    Vec3 localEulerAngles() const { return mLocalRotation.eulerAngles(); }
    void setLocalEulerAngles(Vec3 deg) { setLocalRotation(Quat::euler(deg)); }

    // World-space pose.
    Vec3 position() const;
    void setPosition(Vec3 p);
    Quat rotation() const;
    void setRotation(Quat q);
    void setPositionAndRotation(Vec3 p, Quat q);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vec3 deg) { setRotation(Quat::euler(deg)); }
    Vec3 lossyScale() const;

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }

    // Moves by `delta`, in this object's axes (Self, rotation only) or world axes.
    void translate(Vec3 delta, Space space = Space::Self);
    // Rotates by Euler angles in degrees about this object's axes (Self) or the world's.
    void rotate(Vec3 eulerDeg, Space space = Space::Self);
    void rotate(Vec3 axis, float angleDeg, Space space = Space::Self);
    // Turns the forward axis toward a world point.
    void lookAt(Vec3 worldTarget, Vec3 worldUp = Vec3::up());

    const Mat4& localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
    Vec3 transformPoint(Vec3 p) const { return localToWorldMatrix().transformPoint(p); }
    Vec3 inverseTransformPoint(Vec3 p) const { return worldToLocalMatrix().transformPoint(p); }
    Vec3 transformDirection(Vec3 d) const { return rotation() * d; }
    Vec3 inverseTransformDirection(Vec3 d) const { return rotation().inverse() * d; }

    // Set whenever the world pose of this object changes (its own or a parent's move).
    // Whoever mirrors poses (the physics layer) clears it after reading.
    bool hasChanged = false;

  private:
    friend class GameObject;
    friend class World;
    void invalidate();
    void updateWorld() const;

    GameObject* mOwner;
    Vec3 mLocalPosition;
    Quat mLocalRotation;
    Vec3 mLocalScale{1, 1, 1};
    mutable bool mWorldDirty = true;
    mutable Vec3 mWorldPosition;
    mutable Quat mWorldRotation;
    mutable Mat4 mLocalToWorld;
};

class GameObject : public HandleOwner {
  public:
    GameObject(ObjectHost* host, std::string name);
    ~GameObject() override;

    World& world() const { return mHost->hostWorld(); }

    const std::string& name() const { return mName; }
    const std::string& tag() const { return mTag; }
    void setTag(std::string tag) { mTag = std::move(tag); }
    bool compareTag(std::string_view tag) const { return mTag == tag; }

    bool activeSelf() const { return mActiveSelf; }
    bool activeInHierarchy() const { return mActiveInHierarchy; }
    // Activating runs onCreate/onEnable on the subtree that becomes active;
    // deactivating runs onDisable and stops routines and delayed calls.
    void setActive(bool active);
    // True once destroyed (handles to it no longer resolve).
    bool isDestroyed() const { return mDestroyed; }
    // True for a root kept across scene loads (World::dontDestroyOnLoad) and its subtree.
    bool isPersistent() const { return mParent ? mParent->isPersistent() : mPersistent; }

    Transform& transform() { return mTransform; }
    const Transform& transform() const { return mTransform; }

    GameObject* parent() const { return mParent; }
    size_t childCount() const { return mChildren.size(); }
    GameObject* child(size_t i) const { return mChildren[i].get(); }
    // Re-parents (nullptr: to the root of this object's scene). With worldPositionStays the
    // world pose is kept, otherwise the local pose is.
    void setParent(GameObject* parent, bool worldPositionStays = true);
    // Child by name, or by a relative path "a/b/c"; inactive children are found too.
    GameObject* findChild(std::string_view path) const;
    // "/Root/Child/Grandchild".
    std::string path() const;
    bool isChildOf(const GameObject* ancestor) const;

    // ---- components
    template <typename T> T* addComponent();
    // Adds a component of a registered type (scene loading, scripts).
    Component* addComponent(const reflect::TypeDesc& type);
    template <typename T> T* getComponent() const;
    Component* getComponent(const reflect::TypeDesc& type) const;
    template <typename T> std::vector<T*> getComponents() const;
    template <typename T> T* getComponentInChildren(bool includeInactive = false) const;
    template <typename T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <typename T> T* getComponentInParent() const;
    size_t componentCount() const { return mComponents.size(); }
    Component* component(size_t i) const { return mComponents[i].get(); }

    // Calls the registered method `method` on every component of this object that has it.
    // With requireReceiver, no receiver at all is logged as an error. Returns whether any ran.
    bool sendMessage(std::string_view method, const reflect::Value& arg = {}, bool requireReceiver = true);

    void reflectSetActive(bool active) { setActive(active); }

  private:
    friend class World;
    friend class Transform;
    friend class Component; // reaches its world through the object's host
    Component* attach(std::unique_ptr<Component> c, const reflect::TypeDesc* type, uint32_t hooks,
                      void* address);

    ObjectHost* mHost;
    std::string mName;
    std::string mTag = "Untagged";
    bool mActiveSelf = true;
    bool mActiveInHierarchy = false;
    bool mDestroyed = false;
    bool mPersistent = false; // survives scene loads (set on roots)
    bool mLive = false;       // a root of the running scene or of the surviving objects
    bool isRootOfActiveHierarchy() const;
    Transform mTransform{this};
    GameObject* mParent = nullptr;
    std::vector<std::unique_ptr<GameObject>> mChildren;
    std::vector<std::unique_ptr<Component>> mComponents;
};

// ---------------------------------------------------------------- templates

template <typename T> T* GameObject::addComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>();
    T* raw = c.get();
    const reflect::TypeDesc& d = reflect::describe<T>();
    attach(std::move(c), d.registered() ? &d : nullptr, hooksOf<T>(), raw);
    return raw;
}

template <typename T> T* GameObject::getComponent() const {
    for (auto& c : mComponents)
        if (!c->isReleased())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <typename T> std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    for (auto& c : mComponents)
        if (!c->isReleased())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <typename T> T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !mActiveInHierarchy) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (auto& ch : mChildren)
        if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <typename T> std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !mActiveInHierarchy) return out;
    for (T* t : getComponents<T>())
        out.push_back(t);
    for (auto& ch : mChildren)
        for (T* t : ch->getComponentsInChildren<T>(includeInactive))
            out.push_back(t);
    return out;
}

template <typename T> T* GameObject::getComponentInParent() const {
    for (const GameObject* o = this; o; o = o->mParent)
        if (T* t = o->getComponent<T>()) return t;
    return nullptr;
}

template <typename T> T* Component::getComponent() const {
    return mGameObject->getComponent<T>();
}

} // namespace engine
