#include "common/Strings.h"
#include "editor/LevelGate.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using editor::Json;

namespace {

// A short level of three pieces: about 7 s of driving once the clock runs.
Json shortLevel(double countdown) {
    Json level = Json::parse(R"({"level": 1, "reward": 100, "start": {"position": [0, 200, 0], "heading": 0},
        "track": [{"straight": 80}, {"turn": 30, "radius": 60}, {"finish": true, "at": 20}, {"straight": 60}]})");
    level["countdown"] = countdown;
    return level;
}

std::string readText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class LevelGate : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(strings::load(AEROLANE_SOURCE_DIR "/assets", error)) << error;
        char pattern[] = "/tmp/level-gate-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        file = dir / "level1.json";
        std::ofstream(file) << original;
        // Two cars in all three missions keep it quick; a real save runs all six.
        options.program = AEROLANE_BINARY_DIR "/aerolane";
        options.cars = {1, 6};
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir, file;
    const std::string original = "{\"level\": 1, \"the file as it was\": true}\n";
    editor::GateOptions options;
};

} // namespace

// A level the autopilot cannot win in time is refused: the level file stays as it was, the
// level is kept as a draft beside it, and the report says which car lost where.
TEST_F(LevelGate, RefusesALevelNotWonInTimeAndKeepsItAsADraft) {
    struct Case {
        double countdown;
        bool won; // won, but with too little of the countdown left
    } cases[] = {{4, false}, {9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countdown);
        editor::SaveResult r = editor::saveLevel(shortLevel(c.countdown), file, options);
        EXPECT_FALSE(r.saved);
        EXPECT_EQ(readText(file), original);
        ASSERT_EQ(r.written, dir / "level1.draft.json");
        EXPECT_EQ(Json::parse(readText(r.written)), shortLevel(c.countdown));
        ASSERT_EQ(r.report.runs.size(), 6u);
        EXPECT_EQ(r.report.failures(), 6);
        for (const editor::GateRun& run : r.report.runs) {
            EXPECT_TRUE(run.finished);
            EXPECT_EQ(run.won, c.won) << run.line;
            EXPECT_GE(run.piece, 0) << run.line;
            EXPECT_LT(run.piece, 4) << run.line;
        }
        EXPECT_NE(r.report.summary().find("refused: 6 of 6"), std::string::npos) << r.report.summary();
    }
}

// Given time enough it is written over the level file, in the level files' layout, and the
// draft goes.
TEST_F(LevelGate, SavesAFixedLevelAndDropsItsDraft) {
    ASSERT_FALSE(editor::saveLevel(shortLevel(4), file, options).saved);
    ASSERT_TRUE(fs::exists(editor::draftFile(file)));
    int reported = 0;
    editor::SaveResult r =
        editor::saveLevel(shortLevel(30), file, options,
                          [&](const editor::GateReport&, const editor::GateRun&) { ++reported; });
    EXPECT_TRUE(r.saved) << r.error << r.report.summary();
    EXPECT_EQ(reported, 6);
    EXPECT_EQ(r.written, file);
    EXPECT_EQ(readText(file), editor::formatLevel(shortLevel(30)));
    EXPECT_EQ(Json::parse(readText(file)), shortLevel(30));
    EXPECT_FALSE(fs::exists(editor::draftFile(file)));
    EXPECT_TRUE(r.report.passed());
}

// A level that does not load is not played at all: the loader's message, and a draft.
TEST_F(LevelGate, KeepsALevelThatDoesNotLoadAsADraftWithTheLoadersMessage) {
    Json bad = shortLevel(30);
    bad["track"][1]["radius"] = 5000;
    editor::SaveResult r = editor::saveLevel(bad, file, options);
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.error, "track[1]: \"radius\" is 5000; it must be from 1 to 2000");
    EXPECT_TRUE(r.report.runs.empty());
    EXPECT_EQ(r.written, editor::draftFile(file));
    EXPECT_EQ(readText(file), original);
}

// The result line each run prints, as the gate reads it back.
TEST(LevelGateLine, ReadsWhatARunPrints) {
    struct Case {
        const char* line;
        bool ok, won;
        float seconds, left, countdown;
        int piece;
    } cases[] = {
        {"level 2, car 3: lost after 23.0 s, reward 0, coins 500, 0.0 of 20 s left, at track[10]", true,
         false, 23, 0, 20, 10},
        {"level 1, car 6: won in 32.9 s, reward 429, coins 929, 45.1 of 75 s left, at track[14]", true, true,
         32.9f, 45.1f, 75, 14},
        {"level 11, car 1: won in 7.5 s, reward 9, coins 509, 2.5 of 10 s left", true, true, 7.5f, 2.5f, 10,
         -1},
        // No countdown: not a gate run's line; and no result line at all.
        {"level 1, car 1: won in 32.9 s, reward 429, coins 929", false, false, 0, 0, 0, 0},
        {"aerolane: level 4 is not in this game", false, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        editor::GateRun run;
        ASSERT_EQ(editor::parseResultLine(c.line, run), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(run.won, c.won);
        EXPECT_FLOAT_EQ(run.seconds, c.seconds);
        EXPECT_FLOAT_EQ(run.left, c.left);
        EXPECT_FLOAT_EQ(run.countdown, c.countdown);
        EXPECT_EQ(run.piece, c.piece);
    }
}
