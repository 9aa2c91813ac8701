/*
 * Builds what moves or shoots along the track: traffic cars, pedestrians, missile turrets and
 * shell launchers, as Json nodes appended to props. Each builder checks its whole entry before it
 * raises its counter or adds its node, so a rejected entry leaves no half-built prop. Cars and
 * pedestrians go through keepClearOf, which also records lanes that pass beside them; the two
 * shooters go through besideDeck and record none. A shot is an inactive child that ShotLauncher
 * names by relative path, so node names and paths have to change together.
 */
#include "track/detail/LevelBuilderDetail.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace level::detail {

// Finds a sideways position at least clear away from a mover at offset, and records it in lanes
// for the whole stretch the mover covers. It fails before adding a lane if the deck is too narrow.
bool Builder::keepClearOf(float offset, float clear, Vec3 base, float length, const std::string& where,
                          const char* what) {
    // Steps away from the side the mover is on, toward the middle and beyond: offset -3.5 with a
    // clearance of 4.5 gives lane 1. An offset of exactly 0 goes to the positive side.
    float lane = offset > 0 ? offset - clear : offset + clear;
    // Keeps the lane 1.5 inside the deck's edges. std::clamp needs its lower bound no higher than
    // its upper one, so width must be at least 3.
    lane = std::clamp(lane, -(width / 2 - 1.5f), width / 2 - 1.5f);
    // The clamp may have pulled the lane back toward the mover. With width 10, offset 0 and
    // clearance 4.5, lane 4.5 becomes 3.5 and is refused. The 0.01 absorbs float rounding when the
    // distance is exactly clear.
    if (std::fabs(lane - offset) < clear - 0.01f)
        return fail(where, fmt::format("no room beside the {}: move its \"offset\" toward the kerb", what));
    Vec3 f = forwardOf(heading);
    // One entry every 12 along the heading, starting at base itself: a length of 30 gives entries
    // at 0, 12 and 24. The points stay on base's line; the sideways shift is carried only by lane.
    for (float s = 0; s <= length; s += 12)
        lanes.push_back({base + f * s, lane});
    return true;
}

