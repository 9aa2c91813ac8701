/*
 * Runs a taxi ride from kerb to destination through flags on the shared Player_Handler. A pick-up
 * stop raises is_passenger_in while the car stands in it and moves the passenger closer; the
 * passenger's own update sees the flag and boards once within reach, which marks the car busy. A
 * drop-off stop then calls dropOff(), which pays out, frees the car and starts a short walk that
 * endWalk() finishes by name.
 */
#include "track/Passengers.h"

#include "common/Sound_Controller.h"
#include "core/Game_Controller.h"
#include "core/LevelPlayHost.h"
#include "track/Player_Handler.h"

#include <engine/anim/anim.h>
#include <engine/core/log.h>
#include <engine/physics/components.h>
#include <engine/vehicle/components.h>

namespace {
// Must stay above the 1.2 m at which PassengerStop halts the walk, or the passenger would never
// board. That gap is horizontal while this reach is a full 3D distance, so at 1.2 m the two
// origins may differ in height by up to 1.6 m.
constexpr float kBoardingReach = 2; // metres between passenger and car
// At the 2 units per second used in onUpdate, the passenger covers about 4 units before being
// deactivated.
constexpr float kWalkOutSeconds = 2;

Player_Handler* playerHandler() {
    return Game_Controller::Instance()->ref_Player_Handler.get();
}

void playClip(engine::SoundClip* clip) {
    if (!clip) return;
    if (Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get())
        s->PlayPropsHitSound(clip);
}
} // namespace

void Passenger_Controller::onCreate() {
    Game_Controller* gc = Game_Controller::Instance();
    seleted_Car = gc->player_selected_Car;
    engine::log::debug("car activated {}", seleted_Car);
    ref_player = drivenCar();
}

// The car being driven, whichever was chosen in the showroom.
engine::GameObject* Passenger_Controller::drivenCar() {
    LevelPlayHost* so = Game_Controller::Instance()->levelPlayHost();
    if (!so) return nullptr;
    if (engine::GameObject* car = so->playerCar()) return car;
    return so->carOfIndex(seleted_Car);
}

void Passenger_Controller::onUpdate() {
    if (engine::GameObject* car = drivenCar()) ref_player = car;
    engine::GameObject* car = ref_player.get();
    Player_Handler* ph = playerHandler();
    if (car && !ref_passenger_picked) {
        engine::Vec3 target = car->transform().position();
        target.y = transform().position().y; // turn about the vertical only
        // Closer than 1 cm there is no usable direction to look in, so the last facing is kept.
        if ((target - transform().position()).lengthSquared() > 1e-4f) transform().lookAt(target);
    }
    if (car) near_to_car = (car->transform().position() - transform().position()).length();
    if (car && ph && !mDelivered && !ref_passenger_picked && near_to_car < kBoardingReach &&
        ph->is_passenger_in && !ph->is_car_busy)
        board(*car);
    // ref_passenger_picked stays true until endWalk, so it separates the passenger who just got
    // out from those still waiting, who see the same shared flag.
    if (ph && ph->is_passenger_out && ref_passenger_picked) {
        if (auto* anim = gameObject().getComponentInChildren<engine::anim::Animator>())
            anim->crossFade("walk", 0.2f);
        transform().translate(transform().forward() * (2 * world().time().deltaTime()), engine::Space::World);
    }
}

void Passenger_Controller::board(engine::GameObject& car) {
    if (ref_self_Dest_POS) ref_self_Dest_POS->setActive(true);
    // Remembered before reparenting, so dropOff can put the passenger back under the same parent.
    mHome = gameObject().parent();
    gameObject().setParent(&car, true);
    if (auto* rb = car.getComponent<engine::Rigidbody>()) rb->isKinematic = false;
    // Makes the pick-up stops drop is_passenger_in on their next step, so nobody else boards
    // during the ride.
    if (Player_Handler* ph = playerHandler()) ph->is_car_busy = true;
    ref_passenger_picked = true;
    reached_passenger = true;
    playClip(lets_Go_sound);
    invoke("activefalsepassenger", 1);
}

