// Lights that blink together once a second.
#pragma once

#include <engine/scene/world.h>

#include <vector>

class lightsHandler : public engine::Component {
  public:
    std::vector<engine::Ref<engine::GameObject>> carlights;

    void onStart() override;
    // Hides every light when the first one shows, else shows them all.
    void OnOff();
};
