// Private to engine/physics: the state behind PhysicsWorld.
//
// Layout in Bullet. A static body has no Bullet object of its own: each of its colliders
// is one (a mass-0 btRigidBody when solid, a btCollisionObject when a trigger). A kinematic
// or dynamic body is one btRigidBody whose shape is its solid colliders (the shape itself
// for a single centred collider, else a btCompoundShape, children in `solids` order);
// each of its triggers is a separate btCollisionObject that follows the body.
//
// Every Bullet object we own carries: userIndex = body slot, userIndex2 = collider slot
// (-1 for a moving body's rigid body, whose colliders are found by compound child index),
// userIndex3 = ObjectFlags.
#pragma once

#include <engine/physics/physics.h>

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <unordered_set>
#include <vector>

namespace engine::physics {

namespace detail {

enum ObjectFlags : int {
    kFlagTrigger = 1 << 0,
    kFlagDynamic = 1 << 1,   // the owning body is dynamic
    kFlagKinematic = 1 << 2, // the owning body is kinematic
    kFlagIgnores = 1 << 3,   // some collider of this object has ignore pairs
    kFlagNoSolid = 1 << 4,   // a moving body without solid colliders: collides with nothing
};

// Contacts closer than this count as touching for collision pairs (Bullet keeps manifold
// points up to its breaking threshold, 0.02 m); triggers need a real overlap (<= 0).
inline constexpr float kContactSlop = 0.02f;

struct MeshHolder {
    std::vector<btVector3> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
};

struct ColliderSlot {
    uint32_t generation = 1;
    bool alive = false;
    uint32_t body = 0;
    uint64_t userId = 0;
    bool trigger = false;
    btTransform local = btTransform::getIdentity();
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<MeshHolder> mesh;
    bool isMesh = false;
    // Own Bullet object: every collider of a static body, and triggers of moving bodies.
    std::unique_ptr<btCollisionObject> object;
    uint32_t ignoreCount = 0;
};

struct BodySlot {
    uint32_t generation = 1;
    bool alive = false;
    BodyType type = BodyType::Static;
    bool enabled = true;
    bool gravity = true;
    bool continuous = false;
    uint64_t userId = 0;
    float mass = 1.0f;
    float linearDrag = 0.0f;
    float angularDrag = 0.0f;
    float friction = 0.5f;
    float restitution = 0.0f;
    CollisionFilter filter;
    // Static bodies: the pose of the origin. Moving bodies read it from `rb`.
    btTransform pose = btTransform::getIdentity();
    btVector3 com{0, 0, 0};
    std::vector<ColliderId> colliders; // creation order
    // Moving bodies only.
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;
    std::vector<uint32_t> solids; // compound child order
    bool usesCompound = false;
    uint32_t solidIgnoreCount = 0;
    int movingIndex = -1; // position in Impl::moving
    btVector3 preStepLinear{0, 0, 0}, preStepAngular{0, 0, 0};
};

// A pair of colliders touching at the end of a step. key = (low index << 32) | high index.
struct PairRecord {
    uint64_t key = 0;
    bool trigger = false; // one side is a trigger
    // Filled for the step the pair appears; `a` is the lower collider index.
    const btPersistentManifold* manifold = nullptr;
    int point = -1;
    bool swapped = false; // manifold body0 holds the higher index
    float distance = 0;
};

class OverlapFilter : public btOverlapFilterCallback {
  public:
    explicit OverlapFilter(PhysicsWorld::Impl& impl) : mImpl(impl) {}
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;

  private:
    PhysicsWorld::Impl& mImpl;
};

inline uint64_t pairKey(uint32_t a, uint32_t b) {
    return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a;
}

} // namespace detail

// Bullet's pools of contact manifolds and collision algorithms: 4,096 each by default
// (about 4.4 MB allocated up front). The levels keep under ten pairs in contact at a time
// (the car's wheels are rays of our own); past the pool, Bullet allocates each one on its own.
inline btDefaultCollisionConstructionInfo collisionPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 128;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 128;
    return info;
}

struct PhysicsWorld::Impl {
    Impl();
    ~Impl();

    // Bullet, in construction order; made afresh by PhysicsWorld::reset().
    struct Bullet {
        explicit Bullet(Impl& impl);
        btDefaultCollisionConfiguration config{collisionPools()};
        btCollisionDispatcher dispatcher{&config};
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
        detail::OverlapFilter overlapFilter;
    };
    std::unique_ptr<Bullet> bt;
    btDiscreteDynamicsWorld& world() { return bt->world; }
    btCollisionDispatcher& dispatcher() { return bt->dispatcher; }
    btDbvtBroadphase& broadphase() { return bt->broadphase; }

    std::vector<detail::BodySlot> bodies;
    std::vector<uint32_t> freeBodies;
    std::vector<detail::ColliderSlot> colliders;
    std::vector<uint32_t> freeColliders;
    std::vector<uint32_t> moving; // slots of enabled kinematic and dynamic bodies
    size_t liveBodies = 0;
    std::unordered_set<uint64_t> ignoredPairs;

    // Contact tracking.
    std::vector<detail::PairRecord> previousPairs; // sorted by key
    std::vector<detail::PairRecord> currentPairs;
    TriggerEvents triggerEvents, pendingTriggerExits;
    CollisionEvents collisionEvents, pendingCollisionEnds;

    // --- lookup ---
    detail::BodySlot* body(BodyId id);
    const detail::BodySlot* body(BodyId id) const;
    detail::ColliderSlot* collider(ColliderId id);
    const detail::ColliderSlot* collider(ColliderId id) const;
    BodyId bodyId(uint32_t slot) const { return {slot, bodies[slot].generation}; }
    ColliderId colliderId(uint32_t slot) const { return {slot, colliders[slot].generation}; }
    ColliderRef ref(uint32_t colliderSlot) const;
    // The collider behind a Bullet object and a compound child index (-1 when not compound).
    int colliderOf(const btCollisionObject* object, int childIndex) const;

    // --- structure ---
    bool isMoving(const detail::BodySlot& b) const { return b.type != BodyType::Static; }
    btTransform originPose(const detail::BodySlot& b) const;
    int flagsFor(const detail::BodySlot& b, const detail::ColliderSlot* c) const;
    void addObject(btCollisionObject* object, const detail::BodySlot& b);
    void removeObject(btCollisionObject* object);
    void createColliderObject(uint32_t bodySlot, uint32_t colliderSlot);
    void attachBody(uint32_t bodySlot);   // put every object of an enabled body in the world
    void detachBody(uint32_t bodySlot);   // take them out
    void rebuildShape(uint32_t bodySlot); // moving bodies: shape, mass, inertia
    void applyMass(detail::BodySlot& b);
    void syncAttached(const detail::BodySlot& b);
    void refreshObjects(uint32_t bodySlot); // flags and broadphase pairs after a filter change
    void recountIgnores(uint32_t bodySlot);
    void dropIgnores(uint32_t colliderSlot); // forget every ignore pair of the collider
    void addMoving(uint32_t bodySlot);
    void removeMoving(uint32_t bodySlot);
    // Ends every tracked pair touching the collider, queueing exit / end events.
    void endPairsOf(uint32_t colliderSlot);
    void endPairsOfBody(uint32_t bodySlot);

    // --- step ---
    void collectPairs();
    void publishEvents();
};

} // namespace engine::physics
