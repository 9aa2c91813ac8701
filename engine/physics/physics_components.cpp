// Collider and Rigidbody components, the scene queries and type registration.
#include <engine/core/log.h>
#include <engine/physics/components.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// NaN already fails v > 0; the isfinite test is there for infinity, which would pass it.
bool finitePositive(float v) {
    return std::isfinite(v) && v > 0;
}
// Compared with half extents and radii, not full sizes, so the thinnest box accepted is 2e-4 m
// across.
constexpr float kMinExtent = 1e-4f; // m: thinner shapes are refused

} // namespace

// ---------------------------------------------------------------------------------------
// Colliders

Collider::~Collider() {
    // mSystem is null for a collider no system holds, and then there is nobody to tell.
    // Destruction has its own call, separate from the removeCollider used on disable.
    if (mSystem) mSystem->colliderDestroyed(this);
}

// A world without a PhysicsSystem is accepted silently: the collider stays unregistered, and
// nothing here tries again later.
void Collider::onEnable() {
    if (PhysicsSystem* s = PhysicsSystem::of(world())) s->addCollider(this);
}

void Collider::onDisable() {
    if (mSystem) mSystem->removeCollider(this);
}

// Both tests matter: a collider can know its system while its slot is still negative, and it then
// gets the default id.
physics::ColliderId Collider::colliderId() const {
    return mSystem && mSlot >= 0 ? mSystem->colliderIdOf(*this) : physics::ColliderId{};
}

