// Stepping, pair filtering and contact events.
//
// After each Bullet step the dispatcher's manifolds are read: every point that is a real
// contact names a pair of colliders (compound children through the point's child index).
// The sorted list of touching pairs is compared with the previous step's list; the
// difference gives enter / exit and begin / end, the trigger pairs of the list give stay.
#include <engine/core/log.h>
#include <engine/physics/bullet.h>
#include <engine/physics/detail/world_impl.h>

#include <algorithm>
#include <cmath>

namespace engine::physics {

using namespace detail;

namespace {

// Velocity of a point of a body before the step (static colliders: zero).
btVector3 preStepVelocity(const PhysicsWorld::Impl& w, uint32_t colliderSlot, const btVector3& point) {
    // By the time events are built the solver has already changed the velocities, so this uses the
    // copies step() saved beforehand: linear velocity plus spin times lever arm.
    const BodySlot& b = w.bodies[w.colliders[colliderSlot].body];
    if (!b.rb) return {0, 0, 0};
    return b.preStepLinear + b.preStepAngular.cross(point - b.rb->getCenterOfMassPosition());
}

} // namespace

bool OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    // Both sides must accept each other; one mask that leaves out the other's group is enough to
    // reject the pair.
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
    auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    if (o0->getUserIndex() == o1->getUserIndex()) return false; // colliders of one body
    int f0 = o0->getUserIndex3(), f1 = o1->getUserIndex3();
    bool t0 = f0 & kFlagTrigger, t1 = f1 & kFlagTrigger;
    // Two triggers never pair, so a trigger pair has exactly one trigger, which triggerEvent
    // relies on.
    if (t0 && t1) return false;
    if (t0 || t1) {
        // A trigger needs something moving on one side.
        if (!(f0 & (kFlagDynamic | kFlagKinematic)) && !(f1 & (kFlagDynamic | kFlagKinematic))) return false;
    } else if (!(f0 & kFlagDynamic) && !(f1 & kFlagDynamic)) {
        return false; // static and kinematic solids never respond to each other
    }
    // A cheap test first: the pair lookup below can only succeed if both objects have ignores, so
    // most pairs skip the nested loops.
    if ((f0 & kFlagIgnores) && (f1 & kFlagIgnores)) {
        // Any ignored collider pair between the two objects ignores them as a whole.
        auto collidersOf = [&](const btCollisionObject* o, uint32_t* out) -> std::span<const uint32_t> {
            // User index 2 names the collider of a single-collider object. When it is negative,
            // the object stands for all solids of the body in user index.
            if (o->getUserIndex2() >= 0) {
                *out = uint32_t(o->getUserIndex2());
                return {out, 1};
            }
            return mImpl.bodies[size_t(o->getUserIndex())].solids;
        };
        // The returned spans may point at these two variables, so they have to outlive the loops.
        // As an example, if solids 3 and 4 form one object, ignoring 3 against 9 also stops 4 from
        // meeting 9.
        uint32_t single0 = 0, single1 = 0;
        for (uint32_t a : collidersOf(o0, &single0))
            for (uint32_t b : collidersOf(o1, &single1))
                if (mImpl.ignoredPairs.contains(pairKey(a, b))) return false;
    }
    return true;
}

