// Levels as data: a compact description of a sky track (assets/levels/levelN.json) that
// the scene loader's "Level" generator turns into the level's scene objects: track
// pieces, ramps with their flight markers, checkpoints with their start points, nitro
// pickups, tutorial hints, catch volumes, the finish, the road barrier, the intro road
// camera and the racing line the autopilot follows.
//
// Description:
//   {"level": 1, "countdown": 80, "reward": 500, "sky": "SkyMorning",
//    "start": {"position": [x, y, z], "heading": 0}, "width": 12, "cruise": 95,
//    "deck": "TrackDeckMint", "islands": "#D8F3DC", "track": [piece, ...]}
//   ("deck" names the deck material, "islands" tints the floating islands)
//   Optional "stars": [0.2, 0.4]: shares of the countdown left at the finish that earn a second
//   and a third star (these are the defaults).
// Every key of the level, its start and each piece must be one it takes (listed here): a
// misspelt optional field ("radus") stops the load like a wrong value.
// Pieces, laid end to end from the start (headings in degrees, + turns right):
//   {"straight": 60, "rise": 0}                      a deck, optionally climbing or falling
//   {"turn": 90, "radius": 45}                       a flat bend
//   {"ramp": {"length": 16, "height": 4}, "arcs": [{"distance": 60, "apex": 10, "rise": 0}, ...],
//    "speed": 26, "landing": 30, "loop": true}       a jump: scripted flight over the gap; with
//                                                    "loop" a stunt loop (slow motion, a ring, the stunt
//                                                    camera)
//   {"gap": 10}                                      empty space (the cursor moves on)
// Items, placed at the cursor (optionally "at" metres into the next piece, "offset" sideways):
//   {"checkpoint": true}  {"nitro": true}  {"hint": "hint.knock", "seconds": 2.5}  {"finish": true}
//   ("hint" names a key of assets/data/strings.json: the game freezes for "seconds" of real
//   time and shows that text in the player's language; a key the table lacks is an error)
//   {"nitroZone": 120} (the autopilot boosts over the next metres)  {"speed": 60} (racing-line speed, km/h)
// Track props (the racing line keeps clear of obstacles and barrels and drives through crates):
//   {"obstacle": "block" | "tyre", "offset": 3, "spin": 6}   knocks the car away when hit
//   {"ring": true, "spin": 1.5}                              two turning hoops over the deck
//   {"spinner": "ramp" | "ship" | "parachute", "offset": 30, "spin": 1}   turning scenery beside it
//   {"arrows": 30}                                           a strip of scrolling arrows
//   {"crate": true} {"drum": true}                           break on contact and pay 10 coins
//   {"barrel": true, "radius": 5}                            blows up when touched: the level is lost
//   {"passenger": {"bonus": 10, "cash": 50}, "offset": 5.5}  waits at the kerb beside a stop bay
//   {"dropoff": true, "offset": 5.5}                         where the last passenger gets out and pays
//   {"parking": true}                                        the finish as a bay: stand in it 4 s
// Traffic and people (the racing line keeps clear of their lanes; bumped, they stop 5 s):
//   {"traffic": 120, "offset": -3.5, "speed": 8, "style": "Pickup"}  a car up and down the next metres
//   {"pedestrian": 40, "offset": 5.2, "speed": 1.4}                 someone strolling along the kerb
//   {"animal": "dog" | "cow", "offset": 6, "notice": 25, "speed": 5}
//                                  waits at the roadside and chases the car once it comes within
//                                  "notice" metres, at "speed" m/s (default 5 for a dog, 2.5 for a cow)
// Shooters beside the deck (they fire while the car is within "range" metres):
//   {"turret": true, "offset": -14, "range": 90, "interval": 4, "damage": 20, "speed": 32}
//                                  homing missiles that chase the car
//   {"launcher": true, "offset": 16, "land": 0, "range": 80, "interval": 3, "damage": 15, "arc": 14}
//                                  shells lobbed across the deck, falling "land" metres from its centre
//                                  (the track must run along x or z there)
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace level {

using Json = nlohmann::json;

// Builds the level root node from a description; `error` names the piece at fault. Hint keys
// are checked against the strings table loaded at the time (strings::load).
bool build(const Json& description, Json& node, std::string& error);

// Where a piece of the track begins: the centre of the deck's top surface and the heading
// (degrees, + turns right), as a level's "start" would give them.
struct PieceStart {
    float position[3];
    float heading;
};
// The start of each piece of `description`'s track, up to the first piece at fault (`error`
// then says why). Used to begin a drive part-way along a level and to mark a piece.
bool pieceStarts(const Json& description, std::vector<PieceStart>& out, std::string& error);

// build() with its errors (and anything unforeseen) prefixed by `name`, the file it came from.
bool buildNamed(const Json& description, const std::string& name, Json& node, std::string& error);

// The scene generator: {"generate": "Level", "file": "levels/level1.json"} with the
// assets folder it reads from.
bool generate(const std::string& assetsRoot, const Json& request, Json& node, std::string& error);

// The scene generator of every level of the catalogue (assets/data/levels.json, see
// core/LevelCatalogue.h): {"generate": "Levels", "name": "Levels", "components": [...]} is
// that node with one child per level, in the catalogue's order ("Level 1", "Level 2"...),
// and the list of them as the ref_level_Metas of its Level_Organiser. Each level file must
// say the number it has in the catalogue.
bool generateAll(const std::string& assetsRoot, const Json& request, Json& node, std::string& error);

} // namespace level
