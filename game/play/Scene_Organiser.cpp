#include "play/Scene_Organiser.h"

#include "common/Sound_Controller.h"
#include "common/Strings.h"
#include "core/Coins.h"
#include "core/Game_Controller.h"
#include "core/LevelAttempt.h"
#include "play/Level_Organiser.h"
#include "services/AdsPlugin.h"
#include "services/TavixAdsHelperClass.h"

#include <engine/camera/components.h>
#include <engine/core/context.h>
#include <engine/core/log.h>
#include <engine/os/os.h>
#include <engine/scene/scene_manager.h>
#include <engine/store/prefs.h>
#include <engine/vehicle/components.h>

#include <algorithm>

engine::Ref<Scene_Organiser> Scene_Organiser::_instance;

void Scene_Organiser::onCreate() {
    Game_Controller* gc = Game_Controller::Instance();
    // While _instance holds an organiser, another one replaces it neither here nor in
    // Game_Controller.
    if (!_instance) {
        _instance = this;
        gc->ref_Scene_Organiser = this;
    }
    // The index is taken over unchecked; fitSavedChoices compares it with the scene's cars during
    // onStart. Without a record the controller keeps the index it had.
    if (data) gc->active_Car_no = data->Save.itemSelectedIndex;
    selected_Car = gc->player_selected_Car;
    // The steering stays as the player chose it (settings or the HUD's drive-mode button)
    // rather than going back to the touch buttons at every level.
}

void Scene_Organiser::onEnable() {
    if (AdsPlugin* ads = AdsPlugin::_instance.get())
        ads->onCompleteRewardedVideo.add(this, &Scene_Organiser::AddReward1);
    engine::os::windowFocusChanged().add(this, &Scene_Organiser::windowFocusChanged);
}

void Scene_Organiser::onDisable() {
    if (AdsPlugin* ads = AdsPlugin::_instance.get())
        ads->onCompleteRewardedVideo.remove(this, &Scene_Organiser::AddReward1);
    engine::os::windowFocusChanged().remove(this, &Scene_Organiser::windowFocusChanged);
}

void Scene_Organiser::windowFocusChanged(bool focus) {
    if (!focus) PauseInBackground();
}

void Scene_Organiser::PauseInBackground() {
    // Only a level in play: not once it is decided, not under another panel, not while a
    // tutorial hint holds the game (its own freeze ends it).
    if (levelEnded() || panelHoldsGame() || !Game_Paused || world().time().timeScale() == 0) return;
    Game_Paused->setActive(true);
    showCoins(pausePanelCoins);
    world().time().setTimeScale(0);
}

void Scene_Organiser::onStart() {
    ac = gameObject().getComponent<engine::AudioSource>();
    if (!hasLevel()) {
        // A level without a set-up here would never end: back to the menu instead.
        Game_Controller* gc = Game_Controller::Instance();
        engine::log::error("level {} of mission {} is not in this game; back to the menu", gc->selected_Level,
                           gc->selected_Mission);
        levelRefused() = true;
        world().scenes().loadScene("Main_Menu");
        return;
    }
    // A level that cannot be placed (no set-up, no car, no start point) goes no further.
    if (!Basic_Settings()) return;
    ActivePosSaver();
    const int c = Game_Controller::Instance()->active_Car_no;
    for (size_t i = 0; i < ref_selected_player.size(); ++i)
        if (int(i) == c && ref_selected_player[i]) {
            activePlayer = ref_selected_player[i];
            activePlayer->setActive(true);
        }
    showCoins(ref_Cash_text);
}

namespace {
struct RunRefusal {
    bool refused = false;
};
} // namespace

bool& Scene_Organiser::levelRefused() {
    return engine::Context::current().get<RunRefusal>().refused;
}

bool Scene_Organiser::countdownHeld() const {
    return levelEnded() || (extrachanceScreen && extrachanceScreen->activeSelf());
}
void Scene_Organiser::countdownExpired() {
    failLevel("game.failed.time");
}

