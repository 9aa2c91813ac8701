// Private to engine/physics: the PhysicsSystem's state, shared by its structure and sync
// code (physics_system.cpp) and its callbacks (physics_callbacks.cpp).
#pragma once

#include <engine/physics/components.h>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace engine {

namespace physics::detail {

inline uint64_t userOf(HandleId h) {
    return (uint64_t(h.index) << 32) | h.generation;
}
inline HandleId handleOf(uint64_t user) {
    return {uint32_t(user >> 32), uint32_t(user & 0xFFFFFFFFu)};
}

inline bool handleLess(HandleId a, HandleId b) {
    return a.index != b.index ? a.index < b.index : a.generation < b.generation;
}

inline Collider* resolveCollider(HandleId h) {
    return dynamic_cast<Collider*>(handles::resolve(h));
}
inline GameObject* resolveObject(HandleId h) {
    return dynamic_cast<GameObject*>(handles::resolve(h));
}

enum TriggerKind { kEnter, kStay, kExit };

} // namespace physics::detail

struct PhysicsSystem::Impl {
    using BodyId = physics::BodyId;
    using ColliderId = physics::ColliderId;
    struct PairKey {
        HandleId a, b;
        bool operator==(const PairKey&) const = default;
    };
    struct PairHash {
        size_t operator()(const PairKey& k) const noexcept {
            return std::hash<HandleId>()(k.a) * 31u ^ std::hash<HandleId>()(k.b);
        }
    };
    using PairSet = std::unordered_set<PairKey, PairHash>;
    struct PendingExit {
        HandleId survivor;
        Collider* removed; // readable until its memory goes (colliderDestroyed drops the entry)
    };

    Impl(PhysicsSystem& s, World& w, const physics::WorldDef& def)
        : self(s), world(w), physics(std::make_unique<physics::PhysicsWorld>(def)) {}

    PhysicsSystem& self;
    World& world;
    std::unique_ptr<physics::PhysicsWorld> physics;
    std::vector<std::unique_ptr<PhysicsExtension>> extensions;
    // A collider's bookkeeping, in one dense list (the per-step check walks it).
    struct Entry {
        Collider* c = nullptr;
        Transform* t = nullptr;
        bool built = false;
        bool builtTrigger = false;
        Vec3 builtCenter;
        std::array<float, 4> builtKey{};
        physics::ColliderId collider;  // null until built (and without a valid shape)
        BodyId ownBody;                // the static body of a collider without a Rigidbody
        Rigidbody* attached = nullptr; // while built on a rigid body
        int32_t movingSlot = -1;       // index in `moving`
        Vec3 builtScale{1, 1, 1}, builtLocalPosition;
        Quat builtLocalRotation;
    };
    std::vector<Entry> colliders;
    Entry& entry(const Collider* c) { return colliders[size_t(c->mSlot)]; }
    std::vector<Rigidbody*> bodies;
    std::vector<HandleId> dirtyColliders;
    std::vector<HandleId> newBodies;
    PairSet triggerPairs;   // (trigger collider, other collider)
    PairSet collisionPairs; // (lower handle, higher)
    PairSet ignores;        // (lower handle, higher)
    std::vector<PendingExit> pendingExits;
    // Removed colliders that pending exits name, with their count; a collider leaves it when
    // its memory goes, so a pointer found here is readable.
    std::unordered_map<Collider*, int> held;
    // Counts scene unloads: a handler that loads a scene at once invalidates what the
    // dispatch loops hold, and they stop.
    uint64_t unloadEpoch = 0;
    std::unordered_set<const Collider*> warnedMeshes;

    static PairKey ordered(HandleId a, HandleId b) {
        return physics::detail::handleLess(a, b) ? PairKey{a, b} : PairKey{b, a};
    }

    // --- structure
    void createBody(Rigidbody* rb);
    void destroyBody(Rigidbody* rb);
    void rebuildBody(Rigidbody* rb);
    void applyBodyFields(Rigidbody* rb);
    void applyPending(Rigidbody* rb);
    Rigidbody* wantedBody(const Collider* c);
    void buildCollider(Entry& e);
    void unbuildCollider(Entry& e);
    static bool shapeChanged(const Entry& e);
    static std::array<float, 4> keyOf(const Collider* c);
    void localPose(const Collider* c, const Rigidbody* rb, Vec3& position, Quat& rotation) const;
    void applyIgnores(Entry& e);
    void markSubtreeDirty(GameObject& root);
    void processDirty();
    void syncStructure();

    // --- per step
    void syncPoses();
    void writeBack();

    // --- callbacks
    void forgetPairsOf(Collider* c, bool queueExits);
    void releaseExit(Collider* c);
    void dispatchPendingExits();
    void dispatchEvents();
    void sendTrigger(int kind, HandleId selfId, Collider* other, HandleId otherId);
    void sendCollision(HandleId selfId, HandleId otherId, const physics::CollisionEvent& e, bool selfIsA);
    void receivers(Collider* self, HandleId out[2], int& count);
    template <class Alive, class Call> void eachReceiver(Collider* self, Alive&& alive, Call&& call);

    // Colliders built on a rigid body, for the write-back.
    std::vector<Collider*> moving;
    void setAttached(Entry& e, Rigidbody* rb) {
        if (e.attached == rb) return;
        if (e.movingSlot >= 0) {
            auto slot = size_t(e.movingSlot);
            moving[slot] = moving.back();
            entry(moving[slot]).movingSlot = int32_t(slot);
            moving.pop_back();
            e.movingSlot = -1;
        }
        e.attached = rb;
        if (rb) {
            e.movingSlot = int32_t(moving.size());
            moving.push_back(e.c);
        }
    }
};

} // namespace engine
