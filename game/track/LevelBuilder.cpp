/*
 * Turns a JSON level description into the scene node of a playable level. `Builder::run` checks
 * the description, then walks the track list with a cursor of position and heading; each piece
 * adds decks, props or route points at the cursor, and the first error ends the walk. `result`
 * then assembles the collected lists into one node and wires its components to the children by
 * path, so it belongs after a successful run. The free functions at the end wrap this for one
 * description, one data file or the whole catalogue, and add the file's name to errors.
 */
#include "track/LevelBuilder.h"

#include "common/Strings.h"
#include "core/LevelCatalogue.h"
#include "track/detail/LevelBuilderDetail.h"

#include <fmt/format.h>

#include <engine/scene/data_file.h>

#include <filesystem>
#include <tuple>

namespace level::detail {

namespace {

// "" when every key of `object` is a field of `allowed` (track/LevelSchema.h); else what is
// wrong, with the keys it takes. Not an object: "" (its reader says what it wants).
std::string unknownKey(const Json& object, const ObjectRules& allowed) {
    if (!object.is_object()) return "";
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (allowed.field(it.key())) continue;
        // Built only once a stray key turns up, so that the message can name what is accepted:
        // fields "a" and "b" read "a, b".
        std::string list;
        for (const FieldRule& f : allowed.fields)
            list += (list.empty() ? "" : ", ") + std::string(f.key);
        return fmt::format("unknown key '{}' ({} takes {})", engine::shownText(it.key()), allowed.kind, list);
    }
    return "";
}

} // namespace

// Runs before a piece is laid, so a misspelt optional key is refused instead of quietly leaving
// its default in place. Nested objects are checked against rules of their own, and `where` grows
// with them, as in "track[4].arcs[1]".
bool Builder::onlyKnownKeys(const Json& p, const std::string& where) {
    auto check = [&](const Json& object, const ObjectRules& allowed, const std::string& at) {
        std::string why = unknownKey(object, allowed);
        return why.empty() || fail(at, why);
    };
    const ObjectRules* kind = kindOf(p);
    if (!kind) return true; // no kind: the dispatch says it is an unknown piece
    if (!check(p, *kind, where)) return false;
    if (std::string_view(kind->kind) == "ramp") {
        if (!check(p["ramp"], rampRules(), where + ".ramp")) return false;
        // Indexing a const JSON object by an absent key is undefined, hence `contains` first. Arcs
        // that are not a list are passed over here.
        if (p.contains("arcs") && p["arcs"].is_array())
            for (size_t i = 0; i < p["arcs"].size(); ++i)
                if (!check(p["arcs"][i], arcRules(), fmt::format("{}.arcs[{}]", where, i))) return false;
    }
    if (std::string_view(kind->kind) == "passenger" &&
        !check(p["passenger"], passengerRules(), where + ".passenger"))
        return false;
    return true;
}