// Levels count from 1, so level L uses entry L - 1 of the first organiser: with 10 entries, 1 to
// 10 can pass while 0 and 11 fail. The L >= 1 test has to come first, because 0 would pass the
// size test and then index far outside the list.
bool Scene_Organiser::hasLevel() const {
    const int L = Game_Controller::Instance()->selected_Level;
    if (!ref_mission_organiser || ref_mission_organiser->ref_Organiser.empty() ||
        !ref_mission_organiser->ref_Organiser[0])
        return false;
    const Level_Organiser* lo = ref_mission_organiser->ref_Organiser[0].get();
    return L >= 1 && size_t(L) <= lo->ref_level_Metas.size() && lo->ref_level_Metas[size_t(L - 1)];
}

// Returns the stored number as it is, for example entry 2 for level 3. It is not compared with the
// level's start points here, so callers must do that before indexing.
int Scene_Organiser::savedCheckpoint() const {
    const int L = Game_Controller::Instance()->selected_Level;
    if (!data || !data->Save.Pos_Save_Index || L < 1 || size_t(L) > data->Save.Pos_Save_Index->size())
        return -1;
    return (*data->Save.Pos_Save_Index)[size_t(L - 1)];
}

// A saved checkpoint this level does not have, or a car the scene does not hold (a record
// from another build or edited by hand), would stop the level before it starts: the level
// restarts from its start point, with the first car, and the record is stored so fixed.
void Scene_Organiser::fitSavedChoices(const Level_Info& info) {
    Game_Controller* gc = Game_Controller::Instance();
    const int L = gc->selected_Level;
    bool changed = false;
    if (data && data->Save.Pos_Save_Index && L >= 1 && size_t(L) <= data->Save.Pos_Save_Index->size()) {
        // A reference, so setting k changes the save record itself. With 3 start points 0 to 2 are
        // valid, and a stored 3 becomes 0.
        int& k = (*data->Save.Pos_Save_Index)[size_t(L - 1)];
        if (k < 0 || size_t(k) >= info.ref_player_Starting_POS.size()) {
            engine::log::warn(
                "Scene_Organiser: level {} has no checkpoint {} ({} start points); restarting from its "
                "start",
                L, k, info.ref_player_Starting_POS.size());
            k = 0;
            changed = true;
        }
    }
    const int c = gc->active_Car_no;
    // An empty car list is left alone, as no index could fit it; Basic_Settings then refuses the
    // level. The log counts cars from 1, so index 4 is reported as car 5.
    if (!ref_selected_player.empty() && (c < 0 || size_t(c) >= ref_selected_player.size())) {
        engine::log::warn("Scene_Organiser: there is no car {} (the scene has {}); driving car 1", c + 1,
                          ref_selected_player.size());
        gc->active_Car_no = 0;
        if (data) data->Save.itemSelectedIndex = 0;
        changed = true;
    }
    // One store covers both corrections, and nothing is written when the record already fits.
    if (changed && data) data->SetData();
}

bool Scene_Organiser::Basic_Settings() {
    Game_Controller* gc = Game_Controller::Instance();
    const int L = gc->selected_Level;
    // Every missing piece stops the set-up where it is, without a message.
    if (!ref_mission_organiser || ref_mission_organiser->ref_Organiser.empty() ||
        !ref_mission_organiser->ref_Organiser[0])
        return false;
    Level_Organiser* lo = ref_mission_organiser->ref_Organiser[0].get();
    if (L < 1 || size_t(L) > lo->ref_level_Metas.size() || !lo->ref_level_Metas[size_t(L - 1)]) return false;
    ref_selected_level_Meta = lo->ref_level_Metas[size_t(L - 1)];
    Level_Info& info = ref_selected_level_Meta->ref_level_Info;
    total_Passengers = int(info.ref_Total_Passengers.size());
    // Must run before the checkpoint and the car index are read, because it can change both. The
    // tests that follow catch what it cannot repair: no record entry for the level, an empty car
    // slot or an empty start point.
    fitSavedChoices(info);
    const int k = savedCheckpoint();
    if (k < 0) return false;
    const int car = gc->active_Car_no;
    if (car < 0 || size_t(car) >= ref_selected_player.size() || !ref_selected_player[size_t(car)])
        return false;
    selectedVehicle = ref_selected_player[size_t(car)];
    if (size_t(k) >= info.ref_player_Starting_POS.size() || !info.ref_player_Starting_POS[size_t(k)])
        return false;
    engine::Transform& start = info.ref_player_Starting_POS[size_t(k)]->transform();
    // The car is moved before onStart switches it on, so a car the scene keeps inactive first
    // appears at its start point.
    selectedVehicle->transform().setPositionAndRotation(start.position(), start.rotation());
    return true;
}

