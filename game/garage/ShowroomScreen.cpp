/*
 * Ties the stage object's active state to this component's, and on enabling also snaps the
 * selector's controller before refreshing its panel.
 */
#include "garage/ShowroomScreen.h"

#include "garage/SelectorManager.h"

void ShowroomScreen::onEnable() {
    if (engine::GameObject* s = stage.get()) {
        s->setActive(true);
        if (auto* manager = s->getComponent<SelectorManager>()) {
            if (manager->controller) manager->controller->snap();
            if (manager->ui) manager->ui->RefreshFocused();
        }
    }
}

void ShowroomScreen::onDisable() {
    if (engine::GameObject* s = stage.get()) s->setActive(false);
}
