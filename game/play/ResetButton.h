// The reset button of the gameplay HUD: it shows once the car has been stranded (no
// wheel down, and not in a flight) for a few seconds, and a press stands the car back up.
#pragma once

#include <engine/audio/components.h>
#include <engine/ui/ui.h>

namespace engine::vehicle {
class WheelContact;
}

class Reset_Button : public engine::Component {
  public:
    engine::Ref<engine::GameObject> player;
    engine::Ref<engine::ui::Image> img;
    engine::Ref<engine::ui::Button> btn;
    engine::Ref<engine::GameObject> fl_Tyre, fr_Tyre, rl_Tyre, rr_Tyre;
    engine::Ref<engine::vehicle::WheelContact> FL_wheelCollider, FR_wheelCollider, RL_wheelCollider,
        RR_wheelCollider;
    float timer = 0, timer2 = 0, timer3 = 0, timer4 = 0, timer5 = 0;
    float btnTime = 4;
    bool hideBtn = false;
    engine::SoundClip* tapSound = nullptr; // confirms the press

    void onStart() override;
    void onUpdate() override;
    void reset_Car();

  private:
    void showButton(bool imgOn, bool btnOn);
    bool pairOff(engine::Ref<engine::vehicle::WheelContact>& a,
                 engine::Ref<engine::vehicle::WheelContact>& b) const;
    void tick(float& t, bool off, float dt);
};
