// Ghost runs: what is packed comes back within the kept precision, poses in between are
// interpolated the short way round, gaps read as a player reads them, and a stored text
// that is not a ghost is refused with the reason (it is never raced).
#include "play/Ghosts.h"

#include <engine/replay/replay.h>

#include <gtest/gtest.h>

#include <cmath>

using ghosts::Pose;
using GhostRun = ghosts::Run;

namespace {

// A car going round a bend and over a rise, turning all the way round once.
GhostRun bendRun() {
    // The loop gives 601 samples, 0.1 s apart, from 0 to 60.0 s. At 0.6 degrees a step the heading
    // ends at 360, on a circle of radius 120 that starts at x = 0, z = 0, while the height swings
    // 3 either side of 200 four times.
    GhostRun r;
    r.car = 4;
    r.paint = 2;
    r.pilot = true;
    r.interval = 0.1f;
    for (int k = 0; k <= 600; ++k) {
        float a = float(k) * 0.6f; // degrees
        float rad = a * 3.14159265f / 180;
        r.samples.push_back({{120 * std::sin(rad), 200 + 3 * std::sin(rad * 4), 120 - 120 * std::cos(rad)},
                             engine::Quat::euler(0, a, 0)});
    }
    // Falls 0.04 s after the last sample, so the run's time cannot be worked out from the sample
    // count and the interval.
    r.seconds = 60.04f;
    // The numbers jump from 2 to 7, so a split must keep its own number and not just its place in
    // the list.
    r.splits = {{1, 19.38f}, {2, 41.5f}, {7, 58.0f}};
    return r;
}

float angleBetween(engine::Quat a, engine::Quat b) {
    // The dot product of two unit quaternions is the cosine of half the angle between them. Its
    // sign is dropped because q and -q are the same turn, and min keeps rounding above 1 from
    // making acos return NaN.
    return 2 * std::acos(std::min(1.0f, std::fabs(dot(a, b)))) * 180 / 3.14159265f;
}

} // namespace

TEST(Ghosts, APackedRunComesBackWithinItsPrecisionAndStaysSmall) {
    const GhostRun run = bendRun();
    std::string text = ghosts::encode(run);
    // As plain floats, 601 poses of seven values would take 16828 bytes even before base64, so
    // this bound holds only while the samples are really packed.
    EXPECT_LT(text.size(), 8000u) << "a minute's run";
    std::string error;
    std::optional<GhostRun> back = ghosts::decode(text, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->car, 4);
    EXPECT_EQ(back->paint, 2);
    EXPECT_TRUE(back->pilot);
    // Times must come back exactly; only the poses below may lose precision.
    EXPECT_EQ(back->seconds, run.seconds);
    EXPECT_EQ(back->interval, run.interval);
    EXPECT_EQ(back->splits, run.splits);
    ASSERT_EQ(back->samples.size(), run.samples.size());
    for (size_t i = 0; i < run.samples.size(); ++i) {
        EXPECT_LE((back->samples[i].position - run.samples[i].position).length(), 0.001f) << i;
        EXPECT_LE(angleBetween(back->samples[i].rotation, run.samples[i].rotation), 0.1f) << i;
    }
}

TEST(Ghosts, PosesBetweenSamplesAreInterpolatedAndHeldAtTheEnds) {
    GhostRun r;
    r.interval = 0.5f;
    // A quarter turn, the second rotation given as its negative (the same turn).
    engine::Quat q = engine::Quat::euler(0, 90, 0);
    // Blending towards the negated quaternion without flipping its sign would go the long way
    // round and give -135 degrees half way, not 45.
    r.samples = {{{0, 0, 0}, engine::Quat::identity()}, {{10, 2, 0}, {-q.x, -q.y, -q.z, -q.w}}};
    Pose mid = r.at(0.25f);
    EXPECT_NEAR(mid.position.x, 5, 1e-4f);
    EXPECT_NEAR(mid.position.y, 1, 1e-4f);
    EXPECT_NEAR(angleBetween(mid.rotation, engine::Quat::euler(0, 45, 0)), 0, 0.1f);
    // Times before the first sample or past the last give the end poses, with no extrapolation.
    EXPECT_EQ(r.at(-3).position, r.samples.front().position);
    EXPECT_EQ(r.at(99).position, r.samples.back().position);
    EXPECT_EQ(r.split(1), std::nullopt);
}

TEST(Ghosts, GapsReadToATenthWithATrueMinus) {
    struct Case {
        float gap;
        const char* text;
    } cases[] = {{1.26f, "+1.3"}, {-0.84f, "\u22120.8"},  {0.04f, "0.0"},
                 {-0.04f, "0.0"}, {-12.0f, "\u221212.0"}, {59.95f, "+60.0"}};
    // A gap that rounds to zero carries no sign: -0.04 reads "0.0", where plain number formatting
    // would give "-0.0".
    for (const Case& c : cases)
        EXPECT_EQ(ghosts::gapText(c.gap), c.text) << c.gap;
}

TEST(Ghosts, AStoredTextThatIsNotAGhostIsRefusedWithTheReason) {
    const std::string good = ghosts::encode(bendRun());
    std::string packed, raw;
    // Both outer layers are taken off so that the bytes inside can be altered and wrapped again.
    // The altered texts then get past the base64 and inflate steps and reach the checks on the
    // contents.
    ASSERT_TRUE(engine::replay::fromBase64(good, packed));
    ASSERT_TRUE(engine::replay::inflateBytes(packed, 1 << 20, raw));
    auto repack = [](std::string bytes) {
        return engine::replay::toBase64(engine::replay::deflateBytes(bytes));
    };
    std::string otherFormat = raw;
    // Byte 4 holds the format number, which the refusal quotes back as "format 9".
    otherFormat[4] = 9;
    // Drops just the final byte, the smallest possible cut.
    std::string noSamples = raw.substr(0, raw.size() - 1);
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"empty", "", "does not unpack"},
        {"not base64", "Ghost!", "not base64"},
        {"base64 of other bytes", engine::replay::toBase64("hello"), "does not unpack"},
        {"another packed file", repack("PNG\r\n and so on"), "not a ghost"},
        {"another format", repack(otherFormat), "format 9"},
        {"cut short", repack(noSamples), "damaged"},
        {"bytes after its end", repack(raw + "x"), "damaged"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ghosts::decode(c.text, error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
}
