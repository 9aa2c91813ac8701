/*
 * Adds the passenger rides and the parking finish. A passenger and its drop-off are two separate
 * entries tied only by a shared number, so they must alternate: passenger 1, drop-off 1, passenger
 * 2. Their nodes refer to one another by names built from that number. Each of the three stopping
 * places also adds an entry to stops, marked 0 for pick-up, 1 for drop-off and 2 for parking, and
 * one to lanes that leads into the bay.
 */
#include "track/detail/LevelBuilderDetail.h"

#include <fmt/format.h>

namespace level::detail {

// Made for a parent that stands 1.5 above the deck. At -1.47 the 0.04 thick plate spans 0.01 to
// 0.05 above the surface, so it doesn't coincide with the deck's top face.
Json Builder::bayMarking(Vec3 size, const char* material) {
    return Json{{"name", "Bay"},
                {"position", Json::array({0, -1.47f, 0})},
                {"components", Json::array({Json{{"type", "MeshRenderer"},
                                                 {"mesh", "box"},
                                                 {"meshSize", vec(size)},
                                                 {"sharedMaterial", material},
                                                 {"castShadows", false}}})}};
}

// Creates two props: the stop the car pulls into and the passenger waiting beside it. bonus and
// cash sit in the nested "passenger" object, while "offset" belongs to the entry itself.
bool Builder::passenger(const Json& p, const std::string& where, Vec3 base, Vec3 r, const Json& rot) {
    const Json& d = p["passenger"];
    if (!d.is_object()) return fail(where, "\"passenger\" is {\"bonus\": seconds, \"cash\": coins}");
    // The counts differ by one while a ride is open, so at most one passenger can be waiting for a
    // drop-off.
    if (passengerCount > dropOffCount) return fail(where, "the previous passenger has no \"dropoff\" yet");
    float bonus, cash, side;
    if (!field(d, passengerRules(), "bonus", bonus, where) ||
        !field(d, passengerRules(), "cash", cash, where))
        return false;
    if (!sideways(p, width / 2 - 1, side, where)) return false;
    // The bay lies 2.8 closer to the middle than the passenger. A distance of 3 or more keeps it
    // on the passenger's side of the centre line.
    if (std::fabs(side) < 3) return fail(where, "a passenger waits at the kerb: |\"offset\"| at least 3");
    int n = ++passengerCount;
    // With width 12 the default side is 5, so the bay is centred at 2.2.
    float lane = side > 0 ? side - 2.8f : side + 2.8f;
    // The trigger is 3 tall and centred 1.5 up, so its bottom meets the deck.
    props.push_back(
        Json{{"name", fmt::format("Stop {}", n)},
             {"position", vec(base + r * lane + Vec3{0, 1.5f, 0})},
             {"rotation", rot},
             {"components",
              Json::array({trigger({5, 3, 12}), Json{{"type", "PassengerStop"},
                                                     {"passenger", fmt::format("../Passenger {}", n)}}})},
             {"children", Json::array({bayMarking({4.5f, 0.04f, 11}, "StopBay")})}});
    // The "Drop-off" paths name nodes that don't exist yet; dropOff creates them later from the
    // same number. Changing either name format breaks the link without an error here.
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

// Closes the open ride. Since dropOffCount trails passengerCount by at most one, the raised count
// is the number of the waiting passenger.
bool Builder::dropOff(const Json& p, const std::string& where, Vec3 base, Vec3 r, const Json& rot) {
    if (dropOffCount >= passengerCount) return fail(where, "a \"dropoff\" follows a \"passenger\"");
    float side;
    if (!sideways(p, width / 2 - 1, side, where)) return false;
    int n = ++dropOffCount;
    float lane = side > 0 ? side - 2.8f : side + 2.8f;
    // Starts inactive. The child "Out" is 2.5 further toward the kerb and 1.5 down, which brings
    // it back to deck level: with side 5 and lane 2.2 it lies at 4.7.
    props.push_back(
        Json{{"name", fmt::format("Drop-off {}", n)},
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

bool Builder::parking(const Json& p, const std::string& where, Vec3 base, Vec3 r, const Json& rot) {
    if (hasFinish) return fail(where, "a level has one finish (a gate or a parking bay)");
    float side;
    if (!sideways(p, 0, side, where)) return false;
    // Set only once the offset is accepted. hasFinish is what makes a second finish fail.
    hasFinish = hasParking = true;
    Vec3 c = base + r * side;
    Json kids = Json::array({bayMarking({5, 0.04f, 8}, "ParkingBay")});
    // Four posts just outside the corners of the 5 by 8 bay. They are 2 tall and centred at -0.5,
    // so under a parent 1.5 up they run from the deck to 2 above it.
    for (int sx : {-1, 1})
        for (int sz : {-1, 1})
            kids.push_back(
                Json{{"name", fmt::format("Post {}{}", sx < 0 ? "L" : "R", sz < 0 ? "B" : "F")},
                     {"position", Json::array({sx * 2.7f, -0.5f, sz * 4.2f})},
                     {"components", Json::array({mesh("cylinder", {0.35f, 2, 0.35f}, "ParkingBay")})}});
    // Goes into finish rather than props. The trigger, 4.6 by 7.5, is slightly smaller than the
    // painted bay.
    finish = Json{
        {"name", "Finish"},
        {"children",
         Json::array(
             {Json{{"name", "Parking"},
                   {"position", vec(c + Vec3{0, 1.5f, 0})},
                   {"rotation", rot},
                   {"components", Json::array({trigger({4.6f, 3, 7.5f}),
                                               Json{{"type", "parkorvel"}, {"bar", "/Canvas/HUD/Parking"}}})},
                   {"children", kids}}})}};
    stops.push_back({c, 2});
    lanes.push_back({c, side});
    return true;
}

} // namespace level::detail
