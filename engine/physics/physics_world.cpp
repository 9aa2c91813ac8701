// PhysicsWorld: the world's structure and lifetime (creating and destroying bodies).
// Poses, properties and forces of bodies are in physics_bodies.cpp, colliders and shapes in
// physics_colliders.cpp, contacts in physics_contacts.cpp, queries in physics_queries.cpp.
#include <engine/core/log.h>
#include <engine/physics/bullet.h>
#include <engine/physics/detail/world_helpers.h>
#include <engine/physics/detail/world_impl.h>

#include <algorithm>
#include <cmath>

namespace engine::physics {

using namespace detail;

namespace {

// Tells rebuildShape whether a collider's shape can be used without a compound. The shortest-path
// angle makes q and -q, which are the same rotation, both count as identity.
bool isIdentity(const btTransform& t) {
    return t.getOrigin().fuzzyZero() &&
           t.getRotation().angleShortestPath(btQuaternion::getIdentity()) < 1e-6f;
}

const char* typeName(BodyType t) {
    switch (t) {
    case BodyType::Static:
        return "static";
    case BodyType::Kinematic:
        return "kinematic";
    case BodyType::Dynamic:
        return "dynamic";
    }
    return "?";
}

} // namespace

// ---------------------------------------------------------------------------------------
// Impl: lookup and structure

PhysicsWorld::Impl::Bullet::Bullet(Impl& impl) : overlapFilter(impl) {
    // Bullet keeps only this pointer, so the filter has to live as long as the broadphase; both
    // are members of Bullet and go together.
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&overlapFilter);
    // Sleeping and static objects keep their bounds; we refresh them when we move them.
    world.setForceUpdateAllAabbs(false);
}

PhysicsWorld::Impl::Impl() : bt(std::make_unique<Bullet>(*this)) {}

// Disabled bodies are skipped because setEnabled has already detached them, or createBody never
// attached them.
PhysicsWorld::Impl::~Impl() {
    // Bullet's world would touch its objects on destruction: take them out first.
    for (uint32_t i = 0; i < bodies.size(); ++i)
        if (bodies[i].alive && bodies[i].enabled) detachBody(i);
}

// Resolves an id to its slot, or null when it is stale. If slot 3 had generation 2 when its body
// was destroyed, it now has generation 3, so the id {3, 2} no longer matches even after the slot
// is reused. Generation 0 is never valid, so a default result such as createBody's failure value
// can be refused at once. Don't keep the pointer across calls that create or destroy bodies, as
// the slot may be handed to another body.
BodySlot* PhysicsWorld::Impl::body(BodyId id) {
    if (id.generation == 0 || id.index >= bodies.size()) return nullptr;
    BodySlot& b = bodies[id.index];
    return b.alive && b.generation == id.generation ? &b : nullptr;
}
const BodySlot* PhysicsWorld::Impl::body(BodyId id) const {
    // Casting away const shares one lookup between both overloads; the lookup itself changes
    // nothing.
    return const_cast<Impl*>(this)->body(id);
}

ColliderSlot* PhysicsWorld::Impl::collider(ColliderId id) {
    if (id.generation == 0 || id.index >= colliders.size()) return nullptr;
    ColliderSlot& c = colliders[id.index];
    return c.alive && c.generation == id.generation ? &c : nullptr;
}
const ColliderSlot* PhysicsWorld::Impl::collider(ColliderId id) const {
    return const_cast<Impl*>(this)->collider(id);
}

// Takes a raw slot and checks nothing: the caller must pass a collider slot that is in range and
// still belongs to a body.
ColliderRef PhysicsWorld::Impl::ref(uint32_t slot) const {
    const ColliderSlot& c = colliders[slot];
    const BodySlot& b = bodies[c.body];
    return {colliderId(slot), bodyId(c.body), c.userId, b.userId};
}

// Maps a Bullet object, plus the child index of a hit, back to a collider slot; -1 means none.
// Objects from createColliderObject carry their collider slot in user index 2. A moving body's
// rigid body carries -1 there, so its collider is found through the body slot in user index 1 and
// the solids list.
int PhysicsWorld::Impl::colliderOf(const btCollisionObject* object, int childIndex) const {
    if (object->getUserIndex2() >= 0) return object->getUserIndex2();
    int bodySlot = object->getUserIndex();
    if (bodySlot < 0 || size_t(bodySlot) >= bodies.size()) return -1;
    const BodySlot& b = bodies[size_t(bodySlot)];
    if (b.solids.empty()) return -1;
    // Compound children are added in the order of solids, so child 2 is solids[2]. rebuildShape
    // has to keep the two in step.
    if (b.usesCompound && childIndex >= 0 && size_t(childIndex) < b.solids.size())
        return int(b.solids[size_t(childIndex)]);
    // Without a compound the only solid is the shape itself. With a compound but no usable child
    // index, the first solid stands for the body.
    return int(b.solids.front());
}

