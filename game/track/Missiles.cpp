/*
 * Moves the track's projectiles and fires them. A homing missile turns towards its target in
 * onUpdate, flies in onFixedUpdate and sets off its Damage once. A lobbed shot follows an arc
 * worked out by lobbedStep until it is within 10 m of its target, then passes to physics;
 * predictLanding repeats the same steps ahead of time. The launcher copies a template shot towards
 * the first active object with its tag.
 */
#include "track/Missiles.h"

#include "track/Damage.h"

#include <engine/core/random.h>
#include <engine/math/math.h>
#include <engine/physics/components.h>

#include <algorithm>
#include <cmath>

using engine::Vec3;

// ---------------------------------------------------------------- homing missile

void MoverMissile::onStart() {
    timeCount = float(world().time().time());
    // Removal is booked for the full LifeTime, while onUpdate detonates half a second earlier, so
    // Damage gets its turn before the object goes.
    world().destroy(&gameObject(), LifeTime);
}

// TargetLockDirection is compared with a cosine: 0.5 accepts targets up to 60 degrees off the
// nose. The distance is filled in even when the answer is false, and a target at the missile's own
// position counts as inside, which avoids dividing by zero.
bool MoverMissile::inCone(Vec3 at, float& distance) const {
    Vec3 to = at - transform().position();
    distance = to.length();
    if (distance < 1e-5f) return true;
    return dot(transform().forward(), to / distance) >= TargetLockDirection;
}

void MoverMissile::detonate() {
    // The flag makes this a one-time event and also stops both update methods.
    if (mDetonated) return;
    mDetonated = true;
    if (auto* d = gameObject().getComponent<Damage>()) d->Active();
}

void MoverMissile::onUpdate() {
    if (mDetonated) return;
    if (world().time().time() >= double(timeCount) + LifeTime - 0.5) {
        detonate();
        return;
    }
    if (Target) {
        Vec3 to = Target->transform().position() - transform().position();
        if (to.length() > 1e-5f) {
            // Covers a share of the remaining turn: a step of 0.02 s with Damping 3 turns 6
            // percent of it. The cap at 1 keeps a long frame from turning past the target.
            float t = std::min(1.0f, world().time().deltaTime() * Damping);
            transform().setRotation(
                slerp(transform().rotation(), engine::Quat::lookRotation(to.normalized()), t));
        }
        float d = 0;
        if (!inCone(Target->transform().position(), d)) Target = nullptr;
    }
    // Without Seeker the missile still follows a target it was given, but looks for no other.
    if (!Seeker) return;
    // Counts updates, not seconds, so the wait before the search depends on the frame rate.
    if (timetorock <= DurationLock) {
        ++timetorock;
        return;
    }
    if (!locked && !Target) {
        float nearest = 2147483648.0f;
        for (const std::string& tag : TargetTag)
            for (engine::GameObject* o : world().findGameObjectsWithTag(tag)) {
                if (o == &gameObject() || (Owner && o == Owner.get())) continue;
                float d = 0;
                if (!inCone(o->transform().position(), d) || d >= float(DistanceLock)) continue;
                locked = true;
                if (d < nearest) {
                    Target = o;
                    nearest = d;
                }
            }
    }
    // Clearing the lock once the target is gone lets the next update search again.
    if (!Target) locked = false;
}

void MoverMissile::onFixedUpdate() {
    if (mDetonated) return;
    float dt = world().time().deltaTime();
    engine::Random& r = engine::random();
    // Speed is in m/s and the jitter grows with the step, so the missile homes at any
    // step length instead of wandering.
    mVelocity = transform().forward() * Speed +
                Vec3{r.range(-Noise.x, Noise.x), r.range(-Noise.y, Noise.y), r.range(-Noise.z, Noise.z)} * dt;
    // The gain applies from the next step, as the velocity is already set. With SpeedMult 10, a
    // step of 0.02 s adds 0.2 until SpeedMax is reached.
    if (Speed < SpeedMax) Speed = std::min(SpeedMax, Speed + SpeedMult * dt);
    if (auto* rb = gameObject().getComponent<engine::Rigidbody>(); rb && !rb->isKinematic)
        rb->setVelocity(mVelocity);
    else
        transform().setPosition(transform().position() + mVelocity * dt);
}

// ---------------------------------------------------------------- lobbed shot

namespace {
// The arc along one horizontal axis (&Vec3::x or &Vec3::z); the other keeps its value.
Vec3 arcAlong(float Vec3::*axis, Vec3 start, Vec3 target, Vec3 current, float step, float arcHeight) {
    // The caller guarantees that start and target differ on this axis, as d is a divisor. The
    // height is a straight line plus a parabola that is 0 at both ends: from 0 to 20 with
    // arcHeight 5, x = 10 gives 5 * 10 * -10 / -100 = 5.
    float x0 = start.*axis, x1 = target.*axis, d = x1 - x0;
    float x = current.*axis + std::clamp(x1 - current.*axis, -step, step);
    float base = start.y + (target.y - start.y) * ((x - x0) / d);
    float arc = arcHeight * (x - x0) * (x - x1) / (-0.25f * d * d);
    Vec3 at = current;
    at.*axis = x;
    at.y = base + arc;
    return at;
}
} // namespace

