/*
 * Keeps the poses, parent links and component lists of scene objects consistent, and hands hooks,
 * routines and delayed calls to the ObjectHost. Pose writes travel down: a setter stores a local
 * value and marks the whole subtree stale. Pose reads travel up: a stale transform recomputes
 * itself from its parent, which does the same first. Activation, re-parenting and attaching settle
 * the object's own fields before asking the host to activate anything, because hooks may run
 * inside that call and read them. Components reach the host through their object, so they must be
 * attached before they schedule, send or stop anything.
 */
#include <engine/core/log.h>
#include <engine/scene/object.h>
#include <engine/scene/object_host.h>
#include <engine/scene/routine.h>

namespace engine {

// ---------------------------------------------------------------- Transform

Transform* Transform::parent() const {
    GameObject* p = mOwner->parent();
    return p ? &p->transform() : nullptr;
}

// Descends even when this node is already dirty: hasChanged is cleared by its readers
// independently of mWorldDirty, so stopping early could hide a move from them. The cost of every
// pose setter therefore grows with the size of the subtree.
void Transform::invalidate() {
    mWorldDirty = true;
    hasChanged = true;
    for (size_t i = 0; i < mOwner->childCount(); ++i)
        mOwner->child(i)->transform().invalidate();
}

// Const because it only fills the mutable caches. Asking the parent for its matrix brings that
// parent up to date first, so the recursion climbs until it meets a clean ancestor or the root.
void Transform::updateWorld() const {
    if (!mWorldDirty) return;
    if (Transform* p = parent()) {
        mLocalToWorld = p->localToWorldMatrix() * Mat4::trs(mLocalPosition, mLocalRotation, mLocalScale);
        // Rotation is composed from quaternions rather than read back from the matrix, whose axes
        // also carry scale. Normalizing keeps rounding errors from building up down a deep chain.
        mWorldRotation = (p->rotation() * mLocalRotation).normalized();
        mWorldPosition = {mLocalToWorld.m[12], mLocalToWorld.m[13], mLocalToWorld.m[14]};
    } else {
        mLocalToWorld = Mat4::trs(mLocalPosition, mLocalRotation, mLocalScale);
        mWorldRotation = mLocalRotation;
        mWorldPosition = mLocalPosition;
    }
    mWorldDirty = false;
}

void Transform::setLocalPosition(Vec3 p) {
    mLocalPosition = p;
    invalidate();
}

void Transform::setLocalRotation(Quat q) {
    mLocalRotation = q.normalized();
    invalidate();
}

void Transform::setLocalScale(Vec3 s) {
    mLocalScale = s;
    invalidate();
}

Vec3 Transform::position() const {
    updateWorld();
    return mWorldPosition;
}

Quat Transform::rotation() const {
    updateWorld();
    return mWorldRotation;
}

const Mat4& Transform::localToWorldMatrix() const {
    updateWorld();
    return mLocalToWorld;
}

// Stores the point in the parent's space, so updateWorld arrives back at p. Under an unrotated,
// unscaled parent at (10,0,0), a world position of (12,0,0) is stored as (2,0,0).
void Transform::setPosition(Vec3 p) {
    if (Transform* par = parent())
        mLocalPosition = par->worldToLocalMatrix().transformPoint(p);
    else
        mLocalPosition = p;
    invalidate();
}

void Transform::setRotation(Quat q) {
    // Solves updateWorld's product, world = parent * local, for the local rotation; the inverse
    // has to stand on the left.
    if (Transform* par = parent())
        mLocalRotation = (par->rotation().inverse() * q).normalized();
    else
        mLocalRotation = q.normalized();
    invalidate();
}

void Transform::setPositionAndRotation(Vec3 p, Quat q) {
    setRotation(q);
    setPosition(p);
}

// Multiplies the scales along the parent chain and ignores rotations, so it is only an
// approximation when a rotated child sits under a non-uniformly scaled parent.
Vec3 Transform::lossyScale() const {
    Vec3 s = mLocalScale;
    for (Transform* p = parent(); p; p = p->parent())
        s = scale(s, p->localScale());
    return s;
}

void Transform::translate(Vec3 d, Space space) {
    // The Self direction is only rotated, so the distance moved is in world units whatever the
    // object's scale.
    setPosition(position() + (space == Space::Self ? transformDirection(d) : d));
}

void Transform::rotate(Vec3 eulerDeg, Space space) {
    Quat r = Quat::euler(eulerDeg);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self)
        setLocalRotation(mLocalRotation * r);
    else
        setRotation(r * rotation());
}