// Matches the checkpoint objects to the record: with checkpoint 1 saved, object 1 is on and
// objects 0 and 2 are off. PositionSaver::message calls this again after storing a new position.
void Scene_Organiser::ActivePosSaver() {
    if (!ref_selected_level_Meta) return;
    Level_Info& info = ref_selected_level_Meta->ref_level_Info;
    const int k = savedCheckpoint();
    auto& P = info.posSaverObject;
    if (k < 0 || size_t(k) >= info.ref_player_Starting_POS.size())
        for (auto& p : P)
            if (p) p->setActive(false);
    for (size_t i = 0; i < P.size(); ++i)
        if (P[i]) P[i]->setActive(int(i) == k);
}

void Scene_Organiser::onUpdate() {
    // The failed panel cannot stay hidden while the level is lost; it opens saying why.
    if (is_game_failed && Game_Failed && !Game_Failed->activeSelf()) {
        if (failReasonText)
            failReasonText->text = strings::get(failReason.empty() ? "game.failed.body" : failReason);
        Game_Failed->setActive(true);
    }
}

void Scene_Organiser::showCoins(engine::Ref<engine::ui::Text>& text) {
    if (text && data) text->text = std::to_string(data->Save.Coins);
}

void Scene_Organiser::refreshCoins() {
    showCoins(ref_Cash_text);
    showCoins(pausePanelCoins);
}

// The list holds the addresses of the members, so no references are copied, and an unassigned
// panel counts as not showing. The extra-chance screen is not among them; it is countdownHeld that
// looks at it.
bool Scene_Organiser::panelHoldsGame() const {
    for (const auto* panel : {&Game_Paused, &Game_Completed, &Game_Failed, &revivePanel})
        if (*panel && (*panel)->activeSelf()) return true;
    return false;
}

void Scene_Organiser::Game_Dialouge(std::string button_Name) {
    if (Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get()) s->_BtnSound();
    engine::Time& time = world().time();
    Game_Controller* gc = Game_Controller::Instance();
    if (button_Name == "Home") {
        attempt::end();
        time.setTimeScale(1);
        DeActiveDialouge();
        gc->isAvailableExtraChance = true;
        world().scenes().loadScene("Main_Menu");
    } else if (button_Name == "Restart") {
        time.setTimeScale(1);
        DeActiveDialouge();
        world().scenes().loadScene("NewGame");
    } else if (button_Name == "Resume") {
        time.setTimeScale(1);
        DeActiveDialouge();
    } else if (button_Name == "Pause") {
        // A decided level is not paused: the pause panel would open under the end panel and
        // stop the time the end panel's routines run in.
        if (levelEnded()) return;
        if (Game_Paused) Game_Paused->setActive(true);
        showCoins(pausePanelCoins);
        time.setTimeScale(0);
    } else if (button_Name == "Nextlevel") {
        attempt::end();
        gc->isAvailableExtraChance = true;
        const int next = std::min(gc->selected_Level + 1, gc->totalLevels);
        if (!startsOpenLevel(next)) {
            time.setTimeScale(1);
            return;
        }
        gc->selected_Level = next;
        world().scenes().loadScene(world().scenes().activeSceneName());
        time.setTimeScale(1);
    } else if (button_Name == "ShowRewardedVideo") {
        TavixAdsHelperClass::ShowRewardedVideo();
    }
}

// Clears the three flags behind levelEnded, so the level counts as undecided again. Clearing
// is_game_failed also stops onUpdate from showing the failed panel anew. Only the pause panel is
// hidden here.
void Scene_Organiser::DeActiveDialouge() {
    finishReached = false;
    is_game_Paused = false;
    is_game_completed = false;
    is_game_failed = false;
    if (Game_Paused) Game_Paused->setActive(false);
}

