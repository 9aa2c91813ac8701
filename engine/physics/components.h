// Physics in scenes: collider and rigid-body components, the queries game code asks, and
// the PhysicsSystem that mirrors them into a PhysicsWorld every physics step.
//
// Sections: colliders · contacts · Rigidbody · queries · PhysicsSystem · registration.
//
// Bodies. A collider belongs to the nearest enabled Rigidbody on its object or an ancestor:
// several colliders under one Rigidbody form one compound body (a car's body box and its
// parking box on child objects). A collider without one is static. The world scale of a
// collider's object scales its shape. Colliders and rigid bodies take part while enabled on
// active objects; disabling or destroying one takes it out at once.
//
// Fields are scene data that game code may change at any time (`rb->isKinematic = true;`,
// `rb->drag = 3;`, `box->isTrigger = false;`): the physics system applies what changed
// before the next step. Moving an object by code teleports its body at the next step
// (velocities are kept); after every step, moving bodies write their pose back to their
// objects. Static colliders may be moved too (rotating props); they do not push.
//
// Callbacks. After each step, trigger enter / stay / exit and collision enter reach every
// component of both sides' collider objects and of their rigid bodies' objects (each object
// once), each with the other side's Collider: a trigger entered by a car whose colliders sit
// on child objects reports once per collider, to the trigger's components, to the collider's
// object and to the car's root. `stay` runs every step of an overlap, the entering one
// included. Components of active objects receive them even while disabled.
// Callbacks run on the main thread after the step, never during it: a handler may create,
// destroy, enable, disable and move anything. Both sides are checked alive before every
// call; destroyed objects never get one. An event whose other side was destroyed by an
// earlier handler is skipped (except exits, below).
// Removal ends overlaps: disabling or destroying a collider, its object or its trigger flag
// ends its trigger overlaps, and the other side gets onTriggerExit with the removed collider
// at the next physics step or late update of the same frame, while that collider (with its
// object's name and tag) is still readable. The removed side itself gets nothing. A scene
// unload sends no exits. Rebuilding a collider (a size change, a Rigidbody added or removed
// above it) sends nothing for overlaps that go on.
#pragma once

#include <engine/physics/physics.h>
#include <engine/scene/registration.h>
#include <engine/scene/world.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Rigidbody;
class PhysicsSystem;

using ForceMode = physics::ForceMode;

// ---------------------------------------------------------------------------------------
// Colliders

class Collider : public Component {
  public:
    bool isTrigger = false;
    Vec3 center; // shape centre in the object's local space (scaled with it)

    // The enabled Rigidbody this collider moves with (its object's or the nearest
    // ancestor's), or null for a static collider.
    Rigidbody* attachedRigidbody() const;

    // ---- engine-internal
    void onEnable() override;
    void onDisable() override;
    ~Collider() override;
    // The shape at a world scale (absolute per axis); false with a reason when it has none.
    virtual bool shapeAt(Vec3 scale, physics::ShapeDef& out, std::string& error) const;
    // The numbers that define the shape; a change rebuilds the collider.
    virtual std::array<float, 4> shapeKey() const { return {}; }
    // The physics collider, null until built (and when it has no valid shape).
    physics::ColliderId colliderId() const;

  protected:
    // The built-in shapes name themselves: the per-step check then reads their sizes
    // without a virtual call.
    enum class Kind : uint8_t { Other, Box, Sphere, Capsule };
    Kind mKind = Kind::Other;

  private:
    friend class PhysicsSystem;
    // The rest of the bookkeeping lives in the system, so the fields above and a subclass's
    // sizes share a cache line for the check the system makes every step.
    PhysicsSystem* mSystem = nullptr;
    int32_t mSlot = -1; // index in the system's collider list
};

class BoxCollider : public Collider {
  public:
    BoxCollider() { mKind = Kind::Box; }
    Vec3 size{1, 1, 1}; // m, before the object's scale
    bool shapeAt(Vec3 scale, physics::ShapeDef& out, std::string& error) const override;
    std::array<float, 4> shapeKey() const override { return {size.x, size.y, size.z, 0}; }
};