void Transform::rotate(Vec3 axis, float angleDeg, Space space) {
    Quat r = Quat::angleAxis(angleDeg, axis);
    if (space == Space::Self)
        setLocalRotation(mLocalRotation * r);
    else
        setRotation(r * rotation());
}

void Transform::lookAt(Vec3 target, Vec3 worldUp) {
    Vec3 d = target - position();
    // The limit is on the squared length, so targets closer than 1e-5 units are ignored: they give
    // no usable direction, and the rotation stays as it was.
    if (d.lengthSquared() < 1e-10f) return;
    setRotation(Quat::lookRotation(d, worldUp));
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(ObjectHost* host, std::string name) : mHost(host), mName(std::move(name)) {}

GameObject::~GameObject() {
    // Children first, then components (reverse order of addition).
    mChildren.clear();
    // Popped one by one because a vector's clear() does not promise an order. Left to member
    // destruction, the components would go before the children, since mComponents is declared
    // last.
    while (!mComponents.empty())
        mComponents.pop_back();
}

// Under an inactive parent only the flag is recorded and no hook runs. A root has no parent to
// ask, so mLive decides for it.
void GameObject::setActive(bool active) {
    if (mDestroyed || mActiveSelf == active) return;
    mActiveSelf = active;
    bool parentActive = mParent ? mParent->mActiveInHierarchy : isRootOfActiveHierarchy();
    if (active && parentActive)
        mHost->activate(this);
    else if (!active && mActiveInHierarchy)
        mHost->deactivate(this);
}

bool GameObject::isRootOfActiveHierarchy() const {
    // Roots of a scene are live; staged objects (a scene still loading) and templates are not.
    return mLive;
}

void GameObject::setParent(GameObject* newParent, bool worldPositionStays) {
    if (mDestroyed || newParent == mParent) return;
    mHost->noteFindable(); // it may leave the templates for the scene
    // Checked before anything is detached: an object placed under itself or a descendant would
    // form an ownership cycle cut off from the scene.
    if (newParent && (newParent == this || newParent->isChildOf(this))) {
        log::error("cannot make {} a child of its own descendant {}", path(), newParent->path());
        return;
    }
    // The world pose must be read while mParent is still the old one; afterwards these calls would
    // walk the new chain.
    Vec3 wp = mTransform.position();
    Quat wr = mTransform.rotation();
    Vec3 ws = mTransform.lossyScale();
    // From here `self` owns this object. It must be moved into a new owner, or it would be
    // destroyed when the function returns.
    std::unique_ptr<GameObject> self = mHost->detach(this);
    if (!self) return;
    bool wasActive = mActiveInHierarchy;
    if (newParent) {
        mParent = newParent;
        mLive = false;
        newParent->mChildren.push_back(std::move(self));
    } else {
        mParent = nullptr;
        mLive = true;
        mHost->adoptSceneRoot(std::move(self));
    }
    if (worldPositionStays) {
        // Divides out the new parent's scale per axis: world scale 6 under a parent of scale 3
        // becomes local 2. Where the parent's axis is within 1e-6 of zero, the world value is kept
        // undivided. The scale is written directly because setRotation below invalidates the
        // subtree anyway.
        Vec3 ps = newParent ? newParent->transform().lossyScale() : Vec3::one();
        auto safeDiv = [](float a, float b) { return std::fabs(b) > 1e-6f ? a / b : a; };
        mTransform.mLocalScale = {safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)};
        mTransform.setRotation(wr);
        mTransform.setPosition(wp);
    } else {
        // The local values are unchanged, but the cached world pose still belongs to the old
        // parent.
        mTransform.invalidate();
    }
    // Comes last so that hooks see the new parent and pose. A move between two active parents
    // changes no state and calls neither activate nor deactivate.
    bool nowActive = mActiveSelf && (mParent ? mParent->mActiveInHierarchy : mLive);
    if (nowActive && !wasActive)
        mHost->activate(this);
    else if (!nowActive && wasActive)
        mHost->deactivate(this);
}

