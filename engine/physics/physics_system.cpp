// The PhysicsSystem: mirrors a scene's colliders and rigid bodies into a PhysicsWorld,
// steps it, writes poses back and turns its events into component callbacks.
//
// Sections: structure (bodies and colliders) · per-step sync · write-back · the system's
// public face. The callbacks are in physics_callbacks.cpp, the state in detail/system_impl.h.
//
// Physics user ids are the components' handles packed into 64 bits: a collider's id names
// its Collider, a moving body's id its Rigidbody, a static body's id its only Collider.
// Overlaps and contacts are tracked here by component handle pairs, so a collider rebuilt
// under a new physics id (size change, Rigidbody added above it) keeps its overlaps: the
// world then reports an exit for the old id and an enter for the new one in the same step,
// and the two cancel.
#include <engine/core/log.h>
#include <engine/physics/components.h>
#include <engine/physics/detail/system_impl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace engine {

using physics::BodyId;
using physics::ColliderId;
using namespace physics::detail;

namespace {

Vec3 absScale(Vec3 s) {
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}
bool near(Vec3 a, Vec3 b, float eps) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}
// q and -q are the same rotation, so the sign of the dot product is ignored. The dot is the cosine
// of half the angle between them, so an eps of 1e-5 lets about half a degree pass as no change.
bool near(Quat a, Quat b, float eps) {
    return std::fabs(dot(a, b)) >= 1.0f - eps;
}

constexpr float kPoseEpsilon = 1e-5f;

