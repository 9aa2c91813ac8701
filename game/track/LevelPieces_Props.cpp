/*
 * Places the fixed and spinning props: obstacles, rings, spinners, arrow strips, crates, drums and
 * barrels. Each builder reads its entry, works out a place from base plus a shift along r where
 * the prop has an offset, and appends one node to props. The lanes entries tell how a prop should
 * be met: obstacles and barrels record a lane to one side, breakables a lane straight through, and
 * rings, spinners and arrows record none. Components refer to child nodes by relative path, so
 * those names are part of the wiring.
 */
#include "track/detail/LevelBuilderDetail.h"

#include <fmt/format.h>

#include <algorithm>

namespace level::detail {

bool Builder::obstacle(const Json& p, const std::string& where, Vec3 base, Vec3 r, const Json& rot) {
    float offset = 0;
    // A value that is not a string becomes empty text and so gets the same message as an unknown
    // kind, instead of an exception from get.
    std::string kind = p["obstacle"].is_string() ? p["obstacle"].get<std::string>() : "";
    if (kind != "block" && kind != "tyre") return fail(where, "\"obstacle\" is \"block\" or \"tyre\"");
    if (!sideways(p, 3, offset, where)) return false;
    Vec3 c = base + r * offset;
    Json node{{"name", fmt::format("Obstacle {}", ++obstacleCount)}, {"tag", "Obstacle"}, {"rotation", rot}};
    if (kind == "block") {
        // Half of the block's 2.2 height, so it rests on the deck. The tyre is lifted by 1.6 for
        // the same reason, half of 3.2.
        node["position"] = vec(c + Vec3{0, 1.1f, 0});
        node["components"] =
            Json::array({trigger({3.2f, 2.2f, 2.2f}), mesh("box", {3.2f, 2.2f, 2.2f}, "ObstacleBlock")});
    } else {
        float speed;
        if (!field(p, "obstacle", "spin", speed, where)) return false;
        node["position"] = vec(c + Vec3{0, 1.6f, 0});
        node["components"] =
            Json::array({trigger({1.4f, 3.2f, 3.2f}),
                         Json{{"type", "SpaceShip_revolve"}, {"oBJECT_TYPE", "Tyre"}, {"speed", speed}}});
        // The torus's axis (its z) turned across the track: the tyre rolls in place.
        node["children"] = Json::array(
            {Json{{"name", "Tyre"},
                  {"rotation", Json::array({0, 90, 0})},
                  {"components", Json::array({mesh("torus", {3.2f, 1, 1.2f}, "ObstacleTyre")})}}});
    }
    props.push_back(node);
    // Passes on the other side of the centre, 6 away from the obstacle: offset 3 gives lane -3.
    lanes.push_back({c, offset > 0 ? offset - 6.0f : offset + 6.0f});
    return true;
}

// Two hoops, one inside the other, around the deck. They scale with it: width 12 gives an inner
// radius of 8.5 and an outer one of 9.7.
bool Builder::ring(const Json& p, const std::string& where, Vec3 base, const Json& rot) {
    float speed;
    if (!field(p, "ring", "spin", speed, where)) return false;
    std::string n = fmt::format("Ring {}", ++ringCount);
    float rad = width / 2 + 2.5f;
    // Each hoop stands across the deck and turns about the track's axis; the studs on
    // it show the turn.
    auto hoop = [&](const char* name, float size, float roll, const char* studs) {
        Json kids = Json::array();
        for (int k = 0; k < 4; ++k) {
            // Studs are a quarter turn apart in the hoop's own xz plane, which the hoop's turn
            // about x stands upright. The outer hoop starts at 0 and the inner at 45 degrees, so
            // their studs are staggered.
            float a = (roll + 90.0f * k) * engine::kDegToRad;
            kids.push_back(Json{{"name", fmt::format("Stud {}", k + 1)},
                                {"position", Json::array({std::cos(a) * size, 0, std::sin(a) * size})},
                                {"components", Json::array({mesh("sphere", {1.6f, 1.6f, 1.6f}, studs)})}});
        }
        // The torus lies across its own z axis: a band turned a quarter about x stands
        // it across the hoop's y, the axis it turns about.
        kids.push_back(Json{{"name", "Band"},
                            {"rotation", Json::array({90, 0, 0})},
                            {"components", Json::array({mesh("torus", {size * 2, 1, 0.9f}, "RingGold")})}});
        return Json{{"name", name}, {"rotation", Json::array({90, 0, 0})}, {"children", kids}};
    };
    // The centre is at 0.8 of the inner radius, not a full radius, so the lowest part of both
    // hoops lies below the deck: for width 12 the centre is 6.8 up and the inner hoop reaches 1.7
    // under the surface.
    props.push_back(Json{{"name", n},
                         {"position", vec(base + Vec3{0, rad * 0.8f, 0})},
                         {"rotation", rot},
                         {"components", Json::array({Json{{"type", "Circle_Obstacle"},
                                                          {"speed", speed},
                                                          {"circle_1", "./Outer"},
                                                          {"circle_2", "./Inner"}}})},
                         {"children", Json::array({hoop("Outer", rad + 1.2f, 0, "SpinnerRed"),
                                                   hoop("Inner", rad, 45, "NitroCanister")})}});
    return true;
}

// Builds a large rotating prop next to the track. kind is judged last, by the final else, so a new
// kind needs its own branch there; the node reaches props only after a branch has filled it.
bool Builder::spinner(const Json& p, const std::string& where, Vec3 base, Vec3 r, const Json& rot) {
    std::string kind = p["spinner"].is_string() ? p["spinner"].get<std::string>() : "";
    float speed, side;
    if (!field(p, "spinner", "spin", speed, where)) return false;
    if (!field(p, "spinner", "offset", side, where)) return false;
    // Measured from the centre line to the prop's middle: with width 12 the offset must be 12 or
    // more on either side.
    if (std::fabs(side) < width / 2 + 6)
        return fail(where, "a spinner stands beside the deck: |\"offset\"| at least half the width + 6");
    Json node{{"name", fmt::format("Spinner {}", ++spinnerCount)},
              {"position", vec(base + r * side + Vec3{0, 4, 0})},
              {"rotation", rot}};
    if (kind == "ramp") {
        // Ramp_Rotation is given no speed; "spin" is passed on only for the ship and the
        // parachute.
        node["components"] = Json::array({Json{{"type", "Ramp_Rotation"}}});
        node["children"] = Json::array({Json{
            {"name", "Deck"}, {"components", Json::array({mesh("wedge", {8, 2.5f, 14}, "RampDeck")})}}});
    } else if (kind == "ship" || kind == "parachute") {
        node["components"] = Json::array({Json{{"type", "SpaceShip_revolve"},
                                               {"oBJECT_TYPE", kind == "ship" ? "SpaceShip" : "Parachute"},
                                               {"speed", speed}}});
        Json kids = Json::array();
        if (kind == "ship") {
            kids.push_back(Json{{"name", "Hull"},
                                {"components", Json::array({mesh("sphere", {6, 6, 6}, "SpinnerSteel")})}});
            kids.push_back(Json{{"name", "Wing"},
                                {"components", Json::array({mesh("box", {16, 0.4f, 2.5f}, "SpinnerRed")})}});
        } else {
            kids.push_back(Json{{"name", "Canopy"},
                                {"position", Json::array({0, 4, 0})},
                                {"components", Json::array({mesh("cone", {9, 3, 9}, "SpinnerRed")})}});
            kids.push_back(Json{{"name", "Crate"},
                                {"components", Json::array({mesh("box", {1.6f, 1.6f, 1.6f}, "CrateWood")})}});
        }
        node["children"] = kids;
    } else {
        return fail(where, "\"spinner\" is \"ramp\", \"ship\" or \"parachute\"");
    }
    props.push_back(node);
    return true;
}

bool Builder::arrows(const Json& p, const std::string& where, Vec3 base, const Json& rot) {
    Vec3 f = forwardOf(heading);
    float len;
    // The value of "arrows" is itself the strip's length, hence the same word as both group and
    // field.
    if (!field(p, "arrows", "arrows", len, where)) return false;
    std::string n = fmt::format("Arrows {}", ++arrowCount);
    // The box is centred on its node, so moving it half its length ahead makes the strip begin at
    // base. Raised 0.03 with a thickness of 0.04, it clears the deck's top face by 0.01.
    props.push_back(
        Json{{"name", n},
             {"position", vec(base + f * (len / 2) + Vec3{0, 0.03f, 0})},
             {"rotation", rot},
             {"components", Json::array({Json{{"type", "MeshRenderer"},
                                              {"mesh", "box"},
                                              {"meshSize", Json::array({2.4f, 0.04f, len})},
                                              {"sharedMaterial", "ArrowStrip"},
                                              {"castShadows", false}},
                                         Json{{"type", "Offset_Handler"}, {"scrollSpeed", -0.6f}}})}});
    return true;
}

// Handles crates and drums alike: the presence of a "drum" key decides, whatever its value, and
// anything else becomes a crate.
bool Builder::breakable(const Json& p, const std::string& where, Vec3 base, Vec3 r, const Json& rot) {
    float offset = 0;
    bool drum = p.contains("drum");
    if (!sideways(p, 0, offset, where)) return false;
    Vec3 c = base + r * offset;
    Vec3 size = drum ? Vec3{1.4f, 1.8f, 1.4f} : Vec3{1.8f, 1.8f, 1.8f};
    Json pieces = Json::array(), gfx = Json::array();
    // The index places the four pieces: i % 2 picks the x side, and the whole-number i / 2 picks
    // both the height and the z side. Piece 1 is at (-0.5, 0.4, -0.4) and piece 4 at (0.5, 0.7,
    // 0.4).
    for (int i = 0; i < 4; ++i) {
        std::string pn = fmt::format("Piece {}", i + 1);
        pieces.push_back(
            Json{{"name", pn},
                 {"position",
                  Json::array({(i % 2 ? 0.5f : -0.5f), 0.4f + 0.3f * (i / 2), (i / 2 ? 0.4f : -0.4f)})},
                 {"rotation", Json::array({15 * i, 30 * i, 0})},
                 {"components",
                  Json::array({mesh("box", {0.7f, 0.25f, 0.7f}, drum ? "DrumBlue" : "CrateWood")})}});
        // Relative to Broken, whose FlickerEffect holds the list, not to the crate above it.
        gfx.push_back("./" + pn);
    }
    Json broken{{"name", "Broken"},
                {"active", false},
                {"components", Json::array({Json{{"type", "FlickerEffect"},
                                                 {"destructionType", "By_Fade"},
                                                 {"pauzeBeforeStart", 0.8f},
                                                 {"Duration", 1.2f},
                                                 {"DestroyOnFinish", true},
                                                 {"GFX", gfx}}})},
                {"children", pieces}};
    // Crates and drums share one counter, so a crate followed by a drum gives "Crate 1" and "Drum
    // 2".
    std::string n = fmt::format("{} {}", drum ? "Drum" : "Crate", ++crateCount);
    // The trigger is 0.4 larger than the body in each direction, so it reaches 0.2 past every face
    // and is entered before the visible shape is touched.
    props.push_back(
        Json{{"name", n},
             {"position", vec(c + Vec3{0, size.y / 2, 0})},
             {"rotation", rot},
             {"components",
              Json::array({trigger(size + Vec3{0.4f, 0.4f, 0.4f}),
                           drum ? mesh("cylinder", size, "DrumBlue") : mesh("box", size, "CrateWood"),
                           Json{{"type", "BreakableObject"},
                                {"obstacleType", drum ? "Drum" : "Crate"},
                                {"hitSFX", drum ? "prop_hit_metal" : "prop_hit_crate"},
                                {"destroyedGO", "./Broken"},
                                {"destroyOnHit", true}}})},
             {"children", Json::array({broken})}});
    // The lane is the prop's own offset, so it leads into the crate instead of round it.
    lanes.push_back({c, offset});
    return true;
}

// Builds a barrel with an inactive Blast child that BarrelFuse names by path, then looks for a
// lane outside the blast.
bool Builder::barrel(const Json& p, const std::string& where, Vec3 base, Vec3 r, const Json& rot) {
    float offset = 0;
    float radius;
    if (!sideways(p, 2.5f, offset, where)) return false;
    if (!field(p, "barrel", "radius", radius, where)) return false;
    Vec3 c = base + r * offset;
    props.push_back(Json{
        {"name", fmt::format("Barrel {}", ++barrelCount)},
        {"position", vec(c + Vec3{0, 0.9f, 0})},
        {"rotation", rot},
        {"components",
         Json::array({trigger({1.6f, 1.8f, 1.6f}), mesh("cylinder", {1.2f, 1.8f, 1.2f}, "BarrelRed"),
                      Json{{"type", "BarrelFuse"}, {"blast", "./Blast"}}})},
        {"children", Json::array({Json{{"name", "Blast"},
                                       {"active", false},
                                       {"components", Json::array({Json{{"type", "barelExplosion"},
                                                                        {"damage_radius", radius},
                                                                        {"ref_explos", "barrel_blast"}},
                                                                   Json{{"type", "AudioSource"}},
                                                                   Json{{"type", "ParticleSystem"},
                                                                        {"preset", "explosion"}}})}}})}});
    // The lane aims for 1.5 beyond the blast on the far side of the centre: radius 5 at offset 2.5
    // gives a distance of 6.5 and lane -4.
    float keep = radius + 1.5f;
    float lane = offset > 0 ? offset - keep : offset + keep;
    lane = std::clamp(lane, -(width / 2 - 1.5f), width / 2 - 1.5f);
    // Compared with radius, not keep, so the clamp may use up the margin but not enter the blast.
    // On width 12 with offset 2.5 the lane stops at -4.5, 7 away: radius 6.5 passes with 0.5 to
    // spare, and radius 8 fails.
    if (std::fabs(lane - offset) < radius)
        return fail(
            where,
            fmt::format("no room beside the barrel: its blast ({} m) covers the whole deck here", radius));
    lanes.push_back({c, lane});
    return true;
}

} // namespace level::detail
