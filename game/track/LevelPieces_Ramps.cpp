/*
 * Turns one ramp piece of a level description into scene JSON and racing-line points. ramp()
 * checks the fields, then works along the direction of travel from pos: deck, trigger, flight
 * arcs, cameras, landing deck. Parts of the jump collect in a local children array that ends up in
 * ramps, while the landing deck goes into track as an ordinary numbered piece. stuntLoop() adds
 * its parts to the same children array, so it has to run before that array is stored. Both read
 * the builder's heading and width, and ramp() finally moves pos to the end of the landing deck,
 * where the next piece begins.
 */
#include "track/detail/LevelBuilderDetail.h"

#include <fmt/format.h>

#include <algorithm>

namespace level::detail {

// Returns false through fail() or field() at the first bad value. Nothing is rolled back then:
// rampCount, the route and the piece counters keep what was added before the failure.
bool Builder::ramp(const Json& p, const std::string& where) {
    // A const lookup cannot create a missing key, so the caller must already know that p holds
    // "ramp".
    const Json& r = p["ramp"];
    if (!r.is_object()) return fail(where, "\"ramp\" is {\"length\": metres, \"height\": metres}");
    float len = 0, height = 0, approachKmh = 0, flightSpeed = 0, landing = 0;
    // These two come from the inner object and its own rules, whose fallbacks are 14 m and 3.5 m.
    // The approach, speed and landing fields below sit on the piece itself, hence the different
    // lookup by kind.
    if (!field(r, rampRules(), "length", len, where + ".ramp") ||
        !field(r, rampRules(), "height", height, where + ".ramp"))
        return false;
    if (!p.contains("arcs") || !p["arcs"].is_array() || p["arcs"].empty())
        return fail(where, "a ramp needs \"arcs\": [{\"distance\": m, \"apex\": m, \"rise\": m}, ...]");
    // With n arcs the flight has 2n + 1 markers, so the limit of 32 gives P65 at most and the
    // two-digit marker names below stay uniform.
    if (p["arcs"].size() > kMaxArcs) return fail(where, fmt::format("a ramp has at most {} arcs", kMaxArcs));
    if (!field(p, "ramp", "approach", approachKmh, where) || !field(p, "ramp", "speed", flightSpeed, where) ||
        !field(p, "ramp", "landing", landing, where))
        return false;
    ++rampCount;
    // Only the first ramp can set this, and only while no checkpoint has been counted, so it
    // depends on pieces being built in track order.
    if (rampCount == 1 && checkpointCount == 0) rampBeforeCheckpoint = true;
    std::string name = fmt::format("Ramp {}", rampCount);
    Vec3 f = forwardOf(heading);
    // The heading gives the direction and the height is added separately, so length is measured
    // along the ground. A 14 m ramp of height 3.5 has its lip 14 m ahead and 3.5 m up.
    Vec3 lip = pos + f * len + Vec3{0, height, 0};

    Json children = Json::array();
    children.push_back(deck("Deck", pos, lip, width, "RampDeck"));
    // Route points are appended in driving order: the ramp here, the arcs in the loop below, then
    // the landing deck.
    routeAlong(pos, lip, approachKmh);
    // The jump trigger covers the upper part of the ramp; the flight starts where the car leaves it.
    Vec3 tStart = pos + f * (len * 0.45f) + Vec3{0, height * 0.45f, 0};
    // Half of the box height of 4 is added, which puts the bottom of the trigger level with the
    // deck at its middle.
    Vec3 tMid = (tStart + lip) * 0.5f + Vec3{0, 2.0f, 0};
    // The slanted length from 45% of the ramp to the lip. For the default ramp that is 0.55 *
    // 14.43, about 7.9 m.
    float tLen = (lip - tStart).length();
    float yaw = heading;
    // The "../" paths point at siblings built later in this method. Renaming Flight, Markers, P01,
    // Landing View or Jump View means changing the path here as well.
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
    // Markers describe the car's path rather than the road surface, so they lie one ride height
    // above the lip. That height is taken off again wherever a surface is placed.
    Vec3 a = lip + Vec3{0, kCarRideHeight, 0};
    addMarker(a);
    for (size_t i = 0; i < p["arcs"].size(); ++i) {
        const Json& arc = p["arcs"][i];
        if (!arc.is_object())
            return fail(where, fmt::format("arc {} is {{\"distance\": m, \"apex\": m, \"rise\": m}}", i));
        // Gives a missing, zero or negative distance its own message. A distance of another type
        // passes this test and is left to field(), as is a positive one outside the table's range.
        if (!arc.contains("distance") || (arc["distance"].is_number() && arc["distance"].get<double>() <= 0))
            return fail(where, fmt::format("arc {} needs a \"distance\" above 0", i));
        float dist = 0, apex = 0, rise = 0;
        std::string at = fmt::format("{}.arcs[{}]", where, i);
        if (!field(arc, arcRules(), "distance", dist, at) || !field(arc, arcRules(), "apex", apex, at) ||
            !field(arc, arcRules(), "rise", rise, at))
            return false;
        // The end of the arc is relative to its start, so rises add up over a chain: two arcs with
        // a rise of 2 end 4 m above the first marker.
        Vec3 c = a + f * dist + Vec3{0, rise, 0};
        // The apex is measured from the middle of the straight line between both ends, not from
        // the lip. With a rise of 4 and an apex of 6, the middle marker is 8 m above the start.
        Vec3 b = (a + c) * 0.5f + Vec3{0, apex, 0};
        addMarker(b);
        // An intermediate end point is also the start of the next arc, so it gets one marker, not
        // two. The stone below it is lowered by the ride height plus half its own height of 1.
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
            // Starts at 1/8 because the arc's start is where the previous stretch of route ended,
            // and reaches 1 so that the end point is included.
            float t = s / 8.0f;
            // The factor 4t(1 - t) is 0 at both ends and 1 in the middle, so step 4 falls exactly
            // on the apex marker. With an apex of 6, the first step is lifted by 2.625 m.
            Vec3 q = engine::lerp(a, c, t) + Vec3{0, apex * 4 * t * (1 - t), 0};
            route.push_back(q);
            // The four route arrays are parallel and must grow together. Points in the air carry
            // the approach speed in km/h, not flightSpeed, which is in m/s.
            routeSpeeds.push_back(approachKmh);
            routeNitro.push_back(false);
            routePieces.push_back(currentPiece);
        }
        // After the last arc, a holds the touchdown point at ride height, which the code below
        // relies on.
        a = c;
    }
    children.push_back(Json{{"name", "Flight"},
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
    children.push_back(
        Json{{"name", "Landing View"}, {"position", vec(view)}, {"rotation", vec(lookRot.eulerAngles())}});
    // Where the fixed camera films the flight: off to the side of its first third, a
    // little above the lip, far enough out for the whole arc to stay in view.
    Vec3 flightSpan = land - lip;
    // Uses the horizontal distance only, with a floor of 10 m. The camera thus stands at least
    // 12.2 m to the side, and 21 m for a 50 m flight.
    float reach = std::max(10.0f, Vec3{flightSpan.x, 0, flightSpan.z}.length());
    Vec3 jumpView = lip + flightSpan * 0.35f + rightOf(heading) * (10 + reach * 0.22f) + Vec3{0, 5, 0};
    children.push_back(
        Json{{"name", "Jump View"},
             {"position", vec(jumpView)},
             {"rotation", vec(Quat::lookRotation(lip + flightSpan * 0.5f - jumpView).eulerAngles())}});
    // Must come before pos is moved, since the loop's trigger is placed one tenth of the way along
    // the ramp from its start.
    if (p.contains("loop") && !stuntLoop(p["loop"], where, children, pos + f * (len * 0.1f), lip, a))
        return false;
    ramps.push_back(Json{{"name", name}, {"children", children}});

    // The landing deck starts under the end of the arc.
    Vec3 deckStart = land - f * 10;
    // The landing length counts from the touchdown point. The deck also reaches 10 m back under
    // the arc, so a landing of 30 makes a deck of 40 m.
    Vec3 deckEnd = land + f * landing;
    track.push_back(
        deck(fmt::format("Piece {}", ++pieceCount), deckStart, deckEnd, width, deckMaterial.c_str()));
    routeAlong(a, deckEnd, cruiseKmh);
    pos = deckEnd;
    return true;
}

bool Builder::stuntLoop(const Json& loop, const std::string& where, Json& children, Vec3 rampFoot, Vec3 lip,
                        Vec3 landing) {
    // The key may only be present with the value true. A false is rejected instead of being read
    // as no loop.
    if (!loop.is_boolean() || !loop.get<bool>()) return fail(where, "\"loop\" is true");
    // The limit equals the number of names in kNames, which keeps the index loopCount - 1 within 0
    // to 3.
    if (++loopCount > 4) return fail(where, "a level has at most 4 stunt loops");
    static const char* kNames[] = {"rotate_path", "rotate_path1", "rotate_path2", "rotate_path3"};
    Vec3 f = forwardOf(heading), r = rightOf(heading);
    Vec3 mid = (lip + landing) * 0.5f + Vec3{0, 6, 0};
    // The ring is wider than the deck by 4 m on each side: a width of 12 gives a radius of 10.
    float ringR = width / 2 + 4;
    children.push_back(Json{{"name", "Loop Ring"},
                            {"position", vec(mid)},
                            {"rotation", Json::array({0, heading + 90, 0})}, // edge on until the car comes
                            {"components", Json::array({mesh("torus", {ringR * 2, 1, 1.4f}, "RingGold")})}});
    Vec3 cam = mid + r * 26 + Vec3{0, 3, 0} - f * 4;
    Quat look = Quat::lookRotation(mid - cam);
    // The trigger stands near the foot of the ramp, and its StuntLoop refers to the ring as a
    // sibling, so both must stay in the same children array.
    children.push_back(Json{{"name", kNames[loopCount - 1]},
                            {"position", vec(rampFoot + Vec3{0, 2, 0})},
                            {"rotation", Json::array({0, heading, 0})},
                            {"components", Json::array({trigger({width, 4, 3}),
                                                        Json{{"type", "StuntLoop"},
                                                             {"loopPiece", "../Loop Ring"},
                                                             {"pieceAngles", Json::array({0, heading, 0})},
                                                             {"cameraPosition", vec(cam)},
                                                             {"cameraAngles", vec(look.eulerAngles())}}})}});
    // A second trigger across the deck, 14 m beyond the touchdown point.
    children.push_back(Json{{"name", "rotate_fast"},
                            {"position", vec(landing + f * 14 + Vec3{0, 1.3f, 0})},
                            {"rotation", Json::array({0, heading, 0})},
                            {"components", Json::array({trigger({width, 4, 3})})}});
    return true;
}

} // namespace level::detail
