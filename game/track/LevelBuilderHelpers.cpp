/*
 * Reads and checks fields of a level description, builds small JSON nodes for the scene, and
 * collects the racing line while the track is laid. Checks leave their message in the shared error
 * and return false, so callers can pass a failure straight up. Route points go into four parallel
 * arrays as the pieces are laid. Once the route is complete, applyLanes bends it sideways around
 * the recorded lanes; points added later would stay unshifted, and a second call would shift the
 * line again.
 */
#include "track/detail/LevelBuilderDetail.h"

#include <engine/core/assert.h>

#include <fmt/format.h>

#include <algorithm>

namespace level::detail {

bool Builder::fail(const std::string& where, const std::string& what) {
    error = where + ": " + what;
    return false;
}

bool Builder::fail(const FieldReader& r) {
    error = r.error();
    return false;
}

bool Builder::ranged(const Json& j, const char* key, float lo, float hi, float fallback, float& out,
                     const std::string& where) {
    FieldReader r(j, where);
    if (!r.number(key, {lo, hi}, out, fallback)) return fail(r);
    return true;
}

bool Builder::field(const Json& j, const char* kind, const char* key, float& out, const std::string& where,
                    std::optional<float> fallback) {
    return field(j, *findKind(kind), key, out, where, fallback);
}

// The caller's fallback wins over the one in the rules; with neither, the field is required and
// its absence is an error.
bool Builder::field(const Json& j, const ObjectRules& rules, const char* key, float& out,
                    const std::string& where, std::optional<float> fallback) {
    const FieldRule* found = rules.field(key);
    ENGINE_ASSERT(found, "a field the level table does not list");
    const FieldRule& f = *found;
    FieldReader r(j, where);
    if (!fallback && f.fallback) fallback = float(*f.fallback);
    bool ok = fallback ? r.number(key, f.range, out, *fallback) : r.number(key, f.range, out);
    return ok || fail(r);
}

// Keeps half a metre from each deck edge: a width of 12 accepts offsets from -5.5 to 5.5.
bool Builder::sideways(const Json& p, float fallback, float& out, const std::string& where) {
    float half = width / 2 - 0.5f;
    return ranged(p, "offset", -half, half, fallback, out, where);
}

// Measures "at" straight ahead along the current heading, even if the next piece is a bend, and
// leaves the cursor where it is.
bool Builder::itemPos(const Json& p, const std::string& where, Vec3& out) {
    FieldReader r(p, where);
    float at = 0, offset = 0;
    if (!r.number("at", kAt, at, 0) || !r.number("offset", kOffset, offset, 0)) return fail(r);
    out = pos + forwardOf(heading) * at + rightOf(heading) * offset;
    return true;
}

bool Builder::look(const Json& d) {
    if (d.contains("deck")) {
        // The type test must come first, because get<std::string>() throws on a value that is not
        // a string.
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

Json Builder::prefab(const std::string& prefabName, const std::string& name, Vec3 at, float yaw, Json set) {
    Json n{{"prefab", prefabName},
           {"name", name},
           {"position", vec(at)},
           {"rotation", Json::array({0, yaw, 0})}};
    if (!set.is_null()) n["set"] = std::move(set);
    return n;
}

Json Builder::mesh(const char* kind, Vec3 size, const char* material) {
    return Json{
        {"type", "MeshRenderer"}, {"mesh", kind}, {"meshSize", vec(size)}, {"sharedMaterial", material}};
}

Json Builder::trigger(Vec3 size) {
    return Json{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", vec(size)}};
}

// The four route arrays share an index, so they must grow together. A pending speed can only lower
// the given one, and minY tracks the deck height, not the raised ride height.
void Builder::addRoutePoint(Vec3 p, float speedKmh) {
    route.push_back(p + Vec3{0, kCarRideHeight, 0});
    routeSpeeds.push_back(pendingSpeedKmh > 0 ? std::min(pendingSpeedKmh, speedKmh) : speedKmh);
    routeNitro.push_back(nitroZoneLeft > 0);
    routePieces.push_back(currentPiece);
    minY = std::min(minY, p.y);
}

// Point a itself is not added, so joined pieces don't repeat a point. A zero length still adds b
// once.
void Builder::routeAlong(Vec3 a, Vec3 b, float speedKmh) {
    float len = (b - a).length();
    int n = std::max(1, int(std::ceil(len / kRouteSpacing)));
    for (int i = 1; i <= n; ++i) {
        addRoutePoint(engine::lerp(a, b, float(i) / n), speedKmh);
        nitroZoneLeft -= len / n;
    }
}

size_t Builder::nearestRoutePoint(Vec3 at) const {
    size_t best = 0;
    float bestD = 1e30f;
    for (size_t i = 0; i < route.size(); ++i) {
        // Route points are stored at ride height, so the deck position is raised to match before
        // comparing.
        float d = (route[i] - (at + Vec3{0, kCarRideHeight, 0})).lengthSquared();
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

void Builder::applyLanes() {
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
            // Full offset within 10 m, easing smoothly to none at 26 m: at 18 m the weight is 0.5,
            // so an offset of 4 shifts by 2.
            w = w * w * (3 - 2 * w);
            // Where lanes overlap the larger shift wins; they are not summed.
            if (std::fabs(l.offset * w) > std::fabs(shift[i])) shift[i] = l.offset * w;
        }
    }
    // Shifts go into a copy so that each direction below comes from unshifted neighbours.
    std::vector<Vec3> moved = route;
    for (size_t i = 0; i < route.size(); ++i) {
        if (shift[i] == 0) continue;
        Vec3 d = route[std::min(i + 1, route.size() - 1)] - route[i > 0 ? i - 1 : 0];
        d.y = 0;
        // Without a horizontal direction there is no sideways to shift along, and normalizing
        // would divide by almost zero.
        if (d.lengthSquared() < 1e-6f) continue;
        Vec3 right = cross(Vec3::up(), d.normalized()).normalized();
        moved[i] = route[i] + right * shift[i];
        routeSpeeds[i] = std::min(routeSpeeds[i], 75.0f);
    }
    route = moved;
}

} // namespace level::detail
