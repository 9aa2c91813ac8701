// The garage screen of the front end: shows the showroom's 3D stage (turntable and its
// camera) while the screen is up. The menu connects the garage to its screen stack
// (connectGarageToFrontEnd, frontend/MainMenuUI.h).
#pragma once

#include <engine/scene/component.h>
#include <engine/scene/object.h>

class ShowroomScreen : public engine::Component {
  public:
    engine::Ref<engine::GameObject> stage;

    void onEnable() override;
    void onDisable() override;
};
