// Scene objects and their transforms.
//
// A GameObject has a name, a tag, its own active flag and an active-in-hierarchy state
// (active only when it and all its parents are), a parent and children (it owns its
// children), a Transform and a list of components. Objects are created, copied and
// destroyed through the World (world.h). Axes: x right, y up, z forward; left-handed;
// Euler angles in degrees (see engine/math/math.h).
#pragma once

#include <engine/core/handle.h>
#include <engine/core/ref.h>
#include <engine/math/math.h>
#include <engine/scene/component.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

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
    GameObject(World* world, std::string name);
    ~GameObject() override;

    World& world() const { return *mWorld; }

    const std::string& name() const { return mName; }
    void setName(std::string name) { mName = std::move(name); }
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
    Component* attach(std::unique_ptr<Component> c, const reflect::TypeDesc* type, uint32_t hooks,
                      void* address);

    World* mWorld;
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