bool Builder::run() {
    const Json& d = description;
    if (!d.is_object()) return fail("level", "a level description is a JSON object");
    // Has to come first: the code below indexes these keys on a const object, which is only
    // defined when they exist.
    for (const char* key : {"level", "countdown", "reward", "start", "track"})
        if (!d.contains(key)) return fail("level", fmt::format("missing \"{}\"", key));
    // `start` may still be something other than an object here; `unknownKey` lets that pass, and
    // the check before it is read reports it.
    for (auto [object, keys, at] :
         {std::tuple{&d, &levelRules(), "level"}, std::tuple{&d["start"], &startRules(), "start"}})
        if (std::string why = unknownKey(*object, *keys); !why.empty()) return fail(at, why);
    FieldReader top(d, "level");
    float countdown = 0;
    // The type is tested as well as the range, so 2.0 and "2" are refused along with 0.
    if (!d["level"].is_number_integer() || d["level"].get<double>() < 1)
        return fail("level", "\"level\" is a number from 1");
    // A description without "width" gets 12 and one without "cruise" gets 95.
    if (!top.integer("level", kLevelNumber, levelNumber) || !top.number("countdown", kCountdown, countdown) ||
        !top.integer("reward", kReward, reward) || !top.number("width", kWidth, width, 12) ||
        !top.number("cruise", kSpeedKmh, cruiseKmh, 95))
        return fail(top);
    if (d.contains("sky") && !top.text("sky", sky, 64)) return fail(top);
    countdownSeconds = countdown;
    if (d.contains("stars")) {
        // [0.25, 0.5] on a 60 second countdown asks for 15 seconds left for two stars and 30 for
        // three. Equal shares pass, [0.5, 0.25] does not. The pair is only checked here; `result`
        // copies it from the description.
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
    // The pad covers the 16 units behind the start line and the car waits 7 behind it, which
    // leaves 9 units of deck at its back.
    track.push_back(deck("Start Pad", pos - f * 16, pos, width, deckMaterial.c_str()));
    startPoints.push_back(Json{{"name", "Start 0"},
                               {"position", vec(pos - f * 7 + Vec3{0, kCarRideHeight, 0})},
                               {"rotation", Json::array({0, heading, 0})}});
    // The route begins where the car waits, not at the line, so both points are needed before the
    // first piece adds its own.
    addRoutePoint(pos - f * 7, cruiseKmh);
    addRoutePoint(pos, cruiseKmh);
    // The cursor moves on with every piece, while `result` still needs the line itself to place
    // the barrier.
    startPos = pos;
    startHeading = heading;

    if (!d["track"].is_array() || d["track"].empty()) return fail("track", "a list of pieces");
    if (d["track"].size() > kMaxPieces) return fail("track", fmt::format("at most {} pieces", kMaxPieces));
    for (size_t i = 0; i < d["track"].size(); ++i) {
        const Json& p = d["track"][i];
        std::string where = fmt::format("track[{}]", i);
        currentPiece = int(i);
        // Recorded before the piece is checked, so a piece that fails still has its starting place
        // in the list.
        pieceStarts.push_back({pos, heading});
        if (!p.is_object()) return fail(where, "each piece is an object");
        // The error text is already set by the check, so it is not replaced here.
        if (!onlyKnownKeys(p, where)) return false;
        bool ok;
        if (p.contains("straight"))
            ok = straight(p, where);
        else if (p.contains("turn"))
            ok = turn(p, where);
        else if (p.contains("ramp"))
            ok = ramp(p, where);
        else if (p.contains("gap")) {
            // A gap only moves the cursor: after a gap of 10 the next deck begins 10 units further
            // along the heading, with nothing laid between.
            FieldReader r(p, where);
            float gap = 0;
            if (!r.number("gap", kGap, gap)) return fail(r);
            pos = pos + forwardOf(heading) * gap;
            ok = true;
        } else if (!item(p, where)) {
            // `item` returns false for two reasons. An error text means that a known piece was
            // wrong; no text means that no key was recognised.
            if (!error.empty()) return false;
            return fail(where, "unknown piece (straight, turn, ramp, gap, checkpoint, nitro, hint, finish, "
                               "nitroZone, speed, obstacle, ring, spinner, arrows, crate, drum, barrel, "
                               "passenger, dropoff, parking, traffic, pedestrian, animal, turret, launcher)");
        } else {
            ok = true;
        }
        if (!ok) return false;
        // Tested after each piece, because one piece can add many points; the walk stops at the
        // piece that goes over.
        if (route.size() > kMaxRoutePoints)
            return fail(where,
                        fmt::format("the track is too long (more than {} route points)", kMaxRoutePoints));
        // A lone "speed" must outlive its own turn of the loop to reach the next piece, so the
        // reset is skipped for it. Any piece without a "speed" clears it: after a speed, a crate
        // and a straight, the straight no longer sees the speed.
        if (p.contains("speed") && !p.contains("straight") && !p.contains("turn") && !p.contains("ramp"))
            continue;
        pendingSpeedKmh = -1;
    }
    if (!hasFinish) return fail("track", "no {\"finish\": true} or {\"parking\": true}");
    // These passes wait until every piece is down and the finish is known to exist.
    applyLanes();
    buildCatchVolumes();
    buildScenery();
    return true;
}

// Places what stands on the track, leaving the cursor where it is. Returns false with `error`
// empty when no key is known to it, which `run` turns into the unknown-piece message, so a real
// failure has to go through `fail`.
bool Builder::item(const Json& p, const std::string& where) {
    FieldReader r(p, where);
    Vec3 at;
    // These four share `itemPos` for their place; the track props work theirs out from "at" in
    // `trackProp`.
    bool placed =
        p.contains("checkpoint") || p.contains("nitro") || p.contains("hint") || p.contains("finish");
    if (placed && !itemPos(p, where, at)) return false;
    if (p.contains("checkpoint")) {
        // Counts from 1 because "Start 0" is the pad: checkpoint 2 saves position 2 and is paired
        // with "Start 2". Adding start points anywhere else would break that pairing.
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
        // Tested ahead of the reader so that a wrong type gets a message with an example key.
        if (!p["hint"].is_string())
            return fail(where, "\"hint\" names a text of the strings table (e.g. \"hint.knock\")");
        std::string key;
        float seconds = 0;
        if (!r.text("hint", key, kMaxHintBytes) || !r.number("seconds", kHintSeconds, seconds, 2.5f))
            return fail(r);
        // The hint shows the key's text in the player's language: a key the table lacks would
        // show itself, so the level is refused here rather than when the car gets there.
        if (!strings::has(key))
            return fail(where,
                        fmt::format("\"hint\" names no text of the strings table: \"{}\" (keys look "
                                    "like \"hint.knock\"){}",
                                    engine::shownText(key, 60),
                                    strings::keys().empty() ? "; the strings table holds no texts" : ""));
        ++hintCount;
        hints.push_back(
            prefab("TutorialHint", fmt::format("Hint {}", hintCount), at, heading,
                   Json{{".", {{"TrutorialTrigger", {{"hint", key}, {"tutorialTime", seconds}}}}}}));
    } else if (p.contains("finish")) {
        // A second gate would overwrite `finish`, which holds a single node.
        if (hasFinish) return fail(where, "a level has one finish");
        hasFinish = true;
        finish = prefab("FinishGate", "Finish", at, heading);
    } else if (p.contains("nitroZone")) {
        // Places nothing; it only sets a length that is kept in the builder for what follows.
        if (!r.number("nitroZone", kNitroZone, nitroZoneLeft)) return fail(r);
    } else if (isTrackProp(p)) {
        // Comes before the "speed" test, so a prop that carries a "speed" of its own is built as a
        // prop and does not set the track's pending speed.
        return trackProp(p, where);
    } else if (p.contains("speed")) {
        if (!r.number("speed", kSpeedKmh, pendingSpeedKmh)) return fail(r);
    } else {
        return false;
    }
    return true;
}

// The list has to match the chain in `trackProp`. A key named only here would be accepted and
// place nothing; a key named only there would be reported as an unknown piece.
bool Builder::isTrackProp(const Json& p) {
    for (const char* k : {"obstacle", "ring", "spinner", "arrows", "crate", "drum", "barrel", "passenger",
                          "dropoff", "parking", "traffic", "pedestrian", "animal", "turret", "launcher"})
        if (p.contains(k)) return true;
    return false;
}

// Works out the common placing once and hands it to the builder of the kind. "at" is a distance
// ahead of the cursor, so `base` for "at" 12 lies 12 units along the heading; the cursor itself
// does not move here. The first matching key in the chain decides the kind.
bool Builder::trackProp(const Json& p, const std::string& where) {
    float at = 0;
    FieldReader ar(p, where);
    if (!ar.number("at", kPropAt, at, 0)) return fail(ar);
    Vec3 f = forwardOf(heading), r = rightOf(heading);
    Vec3 base = pos + f * at;
    Json rot = Json::array({0, heading, 0});
    if (p.contains("obstacle")) {
        return obstacle(p, where, base, r, rot);
    } else if (p.contains("ring")) {
        return ring(p, where, base, rot);
    } else if (p.contains("spinner")) {
        return spinner(p, where, base, r, rot);
    } else if (p.contains("arrows")) {
        return arrows(p, where, base, rot);
    } else if (p.contains("crate") || p.contains("drum")) {
        return breakable(p, where, base, r, rot);
    } else if (p.contains("barrel")) {
        return barrel(p, where, base, r, rot);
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
    } else if (p.contains("animal")) {
        return animal(p, where, base, r);
    } else if (p.contains("turret")) {
        return missileTurret(p, where, base, r);
    } else if (p.contains("launcher")) {
        return shellLauncher(p, where, base, r);
    }
    return true;
}

// Reads the lists that `run` filled and changes none of them. Components refer to objects by path,
// so the group names in `children` and the names in these references must be changed together.
Json Builder::result() {
    int number = levelNumber;
    // Both lists keep the order of placing, which puts the pad first among the starts and the
    // first checkpoint's trigger first among the triggers.
    Json startRefs = Json::array(), triggerRefs = Json::array();
    for (auto& s : startPoints)
        startRefs.push_back("./Start Points/" + s["name"].get<std::string>());
    for (auto& c : checkpoints)
        triggerRefs.push_back("./Checkpoints/" + c["name"].get<std::string>() + "/Trigger");
    Json pts = Json::array(), speeds = Json::array(), nitro = Json::array(), pieces = Json::array();
    // Four parallel lists: entry i of each describes the same route point, so they must grow
    // together.
    for (size_t i = 0; i < route.size(); ++i) {
        pts.push_back(vec(route[i]));
        speeds.push_back(routeSpeeds[i]);
        // The cast makes the JSON hold true or false, whatever type the flag is stored as.
        nitro.push_back(bool(routeNitro[i]));
        pieces.push_back(routePieces[i]);
    }
    // The intro road camera flies along the first stretch of the track.
    Json fly = Json::array();
    // Takes every fourth point, 9 units above the road, and at most ten of them: indices 0, 4 and
    // so on to 36. A route of six points gives two, 0 and 4.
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
        Json{
            {"name", "Road Camera"},
            {"active", false},
            {"components", Json::array({Json{{"type", "Camera"}, {"depth", 5}, {"fieldOfView", 55}},
                                        Json{{"type", "CutsceneFlyover"}, {"points", fly}, {"duration", 2.6}},
                                        Json{{"type", "AccessAnimationEventFunction"}}})}},
    });
    // Paths that begin with "./" lead to the children built above; those that begin with "/" lead
    // to objects outside the level's own node.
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
    // Optional keys are left out altogether when the description lacks them, rather than written
    // empty.
    if (!sky.empty()) meta["skybox"] = sky;
    if (description.contains("stars")) meta["starThresholds"] = description["stars"];
    Json stopIdx = Json::array(), stopKinds = Json::array();
    for (const Stop& st : stops) {
        // A stop is stored as the index of the route point closest to it, so it has to be worked
        // out on the finished route. `stopKind` runs parallel to it.
        stopIdx.push_back(nearestRoutePoint(st.at));
        stopKinds.push_back(st.kind);
    }
    Json components = Json::array({meta, Json{{"type", "AutopilotRoute"},
                                              {"points", pts},
                                              {"speeds", speeds},
                                              {"nitro", nitro},
                                              {"pieces", pieces},
                                              {"stops", stopIdx},
                                              {"stopKind", stopKinds}}});
    // Resuming past the first jump removes its triggers (only when a checkpoint lies beyond it).
    if (rampBeforeCheckpoint && checkpointCount > 0)
        components.push_back(Json{{"type", "ParabolaJump_Enabler"},
                                  {"data", "SelectorData"},
                                  {"firstParabolaTriggers", "./Ramps/Ramp 1/Jump Trigger"},
                                  {"kiv_FixedCamObject", "/Cameras/Fixed Camera Anchor"}});
    // The level is created inactive. `generateAll` builds its references from this name, so the
    // name has to stay unique for each level number.
    return Json{{"name", fmt::format("Level {}", number)},
                {"active", false},
                {"components", components},
                {"children", children}};
}

} // namespace level::detail

