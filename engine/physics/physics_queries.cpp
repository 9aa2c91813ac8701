// Overlap, ray and sphere-cast queries.
//
// Ray and sphere casts against boxes, spheres and capsules (and compounds of them) are
// solved in closed form here: Bullet's iterative convex casts lose centimetres on long
// boxes and miss outright on a 1 km deck, and wheel rays must not. Triangle meshes go
// through Bullet's own triangle ray and sweep tests, which are exact. A cast that starts
// inside a shape does not report that shape.
#include <engine/core/log.h>
#include <engine/physics/bullet.h>
#include <engine/physics/detail/world_impl.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace engine::physics {

using namespace detail;

namespace {

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Whether a query with this filter looks at the object.
bool accepts(const QueryFilter& f, const btCollisionObject* o) {
    if (o->getUserIndex() < 0) return false; // not ours (a query's own probe)
    int flags = o->getUserIndex3();
    if (flags & kFlagNoSolid) return false;
    if ((flags & kFlagTrigger) && !f.includeTriggers) return false;
    // Only the index part of ignoreBody is compared, against the user index the object carries, so
    // a compound is left out with its child shapes.
    if (!f.ignoreBody.isNull() && uint32_t(o->getUserIndex()) == f.ignoreBody.index) return false;
    const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    return proxy && (uint32_t(proxy->m_collisionFilterGroup) & f.mask);
}

// --- Closed-form casts, all with a unit direction d and results t in [0, maxT] ---------

enum class Cast { Miss, Hit, Inside };

struct CastHit {
    float t = 0;
    btVector3 normal{0, 1, 0};
};

// Puts the ray into the sphere's equation, which gives t*t + 2*b*t + c = 0, and takes the nearer
// root. From (0,0,-5) along +z at a unit sphere on the origin, b is -5 and c is 24, so disc is 1,
// t is 4 and the normal is (0,0,-1).
Cast raySphere(const btVector3& o, const btVector3& d, const btVector3& centre, float radius, float maxT,
               CastHit& out) {
    btVector3 m = o - centre;
    float b = m.dot(d), c = m.dot(m) - radius * radius;
    if (c <= 0) return Cast::Inside;
    // The origin is outside by now, so a positive b means the ray heads away and both roots would
    // be negative.
    if (b > 0) return Cast::Miss;
    float disc = b * b - c;
    if (disc < 0) return Cast::Miss;
    float t = -b - std::sqrt(disc);
    if (t > maxT) return Cast::Miss;
    t = std::max(t, 0.0f);
    out.t = t;
    out.normal = (o + d * t - centre) / radius;
    return Cast::Hit;
}

// Capsule around the segment a-b.
Cast rayCapsule(const btVector3& o, const btVector3& d, const btVector3& a, const btVector3& b, float radius,
                float maxT, CastHit& out) {
    // Tests the cylinder side and the two end spheres separately and keeps the nearest hit. The
    // halves of the end spheres that lie within the cylinder cannot win, because the ray meets the
    // outer surface first.
    btVector3 axis = b - a;
    float length = axis.length();
    if (length < 1e-6f) return raySphere(o, d, a, radius, maxT, out);
    axis /= length;
    btVector3 m = o - a;
    float ms = m.dot(axis);
    // mp and dp are the origin and direction with their part along the axis removed, which turns
    // the infinite cylinder into a circle test. ms is the origin's position along the axis,
    // counted from a.
    btVector3 mp = m - axis * ms, dp = d - axis * d.dot(axis);
    float c = mp.dot(mp) - radius * radius;
    if (c <= 0 && ms >= 0 && ms <= length) return Cast::Inside;
    bool found = false;
    CastHit best;
    best.t = maxT;
    float A = dp.dot(dp), B = mp.dot(dp);
    // With A near zero the ray runs parallel to the axis and cannot cross the side. With c not
    // positive it starts within the infinite cylinder but past an end, so it can only come in
    // through an end sphere.
    if (A > 1e-12f && c > 0) {
        float disc = B * B - A * c;
        if (disc >= 0) {
            float t = (-B - std::sqrt(disc)) / A;
            float s = ms + t * d.dot(axis);
            if (t >= 0 && t <= best.t && s >= 0 && s <= length) {
                btVector3 p = o + d * t;
                best.t = t;
                best.normal = (p - (a + axis * s)) / radius;
                found = true;
            }
        }
    }
    for (const btVector3* end : {&a, &b}) {
        CastHit h;
        Cast r = raySphere(o, d, *end, radius, best.t, h);
        if (r == Cast::Inside) return Cast::Inside;
        if (r == Cast::Hit && (!found || h.t < best.t)) {
            best = h;
            found = true;
        }
    }
    if (!found) return Cast::Miss;
    out = best;
    return Cast::Hit;
}

// Box of half extents h in its own frame (o and d already in that frame).
Cast rayBoxLocal(const btVector3& o, const btVector3& d, const btVector3& h, float maxT, CastHit& out) {
    // Each axis gives the span of t in which the ray is between its two faces, and the box is hit
    // where the spans overlap. With h (1,1,1), o (-5,0,0) and d (1,0,0), x gives 4 to 6 while y
    // and z set no bound, so enter is 4 and the normal is -x.
    float enter = -BT_LARGE_FLOAT, exit = BT_LARGE_FLOAT;
    int enterAxis = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-9f) {
            if (o[i] < -h[i] || o[i] > h[i]) return Cast::Miss;
            continue;
        }
        float inv = 1.0f / d[i];
        float t1 = (-h[i] - o[i]) * inv, t2 = (h[i] - o[i]) * inv;
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > enter) {
            enter = t1;
            enterAxis = i;
        }
        exit = std::min(exit, t2);
        if (enter > exit) return Cast::Miss;
    }
    // The order matters: a box wholly behind the ray has both enter and exit below zero and must
    // be a Miss, so it is sorted out before a negative enter is read as Inside.
    if (exit < 0) return Cast::Miss;
    if (enter < 0 || enterAxis < 0) return Cast::Inside;
    if (enter > maxT) return Cast::Miss;
    out.t = enter;
    out.normal = btVector3(0, 0, 0);
    out.normal[enterAxis] = d[enterAxis] > 0 ? -1.0f : 1.0f;
    return Cast::Hit;
}

