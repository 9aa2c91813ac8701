// Dynamic resolution: picks the scale at which the scene is drawn so that frames keep to a
// time budget, and never keeps a scale that is slower than drawing at full size. The renderer
// draws the scene at that fraction of the window's width and height and stretches it over the
// window; the UI is always drawn at full resolution. At full scale the scene goes straight to
// the window, so a lower scale pays for one extra pass over the window: a little below full
// scale can cost more than it saves.
//
//   DynamicResolution dyn;                   // 1/60 s budget, scale 1..0.5
//   dyn.setBudget(1.0 / displayHz);          // the display's refresh, when it is known
//   dyn.configure(true, 0.7f);               // on, never below 70 %
//   renderer.setSceneScale(dyn.update(frameSeconds));   // once a frame, after presenting
//
// The rules, judged on the mean of the last kWindow frames once a change has settled (and
// from the end of the first second, which is the program starting):
// - lower when that mean is over the budget by kSlowFactor (single slow frames do not count:
//   a hitch is not a sign of how much the machine can draw), by about the square root of the
//   overshoot (fill cost goes with the pixel count), at least one step;
// - go back to full scale when a lower scale turns out no faster than full scale was just
//   before; lowering then waits (kRetryFrames, doubled each time it fails again);
// - raise whenever the frames have room: when the mean, grown by the pixels of the next
//   step, still fits the budget;
// - a lower scale whose frames keep missing the budget (kRecheckFrames of them, the wait
//   doubled each time it is confirmed) is measured against full scale again for one window:
//   the full-scale mean it was chosen against may be a burst of load long gone;
// - under vsync an on-budget frame shows no headroom, so after a long run without a slow
//   stretch one step up is tried; a slow stretch soon after makes the next try wait twice as
//   long (no flicker between two scales); so does any step up that a slow stretch follows.
// Scales are multiples of kStep, so the renderer's targets change rarely. No clock inside:
// the caller feeds frame times (tests feed made-up ones).
#pragma once

#include <array>

namespace engine::render {

class DynamicResolution {
  public:
    static constexpr float kStep = 0.05f;
    static constexpr int kWindow = 8;           // frames averaged for every decision
    static constexpr double kSlowFactor = 1.1;  // a mean this far over the budget is slow
    static constexpr double kRoomFactor = 0.95; // the next step must fit under this much of it
    static constexpr int kRetryFrames = 600;    // wait after a lower scale was no faster
    static constexpr int kRecheckFrames =
        240; // frames missing the budget before full scale is measured again
    static constexpr double kDefaultBudget = 1.0 / 60.0;
    static constexpr double kWarmUpSeconds = 1.0; // frames of the first second are not judged

    // `budgetSeconds`: the frame time to keep to (the display's refresh period).
    explicit DynamicResolution(double budgetSeconds = kDefaultBudget) { setBudget(budgetSeconds); }

    // The frame time to keep to; anything not a positive finite time under 1 s gives 1/60 s.
    void setBudget(double seconds);
    // On: the scale moves between `floor` (0.25..1) and 1. Off: it stays at `floor` (a fixed
    // render scale). Keeps the current scale when it is still allowed.
    void configure(bool enabled, float floor);
    // Takes the time of the frame just shown (seconds, the whole frame) and returns the scale
    // for the next one. Non-finite or negative times are ignored, and so are frames over
    // 0.25 s (a level loading) and those of the first second.
    float update(double frameSeconds);

    float scale() const { return mScale; }
    bool enabled() const { return mEnabled; }
    float floor() const { return mFloor; }
    double budget() const { return mBudget; }

  private:
    void setScale(float s);
    double mean() const;

    double mBudget = kDefaultBudget;
    bool mEnabled = true;
    float mFloor = 0.5f;
    float mScale = 1.0f;
    double mWarmUp = 0; // seconds of frames seen, up to kWarmUpSeconds
    int mSettle = 0;    // frames left before the last change shows in the times
    std::array<double, kWindow> mTimes{};
    int mCount = 0;       // frames in mTimes since the last change (up to kWindow)
    int mNext = 0;        // where the next frame time goes in mTimes
    double mFull = -1;    // mean at full scale just before the last step down (-1: none)
    double mLowMean = -1; // mean at the lower scale given up as no faster (-1: none)
    bool mDeeper = false; // a deeper step was tried since the last step down from full scale
    int mHoldDown = 0;    // frames before lowering may be tried again
    int mRetry = kRetryFrames;
    int mGoodFrames = 0;  // frames since the last slow stretch or change
    int mProbeFrames = 0; // good frames on budget before trying a step up under vsync
    int mRaiseWait = 0;   // good frames with room before a step up (grows when steps fail)
    int mSinceRaise = -1; // frames since the last step up (-1: none being watched)
    int mMissed = 0;      // frames at this lower scale whose mean missed the budget
    int mRecheck = kRecheckFrames;
    float mCheckScale = 0; // the lower scale full scale is being measured against (0: none)
    double mCheckMean = 0; // its mean
};

} // namespace engine::render
