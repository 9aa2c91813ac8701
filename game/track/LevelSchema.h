// What a level description may hold: every kind of piece with its fields, each field's type,
// its accepted range and the value it takes when absent. The level builder checks pieces
// against this table and the level editor draws its controls from it, so a range exists in
// one place only. The format itself is described in track/LevelBuilder.h.
//
// Some limits depend on the level too: an "offset" on the deck must keep the item within
// the deck's half width, a shooter beside it at least 3 m clear of its edge. The table holds
// the outer range; the builder adds the level's own check (and says so in its message).
#pragma once

#include "track/LevelFields.h"

#include <optional>
#include <string_view>
#include <vector>

namespace level {

// ---- The ranges (also used directly by the builder).
inline constexpr Range kPieceLength{0.5, 2000}; // straights, landings (m)
inline constexpr Range kRise{-300, 300};        // height change of a piece (m)
inline constexpr Range kTurnAngle{-180, 180};   // degrees
inline constexpr Range kRadius{1, 2000};        // m (and at least the track width)
inline constexpr Range kRampLength{1, 200}, kRampHeight{0.1, 100};
inline constexpr Range kArcDistance{1, 1000}, kArcApex{0, 300};
inline constexpr Range kFlightSpeed{1, 200}; // m/s along the flight path
inline constexpr Range kSpeedKmh{5, 400};
inline constexpr Range kGap{0, 1000};
inline constexpr Range kWidth{4, 60};
inline constexpr Range kCoordinate{-100000, 100000};
inline constexpr Range kHeading{-360, 360};
inline constexpr Range kAt{-2000, 2000}, kOffset{-200, 200};
inline constexpr Range kPropAt{0, 500};      // track props: metres into the next piece
inline constexpr Range kBesideDeck{-80, 80}; // shooters: metres to the right of the centre line
inline constexpr Range kHintSeconds{0.1, 60};
inline constexpr Range kNitroZone{0, 10000};
inline constexpr Range kLevelNumber{1, 999}, kCountdown{1, 3600}, kReward{0, 1000000};
inline constexpr Range kSpin{-30, 30}, kRingSpin{-20, 20};
inline constexpr Range kArrowsLength{4, 200}, kBarrelRadius{1, 12};
inline constexpr Range kPassengerBonus{0, 120}, kPassengerCash{0, 10000};
inline constexpr Range kTrafficLength{10, 500}, kTrafficSpeed{1, 30};
inline constexpr Range kPedestrianLength{4, 300}, kPedestrianSpeed{0.3, 4};
inline constexpr Range kAnimalNotice{5, 80}, kAnimalSpeed{0.5, 12};
inline constexpr Range kShooterRange{20, 200}, kShooterInterval{1, 30}, kShooterDamage{1, 100};
inline constexpr Range kMissileSpeed{10, 80}, kShellArc{2, 60};
inline constexpr size_t kMaxPieces = 2000;
inline constexpr size_t kMaxArcs = 32;

// ---- The fields.
enum class FieldType {
    Number,  // a finite number in `range`
    Integer, // a whole number in `range`
    Flag,    // true (the key names the kind: {"finish": true})
    Text,    // free text (a strings-table key, a material name)
    Choice,  // one of `choices`
    Object,  // an object with the fields of `object` ("ramp", "passenger", "start")
    List,    // a list of objects with the fields of `object` (a ramp's "arcs")
    Vec3,    // [x, y, z], each in `range`
};

// Where a number's accepted values also depend on the level.
enum class Bound {
    Fixed,  // `range` is all
    OnDeck, // within the deck: |value| <= width / 2 - 0.5
    Beside, // beside the deck: |value| >= width / 2 + 3 (shooters) or + 6 (spinners)
};

struct ObjectRules;

struct FieldRule {
    const char* key;
    FieldType type;
    Range range{0, 0};
    std::optional<double> fallback{}; // the value when absent; none: required, or it depends
    bool required = false;
    Bound bound = Bound::Fixed;
    const char* choices = "";            // Choice: "block|tyre"
    const ObjectRules* object = nullptr; // Object, List
    const char* unit = "";               // shown beside the control: "m", "km/h", "s"
};

// A kind of piece (or an object inside one): the key that names it and its fields, the
// naming key first.
struct ObjectRules {
    const char* kind;
    const char* family; // "track", "item", "prop", "traffic", "shooter"; "" inside a piece
    std::vector<FieldRule> fields;

    const FieldRule* field(std::string_view key) const;
};

// Every kind of piece, in the order the builder tries them (a piece is of the first kind
// whose key it holds).
const std::vector<ObjectRules>& pieceKinds();
// The kind of a piece: the first of pieceKinds() whose key it holds; null for none.
const ObjectRules* kindOf(const Json& piece);
const ObjectRules* findKind(std::string_view kind);
// The level's own keys, its "start", a ramp's "ramp", one of its "arcs", a "passenger".
const ObjectRules& levelRules();
const ObjectRules& startRules();
const ObjectRules& rampRules();
const ObjectRules& arcRules();
const ObjectRules& passengerRules();

// The range and fallback of `key` in a piece of `kind`; asserts the table has it.
const FieldRule& fieldOf(std::string_view kind, std::string_view key);

} // namespace level