// A sphere of radius r swept against a box: a ray against the box rounded by r.
Cast sweepBoxLocal(const btVector3& o, const btVector3& d, const btVector3& h, float r, float maxT,
                   CastHit& out) {
    CastHit slab;
    Cast c = rayBoxLocal(o, d, h + btVector3(r, r, r), maxT, slab);
    if (c == Cast::Miss) return Cast::Miss;
    btVector3 p = c == Cast::Inside ? o : o + d * slab.t;
    // The origin can be within the grown box yet outside the rounded one. With h (1,1,1), r 0.5
    // and o (1.4,1.4,0), the closest box point q is (1,1,0) and the squared distance 0.32 exceeds
    // 0.25, so the cast goes on.
    if (c == Cast::Inside) {
        btVector3 q(std::clamp(o.x(), -h.x(), h.x()), std::clamp(o.y(), -h.y(), h.y()),
                    std::clamp(o.z(), -h.z(), h.z()));
        if ((o - q).length2() <= r * r) return Cast::Inside;
    }
    // Counts the axes on which p lies beyond the unrounded box: up to one means a face, two an
    // edge, three a corner. For h (2,1,1) and p (2.5,1.3,0), outside is (1,1,0), which picks the
    // edge along z at x 2, y 1.
    int outside[3], count = 0;
    for (int i = 0; i < 3; ++i) {
        outside[i] = p[i] < -h[i] ? -1 : (p[i] > h[i] ? 1 : 0);
        count += outside[i] != 0;
    }
    if (count <= 1) {
        if (c == Cast::Inside) return Cast::Inside;
        out = slab; // a face
        return Cast::Hit;
    }
    // An edge or a corner: the rounded parts are capsules along the box edges.
    btVector3 corner(outside[0] * h.x(), outside[1] * h.y(), outside[2] * h.z());
    bool found = false;
    CastHit best;
    best.t = maxT;
    // free is the axis an edge runs along. An edge contact tests that one edge; a corner contact
    // tests the three edges that meet there, since the sphere may pass the corner and still touch
    // one of them.
    for (int free = 0; free < 3; ++free) {
        if (outside[free] == 0 && count == 3) continue;
        if (count == 2 && outside[free] != 0) continue;
        btVector3 a = corner, b = corner;
        a[free] = -h[free];
        b[free] = h[free];
        if (count == 3) a[free] = corner[free], b[free] = -corner[free];
        CastHit e;
        Cast ec = rayCapsule(o, d, a, b, r, best.t, e);
        if (ec == Cast::Inside) return Cast::Inside;
        if (ec == Cast::Hit && (!found || e.t < best.t)) {
            best = e;
            found = true;
        }
    }
    if (!found) return Cast::Miss;
    out = best;
    return Cast::Hit;
}

