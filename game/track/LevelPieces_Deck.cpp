/*
 * Lays the drivable surface: straight and turn entries become tilted box decks appended to track,
 * and a cursor made of pos and heading moves along so that a piece begins where the last one
 * ended. Both builders check their input before touching the cursor, so a rejected entry leaves
 * pos, heading and track as they were. deck turns two points on the top surface into a box, edges
 * hangs the kerb strips on it, and routeAlong receives the same stretch with its speed.
 */
#include "track/detail/LevelBuilderDetail.h"

#include <fmt/format.h>

#include <algorithm>

namespace level::detail {

// topStart and topEnd lie on the driving surface, not on the box's centre line. The material's
// text also picks the kerb style: wrapping "RampDeck" in a std::string makes the test compare
// characters rather than pointers.
Json Builder::deck(const std::string& name, Vec3 topStart, Vec3 topEnd, float w, const char* material) {
    Vec3 d = topEnd - topStart;
    float len = d.length();
    float yaw = std::atan2(d.x, d.z) * engine::kRadToDeg;
    float horiz = std::sqrt(d.x * d.x + d.z * d.z);
    // Negated so that a climb gives a negative pitch: a run of 40 with a rise of 3 gives about
    // -4.3 degrees.
    float pitch = -std::atan2(d.y, horiz) * engine::kRadToDeg;
    Quat q = Quat::euler(pitch, yaw, 0);
    // The box is centred on its node, so the midpoint sinks by half the thickness along the deck's
    // own up. Using world up instead would shift the surface of a sloping deck off its two end
    // points.
    Vec3 centre = (topStart + topEnd) * 0.5f - (q * Vec3::up()) * (kDeckThickness / 2);
    Vec3 size{w, kDeckThickness, len};
    return Json{{"name", name},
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

// Positions are local to the deck, so the strips tilt with it. Each is 0.5 wide and set in by
// 0.25, flush with the deck's side, and its 0.16 height rests on the top face.
Json Builder::edges(Vec3 size, bool ramp) {
    Json kids = Json::array();
    for (int side : {-1, 1}) {
        kids.push_back(Json{
            {"name", side < 0 ? "Left Edge" : "Right Edge"},
            {"position", Json::array({side * (size.x / 2 - 0.25f), kDeckThickness / 2 + 0.08f, 0})},
            {"components",
             Json::array(
                 {Json{{"type", "MeshRenderer"},
                       {"mesh", "box"},
                       {"meshSize", Json::array({0.5f, 0.16f, size.z})},
                       {"sharedMaterial", ramp ? "RampEdge" : "TrackEdge"},
                       {"textureTiling", Json::array({1, std::max(1.0f, std::round(size.z / 2.4f))})}}})}});
    }
    return kids;
}

bool Builder::straight(const Json& p, const std::string& where) {
    FieldReader r(p, where);
    float len = 0, rise = 0, speed = 0;
    // Tested ahead of the range reader so that zero or a negative length gets its own message; a
    // value that is not a number falls through to r.number.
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

bool Builder::turn(const Json& p, const std::string& where) {
    FieldReader r(p, where);
    float angle = 0, radius = 0, speed = 0;
    if (!r.number("turn", kTurnAngle, angle)) return fail(r);
    if (!field(p, "turn", "radius", radius, where)) return false;
    // Zero would still give two segments, both with no chord.
    if (angle == 0) return fail(where, "\"turn\" takes an angle between -180 and 180 degrees");
    if (radius < width)
        return fail(where, fmt::format("\"radius\" must be at least the track width ({})", width));
    // Segments bend by at most 7.5 degrees, and there are at least two: 90 degrees gives 12 of
    // 7.5, while 10 degrees gives 2 of 5. step keeps the sign of angle, so the loop handles both
    // directions.
    int n = std::max(2, int(std::ceil(std::fabs(angle) / 7.5f)));
    float step = angle / n;
    // A comfortable cornering speed for the radius (about 0.75 g of grip).
    float cornerKmh = std::min(cruiseKmh, std::sqrt(0.75f * 9.81f * radius) * 3.6f);
    // Read after radius because the default comes from it: a radius of 40 gives about 17.2 m/s, or
    // 61.8 km/h, unless cruiseKmh is lower.
    if (!r.number("speed", kSpeedKmh, speed, cornerKmh)) return fail(r);
    for (int i = 0; i < n; ++i) {
        float mid = heading + step / 2;
        // Straight-line distance between two points on the arc, laid along the heading halfway
        // through the step. Radius 40 and a step of 7.5 give about 5.23, which keeps the joints
        // exactly on the circle.
        float chord = 2 * radius * std::sin(std::fabs(step) * engine::kDegToRad / 2);
        Vec3 end = pos + forwardOf(mid) * chord;
        // Lengthened so the outer edges of neighbouring segments meet.
        float extra = width * std::fabs(step) * engine::kDegToRad / 2 + 0.3f;
        Vec3 f = forwardOf(mid);
        track.push_back(deck(fmt::format("Piece {}", ++pieceCount), pos - f * (extra / 2),
                             end + f * (extra / 2), width, deckMaterial.c_str()));
        // The route and pos use the true chord ends; only the box is lengthened, so the overlaps
        // never add up along the track.
        routeAlong(pos, end, speed);
        pos = end;
        heading += step;
    }
    return true;
}

} // namespace level::detail
