/*
 * Runs the mission screen: pressing a mission either selects it and has the level map shown again,
 * or, while it is locked, pays for it in coins and reports the result in a pop-up. The number of
 * open missions is held by Game_Controller; refreshLocks copies it into each entry's is_Available,
 * which the press routine then reads, so the locks must be refreshed after the count changes. The
 * picture pages keep an index of their own, starting from the selected mission, and flipping them
 * selects nothing.
 */
#include "frontend/Mission_SelectionUI.h"

#include "common/ButtonPress.h"
#include "common/ScreenRequests.h"
#include "common/Strings.h"
#include "core/Game_Controller.h"
#include "frontend/MainMenuUI.h"
#include "garage/Store_Inventroy.h"
#include "garage/Store_ScreenUI.h"

#include <engine/store/prefs.h>

#include <algorithm>

// ---------------------------------------------------------------- Mission_SelectionUI

void Mission_SelectionUI::onCreate() {
    availableMissions =
        std::min(Game_Controller::Instance()->getAailableMissions(), int(ref_total_missions.size()));
}

void Mission_SelectionUI::onStart() {
    Game_Controller* gc = Game_Controller::Instance();
    gc->ref_Mission_SelectionUI = this;
    gc->totalMissions = int(ref_total_missions.size());
    refreshLocks();
}

void Mission_SelectionUI::onEnable() {
    if (ref_popUP) ref_popUP->setActive(false);
    refreshLocks();
}

void Mission_SelectionUI::refreshLocks() {
    // The upper bound is at least 1 because std::clamp needs low <= high, which an empty list
    // would break. With three missions, a count of 5 becomes 3 and a count of 0 becomes 1.
    availableMissions = std::clamp(Game_Controller::Instance()->getAailableMissions(), 1,
                                   std::max(int(ref_total_missions.size()), 1));
    for (size_t i = 0; i < ref_total_missions.size(); ++i) {
        Missions_Meta& m = ref_total_missions[i];
        // The index starts at 0 and missions at 1: a count of 2 opens indices 0 and 1, missions 1
        // and 2.
        m.is_Available = int(i) < availableMissions;
        if (m.ref_lockImg) m.ref_lockImg->setActive(!m.is_Available);
        if (m.ref_price_text) m.ref_price_text->text = m.is_Available ? "" : std::to_string(m.price);
    }
}

Store_Inventroy* Mission_SelectionUI::store() const {
    if (Store_Inventroy* s = ref_store.get()) return s;
    return Game_Controller::Instance()->ref_Store_Inventory.get();
}

void Mission_SelectionUI::ButtonClicked(int missionNO) {
    playButtonClick();
    startRoutine(buttonRoutine(missionNO));
}

engine::Routine Mission_SelectionUI::buttonRoutine(int missionNO) {
    co_await buttonPressWait();
    // Missions count from 1, so 0, negatives and numbers past the list end here, before missionNO
    // - 1 is used as an index.
    if (missionNO < 1 || size_t(missionNO) > ref_total_missions.size()) co_return;
    Missions_Meta& m = ref_total_missions[size_t(missionNO - 1)];
    Game_Controller* gc = Game_Controller::Instance();
    if (m.is_Available) {
        gc->selected_Mission = missionNO;
        screens::reshow(Screen::Levels); // the level map rebuilds for the new mission
        co_return;
    }
    Store_Inventroy* s = store();
    if (!s) co_return;
    // Tested ahead of the batch so that a short balance gets its own message; a refusal by
    // Spend_Coins below ends without one.
    if (!s->Is_Coins_Enough(m.price)) {
        showPopup("Not enough Coins", "Go to sotre and purchase some Coins.");
        co_return;
    }
    {
        // Paid and opened together, or neither.
        engine::StoreBatch purchase(engine::prefs());
        if (!s->Spend_Coins(m.price)) co_return;
        // Never lower the count: buying an earlier mission keeps later ones open.
        gc->unlockMissionNO(std::max(gc->getAailableMissions(), missionNO));
    }
    // Marks the bought entry as open, so the next press on it selects it instead of charging
    // again.
    refreshLocks();
    screens::playRewardJingle();
    showPopup("Congratulation", "You have successfully unlocked the next Mission.");
}

