/*
 * Offers a reset button when two neighbouring wheels (front, rear, left or right pair) stay off
 * the ground for two seconds and the car is not in flight. onStart finds the wheels by tag, then
 * onUpdate runs the hide countdown and feeds the four pairs through tick, which share hideBtn and
 * timer5. Despite its name, hideBtn is true while the button is up, and that stops the pair timers
 * from counting. reset_Car handles the press.
 */
#include "play/ResetButton.h"

#include "common/Sound_Controller.h"
#include "core/Game_Controller.h"
#include "play/Scene_Organiser.h"
#include "track/Orvel.h"

#include <engine/physics/components.h>
#include <engine/vehicle/components.h>

namespace {
constexpr float kStuckSpeed = 3.0f; // m/s: faster than this with no wheel down is a flight
Scene_Organiser* organiser() {
    return Game_Controller::Instance()->ref_Scene_Organiser.get();
}
} // namespace

void Reset_Button::onStart() {
    if (Scene_Organiser* so = organiser()) player = so->selectedVehicle;
    img = gameObject().getComponent<engine::ui::Image>();
    btn = gameObject().getComponent<engine::ui::Button>();
    auto wheel = [&](const char* tag, engine::Ref<engine::GameObject>& obj,
                     engine::Ref<engine::vehicle::WheelContact>& wc) {
        obj = world().findWithTag(tag);
        wc = obj ? obj->getComponent<engine::vehicle::WheelContact>() : nullptr;
    };
    wheel("Front_Left", fl_Tyre, FL_wheelCollider);
    wheel("Front_Right", fr_Tyre, FR_wheelCollider);
    wheel("Rear_Left", rl_Tyre, RL_wheelCollider);
    wheel("Rear_Right", rr_Tyre, RR_wheelCollider);
    showButton(false, false);
}

void Reset_Button::showButton(bool imgOn, bool btnOn) {
    if (img) img->setEnabled(imgOn);
    if (btn) btn->setEnabled(btnOn);
}

bool Reset_Button::pairOff(engine::Ref<engine::vehicle::WheelContact>& a,
                           engine::Ref<engine::vehicle::WheelContact>& b) const {
    // A wheel whose contact was not found makes its pair count as grounded, so a missing tag
    // suppresses the button instead of raising it.
    return a && b && !a->isGrounded && !b->isGrounded;
}

void Reset_Button::tick(float& t, bool off, float dt) {
    // One grounded frame, or the button being up, sends t back to zero, so the two seconds must be
    // unbroken: 1.9 s off, a touch, then 1.9 s off shows nothing.
    if (off && !hideBtn) {
        t += dt;
        if (t >= 2) {
            showButton(true, true);
            hideBtn = true;
            t = 0;
            timer5 = 0;
        }
    } else {
        t = 0;
    }
}

void Reset_Button::onUpdate() {
    const float dt = world().time().deltaTime();
    if (hideBtn) {
        timer5 += dt;
        if (timer5 >= btnTime) {
            // Hiding comes before the ticks below, so a car still stuck starts a new two-second
            // count in this same frame.
            timer5 = timer = timer2 = timer3 = timer4 = 0;
            showButton(false, false);
            hideBtn = false;
        }
    }
    Scene_Organiser* so = organiser();
    // A car in flight is not stuck: during a scripted jump, or while it moves through the air
    // with every wheel off the ground, no pair counts (the button used to pop up mid-flight).
    bool jumping = so && so->IsJumping;
    bool allOff = pairOff(FL_wheelCollider, FR_wheelCollider) && pairOff(RL_wheelCollider, RR_wheelCollider);
    engine::Rigidbody* rb = player ? player->getComponent<engine::Rigidbody>() : nullptr;
    // A car lying on its roof at 0.5 m/s has all wheels off but is below kStuckSpeed, so its pairs
    // still count. Without a rigidbody only the jump flag can mean flight.
    bool flying = jumping || (allOff && rb && rb->velocity().length() > kStuckSpeed);
    tick(timer, pairOff(FL_wheelCollider, FR_wheelCollider) && !flying, dt);
    tick(timer2, pairOff(RL_wheelCollider, RR_wheelCollider) && !flying, dt);
    tick(timer3, pairOff(FL_wheelCollider, RL_wheelCollider) && !flying, dt);
    tick(timer4, pairOff(FR_wheelCollider, RR_wheelCollider) && !flying, dt);
}

void Reset_Button::reset_Car() {
    if (Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get())
        s->ref_play_one_shot(tapSound);
    if (player)
        if (auto* car = player->getComponent<engine::vehicle::CarController>()) car->resetVehicle();
    // A car stood back up is out of any stunt loop it was in.
    if (orvel* o = Game_Controller::Instance()->ref_Orvel.get()) o->endStunt();
    // hideBtn stays set, so the pairs count again only after timer5 has run through btnTime anew.
    timer5 = timer = timer2 = timer3 = timer4 = 0;
    if (img) img->setEnabled(false);
}
