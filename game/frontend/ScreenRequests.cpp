/*
 * Forwards requests through ActionHandler or to the objects registered in Game_Controller; reshow
 * and the sounds do nothing when their target is absent.
 */
#include "frontend/ScreenRequests.h"

#include "core/Game_Controller.h"
#include "frontend/Sound_Controller.h"
#include "frontend/UIScreens.h"

namespace screens {

void show(int screen) {
    ActionHandler::setUIScreen(screen);
}

void reshow(int screen) {
    if (UIScreens* s = Game_Controller::Instance()->ref_UIScreens.get()) s->setScreen(screen);
}

void balanceChanged() {
    ActionHandler::Update_UI();
}

void playRewardJingle() {
    // Without a Constants instance the sound counts as on; only an instance that reports off stops
    // the jingle.
    if (Constants::_instance && !Constants::_instance->_Get_Sound_Status()) return;
    if (Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get())
        s->PlayDailyRewardSound();
}

} // namespace screens

namespace screens {

void playSound(engine::SoundClip* clip) {
    if (!clip || (Constants::_instance && !Constants::_instance->_Get_Sound_Status())) return;
    if (Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get())
        s->ref_play_one_shot(clip);
}

} // namespace screens