namespace level {

using detail::Builder;

// `node` is written only on success and `error` only on failure. Exceptions pass through;
// `buildNamed` is the variant that turns them into an error.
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

// Runs the whole build but keeps only the cursor at each piece. A failed build still fills `out`
// up to the piece that failed: an error in track[3] leaves four entries, 0 to 3. A failure before
// the track leaves it empty.
bool pieceStarts(const Json& description, std::vector<PieceStart>& out, std::string& error) {
    Builder b;
    b.description = description;
    bool ok = false;
    try {
        ok = b.run();
    } catch (const std::exception& e) {
        b.error = std::string("unexpected error: ") + engine::shownText(e.what(), 200);
    }
    out.clear();
    for (const Builder::Cursor& c : b.pieceStarts)
        out.push_back({{c.pos.x, c.pos.y, c.pos.z}, c.heading});
    // Cleared on success, so a text left from an earlier call does not linger.
    error = ok ? "" : b.error;
    return ok;
}

// Puts `name` in front of every error, so with many levels loading the message tells which
// description is at fault.
bool buildNamed(const Json& description, const std::string& name, Json& node, std::string& error) {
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

bool generate(const std::string& assetsRoot, const Json& request, Json& node, std::string& error) {
    auto file = request.find("file");
    std::string why;
    // The order matters: the iterator is compared with the end before it is used, and the type is
    // tested before the text is taken. `why` stays empty unless the path check itself objects.
    if (file == request.end() || !file->is_string() ||
        !engine::checkDataPath(file->get_ref<const std::string&>(), "level description", why)) {
        error = "\"file\" names a level description under assets/ (e.g. levels/level1.json)";
        if (!why.empty()) error += ": " + why;
        return false;
    }
    const std::string& name = file->get_ref<const std::string&>();
    // A misspelt "number" would otherwise just switch off the comparison below.
    for (auto it = request.begin(); it != request.end(); ++it)
        if (it.key() != "generate" && it.key() != "file" && it.key() != "number") {
            error = "unknown key '" + engine::shownText(it.key()) +
                    "' (a Level generator takes \"file\" and \"number\")";
            return false;
        }
    Json description;
    if (!engine::readDataFile(std::filesystem::path(assetsRoot) / name, name, description, error))
        return false;
    // Catches a catalogue entry that points at another level's description. One that is no object
    // or has no "level" passes here, and the build reports it with a message of its own.
    if (auto want = request.find("number"); want != request.end() && description.is_object() &&
                                            description.contains("level") && description["level"] != *want) {
        error = fmt::format("{}: \"level\" is {} but data/levels.json lists it as level {}", name,
                            engine::shownText(description["level"].dump()), want->dump());
        return false;
    }
    return buildNamed(description, name, node, error);
}

// Replaces a request for all levels with an ordinary node whose children are the built levels, in
// number order. The first level that fails ends the work, and `node` may be partly filled by then,
// so it is of use only when the result is true.
bool generateAll(const std::string& assetsRoot, const Json& request, Json& node, std::string& error) {
    levels::Catalogue catalogue;
    if (!levels::read(assetsRoot, catalogue, error)) return false;
    levels::applyStandIns(catalogue);
    // Everything else in the request is kept, so its components and any children it lists end up
    // in the result.
    node = request;
    node.erase("generate");
    if (node.contains("children") && !node["children"].is_array()) {
        error = "\"children\" must be a list";
        return false;
    }
    // Indexing adds a null entry when there is none, and the next line makes it a list. Children
    // already listed stay ahead of the levels.
    Json& children = node["children"];
    if (children.is_null()) children = Json::array();
    Json metas = Json::array();
    for (int n = 1; n <= catalogue.count(); ++n) {
        Json level;
        // Levels count from 1 and the files from 0: level 3 is files[2].
        const std::string& file = catalogue.files[size_t(n - 1)];
        // A description found here is built without reading the file, but errors still carry the
        // file's name. The number check is repeated because this route does not pass through
        // `generate`.
        if (const Json* standIn = levels::standIn(n)) {
            // The description stands in for the file: it must still say its own number.
            if (!standIn->is_object() || !standIn->contains("level") || (*standIn)["level"] != n) {
                error = fmt::format("{}: \"level\" must be {}", file, n);
                return false;
            }
            if (!buildNamed(*standIn, file, level, error)) return false;
        } else {
            // Passing the number along makes `generate` compare it with the one in the file.
            Json one{{"generate", "Level"}, {"file", file}, {"number", n}};
            if (!generate(assetsRoot, one, level, error)) return false;
        }
        // The name has to be read before the next line moves `level` away.
        metas.push_back("./" + level["name"].get<std::string>());
        children.push_back(std::move(level));
    }
    // Entry n - 1 of the list belongs to level n. The references can only be set now, once every
    // level has its name.
    if (auto cs = node.find("components"); cs != node.end() && cs->is_array())
        for (Json& c : *cs)
            if (c.is_object() && c.value("type", "") == "Level_Organiser") c["ref_level_Metas"] = metas;
    return true;
}

} // namespace level