void Scene_Organiser::MainMenuLvlCompleteBtn() {
    attempt::end();
    world().time().setTimeScale(1);
    DeActiveDialouge();
    Game_Controller::Instance()->isAvailableExtraChance = true;
    plimLogOnLvlWinClose.invoke();
    world().scenes().loadScene("Main_Menu");
}

bool Scene_Organiser::startsOpenLevel(int level) {
    Game_Controller* gc = Game_Controller::Instance();
    if (gc->isLevelOpen(gc->selected_Mission, level)) return true;
    engine::log::warn("level {} of mission {} is not open; to the level map instead", level,
                      gc->selected_Mission);
    gc->showLevelScreen = true;
    world().scenes().loadScene("Main_Menu");
    return false;
}

void Scene_Organiser::nextforgamecomplete() {
    attempt::end();
    Game_Controller* gc = Game_Controller::Instance();
    // No level starts from here: the level map it opens chooses an open one.
    gc->selected_Level += 1;
    if (gc->selected_Level >= gc->totalLevels) gc->selected_Level = gc->totalLevels;
    plimLogOnLvlWinClose.invoke();
    world().scenes().loadScene("Main_Menu");
    gc->showLevelScreen = true;
    world().time().setTimeScale(1);
}

void Scene_Organiser::gameovercalled() {
    // The win's records reach the disk together or not at all: the checkpoint cleared, the
    // next level or mission opened, and (as the completion panel opens) the best time, the
    // stars and the reward.
    engine::StoreBatch win(engine::prefs());
    is_game_completed = true;
    const int L = Game_Controller::Instance()->selected_Level;
    if (data && data->Save.Pos_Save_Index && L >= 1 && size_t(L) <= data->Save.Pos_Save_Index->size()) {
        (*data->Save.Pos_Save_Index)[size_t(L - 1)] = 0;
        data->SetData();
    }
    Game_Controller::Instance()->unlockNextLevel();
    if (Game_Completed) Game_Completed->setActive(true);
}

// True fixes the camera and disables the car's controller for the jump; false gives them back. If
// the level was completed in the meantime, the camera stays fixed but the controller is still
// enabled.
void Scene_Organiser::JumpAction(bool Action) {
    IsJumping = Action;
    auto* camera = world().findObjectOfType<engine::camera::CarCamera>();
    auto* car = activePlayer ? activePlayer->getComponent<engine::vehicle::CarController>() : nullptr;
    if (Action) {
        if (camera) camera->setFixed();
        if (car) car->setEnabled(false);
    } else {
        if (!is_game_completed && camera) camera->setChase();
        if (car) car->setEnabled(true);
    }
}

void Scene_Organiser::add_Cash(int newcash) {
    if (!data) return;
    data->Save.Coins = addCoins(data->Save.Coins, newcash);
    data->SetData();
    refreshCoins();
}

// The 500 coins are paid here, on the completion event, and not in the button branch that asks for
// the video.
void Scene_Organiser::AddReward1() {
    if (!data) return;
    data->Save.Coins = addCoins(data->Save.Coins, 500);
    data->SetData();
    refreshCoins();
    if (Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get())
        s->PlayDailyRewardSound();
}

// Raises the time in the level's own set-up, not a clock kept here. Before a level has been picked
// the call does nothing.
void Scene_Organiser::add_time(float ti) {
    if (ref_selected_level_Meta) ref_selected_level_Meta->ref_level_Info.ref_basic_Time += ti;
}

engine::GameObject* Scene_Organiser::carOfIndex(int car) const {
    if (car < 0 || size_t(car) >= ref_selected_player.size()) return nullptr;
    return ref_selected_player[size_t(car)].get();
}

void Scene_Organiser::PlayCountDownSound(int soundNum) {
    if (soundNum < 0 || size_t(soundNum) >= countDownClip.size() || !countDownClip[size_t(soundNum)]) {
        engine::log::warn("PlayOneShot was called with a null AudioClip (countdown sound {})", soundNum);
        return;
    }
    // The countdown's first beep comes as the scene is created, before this has started.
    if (!ac) ac = gameObject().getComponent<engine::AudioSource>();
    if (ac) ac->playOneShot(countDownClip[size_t(soundNum)], 1.0f);
}