// Bullet places a rigid body at its centre of mass, while the rest of the code works with the
// body's origin. With com (0, 1, 0) and no rotation, a body at (5, 0, 0) has its Bullet transform
// at (5, 1, 0), and this gives (5, 0, 0) back. Bodies without a rigid body use the stored pose.
btTransform PhysicsWorld::Impl::originPose(const BodySlot& b) const {
    if (!b.rb) return b.pose;
    btTransform comT(btQuaternion::getIdentity(), b.com);
    return b.rb->getWorldTransform() * comT.inverse();
}

// Computes the bits kept in user index 3. With a collider they describe that collider's own
// object; with null they describe the rigid body, which stands for all the solids at once.
int PhysicsWorld::Impl::flagsFor(const BodySlot& b, const ColliderSlot* c) const {
    int flags = 0;
    if (b.type == BodyType::Dynamic) flags |= kFlagDynamic;
    if (b.type == BodyType::Kinematic) flags |= kFlagKinematic;
    if (c) {
        if (c->trigger) flags |= kFlagTrigger;
        if (c->ignoreCount > 0) flags |= kFlagIgnores;
    } else {
        if (b.solids.empty()) flags |= kFlagNoSolid;
        if (b.solidIgnoreCount > 0) flags |= kFlagIgnores;
    }
    return flags;
}

void PhysicsWorld::Impl::addObject(btCollisionObject* object, const BodySlot& b) {
    int group = int(b.filter.category), mask = int(b.filter.mask);
    // A body without solids still needs a shape, the placeholder sphere. Zero group and mask leave
    // no bits to match, so that sphere does not act as a collider. This reads the flags on the
    // object, so they must be set before the call.
    if (object->getUserIndex3() & kFlagNoSolid) group = mask = 0;
    if (auto* rb = btRigidBody::upcast(object))
        world().addRigidBody(rb, group, mask);
    else
        world().addCollisionObject(object, group, mask);
}

void PhysicsWorld::Impl::removeObject(btCollisionObject* object) {
    if (auto* rb = btRigidBody::upcast(object))
        world().removeRigidBody(rb);
    else
        world().removeCollisionObject(object);
}

// Builds the separate Bullet object for a trigger or for a solid of a non-moving body. It is not
// put into the world here; attachBody does that. The collider owns the object, which refers to the
// collider's shape without owning it.
void PhysicsWorld::Impl::createColliderObject(uint32_t bodySlot, uint32_t colliderSlot) {
    BodySlot& b = bodies[bodySlot];
    ColliderSlot& c = colliders[colliderSlot];
    std::unique_ptr<btCollisionObject> object;
    if (c.trigger) {
        object = std::make_unique<btCollisionObject>();
        int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE;
        // A trigger on a moving body is kinematic because syncAttached moves it by hand; otherwise
        // it can be static.
        flags |= isMoving(b) ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        object->setCollisionFlags(flags);
        object->setCollisionShape(c.shape.get());
        object->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        // Mass 0 makes Bullet treat the rigid body as static.
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, c.shape.get());
        info.m_friction = b.friction;
        info.m_restitution = b.restitution;
        object = std::make_unique<btRigidBody>(info);
    }
    object->setWorldTransform(originPose(b) * c.local);
    object->setUserIndex(int(bodySlot));
    object->setUserIndex2(int(colliderSlot));
    object->setUserIndex3(flagsFor(b, &c));
    c.object = std::move(object);
}

// Puts the rigid body, if there is one, and the colliders' own objects into the world. Flags and
// transforms are refreshed first, because addObject reads the flags and Bullet computes the
// broadphase bounds from the transform as the object is added. The body must not be in the world
// already.
void PhysicsWorld::Impl::attachBody(uint32_t slot) {
    BodySlot& b = bodies[slot];
    if (b.rb) {
        b.rb->setUserIndex3(flagsFor(b, nullptr));
        addObject(b.rb.get(), b);
        if (b.type == BodyType::Dynamic) b.rb->activate(true);
        addMoving(slot);
    }
    for (ColliderId id : b.colliders) {
        ColliderSlot& c = colliders[id.index];
        if (!c.object) continue;
        c.object->setUserIndex3(flagsFor(b, &c));
        c.object->setWorldTransform(originPose(b) * c.local);
        addObject(c.object.get(), b);
    }
}

