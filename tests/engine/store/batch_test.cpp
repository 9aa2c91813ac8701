// A batch of writes is all or nothing: on disk together, never a part of it, whatever
// instant a kill picks and whatever keeps the disk from taking it.
#include "store_fixture.h"
#include "support/write_kills.h"

#include <engine/core/log.h>
#include <engine/store/prefs.h>

using namespace engine;

namespace {

// The change of every test here: a claim-like change of three keys that must agree.
void claim(KeyValueStore& s, std::int32_t day) {
    StoreBatch batch(s);
    s.setString("FutureDate", "day " + std::to_string(day));
    s.setInt("CurrentItem", day);
    s.setInt("Gems", s.getInt("Gems") + 10);
}

// -1 when the three keys disagree, else the day they all describe.
std::int32_t dayOf(const KeyValueStore& s) {
    std::int32_t day = s.getInt("CurrentItem");
    bool agree = s.getString("FutureDate") == "day " + std::to_string(day) && s.getInt("Gems") == 10 * day;
    return agree ? day : -1;
}

} // namespace

TEST(StoreBatch, WritesTogetherAtTheEndAndReadsSeeItMeanwhile) {
    TempDir dir;
    auto s = openOrFail(dir.path());
    claim(*s, 1);
    {
        StoreBatch batch(*s);
        s->setString("FutureDate", "day 2");
        s->setInt("CurrentItem", 2);
        EXPECT_TRUE(s->inBatch());
        EXPECT_EQ(s->getInt("CurrentItem"), 2); // this process sees the batch at once
        {
            StoreBatch inner(*s); // nested: handed to the outer one
            s->setInt("Gems", 20);
            EXPECT_TRUE(inner.commit());
        }
        auto other = openOrFail(dir.path()); // another process sees the disk: day 1
        EXPECT_EQ(dayOf(*other), 1);
        EXPECT_TRUE(batch.commit());
        EXPECT_FALSE(s->inBatch());
        other = openOrFail(dir.path());
        EXPECT_EQ(dayOf(*other), 2);
    }
    // A value refused outright is refused inside a batch too; the rest goes on.
    {
        StoreBatch batch(*s);
        EXPECT_FALSE(s->setFloat("tilt", std::numeric_limits<float>::quiet_NaN()));
        EXPECT_TRUE(s->setInt("CurrentItem", 3));
    }
    EXPECT_EQ(openOrFail(dir.path())->getInt("CurrentItem"), 3);
}

TEST(StoreBatch, AKillAtAnyWriteLeavesAllOrNothing) {
    TempDir seed;
    claim(*openOrFail(seed.path()), 1);
    WriteKills::Report r = WriteKills::atEveryBoundary(
        seed.path(), [](KeyValueStore& s) { claim(s, 2); },
        [](KeyValueStore& after, bool completed) {
            std::int32_t day = dayOf(after);
            EXPECT_TRUE(day == 1 || day == 2) << "a part of the batch reached the disk";
            if (completed) {
                EXPECT_EQ(day, 2);
            }
        });
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_GE(r.boundaries, 2); // the log's frame(s) and its sync at least
    EXPECT_EQ(r.killed, r.boundaries);
}

TEST(StoreBatch, WithoutABatchAKillCanSplitTheChange) {
    // The same three writes one by one: some kill leaves them disagreeing. (This is what the
    // batch is for; it also shows that the kills land between the writes.)
    TempDir seed;
    claim(*openOrFail(seed.path()), 1);
    int split = 0;
    WriteKills::Report r = WriteKills::atEveryBoundary(
        seed.path(),
        [](KeyValueStore& s) {
            s.setString("FutureDate", "day 2");
            s.setInt("CurrentItem", 2);
            s.setInt("Gems", 20);
        },
        [&](KeyValueStore& after, bool) { split += dayOf(after) == -1 ? 1 : 0; });
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_GT(split, 0);
}
