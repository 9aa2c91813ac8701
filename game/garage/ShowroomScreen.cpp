/*
 * Links the garage's hooks to the menu, and shows or hides the showroom stage along with its
 * screen.
 */
#include "garage/ShowroomScreen.h"

#include "core/Game_Controller.h"
#include "frontend/MainMenuUI.h"
#include "frontend/UIScreens.h"
#include "garage/GarageHooks.h"
#include "garage/SelectorManager.h"

// Each hook looks up its menu object when called, so one that is absent answers "no" or does
// nothing. Calling this again just replaces the hooks.
void connectGarageToFrontEnd() {
    garage::FrontEndHooks& h = garage::frontEnd();
    h.isPlayPressed = [] {
        MainMenuUI* menu = Game_Controller::Instance()->ref_MainMenuUI.get();
        return menu && menu->isplaypressed;
    };
    h.backPressed = [] {
        if (UIScreens* s = Game_Controller::Instance()->ref_UIScreens.get()) s->BackPressed();
    };
    h.showModelCam = [](bool shown) {
        if (TopBarUI* bar = Game_Controller::Instance()->ref_TopBarUI.get())
            if (bar->modelcam) bar->modelcam->setActive(shown);
    };
    h.setScreen = [](int screen) { ActionHandler::setUIScreen(screen); };
}

void ShowroomScreen::onEnable() {
    connectGarageToFrontEnd();
    // The stage is activated before the carousel snaps, and the panel is refreshed last, from the
    // focused car.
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
