#include "frontend/NotEnoughCoins.h"

#include "common/ButtonPress.h"
#include "common/ScreenRequests.h"
#include "core/Game_Controller.h"
#include "play/Scene_Organiser.h"

#include <engine/core/log.h>

void NotEnoughCoins::Show() {
    gameObject().setActive(true);
}

void NotEnoughCoins::OK() {
    playButtonClick();
    startRoutine(press(false));
}

void NotEnoughCoins::Open_Store() {
    // From a level the Home step that leaves it clicks.
    if (!Game_Controller::Instance()->ref_Scene_Organiser) playButtonClick();
    startRoutine(press(true));
}

engine::Routine NotEnoughCoins::press(bool toStore) {
    co_await buttonPressWait();
    gameObject().setActive(false);
    if (!toStore) co_return;
    Game_Controller* gc = Game_Controller::Instance();
    if (Scene_Organiser* so = gc->ref_Scene_Organiser.get()) {
        // From a level: it is left as by the Home button, and the menu opens on the store.
        engine::log::info("leaving level {} for the store", gc->selected_Level);
        gc->showStoreScreen = true;
        so->Game_Dialouge("Home");
        co_return;
    }
    screens::show(Screen::Store);
}
