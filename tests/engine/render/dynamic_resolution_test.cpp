#include <engine/render/dynamic_resolution.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using engine::render::DynamicResolution;

namespace {

constexpr double kBudget = 1.0 / 60;
constexpr double kMs = 0.001;

float feed(DynamicResolution& d, double seconds, int frames) {
    for (int i = 0; i < frames; ++i)
        d.update(seconds);
    return d.scale();
}

// A made-up machine: what a frame costs at a scale. `fixed` does not depend on the scale
// (the game, the UI), `fill` is the scene's pixels at full scale, `stretch` the pass that
// stretches a scaled scene over the window (nothing at full scale: drawn straight there).
struct Machine {
    double fixed, fill, stretch;
    double frame(float s) const { return fixed + fill * double(s) * double(s) + (s < 1.0f ? stretch : 0.0); }
};

// Runs the controller on the machine for `frames` frames; returns the mean frame time.
double drive(DynamicResolution& d, const Machine& m, int frames) {
    double sum = 0;
    for (int i = 0; i < frames; ++i) {
        double t = m.frame(d.scale());
        sum += t;
        d.update(t);
    }
    return sum / frames;
}

} // namespace

TEST(DynamicResolution, FramesInsideTheBudgetAndSingleHitchesKeepFullScale) {
    DynamicResolution d(kBudget);
    d.configure(true, 0.5f);
    EXPECT_EQ(feed(d, 0.1, 9), 1.0f) << "the first second is the program starting";
    for (int i = 0; i < 2000; ++i) {
        d.update(i % 25 == 0 ? kBudget * 2.5 : kBudget * 0.8);
        ASSERT_EQ(d.scale(), 1.0f) << "frame " << i << ": a lone slow frame is no reason to lower";
    }
    EXPECT_EQ(feed(d, kBudget * 1.05, 500), 1.0f) << "a little over the budget is inside the margin";
}

