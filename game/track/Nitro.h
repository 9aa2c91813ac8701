// Nitro: pickups along the track add charges; the HUD's nitro button spends them while
// the car's nitro reserve lasts, refilling the reserve for each further charge.
#pragma once

#include <engine/core/event.h>
#include <engine/ui/ui.h>

namespace engine {
struct SoundClip;
}
namespace engine::vehicle {
class CarController;
} // namespace engine::vehicle
namespace engine::controls {
class TouchDriveButton;
} // namespace engine::controls

class NOSPickup : public engine::Component {
  public:
    bool justOneTime = true;
    engine::SoundClip* pickUpSound = nullptr;
    // Raised once per pickup collected; the run's (its engine context), shared by all pickups.
    static engine::Event<>& NosPick();

    void onTriggerEnter(engine::Collider& other) override;
};

// The HUD button. Its upper-case pointer methods serve both the UI events and the nitro key polled
// in onUpdate.
class NOSHandler : public engine::Component, public engine::ui::PointerHandler {
  public:
    engine::Ref<engine::controls::TouchDriveButton> uiController;
    engine::Ref<engine::GameObject> speedEffect;
    engine::Ref<engine::ui::Image> NosFill;
    engine::Ref<engine::ui::Image> NosImg;
    engine::Ref<engine::ui::Button> NosBtn;
    engine::Ref<engine::ui::Text> NosCounterTxt;
    // A charge is available; while false, presses do nothing.
    bool isUseNOS = false;
    // Armed: the next time the reserve is at 5 or below, a charge is spent. SetUp_NOS or a pickup
    // arms it again.
    bool justOneTime = true;

    void onEnable() override;
    void onDisable() override;
    void onStart() override;
    void onUpdate() override;
    void MakeActionOnNOSPickUp();
    void SetUp_NOS();
    void OnPointerDown();
    void OnPointerUp();

    void onPointerDown(const engine::ui::PointerEventData&) override { OnPointerDown(); }
    void onPointerUp(const engine::ui::PointerEventData&) override { OnPointerUp(); }

  private:
    void showCounter();
    bool mKeyDown = false; // the nitro key is holding this button
};

// A gauge that adds and subtracts fill per physics step. It takes the reserve as a rate at start
// and later just as a threshold, so its fill is an estimate.
class CarNosHealth : public engine::Component, public engine::ui::PointerHandler {
  public:
    engine::Ref<engine::vehicle::CarController> v3;
    engine::Ref<engine::GameObject> player;
    engine::Ref<engine::ui::Image> nosImg;
    engine::Ref<engine::GameObject> nosWaveImg;
    bool isPressed = false;
    // Seconds for a full gauge to drain; 0 when the car or its consumption is missing, which stops
    // the draining.
    float reduceNosAmount = 0;
    // Fill per second, the inverse of reduceNosAmount, halved when applied.
    float fillNosAmount = 0;
    engine::Ref<engine::controls::TouchDriveButton> uiController;

    void onStart() override;
    void onFixedUpdate() override;
    void OnPointerDown();
    void OnPointerUp();

    void onPointerDown(const engine::ui::PointerEventData&) override { OnPointerDown(); }
    void onPointerUp(const engine::ui::PointerEventData&) override { OnPointerUp(); }
};
