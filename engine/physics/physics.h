// Rigid-body physics: a small layer over Bullet that the scene's Rigidbody and Collider
// components are built on.
//
// Sections: ids · definitions · events · queries · PhysicsWorld.
//
// Model. A body (static, kinematic or dynamic) owns one or more colliders. Each collider
// has its own shape, local pose and opaque userId (the scene object that holds it), even
// when several solid colliders form one compound rigid body: events and queries always
// name the collider, so a trigger can test the tag of the entering collider's object.
// Bodies and colliders are reached through ids with a generation: an all-zero id is null,
// an id whose object was destroyed resolves to nothing and every call on it is a no-op
// returning a default value.
//
// Units: metres, kilograms, seconds; angles of rotation as quaternions; angular velocity
// in radians per second about the world axes. Axes as in <engine/math/math.h>.
//
// Stepping and events. step(dt) advances one fixed step (the game uses 1/120 s). Nothing
// calls back into game code during a step: trigger and collision events are collected
// and published when the step ends, and stay readable until the next step. While reading
// them you may create, destroy and change bodies and colliders freely; the published
// buffers never change until the next step. An event may name a collider that you
// destroyed earlier in the same pass: check isValid(collider) before dispatching enter,
// stay and begin events if your handlers destroy things.
// Destroying a body or collider, disabling a body or switching a trigger flag ends its
// touching pairs; their exit / end events are reported first among the events of the
// next step, with the (now stale) ids and the userIds the colliders had. After that a
// removed collider produces no further events.
//
// Thread safety: none. One world per scene, used from the main thread.
#pragma once

#include <engine/math/math.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace engine::physics {

// ---------------------------------------------------------------------------------------
// Ids

struct BodyId {
    uint32_t index = 0;
    uint32_t generation = 0; // 0: null
    constexpr bool isNull() const { return generation == 0; }
    constexpr bool operator==(const BodyId&) const = default;
};

struct ColliderId {
    uint32_t index = 0;
    uint32_t generation = 0; // 0: null
    constexpr bool isNull() const { return generation == 0; }
    constexpr bool operator==(const ColliderId&) const = default;
};

// ---------------------------------------------------------------------------------------
// Definitions

enum class BodyType {
    Static,    // never moves by itself; may be teleported with setPose
    Kinematic, // moved by the caller (setPose teleports, moveKinematic sweeps and pushes)
    Dynamic,   // moved by the simulation
};

enum class ShapeType { Box, Sphere, Capsule, Mesh };

// How addForce and friends interpret their vector (the usual game-engine modes).
enum class ForceMode {
    Force,          // newtons, applied over the next step
    Acceleration,   // m/s², applied over the next step whatever the mass
    Impulse,        // N·s, instant: velocity change = impulse / mass
    VelocityChange, // m/s, instant, whatever the mass
};

// Collision layers: two colliders collide when each one's category is in the other's
// mask. Queries test their own mask against the category.
struct CollisionFilter {
    uint32_t category = 1;
    uint32_t mask = 0xFFFFFFFFu;
};

// Triangle soup for static mesh colliders: indices are triples into vertices.
struct MeshData {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
};

struct ShapeDef {
    ShapeType type = ShapeType::Box;
    Vec3 halfExtents{0.5f, 0.5f, 0.5f};   // box, metres (> 0)
    float radius = 0.5f;                  // sphere and capsule, metres (> 0)
    float height = 2.0f;                  // capsule, end to end including both caps (>= 2 * radius)
    int axis = 1;                         // capsule axis: 0 x, 1 y, 2 z
    std::shared_ptr<const MeshData> mesh; // mesh: static bodies only; copied at creation

    static ShapeDef box(Vec3 halfExtents);
    static ShapeDef sphere(float radius);
    static ShapeDef capsule(float radius, float height, int axis = 1);
    static ShapeDef triangleMesh(std::shared_ptr<const MeshData> mesh);
};

struct ColliderDef {
    ShapeDef shape;
    Vec3 localPosition; // relative to the body origin
    Quat localRotation;
    // A trigger reports overlaps (enter / stay / exit) and never pushes anything.
    bool isTrigger = false;
    uint64_t userId = 0; // the owner of this collider (opaque; 0 allowed)

    static ColliderDef solid(ShapeDef shape, uint64_t userId = 0, Vec3 localPosition = {},
                             Quat localRotation = {}) {
        return {shape, localPosition, localRotation, false, userId};
    }
    static ColliderDef trigger(ShapeDef shape, uint64_t userId = 0, Vec3 localPosition = {},
                               Quat localRotation = {}) {
        return {shape, localPosition, localRotation, true, userId};
    }
};

