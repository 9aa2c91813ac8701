/*
 * Adds what surrounds the finished racing line: volumes below it, then islands, clouds and
 * pillars. Both methods only read route, so they need to run once all pieces have extended it, and
 * an empty route produces nothing. Their nodes go to catchVolumes and scenery.
 */
#include "track/detail/LevelBuilderDetail.h"

#include <fmt/format.h>

#include <algorithm>

namespace level::detail {

void Builder::buildCatchVolumes() {
    const size_t chunk = 40;
    int n = 0;
    for (size_t first = 0; first < route.size(); first += chunk) {
        // Takes one point beyond the chunk, so neighbouring boxes share a route point and leave no
        // gap. A route of 100 points gives three volumes, over points 0-40, 40-80 and 80-99.
        size_t last = std::min(route.size(), first + chunk + 1);
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (size_t i = first; i < last; ++i) {
            lo = {std::min(lo.x, route[i].x), std::min(lo.y, route[i].y), std::min(lo.z, route[i].z)};
            hi = {std::max(hi.x, route[i].x), std::max(hi.y, route[i].y), std::max(hi.z, route[i].z)};
        }
        float margin = 45;
        // The box is 6 high and centred 24 below the chunk's lowest point, so its top lies 21
        // below it.
        Vec3 centre{(lo.x + hi.x) / 2, lo.y - 24, (lo.z + hi.z) / 2};
        Vec3 size{hi.x - lo.x + 2 * margin, 6, hi.z - lo.z + 2 * margin};
        catchVolumes.push_back(Json{{"prefab", "CatchVolume"},
                                    {"name", fmt::format("Catch Volume {}", ++n)},
                                    {"position", vec(centre)},
                                    {"set", {{".", {{"BoxCollider", {{"size", vec(size)}}}}}}}});
    }
}

void Builder::buildScenery() {
    // The sequence depends on the level number alone, so a level gets the same scenery for the
    // same route. Adding or removing a call to rnd shifts every later value.
    uint32_t seed = uint32_t(levelNumber) * 7919u + 17u;
    auto rnd = [&] {
        seed = seed * 1664525u + 1013904223u;
        // Keeps the upper 24 bits, which a float holds exactly, so the result is at least 0 and
        // stays below 1.
        return float(seed >> 8) / float(1u << 24);
    };
    int islands = 0, clouds = 0;
    for (size_t i = 20; i < route.size(); i += 30) {
        Vec3 at = route[i];
        Vec3 f = i + 1 < route.size() ? (route[i + 1] - route[i]).normalized() : Vec3::forward();
        Vec3 side = cross(Vec3::up(), f).normalized();
        float s = rnd() < 0.5f ? -1.0f : 1.0f;
        // Islands lie 70 to 160 m to one side and 5 to 35 m below the line; the cloud takes the
        // other side through -s.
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
        // The underside of the deck at this point. A pillar 120 tall, centred 60 lower, ends
        // exactly there.
        Vec3 top = route[i] - Vec3{0, kCarRideHeight + kDeckThickness, 0};
        scenery.push_back(Json{{"name", fmt::format("Pillar {}", ++n)},
                               {"position", vec(top - Vec3{0, 60, 0})},
                               {"components", Json::array({Json{{"type", "MeshRenderer"},
                                                                {"mesh", "cylinder"},
                                                                {"meshSize", Json::array({2.2f, 120, 2.2f})},
                                                                {"sharedMaterial", "Pillar"}}})}});
    }
}

} // namespace level::detail