// Consumes one segment per turn. Empty segments and "." are skipped, so "a//b" equals "a/b", a
// leading slash still searches from here, and an empty path returns this object. Climbing above
// the root with ".." gives nullptr. The first live child with a matching name is taken without
// backtracking: if two are named "a" and only the second has "b", "a/b" is not found.
GameObject* GameObject::findChild(std::string_view p) const {
    const GameObject* cur = this;
    while (!p.empty() && cur) {
        size_t slash = p.find('/');
        std::string_view seg = p.substr(0, slash);
        p = slash == std::string_view::npos ? std::string_view{} : p.substr(slash + 1);
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
            cur = cur->mParent;
            continue;
        }
        const GameObject* next = nullptr;
        for (auto& c : cur->mChildren)
            if (!c->mDestroyed && c->mName == seg) {
                next = c.get();
                break;
            }
        cur = next;
    }
    return const_cast<GameObject*>(cur);
}

std::string GameObject::path() const {
    std::string p = "/" + mName;
    for (GameObject* o = mParent; o; o = o->mParent)
        p = "/" + o->mName + p;
    return p;
}

bool GameObject::isChildOf(const GameObject* ancestor) const {
    for (GameObject* o = mParent; o; o = o->mParent)
        if (o == ancestor) return true;
    return false;
}

// All fields are set before activateComponent, because the new component's hooks may run inside it
// and use its object and type. `address` is kept apart from the Component pointer since the two
// can differ under multiple inheritance. `type` is null for an unregistered class.
Component* GameObject::attach(std::unique_ptr<Component> c, const reflect::TypeDesc* type, uint32_t hooks,
                              void* address) {
    Component* raw = c.get();
    raw->mGameObject = this;
    raw->mType = type;
    raw->mHooks = hooks;
    raw->mReflectAddress = address;
    mComponents.push_back(std::move(c));
    mHost->noteFindable();
    if (mActiveInHierarchy) mHost->activateComponent(raw);
    return raw;
}

Component* GameObject::addComponent(const reflect::TypeDesc& type) {
    // A component type that is abstract or has no default constructor is registered without
    // `construct`, so it is refused here too.
    if (!type.isComponent || !type.construct) {
        log::error("cannot add '{}' to {}: not a component type", type.name, path());
        return nullptr;
    }
    void* p = type.construct();
    auto* c = static_cast<Component*>(type.asHandleOwner(p));
    return attach(std::unique_ptr<Component>(c), &type, type.hooks, p);
}

Component* GameObject::getComponent(const reflect::TypeDesc& type) const {
    for (auto& c : mComponents)
        if (!c->isReleased() && type.isInstance && type.isInstance(c.get())) return c.get();
    return nullptr;
}

// Works from handles, not pointers, because a called method may add or destroy components: new
// ones are not called, and destroyed ones fail to resolve and are skipped. Disabled components
// receive the message as well. A method that throws still counts as a receiver, as `any` is set
// before it runs.
bool GameObject::sendMessage(std::string_view method, const reflect::Value& arg, bool requireReceiver) {
    bool any = false;
    std::vector<HandleId> snapshot;
    for (auto& c : mComponents)
        snapshot.push_back(c->handle());
    for (HandleId id : snapshot) {
        auto* c = static_cast<Component*>(handles::resolve(id));
        if (!c || !c->type()) continue;
        void* owner = c->reflectAddress();
        const reflect::MethodDesc* m = c->type()->findMethod(method, owner);
        if (!m) continue;
        any = true;
        mHost->runGuarded(c, m->name.c_str(), [&] { m->invoke(owner, arg); });
    }
    if (!any && requireReceiver) log::error("SendMessage {} has no receiver on {}", method, path());
    return any;
}

// ---------------------------------------------------------------- Component

