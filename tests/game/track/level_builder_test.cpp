/*
 * Checks the step from a level's JSON description to the scene nodes the game loads, both on the
 * shipped levels and on small descriptions written in the tests. Good input is built and the
 * resulting tree is searched by child name and component type; bad input must make the builder
 * return false with an error that names the piece or field. Single levels go through
 * `level::build`, a file request through `level::generate`, and the whole catalogue through
 * `level::generateAll`. Tests that use hints load the strings table first, because a hint is
 * checked against it. The file tests write their own levels into a temporary folder and remove it
 * at the end.
 */
#include "common/Strings.h"
#include "core/LevelCatalogue.h"
#include "track/LevelBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdlib.h>

using level::Json;

namespace {

// Hints name texts of the strings table: the shipped one.
void loadStrings() {
    // ASSERT_TRUE may only stand in a function that returns void, so the helper reports a failed
    // load itself rather than returning a result.
    std::string error;
    ASSERT_TRUE(strings::load(AEROLANE_SOURCE_DIR "/assets", error)) << error;
}

// Finds the file by number, level1.json, level2.json and so on, not by the path the catalogue
// lists, so shipped files have to keep that naming. A file that can't be opened gives empty text,
// on which the parser throws.
Json readLevel(int n) {
    std::ifstream in(std::string(AEROLANE_SOURCE_DIR) + "/assets/levels/level" + std::to_string(n) + ".json");
    std::stringstream ss;
    ss << in.rdbuf();
    return Json::parse(ss.str());
}

// Returns the first direct child with this name, or null if there is none or the node has no
// "children". The pointer leads into `node`, so it is good only while that tree lives unchanged.
const Json* child(const Json& node, const std::string& name) {
    if (!node.contains("children")) return nullptr;
    for (const Json& c : node["children"])
        if (c.value("name", "") == name) return &c;
    return nullptr;
}

// Returns the first component of this type, or a null value if there is none. The node must have a
// "components" list.
const Json& component(const Json& node, const std::string& type) {
    for (const Json& c : node["components"])
        if (c["type"] == type) return c;
    // Static, because the function returns a reference that has to outlive the call.
    static Json none;
    return none;
}

} // namespace

