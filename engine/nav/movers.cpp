// Path mover and ground navigation agent.
#include <engine/core/log.h>
#include <engine/nav/movers.h>

#include <algorithm>
#include <cmath>

namespace engine::nav {

namespace {

// Turns `from` toward `to` by at most maxDeg degrees (maxDeg <= 0: all the way).
Quat turnToward(Quat from, Quat to, float maxDeg) {
    // Callers pass a rate times dt, so a rate of 0 arrives here as 0 and means an instant turn,
    // not a frozen one.
    if (maxDeg <= 0) return to;
    float a = angle(from, to);
    if (a <= maxDeg || a < 1e-4f) return to;
    // The slerp fraction is the allowed share of the whole angle: 90 degrees apart with 30 allowed
    // gives 1/3.
    return slerp(from, to, maxDeg / a);
}

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

// ---------------------------------------------------------------------------------------
// PathFollower

PathFollower::PathFollower(PathFollowerDef def) : mDef(std::move(def)) {
    setSpeed(mDef.speed);
    setPath(std::move(mDef.points));
}

// Restarts at the first point but leaves the pause and removed flags alone, so a paused mover
// stays paused on its new route.
void PathFollower::setPath(std::vector<Vec3> points) {
    std::erase_if(points, [](Vec3 p) { return !finite(p); });
    if (points.empty()) {
        log::error("nav: path mover given no usable waypoints; it stays where it is");
        mDef.points.clear();
        return;
    }
    mDef.points = std::move(points);
    mPosition = mDef.points[0];
    mTarget = mDef.points.size() > 1 ? 1 : 0;
    mFinished = false;
    if (mDef.points.size() > 1) {
        Vec3 d = mDef.points[1] - mDef.points[0];
        if (d.lengthSquared() > 1e-8f) mRotation = Quat::lookRotation(d);
    }
}

void PathFollower::setSpeed(float v) {
    // NaN, infinite and negative speeds become 0, which makes update return early without
    // finishing the route.
    mDef.speed = std::isfinite(v) && v > 0 ? v : 0.0f;
}

void PathFollower::remove() {
    mRemoved = true;
    mDef.points.clear();
}

void PathFollower::update(float dt) {
    const auto& pts = mDef.points;
    // Written as !(dt > 0) so that a NaN dt is refused too.
    if (mPaused || mRemoved || mFinished || pts.size() < 2 || !(dt > 0) || mDef.speed <= 0) return;
    float remaining = mDef.speed * dt;
    if (mDef.loop) {
        float perimeter = 0;
        for (size_t i = 0; i < pts.size(); ++i)
            perimeter += distance(pts[i], pts[(i + 1) % pts.size()]);
        if (perimeter < 1e-6f) return;
        // Whole laps change nothing; keep what is left of the last one.
        if (remaining > perimeter) remaining = std::fmod(remaining, perimeter) + perimeter;
    }
    // Spends the distance leg by leg, so a fast mover can pass several points in one update. From
    // x = 0 with points at 3 and 10 and 5 m to go, it reaches 3, has 2 m left and ends at 5. The
    // guard bounds the loop when points coincide and use up no distance.
    for (size_t guard = 0; remaining > 0 && guard < 2 * pts.size() + 2; ++guard) {
        Vec3 to = pts[size_t(mTarget)] - mPosition;
        float d = to.length();
        if (d > remaining) {
            mPosition += to * (remaining / d);
            break;
        }
        mPosition = pts[size_t(mTarget)];
        remaining -= d;
        if (++mTarget == int(pts.size())) {
            if (!mDef.loop) {
                // Steps back to the last valid index, because the heading below still reads
                // pts[mTarget].
                mTarget = int(pts.size()) - 1;
                mFinished = true;
                break;
            }
            mTarget = 0;
        }
    }
    Vec3 heading = pts[size_t(mTarget)] - mPosition;
    // At the end of the route the mover stands on its target and that difference is zero, so the
    // last leg gives the heading.
    if (mFinished) heading = pts.back() - pts[pts.size() - 2];
    // Coincident points give no direction; the old rotation is kept.
    if (heading.lengthSquared() > 1e-8f)
        mRotation = turnToward(mRotation, Quat::lookRotation(heading), mDef.turnRateDeg * dt);
}

// ---------------------------------------------------------------------------------------
// GroundWalker

GroundWalker::GroundWalker(GroundWalkerDef def) : mDef(def), mPosition(def.position) {}

void GroundWalker::setDestination(Vec3 destination) {
    if (!finite(destination)) {
        log::error("nav: navigation agent destination is not finite; ignored");
        return;
    }
    mDestination = destination;
    mHasDestination = true;
}

void GroundWalker::warp(Vec3 position) {
    if (!finite(position)) return;
    mPosition = position;
    // The agent starts from rest at the new place, and clearing mGrounded makes the next update
    // look for ground under it.
    mSpeedNow = 0;
    mVelocity = {};
    mGrounded = false;
}

float GroundWalker::remainingDistance() const {
    if (!mHasDestination) return 0;
    Vec3 d = mDestination - mPosition;
    // Height is ignored, so an agent directly below or above its destination counts as arrived.
    d.y = 0;
    return d.length();
}

bool GroundWalker::arrived() const {
    return mHasDestination && remainingDistance() <= mDef.stoppingDistance;
}

bool GroundWalker::groundAt(const physics::PhysicsWorld& world, Vec3 spot, float& groundY) const {
    // With the default 0.5 up and 0.6 down the ray is 1.1 m long and starts 0.5 m above the spot.
    // A surface whose normal has y below 0.5, steeper than 60 degrees, is not ground. groundY is
    // written only on success.
    Vec3 from = spot + Vec3::up() * mDef.stepHeight;
    auto hit = world.rayCast(from, {0, -1, 0}, mDef.stepHeight + mDef.maxDrop, mDef.ground);
    if (!hit || hit->normal.y < 0.5f) return false;
    groundY = hit->point.y;
    return true;
}

void GroundWalker::update(float dt, const physics::PhysicsWorld& world) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    if (!mGrounded) {
        float y;
        if (groundAt(world, mPosition, y)) {
            mPosition.y = y;
            mGrounded = true;
        }
    }
    Vec3 dir;
    float wanted = 0;
    if (mHasDestination && !mStopped) {
        Vec3 to = mDestination - mPosition;
        to.y = 0;
        float d = to.length();
        if (d > mDef.stoppingDistance) {
            // From v² = 2as: with 8 m/s² and 0.25 m left to the stopping distance the limit is 2
            // m/s; with 1 m left it would be 4, so the default top speed of 3.5 applies.
            dir = to / d;
            // Slow down so as to halt at the stopping distance rather than overshoot it.
            wanted = std::min(mDef.speed, std::sqrt(2 * mDef.acceleration * (d - mDef.stoppingDistance)));
        }
    }
    mSpeedNow = moveTowards(mSpeedNow, wanted, mDef.acceleration * dt);
    // With nowhere to go, the agent brakes along its last direction of movement instead of halting
    // dead.
    if (dir.lengthSquared() == 0) dir = Vec3{mVelocity.x, 0, mVelocity.z}.normalized();
    Vec3 start = mPosition;
    mBlocked = false;
    if (mSpeedNow > 0 && dir.lengthSquared() > 0) {
        Vec3 move = dir * (mSpeedNow * dt);
        // Straight on, else slide along an edge or wall on either axis.
        const Vec3 tries[] = {move, {move.x, 0, 0}, {0, 0, move.z}};
        bool moved = false;
        float full = move.length();
        for (Vec3 m : tries) {
            float len = m.length();
            // Also drops an axis with no movement at all, so the wall ray below gets a usable
            // direction.
            if (len < 0.25f * full) continue; // a sideways crawl is not worth it: wait at the edge
            // The wall ray runs at step height, so lower obstacles pass it and are climbed through
            // groundAt.
            Vec3 chest = mPosition + Vec3::up() * mDef.stepHeight;
            if (world.rayCast(chest, m, len + 0.05f, mDef.ground)) continue; // a wall in the way
            float y;
            if (!groundAt(world, mPosition + m, y)) continue;
            mPosition = mPosition + m;
            mPosition.y = y;
            moved = true;
            break;
        }
        if (!moved) {
            mBlocked = true;
            mSpeedNow = 0;
        }
    }
    // Measured from the real displacement, so it is zero when blocked, follows a slide and
    // includes climbing. The snap to the ground above is left out, since start is taken after it.
    mVelocity = (mPosition - start) / dt;
    Vec3 face{mVelocity.x, 0, mVelocity.z};
    if (face.lengthSquared() > 1e-6f)
        mRotation = turnToward(mRotation, Quat::lookRotation(face), mDef.angularSpeedDeg * dt);
}

} // namespace engine::nav