std::vector<std::pair<World*, PhysicsSystem*>>& registry() {
    static std::vector<std::pair<World*, PhysicsSystem*>> r;
    return r;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Structure

void PhysicsSystem::Impl::createBody(Rigidbody* rb) {
    // An id the physics world no longer knows is dropped, so the body gets made again. A body that
    // is still valid is left alone, which makes a second call harmless.
    if (!physics->isValid(rb->mBody)) rb->mBody = {};
    if (!rb->mBody.isNull()) return;
    Transform& t = rb->transform();
    physics::BodyDef def;
    def.type = rb->isKinematic ? physics::BodyType::Kinematic : physics::BodyType::Dynamic;
    def.position = t.position();
    def.rotation = t.rotation();
    if (!(std::isfinite(rb->mass) && rb->mass > 0)) {
        log::warn("physics: Rigidbody on {} has mass {}; using 1", rb->gameObject().path(), rb->mass);
        rb->mass = 1;
    }
    if (!(std::isfinite(rb->drag) && rb->drag >= 0)) rb->drag = 0;
    if (!(std::isfinite(rb->angularDrag) && rb->angularDrag >= 0)) rb->angularDrag = 0.05f;
    def.mass = rb->mass;
    def.linearDrag = rb->drag;
    def.angularDrag = rb->angularDrag;
    def.gravity = rb->useGravity;
    def.continuous = rb->continuous;
    def.centerOfMass = rb->centerOfMass;
    def.userId = userOf(rb->handle());
    // Velocity set before the body existed goes into the def, and the flags are cleared so that
    // applyPending does not set it again. Forces stay queued for applyPending.
    if (rb->mHasPendingVelocity) def.linearVelocity = rb->mPendingVelocity;
    if (rb->mHasPendingAngular) def.angularVelocity = rb->mPendingAngular;
    rb->mHasPendingVelocity = rb->mHasPendingAngular = false;
    rb->mBody = physics->createBody(def);
    rb->mAppliedMass = rb->mass;
    rb->mAppliedDrag = rb->drag;
    rb->mAppliedAngularDrag = rb->angularDrag;
    rb->mAppliedGravity = rb->useGravity;
    rb->mAppliedKinematic = rb->isKinematic;
    rb->mAppliedContinuous = rb->continuous;
    rb->mAppliedCenterOfMass = rb->centerOfMass;
    t.hasChanged = false;
}

void PhysicsSystem::Impl::destroyBody(Rigidbody* rb) {
    // Its colliders go with the body; they are rebuilt on whatever holds them next.
    std::vector<Collider*> attached;
    for (Collider* c : moving)
        if (entry(c).attached == rb) attached.push_back(c);
    for (Collider* c : attached) {
        Entry& e = entry(c);
        // The id is cleared without removeCollider because destroying the body takes its colliders
        // along. Handles are queued rather than pointers, since a collider may be gone by the time
        // the queue is read.
        e.collider = {};
        setAttached(e, nullptr);
        e.built = false;
        dirtyColliders.push_back(c->handle());
    }
    physics->destroyBody(rb->mBody);
    rb->mBody = {};
}

void PhysicsSystem::Impl::rebuildBody(Rigidbody* rb) {
    // Read before the body goes, then handed to createBody as pending velocity so the motion
    // carries on. processDirty then puts the colliders that destroyBody detached onto the new body
    // at once, so the coming step has them.
    Vec3 v = physics->linearVelocity(rb->mBody), w = physics->angularVelocity(rb->mBody);
    destroyBody(rb);
    rb->mPendingVelocity = v;
    rb->mPendingAngular = w;
    rb->mHasPendingVelocity = rb->mHasPendingAngular = true;
    createBody(rb);
    processDirty();
}

void PhysicsSystem::Impl::applyBodyFields(Rigidbody* rb) {
    BodyId id = rb->mBody;
    // These two fields are changed by making a new body. createBody reads the other fields as
    // well, and id is stale afterwards, so nothing below may run.
    if (rb->centerOfMass != rb->mAppliedCenterOfMass || rb->continuous != rb->mAppliedContinuous) {
        rebuildBody(rb);
        return;
    }
    // A refused value is recorded as applied too: a mass set to -1 warns once, and the next step
    // sees no difference. The body keeps the mass it had.
    if (rb->mass != rb->mAppliedMass) {
        if (std::isfinite(rb->mass) && rb->mass > 0)
            physics->setMass(id, rb->mass);
        else
            log::warn("physics: Rigidbody on {} given mass {}; kept {}", rb->gameObject().path(), rb->mass,
                      rb->mAppliedMass);
        rb->mAppliedMass = rb->mass;
    }
    if (rb->drag != rb->mAppliedDrag) {
        if (std::isfinite(rb->drag) && rb->drag >= 0) physics->setLinearDrag(id, rb->drag);
        rb->mAppliedDrag = rb->drag;
    }
    if (rb->angularDrag != rb->mAppliedAngularDrag) {
        if (std::isfinite(rb->angularDrag) && rb->angularDrag >= 0)
            physics->setAngularDrag(id, rb->angularDrag);
        rb->mAppliedAngularDrag = rb->angularDrag;
    }
    if (rb->useGravity != rb->mAppliedGravity) {
        physics->setGravityEnabled(id, rb->useGravity);
        rb->mAppliedGravity = rb->useGravity;
    }
    if (rb->isKinematic != rb->mAppliedKinematic) {
        physics->setKinematic(id, rb->isKinematic);
        rb->mAppliedKinematic = rb->isKinematic;
    }
}

void PhysicsSystem::Impl::applyPending(Rigidbody* rb) {
    if (rb->mBody.isNull()) return;
    // Velocity goes first, then the forces in the order they were queued, so that a force adds to
    // the new velocity and is not overwritten by it.
    if (rb->mHasPendingVelocity) physics->setLinearVelocity(rb->mBody, rb->mPendingVelocity);
    if (rb->mHasPendingAngular) physics->setAngularVelocity(rb->mBody, rb->mPendingAngular);
    rb->mHasPendingVelocity = rb->mHasPendingAngular = false;
    std::vector<Rigidbody::PendingForce> forces;
    forces.swap(rb->mPendingForces);
    for (const auto& f : forces) {
        if (f.explosion)
            physics->addExplosionForce(rb->mBody, f.force, f.vector, f.radius, f.upwards, f.mode);
        else
            physics->addForce(rb->mBody, f.vector, f.mode);
    }
}

// Finds the nearest Rigidbody at or above the collider that is in this system and already has a
// body. One without a slot or a body is passed over and the search goes on upwards. Null means the
// collider gets a static body of its own.
Rigidbody* PhysicsSystem::Impl::wantedBody(const Collider* c) {
    if (dynamic_cast<const MeshCollider*>(c)) return nullptr;
    // Runs for every moved collider each step: no lists built on the way up.
    for (GameObject* o = &c->gameObject(); o; o = o->parent()) {
        for (size_t i = 0, n = o->componentCount(); i < n; ++i) {
            auto* rb = dynamic_cast<Rigidbody*>(o->component(i));
            if (rb && rb->mSystem == &self && rb->mSlot >= 0 && !rb->mBody.isNull()) return rb;
        }
    }
    return nullptr;
}

void PhysicsSystem::Impl::localPose(const Collider* c, const Rigidbody* rb, Vec3& position,
                                    Quat& rotation) const {
    const Transform& ct = c->transform();
    const Transform& bt = rb->transform();
    Quat inv = bt.rotation().inverse();
    // transformPoint brings the scale in, while the body's frame has none. An unrotated body at
    // (10,0,0) and an unscaled, unrotated collider at (10,2,0) with centre (0,0.5,0) give
    // (0,2.5,0).
    position = inv * (ct.transformPoint(c->center) - bt.position());
    rotation = (inv * ct.rotation()).normalized();
}

std::array<float, 4> PhysicsSystem::Impl::keyOf(const Collider* c) {
    // This runs for each built collider every step, so the known kinds name their class in the
    // call and skip virtual dispatch. An override of shapeKey in a subclass of one of them would
    // not be used.
    switch (c->mKind) {
    case Collider::Kind::Box:
        return static_cast<const BoxCollider*>(c)->BoxCollider::shapeKey();
    case Collider::Kind::Sphere:
        return static_cast<const SphereCollider*>(c)->SphereCollider::shapeKey();
    case Collider::Kind::Capsule:
        return static_cast<const CapsuleCollider*>(c)->CapsuleCollider::shapeKey();
    default:
        return c->shapeKey();
    }
}

bool PhysicsSystem::Impl::shapeChanged(const Entry& e) {
    return e.c->center != e.builtCenter || keyOf(e.c) != e.builtKey;
}

void PhysicsSystem::Impl::unbuildCollider(Entry& e) {
    // A collider with its own static body goes when that body is destroyed; one on a Rigidbody is
    // taken off the shared body. An entry with neither, such as one destroyBody has emptied, just
    // has its state reset.
    if (!e.ownBody.isNull())
        physics->destroyBody(e.ownBody);
    else if (!e.collider.isNull())
        physics->removeCollider(e.collider);
    e.ownBody = {};
    e.collider = {};
    setAttached(e, nullptr);
    e.built = false;
}

void PhysicsSystem::Impl::buildCollider(Entry& e) {
    unbuildCollider(e);
    Collider* c = e.c;
    Transform& t = *e.t;
    Vec3 lossy = t.lossyScale();
    // Set before the shape can fail. A refused shape then keeps a null collider id and is not
    // tried again each step merely for being unbuilt.
    e.built = true;
    e.builtTrigger = c->isTrigger;
    e.builtCenter = c->center;
    e.builtScale = lossy;
    e.builtKey = keyOf(c);

    physics::ColliderDef def;
    std::string error;
    if (!c->shapeAt(absScale(lossy), def.shape, error)) {
        log::error("physics: {} on {}: {}", c->type() ? c->type()->name : "collider", c->gameObject().path(),
                   error);
        return;
    }
    def.isTrigger = c->isTrigger;
    def.userId = userOf(c->handle());

    Rigidbody* rb = wantedBody(c);
    if (!rb && dynamic_cast<MeshCollider*>(c) && !warnedMeshes.contains(c)) {
        for (GameObject* o = &c->gameObject(); o; o = o->parent())
            if (o->getComponent<Rigidbody>()) {
                log::warn("physics: MeshCollider on {} stays static: meshes do not move with a Rigidbody",
                          c->gameObject().path());
                warnedMeshes.insert(c);
                break;
            }
    }
    if (rb) {
        localPose(c, rb, def.localPosition, def.localRotation);
        e.collider = physics->addCollider(rb->mBody, def);
        setAttached(e, e.collider.isNull() ? nullptr : rb);
        // Kept so that syncPoses can tell a collider that moved relative to its body from one that
        // is carried along by it.
        e.builtLocalPosition = def.localPosition;
        e.builtLocalRotation = def.localRotation;
    } else {
        physics::BodyDef body;
        body.type = physics::BodyType::Static;
        body.position = t.position();
        body.rotation = t.rotation();
        body.userId = def.userId;
        // The body takes the object's position and rotation but no scale, so the centre is scaled
        // here: (0,1,0) with scale (1,2,1) becomes (0,2,0). Moving the object later needs only
        // setPose on this body.
        def.localPosition = scale(c->center, lossy);
        body.colliders.push_back(def);
        e.ownBody = physics->createBody(body);
        if (!e.ownBody.isNull()) e.collider = physics->colliders(e.ownBody)[0];
    }
    applyIgnores(e);
}

// A rebuilt collider has a new physics id, so its ignored pairs must be sent again. If the other
// side is not built yet nothing is sent, and the pair is applied when that side is built.
void PhysicsSystem::Impl::applyIgnores(Entry& e) {
    if (e.collider.isNull() || ignores.empty()) return;
    HandleId h = e.c->handle();
    for (auto it = ignores.begin(); it != ignores.end();) {
        if (it->a != h && it->b != h) {
            ++it;
            continue;
        }
        Collider* other = resolveCollider(it->a == h ? it->b : it->a);
        if (!other) {
            it = ignores.erase(it); // the other side is gone for good
            continue;
        }
        if (other->mSystem == &self && other->mSlot >= 0 && !entry(other).collider.isNull())
            physics->ignoreCollision(e.collider, entry(other).collider, true);
        ++it;
    }
}

void PhysicsSystem::Impl::markSubtreeDirty(GameObject& root) {
    for (Collider* c : root.getComponentsInChildren<Collider>())
        if (c->mSystem == &self && c->mSlot >= 0) dirtyColliders.push_back(c->handle());
}

void PhysicsSystem::Impl::processDirty() {
    // Building never calls game code, so the list only grows through destroyBody (which
    // rebuildBody runs before calling here).
    std::vector<HandleId> dirty;
    dirty.swap(dirtyColliders);
    for (HandleId h : dirty) {
        Collider* c = resolveCollider(h);
        if (!c || c->mSystem != &self || c->mSlot < 0) continue;
        Entry& e = entry(c);
        // Skips a collider that is already as it should be. This makes a handle queued twice
        // cheap: the first build sets these values and the second pass finds them matching.
        if (e.built && e.attached == wantedBody(c) && !shapeChanged(e) && c->isTrigger == e.builtTrigger)
            continue;
        buildCollider(e);
    }
}

void PhysicsSystem::Impl::syncStructure() {
    if (newBodies.empty() && dirtyColliders.empty()) return;
    std::vector<Rigidbody*> created;
    std::vector<HandleId> fresh;
    // Bodies come before colliders because wantedBody only accepts a Rigidbody that has its body;
    // in the other order the colliders would be built as static ones. Pending forces come last, so
    // they act on the body with its colliders on.
    fresh.swap(newBodies);
    for (HandleId h : fresh) {
        auto* rb = dynamic_cast<Rigidbody*>(handles::resolve(h));
        if (!rb || rb->mSystem != &self || rb->mSlot < 0 || !rb->mBody.isNull()) continue;
        createBody(rb);
        if (!rb->mBody.isNull()) created.push_back(rb);
    }
    processDirty();
    for (Rigidbody* rb : created)
        applyPending(rb);
}

// ---------------------------------------------------------------------------------------
// Per-step sync: field changes and objects moved by code

void PhysicsSystem::Impl::syncPoses() {
    for (size_t i = 0; i < bodies.size(); ++i) {
        Rigidbody* rb = bodies[i];
        if (rb->mBody.isNull()) continue;
        applyBodyFields(rb);
        Transform& t = rb->gameObject().transform();
        if (t.hasChanged) physics->setPose(rb->mBody, t.position(), t.rotation());
        if (!rb->mPendingForces.empty() || rb->mHasPendingVelocity || rb->mHasPendingAngular)
            applyPending(rb);
        if (rb->mMovePosition || rb->mMoveRotation) {
            // Moving only the position keeps the body's current rotation, and the other way round.
            // mMovedThisStep makes writeBack copy the pose even when the body is kinematic.
            Vec3 p = rb->mMovePosition ? rb->mMoveTarget : physics->position(rb->mBody);
            Quat q = rb->mMoveRotation ? rb->mMoveTargetRotation : physics->rotation(rb->mBody);
            physics->moveKinematic(rb->mBody, p, q);
            rb->mMovePosition = rb->mMoveRotation = false;
            rb->mMovedThisStep = true;
        }
    }
    for (Entry& e : colliders) {
        if (!e.built) {
            buildCollider(e);
            continue;
        }
        Collider* c = e.c;
        Transform& t = *e.t;
        bool rebuild = shapeChanged(e);
        // A raised flag need not mean a rebuild. When a car drives, its child colliders move in
        // the world but keep their local pose, so nothing is done. Another body, scale or local
        // pose needs a new collider, while a static one just has its body moved.
        if (!rebuild && t.hasChanged) {
            Rigidbody* wanted = wantedBody(c);
            if (wanted != e.attached || !near(t.lossyScale(), e.builtScale, kPoseEpsilon)) {
                rebuild = true;
            } else if (wanted) {
                Vec3 p;
                Quat q;
                localPose(c, wanted, p, q);
                rebuild = !near(p, e.builtLocalPosition, kPoseEpsilon) ||
                          !near(q, e.builtLocalRotation, kPoseEpsilon);
            } else if (!e.ownBody.isNull()) {
                physics->setPose(e.ownBody, t.position(), t.rotation());
            }
        }
        if (rebuild) {
            buildCollider(e);
        } else if (c->isTrigger != e.builtTrigger) {
            physics->setTrigger(e.collider, c->isTrigger);
            e.builtTrigger = c->isTrigger;
        }
        if (t.hasChanged) t.hasChanged = false;
    }
    // Cleared only now: a collider on a Rigidbody's own object shares its transform.
    for (Rigidbody* rb : bodies)
        rb->gameObject().transform().hasChanged = false;
}

// ---------------------------------------------------------------------------------------
// Write-back

void PhysicsSystem::Impl::writeBack() {
    bool any = false;
    for (Rigidbody* rb : bodies) {
        bool moved = rb->mMovedThisStep;
        rb->mMovedThisStep = false;
        rb->mWroteBack = false;
        if (rb->mBody.isNull()) continue;
        // A sleeping body has not moved and a kinematic one follows its transform, so both are
        // skipped unless moveKinematic was used this step.
        if (!moved && (physics->isKinematic(rb->mBody) || !physics->isAwake(rb->mBody))) continue;
        Transform& t = rb->gameObject().transform();
        t.setPositionAndRotation(physics->position(rb->mBody), physics->rotation(rb->mBody));
        // If the flag stayed up, the next syncPoses would take this write for a move by code and
        // send the pose back to physics.
        t.hasChanged = false;
        rb->mWroteBack = true;
        any = true;
    }
    if (!any) return;
    // Moving a body's object also moves the colliders below it, so their flags are cleared too and
    // syncPoses is spared the comparison. Each collider in moving must have an attached body,
    // since it is used unchecked.
    for (Collider* c : moving) {
        Entry& e = entry(c);
        if (e.attached->mWroteBack) e.t->hasChanged = false;
    }
}

// ---------------------------------------------------------------------------------------
// The system's public face

PhysicsSystem::PhysicsSystem(World& world, const physics::WorldDef& def)
    : mImpl(std::make_unique<Impl>(*this, world, def)) {
    if (of(world))
        log::error("physics: a second PhysicsSystem for one world; the first one keeps it");
    else
        registry().push_back({&world, this});
    world.addSystem(this);
    // Objects that were live before the system came.
    world.forEachObject(
        [this](GameObject& o) {
            // Adding only registers and queues. Bodies and colliders are made in a later
            // syncStructure, so the order in which objects are visited here does not matter.
            for (Rigidbody* rb : o.getComponents<Rigidbody>())
                if (rb->isActiveAndEnabled()) addRigidbody(rb);
            for (Collider* c : o.getComponents<Collider>())
                if (c->isActiveAndEnabled()) addCollider(c);
        },
        false);
}

PhysicsSystem::~PhysicsSystem() {
    Impl& m = *mImpl;
    m.extensions.clear();
    m.world.removeSystem(this);
    // Components can outlive the system, so their pointers to it, slots and body ids are cleared.
    // Colliders in held may no longer have an entry but still name this system, hence the separate
    // loop.
    for (Impl::Entry& e : m.colliders) {
        e.c->mSystem = nullptr;
        e.c->mSlot = -1;
    }
    for (auto& [c, count] : m.held)
        c->mSystem = nullptr;
    for (Rigidbody* rb : m.bodies) {
        rb->mSystem = nullptr;
        rb->mSlot = -1;
        rb->mBody = {};
    }
    std::erase_if(registry(), [this](const auto& p) { return p.second == this; });
}

PhysicsSystem* PhysicsSystem::of(World& world) {
    for (auto& [w, s] : registry())
        if (w == &world) return s;
    return nullptr;
}

World& PhysicsSystem::world() {
    return mImpl->world;
}
physics::PhysicsWorld& PhysicsSystem::physicsWorld() {
    return *mImpl->physics;
}
void PhysicsSystem::syncStructure() {
    mImpl->syncStructure();
}
size_t PhysicsSystem::colliderCount() const {
    return mImpl->colliders.size();
}
size_t PhysicsSystem::rigidbodyCount() const {
    return mImpl->bodies.size();
}

Collider* PhysicsSystem::colliderFromUser(uint64_t userId) const {
    Collider* c = resolveCollider(handleOf(userId));
    // Only mSystem is checked, not the slot, so a removed collider can still be found while it is
    // in held.
    return c && c->mSystem == this ? c : nullptr;
}

void PhysicsSystem::addExtension(std::unique_ptr<PhysicsExtension> extension) {
    if (extension) mImpl->extensions.push_back(std::move(extension));
}

std::vector<PhysicsExtension*> PhysicsSystem::extensions() const {
    std::vector<PhysicsExtension*> v;
    for (auto& e : mImpl->extensions)
        v.push_back(e.get());
    return v;
}

void PhysicsSystem::fixedStep(World&, float dt) {
    Impl& m = *mImpl;
    // The order matters. Exits left by removals go out first, then structure and poses are synced
    // so that the step sees the scene as it is. writeBack comes before afterStep so that
    // extensions find the new poses in the transforms, and callbacks go last, when no sync or step
    // is under way.
    m.dispatchPendingExits();
    m.syncStructure();
    m.syncPoses();
    for (auto& e : m.extensions)
        e->beforeStep(*this, dt);
    m.physics->step(dt);
    m.writeBack();
    for (auto& e : m.extensions)
        e->afterStep(*this, dt);
    m.dispatchEvents();
}

void PhysicsSystem::lateUpdate(World&) {
    // Exits queued since the last step go out here and need not wait for the next fixed step.
    mImpl->dispatchPendingExits();
}

void PhysicsSystem::beforeSceneUnload(World&) {
    Impl& m = *mImpl;
    ++m.unloadEpoch;
    // Open pairs are forgotten, and exits already waiting are released without being delivered.
    // Ignored pairs stay if both colliders still resolve.
    m.triggerPairs.clear();
    m.collisionPairs.clear();
    std::vector<Impl::PendingExit> exits;
    exits.swap(m.pendingExits);
    for (auto& e : exits)
        m.releaseExit(e.removed);
    std::erase_if(m.ignores,
                  [](const Impl::PairKey& k) { return !resolveCollider(k.a) || !resolveCollider(k.b); });
}

void PhysicsSystem::sceneSwitching(World&, const std::string&) {
    Impl& m = *mImpl;
    // A reset would make ids still in use stale, so one collider or body kept across the switch,
    // or one waiting exit, leaves the world as it is. reset can also refuse, and then the lists
    // stay untouched.
    if (!m.colliders.empty() || !m.bodies.empty() || !m.pendingExits.empty()) return;
    if (m.physics->reset()) {
        m.dirtyColliders.clear();
        m.newBodies.clear();
        m.triggerPairs.clear();
        m.collisionPairs.clear();
        m.ignores.clear();
        log::debug("physics: the world starts afresh for the next scene");
    }
}

ColliderId PhysicsSystem::colliderIdOf(const Collider& c) const {
    return c.mSystem == this && c.mSlot >= 0 ? mImpl->entry(&c).collider : ColliderId{};
}

Rigidbody* PhysicsSystem::attachedOf(const Collider& c) const {
    return c.mSystem == this && c.mSlot >= 0 ? mImpl->entry(&c).attached : nullptr;
}

void PhysicsSystem::addCollider(Collider* c) {
    // A collider in held still names this system and can come back; one that names another system
    // is left alone. The slot is the entry's index in colliders, and building waits for the next
    // sync.
    if (!c || c->mSlot >= 0) return;
    Impl& m = *mImpl;
    if (c->mSystem && c->mSystem != this) return;
    c->mSystem = this;
    c->mSlot = int32_t(m.colliders.size());
    Impl::Entry e;
    e.c = c;
    e.t = &c->gameObject().transform();
    m.colliders.push_back(e);
    m.dirtyColliders.push_back(c->handle());
}

void PhysicsSystem::removeCollider(Collider* c) {
    Impl& m = *mImpl;
    if (!c || c->mSystem != this || c->mSlot < 0) return;
    m.forgetPairsOf(c, true);
    m.unbuildCollider(m.entry(c));
    auto slot = size_t(c->mSlot);
    // The last entry fills the gap and takes over its slot: of five entries, removing slot 1 moves
    // entry 4 there. If c is itself the last, the second assignment gives it its slot back, so
    // mSlot must be set to -1 afterwards and not before.
    m.colliders[slot] = m.colliders.back();
    m.colliders[slot].c->mSlot = int32_t(slot);
    m.colliders.pop_back();
    c->mSlot = -1;
    if (!m.held.contains(c)) c->mSystem = nullptr;
}

void PhysicsSystem::colliderDestroyed(Collider* c) {
    Impl& m = *mImpl;
    if (c->mSlot >= 0) removeCollider(c);
    // removeCollider may just have queued exits that name this collider. They hold a raw pointer
    // to it, so they are dropped before it dies. warnedMeshes is keyed by address too, which a new
    // mesh could reuse.
    std::erase_if(m.pendingExits, [c](const Impl::PendingExit& e) { return e.removed == c; });
    m.held.erase(c);
    m.warnedMeshes.erase(c);
    c->mSystem = nullptr;
}

void PhysicsSystem::addRigidbody(Rigidbody* rb) {
    if (!rb || rb->mSlot >= 0) return;
    Impl& m = *mImpl;
    rb->mSystem = this;
    rb->mSlot = int32_t(m.bodies.size());
    m.bodies.push_back(rb);
    // The body is made later, in syncStructure. Colliders below are queued because they may now
    // belong to this Rigidbody rather than to a static body or one higher up.
    m.newBodies.push_back(rb->handle());
    m.markSubtreeDirty(rb->gameObject());
}

void PhysicsSystem::removeRigidbody(Rigidbody* rb) {
    Impl& m = *mImpl;
    if (!rb || rb->mSystem != this || rb->mSlot < 0) return;
    if (!rb->mBody.isNull()) {
        // What it was doing carries over if it comes back (a car switched off and on).
        rb->mPendingVelocity = m.physics->linearVelocity(rb->mBody);
        rb->mPendingAngular = m.physics->angularVelocity(rb->mBody);
        m.destroyBody(rb);
    }
    // The same swap as in removeCollider. With its slot at -1 this Rigidbody is passed over by
    // wantedBody, so the colliders that destroyBody queued find the next one up or become static.
    auto slot = size_t(rb->mSlot);
    m.bodies[slot] = m.bodies.back();
    m.bodies[slot]->mSlot = int32_t(slot);
    m.bodies.pop_back();
    rb->mSlot = -1;
    rb->mSystem = nullptr;
}

void PhysicsSystem::setIgnore(Collider* a, Collider* b, bool ignore) {
    Impl& m = *mImpl;
    if (!a || !b || a == b) return;
    // Kept by handle and in a fixed order, so (a,b) and (b,a) are one entry and it lasts through
    // rebuilds. Physics is told now if both sides are built; otherwise applyIgnores does it later.
    Impl::PairKey k = Impl::ordered(a->handle(), b->handle());
    if (ignore)
        m.ignores.insert(k);
    else
        m.ignores.erase(k);
    ColliderId ca = colliderIdOf(*a), cb = colliderIdOf(*b);
    if (!ca.isNull() && !cb.isNull()) m.physics->ignoreCollision(ca, cb, ignore);
}

} // namespace engine