class SphereCollider : public Collider {
  public:
    SphereCollider() { mKind = Kind::Sphere; }
    float radius = 0.5f; // m, scaled by the largest axis of the object's scale
    bool shapeAt(Vec3 scale, physics::ShapeDef& out, std::string& error) const override;
    std::array<float, 4> shapeKey() const override { return {radius, 0, 0, 0}; }
};

class CapsuleCollider : public Collider {
  public:
    CapsuleCollider() { mKind = Kind::Capsule; }
    float radius = 0.5f; // m
    float height = 2.0f; // m end to end, caps included (at least 2 * radius)
    int direction = 1;   // axis: 0 x, 1 y, 2 z
    bool shapeAt(Vec3 scale, physics::ShapeDef& out, std::string& error) const override;
    std::array<float, 4> shapeKey() const override { return {radius, height, float(direction), 0}; }
};

// A static triangle mesh (track decks, terrain): indices are triples into vertices, in the
// object's local space. Meshes never move with a Rigidbody (a warning says so). The system
// notices a change of the list sizes; after editing the lists in place, call markChanged().
class MeshCollider : public Collider {
  public:
    std::vector<Vec3> vertices;
    std::vector<int> indices;
    void setMesh(std::vector<Vec3> vertices, std::vector<int> indices);
    void markChanged() { ++mVersion; }
    bool shapeAt(Vec3 scale, physics::ShapeDef& out, std::string& error) const override;
    std::array<float, 4> shapeKey() const override {
        return {float(vertices.size()), float(indices.size()), float(mVersion), 0};
    }

  private:
    int mVersion = 0;
};

// ---------------------------------------------------------------------------------------
// Contacts

// One side's view of a collision that began: `collider`, `gameObject` and `rigidbody` are
// the OTHER side (rigidbody null when it is static). Valid during the callback only.
struct Collision {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    Rigidbody* rigidbody = nullptr;
    Vec3 point;            // world contact point
    Vec3 normal;           // unit, from the other side toward this one
    Vec3 relativeVelocity; // m/s, velocity of the other side minus this side's, before the step
    float impulse = 0;     // N·s the solver applied on the first contact step
};

// ---------------------------------------------------------------------------------------
// Rigidbody

// A moving body. Dynamic by default; isKinematic freezes it (it keeps its pose, stops, and
// moves only by code) and clearing it releases it with zero velocity. Velocity, forces and
// moves asked for before the body exists (added this frame) are applied when it is made.
class Rigidbody : public Component {
  public:
    float mass = 1;            // kg (> 0)
    float drag = 0;            // 1/s: velocity *= 1 / (1 + drag * dt) each step; typical 0..3
    float angularDrag = 0.05f; // 1/s
    bool useGravity = true;
    bool isKinematic = false;
    bool continuous = false; // swept collision for fast, small bodies
    Vec3 centerOfMass;       // local offset from the object's origin (a car lowers it)

    Vec3 velocity() const; // m/s
    void setVelocity(Vec3 velocity);
    Vec3 angularVelocity() const; // rad/s about the world axes
    void setAngularVelocity(Vec3 velocity);
    // Force and Acceleration act over the next step; Impulse and VelocityChange at once.
    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
    // A push away from `position`, fading to nothing at `radius` (see PhysicsWorld).
    void addExplosionForce(float force, Vec3 position, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);
    // Kinematic bodies sweep to the pose over the next step, pushing what is in the way
    // (moving platforms, traffic); dynamic bodies are placed there.
    void movePosition(Vec3 position);
    void moveRotation(Quat rotation);

    // ---- engine-internal
    void onEnable() override;
    void onDisable() override;
    ~Rigidbody() override;
    physics::BodyId bodyId() const { return mBody; }

  private:
    friend class PhysicsSystem;
    struct PendingForce {
        bool explosion = false;
        Vec3 vector; // force, or the explosion centre
        float force = 0, radius = 0, upwards = 0;
        ForceMode mode = ForceMode::Force;
    };
    PhysicsSystem* mSystem = nullptr;
    int32_t mSlot = -1;
    physics::BodyId mBody;
    // What the body was last given, to notice field changes.
    float mAppliedMass = 1, mAppliedDrag = 0, mAppliedAngularDrag = 0.05f;
    bool mAppliedGravity = true, mAppliedKinematic = false, mAppliedContinuous = false;
    Vec3 mAppliedCenterOfMass;
    // Asked for before the body exists.
    std::vector<PendingForce> mPendingForces;
    bool mHasPendingVelocity = false, mHasPendingAngular = false;
    Vec3 mPendingVelocity, mPendingAngular;
    // movePosition / moveRotation, applied at the next step.
    bool mMovePosition = false, mMoveRotation = false, mMovedThisStep = false, mWroteBack = false;
    Vec3 mMoveTarget;
    Quat mMoveTargetRotation;
};

