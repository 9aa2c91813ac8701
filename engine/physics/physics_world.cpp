// PhysicsWorld: bodies, colliders, poses, forces. Contacts are in physics_contacts.cpp,
// queries in physics_queries.cpp.
#include <engine/core/log.h>
#include <engine/physics/bullet.h>
#include <engine/physics/detail/world_impl.h>

#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <algorithm>
#include <cmath>

namespace engine::physics {

using namespace detail;

namespace {

bool finite(float v) { return std::isfinite(v); }
bool finite(Vec3 v) { return finite(v.x) && finite(v.y) && finite(v.z); }
bool finite(Quat q) { return finite(q.x) && finite(q.y) && finite(q.z) && finite(q.w); }

btTransform makeTransform(Vec3 p, Quat q) {
    Quat n = q.normalized();
    return btTransform(toBullet(n), toBullet(p));
}

bool isIdentity(const btTransform& t) {
    return t.getOrigin().fuzzyZero() && t.getRotation().angleShortestPath(btQuaternion::getIdentity()) < 1e-6f;
}

const char* typeName(BodyType t) {
    switch (t) {
    case BodyType::Static: return "static";
    case BodyType::Kinematic: return "kinematic";
    case BodyType::Dynamic: return "dynamic";
    }
    return "?";
}

// Validates a shape definition; returns an explanation of the fault or nullptr.
const char* shapeFault(const ShapeDef& s) {
    switch (s.type) {
    case ShapeType::Box:
        if (!finite(s.halfExtents) || s.halfExtents.x <= 0 || s.halfExtents.y <= 0 || s.halfExtents.z <= 0)
            return "box half extents must be finite and > 0";
        return nullptr;
    case ShapeType::Sphere:
        if (!finite(s.radius) || s.radius <= 0) return "sphere radius must be finite and > 0";
        return nullptr;
    case ShapeType::Capsule:
        if (!finite(s.radius) || s.radius <= 0) return "capsule radius must be finite and > 0";
        if (!finite(s.height) || s.height < 2 * s.radius) return "capsule height must be >= 2 * radius";
        if (s.axis < 0 || s.axis > 2) return "capsule axis must be 0, 1 or 2";
        return nullptr;
    case ShapeType::Mesh: {
        if (!s.mesh) return "mesh shape without mesh data";
        const MeshData& m = *s.mesh;
        if (m.indices.empty() || m.indices.size() % 3 != 0) return "mesh indices must be a non-empty list of triples";
        for (uint32_t i : m.indices)
            if (i >= m.vertices.size()) return "mesh index out of range";
        for (Vec3 v : m.vertices)
            if (!finite(v)) return "mesh vertex is not finite";
        return nullptr;
    }
    }
    return "unknown shape type";
}

// Builds the Bullet shape of a validated definition.
void buildShape(const ShapeDef& s, ColliderSlot& c) {
    switch (s.type) {
    case ShapeType::Box: {
        Vec3 h = s.halfExtents;
        float smallest = std::min({h.x, h.y, h.z});
        auto box = std::make_unique<btBoxShape>(toBullet(h));
        // The default 4 cm margin would eat thin boxes; keep it below a fifth of the thinnest side.
        if (smallest * 0.2f < box->getMargin()) box->setMargin(smallest * 0.2f);
        c.shape = std::move(box);
        break;
    }
    case ShapeType::Sphere: c.shape = std::make_unique<btSphereShape>(s.radius); break;
    case ShapeType::Capsule: {
        float cylinder = s.height - 2 * s.radius;
        if (s.axis == 0) c.shape = std::make_unique<btCapsuleShapeX>(s.radius, cylinder);
        else if (s.axis == 2) c.shape = std::make_unique<btCapsuleShapeZ>(s.radius, cylinder);
        else c.shape = std::make_unique<btCapsuleShape>(s.radius, cylinder);
        break;
    }
    case ShapeType::Mesh: {
        auto mesh = std::make_unique<MeshHolder>();
        for (Vec3 v : s.mesh->vertices) mesh->vertices.push_back(toBullet(v));
        for (uint32_t i : s.mesh->indices) mesh->indices.push_back(int(i));
        btIndexedMesh part;
        part.m_numTriangles = int(mesh->indices.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->indices.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = int(mesh->vertices.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->vertices.data());
        part.m_vertexStride = sizeof(btVector3);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        mesh->array = std::make_unique<btTriangleIndexVertexArray>();
        mesh->array->addIndexedMesh(part, PHY_INTEGER);
        c.shape = std::make_unique<btBvhTriangleMeshShape>(mesh->array.get(), true);
        c.mesh = std::move(mesh);
        c.isMesh = true;
        break;
    }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// ShapeDef helpers

ShapeDef ShapeDef::box(Vec3 halfExtents) {
    ShapeDef s;
    s.type = ShapeType::Box;
    s.halfExtents = halfExtents;
    return s;
}
ShapeDef ShapeDef::sphere(float radius) {
    ShapeDef s;
    s.type = ShapeType::Sphere;
    s.radius = radius;
    return s;
}
ShapeDef ShapeDef::capsule(float radius, float height, int axis) {
    ShapeDef s;
    s.type = ShapeType::Capsule;
    s.radius = radius;
    s.height = height;
    s.axis = axis;
    return s;
}
ShapeDef ShapeDef::triangleMesh(std::shared_ptr<const MeshData> mesh) {
    ShapeDef s;
    s.type = ShapeType::Mesh;
    s.mesh = std::move(mesh);
    return s;
}

// ---------------------------------------------------------------------------------------
// Impl: lookup and structure

PhysicsWorld::Impl::Impl() {
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&overlapFilter);
    // Sleeping and static objects keep their bounds; we refresh them when we move them.
    world.setForceUpdateAllAabbs(false);
}

PhysicsWorld::Impl::~Impl() {
    // Bullet's world would touch its objects on destruction: take them out first.
    for (uint32_t i = 0; i < bodies.size(); ++i)
        if (bodies[i].alive && bodies[i].enabled) detachBody(i);
}

BodySlot* PhysicsWorld::Impl::body(BodyId id) {
    if (id.generation == 0 || id.index >= bodies.size()) return nullptr;
    BodySlot& b = bodies[id.index];
    return b.alive && b.generation == id.generation ? &b : nullptr;
}
const BodySlot* PhysicsWorld::Impl::body(BodyId id) const { return const_cast<Impl*>(this)->body(id); }

ColliderSlot* PhysicsWorld::Impl::collider(ColliderId id) {
    if (id.generation == 0 || id.index >= colliders.size()) return nullptr;
    ColliderSlot& c = colliders[id.index];
    return c.alive && c.generation == id.generation ? &c : nullptr;
}
const ColliderSlot* PhysicsWorld::Impl::collider(ColliderId id) const {
    return const_cast<Impl*>(this)->collider(id);
}

ColliderRef PhysicsWorld::Impl::ref(uint32_t slot) const {
    const ColliderSlot& c = colliders[slot];
    const BodySlot& b = bodies[c.body];
    return {colliderId(slot), bodyId(c.body), c.userId, b.userId};
}

int PhysicsWorld::Impl::colliderOf(const btCollisionObject* object, int childIndex) const {
    if (object->getUserIndex2() >= 0) return object->getUserIndex2();
    int bodySlot = object->getUserIndex();
    if (bodySlot < 0 || size_t(bodySlot) >= bodies.size()) return -1;
    const BodySlot& b = bodies[size_t(bodySlot)];
    if (b.solids.empty()) return -1;
    if (b.usesCompound && childIndex >= 0 && size_t(childIndex) < b.solids.size())
        return int(b.solids[size_t(childIndex)]);
    return int(b.solids.front());
}

btTransform PhysicsWorld::Impl::originPose(const BodySlot& b) const {
    if (!b.rb) return b.pose;
    btTransform comT(btQuaternion::getIdentity(), b.com);
    return b.rb->getWorldTransform() * comT.inverse();
}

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
    if (object->getUserIndex3() & kFlagNoSolid) group = mask = 0;
    if (auto* rb = btRigidBody::upcast(object)) world.addRigidBody(rb, group, mask);
    else world.addCollisionObject(object, group, mask);
}

void PhysicsWorld::Impl::removeObject(btCollisionObject* object) {
    if (auto* rb = btRigidBody::upcast(object)) world.removeRigidBody(rb);
    else world.removeCollisionObject(object);
}

void PhysicsWorld::Impl::createColliderObject(uint32_t bodySlot, uint32_t colliderSlot) {
    BodySlot& b = bodies[bodySlot];
    ColliderSlot& c = colliders[colliderSlot];
    std::unique_ptr<btCollisionObject> object;
    if (c.trigger) {
        object = std::make_unique<btCollisionObject>();
        int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE;
        flags |= isMoving(b) ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        object->setCollisionFlags(flags);
        object->setCollisionShape(c.shape.get());
        object->forceActivationState(DISABLE_DEACTIVATION);
    } else {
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
        if (c.object && c.object->getBroadphaseHandle()) removeObject(c.object.get());
    }
    if (b.rb && b.rb->getBroadphaseHandle()) removeObject(b.rb.get());
    removeMoving(slot);
}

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
    btTransform comInverse(btQuaternion::getIdentity(), -b.com);
    btCollisionShape* shape = nullptr;
    b.usesCompound = false;
    if (b.solids.empty()) {
        if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.5f);
        shape = b.placeholder.get();
    } else if (b.solids.size() == 1 && b.com.fuzzyZero() && isIdentity(colliders[b.solids[0]].local)) {
        shape = colliders[b.solids[0]].shape.get();
    } else {
        b.compound = std::make_unique<btCompoundShape>(true, int(b.solids.size()));
        for (uint32_t s : b.solids) b.compound->addChildShape(comInverse * colliders[s].local, colliders[s].shape.get());
        shape = b.compound.get();
        b.usesCompound = true;
    }
    if (!b.usesCompound) b.compound.reset();
    b.rb->setCollisionShape(shape);
    applyMass(b);
    // Triggers of a moving body are separate objects following it.
    for (ColliderId id : b.colliders) {
        ColliderSlot& c = colliders[id.index];
        if (c.trigger && !c.object) createColliderObject(slot, id.index);
        if (!c.trigger) c.object.reset();
    }
    if (b.continuous) {
        btVector3 center;
        btScalar radius;
        shape->getBoundingSphere(center, radius);
        b.rb->setCcdMotionThreshold(radius * 0.5f);
        b.rb->setCcdSweptSphereRadius(radius * 0.4f);
    }
}

void PhysicsWorld::Impl::syncAttached(const BodySlot& b) {
    if (!b.rb) return;
    btTransform origin = originPose(b);
    for (ColliderId id : b.colliders) {
        ColliderSlot& c = colliders[id.index];
        if (!c.object) continue;
        c.object->setWorldTransform(origin * c.local);
        if (c.object->getBroadphaseHandle()) world.updateSingleAabb(c.object.get());
    }
}

void PhysicsWorld::Impl::refreshObjects(uint32_t slot) {
    BodySlot& b = bodies[slot];
    if (!b.enabled) return;
    // Re-adding rebuilds the broadphase proxies, so pairs are filtered afresh.
    detachBody(slot);
    attachBody(slot);
}

void PhysicsWorld::Impl::recountIgnores(uint32_t slot) {
    BodySlot& b = bodies[slot];
    b.solidIgnoreCount = 0;
    for (uint32_t s : b.solids) b.solidIgnoreCount += colliders[s].ignoreCount;
}

void PhysicsWorld::Impl::dropIgnores(uint32_t slot) {
    ColliderSlot& c = colliders[slot];
    if (c.ignoreCount == 0) return;
    for (auto it = ignoredPairs.begin(); it != ignoredPairs.end();) {
        uint32_t lo = uint32_t(*it >> 32), hi = uint32_t(*it);
        if (lo != slot && hi != slot) {
            ++it;
            continue;
        }
        ColliderSlot& other = colliders[lo == slot ? hi : lo];
        if (other.ignoreCount > 0) --other.ignoreCount;
        recountIgnores(other.body);  // its object flags may stay set: only a slower filter path
        it = ignoredPairs.erase(it);
    }
    c.ignoreCount = 0;
}

void PhysicsWorld::Impl::addMoving(uint32_t slot) {
    BodySlot& b = bodies[slot];
    if (!b.rb || b.movingIndex >= 0) return;
    b.movingIndex = int(moving.size());
    moving.push_back(slot);
}

void PhysicsWorld::Impl::removeMoving(uint32_t slot) {
    BodySlot& b = bodies[slot];
    if (b.movingIndex < 0) return;
    // Keep creation order (the step walks this list; order feeds determinism).
    moving.erase(moving.begin() + b.movingIndex);
    for (size_t i = size_t(b.movingIndex); i < moving.size(); ++i) bodies[moving[i]].movingIndex = int(i);
    b.movingIndex = -1;
}

// ---------------------------------------------------------------------------------------
// PhysicsWorld: lifetime

PhysicsWorld::PhysicsWorld(const WorldDef& def) : mImpl(std::make_unique<Impl>()) { setGravity(def.gravity); }
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::setGravity(Vec3 g) {
    if (!finite(g)) {
        log::error("physics: gravity must be finite");
        return;
    }
    // Bodies with gravity switched off carry BT_DISABLE_WORLD_GRAVITY and keep zero.
    mImpl->world.setGravity(toBullet(g));
}
Vec3 PhysicsWorld::gravity() const { return fromBullet(mImpl->world.getGravity()); }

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
    for (size_t i = 0; !fault && i < def.colliders.size(); ++i) {
        const ColliderDef& c = def.colliders[i];
        fault = shapeFault(c.shape);
        if (!fault && (!finite(c.localPosition) || !finite(c.localRotation))) fault = "collider pose must be finite";
        if (!fault && c.shape.type == ShapeType::Mesh && def.type != BodyType::Static)
            fault = "triangle mesh colliders need a static body";
    }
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
    uint32_t generation = b.generation;
    b = BodySlot{};
    b.generation = generation;
    b.alive = true;
    b.type = def.type;
    b.enabled = def.enabled;
    b.gravity = def.gravity;
    b.continuous = def.continuous;
    b.userId = def.userId;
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
        if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.5f);
        btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, b.placeholder.get());
        info.m_friction = b.friction;
        info.m_restitution = b.restitution;
        b.rb = std::make_unique<btRigidBody>(info);
        b.rb->setUserIndex(int(slot));
        b.rb->setUserIndex2(-1);
        b.rb->setCenterOfMassTransform(b.pose * btTransform(btQuaternion::getIdentity(), b.com));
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
        if (!w.isMoving(w.bodies[slot])) w.createColliderObject(slot, cslot);
    }
    BodySlot& body = w.bodies[slot];
    if (body.rb) {
        w.rebuildShape(slot);
        body.rb->setLinearVelocity(toBullet(def.linearVelocity));
        body.rb->setAngularVelocity(toBullet(def.angularVelocity));
    }
    if (body.enabled) w.attachBody(slot);
    return id;
}

