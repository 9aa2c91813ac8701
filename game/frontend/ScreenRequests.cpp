#include "frontend/ScreenRequests.h"

#include "core/Game_Controller.h"
#include "frontend/UIScreens.h"

namespace screens {

void show(int screen) { ActionHandler::setUIScreen(screen); }

void reshow(int screen) {
    if (UIScreens* s = Game_Controller::Instance()->ref_UIScreens.get()) s->setScreen(screen);
}

void balanceChanged() { ActionHandler::Update_UI(); }

}  // namespace screens