void PhysicsWorld::Impl::detachBody(uint32_t slot) {
    BodySlot& b = bodies[slot];
    for (ColliderId id : b.colliders) {
        ColliderSlot& c = colliders[id.index];
        // An object has a broadphase handle only while it is in a world, so objects that were
        // never added are passed over.
        if (c.object && c.object->getBroadphaseHandle()) removeObject(c.object.get());
    }
    if (b.rb && b.rb->getBroadphaseHandle()) removeObject(b.rb.get());
    removeMoving(slot);
}

// Needs the final collision shape to be set, since the inertia is computed from it; rebuildShape
// therefore calls this after setCollisionShape. A non-dynamic body gets mass 0 in Bullet but keeps
// its own value in b.mass. Kinematic bodies must not fall asleep, hence DISABLE_DEACTIVATION.
void PhysicsWorld::Impl::applyMass(BodySlot& b) {
    if (!b.rb) return;
    if (b.type == BodyType::Dynamic) {
        btVector3 inertia(0, 0, 0);
        b.rb->getCollisionShape()->calculateLocalInertia(b.mass, inertia);
        b.rb->setMassProps(b.mass, inertia);
        b.rb->setCollisionFlags(b.rb->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        b.rb->forceActivationState(ACTIVE_TAG);
    } else {
        b.rb->setMassProps(0, btVector3(0, 0, 0));
        b.rb->setCollisionFlags(b.rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        b.rb->forceActivationState(DISABLE_DEACTIVATION);
    }
    b.rb->updateInertiaTensor();
}

// Derives everything that depends on the collider list: solids, ignore count, collision shape,
// mass properties, trigger objects and continuous collision settings. Only for bodies with a rigid
// body, which it uses without a check.
void PhysicsWorld::Impl::rebuildShape(uint32_t slot) {
    BodySlot& b = bodies[slot];
    b.solids.clear();
    b.solidIgnoreCount = 0;
    for (ColliderId id : b.colliders) {
        ColliderSlot& c = colliders[id.index];
        if (c.trigger) continue;
        b.solids.push_back(id.index);
        b.solidIgnoreCount += c.ignoreCount;
    }
    // Child shapes are shifted by -com so that Bullet's origin for the body falls on its centre of
    // mass. With com (0, 1, 0), a collider at the body's origin becomes a child at (0, -1, 0).
    btTransform comInverse(btQuaternion::getIdentity(), -b.com);
    btCollisionShape* shape = nullptr;
    b.usesCompound = false;
    if (b.solids.empty()) {
        if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.5f);
        shape = b.placeholder.get();
    } else if (b.solids.size() == 1 && b.com.fuzzyZero() && isIdentity(colliders[b.solids[0]].local)) {
        // A single solid with no offset is used directly, without a compound. A centre of mass or
        // local pose of its own would need a transform, which only a compound child can carry.
        shape = colliders[b.solids[0]].shape.get();
    } else {
        b.compound = std::make_unique<btCompoundShape>(true, int(b.solids.size()));
        for (uint32_t s : b.solids)
            b.compound->addChildShape(comInverse * colliders[s].local, colliders[s].shape.get());
        shape = b.compound.get();
        b.usesCompound = true;
    }
    // The rigid body may still point at the old compound here; the next statement replaces that
    // pointer before anything reads it.
    if (!b.usesCompound) b.compound.reset();
    b.rb->setCollisionShape(shape);
    applyMass(b);
    // Triggers of a moving body are separate objects following it.
    for (ColliderId id : b.colliders) {
        ColliderSlot& c = colliders[id.index];
        if (c.trigger && !c.object) createColliderObject(slot, id.index);
        // A moving body's solids are part of its shape and need no object of their own. This frees
        // the object without removing it from the world, so it must be out of the world by then.
        if (!c.trigger) c.object.reset();
    }
    if (b.continuous) {
        btVector3 center;
        btScalar radius;
        shape->getBoundingSphere(center, radius);
        // Bullet sweeps a sphere when a step moves the body farther than the threshold. With a
        // bounding radius of 1, that starts above 0.5 units per step, with a sphere of radius 0.4.
        b.rb->setCcdMotionThreshold(radius * 0.5f);
        b.rb->setCcdSweptSphereRadius(radius * 0.4f);
    }
}

// Call after a moving body's pose changes. Its trigger objects are not part of the rigid body, so
// they must be carried along, and their bounds refreshed by hand because the world does not update
// all bounds itself.
void PhysicsWorld::Impl::syncAttached(const BodySlot& b) {
    if (!b.rb) return;
    btTransform origin = originPose(b);
    for (ColliderId id : b.colliders) {
        ColliderSlot& c = colliders[id.index];
        if (!c.object) continue;
        c.object->setWorldTransform(origin * c.local);
        if (c.object->getBroadphaseHandle()) world().updateSingleAabb(c.object.get());
    }
}

void PhysicsWorld::Impl::refreshObjects(uint32_t slot) {
    BodySlot& b = bodies[slot];
    // Without this check, attachBody would bring a disabled body into the world.
    if (!b.enabled) return;
    // Re-adding rebuilds the broadphase proxies, so pairs are filtered afresh.
    detachBody(slot);
    attachBody(slot);
}

void PhysicsWorld::Impl::recountIgnores(uint32_t slot) {
    BodySlot& b = bodies[slot];
    b.solidIgnoreCount = 0;
    for (uint32_t s : b.solids)
        b.solidIgnoreCount += colliders[s].ignoreCount;
}

// Removes the pairs that name this collider and lowers the count on each partner. It does not
// recount the collider's own body for its sake; in destroyBody that slot is cleared straight
// afterwards.
void PhysicsWorld::Impl::dropIgnores(uint32_t slot) {
    ColliderSlot& c = colliders[slot];
    if (c.ignoreCount == 0) return;
    for (auto it = ignoredPairs.begin(); it != ignoredPairs.end();) {
        // A pair packs two collider slots into 64 bits: key 0x0000000200000005 means slots 2 and
        // 5. Dropping slot 5 makes slot 2 the partner.
        uint32_t lo = uint32_t(*it >> 32), hi = uint32_t(*it);
        if (lo != slot && hi != slot) {
            ++it;
            continue;
        }
        ColliderSlot& other = colliders[lo == slot ? hi : lo];
        if (other.ignoreCount > 0) --other.ignoreCount;
        recountIgnores(other.body); // its object flags may stay set: only a slower filter path
        it = ignoredPairs.erase(it);
    }
    c.ignoreCount = 0;
}

void PhysicsWorld::Impl::addMoving(uint32_t slot) {
    BodySlot& b = bodies[slot];
    // movingIndex is the slot's place in the moving list, or negative when it is not listed, so
    // adding twice has no effect.
    if (!b.rb || b.movingIndex >= 0) return;
    b.movingIndex = int(moving.size());
    moving.push_back(slot);
}

void PhysicsWorld::Impl::removeMoving(uint32_t slot) {
    BodySlot& b = bodies[slot];
    if (b.movingIndex < 0) return;
    // Keep creation order (the step walks this list; order feeds determinism).
    moving.erase(moving.begin() + b.movingIndex);
    // Later entries have shifted down by one. Removing 7 from [4, 7, 9] leaves [4, 9], and body
    // 9's index goes from 2 to 1.
    for (size_t i = size_t(b.movingIndex); i < moving.size(); ++i)
        bodies[moving[i]].movingIndex = int(i);
    b.movingIndex = -1;
}

// ---------------------------------------------------------------------------------------
// PhysicsWorld: lifetime

PhysicsWorld::PhysicsWorld(const WorldDef& def) : mImpl(std::make_unique<Impl>()) {
    setGravity(def.gravity);
}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::setGravity(Vec3 g) {
    // A rejected value leaves the previous gravity in force.
    if (!finite(g)) {
        log::error("physics: gravity must be finite");
        return;
    }
    // Bodies with gravity switched off carry BT_DISABLE_WORLD_GRAVITY and keep zero.
    mImpl->world().setGravity(toBullet(g));
}
Vec3 PhysicsWorld::gravity() const {
    return fromBullet(mImpl->world().getGravity());
}

// Checks the whole definition before taking a slot, so a failure logs the reason, returns an empty
// id and leaves the world unchanged. Then it fills the slot, makes the rigid body for a moving
// body, adds the colliders and attaches everything last.
BodyId PhysicsWorld::createBody(const BodyDef& def) {
    Impl& w = *mImpl;
    const char* fault = nullptr;
    if (!finite(def.position) || !finite(def.rotation) || !finite(def.linearVelocity) ||
        !finite(def.angularVelocity) || !finite(def.centerOfMass))
        fault = "pose, velocity and centre of mass must be finite";
    else if (def.type == BodyType::Dynamic && (!finite(def.mass) || def.mass <= 0))
        fault = "a dynamic body needs a finite mass > 0";
    else if (!finite(def.linearDrag) || !finite(def.angularDrag) || def.linearDrag < 0 || def.angularDrag < 0)
        fault = "drag must be finite and >= 0";
    else if (!finite(def.friction) || !finite(def.restitution))
        fault = "friction and restitution must be finite";
    // Stops at the first fault, so the log names one problem even when there are several.
    for (size_t i = 0; !fault && i < def.colliders.size(); ++i)
        fault = colliderFault(def.colliders[i], def.type);
    if (fault) {
        log::error("physics: cannot create {} body (user {}): {}", typeName(def.type), def.userId, fault);
        return {};
    }

    uint32_t slot;
    if (!w.freeBodies.empty()) {
        slot = w.freeBodies.back();
        w.freeBodies.pop_back();
    } else {
        slot = uint32_t(w.bodies.size());
        w.bodies.emplace_back();
    }
    BodySlot& b = w.bodies[slot];
    // The generation must survive clearing the slot, otherwise ids of earlier bodies in it could
    // match again.
    uint32_t generation = b.generation;
    b = BodySlot{};
    b.generation = generation;
    b.alive = true;
    b.type = def.type;
    b.enabled = def.enabled;
    b.gravity = def.gravity;
    b.continuous = def.continuous;
    b.userId = def.userId;
    // The slot always holds a finite mass above 0: a static body given 0 stores 1, and one given 5
    // keeps 5.
    b.mass = def.type == BodyType::Dynamic ? def.mass : (finite(def.mass) && def.mass > 0 ? def.mass : 1.0f);
    b.linearDrag = def.linearDrag;
    b.angularDrag = def.angularDrag;
    b.friction = def.friction;
    b.restitution = def.restitution;
    b.filter = def.filter;
    b.com = toBullet(def.centerOfMass);
    b.pose = makeTransform(def.position, def.rotation);
    ++w.liveBodies;

    if (w.isMoving(b)) {
        // Bullet gets a shape from the start; rebuildShape sets the real one once the colliders
        // are known.
        if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.5f);
        btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, b.placeholder.get());
        info.m_friction = b.friction;
        info.m_restitution = b.restitution;
        b.rb = std::make_unique<btRigidBody>(info);
        b.rb->setUserIndex(int(slot));
        b.rb->setUserIndex2(-1);
        b.rb->setCenterOfMassTransform(b.pose * btTransform(btQuaternion::getIdentity(), b.com));
        // Must be set before the body enters the world, because Bullet gives a dynamic body the
        // world's gravity on adding unless this flag is there.
        if (!b.gravity) b.rb->setFlags(b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    }

    BodyId id = w.bodyId(slot);
    // Colliders are added while the body is out of the world, then everything goes in at once.
    for (const ColliderDef& c : def.colliders) {
        uint32_t cslot;
        if (!w.freeColliders.empty()) {
            cslot = w.freeColliders.back();
            w.freeColliders.pop_back();
        } else {
            cslot = uint32_t(w.colliders.size());
            w.colliders.emplace_back();
        }
        ColliderSlot& cs = w.colliders[cslot];
        uint32_t cgen = cs.generation;
        cs = ColliderSlot{};
        cs.generation = cgen;
        cs.alive = true;
        cs.body = slot;
        cs.userId = c.userId;
        cs.trigger = c.isTrigger;
        cs.local = makeTransform(c.localPosition, c.localRotation);
        buildShape(c.shape, cs);
        w.bodies[slot].colliders.push_back(w.colliderId(cslot));
        // Non-moving bodies get one object per collider. Moving bodies wait for rebuildShape,
        // which merges the solids and creates objects for the triggers only.
        if (!w.isMoving(w.bodies[slot])) w.createColliderObject(slot, cslot);
    }
    BodySlot& body = w.bodies[slot];
    if (body.rb) {
        w.rebuildShape(slot);
        body.rb->setLinearVelocity(toBullet(def.linearVelocity));
        body.rb->setAngularVelocity(toBullet(def.angularVelocity));
    }
    // A disabled body is built completely but stays out of the world until setEnabled attaches it.
    if (body.enabled) w.attachBody(slot);
    return id;
}

