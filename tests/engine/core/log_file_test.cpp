// The log file: what reaches it, how earlier runs' files are rotated, and a folder it
// cannot write.
#include <engine/core/log.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// search in the tests.
std::string read(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct LogFile : ::testing::Test {
    LogFile() {
        std::string pattern = (fs::temp_directory_path() / "aerolane-log-XXXXXX").string();
        // mkdtemp replaces the X characters inside the buffer it is given, so the pattern has to
        // be a writable string.
        dir = mkdtemp(pattern.data());
        engine::log::setStderrEnabled(false);
    }
    ~LogFile() override {
        // The log is global state: the file is closed before its folder is deleted, and stderr and
        // the level are put back for the tests that follow.
        engine::log::closeFile();
        engine::log::setStderrEnabled(true);
        engine::log::setLevel(engine::log::Level::Info);
        fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_F(LogFile, LinesAreStampedAndEachStartRotatesTheEarlierRuns) {
    fs::path file = dir / "state" / "aerolane" / "aerolane.log";
    std::string error;
    // The folders do not exist yet, so the first open has to make them. After five runs with three
    // kept, the plain file holds run 5, .1 run 4, .2 run 3 and .3 run 2, and run 1 is gone.
    for (int run = 1; run <= 5; ++run) {
        ASSERT_TRUE(engine::log::openFile(file, error, {.maxBytes = 1u << 20, .keep = 3})) << error;
        EXPECT_EQ(engine::log::filePath(), file);
        engine::log::warn("run {}", run);
        engine::log::debug("below the level: not written");
    }
    engine::log::closeFile();
    EXPECT_TRUE(engine::log::filePath().empty());
    std::string last = read(file);
    // "2027-01-05 14:03:12.345 [warning] run 5"
    EXPECT_EQ(last.size(), std::string("2027-01-05 14:03:12.345 [warning] run 5\n").size()) << last;
    // The date, a space and the time with milliseconds take 10 + 1 + 12 = 23 characters.
    EXPECT_EQ(last.substr(23), " [warning] run 5\n");
    EXPECT_NE(read(fs::path(file.string() + ".1")).find("run 4"), std::string::npos);
    EXPECT_NE(read(fs::path(file.string() + ".3")).find("run 2"), std::string::npos);
    EXPECT_FALSE(fs::exists(file.string() + ".4")) << "only three earlier runs are kept";
    engine::log::warn("after closing: stderr only");
    EXPECT_EQ(read(file), last);
}

TEST_F(LogFile, AFileGrowingPastItsLimitIsRotatedMidRun) {
    fs::path file = dir / "a.log";
    std::string error;
    ASSERT_TRUE(engine::log::openFile(file, error, {.maxBytes = 200, .keep = 2})) << error;
    // 65 bytes a line: a file takes four lines, then rotates.
    for (int i = 0; i < 11; ++i)
        engine::log::info("line {} with some words to fill it", i);
    std::string all = read(file.string() + ".2") + read(file.string() + ".1") + read(file);
    size_t at = 0;
    for (int i = 0; i < 11; ++i) {
        at = all.find("line " + std::to_string(i) + " ", at);
        EXPECT_NE(at, std::string::npos) << "line " << i << " is lost or out of order";
    }
    // A file may pass the limit by the line that crosses it: four lines make 260 bytes, within
    // 265.
    for (const char* suffix : {"", ".1", ".2"})
        EXPECT_LE(fs::file_size(file.string() + suffix), 200u + 65u) << suffix;
    EXPECT_NE(read(file).find("line 10"), std::string::npos);
    EXPECT_FALSE(fs::exists(file.string() + ".3"));
}

TEST_F(LogFile, AFolderThatCannotBeMadeIsReportedAndTheLogGoesOn) {
    // A plain file with the folder's name makes creating the folder fail whatever the user's
    // permissions.
    std::ofstream(dir / "blocker") << "a file where the folder should be";
    std::string error;
    EXPECT_FALSE(engine::log::openFile(dir / "blocker" / "aerolane.log", error));
    EXPECT_NE(error.find("blocker"), std::string::npos) << error;
    EXPECT_TRUE(engine::log::filePath().empty());
    engine::log::Capture capture;
    engine::log::warn("still logged");
    EXPECT_NE(capture.text().find("still logged"), std::string::npos);
}

} // namespace