void Passenger_Controller::goAway() {
    if (Passenger_out_position) transform().setPosition(Passenger_out_position->transform().position());
}

void Passenger_Controller::activefalsepassenger() {
    if (ref_passenger_skin) ref_passenger_skin->setActive(false);
}

void Passenger_Controller::dropOff() {
    if (!ref_passenger_picked || mDelivered) return;
    mDelivered = true;
    // A drop-off within a second of boarding would otherwise have the pending call hide the skin
    // while the passenger walks away.
    cancelInvoke("activefalsepassenger");
    // Detached before being moved, so the passenger no longer follows the car while walking off.
    gameObject().setParent(mHome.get(), true); // back among the level's objects
    goAway();
    // Out of the car, facing the way the out point faces (along the kerb), walking off.
    if (Passenger_out_position) transform().setRotation(Passenger_out_position->transform().rotation());
    if (ref_passenger_skin) ref_passenger_skin->setActive(true);
    Player_Handler* ph = playerHandler();
    if (ph) {
        ph->is_car_busy = false;
        ph->is_passenger_out = true;
    }
    if (LevelPlayHost* so = Game_Controller::Instance()->levelPlayHost()) {
        if (ref_self_Bonus != 0) so->add_time(ref_self_Bonus);
        if (ref_self_Reward_Cash != 0) so->add_Cash(ref_self_Reward_Cash);
    }
    playClip(thankyou_sound);
    playClip(money_Collect_sound);
    invoke("endWalk", kWalkOutSeconds);
}

// mDelivered stays set, so clearing the picked flag here does not make this passenger eligible to
// board again.
void Passenger_Controller::endWalk() {
    if (Player_Handler* ph = playerHandler()) ph->is_passenger_out = false;
    ref_passenger_picked = false;
    gameObject().setActive(false);
}

// ---------------------------------------------------------------- stops

void PassengerStop::onTriggerStay(engine::Collider& other) {
    if (!other.gameObject().compareTag("Player")) return;
    LevelPlayHost* so = Game_Controller::Instance()->levelPlayHost();
    Player_Handler* ph = playerHandler();
    Passenger_Controller* p = passenger.get();
    if (!so || !ph || !p || !so->playerCar()) return;
    auto* car = so->playerCar()->getComponent<engine::vehicle::CarController>();
    if (!car ||
        (&other.gameObject() != &car->gameObject() && !other.gameObject().isChildOf(&car->gameObject())))
        return; // another car
    // Strictly below the limit: with the default of 4, a car at exactly 4 km/h still counts as
    // moving.
    bool stopped = car->speedKmh() < stoppedKmh;
    if (dropOff) {
        if (stopped && p->ref_passenger_picked && !p->delivered()) p->dropOff();
        return;
    }
    // Recomputed on every contact step, so the flag falls as soon as the car rolls off or becomes
    // busy, not only when it leaves the bay.
    ph->is_passenger_in = stopped && !ph->is_car_busy && !p->ref_passenger_picked && !p->delivered();
    if (!ph->is_passenger_in) return;
    // The passenger walks over to the stopped car (it boards once within reach).
    engine::Vec3 to = car->transform().position() - p->transform().position();
    to.y = 0;
    float step = walkSpeed * world().time().fixedDeltaTime(); // once per physics step
    // The step is capped at the remaining gap so the passenger never overshoots: with a step of
    // 0.04 m, at 1.22 m away it moves only 0.02 m.
    if (to.length() > 1.2f)
        p->transform().translate(to.normalized() * std::min(step, to.length() - 1.2f), engine::Space::World);
}

// Leaving a drop-off stop changes nothing, since only pick-up stops set is_passenger_in.
void PassengerStop::onTriggerExit(engine::Collider& other) {
    if (!other.gameObject().compareTag("Player") || dropOff) return;
    if (Player_Handler* ph = playerHandler()) ph->is_passenger_in = false;
}
