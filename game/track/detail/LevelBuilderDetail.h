// The level builder's private half, shared by its source files (never included outside
// game/track): the state gathered while walking a level description and one member function
// per kind of piece. The entry points are in track/LevelBuilder.h.
//
// A new kind of piece: a member function here in its family's section, defined in that
// family's file, called from the dispatch in LevelBuilder.cpp (`run` for track pieces,
// `item` or `trackProp` for things placed on the deck; a prop's key also goes into
// `isTrackProp` and the unknown-piece message).
#pragma once

#include "track/LevelFields.h"
#include "track/LevelSchema.h"

#include <engine/math/math.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace level::detail {

using engine::Quat;
using engine::Vec3;

inline constexpr float kDeckThickness = 1.0f;
inline constexpr float kCarRideHeight = 0.7f; // the car's origin above the deck it stands on
inline constexpr float kRouteSpacing = 4.0f;  // metres between racing-line points

inline constexpr size_t kMaxRoutePoints = 40000;
inline constexpr size_t kMaxHintBytes = 400;

inline Json vec(Vec3 v) {
    return Json::array({v.x, v.y, v.z});
}
inline Vec3 forwardOf(float headingDeg) {
    float h = headingDeg * engine::kDegToRad;
    return {std::sin(h), 0, std::cos(h)};
}
inline Vec3 rightOf(float headingDeg) {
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
    std::vector<int>
        routePieces; // the index in "track" of the piece each point belongs to (-1: the start pad)
    int currentPiece = -1;
    struct Cursor {
        Vec3 pos;
        float heading;
    };
    std::vector<Cursor> pieceStarts; // the cursor where each piece of "track" begins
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
    int trafficCount = 0, pedestrianCount = 0, turretCount = 0, launcherCount = 0, animalCount = 0;
    bool hasParking = false;
    int levelNumber = 1, reward = 0;
    float countdownSeconds = 0;
    std::string sky;

    // ---- Walking the description (LevelBuilder.cpp).
    bool run();
    // False with an empty error when `p` is no item at all.
    bool item(const Json& p, const std::string& where);
    // Every key of a piece (or of the level, its start, a ramp, an arc, a passenger) is one it
    // takes: a misspelt optional field ("radus") is an error, not ignored.
    bool onlyKnownKeys(const Json& p, const std::string& where);
    static bool isTrackProp(const Json& p);
    bool trackProp(const Json& p, const std::string& where);
    Json result();

    // ---- Field checks, node helpers and the racing line (LevelBuilderHelpers.cpp).
    bool fail(const std::string& where, const std::string& what);
    bool fail(const FieldReader& r);
    // A number that must lie within [lo, hi]; a missing key takes the fallback.
    bool ranged(const Json& j, const char* key, float lo, float hi, float fallback, float& out,
                const std::string& where);
    // Field `key` of a piece of `kind`, in its range of the level table (track/LevelSchema.h),
    // its fallback there (or `fallback`, for one that depends on the level) when absent.
    bool field(const Json& j, const char* kind, const char* key, float& out, const std::string& where,
               std::optional<float> fallback = std::nullopt);
    bool field(const Json& j, const ObjectRules& rules, const char* key, float& out, const std::string& where,
               std::optional<float> fallback = std::nullopt);
    // The sideways place of an item, checked against the deck.
    bool sideways(const Json& p, float fallback, float& out, const std::string& where);
    // Where an item stands: `at` metres ahead of the cursor and `offset` to the right.
    bool itemPos(const Json& p, const std::string& where, Vec3& out);
    // The level's look: deck material and island colour.
    bool look(const Json& d);
    Json prefab(const std::string& prefabName, const std::string& name, Vec3 at, float yaw,
                Json set = Json());
    static Json mesh(const char* kind, Vec3 size, const char* material);
    static Json trigger(Vec3 size);
    void addRoutePoint(Vec3 p, float speedKmh);
    // Route points along a straight stretch from a to b (a excluded).
    void routeAlong(Vec3 a, Vec3 b, float speedKmh);
    size_t nearestRoutePoint(Vec3 at) const;
    // Moves the racing line sideways round obstacles and barrels, onto crates and into stop
    // bays: fully over 10 m either side of the item, easing back over the next 16 m.
    void applyLanes();

    // ---- Decks, straights and bends (LevelPieces_Deck.cpp).
    Json deck(const std::string& name, Vec3 topStart, Vec3 topEnd, float w, const char* material);
    // Red and white curbs along both edges of a deck (drawn only: the deck carries the collider).
    Json edges(Vec3 size, bool ramp);
    bool straight(const Json& p, const std::string& where);
    bool turn(const Json& p, const std::string& where);

    // ---- Ramps, flights and stunt loops (LevelPieces_Ramps.cpp).
    bool ramp(const Json& p, const std::string& where);
    // A stunt loop over a jump: on the ramp a "rotate_path" trigger starts slow motion and
    // swings the ring over the flight into line; a "rotate_fast" trigger on the landing
    // deck ends it. The stunt camera watches the flight from the side.
    bool stuntLoop(const Json& loop, const std::string& where, Json& children, Vec3 rampFoot, Vec3 lip,
                   Vec3 landing);

    // ---- Props and hazards on the deck (LevelPieces_Props.cpp).
    // A block or a rolling tyre on one side: hitting it knocks the car away.
    bool obstacle(const Json& p, const std::string& where, Vec3 base, Vec3 r, const Json& rot);
    // Two gold hoops round the deck, turning together; the car drives through them.
    bool ring(const Json& p, const std::string& where, Vec3 base, const Json& rot);
    // Scenery that turns beside the track: a rotating ramp, a spinning ship or a parachute.
    bool spinner(const Json& p, const std::string& where, Vec3 base, Vec3 r, const Json& rot);
    // A strip of scrolling arrows along the middle of the deck.
    bool arrows(const Json& p, const std::string& where, Vec3 base, const Json& rot);
    // A prop that breaks when the car drives into it and pays coins.
    bool breakable(const Json& p, const std::string& where, Vec3 base, Vec3 r, const Json& rot);
    // A red barrel: touched, it blows up and the level is lost.
    bool barrel(const Json& p, const std::string& where, Vec3 base, Vec3 r, const Json& rot);

    // ---- Passengers, drop-offs and the parking finish (LevelPieces_Passengers.cpp).
    // The painted floor of a bay, on the deck under its trigger volume (whose centre is 1.5 m up).
    static Json bayMarking(Vec3 size, const char* material);
    // A passenger at the kerb with a stop bay beside it; its bonus is paid at its drop-off.
    bool passenger(const Json& p, const std::string& where, Vec3 base, Vec3 r, const Json& rot);
    bool dropOff(const Json& p, const std::string& where, Vec3 base, Vec3 r, const Json& rot);
    // The parking finish: the car stands in the bay until the countdown completes the level.
    bool parking(const Json& p, const std::string& where, Vec3 base, Vec3 r, const Json& rot);

    // ---- Traffic, pedestrians, turrets and launchers (LevelPieces_Movers.cpp).
    // Keeps the racing line `clear` metres from a mover's lane along `length` metres of deck.
    bool keepClearOf(float offset, float clear, Vec3 base, float length, const std::string& where,
                     const char* what);
    // A car driving up and down a lane of the next metres; bumped by the player it stops 5 s.
    bool trafficCar(const Json& p, const std::string& where, Vec3 base, Vec3 r);
    // Someone strolling along the kerb over the next metres; bumped, they stop 5 s.
    bool pedestrian(const Json& p, const std::string& where, Vec3 base, Vec3 r);
    // A place beside the deck for a shooter, at least 3 m clear of its edge.
    bool besideDeck(const Json& p, float fallback, float& out, const std::string& where);
    // A post with a dish on top; the shots leave from the dish.
    static Json shooterLooks(const char* material);
    // A tower beside the deck that fires homing missiles at the car while it is in range.
    bool missileTurret(const Json& p, const std::string& where, Vec3 base, Vec3 r);
    // A mortar beside the deck that lobs exploding shells across it while the car is near.
    bool shellLauncher(const Json& p, const std::string& where, Vec3 base, Vec3 r);

    // ---- Animals (LevelPieces_Animals.cpp).
    // A dog or a cow at the roadside that chases the car once it comes near.
    bool animal(const Json& p, const std::string& where, Vec3 base, Vec3 r);

    // ---- Catch volumes and scenery round the finished route (LevelScenery.cpp).
    // Catch volumes well below the deck, each covering a stretch of the route.
    void buildCatchVolumes();
    // Pillars under the track, down into the clouds; floating islands and clouds around it.
    void buildScenery();
};

} // namespace level::detail
