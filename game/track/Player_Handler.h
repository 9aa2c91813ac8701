// The player-vehicle state holder of the gameplay scene: the passenger flags the passenger
// pieces read and set, and the switch between the main camera and the circle camera that
// the circular track uses.
#pragma once

#include <engine/render/components.h>
#include <engine/scene/world.h>

class Player_Handler : public engine::Component {
  public:
    bool is_passenger_in = false;
    bool is_passenger_out = false;
    bool is_car_busy = false;
    static engine::Ref<Player_Handler> _instance;
    engine::Ref<engine::Camera> firstCamera;
    engine::Ref<engine::Camera> circleCamera;

    void onStart() override;
    void onTriggerExit(engine::Collider& other) override;
    void Maintocircle();
    void circletoMain();
};