// The order matters: pairs are ended while the id still resolves, and objects leave the world
// before the slots that own them are cleared. A stale id does nothing.
void PhysicsWorld::destroyBody(BodyId id) {
    Impl& w = *mImpl;
    BodySlot* b = w.body(id);
    if (!b) return;
    w.endPairsOfBody(id.index);
    if (b->enabled) w.detachBody(id.index);
    for (ColliderId cid : b->colliders) {
        // Must run before the collider slot is cleared: with ignoreCount back at its default, the
        // early return could leave pairs that name a slot about to be reused.
        w.dropIgnores(cid.index);
        ColliderSlot& c = w.colliders[cid.index];
        // Generation 0 means an invalid id, so the counter wraps from 0xFFFFFFFF to 1.
        uint32_t next = c.generation + 1 == 0 ? 1 : c.generation + 1;
        c = ColliderSlot{};
        c.generation = next;
        w.freeColliders.push_back(cid.index);
    }
    uint32_t next = b->generation + 1 == 0 ? 1 : b->generation + 1;
    *b = BodySlot{};
    b->generation = next;
    w.freeBodies.push_back(id.index);
    --w.liveBodies;
}

// Replaces the Bullet world with a new one but keeps gravity and slot generations. Returns false
// and changes nothing while a body is alive, even a disabled one.
bool PhysicsWorld::reset() {
    Impl& w = *mImpl;
    if (w.liveBodies > 0) return false;
    btVector3 gravity = w.world().getGravity();
    w.bt.reset(); // no object of ours is in it any more
    w.bt = std::make_unique<Impl::Bullet>(w);
    w.world().setGravity(gravity);
    // Slots are handed out again from the lowest, as a new world's are; their generations
    // go on, so an old id never names a new body.
    w.freeBodies.resize(w.bodies.size());
    // Slots are taken from the back, so the list is filled in descending order: three slots give
    // [2, 1, 0], and slot 0 goes out first.
    for (size_t i = 0; i < w.freeBodies.size(); ++i)
        w.freeBodies[i] = uint32_t(w.freeBodies.size() - 1 - i);
    w.freeColliders.resize(w.colliders.size());
    for (size_t i = 0; i < w.freeColliders.size(); ++i)
        w.freeColliders[i] = uint32_t(w.freeColliders.size() - 1 - i);
    w.moving.clear();
    w.ignoredPairs.clear();
    w.previousPairs.clear();
    w.currentPairs.clear();
    w.triggerEvents = {};
    w.pendingTriggerExits = {};
    w.collisionEvents = {};
    w.pendingCollisionEnds = {};
    return true;
}