void PhysicsWorld::destroyBody(BodyId id) {
    Impl& w = *mImpl;
    BodySlot* b = w.body(id);
    if (!b) return;
    w.endPairsOfBody(id.index);
    if (b->enabled) w.detachBody(id.index);
    for (ColliderId cid : b->colliders) {
        w.dropIgnores(cid.index);
        ColliderSlot& c = w.colliders[cid.index];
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

bool PhysicsWorld::isValid(BodyId id) const { return mImpl->body(id) != nullptr; }
size_t PhysicsWorld::bodyCount() const { return mImpl->liveBodies; }

BodyType PhysicsWorld::bodyType(BodyId id) const {
    const BodySlot* b = mImpl->body(id);
    return b ? b->type : BodyType::Static;
}
uint64_t PhysicsWorld::bodyUserId(BodyId id) const {
    const BodySlot* b = mImpl->body(id);
    return b ? b->userId : 0;
}
std::span<const ColliderId> PhysicsWorld::colliders(BodyId id) const {
    const BodySlot* b = mImpl->body(id);
    if (!b) return {};
    return b->colliders;
}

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

// ---------------------------------------------------------------------------------------
// Pose and velocity

Vec3 PhysicsWorld::position(BodyId id) const {
    const BodySlot* b = mImpl->body(id);
    return b ? fromBullet(mImpl->originPose(*b).getOrigin()) : Vec3{};
}
Quat PhysicsWorld::rotation(BodyId id) const {
    const BodySlot* b = mImpl->body(id);
    return b ? fromBullet(mImpl->originPose(*b).getRotation()) : Quat{};
}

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
    if (b->rb) {
        // Sets the interpolation transform too: a teleport implies no kinematic velocity.
        b->rb->setCenterOfMassTransform(origin * btTransform(btQuaternion::getIdentity(), b->com));
        if (b->type == BodyType::Dynamic) b->rb->activate(true);
        if (b->rb->getBroadphaseHandle()) w.world.updateSingleAabb(b->rb.get());
        w.syncAttached(*b);
        return;
    }
    for (ColliderId cid : b->colliders) {
        ColliderSlot& c = w.colliders[cid.index];
        if (!c.object) continue;
        c.object->setWorldTransform(origin * c.local);
        if (auto* rb = btRigidBody::upcast(c.object.get())) rb->setInterpolationWorldTransform(origin * c.local);
        if (c.object->getBroadphaseHandle()) w.world.updateSingleAabb(c.object.get());
    }
}
void PhysicsWorld::setPosition(BodyId id, Vec3 p) { setPose(id, p, rotation(id)); }
void PhysicsWorld::setRotation(BodyId id, Quat q) { setPose(id, position(id), q); }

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
    if (b->rb->getBroadphaseHandle()) w.world.updateSingleAabb(b->rb.get());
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
    if (enabled) w.detachBody(id.index);
    b->type = wanted;
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
    b->rb->clearForces();
    // The pose stays where it is; a kinematic body starts with no implied velocity.
    b->rb->setInterpolationWorldTransform(b->rb->getWorldTransform());
    w.applyMass(*b);
    for (ColliderId cid : b->colliders) {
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
    b->gravity = enabled;
    if (!b->rb) return;
    int flags = b->rb->getFlags();
    b->rb->setFlags(enabled ? flags & ~BT_DISABLE_WORLD_GRAVITY : flags | BT_DISABLE_WORLD_GRAVITY);
    b->rb->setGravity(enabled ? mImpl->world.getGravity() : btVector3(0, 0, 0));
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
    if (!finite(mass) || mass <= 0) {
        log::error("physics: mass {} of body (user {}) must be finite and > 0", mass, b->userId);
        return;
    }
    b->mass = mass;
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
    mImpl->refreshObjects(id.index);
}
CollisionFilter PhysicsWorld::filter(BodyId id) const {
    const BodySlot* b = mImpl->body(id);
    return b ? b->filter : CollisionFilter{};
}

// ---------------------------------------------------------------------------------------
// Forces

namespace {

btRigidBody* dynamicBody(PhysicsWorld::Impl& w, BodyId id) {
    BodySlot* b = w.body(id);
    if (!b || b->type != BodyType::Dynamic || !b->enabled) return nullptr;
    return b->rb.get();
}

}  // namespace

void PhysicsWorld::addForce(BodyId id, Vec3 f, ForceMode mode) {
    btRigidBody* rb = dynamicBody(*mImpl, id);
    if (!rb || !finite(f)) return;
    btVector3 v = toBullet(f);
    float mass = mImpl->body(id)->mass;
    switch (mode) {
    case ForceMode::Force: rb->applyCentralForce(v); break;
    case ForceMode::Acceleration: rb->applyCentralForce(v * mass); break;
    case ForceMode::Impulse: rb->applyCentralImpulse(v); break;
    case ForceMode::VelocityChange: rb->applyCentralImpulse(v * mass); break;
    }
    rb->activate(true);
}

void PhysicsWorld::addForceAtPosition(BodyId id, Vec3 f, Vec3 point, ForceMode mode) {
    btRigidBody* rb = dynamicBody(*mImpl, id);
    if (!rb || !finite(f) || !finite(point)) return;
    btVector3 v = toBullet(f);
    btVector3 rel = toBullet(point) - rb->getCenterOfMassPosition();
    float mass = mImpl->body(id)->mass;
    switch (mode) {
    case ForceMode::Force: rb->applyForce(v, rel); break;
    case ForceMode::Acceleration: rb->applyForce(v * mass, rel); break;
    case ForceMode::Impulse: rb->applyImpulse(v, rel); break;
    case ForceMode::VelocityChange: rb->applyImpulse(v * mass, rel); break;
    }
    rb->activate(true);
}

void PhysicsWorld::addTorque(BodyId id, Vec3 t, ForceMode mode) {
    btRigidBody* rb = dynamicBody(*mImpl, id);
    if (!rb || !finite(t)) return;
    btVector3 v = toBullet(t);
    switch (mode) {
    case ForceMode::Force: rb->applyTorque(v); break;
    case ForceMode::Impulse: rb->applyTorqueImpulse(v); break;
    case ForceMode::Acceleration: {
        // Angular acceleration regardless of inertia: torque = I * alpha in world axes.
        btVector3 inv = rb->getInvInertiaDiagLocal();
        btMatrix3x3 basis = rb->getWorldTransform().getBasis();
        btVector3 local = basis.transpose() * v;
        for (int i = 0; i < 3; ++i) local[i] = inv[i] > 0 ? local[i] / inv[i] : 0;
        rb->applyTorque(basis * local);
        break;
    }
    case ForceMode::VelocityChange: rb->setAngularVelocity(rb->getAngularVelocity() + v); break;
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
    btVector3 closest(std::clamp(c.x(), lo.x(), hi.x()), std::clamp(c.y(), lo.y(), hi.y()),
                      std::clamp(c.z(), lo.z(), hi.z()));
    float d = (closest - c).length();
    float scale = 1.0f;
    if (radius > 0) {
        if (d > radius) return;
        scale = 1.0f - d / radius;
    }
    btVector3 apparent = c - btVector3(0, upwardsModifier, 0);
    btVector3 dir = rb->getCenterOfMassPosition() - apparent;
    dir = dir.fuzzyZero() ? btVector3(0, 1, 0) : dir.normalized();
    addForce(id, fromBullet(dir * (force * scale)), mode);
}

// ---------------------------------------------------------------------------------------
// Colliders

ColliderId PhysicsWorld::addCollider(BodyId id, const ColliderDef& def) {
    Impl& w = *mImpl;
    BodySlot* b = w.body(id);
    if (!b) return {};
    const char* fault = shapeFault(def.shape);
    if (!fault && (!finite(def.localPosition) || !finite(def.localRotation))) fault = "collider pose must be finite";
    if (!fault && def.shape.type == ShapeType::Mesh && b->type != BodyType::Static)
        fault = "triangle mesh colliders need a static body";
    if (fault) {
        log::error("physics: cannot add collider (user {}) to body (user {}): {}", def.userId, b->userId, fault);
        return {};
    }
    uint32_t cslot;
    if (!w.freeColliders.empty()) {
        cslot = w.freeColliders.back();
        w.freeColliders.pop_back();
    } else {
        cslot = uint32_t(w.colliders.size());
        w.colliders.emplace_back();
    }
    b = w.body(id);  // colliders grew; bodies did not, but keep the habit
    ColliderSlot& c = w.colliders[cslot];
    uint32_t generation = c.generation;
    c = ColliderSlot{};
    c.generation = generation;
    c.alive = true;
    c.body = id.index;
    c.userId = def.userId;
    c.trigger = def.isTrigger;
    c.local = makeTransform(def.localPosition, def.localRotation);
    buildShape(def.shape, c);
    b->colliders.push_back(w.colliderId(cslot));
    if (!w.isMoving(*b)) {
        w.createColliderObject(id.index, cslot);
        if (b->enabled) w.addObject(c.object.get(), *b);
    } else {
        if (b->enabled) w.detachBody(id.index);
        w.rebuildShape(id.index);
        if (b->enabled) w.attachBody(id.index);
    }
    return w.colliderId(cslot);
}

void PhysicsWorld::removeCollider(ColliderId id) {
    Impl& w = *mImpl;
    ColliderSlot* c = w.collider(id);
    if (!c) return;
    uint32_t bodySlot = c->body;
    BodySlot& b = w.bodies[bodySlot];
    w.endPairsOf(id.index);
    w.dropIgnores(id.index);
    if (b.enabled) w.detachBody(bodySlot);
    std::erase(b.colliders, id);
    uint32_t next = c->generation + 1 == 0 ? 1 : c->generation + 1;
    *c = ColliderSlot{};
    c->generation = next;
    w.freeColliders.push_back(id.index);
    if (w.isMoving(b)) w.rebuildShape(bodySlot);
    if (b.enabled) w.attachBody(bodySlot);
}

bool PhysicsWorld::isValid(ColliderId id) const { return mImpl->collider(id) != nullptr; }
BodyId PhysicsWorld::colliderBody(ColliderId id) const {
    const ColliderSlot* c = mImpl->collider(id);
    return c ? mImpl->bodyId(c->body) : BodyId{};
}
uint64_t PhysicsWorld::colliderUserId(ColliderId id) const {
    const ColliderSlot* c = mImpl->collider(id);
    return c ? c->userId : 0;
}

void PhysicsWorld::setTrigger(ColliderId id, bool isTrigger) {
    Impl& w = *mImpl;
    ColliderSlot* c = w.collider(id);
    if (!c || c->trigger == isTrigger) return;
    uint32_t bodySlot = c->body;
    BodySlot& b = w.bodies[bodySlot];
    w.endPairsOf(id.index);
    if (b.enabled) w.detachBody(bodySlot);
    c->trigger = isTrigger;
    c->object.reset();
    if (w.isMoving(b)) w.rebuildShape(bodySlot);
    else w.createColliderObject(bodySlot, id.index);
    if (b.enabled) w.attachBody(bodySlot);
}
bool PhysicsWorld::isTrigger(ColliderId id) const {
    const ColliderSlot* c = mImpl->collider(id);
    return c && c->trigger;
}

void PhysicsWorld::ignoreCollision(ColliderId a, ColliderId b, bool ignore) {
    Impl& w = *mImpl;
    ColliderSlot* ca = w.collider(a);
    ColliderSlot* cb = w.collider(b);
    if (!ca || !cb || a == b) return;
    uint64_t key = pairKey(a.index, b.index);
    bool present = w.ignoredPairs.contains(key);
    if (present == ignore) return;
    if (ignore) {
        w.ignoredPairs.insert(key);
        ++ca->ignoreCount;
        ++cb->ignoreCount;
    } else {
        w.ignoredPairs.erase(key);
        --ca->ignoreCount;
        --cb->ignoreCount;
    }
    // New proxies are filtered afresh. Pairs that stop touching end in the next step;
    // pairs that may touch again begin when they do.
    uint32_t ba = ca->body, bb = cb->body;
    w.recountIgnores(ba);
    w.refreshObjects(ba);
    if (ba != bb) {
        w.recountIgnores(bb);
        w.refreshObjects(bb);
    }
}

bool PhysicsWorld::isIgnoringCollision(ColliderId a, ColliderId b) const {
    if (!isValid(a) || !isValid(b)) return false;
    return mImpl->ignoredPairs.contains(pairKey(a.index, b.index));
}

// ---------------------------------------------------------------------------------------
// Bullet access

btDiscreteDynamicsWorld& bulletWorld(PhysicsWorld& world) { return world.impl().world; }

btRigidBody* bulletRigidBody(PhysicsWorld& world, BodyId id) {
    BodySlot* b = world.impl().body(id);
    return b ? b->rb.get() : nullptr;
}

}  // namespace engine::physics
