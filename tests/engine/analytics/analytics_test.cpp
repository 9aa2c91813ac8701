/*
 * Checks the analytics service through both places where it keeps events: the recent list in
 * memory and a log file with one JSON object per line. A test configures the service, switches
 * collection on, logs events and compares the two. The service is shared by the whole process, so
 * the fixture stops it before and after each test and gives each test a folder of its own.
 */
#include <engine/analytics/analytics.h>
#include <engine/core/log.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace engine::analytics;
namespace fs = std::filesystem;

namespace {

class AnalyticsTest : public ::testing::Test {
  protected:
    AnalyticsTest() {
        engine::log::setStderrEnabled(false);
        shutdown();
        // Process id and test name together keep test runs in parallel out of each other's
        // folders; leftovers from a run with the same id are removed first.
        dir = fs::temp_directory_path() / ("aerolane-analytics-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
    }
    ~AnalyticsTest() override {
        shutdown();
        fs::remove_all(dir);
        engine::log::setStderrEnabled(true);
    }
    // Parses line by line, so a half-written line throws and fails the test. A file that does not
    // exist gives an empty list.
    std::vector<nlohmann::json> lines(const std::string& file = "analytics.log") const {
        std::vector<nlohmann::json> out;
        std::ifstream in(dir / file);
        for (std::string line; std::getline(in, line);)
            out.push_back(nlohmann::json::parse(line));
        return out;
    }
    fs::path dir;
};

} // namespace

TEST_F(AnalyticsTest, EventsAreRecordedOnlyAfterInitialisation) {
    configure({dir});
    logEvent("before_start");
    logEvent("before_start", "level", 3);
    EXPECT_TRUE(recentEvents().empty());
    // Refused events are counted, so a caller can tell that something was lost.
    EXPECT_EQ(droppedCount(), 2u);
    EXPECT_FALSE(fs::exists(dir / "analytics.log"));

    ASSERT_EQ(checkAndFixDependencies(), DependencyStatus::Available);
    ASSERT_TRUE(setAnalyticsCollectionEnabled(true));
    EXPECT_EQ(sessionId().size(), 16u);
    logEvent("MainMenu_Screen_Opened");
    logEvent("Level_3_Started", "level", 3);
    logEvent("progress", "percent", 0.4);
    // Switching off drops "while_off", the third dropped event, but keeps what was recorded
    // before; the session goes on when collection returns.
    setAnalyticsCollectionEnabled(false);
    logEvent("while_off");
    setAnalyticsCollectionEnabled(true);
    logEvent(kEventLevelUp, {{kParameterLevel, int64_t(5)}, {kParameterCharacter, std::string("mrspoon")}});

    ASSERT_EQ(recentEvents().size(), 4u);
    EXPECT_EQ(droppedCount(), 3u);
    auto file = lines();
    ASSERT_EQ(file.size(), 4u);
    EXPECT_EQ(file[0]["event"], "MainMenu_Screen_Opened");
    EXPECT_FALSE(file[0].contains("params")) << "an event without parameters has no params";
    EXPECT_EQ(file[1]["params"], nlohmann::json({{"level", 3}}));
    EXPECT_DOUBLE_EQ(file[2]["params"]["percent"].get<double>(), 0.4);
    EXPECT_EQ(file[3]["params"]["character"], "mrspoon");
    for (size_t i = 0; i < file.size(); ++i) {
        EXPECT_EQ(file[i]["session"], sessionId());
        // Numbers run 1 to 4 without a gap, as dropped events use none up.
        EXPECT_EQ(file[i]["seq"], i + 1);
        // The bound expects milliseconds; a time in seconds would be about a thousand times too
        // small.
        EXPECT_GT(file[i]["ts"].get<int64_t>(), 1'600'000'000'000);
    }
}

TEST_F(AnalyticsTest, MemoryOnlyKeepsTheLastEvents) {
    // An empty folder means no file, and the last value limits the list to 3 events. Of the 5
    // logged, 3, 4 and 5 remain, while the sequence still counts all five.
    configure({{}, 1 << 20, 3});
    setAnalyticsCollectionEnabled(true);
    for (int i = 1; i <= 5; ++i)
        logEvent("e", "n", i);
    ASSERT_EQ(recentEvents().size(), 3u);
    EXPECT_EQ(std::get<int64_t>(recentEvents().front().parameters[0].value), 3);
    EXPECT_EQ(recentEvents().back().sequence, 5u);
}

TEST_F(AnalyticsTest, TheFileRotatesAtItsLimit) {
    configure({dir, 1000, 256});
    setAnalyticsCollectionEnabled(true);
    // The name alone takes 42 bytes, so 40 lines come to at least 1680 bytes and must pass the
    // 1000 byte limit.
    for (int i = 0; i < 40; ++i)
        logEvent("GamePlay_Scene_Pause_BtnClick: Level No 12", "i", i);
    EXPECT_LE(fs::file_size(dir / "analytics.log"), 1000u);
    EXPECT_LE(fs::file_size(dir / "analytics.log.1"), 1000u);
    auto newest = lines();
    ASSERT_FALSE(newest.empty());
    EXPECT_EQ(newest.back()["params"]["i"], 39);
    // The older file's last number must be directly followed by the newer file's first.
    EXPECT_EQ(lines("analytics.log.1").back()["params"]["i"].get<int>() + 1,
              newest.front()["params"]["i"].get<int>())
        << "nothing is lost at the rotation";

    resetAnalyticsData();
    EXPECT_TRUE(recentEvents().empty());
    EXPECT_FALSE(fs::exists(dir / "analytics.log.1"));
    // Recorded without switching collection on again, so a reset leaves the service running.
    logEvent("after_reset");
    EXPECT_EQ(lines().size(), 1u);
    EXPECT_EQ(recentEvents().back().sequence, 1u) << "a reset begins a new session";
}

TEST_F(AnalyticsTest, BadInputIsRefusedWithoutLosingAnything) {
    // A folder that cannot be created: the service does not start.
    std::ofstream(dir.string() + "-file") << "x";
    // The parent of this folder is an ordinary file, which makes creating it fail for any user.
    configure({fs::path(dir.string() + "-file") / "sub"});
    engine::log::Capture capture;
    EXPECT_EQ(checkAndFixDependencies(), DependencyStatus::UnavailableStorage);
    EXPECT_FALSE(setAnalyticsCollectionEnabled(true));
    EXPECT_FALSE(isInitialized());
    EXPECT_NE(capture.text().find("cannot start"), std::string::npos);
    fs::remove(dir.string() + "-file");

    shutdown();
    configure({dir});
    setAnalyticsCollectionEnabled(true);
    logEvent("");
    logEvent(std::string(101, 'x'));
    // The byte 0xff is not valid UTF-8, but the event is kept and its line must still parse. Only
    // the start of the name is compared, since the bad byte cannot survive in JSON as it is.
    logEvent("bad\xff utf8", "p", 1);
    ASSERT_EQ(recentEvents().size(), 1u) << "names outside 1..100 bytes are refused";
    auto file = lines();
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(file[0]["event"].get<std::string>().substr(0, 3), "bad");
}
