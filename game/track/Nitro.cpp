/*
 * Runs the nitro pickups, the nitro button and a separate nitro gauge. A pickup adds a charge to
 * the level's play host and raises an event, on which NOSHandler enables its button. While the
 * button or key is held, the handler keeps the boost control pressed, and it spends a charge when
 * the car's reserve falls to 5 or below. Charges are kept by the host and the reserve by the car,
 * so both classes read them from there. CarNosHealth does not use the event and estimates its
 * gauge from elapsed time.
 */
#include "track/Nitro.h"

#include "common/Sound_Controller.h"
#include "core/Game_Controller.h"
#include "core/LevelAttempt.h"
#include "core/LevelPlayHost.h"

#include <engine/controls/controls.h>
#include <engine/core/context.h>
#include <engine/input/global.h>
#include <engine/physics/components.h>
#include <engine/vehicle/components.h>

namespace {
// Lives in the engine context, so pickups and handlers reach the same event without holding
// references to each other.
struct RunNitro {
    engine::Event<> pick;
};
} // namespace

engine::Event<>& NOSPickup::NosPick() {
    return engine::Context::current().get<RunNitro>().pick;
}

namespace {
// Can be null, and callers test for it. The Game_Controller instance itself must exist.
LevelPlayHost* organiser() {
    return Game_Controller::Instance()->levelPlayHost();
}

// Null when the world has no vehicle manager or the manager has no player vehicle.
engine::vehicle::CarController* playerVehicle(engine::World& world) {
    auto* m = engine::vehicle::VehicleSceneManager::instance(world);
    return m ? m->playerVehicle.get() : nullptr;
}
} // namespace

// ---------------------------------------------------------------- pickup

void NOSPickup::onTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().compareTag("Player") || !justOneTime) return;
    // Cleared before anything else so that a second collider of the car cannot collect the same
    // pickup again.
    justOneTime = false;
    if (Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get())
        s->PlayPropsHitSound(pickUpSound);
    LevelPlayHost* so = organiser();
    // The charge is added before the event is raised, because the handler's reaction displays the
    // count.
    if (so) so->setNitroCharges(so->nitroCharges() + 1);
    if (!NosPick().empty()) NosPick().raise();
    // The notice explains the flame button once per attempt, at the first pickup.
    if (engine::GameObject* notice = so ? so->nitroNotice() : nullptr;
        notice && !attempt::hintSeen("nitro")) {
        // Marked only when there is a notice to show, so a pickup without one does not use up the
        // hint.
        attempt::markHintSeen("nitro");
        notice->setActive(true);
    }
    world().destroy(&gameObject());
}

// ---------------------------------------------------------------- nitro button

void NOSHandler::onEnable() {
    // onDisable() removes the same object and method pair, so the two calls have to stay matched.
    NOSPickup::NosPick().add(this, &NOSHandler::MakeActionOnNOSPickUp);
}

void NOSHandler::onDisable() {
    NOSPickup::NosPick().remove(this, &NOSHandler::MakeActionOnNOSPickUp);
    if (speedEffect) speedEffect->setActive(false);
    // Releases the boost control too, since a button disabled while held might get no release of
    // its own.
    if (uiController) uiController->pressed = false;
}

void NOSHandler::onStart() {
    // The button stays dead until the first pickup event enables it.
    if (NosImg) NosImg->raycastTarget = false;
    if (NosBtn) NosBtn->interactable = false;
}

void NOSHandler::showCounter() {
    LevelPlayHost* so = organiser();
    if (NosCounterTxt && so) NosCounterTxt->text = std::to_string(so->nitroCharges());
}

void NOSHandler::MakeActionOnNOSPickUp() {
    if (NosFill) NosFill->setFillAmount(1);
    isUseNOS = true;
    // Arms a single spend: onUpdate() may now take one charge when the reserve runs low.
    justOneTime = true;
    if (NosImg) NosImg->raycastTarget = true;
    if (NosBtn) NosBtn->interactable = true;
    showCounter();
}

void NOSHandler::OnPointerDown() {
    if (!isUseNOS) return;
    if (speedEffect) speedEffect->setActive(true);
    if (uiController) uiController->pressed = true;
    // Boosting also applies full throttle, so the player need not hold the accelerator.
    if (auto* car = engine::vehicle::CarController::first(world())) car->throttleInput = 1;
}

// Has no isUseNOS test, unlike the press, so a release still takes effect after the last charge
// ran out while the button was held.
void NOSHandler::OnPointerUp() {
    if (speedEffect) speedEffect->setActive(false);
    if (uiController) uiController->pressed = false;
    if (auto* car = engine::vehicle::CarController::first(world())) car->throttleInput = 0;
}

