// The PhysicsSystem's callbacks: the world's buffered trigger and contact events turned
// into component callbacks after the step, each side checked again before it is called.
#include <engine/core/log.h>
#include <engine/physics/components.h>
#include <engine/physics/detail/system_impl.h>

#include <algorithm>

namespace engine {

using physics::BodyId;
using physics::ColliderId;
using namespace physics::detail;

// Drops each stored pair that involves c. With queueExits, the other side of each trigger pair is
// queued to hear its exit later, from dispatchPendingExits.
void PhysicsSystem::Impl::forgetPairsOf(Collider* c, bool queueExits) {
    HandleId h = c->handle();
    for (auto it = triggerPairs.begin(); it != triggerPairs.end();) {
        if (it->a != h && it->b != h) {
            ++it;
            continue;
        }
        HandleId survivor = it->a == h ? it->b : it->a;
        // A survivor that no longer resolves has nobody to tell, so nothing is queued for it.
        if (queueExits && survivor != h && handles::resolve(survivor)) {
            pendingExits.push_back({survivor, c});
            // Counts the queued exits that still point at c; releaseExit takes one off per
            // delivery, so the two must stay matched.
            ++held[c];
        }
        // erase returns the next element, which is why only the skipping branch above advances the
        // iterator.
        it = triggerPairs.erase(it);
    }
    std::erase_if(collisionPairs, [h](const PairKey& k) { return k.a == h || k.b == h; });
}

void PhysicsSystem::Impl::releaseExit(Collider* c) {
    auto it = held.find(c);
    if (it == held.end()) return;
    if (--it->second > 0) return;
    held.erase(it);
    // The link to the system is cut after the last exit, and only if the collider holds no slot;
    // one that has been registered again keeps it.
    if (c->mSlot < 0) c->mSystem = nullptr;
}

// Fills out, which needs room for two: the collider's own object, then its rigidbody's.
void PhysicsSystem::Impl::receivers(Collider* self, HandleId out[2], int& count) {
    count = 0;
    out[count++] = self->gameObject().handle();
    Rigidbody* rb = self->mSystem == &this->self && self->mSlot >= 0 ? entry(self).attached : nullptr;
    // When both sit on one object it is listed once, so its components are not called twice.
    if (rb && &rb->gameObject() != &self->gameObject()) out[count++] = rb->gameObject().handle();
}

// Calls `call` with each component of the objects that hear `self`'s events (its own and
// its rigidbody's). The components are listed first, so a handler that adds or removes
// components changes nothing mid-loop; `alive` is checked before every call and stops the
// delivery once either side has gone.
template <class Alive, class Call>
void PhysicsSystem::Impl::eachReceiver(Collider* self, Alive&& alive, Call&& call) {
    HandleId objects[2];
    int count = 0;
    receivers(self, objects, count);
    for (int i = 0; i < count; ++i) {
        // Resolved again on each pass, because handlers of the first object may have destroyed the
        // second.
        GameObject* o = resolveObject(objects[i]);
        if (!o) continue;
        std::vector<HandleId> comps;
        comps.reserve(o->componentCount());
        for (size_t k = 0; k < o->componentCount(); ++k)
            comps.push_back(o->component(k)->handle());
        for (HandleId ch : comps) {
            if (!alive()) return;
            // A component destroyed by an earlier handler no longer resolves; the cast then gives
            // null and it is skipped.
            if (auto* comp = dynamic_cast<Component*>(handles::resolve(ch))) call(*comp);
        }
    }
}

// The receiving side comes as a handle and is looked up again, while the other comes as a pointer,
// because on exit it may already be on its way out.
void PhysicsSystem::Impl::sendTrigger(int kind, HandleId selfId, Collider* other, HandleId otherId) {
    Collider* self = resolveCollider(selfId);
    if (!self || !other) return;
    // A changed epoch means a scene was unloaded by a handler, which ends the delivery.
    uint64_t epoch = unloadEpoch;
    // An exit's other side may be the collider being removed: only the others must live.
    auto alive = [&] {
        return epoch == unloadEpoch && resolveCollider(selfId) && (kind == kExit || resolveCollider(otherId));
    };
    eachReceiver(self, alive, [&](Component& comp) {
        if (kind == kEnter)
            comp.dispatchTriggerEnter(*other);
        else if (kind == kStay)
            comp.dispatchTriggerStay(*other);
        else
            comp.dispatchTriggerExit(*other);
    });
}

void PhysicsSystem::Impl::sendCollision(HandleId selfId, HandleId otherId, const physics::CollisionEvent& e,
                                        bool selfIsA) {
    Collider* self = resolveCollider(selfId);
    Collider* other = resolveCollider(otherId);
    if (!self || !other) return;
    // Resolving both sides also covers a scene unloaded meanwhile.
    auto alive = [&] {
        // Also refreshes the captured pointer, so the call below uses what the handle resolves to
        // now.
        other = resolveCollider(otherId);
        return resolveCollider(selfId) && other;
    };
    eachReceiver(self, alive, [&](Component& comp) {
        // Built anew for each component, so the rigidbody field reflects what earlier handlers
        // changed.
        Collision c;
        c.collider = other;
        c.gameObject = &other->gameObject();
        c.rigidbody = other->mSystem == &this->self && other->mSlot >= 0 ? entry(other).attached : nullptr;
        c.point = e.point;
        // The two sides see mirrored vectors: for an event normal (0, 1, 0), A receives (0, -1, 0)
        // and B (0, 1, 0). The impulse is the same for both.
        c.normal = selfIsA ? -e.normal : e.normal;
        c.relativeVelocity = selfIsA ? -e.relativeVelocity : e.relativeVelocity;
        c.impulse = e.impulse;
        comp.dispatchCollisionEnter(c);
    });
}

void PhysicsSystem::Impl::dispatchPendingExits() {
    uint64_t epoch = unloadEpoch;
    // Handlers may remove more colliders and queue new exits, which the next round picks up. The
    // cap of 8 keeps handlers that do so endlessly from stalling the step; what remains stays
    // queued for the next call.
    for (int round = 0; round < 8 && !pendingExits.empty(); ++round) {
        std::vector<PendingExit> exits;
        // Swapped out first, so that handlers can append to pendingExits without disturbing this
        // loop.
        exits.swap(pendingExits);
        for (const PendingExit& e : exits) {
            // The pointer serves only as a key here; a collider with no held entry is skipped
            // before it is used.
            if (!held.contains(e.removed)) continue;
            sendTrigger(kExit, e.survivor, e.removed, {});
            // After an unload the remaining pointers of this batch are not used again.
            if (epoch != unloadEpoch) return;
            releaseExit(e.removed);
        }
    }
}

void PhysicsSystem::Impl::dispatchEvents() {
    uint64_t epoch = unloadEpoch;
    dispatchPendingExits();
    if (epoch != unloadEpoch) return;
    const physics::TriggerEvents& te = physics->triggerEvents();
    const physics::CollisionEvents& ce = physics->collisionEvents();
    auto key = [](const physics::TriggerEvent& e) {
        // Trigger first, other second. This order is kept as it is, unlike collision pairs, which
        // go through ordered().
        return PairKey{handleOf(e.trigger.userId), handleOf(e.other.userId)};
    };

    // Exits first, except those that re-enter in the same step (rebuilt colliders).
    PairSet entering;
    for (const auto& e : te.enter)
        entering.insert(key(e));
    for (const auto& e : te.exit) {
        PairKey k = key(e);
        // A pair that also enters in this step stays in triggerPairs, so its insert below fails
        // and neither exit nor enter is sent. A pair already gone, for instance through
        // forgetPairsOf, gets no second exit.
        if (entering.contains(k) || triggerPairs.erase(k) == 0) continue;
        Collider* trigger = resolveCollider(k.a);
        Collider* other = resolveCollider(k.b);
        sendTrigger(kExit, k.a, other, k.b);
        if (epoch != unloadEpoch) return;
        sendTrigger(kExit, k.b, trigger, k.a);
        if (epoch != unloadEpoch) return;
    }
    for (const auto& e : te.enter) {
        PairKey k = key(e);
        Collider* trigger = resolveCollider(k.a);
        Collider* other = resolveCollider(k.b);
        // The insert doubles as the test for news: a pair already known sends no second enter.
        if (!trigger || !other || !triggerPairs.insert(k).second) continue;
        sendTrigger(kEnter, k.a, other, k.b);
        sendTrigger(kEnter, k.b, trigger, k.a);
        if (epoch != unloadEpoch) return;
    }
    for (const auto& e : te.stay) {
        PairKey k = key(e);
        // Stay goes only to pairs still on record, so a pair forgotten by a handler earlier in
        // this pass is left out.
        if (!triggerPairs.contains(k)) continue;
        Collider* trigger = resolveCollider(k.a);
        Collider* other = resolveCollider(k.b);
        if (!trigger || !other) continue;
        sendTrigger(kStay, k.a, other, k.b);
        sendTrigger(kStay, k.b, trigger, k.a);
        if (epoch != unloadEpoch) return;
    }

    // Same idea as for triggers: a contact that ends and begins within one step keeps its entry
    // and does not count as new.
    PairSet beginning;
    for (const auto& e : ce.begin)
        beginning.insert(ordered(handleOf(e.a.userId), handleOf(e.b.userId)));
    for (const auto& e : ce.end) {
        PairKey k = ordered(handleOf(e.a.userId), handleOf(e.b.userId));
        // An ended contact calls no component; it only clears the record so that a later touch
        // counts as a new collision.
        if (!beginning.contains(k)) collisionPairs.erase(k);
    }
    for (const auto& e : ce.begin) {
        HandleId a = handleOf(e.a.userId), b = handleOf(e.b.userId);
        if (!resolveCollider(a) || !resolveCollider(b)) continue;
        // ordered() gives (a, b) and (b, a) the same key, so one contact is reported once
        // whichever side comes first.
        if (!collisionPairs.insert(ordered(a, b)).second) continue;
        sendCollision(a, b, e, true);
        sendCollision(b, a, e, false);
        if (epoch != unloadEpoch) return;
    }
}

} // namespace engine
