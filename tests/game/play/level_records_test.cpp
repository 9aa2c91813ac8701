// Best times and stars, on an in-memory store.
#include "play/LevelRecords.h"

#include <engine/store/prefs.h>
#include <engine/store/store.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using engine::prefs;

namespace {

// Checks how wins become stored records. The fixture gives each test an empty in-memory store as
// the global prefs and detaches it before the store is destroyed. Tests of the pure calculations,
// stars from the time left and time formatting, run without it.
class Records : public ::testing::Test {
  protected:
    Records() {
        store = engine::KeyValueStore::openInMemory();
        engine::setPrefs(store.store.get());
    }
    ~Records() override { engine::setPrefs(nullptr); }
    engine::StoreOpenResult store;
};

TEST(LevelRecords, StarsFollowTheShareOfTheCountdownLeft) {
    const std::vector<float> t{0.2f, 0.4f};
    struct Case {
        float left, countdown;
        int stars;
    } cases[] = {
        {0.5f, 100, 1},
        {19.9f, 100, 1},
        {20, 100, 2},
        {39.9f, 100, 2},
        {40, 100, 3},
        {100, 100, 3},
        {-3, 100, 1}, // a countdown that ran past zero still won
        {30, 0, 1},   // no countdown to measure against
        {std::numeric_limits<float>::quiet_NaN(), 100, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(records::starsFor(c.left, c.countdown, t), c.stars) << c.left;
    // The number of thresholds caps the stars: with none a win still earns one, and a single
    // threshold allows at most two.
    EXPECT_EQ(records::starsFor(90, 100, {}), 1);
    EXPECT_EQ(records::starsFor(90, 100, {0.5f}), 2);
}

TEST_F(Records, AWinKeepsTheFastestTimeAndTheMostStarsPerMissionAndLevel) {
    const std::vector<float> t{0.2f, 0.4f};
    records::Result first = records::recordWin(1, 3, 61.5f, 30, 72, t); // 42 % left
    EXPECT_TRUE(first.newBest);
    EXPECT_EQ(first.stars, 3);
    EXPECT_FLOAT_EQ(prefs().getFloat("Best_M1_L3"), 61.5f);
    EXPECT_EQ(prefs().getInt("Stars_M1_L3"), 3);

    // 5 of 72 seconds left is about 7 %, under the first threshold, so this run earns one star;
    // the result carries this run's stars but the standing best time.
    records::Result slower = records::recordWin(1, 3, 70, 5, 72, t);
    EXPECT_FALSE(slower.newBest);
    EXPECT_EQ(slower.stars, 1);
    EXPECT_FLOAT_EQ(slower.best, 61.5f);
    EXPECT_EQ(records::stars(1, 3), 3); // stars never go down

    EXPECT_TRUE(records::recordWin(1, 3, 60, 5, 72, t).newBest);
    EXPECT_FLOAT_EQ(records::bestTime(1, 3), 60);
    EXPECT_EQ(records::bestTime(2, 3), 0); // the same level of another mission is its own
    // An infinite time is refused as a record and writes no key, yet the win still stores its
    // star.
    EXPECT_FALSE(records::recordWin(2, 3, std::numeric_limits<float>::infinity(), 5, 72, t).newBest);
    EXPECT_FALSE(prefs().hasKey("Best_M2_L3"));
    EXPECT_EQ(records::stars(2, 3), 1);
}

TEST_F(Records, BadStoredValuesReadAsNoRecord) {
    prefs().setFloat("Best_M1_L1", -4);
    prefs().setInt("Stars_M1_L1", 9);
    // A negative time reads as 0, meaning no record, and a star count above the range is clamped
    // to 3.
    EXPECT_EQ(records::bestTime(1, 1), 0);
    EXPECT_EQ(records::stars(1, 1), 3);
    // The stored -4 must not count as a faster time, or no real win could ever beat it.
    EXPECT_TRUE(records::recordWin(1, 1, 50, 1, 80, {0.2f, 0.4f}).newBest);
}

TEST(LevelRecords, TimesReadAsMinutesSecondsAndTenths) {
    EXPECT_EQ(records::formatTime(67.44f), "1:07.4");
    // Rounding to tenths comes before the split into minutes, so 59.96 carries over to 1:00.0 and
    // never shows as 0:60.0.
    EXPECT_EQ(records::formatTime(59.96f), "1:00.0");
    EXPECT_EQ(records::formatTime(5), "0:05.0");
    EXPECT_EQ(records::formatTime(-1), "0:00.0");
}

} // namespace
