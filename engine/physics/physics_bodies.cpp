// PhysicsWorld: poses, velocities, body properties and forces.
#include <engine/core/log.h>
#include <engine/physics/bullet.h>
#include <engine/physics/detail/world_helpers.h>
#include <engine/physics/detail/world_impl.h>

#include <algorithm>
#include <cmath>

namespace engine::physics {

using namespace detail;

// ---------------------------------------------------------------------------------------
// Pose and velocity

Vec3 PhysicsWorld::position(BodyId id) const {
    // The result is the body's origin, which can differ from the centre of mass that Bullet's
    // rigid body transform describes. An id that names no body gives a zero vector.
    const BodySlot* b = mImpl->body(id);
    return b ? fromBullet(mImpl->originPose(*b).getOrigin()) : Vec3{};
}
Quat PhysicsWorld::rotation(BodyId id) const {
    const BodySlot* b = mImpl->body(id);
    return b ? fromBullet(mImpl->originPose(*b).getRotation()) : Quat{};
}

// Teleports a body. A body with a rigid body moves as one object, while a body without one has its
// collider objects placed one by one. The pose is stored in the slot either way. Bad input leaves
// the old pose untouched.
void PhysicsWorld::setPose(BodyId id, Vec3 p, Quat q) {
    Impl& w = *mImpl;
    BodySlot* b = w.body(id);
    if (!b) return;
    if (!finite(p) || !finite(q)) {
        log::error("physics: setPose of body (user {}) with non-finite values ignored", b->userId);
        return;
    }
    btTransform origin = makeTransform(p, q);
    b->pose = origin;
    // Bullet places a rigid body by its centre of mass, so the local offset com is appended to the
    // origin: origin (1, 0, 0) without rotation and com (0, 2, 0) give a Bullet position of (1, 2,
    // 0).
    if (b->rb) {
        // Sets the interpolation transform too: a teleport implies no kinematic velocity.
        b->rb->setCenterOfMassTransform(origin * btTransform(btQuaternion::getIdentity(), b->com));
        if (b->type == BodyType::Dynamic) b->rb->activate(true);
        // updateSingleAabb works through the broadphase handle, which an object outside the world
        // does not have. Refreshing the box here lets queries made before the next step find the
        // body at its new place.
        if (b->rb->getBroadphaseHandle()) w.world().updateSingleAabb(b->rb.get());
        w.syncAttached(*b);
        return;
    }
    // Without a rigid body there is no centre of mass offset to apply. Each object sits at origin
    // * local: a body at (5, 0, 0) with a collider at local (0, 1, 0) puts the object at (5, 1,
    // 0).
    for (ColliderId cid : b->colliders) {
        ColliderSlot& c = w.colliders[cid.index];
        if (!c.object) continue;
        c.object->setWorldTransform(origin * c.local);
        if (auto* rb = btRigidBody::upcast(c.object.get()))
            rb->setInterpolationWorldTransform(origin * c.local);
        if (c.object->getBroadphaseHandle()) w.world().updateSingleAabb(c.object.get());
    }
}
// Reads the other half of the pose back and goes through setPose, so its checks apply here too. To
// change both position and rotation, one setPose call saves a second update.
void PhysicsWorld::setPosition(BodyId id, Vec3 p) {
    setPose(id, p, rotation(id));
}
void PhysicsWorld::setRotation(BodyId id, Quat q) {
    setPose(id, position(id), q);
}

// Moves a kinematic body so that it pushes others with a matching velocity. Moving 0.1 along x
// before a step of 0.02 s gives 0.1 / 0.02 = 5 units per second. Several calls before one step
// count as a single move from the last stepped pose. Other body types are teleported instead.
void PhysicsWorld::moveKinematic(BodyId id, Vec3 p, Quat q) {
    Impl& w = *mImpl;
    BodySlot* b = w.body(id);
    if (!b) return;
    if (b->type != BodyType::Kinematic) {
        setPose(id, p, q);
        return;
    }
    if (!finite(p) || !finite(q)) return;
    // Only the world transform: Bullet derives the velocity from the interpolation transform.
    b->rb->setWorldTransform(makeTransform(p, q) * btTransform(btQuaternion::getIdentity(), b->com));
    if (b->rb->getBroadphaseHandle()) w.world().updateSingleAabb(b->rb.get());
    w.syncAttached(*b);
}

Vec3 PhysicsWorld::linearVelocity(BodyId id) const {
    const BodySlot* b = mImpl->body(id);
    return b && b->rb ? fromBullet(b->rb->getLinearVelocity()) : Vec3{};
}
Vec3 PhysicsWorld::angularVelocity(BodyId id) const {
    const BodySlot* b = mImpl->body(id);
    return b && b->rb ? fromBullet(b->rb->getAngularVelocity()) : Vec3{};
}
// Only dynamic bodies accept a velocity; a kinematic one gets its velocity from moveKinematic.
// Setting zero does not wake a sleeping body, since it would not start to move anyway.
void PhysicsWorld::setLinearVelocity(BodyId id, Vec3 v) {
    BodySlot* b = mImpl->body(id);
    if (!b || !b->rb || b->type != BodyType::Dynamic || !finite(v)) return;
    b->rb->setLinearVelocity(toBullet(v));
    if (v.lengthSquared() > 0) b->rb->activate(true);
}
void PhysicsWorld::setAngularVelocity(BodyId id, Vec3 v) {
    BodySlot* b = mImpl->body(id);
    if (!b || !b->rb || b->type != BodyType::Dynamic || !finite(v)) return;
    b->rb->setAngularVelocity(toBullet(v));
    if (v.lengthSquared() > 0) b->rb->activate(true);
}
// The point is in world space. Bullet wants it relative to the centre of mass and returns v + w x
// r: v = (3, 0, 0), w = (0, 0, 2) and r = (1, 0, 0) give (3, 2, 0).
Vec3 PhysicsWorld::pointVelocity(BodyId id, Vec3 point) const {
    const BodySlot* b = mImpl->body(id);
    if (!b || !b->rb) return {};
    return fromBullet(b->rb->getVelocityInLocalPoint(toBullet(point) - b->rb->getCenterOfMassPosition()));
}
Vec3 PhysicsWorld::worldCenterOfMass(BodyId id) const {
    const BodySlot* b = mImpl->body(id);
    if (!b) return {};
    return fromBullet(mImpl->originPose(*b) * b->com);
}
Vec3 PhysicsWorld::localCenterOfMass(BodyId id) const {
    const BodySlot* b = mImpl->body(id);
    return b ? fromBullet(b->com) : Vec3{};
}
// Bodies without a rigid body and disabled bodies count as not awake, whatever their activation
// state says.
bool PhysicsWorld::isAwake(BodyId id) const {
    const BodySlot* b = mImpl->body(id);
    return b && b->rb && b->enabled && b->rb->isActive();
}
void PhysicsWorld::wake(BodyId id) {
    BodySlot* b = mImpl->body(id);
    if (b && b->rb && b->type == BodyType::Dynamic) b->rb->activate(true);
}

// ---------------------------------------------------------------------------------------
// Body properties

void PhysicsWorld::setKinematic(BodyId id, bool kinematic) {
    // Switches between dynamic and kinematic only. Static bodies are refused, which also keeps
    // triangle mesh colliders, accepted on static bodies alone, from ending up on a moving one.
    Impl& w = *mImpl;
    BodySlot* b = w.body(id);
    if (!b) return;
    if (b->type == BodyType::Static) {
        log::warn("physics: static body (user {}) cannot switch to {}", b->userId,
                  kinematic ? "kinematic" : "dynamic");
        return;
    }
    BodyType wanted = kinematic ? BodyType::Kinematic : BodyType::Dynamic;
    if (b->type == wanted) return;
    // Pairs are kept: the same colliders still touch; only the filter flags change.
    bool enabled = b->enabled;
    // OverlapFilter judges a pair when the proxies meet and does not judge it again while they
    // stay. The body therefore leaves the world before its flags change and returns once they are
    // all set.
    if (enabled) w.detachBody(id.index);
    b->type = wanted;
    // Velocity and pending forces are dropped in both directions, so a body made kinematic in mid
    // fall does not resume that fall when it becomes dynamic again.
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
    b->rb->clearForces();
    // The pose stays where it is; a kinematic body starts with no implied velocity.
    b->rb->setInterpolationWorldTransform(b->rb->getWorldTransform());
    // The stored mass is unchanged here; it is the type that differs, so this call has to come
    // after the type is assigned.
    w.applyMass(*b);
    for (ColliderId cid : b->colliders) {
        // User index 3 carries the flags that OverlapFilter and collectPairs read. Colliders
        // without an object of their own have nothing to update.
        ColliderSlot& c = w.colliders[cid.index];
        if (c.object) c.object->setUserIndex3(w.flagsFor(*b, &c));
    }
    if (enabled) w.attachBody(id.index);
}
bool PhysicsWorld::isKinematic(BodyId id) const {
    const BodySlot* b = mImpl->body(id);
    return b && b->type == BodyType::Kinematic;
}

void PhysicsWorld::setGravityEnabled(BodyId id, bool enabled) {
    BodySlot* b = mImpl->body(id);
    if (!b) return;
    // Stored even when there is no rigid body, so gravityEnabled reports the setting for every
    // body type.
    b->gravity = enabled;
    if (!b->rb) return;
    int flags = b->rb->getFlags();
    // The flag and the gravity value are both needed. Without the flag, Bullet would give the body
    // world gravity again whenever it is added back to the world, as setKinematic and addCollider
    // do.
    b->rb->setFlags(enabled ? flags & ~BT_DISABLE_WORLD_GRAVITY : flags | BT_DISABLE_WORLD_GRAVITY);
    b->rb->setGravity(enabled ? mImpl->world().getGravity() : btVector3(0, 0, 0));
    // A sleeping body would otherwise ignore the change and keep resting, or hanging, until
    // something else woke it.
    if (b->type == BodyType::Dynamic) b->rb->activate(true);
}
bool PhysicsWorld::gravityEnabled(BodyId id) const {
    const BodySlot* b = mImpl->body(id);
    return b && b->gravity;
}

void PhysicsWorld::setLinearDrag(BodyId id, float drag) {
    BodySlot* b = mImpl->body(id);
    if (!b) return;
    if (!finite(drag) || drag < 0) {
        log::error("physics: linear drag {} of body (user {}) must be finite and >= 0", drag, b->userId);
        return;
    }
    // Only stored: step() reads it and scales the velocity itself, so a new value counts from the
    // next step and does not wake the body.
    b->linearDrag = drag;
}
float PhysicsWorld::linearDrag(BodyId id) const {
    const BodySlot* b = mImpl->body(id);
    return b ? b->linearDrag : 0.0f;
}
void PhysicsWorld::setAngularDrag(BodyId id, float drag) {
    BodySlot* b = mImpl->body(id);
    if (!b) return;
    if (!finite(drag) || drag < 0) {
        log::error("physics: angular drag {} of body (user {}) must be finite and >= 0", drag, b->userId);
        return;
    }
    b->angularDrag = drag;
}
float PhysicsWorld::angularDrag(BodyId id) const {
    const BodySlot* b = mImpl->body(id);
    return b ? b->angularDrag : 0.0f;
}

void PhysicsWorld::setMass(BodyId id, float mass) {
    BodySlot* b = mImpl->body(id);
    if (!b) return;
    // Zero is refused because Bullet takes a mass of zero to mean an immovable body.
    if (!finite(mass) || mass <= 0) {
        log::error("physics: mass {} of body (user {}) must be finite and > 0", mass, b->userId);
        return;
    }
    b->mass = mass;
    // A kinematic body just remembers the value; setKinematic applies it when the body turns
    // dynamic.
    if (b->type == BodyType::Dynamic) mImpl->applyMass(*b);
}
float PhysicsWorld::mass(BodyId id) const {
    const BodySlot* b = mImpl->body(id);
    return b ? b->mass : 0.0f;
}

void PhysicsWorld::setFriction(BodyId id, float friction) {
    BodySlot* b = mImpl->body(id);
    if (!b || !finite(friction)) return;
    b->friction = friction;
    // The value goes to the rigid body and to every separate collider object, since either can be
    // the one Bullet finds in contact.
    if (b->rb) b->rb->setFriction(friction);
    for (ColliderId cid : b->colliders)
        if (auto& o = mImpl->colliders[cid.index].object) o->setFriction(friction);
}
void PhysicsWorld::setRestitution(BodyId id, float restitution) {
    BodySlot* b = mImpl->body(id);
    if (!b || !finite(restitution)) return;
    b->restitution = restitution;
    if (b->rb) b->rb->setRestitution(restitution);
    for (ColliderId cid : b->colliders)
        if (auto& o = mImpl->colliders[cid.index].object) o->setRestitution(restitution);
}

void PhysicsWorld::setFilter(BodyId id, CollisionFilter filter) {
    BodySlot* b = mImpl->body(id);
    if (!b) return;
    b->filter = filter;
    // Bullet keeps group and mask in the broadphase proxy, where OverlapFilter reads them, so
    // storing the filter in the slot alone would change nothing for objects already in the world.
    mImpl->refreshObjects(id.index);
}
CollisionFilter PhysicsWorld::filter(BodyId id) const {
    const BodySlot* b = mImpl->body(id);
    return b ? b->filter : CollisionFilter{};
}

// ---------------------------------------------------------------------------------------
// Forces

namespace {

// Gate for the force functions: null for an unknown id and for static, kinematic or disabled
// bodies. A non-null result also proves that the id is valid, so callers read the slot's mass
// without another check.
btRigidBody* dynamicBody(PhysicsWorld::Impl& w, BodyId id) {
    BodySlot* b = w.body(id);
    if (!b || b->type != BodyType::Dynamic || !b->enabled) return nullptr;
    return b->rb.get();
}

} // namespace

void PhysicsWorld::addForce(BodyId id, Vec3 f, ForceMode mode) {
    btRigidBody* rb = dynamicBody(*mImpl, id);
    if (!rb || !finite(f)) return;
    btVector3 v = toBullet(f);
    float mass = mImpl->body(id)->mass;
    // Forces gather until the next step, impulses change the velocity at once. With mass 2 and f =
    // 10, Force accelerates by 5 and Acceleration by 10 (a force of 20); Impulse adds a velocity
    // of 5 and VelocityChange adds 10.
    switch (mode) {
    case ForceMode::Force:
        rb->applyCentralForce(v);
        break;
    case ForceMode::Acceleration:
        rb->applyCentralForce(v * mass);
        break;
    case ForceMode::Impulse:
        rb->applyCentralImpulse(v);
        break;
    case ForceMode::VelocityChange:
        rb->applyCentralImpulse(v * mass);
        break;
    }
    rb->activate(true);
}

void PhysicsWorld::addForceAtPosition(BodyId id, Vec3 f, Vec3 point, ForceMode mode) {
    btRigidBody* rb = dynamicBody(*mImpl, id);
    if (!rb || !finite(f) || !finite(point)) return;
    btVector3 v = toBullet(f);
    // Lever arm from the centre of mass in world axes; a push that does not point along it also
    // spins the body. In the mass-scaled modes only the linear part is independent of mass, as the
    // spin still depends on inertia.
    btVector3 rel = toBullet(point) - rb->getCenterOfMassPosition();
    float mass = mImpl->body(id)->mass;
    switch (mode) {
    case ForceMode::Force:
        rb->applyForce(v, rel);
        break;
    case ForceMode::Acceleration:
        rb->applyForce(v * mass, rel);
        break;
    case ForceMode::Impulse:
        rb->applyImpulse(v, rel);
        break;
    case ForceMode::VelocityChange:
        rb->applyImpulse(v * mass, rel);
        break;
    }
    rb->activate(true);
}

void PhysicsWorld::addTorque(BodyId id, Vec3 t, ForceMode mode) {
    btRigidBody* rb = dynamicBody(*mImpl, id);
    if (!rb || !finite(t)) return;
    btVector3 v = toBullet(t);
    switch (mode) {
    case ForceMode::Force:
        rb->applyTorque(v);
        break;
    case ForceMode::Impulse:
        rb->applyTorqueImpulse(v);
        break;
    case ForceMode::Acceleration: {
        // Angular acceleration regardless of inertia: torque = I * alpha in world axes.
        btVector3 inv = rb->getInvInertiaDiagLocal();
        btMatrix3x3 basis = rb->getWorldTransform().getBasis();
        btVector3 local = basis.transpose() * v;
        for (int i = 0; i < 3; ++i)
            local[i] = inv[i] > 0 ? local[i] / inv[i] : 0;
        rb->applyTorque(basis * local);
        break;
    }
    // Here v is the change in angular velocity itself, so inertia plays no part and the effect is
    // immediate.
    case ForceMode::VelocityChange:
        rb->setAngularVelocity(rb->getAngularVelocity() + v);
        break;
    }
    rb->activate(true);
}

void PhysicsWorld::addExplosionForce(BodyId id, float force, Vec3 centre, float radius, float upwardsModifier,
                                     ForceMode mode) {
    btRigidBody* rb = dynamicBody(*mImpl, id);
    if (!rb || !finite(force) || !finite(centre) || !finite(radius) || !finite(upwardsModifier)) return;
    btVector3 lo, hi;
    rb->getAabb(lo, hi);
    btVector3 c = toBullet(centre);
    // Nearest point of the body's bounding box to the centre. A centre inside the box gives
    // distance 0 and so the full force.
    btVector3 closest(std::clamp(c.x(), lo.x(), hi.x()), std::clamp(c.y(), lo.y(), hi.y()),
                      std::clamp(c.z(), lo.z(), hi.z()));
    float d = (closest - c).length();
    float scale = 1.0f;
    // Falls off linearly: radius 10 and distance 2.5 scale by 0.75, so a force of 100 becomes 75.
    // A radius of zero or less means no limit and no falloff.
    if (radius > 0) {
        if (d > radius) return;
        scale = 1.0f - d / radius;
    }
    // Only the direction uses the lowered centre; the falloff above keeps the real one. With the
    // centre at the origin, the body at (3, 0, 0) and a modifier of 4, the direction is (3, 4, 0)
    // / 5 = (0.6, 0.8, 0).
    btVector3 apparent = c - btVector3(0, upwardsModifier, 0);
    btVector3 dir = rb->getCenterOfMassPosition() - apparent;
    // A body right on the apparent centre has no direction to normalise, so it is pushed straight
    // up.
    dir = dir.fuzzyZero() ? btVector3(0, 1, 0) : dir.normalized();
    // addForce acts on the centre of mass, so an explosion gives no spin.
    addForce(id, fromBullet(dir * (force * scale)), mode);
}

} // namespace engine::physics
