/*
 * Pushes the clock's offset from system time far past both limits and checks that it is clamped,
 * and that infinite and NaN shifts leave it unchanged.
 */
#include <engine/core/clock.h>

#include <gtest/gtest.h>

#include <limits>

using namespace engine;

TEST(Clock, TheScriptedOffsetStaysWithinAHundredYearsEitherWay) {
    auto years = [] {
        auto d = clock::now() - std::chrono::system_clock::now();
        return std::chrono::duration<double>(d).count() / (365.25 * 86400);
    };
    clock::shift(1e12); // once the sum left the clock's range (undefined behaviour)
    EXPECT_EQ(clock::offsetSeconds(), clock::kMaxOffsetSeconds);
    EXPECT_NEAR(years(), 100, 0.01);
    clock::shift(-3e12);
    EXPECT_EQ(clock::offsetSeconds(), -clock::kMaxOffsetSeconds);
    EXPECT_NEAR(years(), -100, 0.01);
    clock::shift(std::numeric_limits<double>::infinity());
    clock::shift(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(clock::offsetSeconds(), -clock::kMaxOffsetSeconds);
    // The offset is shared by the whole process, so it must not outlive this test.
    clock::resetOffset();
}
