// Passengers waiting beside the road (`Passenger_Controller`) and the stops that serve
// them (`PassengerStop`): a car stopped at a pick-up stop lets its passenger walk over and
// board; stopped at the passenger's destination, it lets the passenger out, is free for the
// next one and earns the passenger's bonus time and cash.
#pragma once

#include <engine/scene/world.h>

class Player_Handler;

namespace engine {
class Collider;
struct SoundClip;
} // namespace engine

class Passenger_Controller : public engine::Component {
  public:
    engine::Ref<engine::GameObject> ref_self_Dest_POS; // the destination, shown on boarding
    bool ref_passenger_picked = false;
    engine::Ref<engine::GameObject> ref_player; // the car being driven
    engine::Ref<engine::GameObject> ref_passenger_skin;
    engine::Ref<engine::GameObject> Passenger_out_position;
    float near_to_car = 0;
    int seleted_Car = 0;
    // Level data: the start marker, and the bonus paid on arrival.
    engine::Ref<engine::GameObject> ref_self_Starting_POS;
    float ref_self_Bonus = 0;     // seconds added to the countdown
    int ref_self_Reward_Cash = 0; // coins
    engine::SoundClip* lets_Go_sound = nullptr;
    engine::SoundClip* thankyou_sound = nullptr;
    engine::SoundClip* money_Collect_sound = nullptr;
    bool reached_passenger = false;

    void onCreate() override;
    void onUpdate() override;
    void goAway();
    void activefalsepassenger();
    // Lets the passenger out here: frees the car and pays the bonus. Once only.
    void dropOff();
    bool delivered() const { return mDelivered; }
    void endWalk(); // called by name when the passenger has walked off

  private:
    engine::GameObject* drivenCar();
    void board(engine::GameObject& car);
    bool mDelivered = false;
    engine::Ref<engine::GameObject> mHome; // where it stood in the level, before boarding
};

// A stop beside the road. A pick-up stop lets the car's passenger board while the car
// stands in it; a drop-off stop (`dropOff`) lets its passenger out there.
class PassengerStop : public engine::Component {
  public:
    engine::Ref<Passenger_Controller> passenger;
    bool dropOff = false;
    float stoppedKmh = 4; // below this the car counts as stopped
    float walkSpeed = 2;  // m/s a waiting passenger walks to a stopped car

    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
};
