// Ghost runs: the best run of each level and mission, raced again as a see-through car.
//
// A ghost is the car's pose sampled every `interval` seconds of the level stopwatch from
// the level's start to its finish, with the stopwatch at each checkpoint passed and at the
// finish, the car and paint it was driven with and whether the autopilot drove it. The
// player's best run of a level and mission is kept in the store under "Ghost_M<m>_L<l>"
// (a text: the run packed and base64-coded) right after its best time, in a write of its
// own: a program stopped between the two keeps the new best time with the ghost before it,
// still a valid ghost, raced until the next best replaces it. A level nobody has won yet
// is raced against the autopilot's best run of it ("beat the pilot"), made when the
// game is built (build/assets/ghosts/level<N>.ghost, the same text).
//
// Racing shows the ghost from a fresh start of the level (not from a checkpoint), while
// the store key "GhostCar" is not 0 (the settings switch). The ghost car has no collider,
// no sound and no part in the run (it is tagged "Ghost", which a replay's state hash leaves
// out); the HUD shows the gap to it at each checkpoint and at the finish.
#pragma once

#include <engine/math/math.h>
#include <engine/scene/world.h>
#include <engine/ui/ui.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class Scene_Organiser;

namespace ghosts {

struct Pose {
    engine::Vec3 position;
    engine::Quat rotation;
};

// Between two poses (u from 0 to 1; rotations the short way round).
Pose interpolate(const Pose& a, const Pose& b, float u);

struct Split {
    int checkpoint = 0; // the checkpoint's number (its PositionSaver's positionNum)
    float seconds = 0;  // the stopwatch as the car passed it
    bool operator==(const Split&) const = default;
};

struct Run {
    int car = 0; // 0-based, as the play controller counts the cars
    int paint = 0;
    bool pilot = false;        // the autopilot drove it
    float seconds = 0;         // the stopwatch at the finish
    float interval = 0.1f;     // stopwatch seconds between samples
    std::vector<Split> splits; // in the order passed
    std::vector<Pose> samples; // sample k at k * interval

    // The pose at stopwatch time `t` (between samples: interpolated; past the last: the last).
    Pose at(float t) const;
    // The stopwatch at `checkpoint`, if the run passed it.
    std::optional<float> split(int checkpoint) const;
};

// Store key of the ghost of a level of a mission: "Ghost_M<m>_L<l>".
std::string storeKey(int mission, int level);
// Positions are kept to the millimetre and rotations to 1/32767: a minute's run packs into a
// few KB. decode() refuses a text that is not a ghost, with the reason.
std::string encode(const Run& run);
std::optional<Run> decode(const std::string& text, std::string& error);

// "+1.3" / "−0.8" (a true minus sign) / "0.0": the gap in seconds, to a tenth.
std::string gapText(float seconds);

// The store key "GhostCar": ghosts are shown unless it is 0.
inline constexpr const char* kSettingKey = "GhostCar";
bool enabled();
void setEnabled(bool on);

} // namespace ghosts

// On the gameplay HUD: records the run for a ghost, shows the ghost to race and the gaps to
// it, and keeps a new best run as the level's ghost.
class GhostRace : public engine::Component {
  public:
    engine::Ref<engine::GameObject> labelBox; // shown while racing, with `label` in it
    engine::Ref<engine::ui::Text> label;      // "BEAT THE PILOT" / "RACE YOUR BEST"
    engine::Ref<engine::GameObject> gapBox;   // shown a few seconds at each checkpoint and the finish
    engine::Ref<engine::ui::Text> gapText;
    float gapSeconds = 3;
    float opacity = 0.45f; // of the ghost car
    engine::Color aheadColor = engine::Color::hex(0x3ad26b);
    engine::Color behindColor = engine::Color::hex(0xff5a4f);

    static engine::Ref<GhostRace> _instance;

    void onStart() override;
    void onLateUpdate() override;
    void onDestroy() override;

    // Called as the player's car passes checkpoint `number`.
    static void checkpointPassed(int number);
    // Called with the level's result once it is won and stored: keeps this run as the
    // level's ghost when it is the new best (or the level has none yet).
    static void levelWon(bool newBest);

    // Where the autopilot's ghosts are found (the generated assets' folder).
    static void setPilotFolder(std::filesystem::path folder);
    // Whether this run races ghosts at all (a replay shows the run as it was played, with
    // no race against what the store holds now). Per run of the program; true until set.
    static void setRacesShown(bool shown);

    // What the race shows, for tests and scripts.
    bool racing = false;      // a ghost car is out
    bool racingPilot = false; // it is the autopilot's run
    float ghostSeconds = 0;   // its finish time
    int gapsShown = 0;
    float lastGap = 0; // the gap last shown (seconds; negative: ahead of the ghost)
    const ghosts::Run& recorded() const { return mRun; }

  private:
    void setUp();
    void spawnGhost(const ghosts::Run& run);
    void showGap(float gap);
    float stopwatch() const;
    Scene_Organiser* organiser() const;

    std::optional<ghosts::Run> mGhost;
    engine::Ref<engine::GameObject> mGhostCar;
    ghosts::Run mRun;
    bool mSetUp = false;
    bool mRecording = false;
    bool mFinished = false;
    float mGapLeft = 0;
    float mLastT = -1;
    ghosts::Pose mLastPose;
};