// The system's own record wins when there is one. Otherwise the answer is worked out from the
// object hierarchy, so a collider that has no slot yet can still name its body.
Rigidbody* Collider::attachedRigidbody() const {
    if (mSystem && mSlot >= 0)
        if (Rigidbody* rb = mSystem->attachedOf(*this)) return rb;
    // Mesh colliders get no hierarchy fallback: unless the system itself attached one to a body,
    // the result is null, even below a Rigidbody.
    if (dynamic_cast<const MeshCollider*>(this)) return nullptr;
    // The search starts at the collider's own object and goes up. Disabled bodies are skipped, so
    // a disabled Rigidbody on the child and an enabled one on its parent give the parent's.
    for (GameObject* o = &gameObject(); o; o = o->parent())
        for (Rigidbody* rb : o->getComponents<Rigidbody>())
            if (rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

// Contract shared by the overrides below: on success they fill out and return true; on refusal
// they put a readable reason in error, return false and leave out alone.
bool Collider::shapeAt(Vec3, physics::ShapeDef&, std::string& error) const {
    error = "a plain Collider has no shape (use a box, sphere, capsule or mesh collider)";
    return false;
}

bool BoxCollider::shapeAt(Vec3 s, physics::ShapeDef& out, std::string& error) const {
    // The signs of size are dropped but those of the scale are kept, so size -2 at scale 1 gives
    // half extent 1, while a negative scale gives a negative half extent and is refused below.
    Vec3 half = scale(Vec3{std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)}, s) * 0.5f;
    // Written as !(a >= b) so that NaN is refused as well; a plain a < b would let it through. The
    // finite sum then catches infinities.
    if (!(half.x >= kMinExtent && half.y >= kMinExtent && half.z >= kMinExtent) ||
        !std::isfinite(half.x + half.y + half.z)) {
        error = fmt::format("size ({}, {}, {}) at scale ({}, {}, {}) is not a solid box", size.x, size.y,
                            size.z, s.x, s.y, s.z);
        return false;
    }
    out = physics::ShapeDef::box(half);
    return true;
}

bool SphereCollider::shapeAt(Vec3 s, physics::ShapeDef& out, std::string& error) const {
    // A sphere cannot be stretched, so the largest scale axis decides: radius 0.5 at scale (1, 2,
    // 3) becomes 1.5.
    float r = radius * std::max({s.x, s.y, s.z});
    if (!finitePositive(r) || r < kMinExtent) {
        error = fmt::format("radius {} at scale ({}, {}, {}) is not a sphere", radius, s.x, s.y, s.z);
        return false;
    }
    out = physics::ShapeDef::sphere(r);
    return true;
}

// Height is scaled along the capsule's axis, radius by the larger of the other two scales. With
// direction 1, radius 0.5, height 2 and scale (1, 3, 2), across is 2 and along is 3, giving r = 1
// and h = 6.
bool CapsuleCollider::shapeAt(Vec3 s, physics::ShapeDef& out, std::string& error) const {
    // Must come first, because direction indexes the scale vector just below.
    if (direction < 0 || direction > 2) {
        error = fmt::format("direction {} is not 0 (x), 1 (y) or 2 (z)", direction);
        return false;
    }
    float along = s[direction];
    float across = std::max(s[(direction + 1) % 3], s[(direction + 2) % 3]);
    float r = radius * across;
    // Height counts the two round ends, so it cannot be less than the diameter: a scaled height of
    // 1 with radius 1 is raised to 2. A NaN height comes through std::max unchanged and is caught
    // by the isfinite test.
    float h = std::max(height * along, 2 * r);
    if (!finitePositive(r) || r < kMinExtent || !std::isfinite(h)) {
        error = fmt::format("radius {} and height {} at scale ({}, {}, {}) are not a capsule", radius, height,
                            s.x, s.y, s.z);
        return false;
    }
    out = physics::ShapeDef::capsule(r, h, direction);
    return true;
}

// Takes both lists over without checking them; bad data is reported by shapeAt. markChanged has to
// follow the assignments, so that whoever reacts to it finds the new lists.
void MeshCollider::setMesh(std::vector<Vec3> v, std::vector<int> i) {
    vertices = std::move(v);
    indices = std::move(i);
    markChanged();
}

// Builds a separate, already scaled copy of the mesh. Later edits to vertices or indices therefore
// do not reach a shape built earlier; a new one has to be made.
bool MeshCollider::shapeAt(Vec3 s, physics::ShapeDef& out, std::string& error) const {
    if (vertices.empty() || indices.empty() || indices.size() % 3 != 0) {
        error = fmt::format("{} vertices and {} indices are not a triangle list", vertices.size(),
                            indices.size());
        return false;
    }
    auto mesh = std::make_shared<physics::MeshData>();
    mesh->vertices.reserve(vertices.size());
    for (Vec3 v : vertices) {
        // One test on the sum covers the three components, since NaN or infinity in any of them
        // carries through, and +inf with -inf gives NaN.
        if (!std::isfinite(v.x + v.y + v.z)) {
            error = "a vertex is not a finite number";
            return false;
        }
        mesh->vertices.push_back(scale(v, s));
    }
    mesh->indices.reserve(indices.size());
    for (int i : indices) {
        // The sign is tested before the casts: as an unsigned number, -1 would become a huge
        // index. With 4 vertices, 0 to 3 are valid.
        if (i < 0 || size_t(i) >= vertices.size()) {
            error = fmt::format("index {} is outside the {} vertices", i, vertices.size());
            return false;
        }
        mesh->indices.push_back(uint32_t(i));
    }
    out = physics::ShapeDef::triangleMesh(std::move(mesh));
    return true;
}

// ---------------------------------------------------------------------------------------
// Rigidbody

Rigidbody::~Rigidbody() {
    // Unlike a collider, a body leaves through the same call whether it is disabled or destroyed.
    if (mSystem) mSystem->removeRigidbody(this);
}

void Rigidbody::onEnable() {
    if (PhysicsSystem* s = PhysicsSystem::of(world())) s->addRigidbody(this);
}

void Rigidbody::onDisable() {
    if (mSystem) mSystem->removeRigidbody(this);
}

// The simulated body is the authority once it exists. Before that the getter returns what
// setVelocity stored, or zero, so a set followed by a get agrees in both states.
Vec3 Rigidbody::velocity() const {
    if (mSystem && !mBody.isNull()) return mSystem->physicsWorld().linearVelocity(mBody);
    return mHasPendingVelocity ? mPendingVelocity : Vec3{};
}

void Rigidbody::setVelocity(Vec3 v) {
    if (mSystem && !mBody.isNull()) {
        mSystem->physicsWorld().setLinearVelocity(mBody, v);
        return;
    }
    // Kept until a body exists. The flag is needed besides the value, because an explicitly set
    // zero differs from no request at all.
    mPendingVelocity = v;
    mHasPendingVelocity = true;
}

Vec3 Rigidbody::angularVelocity() const {
    if (mSystem && !mBody.isNull()) return mSystem->physicsWorld().angularVelocity(mBody);
    return mHasPendingAngular ? mPendingAngular : Vec3{};
}

// Follows the same scheme as setVelocity with its own flag, so one velocity can be pending without
// the other.
void Rigidbody::setAngularVelocity(Vec3 v) {
    if (mSystem && !mBody.isNull()) {
        mSystem->physicsWorld().setAngularVelocity(mBody, v);
        return;
    }
    mPendingAngular = v;
    mHasPendingAngular = true;
}

// With a body the force goes straight to the physics world. Without one it is queued: velocities
// overwrite each other, but forces add up, so each call has to be kept, in call order and with its
// mode.
void Rigidbody::addForce(Vec3 force, ForceMode mode) {
    if (mSystem && !mBody.isNull()) {
        mSystem->physicsWorld().addForce(mBody, force, mode);
        return;
    }
    PendingForce f;
    f.vector = force;
    f.mode = mode;
    mPendingForces.push_back(f);
}

void Rigidbody::addExplosionForce(float force, Vec3 position, float radius, float upwardsModifier,
                                  ForceMode mode) {
    if (mSystem && !mBody.isNull()) {
        mSystem->physicsWorld().addExplosionForce(mBody, force, position, radius, upwardsModifier, mode);
        return;
    }
    PendingForce f;
    f.explosion = true;
    // For an explosion entry vector holds the centre, not a force; the explosion flag tells a
    // reader of the queue which meaning applies.
    f.vector = position;
    f.force = force;
    f.radius = radius;
    f.upwards = upwardsModifier;
    f.mode = mode;
    mPendingForces.push_back(f);
}

// Without a body the transform jumps at once. With one, only a target is recorded, so the
// transform is unchanged on return and a second call before the target is used replaces the first.
void Rigidbody::movePosition(Vec3 position) {
    if (mBody.isNull()) {
        transform().setPosition(position);
        return;
    }
    mMoveTarget = position;
    mMovePosition = true;
}

void Rigidbody::moveRotation(Quat rotation) {
    if (mBody.isNull()) {
        transform().setRotation(rotation);
        return;
    }
    // Normalised here so that the stored target is a pure rotation, whatever length the caller's
    // quaternion has.
    mMoveTargetRotation = rotation.normalized();
    mMoveRotation = true;
}

// ---------------------------------------------------------------------------------------
// Queries

namespace physics {

std::vector<Collider*> overlapSphere(World& world, Vec3 centre, float radius, bool includeTriggers) {
    std::vector<Collider*> out;
    PhysicsSystem* s = PhysicsSystem::of(world);
    if (!s) {
        log::warn("physics: overlapSphere without a PhysicsSystem finds nothing");
        return out;
    }
    // Has to run before the query, so that the physics world is searched in its synced state and
    // not as it stood before this call.
    s->syncStructure();
    QueryFilter filter;
    filter.includeTriggers = includeTriggers;
    // Hits whose user id leads to no Collider are dropped, so the result holds no null pointers
    // and can be shorter than the hit list.
    for (const OverlapHit& h : s->physicsWorld().overlapSphere(centre, radius, filter))
        if (Collider* c = s->colliderFromUser(h.userId)) out.push_back(c);
    return out;
}

// Returns true only when hit has been filled; on each false path the caller's hit keeps its old
// contents.
bool raycast(World& world, Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
             bool includeTriggers) {
    PhysicsSystem* s = PhysicsSystem::of(world);
    if (!s) {
        log::warn("physics: raycast without a PhysicsSystem hits nothing");
        return false;
    }
    s->syncStructure();
    QueryFilter filter;
    filter.includeTriggers = includeTriggers;
    auto r = s->physicsWorld().rayCast(origin, direction, maxDistance, filter);
    if (!r) return false;
    // Only the closest hit counts. If it has no Collider the answer is false; nothing further
    // along the ray is tried.
    Collider* c = s->colliderFromUser(r->userId);
    if (!c) return false;
    hit.collider = c;
    hit.point = r->point;
    hit.normal = r->normal;
    hit.distance = r->distance;
    return true;
}

// Null on either side is a no-op. The system is looked up through a's world alone, so both
// colliders are expected to live in it.
void ignoreCollision(Collider* a, Collider* b, bool ignore) {
    if (!a || !b) return;
    if (PhysicsSystem* s = PhysicsSystem::of(a->world())) s->setIgnore(a, b, ignore);
}

} // namespace physics

// ---------------------------------------------------------------------------------------
// Registration

void registerPhysicsTypes() {
    // Registered before the four collider types that name it as their base; isTrigger and center
    // are listed here once and not repeated there.
    registerComponent<Collider>("Collider")
        .field<&Collider::isTrigger>("isTrigger")
        .field<&Collider::center>("center");
    registerComponent<BoxCollider>("BoxCollider").base<Collider>().field<&BoxCollider::size>("size");
    registerComponent<SphereCollider>("SphereCollider")
        .base<Collider>()
        .field<&SphereCollider::radius>("radius");
    registerComponent<CapsuleCollider>("CapsuleCollider")
        .base<Collider>()
        .field<&CapsuleCollider::radius>("radius")
        .field<&CapsuleCollider::height>("height")
        .field<&CapsuleCollider::direction>("direction");
    // markChanged is registered next to the data, so code that reaches the lists through the
    // registry can also announce a change, as setMesh does.
    registerComponent<MeshCollider>("MeshCollider")
        .base<Collider>()
        .field<&MeshCollider::vertices>("vertices")
        .field<&MeshCollider::indices>("indices")
        .method<&MeshCollider::markChanged>("markChanged");
    registerComponent<Rigidbody>("Rigidbody")
        .field<&Rigidbody::mass>("mass")
        .field<&Rigidbody::drag>("drag")
        .field<&Rigidbody::angularDrag>("angularDrag")
        .field<&Rigidbody::useGravity>("useGravity")
        .field<&Rigidbody::isKinematic>("isKinematic")
        .field<&Rigidbody::continuous>("continuous")
        .field<&Rigidbody::centerOfMass>("centerOfMass");
}

} // namespace engine
