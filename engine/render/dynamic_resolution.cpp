#include <engine/render/dynamic_resolution.h>

#include <algorithm>
#include <cmath>

namespace engine::render {

namespace {

constexpr double kSlowFactor = 1.2;      // a frame this far over the budget is slow
constexpr double kHeadroomFactor = 0.75; // frames this far under it show room to raise
constexpr int kSettleFrames = 10;        // a change takes a few frames to show in the times
constexpr int kRoomFrames = 30;          // good frames with headroom before a step up
constexpr int kFirstProbe = 300;         // good frames on budget before a probing step up
constexpr int kLongestProbe = 3600;
constexpr int kProbeWatch = 60;        // a slow frame this soon after a step up fails it
constexpr double kHitchSeconds = 0.25; // longer frames are loading hitches, not load

float quantiseDown(float s) {
    return std::floor(s / DynamicResolution::kStep + 1e-3f) * DynamicResolution::kStep;
}

} // namespace

void DynamicResolution::configure(bool enabled, float floor) {
    float f = std::isfinite(floor) ? std::clamp(floor, 0.25f, 1.0f) : 1.0f;
    if (enabled == mEnabled && f == mFloor) return;
    mEnabled = enabled;
    mFloor = f;
    setScale(enabled ? std::clamp(mScale, mFloor, 1.0f) : mFloor);
    if (mProbeFrames == 0) mProbeFrames = kFirstProbe;
    if (mRoomFrames == 0) mRoomFrames = kRoomFrames;
}

void DynamicResolution::setScale(float s) {
    s = std::clamp(s, mFloor, 1.0f);
    if (s == mScale) return;
    mScale = s;
    mSettle = kSettleFrames;
    mGoodFrames = 0;
    mAverage = -1;
}

float DynamicResolution::update(double t) {
    if (!std::isfinite(t) || t < 0 || t > kHitchSeconds) return mScale;
    if (!mEnabled) return mScale;
    if (mProbeFrames == 0) mProbeFrames = kFirstProbe;
    if (mRoomFrames == 0) mRoomFrames = kRoomFrames;
    if (mSinceRaise >= 0 && ++mSinceRaise > kProbeWatch) {
        mSinceRaise = -1; // the last step up held
        mProbeFrames = kFirstProbe;
        mRoomFrames = kRoomFrames;
    }
    if (mSettle > 0) {
        --mSettle;
        return mScale;
    }
    if (t > mBudget * kSlowFactor) {
        if (mSinceRaise >= 0) {
            // The step up did not hold: wait longer before the next one.
            mProbeFrames = std::min(mProbeFrames * 2, kLongestProbe);
            mRoomFrames = std::min(mRoomFrames * 2, kLongestProbe);
            mSinceRaise = -1;
        }
        // Fill cost goes with the pixel count, the square of the scale.
        float target = mScale * float(std::sqrt(mBudget * 0.9 / t));
        target = std::clamp(target, mScale - 0.25f, mScale - kStep);
        setScale(std::max(quantiseDown(target), mFloor));
        mGoodFrames = 0;
        return mScale;
    }
    ++mGoodFrames;
    mAverage = mAverage < 0 ? t : mAverage * 0.9 + t * 0.1;
    if (mScale >= 1.0f) return mScale;
    bool room = mGoodFrames >= mRoomFrames && mAverage < mBudget * kHeadroomFactor;
    bool probe = mGoodFrames >= mProbeFrames;
    if (room || probe) {
        setScale(quantiseDown(mScale + kStep + 1e-4f));
        mSinceRaise = 0;
    }
    return mScale;
}

} // namespace engine::render
