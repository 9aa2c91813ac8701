// Registers the component and record types of game/frontend/.
#include "game_types.h"

#include "core/SelectorData.h"
#include "frontend/Level_SelectionUI.h"
#include "frontend/Mission_SelectionUI.h"
#include "frontend/Sound_Controller.h"
#include "garage/Store_Inventroy.h"

#include <engine/scene/registration.h>

using engine::registerComponent;
using engine::reflect::record;

namespace {
void registerSelectionTypes() {
    record<Missions_Meta>("Missions_Meta")
        .field<&Missions_Meta::ref_mission>("ref_mission")
        .field<&Missions_Meta::ref_lockImg>("ref_lockImg")
        .field<&Missions_Meta::is_Available>("is_Available")
        .field<&Missions_Meta::price>("price")
        .field<&Missions_Meta::ref_price_text>("ref_price_text");
    registerComponent<Mission_SelectionUI>("Mission_SelectionUI")
        .field<&Mission_SelectionUI::availableMissions>("availableMissions")
        .field<&Mission_SelectionUI::ref_popUP>("ref_popUP")
        .field<&Mission_SelectionUI::ref_heading>("ref_heading")
        .field<&Mission_SelectionUI::ref_msg>("ref_msg")
        .field<&Mission_SelectionUI::ref_total_missions>("ref_total_missions")
        .field<&Mission_SelectionUI::ref_store>("ref_store")
        .method<&Mission_SelectionUI::ButtonClicked>("ButtonClicked")
        .method<&Mission_SelectionUI::Disable_POPUP>("Disable_POPUP");
    registerComponent<change_Mission_Sprites>("change_Mission_Sprites")
        .field<&change_Mission_Sprites::mission_Sprites>("mission_Sprites")
        .field<&change_Mission_Sprites::btn_index>("btn_index")
        .method<&change_Mission_Sprites::Next_button>("Next_button")
        .method<&change_Mission_Sprites::Back_button>("Back_button");
    record<Levels_Meta>("Levels_Meta")
        .field<&Levels_Meta::ref_level>("ref_level")
        .field<&Levels_Meta::ref_lockImg>("ref_lockImg")
        .field<&Levels_Meta::ref_stars>("ref_stars")
        .field<&Levels_Meta::ref_best>("ref_best");
    registerComponent<Level_SelectionUI>("Level_SelectionUI")
        .field<&Level_SelectionUI::NormalSprite>("NormalSprite")
        .field<&Level_SelectionUI::ClickedSprite>("ClickedSprite")
        .field<&Level_SelectionUI::litStar>("litStar")
        .field<&Level_SelectionUI::dimStar>("dimStar")
        .field<&Level_SelectionUI::LoadingScreen>("LoadingScreen")
        .field<&Level_SelectionUI::modelcam>("modelcam")
        .field<&Level_SelectionUI::ref_total_levels>("ref_total_levels")
        .field<&Level_SelectionUI::arrowImgs>("arrowImgs")
        .field<&Level_SelectionUI::missionLooks>("missionLooks")
        .field<&Level_SelectionUI::ref_mission_title>("ref_mission_title")
        .field<&Level_SelectionUI::missionTitles>("missionTitles")
        .field<&Level_SelectionUI::data>("data")
        .field<&Level_SelectionUI::playScene>("playScene")
        .field<&Level_SelectionUI::startLevelDirectly>("startLevelDirectly")
        .field<&Level_SelectionUI::availableLevels>("availableLevels")
        .field<&Level_SelectionUI::selectedMission>("selectedMission")
        .field<&Level_SelectionUI::LevelClicked>("LevelClicked")
        .field<&Level_SelectionUI::current_level_Cliked>("current_level_Cliked")
        .field<&Level_SelectionUI::temp>("temp")
        .field<&Level_SelectionUI::fillAero>("fillAero")
        .method<&Level_SelectionUI::ButtonClicked>("ButtonClicked")
        .method<&Level_SelectionUI::BasicButtonClick>("BasicButtonClick");
}
}  // namespace

void register_frontend_types() {
    registerSelectionTypes();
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