// Tries x first, then z. In the straight case a remaining gap no larger than the step returns the
// target itself, which also covers a gap of 0.
Vec3 lobbedStep(Vec3 start, Vec3 target, Vec3 current, float step, float arcHeight) {
    constexpr float kSame = 1e-4f;
    if (std::fabs(target.x - start.x) >= kSame)
        return arcAlong(&Vec3::x, start, target, current, step, arcHeight);
    // Start and target share their x: the arc runs along z instead, and a shot straight up
    // or down goes along the line.
    if (std::fabs(target.z - start.z) >= kSame)
        return arcAlong(&Vec3::z, start, target, current, step, arcHeight);
    Vec3 left = target - current;
    float gap = left.length();
    return gap <= step ? target : current + left * (step / gap);
}

void Projectile::onEnable() {
    mAim = true;
}

void Projectile::onUpdate() {
    if (mAim) {
        // Taken at the first frame after enabling, so a shot set up by code aims too.
        mAim = false;
        startPos = transform().position();
        // With no target the shot aims at its own position, so it arrives in this same update.
        targetPos = target ? target->transform().position() : startPos;
    }
    Vec3 at = lobbedStep(startPos, targetPos, transform().position(),
                         speed * 1.5f * world().time().deltaTime(), arcHeight);
    transform().setPosition(at);
    if ((at - targetPos).length() < 10) Arrived();
}

// Until the first update has aimed the shot, this and flightTarget return what that update would
// take, so a prediction made earlier still matches.
Vec3 Projectile::flightStart() const {
    return mAim ? transform().position() : startPos;
}

Vec3 Projectile::flightTarget() const {
    if (!mAim) return targetPos;
    return target ? target->transform().position() : transform().position();
}

// An enabled shot is stepped along its arc first and then dropped from rest; any other falls from
// the given position and velocity. It returns false, leaving out untouched, if the horizon passes,
// a step makes no progress or the ground height cannot be reached.
bool predictLanding(const Projectile& shot, Vec3 position, Vec3 velocity, float groundY, float horizon,
                    ShotLanding& out) {
    constexpr float kStep = 1.0f / 60, kGravity = 9.81f;
    float t = 0;
    Vec3 at = position;
    if (shot.isActiveAndEnabled()) {
        Vec3 start = shot.flightStart(), target = shot.flightTarget();
        // Handed over to physics 10 m from the target, at rest.
        while ((at - target).length() >= 10) {
            Vec3 next = lobbedStep(start, target, at, shot.speed * 1.5f * kStep, shot.arcHeight);
            t += kStep;
            if (t > horizon || (next - at).length() < 1e-6f) return false;
            at = next;
        }
        velocity = {};
    }
    float h = at.y - groundY;
    float disc = velocity.y * velocity.y + 2 * kGravity * h;
    if (disc < 0) return false;
    // The later root of the fall equation: from rest 10 m up, the square root of 196.2 over 9.81
    // gives about 1.43 s.
    float fall = (velocity.y + std::sqrt(disc)) / kGravity;
    t += std::max(0.0f, fall);
    if (t > horizon) return false;
    out.at = {at.x + velocity.x * fall, groundY, at.z + velocity.z * fall};
    out.seconds = t;
    return true;
}

void Projectile::Arrived() {
    if (auto* rb = gameObject().getComponent<engine::Rigidbody>()) rb->isKinematic = false;
    // Disabling stops onUpdate from moving the body against physics; enabling it again makes it
    // aim afresh.
    setEnabled(false);
}

// ---------------------------------------------------------------- launchers

void ShotLauncher::onUpdate() {
    if (!shot) return;
    engine::GameObject* target = nullptr;
    for (engine::GameObject* o : world().findGameObjectsWithTag(targetTag))
        if (o->activeInHierarchy()) {
            target = o;
            break;
        }
    if (!target) return;
    Vec3 from = transform().position(), to = target->transform().position() - from;
    double now = world().time().time();
    if (to.length() > range) return;
    // A negative mNext means the timer has not started, so firstDelay runs from the first moment a
    // target is in range.
    if (mNext < 0) mNext = now + firstDelay;
    if (now < mNext) return;
    // Counted from now, so a late shot is not followed by a burst to catch up.
    mNext = now + interval;
    Vec3 aim = to.length() > 1e-4f ? to.normalized() : transform().forward();
    engine::GameObject* copy = world().instantiate(*shot, from, engine::Quat::lookRotation(aim));
    if (!copy) return;
    // The owners are set before the copy is activated, so the missile's search can already leave
    // out its launcher.
    if (auto* m = copy->getComponent<MoverMissile>()) m->Owner = &gameObject();
    if (auto* d = copy->getComponent<Damage>()) d->Owner = &gameObject();
    copy->setActive(true);
    ++shotsFired;
}
