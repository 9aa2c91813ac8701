/*
 * Passes screen requests on to ActionHandler or the registered ScreenStack, and sound requests to
 * the registered Sound_Controller after checking the sound preference.
 */
#include "common/ScreenRequests.h"

#include "common/ActionHandler.h"
#include "common/Sound_Controller.h"
#include "core/Game_Controller.h"
#include "core/ScreenStack.h"

namespace screens {

void show(Screen screen) {
    ActionHandler::setUIScreen(screenNumber(screen));
}

void reshow(Screen screen) {
    if (auto* s = Game_Controller::Instance()->ref_UIScreens.as<ScreenStack>())
        s->setScreen(screenNumber(screen));
}

void balanceChanged() {
    ActionHandler::Update_UI();
}

void playRewardJingle() {
    // PlayDailyRewardSound does not check the preference itself, so it is checked here. With no
    // Constants instance the sound counts as on.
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
