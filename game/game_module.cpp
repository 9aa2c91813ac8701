#include "game_types.h"

#include "core/Game_Controller.h"

#include <engine/scene/registration.h>

using engine::registerComponent;

namespace {

void registerCore() {
    registerComponent<Game_Controller>("Game_Controller")
        .field<&Game_Controller::totalLevels>("totalLevels")
        .field<&Game_Controller::totalMissions>("totalMissions")
        .field<&Game_Controller::selected_Mission>("selected_Mission")
        .field<&Game_Controller::selected_Level>("selected_Level")
        .field<&Game_Controller::player_selected_Car>("player_selected_Car")
        .field<&Game_Controller::active_Car_no>("active_Car_no")
        .field<&Game_Controller::total_Guns>("total_Guns")
        .field<&Game_Controller::default_gun>("default_gun")
        .field<&Game_Controller::active_weapon_no>("active_weapon_no")
        .field<&Game_Controller::showLevelScreen>("showLevelScreen")
        .field<&Game_Controller::isAvailableExtraChance>("isAvailableExtraChance")
        .method<&Game_Controller::unlockNextMission>("unlockNextMission")
        .method<&Game_Controller::unlockMissionNO>("unlockMissionNO")
        .method<&Game_Controller::unlockNextLevel>("unlockNextLevel")
        .method<&Game_Controller::unlock_Level_Via_video>("unlock_Level_Via_video");
    registerComponent<GamePlay_Handler>("GamePlay_Handler");
}

}  // namespace

void registerGameTypes() { registerCore(); }

engine::Component* createSingleton(const engine::reflect::TypeDesc& type) {
    if (type.name == "Game_Controller") return Game_Controller::Instance();
    if (type.name == "GamePlay_Handler") return GamePlay_Handler::Instance();
    return nullptr;
}
