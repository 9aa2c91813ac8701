// Game time of one world.
//
// The frame delta is scaled by the time scale (0 pauses, 0.5 is slow motion); the
// physics step is a fixed 1/120 s of game time driven by an accumulator, so no step
// runs while the time scale is 0. A frame delta above kMaxDeltaTime is cut to it so a stall
// cannot run hundreds of steps. Inside a physics step, deltaTime() is the step.
#pragma once

#include <cstdint>

namespace engine {

class Time {
  public:
    // The longest frame delta counted (seconds of real time).
    static constexpr float kMaxDeltaTime = 0.1f;

    // Seconds of game time since the last frame (the physics step inside a step).
    float deltaTime() const { return mInFixedStep ? mFixedDeltaTime : mDeltaTime; }
    float unscaledDeltaTime() const { return mUnscaledDeltaTime; }
    float timeScale() const { return mTimeScale; }
    // Negative values are treated as 0.
    void setTimeScale(float scale) { mTimeScale = scale < 0 ? 0 : scale; }
    // Game seconds since the world started (scaled).
    double time() const { return mTime; }
    // Real seconds since the world started (unscaled; simulated in headless runs).
    double unscaledTime() const { return mUnscaledTime; }
    uint64_t frameCount() const { return mFrameCount; }
    float fixedDeltaTime() const { return mFixedDeltaTime; }
    void setFixedDeltaTime(float step) { mFixedDeltaTime = step > 1e-4f ? step : 1e-4f; }
    // Game seconds of the physics steps taken so far.
    double fixedTime() const { return mFixedTime; }

    // Every value above and the step accumulator: what a recorded run starts from, so that
    // its playback (engine/replay) steps, times and schedules exactly as the run did.
    struct State {
        float deltaTime = 0, unscaledDeltaTime = 0, timeScale = 1;
        double time = 0, unscaledTime = 0;
        uint64_t frameCount = 0;
        float fixedDeltaTime = 1.0f / 120.0f, maxDeltaTime = kMaxDeltaTime; // the latter: as recorded
        double accumulator = 0, fixedTime = 0;
        bool operator==(const State&) const = default;
    };
    State state() const;
    // Not inside a physics step.
    void setState(const State& state);

    // ---- driven by the world
    void beginFrame(float realDelta);
    // True while another physics step is due; consumes it.
    bool takeFixedStep();
    void setInFixedStep(bool in) { mInFixedStep = in; }

  private:
    float mDeltaTime = 0;
    float mUnscaledDeltaTime = 0;
    float mTimeScale = 1;
    double mTime = 0;
    double mUnscaledTime = 0;
    uint64_t mFrameCount = 0;
    float mFixedDeltaTime = 1.0f / 120.0f;
    double mAccumulator = 0;
    double mFixedTime = 0;
    bool mInFixedStep = false;
};

} // namespace engine
