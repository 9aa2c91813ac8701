// Dynamic resolution: picks the scale at which the scene is drawn so that frames keep to a
// time budget. The renderer draws the scene at that fraction of the window's width and height
// and stretches it over the window; the UI is always drawn at full resolution.
//
//   DynamicResolution dyn;                   // 60 fps budget, scale 1..0.5
//   dyn.configure(true, 0.7f);               // on, never below 70 %
//   renderer.setSceneScale(dyn.update(frameSeconds));   // once a frame, after presenting
//
// Lowering is quick (one slow frame is enough, by about the square root of the overshoot,
// since fill cost goes with the pixel count), raising is slow and in small steps (frames
// comfortably inside the budget for a while). Under vsync an on-budget frame shows no
// headroom, so after a long run without a slow frame one step up is tried. A slow frame soon
// after any step up makes the next one wait twice as long (no flicker between two scales). Scales are
// multiples of kStep, so the renderer's targets change rarely. No clock inside: the caller feeds frame times
// (tests feed made-up ones).
#pragma once

namespace engine::render {

class DynamicResolution {
  public:
    static constexpr float kStep = 0.05f;

    // `budgetSeconds`: the frame time to keep to (1/60 s).
    explicit DynamicResolution(double budgetSeconds = 1.0 / 60.0) : mBudget(budgetSeconds) {}

    // On: the scale moves between `floor` (0.25..1) and 1. Off: it stays at `floor` (a fixed
    // render scale). Keeps the current scale when it is still allowed.
    void configure(bool enabled, float floor);
    // Takes the time of the frame just shown (seconds, the whole frame) and returns the scale
    // for the next one. Non-finite or negative times are ignored, and so are frames over
    // 0.25 s (a level loading, not a sign of how much the machine can draw).
    float update(double frameSeconds);

    float scale() const { return mScale; }
    bool enabled() const { return mEnabled; }
    float floor() const { return mFloor; }
    double budget() const { return mBudget; }

  private:
    void setScale(float s);

    double mBudget;
    bool mEnabled = true;
    float mFloor = 0.5f;
    float mScale = 1.0f;
    int mSettle = 0;      // frames left before the last change is judged
    int mGoodFrames = 0;  // frames since the last slow one (or change)
    double mAverage = -1; // running mean of recent frame times (seconds)
    int mProbeFrames = 0; // good frames before trying a step up under vsync
    int mRoomFrames = 0;  // good frames with headroom before a step up
    int mSinceRaise = -1; // frames since the last step up (-1: none pending)
};

} // namespace engine::render
