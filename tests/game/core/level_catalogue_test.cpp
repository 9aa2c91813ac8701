// The level catalogue, assets/data/levels.json: the shipped one, and bad ones refused with
// the entry at fault, the run's catalogue left as it was.
#include "core/LevelCatalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdlib.h>

namespace {

// Gives each test its own directory with an empty data folder, removed with all its contents
// afterwards.
class Catalogue : public ::testing::Test {
  protected:
    Catalogue() {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer; the
        // length stays the same and the string can be used as the path.
        std::string pattern = (std::filesystem::temp_directory_path() / "aerolane-catalogue-XXXXXX").string();
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        std::filesystem::create_directories(dir / "data");
    }
    ~Catalogue() override { std::filesystem::remove_all(dir); }
    // The stream is a temporary that closes at the end of the statement, so the text is on file
    // before the next load; each write replaces the previous text.
    void write(const std::string& text) { std::ofstream(levels::catalogueFile(dir)) << text; }
    std::filesystem::path dir;
};

} // namespace

TEST_F(Catalogue, TheShippedOneListsTenLevelsForThreeMissions) {
    std::string error;
    ASSERT_TRUE(levels::load(AEROLANE_SOURCE_DIR "/assets", error)) << error;
    EXPECT_EQ(levels::count(), 10);
    EXPECT_EQ(levels::catalogue().missions, 3);
    EXPECT_EQ(levels::catalogue().files.front(), "levels/level1.json");
    EXPECT_EQ(levels::catalogue().files.back(), "levels/level10.json");
}

TEST_F(Catalogue, BadCataloguesNameTheEntryAndChangeNothing) {
    std::string error;
    // Starts from a good catalogue of ten levels, so that the count of 0 after a bad one shows
    // that load cleared it.
    ASSERT_TRUE(levels::load(AEROLANE_SOURCE_DIR "/assets", error)) << error;
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "data/levels.json: "},
        {R"(["levels/level1.json"])", "expected an object"},
        {R"({"missions": 3})", "levels: expected a list of 1 to 1000 level files"},
        {R"({"missions": 3, "levels": []})", "levels: expected a list"},
        {R"({"levels": ["levels/level1.json"]})", "missions: expected a whole number from 1 to 20"},
        {R"({"missions": 0, "levels": ["levels/level1.json"]})", "missions: expected"},
        {R"({"missions": 2.5, "levels": ["levels/level1.json"]})", "missions: expected"},
        {R"({"missions": 3, "levels": ["levels/level1.json", 2]})",
         "levels[1] (level 2): expected a level file"},
        {R"({"missions": 3, "levels": ["../outside.json"]})", "levels[0] (level 1): expected a level file"},
        {R"({"missions": 3, "levels": ["levels/a.json", "levels/a.json"]})",
         "levels[1] (level 2): levels/a.json is listed twice"},
        {R"({"missions": 3, "levles": [], "levels": ["levels/a.json"]})", "unknown key 'levles'"},
    };
    for (const Case& c : cases) {
        write(c.text);
        // Without this, a message left from the previous row could satisfy the search below.
        error.clear();
        EXPECT_FALSE(levels::load(dir, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
        EXPECT_EQ(levels::count(), 0) << "a bad catalogue leaves the run without levels";
    }
    // read fills the catalogue it is given, and on failure leaves it as it was, whereas load
    // empties the one in use.
    levels::Catalogue kept;
    kept.files = {"levels/x.json"};
    write("{}");
    EXPECT_FALSE(levels::read(dir, kept, error));
    EXPECT_EQ(kept.count(), 1) << "read() changes nothing on bad data";
    // A file that is absent is refused as well, with its path in the message.
    std::filesystem::remove(levels::catalogueFile(dir));
    EXPECT_FALSE(levels::read(dir, kept, error));
    EXPECT_NE(error.find("data/levels.json"), std::string::npos) << error;
}
