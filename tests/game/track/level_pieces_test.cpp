// The level pieces of the track mechanics: what they build, how the racing line treats
// them, and the errors for bad values.
#include "track/LevelBuilder.h"
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>

using level::Json;

namespace {

// Wraps the pieces under test in a small level: a 60 m straight, the items, a 120 m straight, the
// finish and a 40 m straight. The first item is therefore track[1] in error messages, and its "at"
// counts on from z = 60, so "at" 20 means z = 80. Heading 0 from x = 0 makes a piece's offset its
// x. Pass finish = false when one of the items ends the level itself.
Json levelWith(const Json& items, bool finish = true) {
    Json track = Json::array({Json{{"straight", 60}}});
    for (const Json& i : items)
        track.push_back(i);
    track.push_back(Json{{"straight", 120}});
    if (finish) track.push_back(Json{{"finish", true}});
    track.push_back(Json{{"straight", 40}});
    return Json{{"level", 9},
                {"countdown", 60},
                {"reward", 100},
                {"width", 13},
                {"start", {{"position", {0, 100, 0}}, {"heading", 0}}},
                {"track", track}};
}

// Searches depth first, testing a node before its children, and returns the first match or null.
// The pointer leads into the caller's tree, so it holds only while that tree lives unchanged. For
// a name that may occur under several pieces, start from the piece instead of the root.
const Json* find(const Json& node, const std::string& name) {
    if (node.value("name", "") == name) return &node;
    if (node.contains("children"))
        for (const Json& c : node["children"])
            if (const Json* f = find(c, name)) return f;
    return nullptr;
}

// Looks only at the node's own components, not at those of its children, and returns the first of
// that type or null. Each listed component must have a "type", because the lookup on const Json
// does not add a missing key.
const Json* component(const Json& node, const std::string& type) {
    if (node.contains("components"))
        for (const Json& c : node["components"])
            if (c["type"] == type) return &c;
    return nullptr;
}

// The racing line's sideways place (x: the track runs along +z) nearest to z.
float laneAt(const Json& root, float z) {
    // The route component sits on the root node itself and is dereferenced unchecked, so call this
    // only after a build that succeeded.
    const Json& pts = (*component(root, "AutopilotRoute"))["points"];
    // The start distance is larger than any on these tracks, so the first point replaces it. The
    // strict comparison keeps the earlier of two equally near points, and a z past the end of the
    // line reads its nearest end. Without points the result is 0.
    float best = 1e9f, x = 0;
    for (const Json& p : pts)
        if (std::fabs(p[2].get<float>() - z) < best) {
            best = std::fabs(p[2].get<float>() - z);
            x = p[0];
        }
    return x;
}

} // namespace

TEST(LevelPieces, PropsAreBuiltAndTheRacingLineAvoidsOrCollectsThem) {
    // The places are spread out so that each check below reads one piece: the obstacle at z = 60 +
    // 20 = 80, the crate at 140 and the barrel at 180. The spinner's offset of 30 puts it beside
    // the deck, clear of the line.
    Json items = Json::array({
        Json{{"obstacle", "block"}, {"at", 20}, {"offset", 3}},
        Json{{"crate", true}, {"at", 80}, {"offset", -3}},
        Json{{"barrel", true}, {"at", 120}, {"offset", -3}, {"radius", 4}},
        Json{{"ring", true}, {"at", 40}, {"spin", 2}},
        Json{{"spinner", "ship"}, {"at", 30}, {"offset", 30}},
        Json{{"arrows", 20}, {"at", 10}},
    });
    Json root;
    std::string error;
    // ASSERT rather than EXPECT, since the lookups below need a built tree; the builder's message
    // is printed on failure.
    ASSERT_TRUE(level::build(levelWith(items), root, error)) << error;
    const Json* block = find(root, "Obstacle 1");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ((*block)["tag"], "Obstacle");
    EXPECT_TRUE((*component(*block, "BoxCollider"))["isTrigger"].get<bool>());
    ASSERT_NE(find(root, "Crate 1"), nullptr);
    EXPECT_EQ((*component(*find(root, "Crate 1"), "BreakableObject"))["destroyOnHit"], true);
    ASSERT_NE(find(root, "Barrel 1"), nullptr);
    EXPECT_EQ((*component(*find(root, "Blast"), "barelExplosion"))["damage_radius"], 4);
    ASSERT_NE(component(*find(root, "Ring 1"), "Circle_Obstacle"), nullptr);
    ASSERT_NE(component(*find(root, "Spinner 1"), "SpaceShip_revolve"), nullptr);
    ASSERT_NE(component(*find(root, "Arrows 1"), "Offset_Handler"), nullptr);
    // Past the obstacle on the other side, through the crate, clear of the barrel's blast.
    EXPECT_LT(laneAt(root, 80), -2);
    // The crate lies at offset -3 and z = 60 + 80 = 140. The line has to pass through it, so the
    // check has an upper and a lower bound.
    EXPECT_NEAR(laneAt(root, 140), -3, 0.5f);
    // The blast reaches 4 m to each side of x = -3, from -7 to 1, so the line must be to the right
    // of x = 1 when it passes.
    EXPECT_GT(laneAt(root, 180), -3 + 4);
    EXPECT_NEAR(laneAt(root, 240), 0, 0.01f); // back on the centre line after them
}