void PhysicsWorld::Impl::collectPairs() {
    currentPairs.clear();
    int manifolds = dispatcher().getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher().getManifoldByIndexInternal(i);
        int points = m->getNumContacts();
        if (points == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        // Objects without a body slot in their user index have no collider to report.
        if (o0->getUserIndex() < 0 || o1->getUserIndex() < 0) continue;
        bool trigger = (o0->getUserIndex3() | o1->getUserIndex3()) & kFlagTrigger;
        // Bullet also keeps points that are near but still apart. Solids may be up to kContactSlop
        // apart and count as touching; a trigger needs a distance of zero or less.
        float limit = trigger ? 0.0f : kContactSlop;
        for (int p = 0; p < points; ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            if (pt.getDistance() > limit) continue;
            int c0 = colliderOf(o0, pt.m_index0);
            int c1 = colliderOf(o1, pt.m_index1);
            if (c0 < 0 || c1 < 0 || c0 == c1) continue;
            PairRecord r;
            // The key holds the lower slot index in its upper 32 bits: colliders 7 and 3 give 3
            // above and 7 below, whichever object Bullet lists first.
            r.key = pairKey(uint32_t(c0), uint32_t(c1));
            r.trigger = trigger;
            r.manifold = m;
            r.point = p;
            r.swapped = c0 > c1;
            r.distance = pt.getDistance();
            currentPairs.push_back(r);
        }
    }
    // Deepest point first within a pair; the manifold order breaks remaining ties.
    std::stable_sort(currentPairs.begin(), currentPairs.end(), [](const PairRecord& a, const PairRecord& b) {
        return a.key != b.key ? a.key < b.key : a.distance < b.distance;
    });
    // std::unique keeps the first of equal keys, which after the sort is the deepest point. One
    // record per pair in rising key order is what the merge in publishEvents needs.
    currentPairs.erase(std::unique(currentPairs.begin(), currentPairs.end(),
                                   [](const PairRecord& a, const PairRecord& b) { return a.key == b.key; }),
                       currentPairs.end());
}

namespace {

TriggerEvent triggerEvent(const PhysicsWorld::Impl& w, uint64_t key) {
    // The trigger is put first in the event, the visitor second, whichever has the lower slot
    // index.
    uint32_t lo = uint32_t(key >> 32), hi = uint32_t(key);
    bool loIsTrigger = w.colliders[lo].trigger;
    return {w.ref(loIsTrigger ? lo : hi), w.ref(loIsTrigger ? hi : lo)};
}

CollisionEvent collisionEvent(const PhysicsWorld::Impl& w, uint64_t key) {
    CollisionEvent e;
    e.a = w.ref(uint32_t(key >> 32));
    e.b = w.ref(uint32_t(key));
    return e;
}

} // namespace

void PhysicsWorld::Impl::publishEvents() {
    // Pairs ended by removals and switches since the last step come first.
    triggerEvents.enter.clear();
    triggerEvents.stay.clear();
    // The swap takes over the waiting exits and hands back the previous step's list, which is
    // cleared for reuse.
    triggerEvents.exit.swap(pendingTriggerExits.exit);
    pendingTriggerExits.exit.clear();
    collisionEvents.begin.clear();
    collisionEvents.end.swap(pendingCollisionEnds.end);
    pendingCollisionEnds.end.clear();

    // Merges two sorted lists. Previous keys {2, 5} and current keys {5, 7} mean that 2 ended, 5
    // goes on and 7 began.
    size_t i = 0, j = 0;
    while (i < previousPairs.size() || j < currentPairs.size()) {
        // A key missing from the other list is the smaller one at the two cursors. On equal keys
        // both flags are false, and both cursors move on.
        bool takeOld = j == currentPairs.size() ||
                       (i < previousPairs.size() && previousPairs[i].key < currentPairs[j].key);
        bool takeNew = i == previousPairs.size() ||
                       (j < currentPairs.size() && currentPairs[j].key < previousPairs[i].key);
        if (takeOld) {
            const PairRecord& r = previousPairs[i++];
            if (r.trigger)
                triggerEvents.exit.push_back(triggerEvent(*this, r.key));
            else
                collisionEvents.end.push_back(collisionEvent(*this, r.key));
            continue;
        }
        const PairRecord& r = currentPairs[j++];
        if (!takeNew) {
            ++i; // still touching
        } else if (r.trigger) {
            triggerEvents.enter.push_back(triggerEvent(*this, r.key));
        } else {
            CollisionEvent e = collisionEvent(*this, r.key);
            const btManifoldPoint& pt = r.manifold->getContactPoint(r.point);
            btVector3 point = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
            // Bullet's normal points from body1 toward body0; ours from a toward b.
            btVector3 normal = r.swapped ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
            uint32_t a = uint32_t(r.key >> 32), b = uint32_t(r.key);
            e.point = fromBullet(point);
            e.normal = fromBullet(normal);
            // Velocity of a as seen from b before the impact: a falling at 5 onto a static b gives
            // (0, -5, 0).
            e.relativeVelocity =
                fromBullet(preStepVelocity(*this, a, point) - preStepVelocity(*this, b, point));
            // Adds up every point of the manifold, not just the deepest one that supplied position
            // and normal.
            float impulse = 0;
            for (int p = 0; p < r.manifold->getNumContacts(); ++p)
                impulse += r.manifold->getContactPoint(p).getAppliedImpulse();
            e.impulse = impulse;
            collisionEvents.begin.push_back(e);
        }
        // Runs for new and continuing pairs alike, so a trigger reports stay in the same step as
        // enter.
        if (r.trigger) triggerEvents.stay.push_back(triggerEvent(*this, r.key));
    }
    // The manifold pointers are only good for this step.
    for (PairRecord& r : currentPairs)
        r.manifold = nullptr;
    // This step's list becomes the next comparison base; collectPairs clears the other before
    // filling it.
    previousPairs.swap(currentPairs);
}

