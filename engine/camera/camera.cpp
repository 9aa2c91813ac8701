// The camera rig.
#include <engine/camera/camera.h>
#include <engine/math/heading.h>

#include <algorithm>
#include <cmath>

namespace engine::camera {

namespace {

// Fraction of the way to close in dt at `rate` per second (frame-rate independent).
float approach(float rate, float dt) {
    // Two half steps close as much as one whole step. At rate 4 and 1/60 s this is about 0.064; at
    // dt 0 it is 0 and nothing moves.
    return 1.0f - std::exp(-rate * dt);
}

float smoothstep(float t) {
    // The slope is zero at both ends, so a blend starts and stops gently: 0.25 gives about 0.16.
    return t * t * (3 - 2 * t);
}

float finiteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

} // namespace

CameraSweep worldCameraSweep(const physics::PhysicsWorld& world, physics::BodyId ignore) {
    // The world is captured by reference, so the sweep must not outlive it.
    return [&world, ignore](Vec3 from, Vec3 to, float radius) -> std::optional<float> {
        Vec3 d = to - from;
        float length = d.length();
        // So short a way gives no usable direction for the cast.
        if (length < 1e-4f) return std::nullopt;
        physics::QueryFilter filter;
        filter.ignoreBody = ignore;
        auto hit = world.sphereCast(from, radius, d, length, filter);
        if (!hit) return std::nullopt;
        return hit->distance;
    };
}

CameraRig::CameraRig(ChaseCameraSettings settings) : mSettings(settings) {}

void CameraRig::setMode(CameraMode mode) {
    if (mode == mMode) return;
    // The pose may itself be halfway through a blend; starting from it keeps a quick switch back
    // smooth.
    mBlendFrom = mPose;
    mBlend = mSettings.blendSeconds > 0 ? 0.0f : 1.0f;
    if (mode == CameraMode::Fixed) mHeld = mPose.position;
    mMode = mode;
}

void CameraRig::holdHere() {
    setMode(CameraMode::Fixed);
    // setMode returns early when the rig is already fixed, so the position has to be taken here as
    // well.
    mHeld = mPose.position;
    mHasAnchor = false;
}

void CameraRig::setFixedAnchor(Vec3 position) {
    mAnchor = position;
    mHasAnchor = true;
}

CameraPose CameraRig::chasePose(float dt, Vec3 target, Quat rotation, const CameraSweep& sweep) {
    const ChaseCameraSettings& s = mSettings;
    float yaw = headingYawDeg(rotation);
    float pivotY = target.y + s.lookHeight;
    if (mSnap) {
        mYaw = yaw;
        mPivotY = pivotY;
    } else {
        mYaw += angleDelta(yaw, mYaw) * approach(s.headingRate, dt);
        mPivotY = lerp(mPivotY, pivotY, approach(s.heightRate, dt));
    }
    Vec3 pivot{target.x, mPivotY, target.z};
    Vec3 dir{std::sin(mYaw * kDegToRad), 0, std::cos(mYaw * kDegToRad)};
    // From the pivot, not the car's origin: the defaults give 6.5 m back and 1.4 m up, a boom of
    // about 6.65 m.
    Vec3 offset = dir * -s.distance + Vec3::up() * (s.height - s.lookHeight);
    float full = offset.length();
    Vec3 boomDir = full > 0 ? offset / full : Vec3{0, 0, -1};
    float clear = full;
    if (sweep) {
        // Without a hit the whole boom is free. The clamp keeps a hit distance between zero and
        // the full length.
        if (auto hit = sweep(pivot, pivot + offset, s.collisionRadius)) clear = std::clamp(*hit, 0.0f, full);
    }
    // An obstacle pulls the boom in at once; it extends again smoothly, never into it.
    if (mSnap || clear < mBoom)
        mBoom = clear;
    else
        mBoom = lerp(mBoom, clear, approach(s.returnRate, dt));
    CameraPose p;
    p.position = pivot + boomDir * mBoom;
    Vec3 look = pivot + dir * s.lookAhead - p.position;
    // Too short a look vector has no direction, so the last rotation stays.
    p.rotation = look.lengthSquared() > 1e-8f ? Quat::lookRotation(look) : mPose.rotation;
    return p;
}

CameraPose CameraRig::update(float dt, Vec3 targetPosition, Quat targetRotation, const CameraSweep& sweep) {
    dt = std::max(0.0f, finiteOr(dt, 0.0f));
    // The chase state always runs, so a switch back to it starts from a settled boom.
    CameraPose chase = chasePose(dt, targetPosition, targetRotation, sweep);
    CameraPose wanted = chase;
    if (mMode == CameraMode::Fixed) {
        wanted.position = mHasAnchor ? mAnchor : mHeld;
        Vec3 look = targetPosition + Vec3::up() * (mSettings.lookHeight * 0.5f) - wanted.position;
        wanted.rotation = look.lengthSquared() > 1e-8f ? Quat::lookRotation(look) : mPose.rotation;
    }
    if (mSnap) {
        // Cleared only now, because chasePose reads the flag too. Setting the blend to 1 also ends
        // a mode switch in progress.
        mSnap = false;
        mBlend = 1;
        mPose = wanted;
        return mPose;
    }
    if (mBlend < 1) {
        // The lower bound avoids a division by zero if blendSeconds is set to 0 during a blend.
        mBlend = std::min(1.0f, mBlend + dt / std::max(mSettings.blendSeconds, 1e-3f));
        float t = smoothstep(mBlend);
        // The end point is this frame's wanted pose, so the blend lands on a moving car without a
        // jump.
        mPose.position = lerp(mBlendFrom.position, wanted.position, t);
        mPose.rotation = slerp(mBlendFrom.rotation, wanted.rotation, t);
    } else {
        mPose = wanted;
    }
    return mPose;
}

} // namespace engine::camera