TEST(LevelPieces, PassengersAndParkingGiveTheAutopilotItsStops) {
    Json items = Json::array({
        Json{{"passenger", {{"bonus", 8}, {"cash", 40}}}, {"at", 20}, {"offset", 5}},
        Json{{"dropoff", true}, {"at", 100}, {"offset", 5}},
        Json{{"parking", true}, {"at", 160}},
    });
    Json root;
    std::string error;
    // No finish is added here because the parking piece is the level's end. With both, the build
    // is refused, as the "one finish" case of the bad values shows.
    ASSERT_TRUE(level::build(levelWith(items, false), root, error)) << error;
    const Json* p = find(root, "Passenger 1");
    ASSERT_NE(p, nullptr);
    const Json& pc = *component(*p, "Passenger_Controller");
    EXPECT_EQ(pc["ref_self_Bonus"], 8);
    EXPECT_EQ(pc["ref_self_Reward_Cash"], 40);
    // The destination is a path relative to the passenger's node: up to the parent, then down to
    // the drop-off. The two must stay siblings, and the name must match the one looked up in the
    // next check.
    EXPECT_EQ(pc["ref_self_Dest_POS"], "../Drop-off 1");
    EXPECT_FALSE((*find(root, "Drop-off 1"))["active"].get<bool>()); // shown on boarding
    ASSERT_NE(component(*find(root, "Parking"), "parkorvel"), nullptr);
    const Json& route = *component(root, "AutopilotRoute");
    // The size is asserted first because the comparisons below index all three stops.
    ASSERT_EQ(route["stops"].size(), 3u);
    // The kinds run parallel to the stops: 0 for the pick-up, 1 for the drop-off and 2 for the
    // parking place.
    EXPECT_EQ(route["stopKind"], Json::array({0, 1, 2}));
    // Each stop is a point of the line beside its bay, in route order.
    EXPECT_LT(route["stops"][0].get<int>(), route["stops"][1].get<int>());
    EXPECT_LT(route["stops"][1].get<int>(), route["stops"][2].get<int>());
}

TEST(LevelPieces, StuntLoopRampCarriesItsTriggersAndCameraPose) {
    Json items = Json::array({Json{{"ramp", {{"length", 16}, {"height", 4}}},
                                   {"arcs", Json::array({Json{{"distance", 50}, {"apex", 10}}})},
                                   {"loop", true}}});
    Json root;
    std::string error;
    ASSERT_TRUE(level::build(levelWith(items), root, error)) << error;
    const Json* start = find(root, "rotate_path");
    ASSERT_NE(start, nullptr);
    const Json* loop = component(*start, "StuntLoop");
    ASSERT_NE(loop, nullptr);
    // As with the passenger's destination, the path is relative, so the ring has to be a sibling
    // of the node that carries the component.
    EXPECT_EQ((*loop)["loopPiece"], "../Loop Ring");
    EXPECT_EQ((*loop)["cameraPosition"].size(), 3u);
    ASSERT_NE(find(root, "rotate_fast"), nullptr);
}

