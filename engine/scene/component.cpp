/*
 * Forwards a component's questions to its game object and its work to the world. Enabling,
 * routines and delayed calls are passed on with the component as their owner, which lets them be
 * stopped together later. The plain accessors follow mGameObject without a check, so the component
 * must already be attached to an object when they are used.
 */
#include <engine/core/log.h>
#include <engine/scene/object.h>
#include <engine/scene/world.h>

namespace engine {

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

void Component::setEnabled(bool enabled) {
    if (mDestroyed || mEnabled == enabled) return;
    mEnabled = enabled;
    // Under an inactive object only the flag changes; the world is told nothing at this point.
    if (!mGameObject->activeInHierarchy()) return;
    if (enabled)
        world().enableComponent(this);
    else
        world().disableComponent(this);
}

RoutineId Component::startRoutine(Routine routine) {
    // Only the object's activity counts here, not mEnabled: a disabled component on an active
    // object can still start a routine. The 0 returned below stands for "not started".
    if (mDestroyed || !mGameObject->activeInHierarchy()) {
        log::warn("routine not started on {}: its object is inactive", mGameObject->path());
        return 0;
    }
    return world().scheduler().start(this, std::move(routine));
}

void Component::stopRoutine(RoutineId id) {
    world().scheduler().stop(id);
}
void Component::stopAllRoutines() {
    world().scheduler().stopAll(this);
}

void Component::invoke(std::string_view method, float delay) {
    // The negative rate marks a call that is made once and not repeated.
    invokeRepeating(method, delay, -1);
}

void Component::invokeRepeating(std::string_view method, float delay, float rate) {
    void* owner = mReflectAddress;
    // A component without a type finds no method and ends in the warning below. Past that check
    // mType is known to be set, so the later message can use it directly.
    const reflect::MethodDesc* m = mType ? mType->findMethod(method, owner) : nullptr;
    if (!m) {
        log::warn("Trying to invoke {}.{}: no such method", mType ? mType->name : "component", method);
        return;
    }
    if (m->arg != reflect::ArgKind::None) {
        log::warn("Trying to invoke {}.{}: delayed calls take no argument", mType->name, method);
        return;
    }
    world().scheduleInvoke(this, m, owner, {}, delay, rate);
}

void Component::cancelInvoke() {
    world().cancelInvokes(this);
}
void Component::cancelInvoke(std::string_view method) {
    // An empty name cancels nothing; cancelling everything takes the overload without a name.
    if (!method.empty()) world().cancelInvokes(this, method);
}
bool Component::isInvoking(std::string_view method) const {
    return world().isInvoking(this, method);
}

// Physics callbacks reach the components of active objects, enabled or not, so a
// disabled behaviour can enable itself in response to a contact.
bool Component::receivesPhysics() const {
    return !mDestroyed && mGameObject && mGameObject->activeInHierarchy();
}

void Component::dispatchTriggerEnter(Collider& other) {
    // Tested at each delivery, so once a callback has deactivated the object, later contacts no
    // longer reach its components.
    if (receivesPhysics()) world().guarded(this, "onTriggerEnter", [&] { onTriggerEnter(other); });
}
void Component::dispatchTriggerStay(Collider& other) {
    if (receivesPhysics()) world().guarded(this, "onTriggerStay", [&] { onTriggerStay(other); });
}
void Component::dispatchTriggerExit(Collider& other) {
    if (receivesPhysics()) world().guarded(this, "onTriggerExit", [&] { onTriggerExit(other); });
}
void Component::dispatchCollisionEnter(const Collision& c) {
    if (receivesPhysics()) world().guarded(this, "onCollisionEnter", [&] { onCollisionEnter(c); });
}

} // namespace engine
