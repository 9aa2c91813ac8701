// Forwards its object's enabling and disabling to events bound in scene data (a panel's
// analytics report or ad placement follows the panel being shown and hidden).
#pragma once

#include <engine/scene/authored_event.h>
#include <engine/scene/component.h>

class EnableDisableScript : public engine::Component {
  public:
    engine::AuthoredEvent whenIEnable;
    engine::AuthoredEvent whenIDisable;

    void onEnable() override { whenIEnable.invoke(); }
    void onDisable() override { whenIDisable.invoke(); }
};
