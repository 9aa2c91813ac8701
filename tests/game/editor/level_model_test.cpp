#include "common/Strings.h"
#include "core/LevelCatalogue.h"
#include "editor/LevelGate.h"
#include "editor/LevelModel.h"
#include "track/LevelBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using editor::Json;
using editor::LevelModel;

namespace {

Json readJson(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return Json::parse(ss.str());
}

Json build(const Json& description) {
    Json node;
    std::string error;
    EXPECT_TRUE(level::build(description, node, error)) << error;
    return node;
}

class LevelModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(strings::load(AEROLANE_SOURCE_DIR "/assets", error)) << error;
        ASSERT_TRUE(model.load(Json::parse(R"({"level": 1, "countdown": 60, "reward": 100,
            "start": {"position": [0, 200, 0], "heading": 0},
            "track": [{"straight": 80}, {"turn": 30, "radius": 60}, {"finish": true, "at": 20}, {"straight": 60}]})"),
                               error))
            << error;
    }

    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (int i = 0; i < model.pieceCount(); ++i)
            out.push_back(model.kindOf(i)->kind);
        return out;
    }

    LevelModel model;
};

} // namespace

// Every shipped level, written back the way the editor saves it, is the same level: the same
// description and the same scene objects once built.
TEST(LevelModelRoundTrip, EveryCatalogueLevelWritesBackAsTheSameLevel) {
    std::string error;
    ASSERT_TRUE(strings::load(AEROLANE_SOURCE_DIR "/assets", error)) << error;
    levels::Catalogue catalogue;
    ASSERT_TRUE(levels::read(AEROLANE_SOURCE_DIR "/assets", catalogue, error)) << error;
    ASSERT_EQ(catalogue.count(), 10);
    for (const std::string& file : catalogue.files) {
        SCOPED_TRACE(file);
        Json original = readJson(AEROLANE_SOURCE_DIR "/assets/" + file);
        LevelModel m;
        ASSERT_TRUE(m.load(original, error)) << error;
        EXPECT_FALSE(m.problem()) << m.problem()->message;
        Json again = Json::parse(editor::formatLevel(m.description()));
        EXPECT_EQ(again, original);
        EXPECT_EQ(build(again), build(original));
        // A line for each of the level's keys and each piece, and the track's brackets and the braces.
        std::string text = editor::formatLevel(m.description());
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
                  long(original.size() + original["track"].size() + 3));
    }
}

TEST_F(LevelModelTest, AddRemoveMoveAndChangeEachUndoAndRedo) {
    const Json before = model.description();
    EXPECT_TRUE(model.add(1, "checkpoint"));
    EXPECT_EQ(kinds(), (std::vector<std::string>{"straight", "checkpoint", "turn", "finish", "straight"}));
    EXPECT_TRUE(model.move(1, 3));
    EXPECT_EQ(kinds(), (std::vector<std::string>{"straight", "turn", "finish", "checkpoint", "straight"}));
    EXPECT_TRUE(model.set(1, "radius", 90));
    EXPECT_TRUE(model.set(0, "rise", 5));
    EXPECT_TRUE(model.set(0, "rise", nullptr)); // back to the default: the key goes
    EXPECT_FALSE(model.piece(0).contains("rise"));
    EXPECT_TRUE(model.remove(4));
    EXPECT_TRUE(model.setLevel("start.position.1", 250));
    const Json after = model.description();
    EXPECT_EQ(after["track"][1]["radius"], 90);
    EXPECT_EQ(after["start"]["position"], Json::array({0, 250, 0}));

    // Nothing that changes nothing becomes an undo step, and nothing out of bounds happens.
    int revision = model.revision();
    EXPECT_FALSE(model.set(1, "radius", 90));
    EXPECT_FALSE(model.move(0, 9));
    EXPECT_FALSE(model.remove(-1));
    EXPECT_FALSE(model.add(0, "loop-de-loop"));
    EXPECT_FALSE(model.set(0, "arcs.3.apex", 4));
    EXPECT_EQ(model.revision(), revision);

    int steps = 0;
    while (model.undo())
        ++steps;
    EXPECT_EQ(steps, 7);
    EXPECT_EQ(model.description(), before);
    EXPECT_FALSE(model.modified());
    while (model.redo())
        --steps;
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(model.description(), after);
    // A new edit after an undo drops what could have been redone.
    model.undo();
    model.add(0, "gap");
    EXPECT_FALSE(model.canRedo());
}

