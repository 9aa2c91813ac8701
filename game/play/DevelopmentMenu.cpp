/*
 * Keeps a level and a car choice in the menu until Play commits them: the level to the game
 * controller, the car to the save record. onStart has to run first, because the status text and
 * the ownership check both read the record it loads.
 */
#include "play/DevelopmentMenu.h"

#include "core/Game_Controller.h"
#include "core/SelectorData.h"
#include "frontend/ButtonPress.h"

#include <engine/scene/scene_manager.h>

#include <fmt/format.h>

void DevelopmentMenu::onStart() {
    if (data) data->LoadDataVault();
    Game_Controller* gc = Game_Controller::Instance();
    gc->showLevelScreen = false;
    gc->isAvailableExtraChance = true;
    // The clamp needs totalLevels to be at least 1. With 10 levels, a stored 0 becomes 1 and a
    // stored 14 becomes 10.
    level = std::clamp(gc->selected_Level, 1, gc->totalLevels);
    refresh();
}

void DevelopmentMenu::refresh() {
    if (!status || !data) return;
    int unlocked = Game_Controller::Instance()->getAvailableLevels();
    // The car index counts from 0 and the text from 1, so index 2 shows as car 3.
    int shownCar = car >= 0 ? car : data->Save.itemSelectedIndex;
    status->text = fmt::format("Level {}   ·   car {}   ·   {} coins   ·   levels open: {}", level, shownCar + 1,
                               data->Save.Coins, unlocked);
}

void DevelopmentMenu::SelectLevel(int n) {
    playButtonClick();
    level = std::clamp(n, 1, Game_Controller::Instance()->totalLevels);
    refresh();
}

void DevelopmentMenu::SelectCar(int n) {
    playButtonClick();
    if (!data || n < 0) return;
    // Only cars the player owns can be driven.
    if (data->Save.Locked && size_t(n) < data->Save.Locked->size() && (*data->Save.Locked)[size_t(n)]) return;
    car = n;
    refresh();
}

void DevelopmentMenu::Play() {
    playButtonClick();
    Game_Controller* gc = Game_Controller::Instance();
    gc->selected_Level = level;
    if (data) {
        // With car still at -1 the saved choice stays as it was.
        if (car >= 0) data->Save.itemSelectedIndex = car;
        data->SetData();
    }
    if (loading) loading->setActive(true);  // it loads the gameplay scene in the background
    else world().scenes().loadScene("NewGame");
}