// One convex primitive in world space, inflated by `r` (0 for rays). Sets `handled` to
// false for shapes it does not know (meshes), which the caller hands to Bullet.
Cast castPrimitive(const btCollisionShape* shape, const btTransform& xf, const btVector3& o,
                   const btVector3& d, float r, float maxT, CastHit& out, bool& handled) {
    handled = true;
    switch (shape->getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE: {
        auto* s = static_cast<const btSphereShape*>(shape);
        return raySphere(o, d, xf.getOrigin(), s->getRadius() + r, maxT, out);
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
        auto* s = static_cast<const btCapsuleShape*>(shape);
        btVector3 axis(0, 0, 0);
        axis[s->getUpAxis()] = s->getHalfHeight();
        return rayCapsule(o, d, xf * -axis, xf * axis, s->getRadius() + r, maxT, out);
    }
    case BOX_SHAPE_PROXYTYPE: {
        auto* s = static_cast<const btBoxShape*>(shape);
        btTransform inv = xf.inverse();
        // The direction is rotated but not moved and keeps its unit length, so t found in the
        // box's frame holds in world space. Only the normal has to be turned back.
        btVector3 lo = inv * o, ld = inv.getBasis() * d;
        btVector3 h = s->getHalfExtentsWithMargin();
        Cast c = r > 0 ? sweepBoxLocal(lo, ld, h, r, maxT, out) : rayBoxLocal(lo, ld, h, maxT, out);
        if (c == Cast::Hit) out.normal = xf.getBasis() * out.normal;
        return c;
    }
    default:
        handled = false;
        return Cast::Miss;
    }
}

// Walks the broadphase candidates along a ray (widened by r for sweeps) and keeps the
// closest accepted hit.
struct CastQuery : btBroadphaseRayCallback {
    CastQuery(const PhysicsWorld::Impl& w, const QueryFilter& f, const btVector3& from, const btVector3& dir,
              float length, float radius)
        : impl(w), filter(f), o(from), d(dir), maxT(length), r(radius) {
        for (int i = 0; i < 3; ++i) {
            // Bullet's tree walk multiplies by these inverses and picks box bounds by the signs. A
            // large finite number for a zero component avoids infinity times zero, which would be
            // NaN.
            m_rayDirectionInverse[i] = d[i] == 0 ? BT_LARGE_FLOAT : 1.0f / d[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = length;
    }

    bool process(const btBroadphaseProxy* proxy) override {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!accepts(filter, object)) return true;
        const btCollisionShape* shape = object->getCollisionShape();
        const btTransform& xf = object->getWorldTransform();
        if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                consider(object, compound->getChildShape(i), xf * compound->getChildTransform(i), i);
        } else {
            consider(object, shape, xf, -1);
        }
        return true;
    }

    void consider(const btCollisionObject* object, const btCollisionShape* shape, const btTransform& xf,
                  int child) {
        CastHit h;
        bool handled;
        // The best distance so far is the limit, so farther shapes drop out early. On a tie the
        // shape found first stays, and Inside is dropped like a Miss.
        Cast c = castPrimitive(shape, xf, o, d, r, hit ? best.t : maxT, h, handled);
        if (!handled) {
            bulletCast(object, shape, xf, child);
            return;
        }
        if (c != Cast::Hit || (hit && h.t >= best.t)) return;
        record(object, child, h);
    }

    void record(const btCollisionObject* object, int child, const CastHit& h) {
        best = h;
        hit = object;
        hitChild = child;
    }