// The loader's verdict lands on the piece at fault, with its message, and goes once fixed.
TEST_F(LevelModelTest, TheLoadersErrorIsShownOnThePieceItBelongsTo) {
    struct Case {
        const char* what;
        int piece;
        const char* path;
        Json value;
        const char* message;
    } cases[] = {
        {"out of range", 1, "radius", 5000, "track[1]: \"radius\" is 5000; it must be from 1 to 2000"},
        {"inside a ramp", -1, nullptr, nullptr, ""},
        {"a misspelt key", 0, "lenght", 80,
         "track[0]: unknown key 'lenght' (straight takes straight, rise, speed)"},
        {"the level's own field", -1, "countdown", 0, "level: \"countdown\" is 0; it must be from 1 to 3600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.path) { // a ramp whose arc flies too far: the message names the arc
            ASSERT_TRUE(model.add(1, "ramp"));
            ASSERT_TRUE(model.set(1, "arcs.0.distance", 5000));
            ASSERT_TRUE(model.problem());
            EXPECT_EQ(model.problem()->piece, 1);
            EXPECT_EQ(model.problem()->message,
                      "track[1].arcs[0]: \"distance\" is 5000; it must be from 1 to 1000");
            model.undo();
            model.undo();
            EXPECT_FALSE(model.problem());
            continue;
        }
        if (c.piece >= 0)
            ASSERT_TRUE(model.set(c.piece, c.path, c.value));
        else
            ASSERT_TRUE(model.setLevel(c.path, c.value));
        ASSERT_TRUE(model.problem());
        EXPECT_EQ(model.problem()->piece, c.piece);
        EXPECT_EQ(model.problem()->message, c.message);
        model.undo();
        EXPECT_FALSE(model.problem());
    }
    // Without its finish the track as a whole is at fault.
    model.remove(2);
    ASSERT_TRUE(model.problem());
    EXPECT_EQ(model.problem()->piece, -1);
}

// Every kind the editor offers is a piece the loader takes as it comes, and its fields are
// those of the loader's table.
TEST(LevelModelPieces, EveryNewPieceLoadsAndListsItsFields) {
    std::string error;
    ASSERT_TRUE(strings::load(AEROLANE_SOURCE_DIR "/assets", error)) << error;
    for (const level::ObjectRules& kind : level::pieceKinds()) {
        SCOPED_TRACE(kind.kind);
        Json p = LevelModel::newPiece(kind.kind);
        ASSERT_TRUE(p.is_object());
        EXPECT_EQ(level::kindOf(p), &kind);
        for (auto it = p.begin(); it != p.end(); ++it)
            EXPECT_TRUE(kind.field(it.key())) << it.key();
        // Placed on a long straight before the finish, the level still loads.
        Json d = Json::parse(R"({"level": 1, "countdown": 60, "reward": 100, "width": 14,
            "start": {"position": [0, 200, 0], "heading": 0}, "track": [{"straight": 80}]})");
        if (std::string_view(kind.kind) == "dropoff") d["track"].push_back(LevelModel::newPiece("passenger"));
        d["track"].push_back(p);
        if (std::string_view(kind.kind) == "passenger") d["track"].push_back(LevelModel::newPiece("dropoff"));
        d["track"].push_back(Json{{"straight", 120}});
        if (std::string_view(kind.kind) != "finish" && std::string_view(kind.kind) != "parking")
            d["track"].push_back(Json{{"finish", true}, {"at", 20}});
        d["track"].push_back(Json{{"straight", 60}});
        Json node;
        EXPECT_TRUE(level::build(d, node, error)) << error;
    }
    EXPECT_EQ(editor::ruleOfPath(*level::findKind("ramp"), "arcs.2.apex")->range.hi, level::kArcApex.hi);
    EXPECT_EQ(editor::ruleOfPath(level::levelRules(), "start.position.1")->type, level::FieldType::Vec3);
}