// Each table row is a single bad item put into an otherwise plain level. The message must hold
// both the place in the track and a text particular to the mistake, so a refusal for some other
// reason does not pass.
TEST(LevelPieces, BadValuesNameThePieceAndTheField) {
    struct Case {
        Json item;
        const char* error;
    };
    // The limits follow from the width of 13, which leaves 6.5 m on each side of the centre. An
    // offset of 9 is off the deck, and a barrel at 0 with radius 9 covers -9 to 9, leaving the
    // line nowhere to go.
    const Case cases[] = {
        {{{"obstacle", "cone"}}, "\"obstacle\" is \"block\" or \"tyre\""},
        {{{"obstacle", "block"}, {"offset", 9}}, "must be from -6 to 6"},
        {{{"ring", true}, {"spin", "fast"}}, "\"spin\""},
        {{{"spinner", "ship"}, {"offset", 3}}, "beside the deck"},
        {{{"spinner", "whale"}, {"offset", 30}}, "\"spinner\" is"},
        {{{"arrows", 1000}}, "\"arrows\""},
        {{{"crate", true}, {"at", -5}}, "\"at\""},
        {{{"barrel", true}, {"radius", 50}}, "\"radius\""},
        {{{"barrel", true}, {"offset", 0}, {"radius", 9}}, "no room beside the barrel"},
        {{{"passenger", 5}}, "\"passenger\" is"},
        {{{"passenger", {{"bonus", -1}}}, {"offset", 5}}, "\"bonus\""},
        {{{"passenger", Json::object()}, {"offset", 1}}, "waits at the kerb"},
        {{{"dropoff", true}}, "follows a \"passenger\""},
        {{{"parking", true}}, "one finish"}, // reported at the gate that follows
    };
    for (const Case& c : cases) {
        // Fresh for every case, so that a message left by the case before cannot satisfy the
        // checks.
        Json root;
        std::string error;
        EXPECT_FALSE(level::build(levelWith(Json::array({c.item})), root, error)) << c.item.dump();
        // A parking place is valid by itself; the finish added by the helper is what clashes. The
        // order is straight, parking, straight, finish, which makes the finish track[3].
        EXPECT_NE(error.find(c.item.contains("parking") ? "track[3]" : "track[1]"), std::string::npos)
            << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.item.dump() << " -> " << error;
    }
    // A loop only on a ramp, and true.
    Json root;
    std::string error;
    // The number 1 is refused although it could be read as true: the field takes the JSON boolean.
    Json bad = levelWith(Json::array({Json{{"ramp", {{"length", 16}, {"height", 4}}},
                                           {"arcs", Json::array({Json{{"distance", 50}}})},
                                           {"loop", 1}}}));
    EXPECT_FALSE(level::build(bad, root, error));
    EXPECT_NE(error.find("\"loop\" is true"), std::string::npos) << error;
    // Bad look values.
    Json look = levelWith(Json::array());
    // This field belongs to the level and not to a track piece, so no track index is expected in
    // the message.
    look["islands"] = "green";
    EXPECT_FALSE(level::build(look, root, error));
    EXPECT_NE(error.find("\"islands\""), std::string::npos) << error;
}

