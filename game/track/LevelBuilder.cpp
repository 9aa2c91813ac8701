#include "track/LevelBuilder.h"

#include "track/LevelFields.h"

#include <engine/math/math.h>
#include <engine/scene/data_file.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace level {

using engine::Quat;
using engine::Vec3;

namespace {

constexpr float kDeckThickness = 1.0f;
constexpr float kCarRideHeight = 0.7f; // the car's origin above the deck it stands on
constexpr float kRouteSpacing = 4.0f;  // metres between racing-line points

// What a level may ask for. Generous for any track a person would build, small enough that
// no single number can make the builder allocate gigabytes or physics work with huge bodies.
constexpr Range kPieceLength{0.5, 2000}; // straights, landings (m)
constexpr Range kRise{-300, 300};        // height change of a piece (m)
constexpr Range kTurnAngle{-180, 180};   // degrees
constexpr Range kRadius{1, 2000};        // m (and at least the track width)
constexpr Range kRampLength{1, 200}, kRampHeight{0.1, 100};
constexpr Range kArcDistance{1, 1000}, kArcApex{0, 300};
constexpr Range kFlightSpeed{1, 200}; // m/s along the flight path
constexpr Range kSpeedKmh{5, 400};
constexpr Range kGap{0, 1000};
constexpr Range kWidth{4, 60};
constexpr Range kCoordinate{-100000, 100000};
constexpr Range kHeading{-360, 360};
constexpr Range kAt{-2000, 2000}, kOffset{-200, 200};
constexpr Range kHintSeconds{0.1, 60};
constexpr Range kNitroZone{0, 10000};
constexpr Range kLevelNumber{1, 999}, kCountdown{1, 3600}, kReward{0, 1000000};
constexpr size_t kMaxPieces = 2000;
constexpr size_t kMaxArcs = 32;
constexpr size_t kMaxRoutePoints = 40000;
constexpr size_t kMaxHintBytes = 400;

Json vec(Vec3 v) {
    return Json::array({v.x, v.y, v.z});
}
Vec3 forwardOf(float headingDeg) {
    float h = headingDeg * engine::kDegToRad;
    return {std::sin(h), 0, std::cos(h)};
}
Vec3 rightOf(float headingDeg) {
    float h = headingDeg * engine::kDegToRad;
    return {std::cos(h), 0, -std::sin(h)};
}

// Everything a level is made of, gathered while walking the track.
struct Builder {
    Json description;
    std::string error;

    // The cursor: centre of the deck's top surface where the next piece starts.
    Vec3 pos;
    float heading = 0;
    float width = 12;
    float cruiseKmh = 95;

    Json track = Json::array(), props = Json::array(), checkpoints = Json::array(), ramps = Json::array(),
         hints = Json::array(), startPoints = Json::array(), catchVolumes = Json::array(),
         scenery = Json::array();
    Json finish;
    int pieceCount = 0, checkpointCount = 0, rampCount = 0, hintCount = 0, pickupCount = 0;
    bool rampBeforeCheckpoint = false; // the first jump comes before the first checkpoint
    std::vector<Vec3> route;
    std::vector<float> routeSpeeds;
    std::vector<bool> routeNitro;
    float pendingSpeedKmh = -1;
    float nitroZoneLeft = 0;
    float minY = 1e9f;
    bool hasFinish = false;
    Vec3 startPos;
    float startHeading = 0;
    std::string deckMaterial = "TrackDeck";
    std::string islandColour = "#FFFFFF";

    // Where the racing line keeps to one side (round an obstacle, onto a crate) and where
    // the car must stop; both are applied to the route once it is complete.
    struct Lane {
        Vec3 at;
        float offset; // metres to the right of the centre line
    };
    struct Stop {
        Vec3 at;
        int kind; // AutopilotStop
    };
    std::vector<Lane> lanes;
    std::vector<Stop> stops;
    int obstacleCount = 0, ringCount = 0, spinnerCount = 0, arrowCount = 0, crateCount = 0, barrelCount = 0,
        passengerCount = 0, dropOffCount = 0, loopCount = 0;
    int trafficCount = 0, pedestrianCount = 0, turretCount = 0, launcherCount = 0;
    bool hasParking = false;
    int levelNumber = 1, reward = 0;
    float countdownSeconds = 0;
    std::string sky;

    bool fail(const std::string& where, const std::string& what) {
        error = where + ": " + what;
        return false;
    }

    bool fail(const FieldReader& r) {
        error = r.error();
        return false;
    }

    void addRoutePoint(Vec3 p, float speedKmh) {
        route.push_back(p + Vec3{0, kCarRideHeight, 0});
        routeSpeeds.push_back(pendingSpeedKmh > 0 ? std::min(pendingSpeedKmh, speedKmh) : speedKmh);
        routeNitro.push_back(nitroZoneLeft > 0);
        minY = std::min(minY, p.y);
    }

    // Route points along a straight stretch from a to b (a excluded).
    void routeAlong(Vec3 a, Vec3 b, float speedKmh) {
        float len = (b - a).length();
        int n = std::max(1, int(std::ceil(len / kRouteSpacing)));
        for (int i = 1; i <= n; ++i) {
            addRoutePoint(engine::lerp(a, b, float(i) / n), speedKmh);
            nitroZoneLeft -= len / n;
        }
    }

    Json deck(const std::string& name, Vec3 topStart, Vec3 topEnd, float w, const char* material) {
        Vec3 d = topEnd - topStart;
        float len = d.length();
        float yaw = std::atan2(d.x, d.z) * engine::kRadToDeg;
        float horiz = std::sqrt(d.x * d.x + d.z * d.z);
        float pitch = -std::atan2(d.y, horiz) * engine::kRadToDeg;
        Quat q = Quat::euler(pitch, yaw, 0);
        Vec3 centre = (topStart + topEnd) * 0.5f - (q * Vec3::up()) * (kDeckThickness / 2);
        Vec3 size{w, kDeckThickness, len};
        return Json{
            {"name", name},
            {"position", vec(centre)},
            {"rotation", Json::array({pitch, yaw, 0})},
            {"components",
             Json::array({Json{{"type", "MeshRenderer"},
                               {"mesh", "box"},
                               {"meshSize", vec(size)},
                               {"sharedMaterial", material},
                               {"textureTiling", Json::array({1, std::max(1.0f, std::round(len / 12))})}},
                          Json{{"type", "BoxCollider"}, {"size", vec(size)}}})},
            {"children", edges(size, material == std::string("RampDeck"))}};
    }

    // Red and white curbs along both edges of a deck (drawn only: the deck carries the collider).
    Json edges(Vec3 size, bool ramp) {
        Json kids = Json::array();
        for (int side : {-1, 1}) {
            kids.push_back(
                Json{{"name", side < 0 ? "Left Edge" : "Right Edge"},
                     {"position", Json::array({side * (size.x / 2 - 0.25f), kDeckThickness / 2 + 0.08f, 0})},
                     {"components",
                      Json::array({Json{{"type", "MeshRenderer"},
                                        {"mesh", "box"},
                                        {"meshSize", Json::array({0.5f, 0.16f, size.z})},
                                        {"sharedMaterial", ramp ? "RampEdge" : "TrackEdge"},
                                        {"textureTiling",
                                         Json::array({1, std::max(1.0f, std::round(size.z / 2.4f))})}}})}});
        }
        return kids;
    }

    bool straight(const Json& p, const std::string& where) {
        FieldReader r(p, where);
        float len = 0, rise = 0, speed = 0;
        if (p["straight"].is_number() && p["straight"].get<double>() <= 0)
            return fail(where, "\"straight\" needs a length above 0");
        if (!r.number("straight", kPieceLength, len) || !r.number("rise", kRise, rise, 0) ||
            !r.number("speed", kSpeedKmh, speed, cruiseKmh))
            return fail(r);
        Vec3 end = pos + forwardOf(heading) * len + Vec3{0, rise, 0};
        track.push_back(deck(fmt::format("Piece {}", ++pieceCount), pos, end, width, deckMaterial.c_str()));
        routeAlong(pos, end, speed);
        pos = end;
        return true;
    }