// Builds each level of the shipped catalogue and checks the links between its parts that the game
// relies on: start points with checkpoints, flight markers with arcs, and route points with their
// speeds and nitro flags.
TEST(LevelBuilder, ShippedLevelsBuildWithConsistentCheckpointsRampsAndRoute) {
    loadStrings();
    levels::Catalogue catalogue;
    std::string catalogueError;
    ASSERT_TRUE(levels::read(AEROLANE_SOURCE_DIR "/assets", catalogue, catalogueError)) << catalogueError;
    // Levels are numbered from 1, so the count itself is the last one.
    for (int n = 1; n <= catalogue.count(); ++n) {
        Json root;
        std::string error;
        ASSERT_TRUE(level::build(readLevel(n), root, error)) << "level " << n << ": " << error;
        EXPECT_EQ(root["name"], "Level " + std::to_string(n));
        EXPECT_FALSE(root["active"].get<bool>());
        const Json& info = component(root, "Level_Meta")["ref_level_Info"];
        const Json& starts = info["ref_player_Starting_POS"];
        const Json& triggers = info["posSaverObject"];
        // Start point 0 is the level's start; checkpoint k restarts at start point k.
        EXPECT_EQ(starts.size(), triggers.size() + 1) << n;
        const Json* gates = child(root, "Checkpoints");
        ASSERT_NE(gates, nullptr);
        // The gate at index k carries number k + 1, since 0 belongs to the level's start: the
        // first gate holds 1 and the third holds 3.
        for (size_t k = 0; k < gates->at("children").size(); ++k) {
            const Json& gate = gates->at("children")[k];
            EXPECT_EQ(gate["set"]["Trigger"]["PositionSaver"]["positionNum"], int(k + 1));
        }
        // Every ramp has an odd number of flight markers whose names sort in path order.
        const Json* ramps = child(root, "Ramps");
        // An ASSERT rather than an EXPECT, because the pointer is dereferenced right after.
        ASSERT_NE(ramps, nullptr);
        EXPECT_FALSE(ramps->at("children").empty());
        for (const Json& ramp : ramps->at("children")) {
            const Json* markers = child(*child(ramp, "Flight"), "Markers");
            ASSERT_NE(markers, nullptr);
            size_t count = markers->at("children").size();
            // Neighbouring arcs share a marker and each arc adds two, so n arcs have 2n + 1
            // markers: one arc has 3, two have 5.
            EXPECT_EQ(count % 2, 1u);
            std::vector<std::string> names;
            for (const Json& m : markers->at("children"))
                names.push_back(m["name"]);
            // The names are compared as text, where "10" comes before "2", so numbers in them must
            // be padded to keep path order.
            EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << n;
        }
        // The racing line is dense and continuous along the decks.
        const Json& route = component(root, "AutopilotRoute");
        ASSERT_GT(route["points"].size(), 50u);
        // Points, speeds and nitro are parallel lists: entry i of each describes the same spot on
        // the route, so their sizes must agree.
        EXPECT_EQ(route["points"].size(), route["speeds"].size());
        EXPECT_EQ(route["points"].size(), route["nitro"].size());
        ASSERT_NE(child(root, "Finish"), nullptr);
        ASSERT_NE(child(root, "Road Barrier"), nullptr);
        // The HUD's notice explains nitro at the first pickup: no tip freezes the game to
        // say it again.
        for (const Json& hint : child(root, "Tutorial")->at("children")) {
            // What is stored here is the hint's key, not its translated text, so the search below
            // looks for "nitro" in the key.
            std::string text = hint["set"]["."]["TrutorialTrigger"]["hint"];
            std::transform(text.begin(), text.end(), text.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            EXPECT_EQ(text.find("nitro"), std::string::npos) << "level " << n << ": " << text;
        }
    }
    // Level 2 chains two arcs; level 3 a long chain.
    auto arcs = [](int n) {
        // Counts the arcs of the level's first ramp by undoing the 2n + 1 rule: 5 markers give (5
        // - 1) / 2 = 2 arcs, and 9 give 4.
        Json root;
        std::string error;
        level::build(readLevel(n), root, error);
        const Json& ramp = child(root, "Ramps")->at("children")[0];
        return (child(*child(ramp, "Flight"), "Markers")->at("children").size() - 1) / 2;
    };
    EXPECT_EQ(arcs(2), 2u);
    EXPECT_GE(arcs(3), 4u);
}

// Each case breaks one thing in a short track and expects a refusal whose message points to the
// place, down to the nested object, such as track[0].arcs[0].
TEST(LevelBuilder, BadDescriptionsNameThePiece) {
    loadStrings();
    struct Case {
        const char* json;
        const char* message;
    };
    // Left open after "track": each case supplies the array, and the loop adds the closing brace.
    const char* base =
        R"({"level": 1, "countdown": 60, "reward": 500, "start": {"position": [0, 0, 0]}, "track": )";
    // Messages are looked for inside the error, so a case may give just its beginning. The radius
    // of 5 lies within the general range of 1 to 2000 and is refused by a separate comparison with
    // the track width.
    const Case cases[] = {
        {R"([{"straight": 0}, {"finish": true}])", "track[0]: \"straight\" needs a length above 0"},
        {R"([{"turn": 90, "radius": 5}, {"finish": true}])",
         "track[0]: \"radius\" must be at least the track width"},
        {R"([{"ramp": {"length": 10, "height": 3}}, {"finish": true}])", "track[0]: a ramp needs \"arcs\""},
        {R"([{"straight": 10}, {"wobble": 3}, {"finish": true}])", "track[1]: unknown piece"},
        {R"([{"straight": 10}])", "track: no {\"finish\": true}"},
        {R"([{"finish": true}, {"finish": true}])", "track[1]: a level has one finish"},
        // Wrong types are errors, not exceptions or silent defaults.
        {R"([{"straight": "long"}, {"finish": true}])",
         "track[0]: \"straight\" must be a number, not \"long\""},
        {R"([{"turn": 90, "radius": [1]}, {"finish": true}])", "track[0]: \"radius\" must be a number"},
        {R"([{"finish": true, "at": null}])", "track[0]: \"at\" must be a number"},
        {R"([{"ramp": {"length": 10}, "arcs": [7]}, {"finish": true}])", "track[0]: arc 0 is"},
        // Every piece has a range: one number cannot make a 5 GB track.
        {R"([{"straight": 2e7}, {"finish": true}])",
         "track[0]: \"straight\" is 20000000.0; it must be from 0.5 to 2000"},
        {R"([{"turn": 90, "radius": 1e9}, {"finish": true}])", "track[0]: \"radius\" is 1000000000"},
        {R"([{"ramp": {"length": 10, "height": 1e30}, "arcs": [{"distance": 9}]}, {"finish": true}])",
         "track[0].ramp: \"height\""},
        {R"([{"ramp": {"length": 10}, "arcs": [{"distance": 9, "apex": -1}]}, {"finish": true}])",
         "track[0].arcs[0]: \"apex\""},
        {R"([{"gap": 1e300}, {"finish": true}])", "track[0]: \"gap\""},
        {R"([{"speed": 0}, {"finish": true}])", "track[0]: \"speed\""},
        {R"([{"hint": "go", "seconds": 1e9}, {"finish": true}])", "track[0]: \"seconds\""},
        // A misspelt optional field is an error, not a default quietly taken.
        {R"([{"turn": 90, "radus": 50}, {"finish": true}])",
         "track[0]: unknown key 'radus' (turn takes turn, radius, speed)"},
        {R"([{"ramp": {"length": 10, "hieght": 3}, "arcs": [{"distance": 9}]}, {"finish": true}])",
         "track[0].ramp: unknown key 'hieght' (ramp takes length, height)"},
        {R"([{"ramp": {"length": 10}, "arcs": [{"distance": 9, "apx": 3}]}, {"finish": true}])",
         "track[0].arcs[0]: unknown key 'apx'"},
        {R"([{"straight": 40}, {"passenger": {"bonus": 5, "cahs": 9}, "offset": 5}, {"finish": true}])",
         "track[1].passenger: unknown key 'cahs'"},
        {R"([{"finish": true, "offest": 2}])",
         "track[0]: unknown key 'offest' (finish takes finish, at, offset)"},
    };
    for (const Case& c : cases) {
        Json root;
        std::string error;
        EXPECT_FALSE(level::build(Json::parse(std::string(base) + c.json + "}"), root, error)) << c.json;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.json << " gave: " << error;
    }
    // Refused in turn: a falling pair, a single value, a pair starting at 0, and text in place of
    // a list. The error has to mention "stars" each time.
    for (const char* stars : {"[0.5, 0.2]", "[0.2]", "[0, 0.4]", "\"many\""}) {
        Json root;
        std::string error;
        std::string json = R"({"level": 1, "countdown": 60, "reward": 500, "stars": )" + std::string(stars) +
                           R"(, "start": {"position": [0, 0, 0]}, "track": [{"finish": true}]})";
        EXPECT_FALSE(level::build(Json::parse(json), root, error)) << stars;
        EXPECT_NE(error.find("stars"), std::string::npos) << stars << " gave: " << error;
    }
    Json root;
    std::string error;
    // A path that climbs out of the assets folder is refused as not naming a level description.
    EXPECT_FALSE(level::generate(AEROLANE_SOURCE_DIR "/assets",
                                 Json{{"generate", "Level"}, {"file", "../secrets.json"}}, root, error));
    EXPECT_NE(error.find("names a level description"), std::string::npos);
    // A number and a name of 305 characters: both must be refused with an error about "file".
    for (Json file : {Json(7), Json(std::string(300, 'a') + ".json")}) {
        // Cleared so that the message of the previous call can't satisfy the search below.
        error.clear();
        EXPECT_FALSE(level::generate(AEROLANE_SOURCE_DIR "/assets",
                                     Json{{"generate", "Level"}, {"file", file}}, root, error));
        EXPECT_NE(error.find("\"file\""), std::string::npos) << error;
    }
}

// Each range holds its ends and refuses the value just past them, with the whole range in
// the message: a range widened or narrowed by mistake fails here.
TEST(LevelBuilder, RangesHoldTheirEndsAndRefuseJustPastThem) {
    // Open-ended like the one above, but here the loop adds the brackets and the finish too, so a
    // case is a single piece and its errors are always at track[0].
    const char* base =
        R"({"level": 1, "countdown": 60, "reward": 500, "start": {"position": [0, 0, 0]}, "track": )";
    struct Case {
        const char* piece;
        const char* message; // "" for a piece that builds
    } cases[] = {
        {R"({"straight": 0.5})", ""},
        {R"({"straight": 2000})", ""},
        {R"({"straight": 2000.5})", "track[0]: \"straight\" is 2000.5; it must be from 0.5 to 2000"},
        {R"({"straight": 0.4})", "track[0]: \"straight\" is 0.4; it must be from 0.5 to 2000"},
        {R"({"turn": 180, "radius": 2000})", ""},
        {R"({"turn": 90, "radius": 2001})", "track[0]: \"radius\" is 2001; it must be from 1 to 2000"},
        {R"({"turn": 181})", "track[0]: \"turn\" is 181; it must be from -180 to 180"},
        {R"({"ramp": {"length": 200, "height": 100}, "arcs": [{"distance": 9}]})", ""},
        {R"({"ramp": {"length": 200.5}, "arcs": [{"distance": 9}]})",
         "track[0].ramp: \"length\" is 200.5; it must be from 1 to 200"},
        {R"({"ramp": {"height": 100.5}, "arcs": [{"distance": 9}]})",
         "track[0].ramp: \"height\" is 100.5; it must be from 0.1 to 100"},
        {R"({"straight": 10, "rise": 300.5})", "track[0]: \"rise\" is 300.5; it must be from -300 to 300"},
    };
    for (const Case& c : cases) {
        Json root;
        std::string error;
        bool built = level::build(Json::parse(std::string(base) + "[" + c.piece + R"(, {"finish": true}]})"),
                                  root, error);
        // An empty message stands for a piece that must build, so one table covers both sides of
        // each limit: 2000 builds, 2000.5 does not.
        EXPECT_EQ(built, std::string(c.message).empty()) << c.piece << " gave: " << error;
        // Compared whole, not searched: a wrong bound anywhere in the text fails, and a piece that
        // builds must leave the error empty.
        EXPECT_EQ(error, c.message) << c.piece;
    }
}

// Covers the fields outside the track. Their errors begin with "start:" or "level:" instead of a
// piece's index.
TEST(LevelBuilder, TopLevelFieldsAreTypeAndRangeChecked) {
    struct Case {
        const char* field;
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"start", R"({"position": ["0", 0, 0]})", "start: \"position[0]\" must be a number, not \"0\""},
        {"start", R"({"position": [0, 1e6, 0]})", "start: \"position[1]\" is 1000000"},
        {"start", R"({"position": [0, 0]})", "start: \"position\" is [x, y, z]"},
        {"start", R"("here")", "start: \"start\" is {"},
        {"countdown", R"("soon")", "level: \"countdown\" must be a number"},
        {"reward", "2.5", "level: \"reward\" must be a whole number"},
        {"reward", "1e12", "level: \"reward\" is"},
        {"width", "0", "level: \"width\" is 0"},
        {"sky", "3", "level: \"sky\" must be text"},
    };
    for (const Case& c : cases) {
        // Parsed afresh for each case, so the one field replaced below is the only thing wrong
        // with the description.
        Json d = Json::parse(R"({"level": 1, "countdown": 60, "reward": 500, "start": {"position": [0, 0, 0]},
                                 "track": [{"straight": 10}, {"finish": true}]})");
        // Replaces the field if the description has it, as with "countdown", and adds it if not,
        // as with "width" and "sky".
        d[c.field] = Json::parse(c.value);
        Json root;
        std::string error;
        EXPECT_FALSE(level::build(d, root, error)) << c.field << " = " << c.value;
        EXPECT_NE(error.find(c.message), std::string::npos)
            << c.field << " = " << c.value << " gave: " << error;
    }
    // A very long quoted value is cut in the message.
    Json d = Json::parse(
        R"({"level": 1, "countdown": 60, "reward": 500, "start": {"position": [0, 0, 0]}, "track": [{"finish": true}]})");
    d["countdown"] = std::string(5000, 'x');
    Json root;
    std::string error;
    EXPECT_FALSE(level::build(d, root, error));
    // The value alone has 5000 characters, so an error below 200 can't be quoting it in full.
    EXPECT_LT(error.size(), 200u) << error;
}

