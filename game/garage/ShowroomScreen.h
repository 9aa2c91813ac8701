// The garage screen of the front end: shows the showroom's 3D stage (turntable and its
// camera) while the screen is up, and connects the garage to the menu's screen stack.
#pragma once

#include <engine/scene/component.h>
#include <engine/scene/object.h>

class ShowroomScreen : public engine::Component {
  public:
    engine::Ref<engine::GameObject> stage;

    void onEnable() override;
    void onDisable() override;
};

// Fills the garage's front-end hooks from the menu's live components.
void connectGarageToFrontEnd();
