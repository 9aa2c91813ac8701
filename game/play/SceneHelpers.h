// Small helpers the gameplay scene's objects use: notices that hide themselves, and the
// intro cameras that frame the player's car.
#pragma once

#include <engine/scene/world.h>

// Hides its object a few seconds (game time) after it is shown.
class AutoHide : public engine::Component {
  public:
    float seconds = 3;
    void onEnable() override;
    void onUpdate() override;

  private:
    float mShown = 0;
};

// An intro camera shot: sits at `offset` in the player car's frame and looks at the car.
class IntroCameraShot : public engine::Component {
  public:
    engine::Vec3 offset{0, 3, -8};
    void onLateUpdate() override;
};