// Checks the limit on the sum, which the range of a single piece can't enforce.
TEST(LevelBuilder, RouteLengthIsCapped) {
    // Each piece is in range; together they would make a racing line of millions of points.
    Json d = Json::parse(
        R"({"level": 1, "countdown": 60, "reward": 500, "start": {"position": [0, 0, 0]}, "track": []})");
    // 1999 straights of 2000 make a road 3,998,000 long, and each sits exactly on the upper end of
    // its range, so the refusal can't come from a piece.
    for (int i = 0; i < 1999; ++i)
        d["track"].push_back(Json{{"straight", 2000}});
    d["track"].push_back(Json{{"finish", true}});
    Json root;
    std::string error;
    EXPECT_FALSE(level::build(d, root, error));
    EXPECT_NE(error.find("too long"), std::string::npos) << error;
}

// A hint names a key of the strings table; the trigger shows that key's text in the player's
// language. A key the table lacks (or an English sentence, as levels once held) is refused
// with the file and the piece.
TEST(LevelBuilder, HintsNameKeysOfTheStringsTable) {
    loadStrings();
    // Puts the hint between the straight and the finish, at index 1, which is why the errors below
    // speak of track[1].
    auto withHint = [](Json hint) {
        Json d = Json::parse(R"({"level": 1, "countdown": 60, "reward": 500, "start": {"position": [0, 0, 0]},
                                 "track": [{"straight": 40}, {"finish": true}]})");
        d["track"].insert(d["track"].begin() + 1, Json{{"hint", hint}, {"seconds", 3}});
        return d;
    };
    Json root;
    std::string error;
    // Stops the test on failure, since the next line dereferences the "Tutorial" child of the
    // built tree.
    ASSERT_TRUE(level::build(withHint("hint.knock"), root, error)) << error;
    const Json& hint = child(root, "Tutorial")->at("children")[0];
    // The trigger receives the key as written, leaving the choice of language to later; "seconds"
    // arrives as `tutorialTime`.
    EXPECT_EQ(hint["set"]["."]["TrutorialTrigger"]["hint"], "hint.knock");
    EXPECT_EQ(hint["set"]["."]["TrutorialTrigger"]["tutorialTime"], 3);

    // An unknown key, a plain sentence and an empty string all fail the lookup in the table; the
    // number fails earlier, on its type, with a different message.
    struct Case {
        Json hint;
        const char* message;
    } cases[] = {
        {"hint.nosuchthing", "track[1]: \"hint\" names no text of the strings table: \"hint.nosuchthing\""},
        {"Obstacles knock you away. Steer round them!", "names no text of the strings table: \"Obstacles"},
        {"", "track[1]: \"hint\" names no text"},
        {7, "track[1]: \"hint\" names a text of the strings table"},
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_FALSE(level::build(withHint(c.hint), root, error)) << c.hint;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.hint << " gave: " << error;
    }

    // Loaded as the scene's generator, the error names the file too.
    std::string pattern = (std::filesystem::temp_directory_path() / "aerolane-hint-keys-XXXXXX").string();
    // mkdtemp creates the folder and writes its final name over the X's in `pattern`, so the path
    // may be taken from it only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    std::filesystem::path dir = pattern;
    std::filesystem::create_directories(dir / "levels");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the generator reads it.
    std::ofstream(dir / "levels" / "bad.json") << withHint("Rush hour!").dump();
    error.clear();
    EXPECT_FALSE(
        level::generate(dir.string(), Json{{"generate", "Level"}, {"file", "levels/bad.json"}}, root, error));
    // rfind with position 0 matches only at the start, so the file name has to open the message,
    // followed by the piece.
    EXPECT_EQ(error.rfind("levels/bad.json: track[1]: \"hint\" names no text of the strings table", 0), 0u)
        << error;
    std::filesystem::remove_all(dir);
}

