/*
 * Advances the scaled and unscaled clocks once per frame and pays the scaled time out as fixed
 * physics steps: beginFrame() fills the accumulator and takeFixedStep() draws it down until less
 * than a step is left.
 */
#include <engine/scene/time.h>

namespace engine {

void Time::beginFrame(float realDelta) {
    if (realDelta < 0) realDelta = 0;
    if (realDelta > kMaxDeltaTime) realDelta = kMaxDeltaTime;
    mUnscaledDeltaTime = realDelta;
    mDeltaTime = realDelta * mTimeScale;
    mUnscaledTime += realDelta;
    mTime += mDeltaTime;
    mAccumulator += mDeltaTime;
    ++mFrameCount;
}

Time::State Time::state() const {
    return {mDeltaTime,  mUnscaledDeltaTime, mTimeScale,    mTime,        mUnscaledTime,
            mFrameCount, mFixedDeltaTime,    kMaxDeltaTime, mAccumulator, mFixedTime};
}

void Time::setState(const State& s) {
    mDeltaTime = s.deltaTime;
    mUnscaledDeltaTime = s.unscaledDeltaTime;
    mTimeScale = s.timeScale;
    mTime = s.time;
    mUnscaledTime = s.unscaledTime;
    mFrameCount = s.frameCount;
    mFixedDeltaTime = s.fixedDeltaTime;
    mAccumulator = s.accumulator;
    mFixedTime = s.fixedTime;
}

bool Time::takeFixedStep() {
    // A tiny tolerance keeps 2 x (1/120) from missing its second step in a 1/60 frame.
    if (mAccumulator + 1e-7 < mFixedDeltaTime) return false;
    mAccumulator -= mFixedDeltaTime;
    // The tolerance can admit a step that is slightly short, leaving a tiny negative remainder; it
    // becomes 0 instead of a debt for later frames.
    if (mAccumulator < 0) mAccumulator = 0;
    mFixedTime += mFixedDeltaTime;
    return true;
}

} // namespace engine