// On every machine the controller never makes frames slower than full scale would be, and it
// stays at full scale wherever full scale keeps to the budget.
TEST(DynamicResolution, NeverSlowerThanFullScale) {
    struct Case {
        const char* what;
        Machine machine;
        bool helps; // a scale at or above the floor is faster than full scale
    };
    const Case cases[] = {
        {"fill-bound, cheap stretch", {4 * kMs, 20 * kMs, 1 * kMs}, true},
        {"fill-bound, dear stretch (only well below full scale pays)", {5 * kMs, 14 * kMs, 6 * kMs}, true},
        {"bound by the game, not by pixels", {20 * kMs, 1 * kMs, 1 * kMs}, false},
        {"stretch dearer than any saving above the floor", {12 * kMs, 8 * kMs, 7 * kMs}, false},
        {"light: full scale fits", {4 * kMs, 8 * kMs, 1 * kMs}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DynamicResolution d(kBudget);
        d.configure(true, 0.5f);
        double full = c.machine.frame(1.0f);
        double mean = drive(d, c.machine, 20000);
        EXPECT_LE(mean, full * 1.01) << "frames on average no slower than at full scale";
        if (c.helps) {
            EXPECT_LT(d.scale(), 1.0f);
            EXPECT_LT(c.machine.frame(d.scale()), full * 0.97) << "it settles where frames are faster";
        } else {
            EXPECT_EQ(d.scale(), 1.0f) << "it settles at full scale";
        }
        if (full < kBudget) {
            EXPECT_NEAR(mean, full, 1e-9) << "full scale fits: it never left it";
        }
    }
}

TEST(DynamicResolution, SlowStretchesLowerAndRoomRaisesTheScaleBackWithinASecond) {
    DynamicResolution d(kBudget);
    d.configure(true, 0.5f);
    Machine heavy{3 * kMs, 24 * kMs, 0.5 * kMs}, light{3 * kMs, 8 * kMs, 1 * kMs};
    drive(d, heavy, 600);
    float lowered = d.scale();
    EXPECT_LT(lowered, 0.8f);
    EXPECT_LT(heavy.frame(lowered), kBudget * DynamicResolution::kSlowFactor)
        << "low enough to keep to the budget, within its margin";

    int frames = 0;
    float last = d.scale();
    while (d.scale() < 1.0f && frames < 1000) {
        drive(d, light, 1);
        ++frames;
        ASSERT_GE(d.scale(), last) << "frames with room only raise it";
        ASSERT_LE(d.scale() - last, DynamicResolution::kStep + 1e-4f) << "one step at a time";
        last = d.scale();
    }
    EXPECT_EQ(d.scale(), 1.0f);
    EXPECT_LT(frames * light.frame(0.8f), 1.0) << "back at full scale in under a second";

    // Frames too slow even at the floor go no lower than it.
    drive(d, Machine{2 * kMs, 80 * kMs, 0.5 * kMs}, 400);
    EXPECT_EQ(d.scale(), 0.5f);
}

TEST(DynamicResolution, TheBudgetFollowsTheDisplay) {
    Machine m{3 * kMs, 9 * kMs, 0.5 * kMs}; // 12 ms at full scale: 83 frames a second
    DynamicResolution at60(1.0 / 60), at144(1.0 / 144);
    for (DynamicResolution* d : {&at60, &at144}) {
        d->configure(true, 0.5f);
        drive(*d, m, 600);
    }
    EXPECT_EQ(at60.scale(), 1.0f);
    EXPECT_LT(at144.scale(), 1.0f) << "144 Hz leaves 6.9 ms a frame";
    EXPECT_LT(m.frame(at144.scale()), m.frame(1.0f));

    for (double bad : {0.0, -1.0, 2.0, std::numeric_limits<double>::quiet_NaN()}) {
        at144.setBudget(bad);
        EXPECT_DOUBLE_EQ(at144.budget(), 1.0 / 60) << "an unknown refresh means 60 Hz";
    }
}

TEST(DynamicResolution, OnBudgetFramesProbeUpwardsAndASlowProbeWaitsLonger) {
    // Under vsync a frame takes a whole number of refresh periods: one that keeps to the
    // budget takes exactly the budget, so no headroom shows. This machine keeps to it up to
    // 80 %, and misses it at 85 % and above.
    auto vsync = [](float s) {
        double raw = kBudget * (0.3 + double(s) * double(s));
        return std::ceil(raw / kBudget - 1e-9) * kBudget;
    };
    DynamicResolution d(kBudget);
    d.configure(true, 0.5f);
    std::vector<int> rises;
    float highest = 0;
    for (int i = 0; i < 6000; ++i) {
        float before = d.scale();
        d.update(vsync(before));
        if (d.scale() > before) rises.push_back(i);
        if (i > 100) highest = std::max(highest, d.scale());
    }
    EXPECT_EQ(d.scale(), 0.8f) << "it holds the highest scale that keeps to the refresh";
    EXPECT_LE(highest, 0.85f + 1e-4f);
    ASSERT_GE(rises.size(), 3u) << "a long run on budget tries a step up";
    // 75 -> 80 % holds, 80 -> 85 % fails and is taken back; the next try waits longer.
    EXPECT_GT(rises[2] - rises[1], (rises[1] - rises[0]) * 3 / 2);
}

TEST(DynamicResolution, OffHoldsTheFloorAndBadTimesAreIgnored) {
    DynamicResolution d(kBudget);
    d.configure(false, 0.7f);
    EXPECT_FLOAT_EQ(feed(d, 1.0, 50), 0.7f) << "off: a fixed render scale";
    d.configure(true, 0.7f);
    EXPECT_FLOAT_EQ(feed(d, 1.0 / 500, 1000), 1.0f);
    for (double bad :
         {-1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(d.update(bad), 1.0f);
    EXPECT_EQ(feed(d, 0.5, 100), 1.0f) << "frames over a quarter second are loading, not load";
    d.configure(true, 2.0f);
    EXPECT_EQ(d.floor(), 1.0f) << "floors are clamped to 0.25..1";
}

// A burst of load at full scale lowers the scale; on a machine where the stretch costs more
// than the pixels saved, the lower scale then misses the budget by more than full scale
// would. It is compared with full scale again, not with the burst: back to full scale soon,
// and no slower than full scale from then on.
TEST(DynamicResolution, ALowerScaleThatMissesTheBudgetIsComparedWithFullScaleAgain) {
    DynamicResolution d(kBudget);
    d.configure(true, 0.7f);
    Machine busy{14 * kMs, 2 * kMs, 3 * kMs}; // 16 ms at full scale, 18 ms at 70 %
    drive(d, busy, 200);
    ASSERT_EQ(d.scale(), 1.0f);
    feed(d, 30 * kMs, 4); // the burst
    ASSERT_LT(d.scale(), 1.0f);
    int frames = 0;
    while (d.scale() < 1.0f && frames < 5000) {
        drive(d, busy, 1);
        ++frames;
    }
    EXPECT_LT(frames * busy.frame(0.7f), 5.0) << "back at full scale within 5 s";
    EXPECT_LE(drive(d, busy, 5000), busy.frame(1.0f) * 1.01);

    // Where the lower scale still misses the budget but beats full scale, the checks find
    // that and it stays there: they cost little.
    Machine fill{8 * kMs, 16 * kMs, 2 * kMs}; // 26 ms at full scale, 17.8 ms at 70 %
    DynamicResolution f(kBudget);
    f.configure(true, 0.7f);
    drive(f, fill, 600);
    ASSERT_EQ(f.scale(), 0.7f);
    EXPECT_LT(drive(f, fill, 20000), fill.frame(0.7f) * 1.01);
    EXPECT_EQ(f.scale(), 0.7f);
}