// ---------------------------------------------------------------------------------------
// Queries (colliders as of the last step, plus those enabled since)

namespace physics {

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point;
    Vec3 normal;        // unit, facing the ray
    float distance = 0; // m from the origin
};

// Every collider overlapping the sphere; empty without a PhysicsSystem.
std::vector<Collider*> overlapSphere(World& world, Vec3 centre, float radius, bool includeTriggers = true);
// The closest hit along `direction` (normalised here) within maxDistance.
bool raycast(World& world, Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
             bool includeTriggers = false);
// Stops (or restores) contacts between two colliders, also across rebuilds and before they
// are built (a shot ignoring its owner from its first frame). Solid colliders of one moving
// body are one compound: ignoring any of them ignores the whole body.
void ignoreCollision(Collider* a, Collider* b, bool ignore = true);

} // namespace physics

// ---------------------------------------------------------------------------------------
// PhysicsSystem

// Hooks for engine modules that drive bodies of their own (the vehicle module's cars).
// Owned by the system; destroyed before its PhysicsWorld.
class PhysicsExtension {
  public:
    virtual ~PhysicsExtension() = default;
    // After the scene is mirrored into the world, before the world steps (apply forces here).
    virtual void beforeStep(PhysicsSystem& /*system*/, float /*dt*/) {}
    // After the step and the pose write-back, before the contact callbacks.
    virtual void afterStep(PhysicsSystem& /*system*/, float /*dt*/) {}
};

// One per World: create it after the World and destroy it before (declare it after the
// World or Application that owns the world). It adds itself to the world's systems.
//
// Each physics step: bodies for newly enabled colliders and rigid bodies; changed fields;
// teleports of objects moved by code (Transform::hasChanged, which it clears); extensions'
// beforeStep (cars); the world step; pose write-back; extensions' afterStep; callbacks.
class PhysicsSystem : public WorldSystem {
  public:
    explicit PhysicsSystem(World& world, const physics::WorldDef& def = {});
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    // The system of a world, or null.
    static PhysicsSystem* of(World& world);

    World& world();
    physics::PhysicsWorld& physicsWorld();

    // Creates bodies for colliders and rigid bodies enabled since the last step (queries
    // call it, so they see what was added this frame).
    void syncStructure();
    // The collider behind a physics user id (in events and query results), or null.
    Collider* colliderFromUser(uint64_t userId) const;
    // Colliders and rigid bodies taking part.
    size_t colliderCount() const;
    size_t rigidbodyCount() const;

    void addExtension(std::unique_ptr<PhysicsExtension> extension);
    template <typename T> T* findExtension() const {
        for (PhysicsExtension* e : extensions())
            if (auto* t = dynamic_cast<T*>(e)) return t;
        return nullptr;
    }

    void fixedStep(World& world, float dt) override;
    void lateUpdate(World& world) override;
    void beforeSceneUnload(World& world) override;
    // A scene change that leaves no collider and no body starts the physics world afresh
    // (PhysicsWorld::reset), so a scene plays the same however the program came to it.
    void sceneSwitching(World& world, const std::string& scene) override;

    // ---- engine-internal: called by the components
    physics::ColliderId colliderIdOf(const Collider& c) const;
    Rigidbody* attachedOf(const Collider& c) const;
    void addCollider(Collider* c);
    void removeCollider(Collider* c);
    void colliderDestroyed(Collider* c);
    void addRigidbody(Rigidbody* rb);
    void removeRigidbody(Rigidbody* rb);
    void setIgnore(Collider* a, Collider* b, bool ignore);

    struct Impl;

  private:
    std::vector<PhysicsExtension*> extensions() const;
    std::unique_ptr<Impl> mImpl;
};

// Registers Collider, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider and
// Rigidbody with their fields.
void registerPhysicsTypes();

} // namespace engine
