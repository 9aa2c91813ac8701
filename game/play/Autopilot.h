// The autopilot: drives the player's car through the same input a player uses (the
// steering, throttle and brake axes of a pad and the nitro action), following the racing
// line stored with each level and boosting where the line says it helps.
#pragma once

#include <engine/scene/world.h>

#include <vector>

// The racing line of a level (built with the level): points on the deck, target speeds
// in km/h, and where nitro pays off.
class AutopilotRoute : public engine::Component {
public:
    std::vector<engine::Vec3> points;
    std::vector<float> speeds;
    std::vector<bool> nitro;
};

class Autopilot : public engine::Component {
public:
    float lookAhead = 1.0f;  // seconds of travel the steering aims ahead (at least 8 m)

    void onUpdate() override;
    void onDisable() override;

private:
    void releaseAll();
    size_t mClosest = 0;
    bool mNitroHeld = false;
    engine::HandleId mRoute;
};

// The intro road camera: flies along a few points of the track, looking ahead, and calls
// StartPlaying on its object when it arrives (the level's intro then ends).
class CutsceneFlyover : public engine::Component {
public:
    std::vector<engine::Vec3> points;
    float duration = 2.5f;  // seconds of game time

    void onEnable() override;
    void onUpdate() override;

private:
    float mTime = 0;
    bool mDone = false;
};
