// The intro of each level (a "3, 2, 1, go" countdown over intro cameras that ends by
// handing over the car camera and the driving controls, and opens the road barrier) and
// the tutorial triggers that freeze the game while a hint is up.
#pragma once

#include <engine/scene/routine.h>
#include <engine/ui/ui.h>

#include <string>
#include <vector>

struct IntroMaterial {
    std::vector<engine::Ref<engine::GameObject>> bigCounting;   // steps 0..3
    std::vector<engine::Ref<engine::GameObject>> smallCounting; // steps 0..3
    std::vector<engine::Ref<engine::GameObject>> cameras;       // steps 0..2
    std::vector<engine::Ref<engine::GameObject>> IntroMeta;
};

class IntroCountDown : public engine::Component {
  public:
    IntroMaterial re_IntroMaterial;
    // HUD pieces kept out of the letterboxed fly-over: shown when the car camera returns,
    // and (controlObjects, like the nitro button) with the driving controls.
    std::vector<engine::Ref<engine::GameObject>> hudObjects;
    std::vector<engine::Ref<engine::GameObject>> controlObjects;

    void onCreate() override;
    void PlayBarrierAnimation();

  private:
    engine::Routine sequence();
};

class TrutorialTrigger : public engine::Component {
  public:
    float tutorialTime = 2; // seconds of real time the hint stays up
    // The strings-table key of what the hint says ("hint.knock"); its text in the player's
    // language is written into the hint image's "Hint" text when set.
    std::string hint;

    void onTriggerEnter(engine::Collider& other) override;

  private:
    engine::Routine showHint();
    bool mShowing = false;
};
