// Overlap, ray and sphere-cast queries.
#include <engine/core/log.h>
#include <engine/physics/bullet.h>
#include <engine/physics/detail/world_impl.h>

#include <algorithm>
#include <cmath>

namespace engine::physics {

using namespace detail;

namespace {

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Whether a query with this filter looks at the object.
bool accepts(const QueryFilter& f, const btCollisionObject* o) {
    if (o->getUserIndex() < 0) return false;  // not ours (a query's own probe)
    int flags = o->getUserIndex3();
    if (flags & kFlagNoSolid) return false;
    if ((flags & kFlagTrigger) && !f.includeTriggers) return false;
    if (!f.ignoreBody.isNull() && uint32_t(o->getUserIndex()) == f.ignoreBody.index) return false;
    const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    return proxy && (uint32_t(proxy->m_collisionFilterGroup) & f.mask);
}

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, const QueryFilter& f)
        : ClosestRayResultCallback(from, to), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return accepts(filter, static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    const QueryFilter& filter;
    int child = -1;
};

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btVector3& from, const btVector3& to, const QueryFilter& f)
        : ClosestConvexResultCallback(from, to), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return accepts(filter, static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // A hit at the very start is an overlap, not something met on the way.
        if (r.m_hitFraction <= 0 || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    const QueryFilter& filter;
    int child = -1;
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const PhysicsWorld::Impl& w, const btCollisionObject* probe, const QueryFilter& f)
        : impl(w), probe(probe), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return accepts(filter, static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        bool firstIsProbe = w0->getCollisionObject() == probe;
        const btCollisionObject* other = firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
        int c = impl.colliderOf(other, firstIsProbe ? index1 : index0);
        if (c >= 0) found.push_back(uint32_t(c));
        return 0;
    }
    const PhysicsWorld::Impl& impl;
    const btCollisionObject* probe;
    const QueryFilter& filter;
    std::vector<uint32_t> found;
};

}  // namespace

std::vector<OverlapHit> PhysicsWorld::overlapSphere(Vec3 centre, float radius, const QueryFilter& filter) const {
    std::vector<OverlapHit> hits;
    if (!finite(centre) || !std::isfinite(radius) || radius <= 0) {
        log::error("physics: overlapSphere needs a finite centre and a radius > 0");
        return hits;
    }
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBullet(centre)));
    probe.setUserIndex(-1);
    OverlapCallback cb(*mImpl, &probe, filter);
    mImpl->world.contactTest(&probe, cb);
    std::sort(cb.found.begin(), cb.found.end());
    cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
    for (uint32_t c : cb.found) {
        ColliderRef r = mImpl->ref(c);
        hits.push_back({r.collider, r.body, r.userId});
    }
    return hits;
}

std::optional<RayHit> PhysicsWorld::rayCast(Vec3 origin, Vec3 direction, float maxDistance,
                                            const QueryFilter& filter) const {
    Vec3 dir = direction.normalized();
    if (!finite(origin) || !finite(direction) || !std::isfinite(maxDistance) || maxDistance <= 0 ||
        dir.lengthSquared() == 0)
        return std::nullopt;
    btVector3 from = toBullet(origin), to = toBullet(origin + dir * maxDistance);
    RayCallback cb(from, to, filter);
    mImpl->world.rayTest(from, to, cb);
    if (!cb.hasHit()) return std::nullopt;
    int c = mImpl->colliderOf(cb.m_collisionObject, cb.child);
    if (c < 0) return std::nullopt;
    ColliderRef r = mImpl->ref(uint32_t(c));
    RayHit hit;
    hit.collider = r.collider;
    hit.body = r.body;
    hit.userId = r.userId;
    hit.point = fromBullet(cb.m_hitPointWorld);
    hit.normal = fromBullet(cb.m_hitNormalWorld).normalized();
    hit.distance = cb.m_closestHitFraction * maxDistance;
    return hit;
}

std::optional<RayHit> PhysicsWorld::sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                               const QueryFilter& filter) const {
    Vec3 dir = direction.normalized();
    if (!finite(origin) || !finite(direction) || !std::isfinite(maxDistance) || maxDistance <= 0 ||
        !std::isfinite(radius) || radius <= 0 || dir.lengthSquared() == 0)
        return std::nullopt;
    btSphereShape sphere(radius);
    btVector3 from = toBullet(origin), to = toBullet(origin + dir * maxDistance);
    SweepCallback cb(from, to, filter);
    mImpl->world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                 btTransform(btQuaternion::getIdentity(), to), cb);
    if (!cb.hasHit()) return std::nullopt;
    int c = mImpl->colliderOf(cb.m_hitCollisionObject, cb.child);
    if (c < 0) return std::nullopt;
    ColliderRef r = mImpl->ref(uint32_t(c));
    RayHit hit;
    hit.collider = r.collider;
    hit.body = r.body;
    hit.userId = r.userId;
    hit.point = fromBullet(cb.m_hitPointWorld);
    hit.normal = fromBullet(cb.m_hitNormalWorld).normalized();
    hit.distance = cb.m_closestHitFraction * maxDistance;
    return hit;
}

}  // namespace engine::physics