// Puts a car on a looping two-point path along the current heading. The optional style has to
// match one of the listed names exactly, capitals included, because it becomes part of the mesh
// names, as in "car:Pickup:body".
bool Builder::trafficCar(const Json& p, const std::string& where, Vec3 base, Vec3 r) {
    float length, speed, offset;
    FieldReader fr(p, where);
    if (!fr.number("traffic", kTrafficLength, length)) return fail(fr);
    if (!field(p, "traffic", "speed", speed, where) || !sideways(p, -3.5f, offset, where)) return false;
    std::string style = "Pickup";
    if (p.contains("style") && !fr.text("style", style, 32)) return fail(fr);
    static const char* kStyles[] = {"CompactHatch", "MuscleCar", "Pickup",
                                    "SportsCoupe",  "Buggy",     "Supercar"};
    if (std::none_of(std::begin(kStyles), std::end(kStyles), [&](const char* k) { return style == k; }))
        return fail(where, "\"style\" is CompactHatch, MuscleCar, Pickup, SportsCoupe, Buggy or Supercar");
    if (!keepClearOf(offset, 4.5f, base, length, where, "traffic")) return false;
    static const char* kPaints[] = {"CarPaintBlue", "CarPaintGreen", "CarPaintOrange", "CarPaintPurple"};
    // Raised only after the last check, so numbers start at 1 and have no gaps. The paint follows
    // from it: cars 1 and 5 are both blue.
    int n = ++trafficCount;
    Vec3 f = forwardOf(heading);
    Vec3 a = base + r * offset + Vec3{0, kCarRideHeight, 0}, b = a + f * length;
    Vec3 size{2, 1.4f, 4.2f};
    Json parts = Json::array();
    // Adds one child to parts, which it captures by reference. Every part is given the whole car's
    // size as its meshSize, wheels included; only mesh and position tell them apart.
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
        // The index encodes the corner: odd means positive x and the first two sit at positive z,
        // in the order of the names above. So 0 is at (-0.85, 1.35) and 3 at (0.85, -1.35).
        part(wheels[i], model + ":wheel", "Tyre", {i % 2 ? 0.85f : -0.85f, -0.35f, i < 2 ? 1.35f : -1.35f});
        // These paths start from the car's node, so they must match the child names just created;
        // Traffic_AI receives them as tyres.
        tyres.push_back(fmt::format("./{}", wheels[i]));
    }
    props.push_back(
        Json{{"name", fmt::format("Traffic {}", n)},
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

// Same scheme as trafficCar with a clearance of 3. The default place is 1 inside the deck's edge:
// on a width of 12 that is offset 5, which leaves the lane at 2.
bool Builder::pedestrian(const Json& p, const std::string& where, Vec3 base, Vec3 r) {
    float length, speed, offset;
    FieldReader fr(p, where);
    if (!fr.number("pedestrian", kPedestrianLength, length)) return fail(fr);
    if (!field(p, "pedestrian", "speed", speed, where) || !sideways(p, width / 2 - 1, offset, where))
        return false;
    if (!keepClearOf(offset, 3, base, length, where, "pedestrian")) return false;
    int n = ++pedestrianCount;
    // No lift is added, unlike for the car: the node stands at base's height, and the collider
    // centred on it has half of its 3.6 height above that.
    Vec3 a = base + r * offset, b = a + forwardOf(heading) * length;
    props.push_back(Json{
        {"name", fmt::format("Pedestrian {}", n)},
        {"tag", "Pedestrian"},
        {"position", vec(a)},
        {"rotation", Json::array({0, heading, 0})},
        {"components", Json::array({Json{{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}},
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

// Reads the sideways place of a shooter. The range check works on the signed value, so the
// distance from the deck needs its own test on the absolute value.
bool Builder::besideDeck(const Json& p, float fallback, float& out, const std::string& where) {
    if (!ranged(p, "offset", float(kBesideDeck.lo), float(kBesideDeck.hi), fallback, out, where))
        return false;
    // The fallback is tested too. With width 12 the least distance is 9, so -14 and 16 both pass;
    // a turret on a deck wider than 22 has to give its own offset.
    if (std::fabs(out) < width / 2 + 3)
        return fail(where,
                    fmt::format("a shooter stands beside the deck: |\"offset\"| at least {}", width / 2 + 3));
    return true;
}

// Shared by turret and launcher. The post is 6 tall and centred 3 down, so its top meets the head
// at the node's origin; both callers place that origin 3 above base, which takes the foot 3 below
// it.
Json Builder::shooterLooks(const char* material) {
    return Json::array(
        {Json{{"name", "Post"},
              {"position", vec({0, -3, 0})},
              {"components", Json::array({mesh("cylinder", {0.8f, 6, 0.8f}, "SpinnerSteel")})}},
         Json{{"name", "Head"},
              {"components", Json::array({mesh("sphere", {1.8f, 1.8f, 1.8f}, material)})}}});
}

// Builds a turret with one homing missile as the template for its shots. Its position needs no
// keepClearOf, since besideDeck has already put it off the deck.
bool Builder::missileTurret(const Json& p, const std::string& where, Vec3 base, Vec3 r) {
    float offset, range, interval, damage, speed;
    if (!besideDeck(p, -14, offset, where) || !field(p, "turret", "range", range, where) ||
        !field(p, "turret", "interval", interval, where) || !field(p, "turret", "damage", damage, where) ||
        !field(p, "turret", "speed", speed, where))
        return false;
    // Several values follow from the entry: speed 30 gives SpeedMax 42 and SpeedMult 9, and the
    // lock distance is the firing range plus 20. DistanceLock and Damage are cut to whole numbers,
    // so a fraction is dropped, not rounded.
    Json missile{
        {"name", "Missile"},
        {"tag", "EnemyRocket"},
        {"active", false},
        {"components",
         Json::array({Json{{"type", "Rigidbody"}, {"useGravity", false}, {"mass", 5}},
                      Json{{"type", "SphereCollider"}, {"radius", 0.45f}},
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
         Json::array({Json{{"name", "Shape"}, // lying along its flight
                           {"rotation", Json::array({90, 0, 0})},
                           {"components", Json::array({mesh("cylinder", {0.6f, 2, 0.6f}, "SpinnerRed")})}},
                      // A flame out of its tail and a smoke trail behind it, so it reads in flight.
                      Json{{"name", "Exhaust"},
                           {"position", vec({0, 0, -1})},
                           {"components",
                            Json::array({Json{{"type", "ParticleSystem"}, {"preset", "missile_flame"}}})}},
                      Json{{"name", "Trail"},
                           {"position", vec({0, 0, -1.3f})},
                           {"components",
                            Json::array({Json{{"type", "ParticleSystem"}, {"preset", "missile_smoke"}}})}},
                      Json{{"name", "Blast"},
                           {"active", false},
                           {"components",
                            Json::array({Json{{"type", "ParticleSystem"}, {"preset", "explosion"}}})}}})}};
    props.push_back(Json{
        {"name", fmt::format("Turret {}", ++turretCount)},
        {"position", vec(base + r * offset + Vec3{0, 3, 0})},
        {"components",
         Json::array({Json{
             {"type", "ShotLauncher"}, {"shot", "./Missile"}, {"range", range}, {"interval", interval}}})},
        {"children", [&] {
             // The missile joins the post and head as a direct child of the turret, which is where
             // "./Missile" points.
             Json c = shooterLooks("SpinnerRed");
             c.push_back(missile);
             return c;
         }()}});
    return true;
}

// Builds a launcher that lobs shells across the deck onto a chosen sideways place, land, which is
// held at least 0.5 inside the deck's edges.
bool Builder::shellLauncher(const Json& p, const std::string& where, Vec3 base, Vec3 r) {
    float offset, land, range, interval, damage, arc;
    if (!besideDeck(p, 16, offset, where) ||
        !ranged(p, "land", -(width / 2 - 0.5f), width / 2 - 0.5f, 0, land, where) ||
        !field(p, "launcher", "range", range, where) || !field(p, "launcher", "interval", interval, where) ||
        !field(p, "launcher", "damage", damage, where) || !field(p, "launcher", "arc", arc, where))
        return false;
    // Folds the heading into 0 up to 90, negative values included: -30 gives 60 and -90 gives 0.
    // The test below accepts half a degree on both sides of a right angle, so 89.7 and 90.3 pass.
    float h = std::fmod(std::fmod(heading, 90) + 90, 90);
    if (h > 0.5f && h < 89.5f)
        return fail(
            where, "a launcher lobs along x or z: the track's heading here must be a multiple of 90 degrees");
    // The shell leaves its arc 10 m before the point it aims at and drops from there, so it
    // aims 10 m beyond the place on the deck it should fall on.
    Vec3 from = base + r * offset + Vec3{0, 3, 0};
    Vec3 fall = base + r * land;
    // Never zero: the launcher is at least 3 outside the deck and the landing place at least 0.5
    // inside it, so the two are 3.5 or more apart and normalized has a direction to work with.
    Vec3 across = fall - from;
    // from is 3 higher than the deck. Dropping the height keeps the extra 10 level, so aim stays
    // at the height of fall.
    across.y = 0;
    // With offset 16 and land 0, the aim lies 10 beyond the centre on the far side, 26 from the
    // launcher.
    Vec3 aim = fall + across.normalized() * 10;
    int n = ++launcherCount;
    Json shell{
        {"name", "Shell"},
        {"tag", "EnemyRocket"},
        {"active", false},
        {"components",
         Json::array({Json{{"type", "Rigidbody"}, {"isKinematic", true}, {"mass", 8}},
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
    // The launcher's node has no rotation, so the plain difference serves as a local position. Aim
    // must be a sibling of Shell because the projectile looks for it at "../Aim".
    children.push_back(Json{{"name", "Aim"}, {"position", vec(aim - from)}});
    props.push_back(
        Json{{"name", fmt::format("Launcher {}", n)},
             {"position", vec(from)},
             {"components",
              Json::array({Json{
                  {"type", "ShotLauncher"}, {"shot", "./Shell"}, {"range", range}, {"interval", interval}}})},
             {"children", children}});
    return true;
}

} // namespace level::detail
