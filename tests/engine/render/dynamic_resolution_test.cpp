/*
 * Drives DynamicResolution with made-up frame times and checks how its scale answers them: down on
 * slow frames, up a step at a time on fast ones, up for a trial when frames just meet the budget,
 * and fixed when switched off. Frame times enter only through update, so the results do not depend
 * on the machine's speed. The scale carries over between calls, so the order of updates inside a
 * test matters.
 */
#include <engine/render/dynamic_resolution.h>

#include <gtest/gtest.h>

#include <limits>

using engine::render::DynamicResolution;

namespace {

constexpr double kBudget = 1.0 / 60;

float feed(DynamicResolution& d, double seconds, int frames) {
    for (int i = 0; i < frames; ++i)
        d.update(seconds);
    return d.scale();
}

} // namespace

TEST(DynamicResolution, SlowFrameLowersTheScaleAndFastFramesRaiseItBack) {
    DynamicResolution d(kBudget);
    d.configure(true, 0.5f);
    EXPECT_EQ(feed(d, kBudget * 0.5, 100), 1.0f) << "fast frames at full scale stay there";

    // 50 ms is three times the budget of about 16.7 ms, so the limit of a quarter is tested by a
    // large overrun.
    float after = d.update(1.0 / 20); // one forced slow frame
    EXPECT_LT(after, 1.0f);
    EXPECT_GE(after, 0.75f) << "one slow frame lowers by at most a quarter";
    EXPECT_EQ(feed(d, 1.0 / 20, 5), after) << "the change settles before the next is judged";

    EXPECT_EQ(feed(d, 1.0 / 20, 200), 0.5f) << "frames that stay slow lower it to the floor, no further";

    float last = d.scale();
    // The cap of 2000 ends the loop if the scale gets stuck, and the check after it then fails
    // instead of hanging.
    for (int i = 0; i < 2000 && d.scale() < 1.0f; ++i) {
        d.update(1.0 / 200);
        ASSERT_GE(d.scale(), last) << "fast frames only raise it";
        ASSERT_LE(d.scale() - last, DynamicResolution::kStep + 1e-4f) << "and one step at a time";
        last = d.scale();
    }
    EXPECT_EQ(d.scale(), 1.0f);
}

TEST(DynamicResolution, OnBudgetFramesProbeUpwardsAndASlowProbeWaitsLonger) {
    // Under vsync a frame that keeps to the budget takes exactly the budget: no headroom shows.
    DynamicResolution d(kBudget);
    d.configure(true, 0.5f);
    d.update(kBudget * 2);
    float lowered = d.scale();
    ASSERT_LT(lowered, 1.0f);
    int framesToFirstProbe = 0;
    while (d.scale() == lowered && framesToFirstProbe < 10000)
        d.update(kBudget), ++framesToFirstProbe;
    ASSERT_GT(d.scale(), lowered) << "a long run on budget tries a step up";

    // The probe was too much: back down, and the next try comes later.
    for (int i = 0; i < 12; ++i)
        d.update(kBudget);
    d.update(kBudget * 2);
    float again = d.scale();
    ASSERT_LT(again, lowered + DynamicResolution::kStep);
    int framesToSecondProbe = 0;
    while (d.scale() == again && framesToSecondProbe < 20000)
        d.update(kBudget), ++framesToSecondProbe;
    // Integer arithmetic: a first probe after 100 frames needs a second one after more than 150.
    EXPECT_GT(framesToSecondProbe, framesToFirstProbe * 3 / 2);
}

TEST(DynamicResolution, OffHoldsTheFloorAndBadTimesAreIgnored) {
    DynamicResolution d(kBudget);
    d.configure(false, 0.7f);
    EXPECT_FLOAT_EQ(feed(d, 1.0, 50), 0.7f) << "off: a fixed render scale";
    d.configure(true, 0.7f);
    EXPECT_FLOAT_EQ(feed(d, 1.0 / 500, 400), 1.0f);
    // An infinite time would otherwise look like a slow frame, so an unchanged 1.0 shows it was
    // dropped.
    for (double bad :
         {-1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(d.update(bad), 1.0f);
    d.configure(true, 2.0f);
    EXPECT_EQ(d.floor(), 1.0f) << "floors are clamped to 0.25..1";
}