void NOSHandler::onUpdate() {
    // The nitro key (Space, Shift, a pad button) presses this button as a finger would; held
    // when a charge arrives, it starts boosting then.
    bool held = engine::input::global().held(engine::input::Action::Nitro);
    // Fires on the first frame of a key press, or again while the key is held if a charge has
    // arrived and the control is not yet pressed. The press sets that flag, which stops the
    // repeat.
    if (held && (!mKeyDown || (isUseNOS && uiController && !uiController->pressed))) {
        mKeyDown = true;
        OnPointerDown();
    } else if (!held && mKeyDown) {
        // Releases only what the key itself pressed. Without the mKeyDown test, an idle key would
        // cancel a finger on the button every frame.
        mKeyDown = false;
        OnPointerUp();
    }
    engine::vehicle::CarController* car = playerVehicle(world());
    if (!car) return;
    float reserve = car->nitroReserve;
    if (isUseNOS && reserve > 5) {
        // Converts a reserve of 0 to 100 into a fill of 0 to 1, so 40 shows as 0.4.
        if (NosFill) NosFill->setFillAmount(reserve / 100.0f);
    } else if (reserve <= 5 && justOneTime) {
        // Must be cleared before the call, because SetUp_NOS() sets it again when another charge
        // remains.
        justOneTime = false;
        SetUp_NOS();
    }
}

void NOSHandler::SetUp_NOS() {
    LevelPlayHost* so = organiser();
    if (!so) return;
    // Spends one charge. Going from 3 to 2 refills the reserve to 100 and arms the next spend,
    // while going from 1 to 0 empties the gauge and disables the button.
    so->setNitroCharges(so->nitroCharges() - 1);
    if (so->nitroCharges() == 0) {
        if (speedEffect) speedEffect->setActive(false);
        if (NosFill) NosFill->setFillAmount(0);
        isUseNOS = false;
        if (NosBtn) NosBtn->interactable = false;
        if (NosImg) NosImg->raycastTarget = false;
    } else if (so->nitroCharges() >= 1) {
        justOneTime = true;
        if (engine::vehicle::CarController* car = playerVehicle(world())) {
            // This value is above the 3 that CarNosHealth tests before refilling its gauge.
            car->nitroRegenTimer = 4;
            car->nitroReserve = 100;
        }
    }
    showCounter();
}

// ---------------------------------------------------------------- the alternative gauge

void CarNosHealth::onStart() {
    LevelPlayHost* so = organiser();
    const int c = Game_Controller::Instance()->active_Car_no;
    // A player set beforehand is kept when the host is absent or has no car for this index.
    if (engine::GameObject* car = so ? so->carOfIndex(c) : nullptr) player = car;
    if (player) v3 = player->getComponent<engine::vehicle::CarController>();
    nosImg = gameObject().getComponent<engine::ui::Image>();
    if (v3 && v3->nitroConsumption > 0) {
        // The time the current reserve lasts at this consumption, and below it the share of the
        // gauge per unit of time. A reserve of 100 and a consumption of 25 give 4 and 0.25.
        reduceNosAmount = v3->nitroReserve / v3->nitroConsumption;
        fillNosAmount = reduceNosAmount > 0 ? 1.0f / reduceNosAmount : 0;
    }
}

void CarNosHealth::OnPointerDown() {
    isPressed = true;
    if (uiController) uiController->pressed = true;
}

void CarNosHealth::OnPointerUp() {
    isPressed = false;
    if (uiController) uiController->pressed = false;
    if (nosWaveImg) nosWaveImg->setActive(false);
}

void CarNosHealth::onFixedUpdate() {
    if (!v3 || !nosImg) return;
    const float dt = world().time().deltaTime();
    if (isPressed) {
        // The input driver reports a held boost as 2 (released 0), so the test reads it directly.
        if (v3->boostInput > 1.5f && v3->nitroReserve > 5 && v3->throttleInput >= 0.8f &&
            reduceNosAmount > 0) {
            // The gauge drains by time rather than by reading the reserve. With reduceNosAmount at
            // 4 it empties in 4 seconds of boosting.
            nosImg->setFillAmount(nosImg->fillAmount - dt / reduceNosAmount);
            if (nosWaveImg) nosWaveImg->setActive(true);
        }
    } else if (v3->nitroRegenTimer > 3) {
        // Refills at half the drain rate and only while the button is up, so the same gauge takes
        // 8 seconds to fill.
        nosImg->setFillAmount(nosImg->fillAmount + fillNosAmount * 0.5f * dt);
    }
}
