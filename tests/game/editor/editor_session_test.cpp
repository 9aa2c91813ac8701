/*
 * Checks the editor's work around a level: cutting out a test drive, opening a level by number and
 * adding a new one to the catalogue. The drive test compares the cut level with piece positions
 * worked out from the whole one. The catalogue test runs in a temporary copy of the asset folder,
 * because adding a level rewrites levels.json, and its steps build on each other: level 11 can be
 * opened before it is listed.
 */
#include "common/Strings.h"
#include "core/LevelCatalogue.h"
#include "editor/EditorSession.h"
#include "editor/LevelGate.h"
#include "track/LevelBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using editor::Json;

namespace {

Json readJson(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return Json::parse(ss.str());
}

} // namespace

// A test drive from piece k is a level that starts where piece k begins and holds the pieces
// from there on; from piece 0 it is the level itself.
TEST(EditorSession, ADriveFromAPieceStartsWhereThatPieceBegins) {
    std::string error;
    ASSERT_TRUE(strings::load(AEROLANE_SOURCE_DIR "/assets", error)) << error;
    Json level = readJson(AEROLANE_SOURCE_DIR "/assets/levels/level4.json");
    std::vector<level::PieceStart> starts;
    ASSERT_TRUE(level::pieceStarts(level, starts, error)) << error;
    // One start for each track entry, so the same index serves both below.
    ASSERT_EQ(starts.size(), level["track"].size());
    Json same;
    ASSERT_TRUE(editor::driveFrom(level, 0, same, error));
    EXPECT_EQ(same, level);
    // One cut at piece 9 and one three from the end. With 20 entries, a cut at 9 would leave 11
    // and a cut at 17 would leave 3.
    for (int from : {9, int(level["track"].size()) - 3}) {
        SCOPED_TRACE(from);
        Json drive;
        ASSERT_TRUE(editor::driveFrom(level, from, drive, error)) << error;
        EXPECT_EQ(drive["track"].size(), level["track"].size() - size_t(from));
        EXPECT_EQ(drive["track"][0], level["track"][size_t(from)]);
        const level::PieceStart& at = starts[size_t(from)];
        EXPECT_EQ(drive["start"]["heading"].get<float>(), at.heading);
        EXPECT_EQ(drive["start"]["position"][1].get<float>(), at.position[1]);
        // Its own pieces begin where they did in the whole level.
        std::vector<level::PieceStart> again;
        ASSERT_TRUE(level::pieceStarts(drive, again, error)) << error;
        // The last piece is the strictest place to compare, since any error in the new start
        // carries through every piece before it. The tolerance allows for rounding.
        EXPECT_NEAR(again.back().position[0], starts.back().position[0], 1e-3);
        EXPECT_NEAR(again.back().position[2], starts.back().position[2], 1e-3);
    }
    Json none;
    EXPECT_FALSE(editor::driveFrom(level, 500, none, error));
}

// A level one past the catalogue's last opens as a new level that loads, and saving adds it
// to the catalogue once, in the catalogue's own layout.
TEST(EditorSession, ANewLevelOpensFromATemplateAndJoinsTheCatalogue) {
    std::string error;
    ASSERT_TRUE(strings::load(AEROLANE_SOURCE_DIR "/assets", error)) << error;
    // mkdtemp writes the real name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/editor-session-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path assets = pattern;
    fs::create_directories(assets / "data");
    fs::create_directories(assets / "levels");
    fs::copy_file(AEROLANE_SOURCE_DIR "/assets/data/levels.json", assets / "data/levels.json");
    fs::copy_file(AEROLANE_SOURCE_DIR "/assets/levels/level3.json", assets / "levels/level3.json");

    ASSERT_TRUE(editor::openLevel(assets, 11, error)) << error;
    editor::Session& s = editor::session();
    EXPECT_TRUE(s.isNew);
    EXPECT_EQ(s.levelFile, assets / "levels/level11.json");
    EXPECT_EQ(s.model.levelNumber(), 11);
    EXPECT_FALSE(s.model.problem()) << s.model.problem()->message;
    EXPECT_FALSE(editor::openLevel(assets, 13, error));
    // The range still ends at 11: opening level 11 did not add it to the catalogue.
    EXPECT_EQ(error, "level 13 is neither in the catalogue nor the next one (1 to 11)");
    ASSERT_TRUE(editor::openLevel(assets, 3, error)) << error;
    EXPECT_FALSE(editor::session().isNew);

    // Level 12 would leave a gap, as 11 is not listed yet.
    EXPECT_FALSE(editor::addToCatalogue(assets, 12, error));
    ASSERT_TRUE(editor::addToCatalogue(assets, 11, error)) << error;
    ASSERT_TRUE(editor::addToCatalogue(assets, 11, error)) << error; // already there
    levels::Catalogue catalogue;
    ASSERT_TRUE(levels::read(assets, catalogue, error)) << error;
    // Ten levels and one new one; the repeated call added nothing.
    EXPECT_EQ(catalogue.count(), 11);
    EXPECT_EQ(catalogue.files.back(), "levels/level11.json");
    EXPECT_EQ(catalogue.missions, 3);
    std::ifstream in(assets / "data/levels.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fixes the layout as text: a comma after the old last entry, four spaces before each entry
    // and two before the bracket.
    EXPECT_NE(text.find("    \"levels/level10.json\",\n    \"levels/level11.json\"\n  ]"), std::string::npos)
        << text;
    fs::remove_all(assets);
}