// Ends a collider's pairs between steps, before its slot is cleared or its role changes. Erasing
// them from previousPairs keeps publishEvents from reporting the same end twice.
void PhysicsWorld::Impl::endPairsOf(uint32_t slot) {
    auto touches = [slot](const PairRecord& r) {
        return uint32_t(r.key >> 32) == slot || uint32_t(r.key) == slot;
    };
    for (const PairRecord& r : previousPairs) {
        if (!touches(r)) continue;
        if (r.trigger)
            pendingTriggerExits.exit.push_back(triggerEvent(*this, r.key));
        else
            pendingCollisionEnds.end.push_back(collisionEvent(*this, r.key));
    }
    std::erase_if(previousPairs, touches);
}

void PhysicsWorld::Impl::endPairsOfBody(uint32_t slot) {
    for (ColliderId id : bodies[slot].colliders)
        endPairsOf(id.index);
}

void PhysicsWorld::step(float dt) {
    Impl& w = *mImpl;
    if (!std::isfinite(dt) || dt <= 0) {
        log::error("physics: step of {} s ignored (needs a finite dt > 0)", dt);
        return;
    }
    // Drag is applied here by division, so a large step can slow a body but not reverse it: drag 2
    // with dt 0.5 gives a factor of 1 / (1 + 1) = 0.5. Sleeping bodies are left alone.
    for (uint32_t slot : w.moving) {
        BodySlot& b = w.bodies[slot];
        btRigidBody& rb = *b.rb;
        if (b.type == BodyType::Dynamic && rb.isActive()) {
            if (b.linearDrag > 0)
                rb.setLinearVelocity(rb.getLinearVelocity() * (1.0f / (1.0f + b.linearDrag * dt)));
            if (b.angularDrag > 0)
                rb.setAngularVelocity(rb.getAngularVelocity() * (1.0f / (1.0f + b.angularDrag * dt)));
        }
        // Saved after drag and before the solver runs, for the relative velocity of new contacts.
        b.preStepLinear = rb.getLinearVelocity();
        b.preStepAngular = rb.getAngularVelocity();
    }
    // Zero substeps makes Bullet advance by exactly dt in one step, with no time carried over or
    // interpolated.
    w.world().stepSimulation(dt, 0, dt);
    for (uint32_t slot : w.moving)
        w.syncAttached(w.bodies[slot]);
    // Collecting must follow the simulation directly and publishing must follow collecting, since
    // the records point into manifolds that are only good for this step.
    w.collectPairs();
    w.publishEvents();
}

// The reference stays the same but its lists are refilled by each step, so copy events that must
// last longer.
const TriggerEvents& PhysicsWorld::triggerEvents() const {
    return mImpl->triggerEvents;
}
const CollisionEvents& PhysicsWorld::collisionEvents() const {
    return mImpl->collisionEvents;
}

} // namespace engine::physics
