// The intro road camera of a level (the level builder adds it with the level).
#pragma once

#include <engine/scene/world.h>

#include <vector>

// The intro road camera: flies along a few points of the track, looking ahead, and calls
// StartPlaying on its object when it arrives (the level's intro then ends).
class CutsceneFlyover : public engine::Component {
  public:
    std::vector<engine::Vec3> points;
    float duration = 2.5f; // seconds of game time

    void onEnable() override;
    void onUpdate() override;

  private:
    float mTime = 0;
    bool mDone = false;
};