    bool turn(const Json& p, const std::string& where) {
        FieldReader r(p, where);
        float angle = 0, radius = 0, speed = 0;
        if (!r.number("turn", kTurnAngle, angle) || !r.number("radius", kRadius, radius, 40)) return fail(r);
        if (angle == 0) return fail(where, "\"turn\" takes an angle between -180 and 180 degrees");
        if (radius < width)
            return fail(where, fmt::format("\"radius\" must be at least the track width ({})", width));
        int n = std::max(2, int(std::ceil(std::fabs(angle) / 7.5f)));
        float step = angle / n;
        // A comfortable cornering speed for the radius (about 0.75 g of grip).
        float cornerKmh = std::min(cruiseKmh, std::sqrt(0.75f * 9.81f * radius) * 3.6f);
        if (!r.number("speed", kSpeedKmh, speed, cornerKmh)) return fail(r);
        for (int i = 0; i < n; ++i) {
            float mid = heading + step / 2;
            float chord = 2 * radius * std::sin(std::fabs(step) * engine::kDegToRad / 2);
            Vec3 end = pos + forwardOf(mid) * chord;
            // Lengthened so the outer edges of neighbouring segments meet.
            float extra = width * std::fabs(step) * engine::kDegToRad / 2 + 0.3f;
            Vec3 f = forwardOf(mid);
            track.push_back(deck(fmt::format("Piece {}", ++pieceCount), pos - f * (extra / 2),
                                 end + f * (extra / 2), width, deckMaterial.c_str()));
            routeAlong(pos, end, speed);
            pos = end;
            heading += step;
        }
        return true;
    }

    bool ramp(const Json& p, const std::string& where) {
        const Json& r = p["ramp"];
        if (!r.is_object()) return fail(where, "\"ramp\" is {\"length\": metres, \"height\": metres}");
        FieldReader rr(r, where + ".ramp"), pr(p, where);
        float len = 0, height = 0, approachKmh = 0, flightSpeed = 0, landing = 0;
        if (!rr.number("length", kRampLength, len, 14) || !rr.number("height", kRampHeight, height, 3.5f))
            return fail(rr);
        if (!p.contains("arcs") || !p["arcs"].is_array() || p["arcs"].empty())
            return fail(where, "a ramp needs \"arcs\": [{\"distance\": m, \"apex\": m, \"rise\": m}, ...]");
        if (p["arcs"].size() > kMaxArcs)
            return fail(where, fmt::format("a ramp has at most {} arcs", kMaxArcs));
        if (!pr.number("approach", kSpeedKmh, approachKmh, 70) ||
            !pr.number("speed", kFlightSpeed, flightSpeed, 26) ||
            !pr.number("landing", kPieceLength, landing, 30))
            return fail(pr);
        ++rampCount;
        if (rampCount == 1 && checkpointCount == 0) rampBeforeCheckpoint = true;
        std::string name = fmt::format("Ramp {}", rampCount);
        Vec3 f = forwardOf(heading);
        Vec3 lip = pos + f * len + Vec3{0, height, 0};

        Json children = Json::array();
        children.push_back(deck("Deck", pos, lip, width, "RampDeck"));
        routeAlong(pos, lip, approachKmh);
        // The jump trigger covers the upper part of the ramp; the flight starts where the car leaves it.
        Vec3 tStart = pos + f * (len * 0.45f) + Vec3{0, height * 0.45f, 0};
        Vec3 tMid = (tStart + lip) * 0.5f + Vec3{0, 2.0f, 0};
        float tLen = (lip - tStart).length();
        float yaw = heading;
        children.push_back(Json{{"name", "Jump Trigger"},
                                {"position", vec(tMid)},
                                {"rotation", Json::array({0, yaw, 0})},
                                {"components", Json::array({Json{{"type", "BoxCollider"},
                                                                 {"isTrigger", true},
                                                                 {"size", Json::array({width, 4.0f, tLen})}},
                                                            Json{{"type", "JumpControl"},
                                                                 {"JumpStartpos", "../Flight/Markers/P01"},
                                                                 {"Parabola", "../Flight"},
                                                                 {"LandingPos", "../Landing View"},
                                                                 {"JumpView", "../Jump View"}}})}});
        // Flight markers: P01 at the lip (moved to the car at launch), then apex and end of each arc.
        Json markers = Json::array();
        int marker = 0;
        auto addMarker = [&](Vec3 at) {
            markers.push_back(Json{{"name", fmt::format("P{:02}", ++marker)}, {"position", vec(at)}});
        };
        Vec3 a = lip + Vec3{0, kCarRideHeight, 0};
        addMarker(a);
        for (size_t i = 0; i < p["arcs"].size(); ++i) {
            const Json& arc = p["arcs"][i];
            if (!arc.is_object())
                return fail(where, fmt::format("arc {} is {{\"distance\": m, \"apex\": m, \"rise\": m}}", i));
            if (!arc.contains("distance") ||
                (arc["distance"].is_number() && arc["distance"].get<double>() <= 0))
                return fail(where, fmt::format("arc {} needs a \"distance\" above 0", i));
            FieldReader ar(arc, fmt::format("{}.arcs[{}]", where, i));
            float dist = 0, apex = 0, rise = 0;
            if (!ar.number("distance", kArcDistance, dist) || !ar.number("apex", kArcApex, apex, 6) ||
                !ar.number("rise", kRise, rise, 0))
                return fail(ar);
            Vec3 c = a + f * dist + Vec3{0, rise, 0};
            Vec3 b = (a + c) * 0.5f + Vec3{0, apex, 0};
            addMarker(b);
            addMarker(c);
            // A stepping stone under an intermediate touch point, so the chain reads as hops.
            if (i + 1 < p["arcs"].size())
                children.push_back(Json{{"name", fmt::format("Stone {}", i + 1)},
                                        {"position", vec(c - Vec3{0, kCarRideHeight + 0.5f, 0})},
                                        {"rotation", Json::array({0, yaw, 0})},
                                        {"components", Json::array({Json{{"type", "MeshRenderer"},
                                                                         {"mesh", "cylinder"},
                                                                         {"meshSize", Json::array({7, 1, 7})},
                                                                         {"sharedMaterial", "Stone"}}})}});
            // The racing line follows the arc so the autopilot knows where the car will be.
            for (int s = 1; s <= 8; ++s) {
                float t = s / 8.0f;
                Vec3 q = engine::lerp(a, c, t) + Vec3{0, apex * 4 * t * (1 - t), 0};
                route.push_back(q);
                routeSpeeds.push_back(approachKmh);
                routeNitro.push_back(false);
            }
            a = c;
        }
        children.push_back(
            Json{{"name", "Flight"},
                 {"components", Json::array({Json{{"type", "ParabolaController"},
                                                  {"Speed", flightSpeed},
                                                  {"speedCurve", "linear"},
                                                  {"ParabolaRoot", "./Markers"},
                                                  {"Autostart", false},
                                                  {"Animation", false}}})},
                 {"children", Json::array({Json{{"name", "Markers"}, {"children", markers}}})}});
        // Where the fixed camera glides after the landing: beside and above the landing deck.
        Vec3 land = a - Vec3{0, kCarRideHeight, 0};
        Vec3 view = land + rightOf(heading) * 14 + Vec3{0, 7, 0} - f * 6;
        Vec3 look = land + f * 12;
        Quat lookRot = Quat::lookRotation(look - view);
        children.push_back(Json{
            {"name", "Landing View"}, {"position", vec(view)}, {"rotation", vec(lookRot.eulerAngles())}});
        // Where the fixed camera films the flight: off to the side of its first third, a
        // little above the lip, far enough out for the whole arc to stay in view.
        Vec3 flightSpan = land - lip;
        float reach = std::max(10.0f, Vec3{flightSpan.x, 0, flightSpan.z}.length());
        Vec3 jumpView = lip + flightSpan * 0.35f + rightOf(heading) * (10 + reach * 0.22f) + Vec3{0, 5, 0};
        children.push_back(
            Json{{"name", "Jump View"},
                 {"position", vec(jumpView)},
                 {"rotation", vec(Quat::lookRotation(lip + flightSpan * 0.5f - jumpView).eulerAngles())}});
        if (p.contains("loop") && !stuntLoop(p["loop"], where, children, pos + f * (len * 0.1f), lip, a))
            return false;
        ramps.push_back(Json{{"name", name}, {"children", children}});

        // The landing deck starts under the end of the arc.
        Vec3 deckStart = land - f * 10;
        Vec3 deckEnd = land + f * landing;
        track.push_back(
            deck(fmt::format("Piece {}", ++pieceCount), deckStart, deckEnd, width, deckMaterial.c_str()));
        routeAlong(a, deckEnd, cruiseKmh);
        pos = deckEnd;
        return true;
    }