Component::~Component() = default;

Transform& Component::transform() const {
    return mGameObject->transform();
}
World& Component::world() const {
    return mGameObject->world();
}
const std::string& Component::name() const {
    return mGameObject->name();
}
const std::string& Component::tag() const {
    return mGameObject->tag();
}
bool Component::compareTag(std::string_view t) const {
    return mGameObject->compareTag(t);
}

bool Component::isActiveAndEnabled() const {
    return !mDestroyed && mEnabled && mGameObject && mGameObject->activeInHierarchy();
}

// On an inactive object only the flag changes, and the host is not told.
void Component::setEnabled(bool enabled) {
    if (mDestroyed || mEnabled == enabled) return;
    mEnabled = enabled;
    if (!mGameObject->activeInHierarchy()) return;
    if (enabled)
        mGameObject->mHost->enableComponent(this);
    else
        mGameObject->mHost->disableComponent(this);
}

// Only the object's state is tested, so a disabled component on an active object can start
// routines. 0 means that nothing was started.
RoutineId Component::startRoutine(Routine routine) {
    if (mDestroyed || !mGameObject->activeInHierarchy()) {
        log::warn("routine not started on {}: its object is inactive", mGameObject->path());
        return 0;
    }
    return mGameObject->mHost->scheduler().start(this, std::move(routine));
}

void Component::stopRoutine(RoutineId id) {
    mGameObject->mHost->scheduler().stop(id);
}
void Component::stopAllRoutines() {
    mGameObject->mHost->scheduler().stopAll(this);
}

void Component::invoke(std::string_view method, float delay) {
    invokeRepeating(method, delay, -1);
}

// The method is looked up now, not when the call falls due, so a wrong name is reported at once.
// Methods with a parameter are refused because the scheduled call carries an empty value.
void Component::invokeRepeating(std::string_view method, float delay, float rate) {
    void* owner = mReflectAddress;
    const reflect::MethodDesc* m = mType ? mType->findMethod(method, owner) : nullptr;
    if (!m) {
        log::warn("Trying to invoke {}.{}: no such method", mType ? mType->name : "component", method);
        return;
    }
    if (m->arg != reflect::ArgKind::None) {
        log::warn("Trying to invoke {}.{}: delayed calls take no argument", mType->name, method);
        return;
    }
    mGameObject->mHost->scheduleInvoke(this, m, owner, {}, delay, rate);
}

void Component::cancelInvoke() {
    mGameObject->mHost->cancelInvokes(this);
}
void Component::cancelInvoke(std::string_view method) {
    // An empty name is what the host receives when asked to cancel everything, so passing one on
    // would drop all of this component's calls.
    if (!method.empty()) mGameObject->mHost->cancelInvokes(this, method);
}
bool Component::isInvoking(std::string_view method) const {
    return mGameObject->mHost->isInvoking(this, method);
}

// Physics callbacks reach the components of active objects, enabled or not, so a
// disabled behaviour can enable itself in response to a contact.
bool Component::receivesPhysics() const {
    return !mDestroyed && mGameObject && mGameObject->activeInHierarchy();
}

// The state is tested again for each callback, so once one contact deactivates the object, later
// ones, exits included, no longer reach it. The same holds for the other dispatch methods.
void Component::dispatchTriggerEnter(Collider& other) {
    if (receivesPhysics())
        mGameObject->mHost->runGuarded(this, "onTriggerEnter", [&] { onTriggerEnter(other); });
}
void Component::dispatchTriggerStay(Collider& other) {
    if (receivesPhysics())
        mGameObject->mHost->runGuarded(this, "onTriggerStay", [&] { onTriggerStay(other); });
}
void Component::dispatchTriggerExit(Collider& other) {
    if (receivesPhysics())
        mGameObject->mHost->runGuarded(this, "onTriggerExit", [&] { onTriggerExit(other); });
}
void Component::dispatchCollisionEnter(const Collision& c) {
    if (receivesPhysics())
        mGameObject->mHost->runGuarded(this, "onCollisionEnter", [&] { onCollisionEnter(c); });
}

} // namespace engine
