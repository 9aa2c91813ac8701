// Safety nets on the sky track: checkpoints that record where a level restarts and catch
// volumes that spend the one extra chance (or fail the level). The reset button that
// stands a stranded car back up is in play/ResetButton.h.
#pragma once

#include "core/LevelPlayHost.h"

#include <engine/audio/components.h>
#include <engine/scene/routine.h>
#include <engine/ui/ui.h>

class SelectorData;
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

class wheelcollidercheck : public engine::Component, public FallCatch {
  public:
    engine::Ref<engine::GameObject> player;

    void onTriggerEnter(engine::Collider& other) override;

  private:
    engine::Routine reload(engine::Ref<engine::Rigidbody> body);
    engine::Routine awaitRevive(engine::Ref<engine::Rigidbody> body);
};
