#include "frontend/LevelStartPlaceholder.h"

#include "core/Game_Controller.h"
#include "core/SelectorData.h"
#include "frontend/ButtonPress.h"

#include <engine/scene/scene_manager.h>

#include <algorithm>

void LevelStartPlaceholder::onEnable() {
    Game_Controller::Instance()->showLevelScreen = false;
    Game_Controller::Instance()->isAvailableExtraChance = true;
}

void LevelStartPlaceholder::StartLevel(int level) {
    playButtonClick();
    Game_Controller* gc = Game_Controller::Instance();
    gc->selected_Mission = 1;
    gc->selected_Level = std::clamp(level, 1, gc->getAvailableLevels());
    if (data) data->SetData();
    // The loading overlay loads the gameplay scene itself; without one, straight there.
    if (loadingPanel) loadingPanel->setActive(true);
    else startRoutine(load());
}

engine::Routine LevelStartPlaceholder::load() {
    // One frame so that the loading panel is drawn before the level is built.
    co_await engine::nextFrame();
    world().scenes().loadScene("NewGame");
}
