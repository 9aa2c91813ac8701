// How the player's car reads on screen beyond its model: a soft shadow on the deck below it,
// a flame at the exhaust and a wider view while boosting, and the speedometer on the HUD.
#pragma once

#include <engine/render/components.h>
#include <engine/scene/world.h>
#include <engine/ui/ui.h>

// A soft dark blob (translucent flat discs, the children of this object) laid on whatever is
// below the player's car, fading as the car rises, gone in flight far above the deck.
class CarShadow : public engine::Component {
  public:
    float reach = 30;      // m below the car the deck is looked for
    float fadeHeight = 12; // m of height over which the shadow fades out
    float opacity = 0.2f;  // of each disc

    void onLateUpdate() override;
};

// While the player's car boosts: shows `flame` at its exhaust (flickering) and widens the
// driving camera's view by `extraFieldOfView` degrees, easing back afterwards.
class BoostEffects : public engine::Component {
  public:
    engine::Ref<engine::GameObject> flame;
    engine::Ref<engine::Camera> camera;
    float extraFieldOfView = 12;

    void onStart() override;
    void onLateUpdate() override;

  private:
    float mBaseFov = 60;
    float mBlend = 0; // 0 normal .. 1 boosting
};

// Shows the player's car's speed in whole km/h, and as a fill of `gauge` up to `topKmh`.
class Speedometer : public engine::Component {
  public:
    engine::Ref<engine::ui::Text> value;
    engine::Ref<engine::ui::Image> gauge;
    float topKmh = 200;

    void onUpdate() override;
};