    Json prefab(const std::string& prefabName, const std::string& name, Vec3 at, float yaw,
                Json set = Json()) {
        Json n{{"prefab", prefabName},
               {"name", name},
               {"position", vec(at)},
               {"rotation", Json::array({0, yaw, 0})}};
        if (!set.is_null()) n["set"] = std::move(set);
        return n;
    }

    // Where an item stands: `at` metres ahead of the cursor and `offset` to the right.
    bool itemPos(const Json& p, const std::string& where, Vec3& out) {
        FieldReader r(p, where);
        float at = 0, offset = 0;
        if (!r.number("at", kAt, at, 0) || !r.number("offset", kOffset, offset, 0)) return fail(r);
        out = pos + forwardOf(heading) * at + rightOf(heading) * offset;
        return true;
    }

    // False with an empty error when `p` is no item at all.
    bool item(const Json& p, const std::string& where) {
        FieldReader r(p, where);
        Vec3 at;
        bool placed =
            p.contains("checkpoint") || p.contains("nitro") || p.contains("hint") || p.contains("finish");
        if (placed && !itemPos(p, where, at)) return false;
        if (p.contains("checkpoint")) {
            ++checkpointCount;
            checkpoints.push_back(
                prefab("CheckpointGate", fmt::format("Checkpoint {}", checkpointCount), at, heading,
                       Json{{"Trigger", {{"PositionSaver", {{"positionNum", checkpointCount}}}}}}));
            // Its restart point: on the deck just past the gate, facing along the track.
            Vec3 start = at + forwardOf(heading) * 4 + Vec3{0, kCarRideHeight, 0};
            startPoints.push_back(Json{{"name", fmt::format("Start {}", checkpointCount)},
                                       {"position", vec(start)},
                                       {"rotation", Json::array({0, heading, 0})}});
        } else if (p.contains("nitro")) {
            ++pickupCount;
            props.push_back(
                prefab("NitroPickup", fmt::format("Nitro {}", pickupCount), at + Vec3{0, 1.4f, 0}, heading));
        } else if (p.contains("hint")) {
            if (!p["hint"].is_string()) return fail(where, "\"hint\" is the text the hint shows");
            std::string text;
            float seconds = 0;
            if (!r.text("hint", text, kMaxHintBytes) || !r.number("seconds", kHintSeconds, seconds, 2.5f))
                return fail(r);
            ++hintCount;
            hints.push_back(
                prefab("TutorialHint", fmt::format("Hint {}", hintCount), at, heading,
                       Json{{".", {{"TrutorialTrigger", {{"hint", text}, {"tutorialTime", seconds}}}}}}));
        } else if (p.contains("finish")) {
            if (hasFinish) return fail(where, "a level has one finish");
            hasFinish = true;
            finish = prefab("FinishGate", "Finish", at, heading);
        } else if (p.contains("nitroZone")) {
            if (!r.number("nitroZone", kNitroZone, nitroZoneLeft)) return fail(r);
        } else if (isTrackProp(p)) {
            return trackProp(p, where);
        } else if (p.contains("speed")) {
            if (!r.number("speed", kSpeedKmh, pendingSpeedKmh)) return fail(r);
        } else {
            return false;
        }
        return true;
    }

    // ---- the level's look: deck material and island colour
    bool look(const Json& d) {
        if (d.contains("deck")) {
            if (!d["deck"].is_string() || d["deck"].get<std::string>().empty())
                return fail("level", "\"deck\" names a deck material (e.g. \"TrackDeckMint\")");
            deckMaterial = d["deck"].get<std::string>();
        }
        if (d.contains("islands")) {
            const Json& c = d["islands"];
            if (!c.is_string() || c.get<std::string>().size() != 7 || c.get<std::string>()[0] != '#')
                return fail("level", "\"islands\" is a colour \"#RRGGBB\"");
            islandColour = c.get<std::string>();
        }
        return true;
    }

