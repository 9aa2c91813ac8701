#include <engine/render/dynamic_resolution.h>

#include <algorithm>
#include <cmath>

namespace engine::render {

namespace {

constexpr int kSettleFrames = 3; // a change takes a frame or two to show in the times
constexpr int kFirstProbe = 300; // good frames on budget before a probing step up
constexpr int kLongestProbe = 3600;
constexpr int kRaiseWatch = 60;        // a slow stretch this soon after a step up fails it
constexpr int kLongestRetry = 36000;   // ten minutes at 60 frames a second
constexpr double kFaster = 0.97;       // a lower scale must beat full scale by this much to stay
constexpr double kTarget = 0.9;        // a step down aims at this share of the budget
constexpr int kDeeperSteps = 3;        // a lower scale no faster than full is tried this much lower once
constexpr double kHitchSeconds = 0.25; // longer frames are loading hitches, not load
constexpr double kMissFactor = 1.02;   // a mean this far over the budget misses it
constexpr int kLongestRecheck = 7200;  // two minutes at 60 frames a second

float quantiseDown(float s) {
    return std::floor(s / DynamicResolution::kStep + 1e-3f) * DynamicResolution::kStep;
}

} // namespace

void DynamicResolution::setBudget(double seconds) {
    mBudget = std::isfinite(seconds) && seconds > 0 && seconds < 1 ? seconds : kDefaultBudget;
}

void DynamicResolution::configure(bool enabled, float floor) {
    float f = std::isfinite(floor) ? std::clamp(floor, 0.25f, 1.0f) : 1.0f;
    if (enabled == mEnabled && f == mFloor) return;
    mEnabled = enabled;
    mFloor = f;
    setScale(enabled ? std::clamp(mScale, mFloor, 1.0f) : mFloor);
    mFull = -1;
}

void DynamicResolution::setScale(float s) {
    s = std::clamp(s, mFloor, 1.0f);
    if (s == mScale) return;
    mScale = s;
    mSettle = kSettleFrames;
    mCount = 0;
    mNext = 0;
    mGoodFrames = 0;
    mMissed = 0;
}

double DynamicResolution::mean() const {
    double sum = 0;
    for (double t : mTimes)
        sum += t;
    return sum / kWindow;
}

float DynamicResolution::update(double t) {
    if (!std::isfinite(t) || t < 0 || t > kHitchSeconds) return mScale;
    if (!mEnabled) return mScale;
    // The first second is the program starting (the driver compiling what the first frames
    // draw), not a sign of how much the machine can draw.
    if (mWarmUp < kWarmUpSeconds) {
        mWarmUp += t;
        return mScale;
    }
    if (mProbeFrames == 0) mProbeFrames = kFirstProbe;
    if (mHoldDown > 0) --mHoldDown;
    if (mSinceRaise >= 0 && ++mSinceRaise > kRaiseWatch) {
        mSinceRaise = -1; // the last step up held
        mProbeFrames = kFirstProbe;
        mRaiseWait = 0;
    }
    if (mSettle > 0) {
        --mSettle;
        return mScale;
    }
    mTimes[std::size_t(mNext)] = t;
    mNext = (mNext + 1) % kWindow;
    if (mCount < kWindow) ++mCount;
    if (mCount < kWindow) return mScale;
    const double m = mean();
    const bool slow = m > mBudget * kSlowFactor;
    // Fill cost goes with the pixel count, the square of the scale.
    auto lowered = [&] {
        float target = mScale * float(std::sqrt(mBudget * kTarget / m));
        target = std::clamp(target, mScale - 0.25f, mScale - kStep);
        return std::max(quantiseDown(target + 1e-4f), mFloor);
    };

    if (mScale >= 1.0f) {
        if (mCheckScale > 0) {
            // Full scale measured again against a lower scale that kept missing the budget.
            const float low = mCheckScale;
            mCheckScale = 0;
            if (mCheckMean < m * kFaster) {
                // The lower scale is still the faster one: back to it, and look again later.
                mRecheck = std::min(mRecheck * 2, kLongestRecheck);
                mFull = m;
                mDeeper = true;
                setScale(low);
                return mScale;
            }
            // Full scale is as fast now (what lowered the scale was a burst of load, or the
            // scene grew lighter): stay, and wait before lowering again.
            mRecheck = kRecheckFrames;
            mHoldDown = mRetry;
            mRetry = std::min(mRetry * 2, kLongestRetry);
            mFull = -1;
            mLowMean = -1;
            return mScale;
        }
        if (mLowMean >= 0) {
            // Back from a lower scale that seemed no faster: if full scale is slower after
            // all (the scene grew heavier meanwhile), lowering is allowed again at once.
            if (m * kFaster > mLowMean) {
                mHoldDown = 0;
                mRetry = std::max(mRetry / 2, kRetryFrames);
            }
            mLowMean = -1;
        }
        if (slow && mHoldDown == 0 && mFloor < 1.0f) {
            mFull = m;
            mDeeper = false;
            setScale(lowered());
        }
        return mScale;
    }

    if (slow && mSinceRaise >= 0) {
        // The step up did not hold: back down, and wait longer before the next one (no
        // flicker between two scales when the frame times are noisy).
        mProbeFrames = std::min(mProbeFrames * 2, kLongestProbe);
        mRaiseWait = std::min(std::max(mRaiseWait * 2, kWindow * 4), kLongestProbe);
        mSinceRaise = -1;
        setScale(quantiseDown(mScale - kStep + 1e-4f));
        return mScale;
    }
    if (mFull >= 0 && m >= mFull * kFaster) {
        // No faster than full scale was: the pass that stretches the scene costs more than the
        // pixels saved. Once a little lower; then back to full scale, and wait.
        if (!mDeeper && mScale - kDeeperSteps * kStep >= mFloor - 1e-4f) {
            mDeeper = true;
            setScale(quantiseDown(mScale - kDeeperSteps * kStep + 1e-4f));
            return mScale;
        }
        mHoldDown = mRetry;
        mRetry = std::min(mRetry * 2, kLongestRetry);
        mLowMean = m;
        mFull = -1;
        setScale(1.0f);
        return mScale;
    }
    if (m > mBudget * kMissFactor && ++mMissed >= mRecheck) {
        // Still missing the budget at this scale: the full-scale mean it was compared with may
        // be a burst of load long gone. Measure full scale again for one window.
        mCheckScale = mScale;
        mCheckMean = m;
        mSinceRaise = -1;
        mFull = -1;
        setScale(1.0f);
        return mScale;
    }
    if (slow) {
        if (mScale > mFloor) setScale(lowered());
        mGoodFrames = 0;
        return mScale;
    }
    ++mGoodFrames;
    float next = std::min(quantiseDown(mScale + kStep + 1e-4f), 1.0f);
    double grown = m * double(next / mScale) * double(next / mScale);
    bool room = grown < mBudget * kRoomFactor && mGoodFrames >= mRaiseWait;
    if (room || mGoodFrames >= mProbeFrames) {
        if (mSinceRaise >= 0) mRaiseWait = 0; // the step before held until now
        if (next >= 1.0f) mFull = -1;
        setScale(next);
        mSinceRaise = next < 1.0f ? 0 : -1; // watched: a slow stretch soon after takes it back
    }
    return mScale;
}

} // namespace engine::render