    // Meshes: Bullet's triangle tests, limited to what is closer than the best so far.
    void bulletCast(const btCollisionObject* object, const btCollisionShape* shape, const btTransform& xf,
                    int child) {
        // Bullet's fractions are of this shortened segment, so they are scaled by limit: with a
        // best of 4, a fraction of 0.25 is a t of 1. A hit is therefore already the nearest and
        // needs no comparison.
        float limit = hit ? best.t : maxT;
        btVector3 to = o + d * limit;
        btTransform fromT(btQuaternion::getIdentity(), o), toT(btQuaternion::getIdentity(), to);
        if (r <= 0) {
            btCollisionWorld::ClosestRayResultCallback cb(o, to);
            btCollisionWorld::rayTestSingle(fromT, toT, const_cast<btCollisionObject*>(object), shape, xf,
                                            cb);
            // A fraction of zero means contact at the very start, which is dropped to match the
            // Inside rule of the closed-form casts.
            if (!cb.hasHit() || cb.m_closestHitFraction <= 0) return;
            record(object, child, {cb.m_closestHitFraction * limit, cb.m_hitNormalWorld.normalized()});
        } else {
            btSphereShape sphere(r);
            btCollisionWorld::ClosestConvexResultCallback cb(o, to);
            btCollisionWorld::objectQuerySingle(&sphere, fromT, toT, const_cast<btCollisionObject*>(object),
                                                shape, xf, cb, 0);
            if (!cb.hasHit() || cb.m_closestHitFraction <= 0) return;
            record(object, child, {cb.m_closestHitFraction * limit, cb.m_hitNormalWorld.normalized()});
        }
    }

    const PhysicsWorld::Impl& impl;
    const QueryFilter& filter;
    btVector3 o, d;
    float maxT, r;
    const btCollisionObject* hit = nullptr;
    int hitChild = -1;
    CastHit best;
};

// Shared by rays (radius 0) and sphere casts. Bad input gives an empty result without a log
// message. The direction is normalised first, so maxDistance and the reported distance are true
// lengths whatever length the caller's vector had.
std::optional<RayHit> runCast(const PhysicsWorld::Impl& w, Vec3 origin, Vec3 direction, float maxDistance,
                              float radius, const QueryFilter& filter) {
    Vec3 dir = direction.normalized();
    if (!finite(origin) || !finite(direction) || !std::isfinite(maxDistance) || maxDistance <= 0 ||
        dir.lengthSquared() == 0 || !std::isfinite(radius))
        return std::nullopt;
    btVector3 from = toBullet(origin), d = toBullet(dir);
    CastQuery q(w, filter, from, d, maxDistance, radius);
    // The broadphase boxes are tested against a path fattened by the radius; otherwise a shape
    // that the sphere only grazes beside its path would not become a candidate.
    btVector3 widen(radius, radius, radius);
    w.bt->broadphase.rayTest(from, from + d * maxDistance, q, -widen, widen);
    if (!q.hit) return std::nullopt;
    int c = w.colliderOf(q.hit, q.hitChild);
    if (c < 0) return std::nullopt;
    ColliderRef r = w.ref(uint32_t(c));
    RayHit hit;
    hit.collider = r.collider;
    hit.body = r.body;
    hit.userId = r.userId;
    btVector3 n = q.best.normal.normalized();
    hit.normal = fromBullet(n);
    // Steps from the sphere's centre to the touched surface. A sphere of radius 0.5 cast down from
    // y 5 onto a floor at y 0 stops after 4.5 with its centre at 0.5, and 0.5 - 0.5 puts the point
    // at y 0.
    hit.point = fromBullet(from + d * q.best.t - n * radius);
    hit.distance = q.best.t;
    return hit;
}

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const PhysicsWorld::Impl& w, const btCollisionObject* probe, const QueryFilter& f)
        : impl(w), probe(probe), filter(f) {}
    // Replaces Bullet's own group and mask test, so accepts alone decides which objects are looked
    // at.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return accepts(filter, static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet also reports pairs that are only near each other (within its contact
        // margins); an overlap needs the shapes to touch.
        if (point.getDistance() > 0) return 0;
        // The probe can be on either side of the pair, so it is found by address and the child
        // index is taken from the other side.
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

} // namespace

std::vector<OverlapHit> PhysicsWorld::overlapSphere(Vec3 centre, float radius,
                                                    const QueryFilter& filter) const {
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
    mImpl->world().contactTest(&probe, cb);
    // One pair can give several contact points and so the same collider several times. Sorting
    // puts equal indices side by side for unique, and orders the hits by collider index.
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
    return runCast(*mImpl, origin, direction, maxDistance, 0.0f, filter);
}

std::optional<RayHit> PhysicsWorld::sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                               const QueryFilter& filter) const {
    // Written so that NaN fails too. An infinite radius passes here and is refused in runCast.
    if (!(radius > 0)) return std::nullopt;
    return runCast(*mImpl, origin, direction, maxDistance, radius, filter);
}

} // namespace engine::physics
