// PhysicsWorld: shapes and colliders, and the Bullet access of bullet.h.
#include <engine/core/log.h>
#include <engine/physics/bullet.h>
#include <engine/physics/detail/world_helpers.h>
#include <engine/physics/detail/world_impl.h>

#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <algorithm>
#include <cmath>

namespace engine::physics {

using namespace detail;

// ---------------------------------------------------------------------------------------
// Shape checks and building

namespace detail {

// Validates a shape definition; returns an explanation of the fault or nullptr.
const char* shapeFault(const ShapeDef& s) {
    // Finiteness is tested first in each case because NaN compares false with everything and would
    // slip past a plain <= 0 test.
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
        // Height is measured over both end caps, so it cannot be less than two radii. Exactly two
        // radii is allowed and gives a sphere.
        if (!finite(s.height) || s.height < 2 * s.radius) return "capsule height must be >= 2 * radius";
        if (s.axis < 0 || s.axis > 2) return "capsule axis must be 0, 1 or 2";
        return nullptr;
    case ShapeType::Mesh: {
        if (!s.mesh) return "mesh shape without mesh data";
        const MeshData& m = *s.mesh;
        // The empty test is separate because 0 % 3 is 0 and would pass as a list of triples.
        if (m.indices.empty() || m.indices.size() % 3 != 0)
            return "mesh indices must be a non-empty list of triples";
        // buildShape hands the indices to Bullet as they are, so one past the end would make it
        // read outside the vertex array.
        for (uint32_t i : m.indices)
            if (i >= m.vertices.size()) return "mesh index out of range";
        for (Vec3 v : m.vertices)
            if (!finite(v)) return "mesh vertex is not finite";
        return nullptr;
    }
    }
    return "unknown shape type";
}

const char* colliderFault(const ColliderDef& c, BodyType bodyType) {
    if (const char* fault = shapeFault(c.shape)) return fault;
    if (!finite(c.localPosition) || !finite(c.localRotation)) return "collider pose must be finite";
    // Bullet's BVH triangle mesh shape is made for geometry that does not move. The type tested
    // here stays true later, as setKinematic refuses static bodies.
    if (c.shape.type == ShapeType::Mesh && bodyType != BodyType::Static)
        return "triangle mesh colliders need a static body";
    return nullptr;
}

// Builds the Bullet shape of a validated definition.
void buildShape(const ShapeDef& s, ColliderSlot& c) {
    switch (s.type) {
    case ShapeType::Box: {
        Vec3 h = s.halfExtents;
        // Bullet takes the margin out of each half extent, so the smallest one sets the limit:
        // 0.05 allows at most 0.05 * 0.2 = 0.01.
        float smallest = std::min({h.x, h.y, h.z});
        auto box = std::make_unique<btBoxShape>(toBullet(h));
        // The default 4 cm margin would eat thin boxes; keep it below a fifth of the thinnest side.
        if (smallest * 0.2f < box->getMargin()) box->setMargin(smallest * 0.2f);
        c.shape = std::move(box);
        break;
    }
    case ShapeType::Sphere:
        c.shape = std::make_unique<btSphereShape>(s.radius);
        break;
    case ShapeType::Capsule: {
        // Bullet wants the distance between the cap centres, not the full height: height 2 and
        // radius 0.5 leave 1.
        float cylinder = s.height - 2 * s.radius;
        if (s.axis == 0)
            c.shape = std::make_unique<btCapsuleShapeX>(s.radius, cylinder);
        else if (s.axis == 2)
            c.shape = std::make_unique<btCapsuleShapeZ>(s.radius, cylinder);
        else
            c.shape = std::make_unique<btCapsuleShape>(s.radius, cylinder);
        break;
    }
    case ShapeType::Mesh: {
        // Bullet's index array stores raw pointers to vertices and indices and copies neither, so
        // the holder keeps converted copies that must live as long as the shape. The caller's mesh
        // is not needed afterwards.
        auto mesh = std::make_unique<MeshHolder>();
        for (Vec3 v : s.mesh->vertices)
            mesh->vertices.push_back(toBullet(v));
        for (uint32_t i : s.mesh->indices)
            mesh->indices.push_back(int(i));
        // Filled in only after both lists are complete, since a later push_back could move their
        // storage and leave these pointers dangling.
        btIndexedMesh part;
        part.m_numTriangles = int(mesh->indices.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->indices.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = int(mesh->vertices.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->vertices.data());
        // A btVector3 has a fourth, unused component, so the stride is its full size and not three
        // floats.
        part.m_vertexStride = sizeof(btVector3);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        mesh->array = std::make_unique<btTriangleIndexVertexArray>();
        mesh->array->addIndexedMesh(part, PHY_INTEGER);
        // The constructor builds the tree from the arrays right away, so the mesh data must
        // already be in place. The flag turns on quantised, smaller tree nodes.
        c.shape = std::make_unique<btBvhTriangleMeshShape>(mesh->array.get(), true);
        // Moving the owning pointer does not move the holder itself, so the addresses given to
        // Bullet stay good.
        c.mesh = std::move(mesh);
        c.isMesh = true;
        break;
    }
    }
}

} // namespace detail

// ---------------------------------------------------------------------------------------
// ShapeDef helpers

ShapeDef ShapeDef::box(Vec3 halfExtents) {
    // These helpers only fill in fields and check nothing; a bad size is reported when addCollider
    // runs shapeFault.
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
    // Full height including both caps, not the length of the cylinder between them.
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
// Colliders

ColliderId PhysicsWorld::addCollider(BodyId id, const ColliderDef& def) {
    Impl& w = *mImpl;
    BodySlot* b = w.body(id);
    if (!b) return {};
    // Checked before a slot is taken, so a refused definition leaves the body and the free list as
    // they were.
    if (const char* fault = colliderFault(def, b->type)) {
        log::error("physics: cannot add collider (user {}) to body (user {}): {}", def.userId, b->userId,
                   fault);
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
    b = w.body(id); // colliders grew; bodies did not, but keep the habit
    ColliderSlot& c = w.colliders[cslot];
    // The generation survives the reset. removeCollider raised it when the slot was freed, and
    // starting over would make old ids of this slot valid again.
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
    // A body that does not move has one Bullet object per collider, so the new one is added alone
    // and the others stay untouched.
    if (!w.isMoving(*b)) {
        w.createColliderObject(id.index, cslot);
        if (b->enabled) w.addObject(c.object.get(), *b);
    } else {
        // A moving body has a shape built from its colliders. It is taken out of the world while
        // that shape is replaced, then added again if it was enabled.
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
    // Must run while the slot is still filled, because the end events are built from it. They are
    // held back and published by the next step.
    w.endPairsOf(id.index);
    // Ignored pairs are keyed by slot index, so one left behind would apply to whichever collider
    // takes this slot next.
    w.dropIgnores(id.index);
    // Bullet's world holds plain pointers to the objects, so the body leaves it before the slot
    // reset below destroys them.
    if (b.enabled) w.detachBody(bodySlot);
    std::erase(b.colliders, id);
    // The new generation makes existing ids of this slot stale. On overflow it skips zero:
    // 4294967295 + 1 wraps to 0 and becomes 1.
    uint32_t next = c->generation + 1 == 0 ? 1 : c->generation + 1;
    *c = ColliderSlot{};
    c->generation = next;
    w.freeColliders.push_back(id.index);
    if (w.isMoving(b)) w.rebuildShape(bodySlot);
    if (b.enabled) w.attachBody(bodySlot);
}

bool PhysicsWorld::isValid(ColliderId id) const {
    return mImpl->collider(id) != nullptr;
}
BodyId PhysicsWorld::colliderBody(ColliderId id) const {
    const ColliderSlot* c = mImpl->collider(id);
    return c ? mImpl->bodyId(c->body) : BodyId{};
}
uint64_t PhysicsWorld::colliderUserId(ColliderId id) const {
    const ColliderSlot* c = mImpl->collider(id);
    // An unknown id also gives 0, so a collider created with user id 0 looks the same; isValid
    // tells them apart.
    return c ? c->userId : 0;
}

void PhysicsWorld::setTrigger(ColliderId id, bool isTrigger) {
    Impl& w = *mImpl;
    ColliderSlot* c = w.collider(id);
    if (!c || c->trigger == isTrigger) return;
    uint32_t bodySlot = c->body;
    BodySlot& b = w.bodies[bodySlot];
    // Comes before the flag changes, since triggerEvent looks at the current flag to tell which
    // collider is the trigger. If the two still touch, the next step starts a new pair of the
    // other kind.
    w.endPairsOf(id.index);
    if (b.enabled) w.detachBody(bodySlot);
    c->trigger = isTrigger;
    // The old object was made for the old role. It is destroyed only now that the body is out of
    // the world, and what replaces it depends on whether the body moves.
    c->object.reset();
    if (w.isMoving(b))
        w.rebuildShape(bodySlot);
    else
        w.createColliderObject(bodySlot, id.index);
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
    // Repeating a request must change nothing: the set holds a pair once, and counting it twice
    // would leave ignoreCount too high after a single removal.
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
    // The recount comes first so that the refreshed objects are filtered with up-to-date ignore
    // information. When both colliders share a body, one round is enough.
    w.recountIgnores(ba);
    w.refreshObjects(ba);
    if (ba != bb) {
        w.recountIgnores(bb);
        w.refreshObjects(bb);
    }
}

bool PhysicsWorld::isIgnoringCollision(ColliderId a, ColliderId b) const {
    // Keys hold only slot indices, so a stale id could otherwise answer for a newer collider in
    // the same slot.
    if (!isValid(a) || !isValid(b)) return false;
    return mImpl->ignoredPairs.contains(pairKey(a.index, b.index));
}

// ---------------------------------------------------------------------------------------
// Bullet access

btDiscreteDynamicsWorld& bulletWorld(PhysicsWorld& world) {
    return world.impl().world();
}

btRigidBody* bulletRigidBody(PhysicsWorld& world, BodyId id) {
    // Null for an unknown id and for a body without a rigid body. The world keeps ownership, and
    // changes made through the pointer are not copied into the body's slot.
    BodySlot* b = world.impl().body(id);
    return b ? b->rb.get() : nullptr;
}

} // namespace engine::physics
