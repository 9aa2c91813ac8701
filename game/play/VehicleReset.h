// Safety nets on the sky track: checkpoints that record where a level restarts, catch
// volumes that spend the one extra chance (or fail the level), and the reset button
// that stands a stranded car back up.
#pragma once

#include <engine/audio/components.h>
#include <engine/scene/routine.h>
#include <engine/ui/ui.h>

class SelectorData;
namespace engine::vehicle {
class WheelContact;
}
namespace engine {
class Rigidbody;
}

class PositionSaver : public engine::Component {
  public:
    SelectorData* data = nullptr;
    int positionNum = 0;
    engine::Ref<engine::GameObject> posSaver_Message;
    float timer = 0;
    float timeSinceLastHit = 1;

    void onUpdate() override;
    void onTriggerEnter(engine::Collider& other) override;
    void Save_Current_SpawnPoint();

  private:
    engine::Routine message();
};

class wheelcollidercheck : public engine::Component {
  public:
    engine::Ref<engine::GameObject> player;

    void onTriggerEnter(engine::Collider& other) override;

  private:
    engine::Routine reload(engine::Ref<engine::Rigidbody> body);
    engine::Routine awaitRevive(engine::Ref<engine::Rigidbody> body);
};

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
