/*
 * Registers the scene's shared passenger flags with the game controller and switches the circle
 * camera on and off for the stunt loops.
 */
#include "track/Player_Handler.h"

#include "core/Game_Controller.h"

engine::Ref<Player_Handler> Player_Handler::_instance;

void Player_Handler::onStart() {
    if (circleCamera) circleCamera->setEnabled(false);
    is_car_busy = false;
    // The first handler to start is the one registered; later ones leave it in place.
    if (!_instance) {
        _instance = this;
        Game_Controller::Instance()->ref_Player_Handler = this;
    }
}

void Player_Handler::onTriggerExit(engine::Collider&) {
    if (firstCamera) firstCamera->setEnabled(true);
}

void Player_Handler::Maintocircle() {
    if (circleCamera) circleCamera->setEnabled(true);
}

void Player_Handler::circletoMain() {
    if (circleCamera) circleCamera->setEnabled(false);
}