struct BodyDef {
    BodyType type = BodyType::Static;
    Vec3 position;
    Quat rotation;
    Vec3 linearVelocity;  // m/s (moving bodies)
    Vec3 angularVelocity; // rad/s
    float mass = 1.0f;    // kg, dynamic bodies (> 0); typical car 1200
    // Local offset of the centre of mass from the body origin (a car lowers it for
    // stability). The body's pose stays the pose of its origin.
    Vec3 centerOfMass;
    // Velocity *= 1 / (1 + drag * dt) every step; 0 = none. Typical 0..3.
    float linearDrag = 0.0f;
    float angularDrag = 0.05f;
    bool gravity = true;
    // Bullet combines two touching bodies' values by multiplication.
    float friction = 0.5f;
    float restitution = 0.0f;
    // Swept collision for fast small bodies (shots, a car at 200 km/h on a thin deck).
    bool continuous = false;
    CollisionFilter filter; // applies to every collider of the body
    bool enabled = true;    // a disabled body is out of the world (no contacts, no queries)
    uint64_t userId = 0;    // the owner of the body (the rigid body's scene object)
    std::vector<ColliderDef> colliders;
};

// ---------------------------------------------------------------------------------------
// Events

// One side of an event. The ids may already be stale in exit / end events.
struct ColliderRef {
    ColliderId collider;
    BodyId body;
    uint64_t userId = 0;     // the collider's owner
    uint64_t bodyUserId = 0; // the owner of the collider's body
};

struct TriggerEvent {
    ColliderRef trigger;
    ColliderRef other; // never a trigger: two triggers do not report each other
};

struct CollisionEvent {
    ColliderRef a, b;      // a.collider.index < b.collider.index
    Vec3 point;            // world contact point (begin events)
    Vec3 normal;           // unit, pointing from a toward b
    Vec3 relativeVelocity; // velocity of a minus velocity of b at the point, before the step
    float impulse = 0.0f;  // N·s the solver applied on the first contact step
};

// Overlaps of trigger colliders with non-trigger colliders. A pair is reported when a
// trigger overlaps a collider of a kinematic or dynamic body, or a trigger of a moving
// body overlaps any solid collider. `stay` lists every pair overlapping at the end of a
// step, the entering step included; `exit` lists pairs that stopped overlapping.
struct TriggerEvents {
    std::vector<TriggerEvent> enter, stay, exit;
};

// Contacts between solid colliders, at least one of them on a dynamic body. `begin` is
// the first step of a pair's contact; `end` the step after its last.
struct CollisionEvents {
    std::vector<CollisionEvent> begin, end;
};

// ---------------------------------------------------------------------------------------
// Queries

struct QueryFilter {
    uint32_t mask = 0xFFFFFFFFu; // collider categories to consider
    bool includeTriggers = false;
    BodyId ignoreBody; // e.g. the car casting a ray from its own chassis
};

struct OverlapHit {
    ColliderId collider;
    BodyId body;
    uint64_t userId = 0;
};

struct RayHit {
    ColliderId collider;
    BodyId body;
    uint64_t userId = 0;
    Vec3 point;
    Vec3 normal;        // unit, facing the ray
    float distance = 0; // metres from the origin (for a sphere cast: of the sphere's centre)
};

// ---------------------------------------------------------------------------------------
// PhysicsWorld

struct WorldDef {
    Vec3 gravity{0, -9.81f, 0};
};