void Mission_SelectionUI::showPopup(const std::string& heading, const std::string& message) {
    // The messages are English in code; the player sees them in the chosen language.
    if (ref_heading) ref_heading->text = strings::localize(heading);
    if (ref_msg) ref_msg->text = strings::localize(message);
    if (ref_popUP) ref_popUP->setActive(true);
}

void Mission_SelectionUI::Disable_POPUP() {
    playButtonClick();
    if (ref_popUP) ref_popUP->setActive(false);
}

void Mission_SelectionUI::Open_Store() {
    playButtonClick();
    if (ref_popUP) ref_popUP->setActive(false);
    // The player was choosing a level: the store's Continue leads on to the garage with the
    // button that starts it, as the map's own Next does.
    if (MainMenuUI* menu = Game_Controller::Instance()->ref_MainMenuUI.get()) menu->isplaypressed = true;
    Store_ScreenUI::showOnTab(Store_ScreenUI::kCoinsTab);
}

// ---------------------------------------------------------------- change_Mission_Sprites

void change_Mission_Sprites::onStart() {
    btn_index = 0;
    showPage(std::clamp(Game_Controller::Instance()->selected_Mission, 1,
                        std::max(int(mission_Sprites.size()), 1)));
}

void change_Mission_Sprites::showPage(int mission) {
    if (mission_Sprites.empty()) return;
    // With three pages, mission 5 shows index 2 and mission 0 shows index 0.
    btn_index = std::clamp(mission - 1, 0, int(mission_Sprites.size()) - 1);
    // Sets every page, since the arrows switch just two and rely on a single one being active.
    for (size_t i = 0; i < mission_Sprites.size(); ++i)
        if (mission_Sprites[i]) mission_Sprites[i]->setActive(int(i) == btn_index);
}

void change_Mission_Sprites::Next_button() {
    playButtonClick();
    if (mission_Sprites.empty()) return;
    const int n = int(mission_Sprites.size());
    const int previous = btn_index;
    // With three pages, index 2 goes on to 0.
    btn_index = btn_index + 1 > n - 1 ? 0 : btn_index + 1;
    // Hide before show: with a single page both indices are the same, and the reverse order would
    // leave it hidden.
    if (mission_Sprites[size_t(previous)]) mission_Sprites[size_t(previous)]->setActive(false);
    if (mission_Sprites[size_t(btn_index)]) mission_Sprites[size_t(btn_index)]->setActive(true);
}

void change_Mission_Sprites::Back_button() {
    playButtonClick();
    if (mission_Sprites.empty()) return;
    const int n = int(mission_Sprites.size());
    const int previous = btn_index;
    // With three pages, index 0 goes back to 2.
    btn_index = btn_index - 1 < 0 ? n - 1 : btn_index - 1;
    if (mission_Sprites[size_t(previous)]) mission_Sprites[size_t(previous)]->setActive(false);
    if (mission_Sprites[size_t(btn_index)]) mission_Sprites[size_t(btn_index)]->setActive(true);
}

// ---------------------------------------------------------------- LevelCount

void LevelCount::onEnable() {
    apply();
}

void LevelCount::onUpdate() {
    if (mVersion != strings::version()) apply();
}

void LevelCount::apply() {
    // Recorded even when there is no Text, so onUpdate doesn't call this again every frame.
    mVersion = strings::version();
    if (auto* t = gameObject().getComponent<engine::ui::Text>())
        t->text =
            strings::format("levels.count", {std::to_string(Game_Controller::Instance()->getTotalLevels())});
}
