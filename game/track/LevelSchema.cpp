/*
 * Holds the rules for level descriptions as one constant table and answers lookups in it. Small
 * helper functions build the field rules, Tables arranges them by object and kind of piece, and
 * tables() creates the single instance on first use. The public functions return pointers or
 * references into that instance, so callers can keep them and must not free them. Searches are
 * linear and take the first match, which makes the order of the pieces part of the format.
 */
#include "track/LevelSchema.h"

#include <engine/core/assert.h>

namespace level {

namespace {

using T = FieldType;

// Whether the field is required follows from the fallback: without one it is required, with one it
// is optional. A ramp's apex falls back to 6, while an arc's distance must be given.
FieldRule num(const char* key, Range r, std::optional<double> fallback, const char* unit = "",
              Bound bound = Bound::Fixed) {
    return FieldRule{key, T::Number, r, fallback, !fallback.has_value(), bound, "", nullptr, unit};
}
// A number the builder fills in from the level when absent (a straight's speed: the cruise).
FieldRule automatic(const char* key, Range r, const char* unit, Bound bound = Bound::Fixed) {
    // Neither required nor given a fallback, a combination num() cannot express. Code that reads
    // such a field must be ready for an empty fallback and supply a value itself.
    return FieldRule{key, T::Number, r, std::nullopt, false, bound, "", nullptr, unit};
}
// The members left out here take their defaults from FieldRule: a fixed bound, no choices, no
// nested object and no unit.
FieldRule flag(const char* key, bool required = true) {
    return FieldRule{key, T::Flag, {0, 1}, std::nullopt, required};
}
// The accepted words are one string separated by '|'. Only the pointer is stored, so pass a
// literal or something else that outlives the table.
FieldRule choice(const char* key, const char* choices, bool required = true) {
    return FieldRule{key, T::Choice, {0, 0}, std::nullopt, required, Bound::Fixed, choices};
}
FieldRule text(const char* key, bool required) {
    return FieldRule{key, T::Text, {0, 0}, std::nullopt, required};
}
// Items may use a negative distance, down to -2000 m.
FieldRule at() {
    return num("at", kAt, 0, "m");
}
// Props share the key "at" with items but accept only 0 to 500 m.
FieldRule propAt() {
    return num("at", kPropAt, 0, "m");
}
// Passing no fallback would make the offset required. Kinds whose offset is optional but has no
// fixed default use automatic() instead.
FieldRule offset(std::optional<double> fallback, Bound bound = Bound::Fixed) {
    return num("offset", kOffset, fallback, "m", bound);
}

// Some rules hold the address of another member: level points to start, and pieces points to ramp,
// arc and passenger. A copy of this struct would still point into the original, so it should exist
// once and stay in place.
struct Tables {
    // These are the rules for the object inside a ramp piece. The piece is also called "ramp" but
    // is listed in pieces, so findKind("ramp") finds the piece and rampRules() finds this one.
    ObjectRules ramp{"ramp", "", {num("length", kRampLength, 14, "m"), num("height", kRampHeight, 3.5, "m")}};
    // Only the distance is required. An arc given as {"distance": 40} rises 6 m at its middle and
    // ends at the height where it began.
    ObjectRules arc{"arc",
                    "",
                    {num("distance", kArcDistance, std::nullopt, "m"), num("apex", kArcApex, 6, "m"),
                     num("rise", kRise, 0, "m")}};
    ObjectRules passenger{
        "passenger", "", {num("bonus", kPassengerBonus, 10, "s"), num("cash", kPassengerCash, 50, "coins")}};
    // The position has no fallback and must be given, while a missing heading counts as 0 degrees.
    ObjectRules start{"start",
                      "",
                      {FieldRule{"position", T::Vec3, kCoordinate, std::nullopt, true},
                       num("heading", kHeading, 0, "deg")}};
    // The lists "track" and "stars" have no nested object rules, so their object pointer is null
    // and must be tested before use. Track entries can be of any kind in pieces.
    ObjectRules level{
        "level",
        "",
        {FieldRule{"level", T::Integer, kLevelNumber, std::nullopt, true},
         num("countdown", kCountdown, std::nullopt, "s"),
         FieldRule{"reward", T::Integer, kReward, std::nullopt, true, Bound::Fixed, "", nullptr, "coins"},
         text("sky", false), text("deck", false), text("islands", false),
         FieldRule{"start", T::Object, {}, std::nullopt, true, Bound::Fixed, "", &start},
         num("width", kWidth, 12, "m"), num("cruise", kSpeedKmh, 95, "km/h"),
         FieldRule{"track", T::List, {}, std::nullopt, true}, FieldRule{"stars", T::List}}};
    // The order matters because "speed" is both a kind and a field of other kinds. It stands last,
    // so {"turn": 90, "speed": 60} is a turn and only an entry without an earlier kind's key is a
    // speed item. A new kind whose key is also used as a field elsewhere needs the same care.
    std::vector<ObjectRules> pieces{
        {"straight",
         "track",
         {num("straight", kPieceLength, std::nullopt, "m"), num("rise", kRise, 0, "m"),
          automatic("speed", kSpeedKmh, "km/h")}},
        {"turn",
         "track",
         {num("turn", kTurnAngle, std::nullopt, "deg"), num("radius", kRadius, 40, "m"),
          automatic("speed", kSpeedKmh, "km/h")}},
        {"ramp",
         "track",
         {FieldRule{"ramp", T::Object, {}, std::nullopt, true, Bound::Fixed, "", &ramp},
          FieldRule{"arcs", T::List, {}, std::nullopt, true, Bound::Fixed, "", &arc},
          num("approach", kSpeedKmh, 70, "km/h"), num("speed", kFlightSpeed, 26, "m/s"),
          num("landing", kPieceLength, 30, "m"), flag("loop", false)}},
        {"gap", "track", {num("gap", kGap, std::nullopt, "m")}},
        {"checkpoint", "item", {flag("checkpoint"), at(), offset(0)}},
        {"nitro", "item", {flag("nitro"), at(), offset(0)}},
        {"hint", "item", {text("hint", true), at(), offset(0), num("seconds", kHintSeconds, 2.5, "s")}},
        {"finish", "item", {flag("finish"), at(), offset(0)}},
        {"nitroZone", "item", {num("nitroZone", kNitroZone, std::nullopt, "m")}},
        {"obstacle",
         "prop",
         {choice("obstacle", "block|tyre"), propAt(), offset(3, Bound::OnDeck),
          num("spin", kSpin, 6, "rad/s")}},
        {"ring", "prop", {flag("ring"), propAt(), num("spin", kRingSpin, 1.5, "rad/s")}},
        {"spinner",
         "prop",
         {choice("spinner", "ramp|ship|parachute"), propAt(), offset(30, Bound::Beside),
          num("spin", kSpin, 1, "rad/s")}},
        {"arrows", "prop", {num("arrows", kArrowsLength, std::nullopt, "m"), propAt()}},
        {"crate", "prop", {flag("crate"), propAt(), offset(0, Bound::OnDeck)}},
        {"drum", "prop", {flag("drum"), propAt(), offset(0, Bound::OnDeck)}},
        {"barrel",
         "prop",
         {flag("barrel"), propAt(), offset(2.5, Bound::OnDeck), num("radius", kBarrelRadius, 5, "m")}},
        {"passenger",
         "prop",
         {FieldRule{"passenger", T::Object, {}, std::nullopt, true, Bound::Fixed, "", &passenger}, propAt(),
          automatic("offset", kOffset, "m", Bound::OnDeck)}},
        {"dropoff", "prop", {flag("dropoff"), propAt(), automatic("offset", kOffset, "m", Bound::OnDeck)}},
        {"parking", "prop", {flag("parking"), propAt(), offset(0, Bound::OnDeck)}},
        {"traffic",
         "traffic",
         {num("traffic", kTrafficLength, std::nullopt, "m"), propAt(), offset(-3.5, Bound::OnDeck),
          num("speed", kTrafficSpeed, 8, "m/s"),
          choice("style", "CompactHatch|MuscleCar|Pickup|SportsCoupe|Buggy|Supercar", false)}},
        {"pedestrian",
         "traffic",
         {num("pedestrian", kPedestrianLength, std::nullopt, "m"), propAt(),
          automatic("offset", kOffset, "m", Bound::OnDeck), num("speed", kPedestrianSpeed, 1.4, "m/s")}},
        {"animal",
         "traffic",
         {choice("animal", "dog|cow"), propAt(), automatic("offset", kOffset, "m", Bound::OnDeck),
          num("notice", kAnimalNotice, 25, "m"), automatic("speed", kAnimalSpeed, "m/s")}},
        {"turret",
         "shooter",
         {flag("turret"), propAt(), num("offset", kBesideDeck, -14, "m", Bound::Beside),
          num("range", kShooterRange, 90, "m"), num("interval", kShooterInterval, 4, "s"),
          num("damage", kShooterDamage, 20, "hp"), num("speed", kMissileSpeed, 32, "m/s")}},
        {"launcher",
         "shooter",
         {flag("launcher"), propAt(), num("offset", kBesideDeck, 16, "m", Bound::Beside),
          num("land", kOffset, 0, "m", Bound::OnDeck), num("range", kShooterRange, 80, "m"),
          num("interval", kShooterInterval, 3, "s"), num("damage", kShooterDamage, 15, "hp"),
          num("arc", kShellArc, 14, "m")}},
        {"speed", "item", {num("speed", kSpeedKmh, std::nullopt, "km/h")}},
    };
};

const Tables& tables() {
    // A function-local static is built on the first call, even if that comes from another file's
    // static initialiser, and its initialisation is thread-safe. It is const and returned by
    // reference, so the addresses inside it stay valid.
    static const Tables t;
    return t;
}

} // namespace

const FieldRule* ObjectRules::field(std::string_view key) const {
    // Compares the text of the keys, case included, not their pointers.
    for (const FieldRule& f : fields)
        if (key == f.key) return &f;
    return nullptr;
}

const std::vector<ObjectRules>& pieceKinds() {
    return tables().pieces;
}

const ObjectRules* kindOf(const Json& piece) {
    // Guards the key lookup below, so a number or string in the track list yields null.
    if (!piece.is_object()) return nullptr;
    // Only the presence of a key counts, not its value. {"ramp": 3} is still a ramp here, and the
    // builder then rejects its shape.
    for (const ObjectRules& k : pieceKinds())
        if (piece.contains(k.kind)) return &k;
    return nullptr;
}

// Looks up a kind by its name rather than by the keys of a description, and gives null for an
// unknown name.
const ObjectRules* findKind(std::string_view kind) {
    for (const ObjectRules& k : pieceKinds())
        if (kind == k.kind) return &k;
    return nullptr;
}

const ObjectRules& levelRules() {
    return tables().level;
}
const ObjectRules& startRules() {
    return tables().start;
}
const ObjectRules& rampRules() {
    return tables().ramp;
}
const ObjectRules& arcRules() {
    return tables().arc;
}
const ObjectRules& passengerRules() {
    return tables().passenger;
}

const FieldRule& fieldOf(std::string_view kind, std::string_view key) {
    const ObjectRules* k = findKind(kind);
    // An unknown kind skips the second lookup, so a wrong kind and a wrong key both end at the
    // assertion below.
    const FieldRule* f = k ? k->field(key) : nullptr;
    ENGINE_ASSERT(f, "a field the level table does not list");
    // The kind is needed because keys repeat: "speed" of a ramp is 26 m/s by default, while
    // "speed" of a straight is in km/h and has no fallback.
    return *f;
}

} // namespace level