class PhysicsWorld {
  public:
    explicit PhysicsWorld(const WorldDef& def = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void setGravity(Vec3 gravity); // m/s², default (0, -9.81, 0)
    Vec3 gravity() const;

    // --- Bodies ---------------------------------------------------------------------
    // Creates a body with the colliders of def. A bad definition (non-finite numbers,
    // mass <= 0 on a dynamic body, a bad shape) is logged and returns a null id.
    BodyId createBody(const BodyDef& def);
    // Idempotent; null and stale ids are ignored. Ends the body's pairs (see the top).
    void destroyBody(BodyId body);
    bool isValid(BodyId body) const;
    size_t bodyCount() const;

    BodyType bodyType(BodyId body) const;
    uint64_t bodyUserId(BodyId body) const;
    // Colliders of the body in creation order (valid until the next change of the body).
    std::span<const ColliderId> colliders(BodyId body) const;

    // Disabled bodies leave the world (no contacts, no queries) and keep their state.
    void setEnabled(BodyId body, bool enabled);
    bool isEnabled(BodyId body) const;

    // --- Pose and velocity ------------------------------------------------------------
    Vec3 position(BodyId body) const; // of the body origin
    Quat rotation(BodyId body) const;
    // Teleports the body (any type): velocities are kept; a kinematic body moved this way
    // does not push what it lands in.
    void setPose(BodyId body, Vec3 position, Quat rotation);
    void setPosition(BodyId body, Vec3 position);
    void setRotation(BodyId body, Quat rotation);
    // Kinematic bodies: reaches the pose over the next step with the implied velocity,
    // pushing dynamic bodies on its way (moving platforms, traffic on a path).
    void moveKinematic(BodyId body, Vec3 position, Quat rotation);

    Vec3 linearVelocity(BodyId body) const;  // m/s; zero for static bodies
    Vec3 angularVelocity(BodyId body) const; // rad/s
    void setLinearVelocity(BodyId body, Vec3 velocity);
    void setAngularVelocity(BodyId body, Vec3 velocity);
    // Velocity of a world point fixed to the body.
    Vec3 pointVelocity(BodyId body, Vec3 worldPoint) const;
    // World position of the centre of mass, and its local offset from the origin.
    Vec3 worldCenterOfMass(BodyId body) const;
    Vec3 localCenterOfMass(BodyId body) const;
    bool isAwake(BodyId body) const;
    void wake(BodyId body);

    // --- Body properties --------------------------------------------------------------
    // Freeze (true) and release (false) of a dynamic body: a frozen body keeps its pose,
    // stops, and is moved only by the caller; releasing restores its mass and dynamics
    // with zero velocity. Static bodies cannot switch (logged, no effect).
    void setKinematic(BodyId body, bool kinematic);
    bool isKinematic(BodyId body) const;
    void setGravityEnabled(BodyId body, bool enabled);
    bool gravityEnabled(BodyId body) const;
    void setLinearDrag(BodyId body, float drag); // >= 0
    float linearDrag(BodyId body) const;
    void setAngularDrag(BodyId body, float drag); // >= 0
    float angularDrag(BodyId body) const;
    void setMass(BodyId body, float mass); // kg > 0; inertia follows the shape
    float mass(BodyId body) const;
    void setFriction(BodyId body, float friction);
    void setRestitution(BodyId body, float restitution);
    void setFilter(BodyId body, CollisionFilter filter);
    CollisionFilter filter(BodyId body) const;

    // --- Forces (dynamic bodies; ignored otherwise) --------------------------------------
    // Force and Acceleration act over the next step only; Impulse and VelocityChange at once.
    void addForce(BodyId body, Vec3 force, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(BodyId body, Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
    void addTorque(BodyId body, Vec3 torque, ForceMode mode = ForceMode::Force); // N·m
    // Explosion push along the direction from the centre to the body's centre of mass,
    // scaled by 1 - d / radius where d is the distance from the centre to the closest point
    // of the body's bounds (0 beyond the radius; radius <= 0 means no fall-off). For the
    // direction only, the centre is lowered by upwardsModifier metres, so bodies are lifted.
    // Applied at the centre of mass (no spin). Typical force 10..1000 with Impulse or Force.
    void addExplosionForce(BodyId body, float force, Vec3 centre, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    // --- Colliders --------------------------------------------------------------------
    ColliderId addCollider(BodyId body, const ColliderDef& def); // null on a bad def (logged)
    void removeCollider(ColliderId collider);                    // idempotent; ends its pairs
    bool isValid(ColliderId collider) const;
    BodyId colliderBody(ColliderId collider) const;
    uint64_t colliderUserId(ColliderId collider) const;
    // Switching a trigger to solid at run time (a catch volume closing under the car)
    // ends its trigger pairs; what still touches it then begins a collision.
    void setTrigger(ColliderId collider, bool isTrigger);
    bool isTrigger(ColliderId collider) const;
    // Stops (true) or restores (false) contacts between two colliders. Solid colliders of
    // one moving body form a single compound: ignoring any of them ignores the whole body.
    void ignoreCollision(ColliderId a, ColliderId b, bool ignore = true);
    bool isIgnoringCollision(ColliderId a, ColliderId b) const;

    // --- Simulation -------------------------------------------------------------------
    // One fixed step of dt seconds (> 0; typical 1/120). Publishes the step's events.
    void step(float dt);
    const TriggerEvents& triggerEvents() const;     // of the last step
    const CollisionEvents& collisionEvents() const; // of the last step
    // With no body left: starts over as a new world would (same gravity), so what is built
    // next steps the same whatever the world held before (a scene started after the menu
    // plays exactly as one started first). Ids of the old bodies stay stale; events not yet
    // published are dropped. False, changing nothing, while a body exists.
    bool reset();

    // --- Queries ----------------------------------------------------------------------
    // Every collider that overlaps the sphere, ordered by collider index.
    std::vector<OverlapHit> overlapSphere(Vec3 centre, float radius, const QueryFilter& filter = {}) const;
    // Closest hit of a ray from origin along direction (normalised here) up to maxDistance.
    std::optional<RayHit> rayCast(Vec3 origin, Vec3 direction, float maxDistance,
                                  const QueryFilter& filter = {}) const;
    // Closest hit of a sphere swept from origin along direction; colliders the sphere
    // already overlaps at the origin are not reported. Ray and sphere casts are exact for
    // boxes, spheres and capsules whatever their size (a ray starting inside one skips it).
    std::optional<RayHit> sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                     const QueryFilter& filter = {}) const;

    // Internal: the Bullet bridge of bullet.h reaches the world's state through this.
    struct Impl;
    Impl& impl() { return *mImpl; }

  private:
    std::unique_ptr<Impl> mImpl;
};

} // namespace engine::physics