bool PhysicsWorld::isValid(BodyId id) const {
    return mImpl->body(id) != nullptr;
}
size_t PhysicsWorld::bodyCount() const {
    return mImpl->liveBodies;
}

BodyType PhysicsWorld::bodyType(BodyId id) const {
    const BodySlot* b = mImpl->body(id);
    // A stale id also reports Static, so callers who need to tell the difference must ask isValid.
    return b ? b->type : BodyType::Static;
}
uint64_t PhysicsWorld::bodyUserId(BodyId id) const {
    const BodySlot* b = mImpl->body(id);
    return b ? b->userId : 0;
}
std::span<const ColliderId> PhysicsWorld::colliders(BodyId id) const {
    const BodySlot* b = mImpl->body(id);
    if (!b) return {};
    // The span views the body's own list: it is good only until that list changes or the body is
    // destroyed.
    return b->colliders;
}

// Disabling takes the body's objects out of the world but keeps them, so enabling only has to add
// them again. A dynamic body is awake after being enabled. The early return for an unchanged state
// prevents adding the same objects twice.
void PhysicsWorld::setEnabled(BodyId id, bool enabled) {
    Impl& w = *mImpl;
    BodySlot* b = w.body(id);
    if (!b || b->enabled == enabled) return;
    if (!enabled) {
        w.endPairsOfBody(id.index);
        w.detachBody(id.index);
        b->enabled = false;
    } else {
        b->enabled = true;
        w.attachBody(id.index);
    }
}
bool PhysicsWorld::isEnabled(BodyId id) const {
    const BodySlot* b = mImpl->body(id);
    return b && b->enabled;
}

} // namespace engine::physics