// The gameplay scene's "Levels" node: every level of the catalogue, in its order, as its
// children and its Level_Organiser's set-ups; a level file whose number is not its place in
// the catalogue stops the load, naming both.
TEST(LevelBuilder, TheLevelsGeneratorBuildsTheCatalogueInOrder) {
    loadStrings();
    std::string pattern = (std::filesystem::temp_directory_path() / "aerolane-levels-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    std::filesystem::path dir = pattern;
    std::filesystem::create_directories(dir / "levels");
    std::filesystem::create_directories(dir / "data");
    // Makes a minimal valid level whose number is set apart from its file name, so the catalogue
    // can be made to disagree with it.
    auto level = [](int n) {
        Json d = Json::parse(R"({"countdown": 60, "reward": 500, "start": {"position": [0, 0, 0]},
                                 "track": [{"straight": 20}, {"finish": true}]})");
        d["level"] = n;
        return d;
    };
    std::ofstream(dir / "levels" / "first.json") << level(1).dump();
    std::ofstream(dir / "levels" / "second.json") << level(2).dump();
    std::ofstream(dir / "data" / "levels.json")
        << R"({"missions": 1, "levels": ["levels/first.json", "levels/second.json"]})";
    // `firstCam` is there to show that the generator fills in the component it is given and keeps
    // the fields already set.
    const Json request = Json::parse(R"({"generate": "Levels", "name": "Levels", "components": [
        {"type": "Mission_Organiser"}, {"type": "Level_Organiser", "firstCam": "/Camera"}]})");
    Json node;
    std::string error;
    // ASSERTs here and on the child count, because the checks below index into the result.
    ASSERT_TRUE(level::generateAll(dir.string(), request, node, error)) << error;
    // The finished node must no longer carry the request that made it.
    EXPECT_FALSE(node.contains("generate"));
    ASSERT_EQ(node["children"].size(), 2u);
    EXPECT_EQ(node["children"][1]["name"], "Level 2");
    // The set-ups are paths relative to the node itself, in catalogue order, so they must match
    // the names of the children.
    EXPECT_EQ(component(node, "Level_Organiser")["ref_level_Metas"],
              Json::parse(R"(["./Level 1", "./Level 2"])"));
    EXPECT_EQ(component(node, "Level_Organiser")["firstCam"], "/Camera");

    // Opening the file again empties it, and the same two levels are listed in reverse:
    // second.json now stands in place 1 while it still says level 2, so the first entry already
    // stops the load.
    std::ofstream(dir / "data" / "levels.json")
        << R"({"missions": 1, "levels": ["levels/second.json", "levels/first.json"]})";
    EXPECT_FALSE(level::generateAll(dir.string(), request, node, error));
    EXPECT_NE(error.find("levels/second.json: \"level\" is 2 but data/levels.json lists it as level 1"),
              std::string::npos)
        << error;
    std::filesystem::remove_all(dir);
}
