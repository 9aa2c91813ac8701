// Registers the component and record types of game/frontend/.
#include "game_types.h"

#include "frontend/Sound_Controller.h"

#include <engine/scene/registration.h>

using engine::registerComponent;

void register_frontend_types() {
    registerComponent<Constants>("Constants")
        .method<&Constants::_Set_Sound_Status>("_Set_Sound_Status")
        .method<&Constants::_Set_Music_Status>("_Set_Music_Status");
    registerComponent<Sound_Controller>("Sound_Controller")
        .field<&Sound_Controller::ref_AudioSourceBG>("ref_AudioSourceBG")
        .field<&Sound_Controller::ref_audio>("ref_audio")
        .field<&Sound_Controller::ButtonSound>("ButtonSound")
        .field<&Sound_Controller::dailyRewardSound>("dailyRewardSound")
        .field<&Sound_Controller::barrelsound>("barrelsound")
        .field<&Sound_Controller::carMusic>("carMusic")
        .field<&Sound_Controller::selected_Music>("selected_Music")
        .method<&Sound_Controller::_BtnSound>("_BtnSound")
        .method<&Sound_Controller::Play_backGroundMusic>("Play_backGroundMusic")
        .method<&Sound_Controller::stop_Music>("stop_Music")
        .method<&Sound_Controller::PlayDailyRewardSound>("PlayDailyRewardSound")
        .method<&Sound_Controller::BarrelBlast>("BarrelBlast")
        .method<&Sound_Controller::ref_play_one_shot_named>("ref_play_one_shot")
        .method<&Sound_Controller::Change_Car_Music>("Change_Car_Music");
}