TEST(LevelPieces, TrafficAndPedestriansRunTheirLanesAndTheRacingLineKeepsClear) {
    // The car's lane covers z = 70 to 150 at x = -4, and the pedestrian's z = 80 to 110 at x =
    // 5.5. Where they overlap, the racing line has to fit between the two.
    Json items = Json::array({
        Json{{"traffic", 80}, {"at", 10}, {"offset", -4}, {"speed", 9}, {"style", "Buggy"}},
        Json{{"pedestrian", 30}, {"at", 20}, {"offset", 5.5}},
    });
    Json root;
    std::string error;
    ASSERT_TRUE(level::build(levelWith(items), root, error)) << error;
    const Json* car = find(root, "Traffic 1");
    ASSERT_TRUE(car);
    const Json& mover = *component(*car, "PathMover");
    EXPECT_EQ(mover["speed"], 9);
    // The piece's value is the length of the lane, measured here between the first two path
    // points.
    EXPECT_NEAR(mover["points"][1][2].get<float>() - mover["points"][0][2].get<float>(), 80, 1e-3f);
    EXPECT_EQ((*component(*car, "Traffic_AI"))["tyres"].size(), 4u);
    EXPECT_TRUE(component(*car, "BoxCollider") && component(*car, "Rigidbody"));
    const Json* man = find(root, "Pedestrian 1");
    // The && chain stops at a null man before anything dereferences it.
    ASSERT_TRUE(man && component(*man, "Man_AI") && component(*man, "PathMover"));
    // Along the whole of the car's lane the racing line keeps to the other half of the deck.
    for (float z : {75.0f, 110.0f, 145.0f})
        EXPECT_GT(laneAt(root, z), 0) << z;
    // z = 95 is the middle of the pedestrian's lane. The line must stay below x = 5.5 - 2.9 = 2.6,
    // while the checks above ask for more than 0 on account of the car.
    EXPECT_LT(laneAt(root, 95), 5.5f - 2.9f);
}