    static Json mesh(const char* kind, Vec3 size, const char* material) {
        return Json{
            {"type", "MeshRenderer"}, {"mesh", kind}, {"meshSize", vec(size)}, {"sharedMaterial", material}};
    }
    static Json trigger(Vec3 size) {
        return Json{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", vec(size)}};
    }

    // A number that must lie within [lo, hi]; a missing key takes the fallback.
    bool ranged(const Json& j, const char* key, float lo, float hi, float fallback, float& out,
                const std::string& where) {
        FieldReader r(j, where);
        if (!r.number(key, {lo, hi}, out, fallback)) return fail(r);
        return true;
    }

    // The sideways place of an item, checked against the deck.
    bool sideways(const Json& p, float fallback, float& out, const std::string& where) {
        float half = width / 2 - 0.5f;
        return ranged(p, "offset", -half, half, fallback, out, where);
    }

    static bool isTrackProp(const Json& p) {
        for (const char* k : {"obstacle", "ring", "spinner", "arrows", "crate", "drum", "barrel", "passenger",
                              "dropoff", "parking", "traffic", "pedestrian", "turret", "launcher"})
            if (p.contains(k)) return true;
        return false;
    }

    bool trackProp(const Json& p, const std::string& where) {
        float at = 0, offset = 0;
        if (!ranged(p, "at", 0, 500, 0, at, where)) return false;
        Vec3 f = forwardOf(heading), r = rightOf(heading);
        Vec3 base = pos + f * at;
        Json rot = Json::array({0, heading, 0});
        if (p.contains("obstacle")) {
            // A block or a rolling tyre on one side: hitting it knocks the car away.
            std::string kind = p["obstacle"].is_string() ? p["obstacle"].get<std::string>() : "";
            if (kind != "block" && kind != "tyre")
                return fail(where, "\"obstacle\" is \"block\" or \"tyre\"");
            if (!sideways(p, 3, offset, where)) return false;
            Vec3 c = base + r * offset;
            Json node{{"name", fmt::format("Obstacle {}", ++obstacleCount)},
                      {"tag", "Obstacle"},
                      {"rotation", rot}};
            if (kind == "block") {
                node["position"] = vec(c + Vec3{0, 1.1f, 0});
                node["components"] = Json::array(
                    {trigger({3.2f, 2.2f, 2.2f}), mesh("box", {3.2f, 2.2f, 2.2f}, "ObstacleBlock")});
            } else {
                float speed;
                if (!ranged(p, "spin", -30, 30, 6, speed, where)) return false;
                node["position"] = vec(c + Vec3{0, 1.6f, 0});
                node["components"] = Json::array(
                    {trigger({1.4f, 3.2f, 3.2f}),
                     Json{{"type", "SpaceShip_revolve"}, {"oBJECT_TYPE", "Tyre"}, {"speed", speed}}});
                // The torus's axis (its z) turned across the track: the tyre rolls in place.
                node["children"] = Json::array(
                    {Json{{"name", "Tyre"},
                          {"rotation", Json::array({0, 90, 0})},
                          {"components", Json::array({mesh("torus", {3.2f, 1, 1.2f}, "ObstacleTyre")})}}});
            }
            props.push_back(node);
            lanes.push_back({c, offset > 0 ? offset - 6.0f : offset + 6.0f});
        } else if (p.contains("ring")) {
            // Two gold hoops round the deck, turning together; the car drives through them.
            float speed;
            if (!ranged(p, "spin", -20, 20, 1.5f, speed, where)) return false;
            std::string n = fmt::format("Ring {}", ++ringCount);
            float rad = width / 2 + 2.5f;
            // Each hoop stands across the deck and turns about the track's axis; the studs on
            // it show the turn.
            auto hoop = [&](const char* name, float size, float roll, const char* studs) {
                Json kids = Json::array();
                for (int k = 0; k < 4; ++k) {
                    float a = (roll + 90.0f * k) * engine::kDegToRad;
                    kids.push_back(
                        Json{{"name", fmt::format("Stud {}", k + 1)},
                             {"position", Json::array({std::cos(a) * size, 0, std::sin(a) * size})},
                             {"components", Json::array({mesh("sphere", {1.6f, 1.6f, 1.6f}, studs)})}});
                }
                // The torus lies across its own z axis: a band turned a quarter about x stands
                // it across the hoop's y, the axis it turns about.
                kids.push_back(
                    Json{{"name", "Band"},
                         {"rotation", Json::array({90, 0, 0})},
                         {"components", Json::array({mesh("torus", {size * 2, 1, 0.9f}, "RingGold")})}});
                return Json{{"name", name}, {"rotation", Json::array({90, 0, 0})}, {"children", kids}};
            };
            props.push_back(Json{{"name", n},
                                 {"position", vec(base + Vec3{0, rad * 0.8f, 0})},
                                 {"rotation", rot},
                                 {"components", Json::array({Json{{"type", "Circle_Obstacle"},
                                                                  {"speed", speed},
                                                                  {"circle_1", "./Outer"},
                                                                  {"circle_2", "./Inner"}}})},
                                 {"children", Json::array({hoop("Outer", rad + 1.2f, 0, "SpinnerRed"),
                                                           hoop("Inner", rad, 45, "NitroCanister")})}});
        } else if (p.contains("spinner")) {
            // Scenery that turns beside the track: a rotating ramp, a spinning ship or a parachute.
            std::string kind = p["spinner"].is_string() ? p["spinner"].get<std::string>() : "";
            float speed, side;
            if (!ranged(p, "spin", -30, 30, 1, speed, where)) return false;
            if (!ranged(p, "offset", -200, 200, 30, side, where)) return false;
            if (std::fabs(side) < width / 2 + 6)
                return fail(where,
                            "a spinner stands beside the deck: |\"offset\"| at least half the width + 6");
            Json node{{"name", fmt::format("Spinner {}", ++spinnerCount)},
                      {"position", vec(base + r * side + Vec3{0, 4, 0})},
                      {"rotation", rot}};
            if (kind == "ramp") {
                node["components"] = Json::array({Json{{"type", "Ramp_Rotation"}}});
                node["children"] = Json::array(
                    {Json{{"name", "Deck"},
                          {"components", Json::array({mesh("wedge", {8, 2.5f, 14}, "RampDeck")})}}});
            } else if (kind == "ship" || kind == "parachute") {
                node["components"] =
                    Json::array({Json{{"type", "SpaceShip_revolve"},
                                      {"oBJECT_TYPE", kind == "ship" ? "SpaceShip" : "Parachute"},
                                      {"speed", speed}}});
                Json kids = Json::array();
                if (kind == "ship") {
                    kids.push_back(
                        Json{{"name", "Hull"},
                             {"components", Json::array({mesh("sphere", {6, 6, 6}, "SpinnerSteel")})}});
                    kids.push_back(
                        Json{{"name", "Wing"},
                             {"components", Json::array({mesh("box", {16, 0.4f, 2.5f}, "SpinnerRed")})}});
                } else {
                    kids.push_back(
                        Json{{"name", "Canopy"},
                             {"position", Json::array({0, 4, 0})},
                             {"components", Json::array({mesh("cone", {9, 3, 9}, "SpinnerRed")})}});
                    kids.push_back(
                        Json{{"name", "Crate"},
                             {"components", Json::array({mesh("box", {1.6f, 1.6f, 1.6f}, "CrateWood")})}});
                }
                node["children"] = kids;
            } else {
                return fail(where, "\"spinner\" is \"ramp\", \"ship\" or \"parachute\"");
            }
            props.push_back(node);
        } else if (p.contains("arrows")) {
            // A strip of scrolling arrows along the middle of the deck.
            float len;
            if (!ranged(p, "arrows", 4, 200, 30, len, where)) return false;
            std::string n = fmt::format("Arrows {}", ++arrowCount);
            props.push_back(Json{
                {"name", n},
                {"position", vec(base + f * (len / 2) + Vec3{0, 0.03f, 0})},
                {"rotation", rot},
                {"components", Json::array({Json{{"type", "MeshRenderer"},
                                                 {"mesh", "box"},
                                                 {"meshSize", Json::array({2.4f, 0.04f, len})},
                                                 {"sharedMaterial", "ArrowStrip"},
                                                 {"castShadows", false}},
                                            Json{{"type", "Offset_Handler"}, {"scrollSpeed", -0.6f}}})}});
        } else if (p.contains("crate") || p.contains("drum")) {
            // A prop that breaks when the car drives into it and pays coins.
            bool drum = p.contains("drum");
            if (!sideways(p, 0, offset, where)) return false;
            Vec3 c = base + r * offset;
            Vec3 size = drum ? Vec3{1.4f, 1.8f, 1.4f} : Vec3{1.8f, 1.8f, 1.8f};
            Json pieces = Json::array(), gfx = Json::array();
            for (int i = 0; i < 4; ++i) {
                std::string pn = fmt::format("Piece {}", i + 1);
                pieces.push_back(Json{
                    {"name", pn},
                    {"position",
                     Json::array({(i % 2 ? 0.5f : -0.5f), 0.4f + 0.3f * (i / 2), (i / 2 ? 0.4f : -0.4f)})},
                    {"rotation", Json::array({15 * i, 30 * i, 0})},
                    {"components",
                     Json::array({mesh("box", {0.7f, 0.25f, 0.7f}, drum ? "DrumBlue" : "CrateWood")})}});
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
            std::string n = fmt::format("{} {}", drum ? "Drum" : "Crate", ++crateCount);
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
            lanes.push_back({c, offset});
        } else if (p.contains("barrel")) {
            // A red barrel: touched, it blows up and the level is lost.
            float radius;
            if (!sideways(p, 2.5f, offset, where)) return false;
            if (!ranged(p, "radius", 1, 12, 5, radius, where)) return false;
            Vec3 c = base + r * offset;
            props.push_back(Json{
                {"name", fmt::format("Barrel {}", ++barrelCount)},
                {"position", vec(c + Vec3{0, 0.9f, 0})},
                {"rotation", rot},
                {"components",
                 Json::array({trigger({1.6f, 1.8f, 1.6f}), mesh("cylinder", {1.2f, 1.8f, 1.2f}, "BarrelRed"),
                              Json{{"type", "BarrelFuse"}, {"blast", "./Blast"}}})},
                {"children",
                 Json::array({Json{{"name", "Blast"},
                                   {"active", false},
                                   {"components", Json::array({Json{{"type", "barelExplosion"},
                                                                    {"damage_radius", radius},
                                                                    {"ref_explos", "barrel_blast"}},
                                                               Json{{"type", "AudioSource"}},
                                                               Json{{"type", "ParticleSystem"},
                                                                    {"preset", "explosion"}}})}}})}});
            float keep = radius + 1.5f;
            float lane = offset > 0 ? offset - keep : offset + keep;
            lane = std::clamp(lane, -(width / 2 - 1.5f), width / 2 - 1.5f);
            if (std::fabs(lane - offset) < radius)
                return fail(
                    where,
                    fmt::format("no room beside the barrel: its blast ({} m) covers the whole deck here",
                                radius));
            lanes.push_back({c, lane});
        } else if (p.contains("passenger")) {
            return passenger(p, where, base, r, rot);
        } else if (p.contains("dropoff")) {
            return dropOff(p, where, base, r, rot);
        } else if (p.contains("parking")) {
            return parking(p, where, base, r, rot);
        } else if (p.contains("traffic")) {
            return trafficCar(p, where, base, r);
        } else if (p.contains("pedestrian")) {
            return pedestrian(p, where, base, r);
        } else if (p.contains("turret")) {
            return missileTurret(p, where, base, r);
        } else if (p.contains("launcher")) {
            return shellLauncher(p, where, base, r);
        }
        return true;
    }

    // The painted floor of a bay, on the deck under its trigger volume (whose centre is 1.5 m up).
    static Json bayMarking(Vec3 size, const char* material) {
        return Json{{"name", "Bay"},
                    {"position", Json::array({0, -1.47f, 0})},
                    {"components", Json::array({Json{{"type", "MeshRenderer"},
                                                     {"mesh", "box"},
                                                     {"meshSize", vec(size)},
                                                     {"sharedMaterial", material},
                                                     {"castShadows", false}}})}};
    }

    // A passenger at the kerb with a stop bay beside it; its bonus is paid at its drop-off.
    // Keeps the racing line `clear` metres from a mover's lane along `length` metres of deck.
    bool keepClearOf(float offset, float clear, Vec3 base, float length, const std::string& where,
                     const char* what) {
        float lane = offset > 0 ? offset - clear : offset + clear;
        lane = std::clamp(lane, -(width / 2 - 1.5f), width / 2 - 1.5f);
        if (std::fabs(lane - offset) < clear - 0.01f)
            return fail(where,
                        fmt::format("no room beside the {}: move its \"offset\" toward the kerb", what));
        Vec3 f = forwardOf(heading);
        for (float s = 0; s <= length; s += 12)
            lanes.push_back({base + f * s, lane});
        return true;
    }

    // A car driving up and down a lane of the next metres; bumped by the player it stops 5 s.
    bool trafficCar(const Json& p, const std::string& where, Vec3 base, Vec3 r) {
        float length, speed, offset;
        FieldReader fr(p, where);
        if (!fr.number("traffic", {10, 500}, length)) return fail(fr);
        if (!ranged(p, "speed", 1, 30, 8, speed, where) || !sideways(p, -3.5f, offset, where)) return false;
        std::string style = "Pickup";
        if (p.contains("style") && !fr.text("style", style, 32)) return fail(fr);
        static const char* kStyles[] = {"CompactHatch", "MuscleCar", "Pickup",
                                        "SportsCoupe",  "Buggy",     "Supercar"};
        if (std::none_of(std::begin(kStyles), std::end(kStyles), [&](const char* k) { return style == k; }))
            return fail(where,
                        "\"style\" is CompactHatch, MuscleCar, Pickup, SportsCoupe, Buggy or Supercar");
        if (!keepClearOf(offset, 4.5f, base, length, where, "traffic")) return false;
        static const char* kPaints[] = {"CarPaintBlue", "CarPaintGreen", "CarPaintOrange", "CarPaintPurple"};
        int n = ++trafficCount;
        Vec3 f = forwardOf(heading);
        Vec3 a = base + r * offset + Vec3{0, kCarRideHeight, 0}, b = a + f * length;
        Vec3 size{2, 1.4f, 4.2f};
        Json parts = Json::array();
        auto part = [&](const char* name, const std::string& mesh, const char* material, Vec3 at) {
            parts.push_back(Json{{"name", name},
                                 {"position", vec(at)},
                                 {"components", Json::array({Json{{"type", "MeshRenderer"},
                                                                  {"mesh", mesh},
                                                                  {"meshSize", vec(size)},
                                                                  {"sharedMaterial", material}}})}});
        };
        std::string model = "car:" + style;
        part("Body", model + ":body", kPaints[(n - 1) % 4], {});
        part("Trim", model + ":trim", "CarTrim", {});
        part("Glass", model + ":glass", "CarGlass", {});
        Json tyres = Json::array();
        const char* wheels[] = {"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"};
        for (int i = 0; i < 4; ++i) {
            part(wheels[i], model + ":wheel", "Tyre",
                 {i % 2 ? 0.85f : -0.85f, -0.35f, i < 2 ? 1.35f : -1.35f});
            tyres.push_back(fmt::format("./{}", wheels[i]));
        }
        props.push_back(Json{
            {"name", fmt::format("Traffic {}", n)},
            {"tag", "Traffic"},
            {"position", vec(a)},
            {"rotation", Json::array({0, heading, 0})},
            {"components",
             Json::array(
                 {Json{{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}, {"mass", 1200}},
                  Json{{"type", "BoxCollider"}, {"size", vec(size)}},
                  Json{{"type", "PathMover"},
                       {"points", Json::array({vec(a), vec(b)})},
                       {"speed", speed},
                       {"loop", true},
                       {"turnRateDeg", 120}},
                  Json{{"type", "Traffic_AI"}, {"tyres", tyres}}})},
            {"children", parts}});
        return true;
    }

    // Someone strolling along the kerb over the next metres; bumped, they stop 5 s.
    bool pedestrian(const Json& p, const std::string& where, Vec3 base, Vec3 r) {
        float length, speed, offset;
        FieldReader fr(p, where);
        if (!fr.number("pedestrian", {4, 300}, length)) return fail(fr);
        if (!ranged(p, "speed", 0.3f, 4, 1.4f, speed, where) || !sideways(p, width / 2 - 1, offset, where))
            return false;
        if (!keepClearOf(offset, 3, base, length, where, "pedestrian")) return false;
        int n = ++pedestrianCount;
        Vec3 a = base + r * offset, b = a + forwardOf(heading) * length;
        props.push_back(Json{
            {"name", fmt::format("Pedestrian {}", n)},
            {"tag", "Pedestrian"},
            {"position", vec(a)},
            {"rotation", Json::array({0, heading, 0})},
            {"components",
             Json::array({Json{{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}},
                          Json{{"type", "BoxCollider"}, {"size", vec({0.7f, 3.6f, 0.7f})}},
                          Json{{"type", "PathMover"},
                               {"points", Json::array({vec(a), vec(b)})},
                               {"speed", speed},
                               {"loop", true},
                               {"turnRateDeg", 180}},
                          Json{{"type", "Man_AI"}}})},
            {"children",
             Json::array({Json{{"name", "Skin"},
                               {"components", Json::array({Json{{"type", "MeshRenderer"},
                                                                {"mesh", "person"},
                                                                {"sharedMaterial", "PassengerCoat"}}})}}})}});
        return true;
    }

    // A place beside the deck for a shooter, at least 3 m clear of its edge.
    bool besideDeck(const Json& p, float fallback, float& out, const std::string& where) {
        if (!ranged(p, "offset", -80, 80, fallback, out, where)) return false;
        if (std::fabs(out) < width / 2 + 3)
            return fail(where, fmt::format("a shooter stands beside the deck: |\"offset\"| at least {}",
                                           width / 2 + 3));
        return true;
    }

    // A post with a dish on top; the shots leave from the dish.
    static Json shooterLooks(const char* material) {
        return Json::array(
            {Json{{"name", "Post"},
                  {"position", vec({0, -3, 0})},
                  {"components", Json::array({mesh("cylinder", {0.8f, 6, 0.8f}, "SpinnerSteel")})}},
             Json{{"name", "Head"},
                  {"components", Json::array({mesh("sphere", {1.8f, 1.8f, 1.8f}, material)})}}});
    }

    // A tower beside the deck that fires homing missiles at the car while it is in range.
    bool missileTurret(const Json& p, const std::string& where, Vec3 base, Vec3 r) {
        float offset, range, interval, damage, speed;
        if (!besideDeck(p, -14, offset, where) || !ranged(p, "range", 20, 200, 90, range, where) ||
            !ranged(p, "interval", 1, 30, 4, interval, where) ||
            !ranged(p, "damage", 1, 100, 20, damage, where) || !ranged(p, "speed", 10, 80, 32, speed, where))
            return false;
        Json missile{
            {"name", "Missile"},
            {"tag", "EnemyRocket"},
            {"active", false},
            {"components",
             Json::array({Json{{"type", "Rigidbody"}, {"useGravity", false}, {"mass", 5}},
                          Json{{"type", "SphereCollider"}, {"radius", 0.45f}},
                          Json{{"type", "ParticleSystem"}, {"preset", "nitro_flame"}},
                          Json{{"type", "MoverMissile"},
                               {"TargetTag", Json::array({"Player"})},
                               {"Seeker", true},
                               {"Speed", speed},
                               {"SpeedMax", speed * 1.4f},
                               {"SpeedMult", speed * 0.3f},
                               {"Noise", vec({3, 3, 3})},
                               {"Damping", 4},
                               {"DurationLock", 8},
                               {"DistanceLock", int(range + 20)},
                               {"LifeTime", 5}},
                          Json{{"type", "Damage"}, {"Damage", int(damage)}, {"Effect", "./Blast"}}})},
            {"children",
             Json::array(
                 {Json{{"name", "Shape"}, // lying along its flight
                       {"rotation", Json::array({90, 0, 0})},
                       {"components", Json::array({mesh("cylinder", {0.6f, 2, 0.6f}, "SpinnerRed")})}},
                  Json{{"name", "Blast"},
                       {"active", false},
                       {"components",
                        Json::array({Json{{"type", "ParticleSystem"}, {"preset", "explosion"}}})}}})}};
        props.push_back(Json{{"name", fmt::format("Turret {}", ++turretCount)},
                             {"position", vec(base + r * offset + Vec3{0, 3, 0})},
                             {"components", Json::array({Json{{"type", "ShotLauncher"},
                                                              {"shot", "./Missile"},
                                                              {"range", range},
                                                              {"interval", interval}}})},
                             {"children", [&] {
                                  Json c = shooterLooks("SpinnerRed");
                                  c.push_back(missile);
                                  return c;
                              }()}});
        return true;
    }

    // A mortar beside the deck that lobs exploding shells across it while the car is near.
    bool shellLauncher(const Json& p, const std::string& where, Vec3 base, Vec3 r) {
        float offset, land, range, interval, damage, arc;
        if (!besideDeck(p, 16, offset, where) ||
            !ranged(p, "land", -(width / 2 - 0.5f), width / 2 - 0.5f, 0, land, where) ||
            !ranged(p, "range", 20, 200, 80, range, where) ||
            !ranged(p, "interval", 1, 30, 3, interval, where) ||
            !ranged(p, "damage", 1, 100, 15, damage, where) || !ranged(p, "arc", 2, 60, 14, arc, where))
            return false;
        float h = std::fmod(std::fmod(heading, 90) + 90, 90);
        if (h > 0.5f && h < 89.5f)
            return fail(
                where,
                "a launcher lobs along x or z: the track's heading here must be a multiple of 90 degrees");
        // The shell leaves its arc 10 m before the point it aims at and drops from there, so it
        // aims 10 m beyond the place on the deck it should fall on.
        Vec3 from = base + r * offset + Vec3{0, 3, 0};
        Vec3 fall = base + r * land;
        Vec3 across = fall - from;
        across.y = 0;
        Vec3 aim = fall + across.normalized() * 10;
        int n = ++launcherCount;
        Json shell{
            {"name", "Shell"},
            {"tag", "EnemyRocket"},
            {"active", false},
            {"components",
             Json::array(
                 {Json{{"type", "Rigidbody"}, {"isKinematic", true}, {"mass", 8}},
                  Json{{"type", "SphereCollider"}, {"radius", 0.6f}},
                  mesh("sphere", {1.2f, 1.2f, 1.2f}, "BarrelRed"),
                  Json{{"type", "Projectile"}, {"target", "../Aim"}, {"speed", 12}, {"arcHeight", arc}},
                  Json{{"type", "Damage"},
                       {"Damage", int(damage)},
                       {"Explosive", true},
                       {"ExplosionRadius", 4.5f},
                       {"ExplosionForce", 400},
                       {"Effect", "./Blast"}}})},
            {"children", Json::array({Json{{"name", "Blast"},
                                           {"active", false},
                                           {"components", Json::array({Json{{"type", "ParticleSystem"},
                                                                            {"preset", "explosion"}}})}}})}};
        Json children = shooterLooks("BarrelRed");
        children.push_back(shell);
        children.push_back(Json{{"name", "Aim"}, {"position", vec(aim - from)}});
        props.push_back(Json{
            {"name", fmt::format("Launcher {}", n)},
            {"position", vec(from)},
            {"components",
             Json::array({Json{
                 {"type", "ShotLauncher"}, {"shot", "./Shell"}, {"range", range}, {"interval", interval}}})},
            {"children", children}});
        return true;
    }

    bool passenger(const Json& p, const std::string& where, Vec3 base, Vec3 r, const Json& rot) {
        const Json& d = p["passenger"];
        if (!d.is_object()) return fail(where, "\"passenger\" is {\"bonus\": seconds, \"cash\": coins}");
        if (passengerCount > dropOffCount)
            return fail(where, "the previous passenger has no \"dropoff\" yet");
        float bonus, cash, side;
        if (!ranged(d, "bonus", 0, 120, 10, bonus, where) || !ranged(d, "cash", 0, 10000, 50, cash, where))
            return false;
        if (!sideways(p, width / 2 - 1, side, where)) return false;
        if (std::fabs(side) < 3) return fail(where, "a passenger waits at the kerb: |\"offset\"| at least 3");
        int n = ++passengerCount;
        float lane = side > 0 ? side - 2.8f : side + 2.8f;
        props.push_back(
            Json{{"name", fmt::format("Stop {}", n)},
                 {"position", vec(base + r * lane + Vec3{0, 1.5f, 0})},
                 {"rotation", rot},
                 {"components",
                  Json::array({trigger({5, 3, 12}), Json{{"type", "PassengerStop"},
                                                         {"passenger", fmt::format("../Passenger {}", n)}}})},
                 {"children", Json::array({bayMarking({4.5f, 0.04f, 11}, "StopBay")})}});
        props.push_back(Json{
            {"name", fmt::format("Passenger {}", n)},
            {"position", vec(base + r * side)},
            {"rotation", rot},
            {"components", Json::array({Json{{"type", "Passenger_Controller"},
                                             {"ref_self_Dest_POS", fmt::format("../Drop-off {}", n)},
                                             {"ref_passenger_skin", "./Skin"},
                                             {"Passenger_out_position", fmt::format("../Drop-off {}/Out", n)},
                                             {"ref_self_Bonus", bonus},
                                             {"ref_self_Reward_Cash", int(cash)},
                                             {"lets_Go_sound", "checkpoint"},
                                             {"money_Collect_sound", "reward"}}})},
            {"children",
             Json::array({Json{{"name", "Skin"},
                               {"components", Json::array({Json{{"type", "MeshRenderer"},
                                                                {"mesh", "person"},
                                                                {"sharedMaterial", "PassengerCoat"}}})}}})}});
        stops.push_back({base + r * lane, 0});
        lanes.push_back({base + r * lane, lane});
        return true;
    }

    bool dropOff(const Json& p, const std::string& where, Vec3 base, Vec3 r, const Json& rot) {
        if (dropOffCount >= passengerCount) return fail(where, "a \"dropoff\" follows a \"passenger\"");
        float side;
        if (!sideways(p, width / 2 - 1, side, where)) return false;
        int n = ++dropOffCount;
        float lane = side > 0 ? side - 2.8f : side + 2.8f;
        props.push_back(Json{
            {"name", fmt::format("Drop-off {}", n)},
            {"active", false},
            {"position", vec(base + r * lane + Vec3{0, 1.5f, 0})},
            {"rotation", rot},
            {"components",
             Json::array({trigger({5, 3, 12}), Json{{"type", "PassengerStop"},
                                                    {"passenger", fmt::format("../Passenger {}", n)},
                                                    {"dropOff", true}}})},
            {"children",
             Json::array(
                 {bayMarking({4.5f, 0.04f, 11}, "StopBay"),
                  Json{{"name", "Marker"},
                       {"position", Json::array({0, 6, 0})},
                       {"rotation", Json::array({180, 0, 0})},
                       {"components", Json::array({mesh("cone", {1.2f, 1.5f, 1.2f}, "StopBay")})}},
                  Json{{"name", "Out"}, {"position", Json::array({side > 0 ? 2.5f : -2.5f, -1.5f, 0})}}})}});
        stops.push_back({base + r * lane, 1});
        lanes.push_back({base + r * lane, lane});
        return true;
    }

    // The parking finish: the car stands in the bay until the countdown completes the level.
    bool parking(const Json& p, const std::string& where, Vec3 base, Vec3 r, const Json& rot) {
        if (hasFinish) return fail(where, "a level has one finish (a gate or a parking bay)");
        float side;
        if (!sideways(p, 0, side, where)) return false;
        hasFinish = hasParking = true;
        Vec3 c = base + r * side;
        Json kids = Json::array({bayMarking({5, 0.04f, 8}, "ParkingBay")});
        for (int sx : {-1, 1})
            for (int sz : {-1, 1})
                kids.push_back(
                    Json{{"name", fmt::format("Post {}{}", sx < 0 ? "L" : "R", sz < 0 ? "B" : "F")},
                         {"position", Json::array({sx * 2.7f, -0.5f, sz * 4.2f})},
                         {"components", Json::array({mesh("cylinder", {0.35f, 2, 0.35f}, "ParkingBay")})}});
        finish = Json{{"name", "Finish"},
                      {"children",
                       Json::array({Json{{"name", "Parking"},
                                         {"position", vec(c + Vec3{0, 1.5f, 0})},
                                         {"rotation", rot},
                                         {"components", Json::array({trigger({4.6f, 3, 7.5f}),
                                                                     Json{{"type", "parkorvel"},
                                                                          {"bar", "/Canvas/HUD/Parking"}}})},
                                         {"children", kids}}})}};
        stops.push_back({c, 2});
        lanes.push_back({c, side});
        return true;
    }

    // A stunt loop over a jump: on the ramp a "rotate_path" trigger starts slow motion and
    // swings the ring over the flight into line; a "rotate_fast" trigger on the landing
    // deck ends it. The stunt camera watches the flight from the side.
    bool stuntLoop(const Json& loop, const std::string& where, Json& children, Vec3 rampFoot, Vec3 lip,
                   Vec3 landing) {
        if (!loop.is_boolean() || !loop.get<bool>()) return fail(where, "\"loop\" is true");
        if (++loopCount > 4) return fail(where, "a level has at most 4 stunt loops");
        static const char* kNames[] = {"rotate_path", "rotate_path1", "rotate_path2", "rotate_path3"};
        Vec3 f = forwardOf(heading), r = rightOf(heading);
        Vec3 mid = (lip + landing) * 0.5f + Vec3{0, 6, 0};
        float ringR = width / 2 + 4;
        children.push_back(
            Json{{"name", "Loop Ring"},
                 {"position", vec(mid)},
                 {"rotation", Json::array({0, heading + 90, 0})}, // edge on until the car comes
                 {"components", Json::array({mesh("torus", {ringR * 2, 1, 1.4f}, "RingGold")})}});
        Vec3 cam = mid + r * 26 + Vec3{0, 3, 0} - f * 4;
        Quat look = Quat::lookRotation(mid - cam);
        children.push_back(
            Json{{"name", kNames[loopCount - 1]},
                 {"position", vec(rampFoot + Vec3{0, 2, 0})},
                 {"rotation", Json::array({0, heading, 0})},
                 {"components",
                  Json::array({trigger({width, 4, 3}), Json{{"type", "StuntLoop"},
                                                            {"loopPiece", "../Loop Ring"},
                                                            {"pieceAngles", Json::array({0, heading, 0})},
                                                            {"cameraPosition", vec(cam)},
                                                            {"cameraAngles", vec(look.eulerAngles())}}})}});
        children.push_back(Json{{"name", "rotate_fast"},
                                {"position", vec(landing + f * 14 + Vec3{0, 1.3f, 0})},
                                {"rotation", Json::array({0, heading, 0})},
                                {"components", Json::array({trigger({width, 4, 3})})}});
        return true;
    }

    size_t nearestRoutePoint(Vec3 at) const {
        size_t best = 0;
        float bestD = 1e30f;
        for (size_t i = 0; i < route.size(); ++i) {
            float d = (route[i] - (at + Vec3{0, kCarRideHeight, 0})).lengthSquared();
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        return best;
    }

    // Moves the racing line sideways round obstacles and barrels, onto crates and into stop
    // bays: fully over 10 m either side of the item, easing back over the next 16 m.
    void applyLanes() {
        if (route.size() < 2) return;
        std::vector<float> along(route.size(), 0);
        for (size_t i = 1; i < route.size(); ++i)
            along[i] = along[i - 1] + (route[i] - route[i - 1]).length();
        std::vector<float> shift(route.size(), 0);
        for (const Lane& l : lanes) {
            size_t k = nearestRoutePoint(l.at);
            for (size_t i = 0; i < route.size(); ++i) {
                float ds = std::fabs(along[i] - along[k]);
                if (ds > 26) continue;
                float w = ds < 10 ? 1 : 1 - (ds - 10) / 16;
                w = w * w * (3 - 2 * w);
                if (std::fabs(l.offset * w) > std::fabs(shift[i])) shift[i] = l.offset * w;
            }
        }
        std::vector<Vec3> moved = route;
        for (size_t i = 0; i < route.size(); ++i) {
            if (shift[i] == 0) continue;
            Vec3 d = route[std::min(i + 1, route.size() - 1)] - route[i > 0 ? i - 1 : 0];
            d.y = 0;
            if (d.lengthSquared() < 1e-6f) continue;
            Vec3 right = cross(Vec3::up(), d.normalized()).normalized();
            moved[i] = route[i] + right * shift[i];
            routeSpeeds[i] = std::min(routeSpeeds[i], 75.0f);
        }
        route = moved;
    }

    bool run() {
        const Json& d = description;
        if (!d.is_object()) return fail("level", "a level description is a JSON object");
        for (const char* key : {"level", "countdown", "reward", "start", "track"})
            if (!d.contains(key)) return fail("level", fmt::format("missing \"{}\"", key));
        FieldReader top(d, "level");
        float countdown = 0;
        if (!d["level"].is_number_integer() || d["level"].get<double>() < 1)
            return fail("level", "\"level\" is a number from 1");
        if (!top.integer("level", kLevelNumber, levelNumber) ||
            !top.number("countdown", kCountdown, countdown) || !top.integer("reward", kReward, reward) ||
            !top.number("width", kWidth, width, 12) || !top.number("cruise", kSpeedKmh, cruiseKmh, 95))
            return fail(top);
        if (d.contains("sky") && !top.text("sky", sky, 64)) return fail(top);
        countdownSeconds = countdown;
        if (d.contains("stars")) {
            const Json& st = d["stars"];
            // Shares of the countdown left at the finish for two and for three stars.
            if (!st.is_array() || st.size() != 2 || !st[0].is_number() || !st[1].is_number() ||
                !(st[0].get<double>() > 0 && st[0].get<double>() <= st[1].get<double>() &&
                  st[1].get<double>() < 1))
                return fail("stars",
                            "\"stars\" is [two, three]: shares of the countdown with 0 < two <= three < 1");
        }
        if (!look(d)) return false;
        const Json& start = d["start"];
        if (!start.is_object())
            return fail("start", "\"start\" is {\"position\": [x, y, z], \"heading\": degrees}");
        FieldReader sr(start, "start");
        float xyz[3];
        if (!sr.vec3("position", kCoordinate, xyz) || !sr.number("heading", kHeading, heading, 0))
            return fail(sr);
        pos = {xyz[0], xyz[1], xyz[2]};
        // A start pad behind the start line: the car waits on it, clear of the back edge.
        Vec3 f = forwardOf(heading);
        track.push_back(deck("Start Pad", pos - f * 16, pos, width, deckMaterial.c_str()));
        startPoints.push_back(Json{{"name", "Start 0"},
                                   {"position", vec(pos - f * 7 + Vec3{0, kCarRideHeight, 0})},
                                   {"rotation", Json::array({0, heading, 0})}});
        addRoutePoint(pos - f * 7, cruiseKmh);
        addRoutePoint(pos, cruiseKmh);
        startPos = pos;
        startHeading = heading;

        if (!d["track"].is_array() || d["track"].empty()) return fail("track", "a list of pieces");
        if (d["track"].size() > kMaxPieces)
            return fail("track", fmt::format("at most {} pieces", kMaxPieces));
        for (size_t i = 0; i < d["track"].size(); ++i) {
            const Json& p = d["track"][i];
            std::string where = fmt::format("track[{}]", i);
            if (!p.is_object()) return fail(where, "each piece is an object");
            bool ok;
            if (p.contains("straight"))
                ok = straight(p, where);
            else if (p.contains("turn"))
                ok = turn(p, where);
            else if (p.contains("ramp"))
                ok = ramp(p, where);
            else if (p.contains("gap")) {
                FieldReader r(p, where);
                float gap = 0;
                if (!r.number("gap", kGap, gap)) return fail(r);
                pos = pos + forwardOf(heading) * gap;
                ok = true;
            } else if (!item(p, where)) {
                if (!error.empty()) return false;
                return fail(where,
                            "unknown piece (straight, turn, ramp, gap, checkpoint, nitro, hint, finish, "
                            "nitroZone, speed, obstacle, ring, spinner, arrows, crate, drum, barrel, "
                            "passenger, dropoff, parking, traffic, pedestrian, turret, launcher)");
            } else {
                ok = true;
            }
            if (!ok) return false;
            if (route.size() > kMaxRoutePoints)
                return fail(
                    where, fmt::format("the track is too long (more than {} route points)", kMaxRoutePoints));
            if (p.contains("speed") && !p.contains("straight") && !p.contains("turn") && !p.contains("ramp"))
                continue;
            pendingSpeedKmh = -1;
        }
        if (!hasFinish) return fail("track", "no {\"finish\": true} or {\"parking\": true}");
        applyLanes();
        buildCatchVolumes();
        buildScenery();
        return true;
    }

    // Catch volumes well below the deck, each covering a stretch of the route.
    void buildCatchVolumes() {
        const size_t chunk = 40;
        int n = 0;
        for (size_t first = 0; first < route.size(); first += chunk) {
            size_t last = std::min(route.size(), first + chunk + 1);
            Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
            for (size_t i = first; i < last; ++i) {
                lo = {std::min(lo.x, route[i].x), std::min(lo.y, route[i].y), std::min(lo.z, route[i].z)};
                hi = {std::max(hi.x, route[i].x), std::max(hi.y, route[i].y), std::max(hi.z, route[i].z)};
            }
            float margin = 45;
            Vec3 centre{(lo.x + hi.x) / 2, lo.y - 24, (lo.z + hi.z) / 2};
            Vec3 size{hi.x - lo.x + 2 * margin, 6, hi.z - lo.z + 2 * margin};
            catchVolumes.push_back(Json{{"prefab", "CatchVolume"},
                                        {"name", fmt::format("Catch Volume {}", ++n)},
                                        {"position", vec(centre)},
                                        {"set", {{".", {{"BoxCollider", {{"size", vec(size)}}}}}}}});
        }
    }

    // Pillars under the track, down into the clouds; floating islands and clouds around it.
    void buildScenery() {
        uint32_t seed = uint32_t(levelNumber) * 7919u + 17u;
        auto rnd = [&] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        int islands = 0, clouds = 0;
        for (size_t i = 20; i < route.size(); i += 30) {
            Vec3 at = route[i];
            Vec3 f = i + 1 < route.size() ? (route[i + 1] - route[i]).normalized() : Vec3::forward();
            Vec3 side = cross(Vec3::up(), f).normalized();
            float s = rnd() < 0.5f ? -1.0f : 1.0f;
            Vec3 p = at + side * (s * (70 + rnd() * 90)) + Vec3{0, -35 + rnd() * 30, 0};
            scenery.push_back(
                Json{{"name", fmt::format("Island {}", ++islands)},
                     {"position", vec(p)},
                     {"components",
                      Json::array({Json{{"type", "MeshRenderer"},
                                        {"mesh", "island"},
                                        {"meshSize", Json::array({10 + std::round(rnd() * 12), 1, islands})},
                                        {"color", islandColour}}})}});
            Vec3 c = at + side * (-s * (90 + rnd() * 150)) + Vec3{0, -25 - rnd() * 50, 0};
            scenery.push_back(
                Json{{"name", fmt::format("Cloud {}", ++clouds)},
                     {"position", vec(c)},
                     {"components",
                      Json::array({Json{{"type", "MeshRenderer"},
                                        {"mesh", "cloud"},
                                        {"meshSize", Json::array({30 + std::round(rnd() * 40), clouds, 0})},
                                        {"sharedMaterial", "Cloud"}}})}});
        }
        int n = 0;
        for (size_t i = 10; i < route.size(); i += 16) {
            Vec3 top = route[i] - Vec3{0, kCarRideHeight + kDeckThickness, 0};
            scenery.push_back(
                Json{{"name", fmt::format("Pillar {}", ++n)},
                     {"position", vec(top - Vec3{0, 60, 0})},
                     {"components", Json::array({Json{{"type", "MeshRenderer"},
                                                      {"mesh", "cylinder"},
                                                      {"meshSize", Json::array({2.2f, 120, 2.2f})},
                                                      {"sharedMaterial", "Pillar"}}})}});
        }
    }

    Json result() {
        int number = levelNumber;
        Json startRefs = Json::array(), triggerRefs = Json::array();
        for (auto& s : startPoints)
            startRefs.push_back("./Start Points/" + s["name"].get<std::string>());
        for (auto& c : checkpoints)
            triggerRefs.push_back("./Checkpoints/" + c["name"].get<std::string>() + "/Trigger");
        Json pts = Json::array(), speeds = Json::array(), nitro = Json::array();
        for (size_t i = 0; i < route.size(); ++i) {
            pts.push_back(vec(route[i]));
            speeds.push_back(routeSpeeds[i]);
            nitro.push_back(bool(routeNitro[i]));
        }
        // The intro road camera flies along the first stretch of the track.
        Json fly = Json::array();
        for (size_t i = 0; i < route.size() && i < 40; i += 4)
            fly.push_back(vec(route[i] + Vec3{0, 9, 0}));
        Json children = Json::array({
            Json{{"name", "Start Points"}, {"children", startPoints}},
            Json{{"name", "Track"}, {"children", track}},
            Json{{"name", "Ramps"}, {"children", ramps}},
            Json{{"name", "Checkpoints"}, {"children", checkpoints}},
            Json{{"name", "Props"}, {"children", props}},
            Json{{"name", "Tutorial"}, {"children", hints}},
            finish,
            Json{{"name", "Catch"}, {"children", catchVolumes}},
            Json{{"name", "Scenery"}, {"children", scenery}},
            // The barrier stands across the start line, a few metres ahead of the waiting car.
            prefab("RoadBarrier", "Road Barrier", startPos + forwardOf(startHeading) * 1, startHeading),
            Json{{"name", "Road Camera"},
                 {"active", false},
                 {"components",
                  Json::array({Json{{"type", "Camera"}, {"depth", 5}, {"fieldOfView", 55}},
                               Json{{"type", "CutsceneFlyover"}, {"points", fly}, {"duration", 2.6}},
                               Json{{"type", "AccessAnimationEventFunction"}}})}},
        });
        Json meta{{"type", "Level_Meta"},
                  {"Drive_Time", "/Canvas/HUD/Countdown/Value"},
                  {"RoadCamera", "./Road Camera"},
                  {"allMaterials", "./Props"},
                  {"levelReward", reward},
                  {"ref_level_Info",
                   {{"level_No", number},
                    {"ref_player_Starting_POS", startRefs},
                    {"posSaverObject", triggerRefs},
                    {"ref_basic_Time", countdownSeconds}}}};
        if (!sky.empty()) meta["skybox"] = sky;
        if (description.contains("stars")) meta["starThresholds"] = description["stars"];
        Json stopIdx = Json::array(), stopKinds = Json::array();
        for (const Stop& st : stops) {
            stopIdx.push_back(nearestRoutePoint(st.at));
            stopKinds.push_back(st.kind);
        }
        Json components = Json::array({meta, Json{{"type", "AutopilotRoute"},
                                                  {"points", pts},
                                                  {"speeds", speeds},
                                                  {"nitro", nitro},
                                                  {"stops", stopIdx},
                                                  {"stopKind", stopKinds}}});
        // Resuming past the first jump removes its triggers (only when a checkpoint lies beyond it).
        if (rampBeforeCheckpoint && checkpointCount > 0)
            components.push_back(Json{{"type", "ParabolaJump_Enabler"},
                                      {"data", "SelectorData"},
                                      {"firstParabolaTriggers", "./Ramps/Ramp 1/Jump Trigger"},
                                      {"kiv_FixedCamObject", "/Cameras/Fixed Camera Anchor"}});
        return Json{{"name", fmt::format("Level {}", number)},
                    {"active", false},
                    {"components", components},
                    {"children", children}};
    }
};

} // namespace

bool build(const Json& description, Json& node, std::string& error) {
    Builder b;
    b.description = description;
    if (!b.run()) {
        error = b.error;
        return false;
    }
    node = b.result();
    return true;
}

bool generate(const std::string& assetsRoot, const Json& request, Json& node, std::string& error) {
    auto file = request.find("file");
    std::string why;
    if (file == request.end() || !file->is_string() ||
        !engine::checkDataPath(file->get_ref<const std::string&>(), "level description", why)) {
        error = "\"file\" names a level description under assets/ (e.g. levels/level1.json)";
        if (!why.empty()) error += ": " + why;
        return false;
    }
    const std::string& name = file->get_ref<const std::string&>();
    for (auto it = request.begin(); it != request.end(); ++it)
        if (it.key() != "generate" && it.key() != "file") {
            error = "unknown key '" + engine::shownText(it.key()) + "' (a Level generator takes \"file\")";
            return false;
        }
    Json description;
    if (!engine::readDataFile(std::filesystem::path(assetsRoot) / name, name, description, error))
        return false;
    // Anything the builder did not foresee still ends as one load error, not a crash.
    try {
        if (!build(description, node, error)) {
            error = name + ": " + error;
            return false;
        }
    } catch (const std::exception& e) {
        error = name + ": unexpected error: " + engine::shownText(e.what(), 200);
        return false;
    }
    return true;
}

} // namespace level
