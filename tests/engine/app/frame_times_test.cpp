/*
 * Feeds frame durations in seconds to FrameTimes and checks its summary, given in milliseconds:
 * which frames count, the median, the 99th percentile, and the longest frame with the time at
 * which it ended.
 */
#include <engine/app/frame_times.h>

#include <gtest/gtest.h>

#include <limits>

using engine::FrameTimes;

TEST(FrameTimes, LeavesOutTheFirstSecondAndFindsTheSpikes) {
    FrameTimes times;
    EXPECT_FALSE(times.summary()) << "nothing counted yet";
    times.add(1.0); // loading: the whole first second, not counted
    EXPECT_FALSE(times.summary());
    for (int i = 0; i < 990; ++i)
        times.add(i % 100 == 0 ? 0.020 : 0.010); // 10 frames at 20 ms
    times.add(0.045);                            // one hitch, ending at 11.045 s
    // NaN and negative durations must not count as frames: 990 + 1 + 9 valid ones give the 1000
    // expected below.
    times.add(std::numeric_limits<double>::quiet_NaN());
    times.add(-1);
    for (int i = 0; i < 9; ++i)
        times.add(0.010);

    auto s = times.summary();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->frames, 1000u);
    EXPECT_NEAR(s->medianMs, 10.0, 0.11);
    EXPECT_NEAR(s->p99Ms, 20.0, 0.11) << "the slowest 1 %: the hitch and the 20 ms frames";
    EXPECT_NEAR(s->longestMs, 45.0, 1e-9);
    EXPECT_NEAR(s->longestAt, 11.045, 1e-6);
    EXPECT_NE(s->text().find("longest 45.0 ms"), std::string::npos) << s->text();
}

TEST(FrameTimes, FramesPastTheBinsStillCountAsTheLongest) {
    FrameTimes times;
    times.add(1.0);
    times.add(0.5);
    times.add(0.5);
    // The loading second is left out, so two frames of 500 ms remain.
    auto s = times.summary();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->frames, 2u);
    EXPECT_DOUBLE_EQ(s->longestMs, 500.0);
    EXPECT_DOUBLE_EQ(s->p99Ms, 500.0);
}