TEST(LevelPieces, BadTrafficNamesThePieceAndTheField) {
    struct Case {
        Json item;
        const char* error;
        // Rows that leave this out get the helper's usual width. The "no room" rows narrow the
        // deck instead, because on 13 m the line could still pass these pieces.
        float width = 13;
    };
    const Case cases[] = {
        {{{"traffic", 2}}, "\"traffic\""},
        {{{"traffic", 60}, {"style", "Tank"}}, "\"style\" is"},
        {{{"traffic", 60}, {"speed", 90}}, "\"speed\""},
        {{{"traffic", 60}, {"offset", 0}}, "no room beside the traffic", 8}, // a narrow deck
        {{{"pedestrian", "slow"}}, "\"pedestrian\""},
        {{{"pedestrian", 30}, {"offset", 0.5}}, "no room beside the pedestrian", 6},
    };
    for (const Case& c : cases) {
        Json root;
        std::string error;
        Json d = levelWith(Json::array({c.item}));
        d["width"] = c.width;
        EXPECT_FALSE(level::build(d, root, error)) << c.item.dump();
        EXPECT_NE(error.find("track[1]"), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.item.dump() << " -> " << error;
    }
}

TEST(LevelPieces, TurretsAndLaunchersStandBesideTheDeckWithTheirShots) {
    Json items = Json::array({
        Json{{"turret", true}, {"at", 10}, {"offset", -15}, {"damage", 25}},
        Json{{"launcher", true}, {"at", 30}, {"offset", 18}, {"land", -2}},
    });
    Json root;
    std::string error;
    ASSERT_TRUE(level::build(levelWith(items), root, error)) << error;
    const Json* turret = find(root, "Turret 1");
    ASSERT_TRUE(turret && component(*turret, "ShotLauncher"));
    // Searched from the turret and not from the root, so that the missile found is this turret's
    // own.
    const Json* missile = find(*turret, "Missile");
    ASSERT_TRUE(missile && component(*missile, "MoverMissile"));
    EXPECT_FALSE((*missile)["active"].get<bool>()); // a template, copied on each shot
    EXPECT_EQ((*component(*missile, "Damage"))["Damage"], 25);
    const Json* launcher = find(root, "Launcher 1");
    ASSERT_TRUE(launcher);
    const Json* aim = find(*launcher, "Aim");
    ASSERT_TRUE(aim && find(*launcher, "Shell"));
    // The shell drops 10 m before its aim: aimed 10 m past the landing place, across the deck.
    float aimX = (*launcher)["position"][0].get<float>() + (*aim)["position"][0].get<float>();
    EXPECT_NEAR(aimX, -2 - 10, 1e-3f);

    const struct {
        Json item;
        const char* error;
    } bad[] = {
        {{{"turret", true}, {"offset", 4}}, "stands beside the deck"},
        {{{"turret", true}, {"offset", -15}, {"interval", 0}}, "\"interval\""},
        {{{"launcher", true}, {"land", 30}}, "\"land\""},
    };
    for (const auto& c : bad) {
        EXPECT_FALSE(level::build(levelWith(Json::array({c.item})), root, error)) << c.item.dump();
        EXPECT_NE(error.find("track[1]"), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.item.dump() << " -> " << error;
    }
    Json slanted = levelWith(Json::array());
    slanted["start"]["heading"] = 30;
    // Inserted after the first straight, the usual place of a test item. The launcher has no bad
    // value of its own: it is the track's heading of 30 degrees that it cannot be built on.
    slanted["track"].insert(slanted["track"].begin() + 1, Json{{"launcher", true}});
    EXPECT_FALSE(level::build(slanted, root, error));
    EXPECT_NE(error.find("multiple of 90"), std::string::npos) << error;
}

TEST(LevelPieces, AnimalsWaitAtTheRoadsideToChaseTheCarAndTheRacingLinePassesWide) {
    Json items = Json::array({
        Json{{"animal", "dog"}, {"at", 40}, {"offset", 5.5}, {"notice", 20}},
        Json{{"animal", "cow"}, {"at", 100}, {"offset", -5}},
    });
    Json root;
    std::string error;
    ASSERT_TRUE(level::build(levelWith(items), root, error)) << error;
    const Json* dog = find(root, "Animal 1");
    ASSERT_TRUE(dog && component(*dog, "NavAgent") && component(*dog, "BoxCollider"));
    const Json& chase = *component(*dog, "Animal_Enemy_Handler");
    EXPECT_EQ(chase["noticeDistance"], 20);
    // Leaving the field out is deliberate. A destination written into the level would have to name
    // an object there.
    EXPECT_FALSE(chase.contains("Enemy_Destination")) << "it chases the player's car";
    EXPECT_EQ((*component(*dog, "NavAgent"))["speed"], 5);
    // The mesh is on a child named "Skin", so the search starts from the dog to avoid finding
    // another animal's.
    EXPECT_EQ((*component(*find(*dog, "Skin"), "MeshRenderer"))["mesh"], "dog");
    EXPECT_NEAR((*dog)["position"][0].get<float>(), 5.5f, 1e-3f);
    const Json* cow = find(root, "Animal 2");
    ASSERT_TRUE(cow);
    EXPECT_EQ((*component(*cow, "NavAgent"))["speed"], 2.5); // a cow ambles
    // From where each notices the car to past it, the line keeps to the other side.
    EXPECT_LT(laneAt(root, 60 + 40), 0.5f);
    // The dog waits at z = 100 and notices the car from 20 m away, so from z = 80. At z = 90 the
    // line must already have moved over, not just when it draws level at 100.
    EXPECT_LT(laneAt(root, 60 + 30), 0.5f);
    EXPECT_GT(laneAt(root, 60 + 100), -0.5f);

    const struct {
        Json item;
        const char* error;
    } bad[] = {
        {{{"animal", "cat"}}, "\"animal\" is \"dog\" or \"cow\""},
        {{{"animal", 3}}, "\"animal\""},
        {{{"animal", "dog"}, {"offset", 1}}, "beside the lane"},
        {{{"animal", "dog"}, {"offset", 9}}, "\"offset\""},
        {{{"animal", "cow"}, {"notice", 500}}, "\"notice\""},
        {{{"animal", "dog"}, {"speed", -1}}, "\"speed\""},
    };
    for (const auto& c : bad) {
        EXPECT_FALSE(level::build(levelWith(Json::array({c.item})), root, error)) << c.item.dump();
        EXPECT_NE(error.find("track[1]"), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.item.dump() << " -> " << error;
    }
}
