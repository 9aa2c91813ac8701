#include "play/EndOfLevel.h"
#include "play/LevelRecords.h"

#include "common/ButtonPress.h"
#include "common/Links.h"
#include "core/Coins.h"
#include "core/Game_Controller.h"
#include "core/SelectorData.h"
#include "play/Level_Organiser.h"
#include "play/Scene_Organiser.h"
#include "play/Timer.h"
#include "services/AdsPlugin.h"
#include "services/TavixAdsHelperClass.h"

#include <engine/camera/components.h>
#include <engine/core/random.h>
#include <engine/physics/components.h>
#include <engine/vehicle/components.h>

namespace {

// May be null, so callers test the result. Routines call it again after a wait instead of keeping
// the earlier pointer.
Scene_Organiser* organiser() {
    return Game_Controller::Instance()->ref_Scene_Organiser.get();
}

void stopBackgroundMusic() {
    if (Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get()) s->stop_Music();
}

void showCoins(engine::Ref<engine::ui::Text>& text) {
    Scene_Organiser* so = organiser();
    if (text && so && so->data) text->text = std::to_string(so->data->Save.Coins);
}

} // namespace

// ---------------------------------------------------------------- finish line

void LevelCompleteTrigger::onTriggerEnter(engine::Collider& other) {
    if (!other.compareTag("Player")) return;
    // Taken before the car is slowed, so the stored time and the countdown left are those of the
    // crossing itself, not of the coast that follows.
    Level_Records::markFinish();
    Scene_Organiser* so = organiser();
    // The level is won here: the countdown stops now, not after the finish wait (a car that
    // arrived with under 5 s left used to lose during the wait).
    if (so) so->finishReached = true;
    if (so && so->raceBtn)
        if (auto* b = so->raceBtn->getComponent<engine::ui::HoldButton>()) b->pressed = false;
    if (auto* camera = world().findObjectOfType<engine::camera::CarCamera>()) camera->holdFixed();
    engine::Rigidbody* rb = other.attachedRigidbody();
    auto* car = rb ? rb->gameObject().getComponent<engine::vehicle::CarController>() : nullptr;
    if (car && rb) {
        // Heavier braking for a faster car: 60 km/h gets drag 3, exactly 10 gets drag 2, and below
        // 5 the drag stays as it was.
        float speed = car->speedKmh();
        if (speed > 10)
            rb->drag = 3;
        else if (speed >= 5)
            rb->drag = 2;
    }
    if (so && so->kivButtonControls) so->kivButtonControls->setActive(false);
    playWinningParticle.invoke();
    startRoutine(finish());
}

engine::Routine LevelCompleteTrigger::finish() {
    co_await engine::seconds(5);
    if (Scene_Organiser* so = organiser()) so->gameovercalled();
}

// ---------------------------------------------------------------- completion panel

static void playJingle(engine::SoundClip* clip) {
    if (Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get())
        s->ref_play_one_shot(clip);
}

void MissionComplete::onCreate() {
    stopBackgroundMusic();
    showCoins(mainCoins);
    playJingle(winSound);
}

// The reward is drawn and paid the moment the panel opens, which is the moment the level is
// won: it reaches the store in the win's own transaction (see Scene_Organiser::gameovercalled),
// so a crash never keeps the level's unlock without its reward. The panel then counts it up.
void MissionComplete::onEnable() {
    if (mPaid) return;
    mPaid = true;
    Scene_Organiser* so = organiser();
    int r = so && so->ref_selected_level_Meta ? so->ref_selected_level_Meta->levelReward : 0;
    levelReward = engine::random().range(r - 100, r);
    if (so && so->data) {
        so->data->Save.Coins = addCoins(so->data->Save.Coins, levelReward);
        so->data->SetData();
    }
}

void MissionComplete::onStart() {
    startRoutine(payReward());
}

engine::Routine MissionComplete::payReward() {
    co_await engine::seconds(1.5f);
    if (Timer* t = Game_Controller::Instance()->ref_Timer.get()) t->checkedTime();
    Scene_Organiser* so = organiser();
    co_await engine::seconds(1);
    int i = 0;
    do {
        co_await engine::seconds(0.01f);
        if (reward) reward->text = std::to_string(i);
        ++i;
    } while (i <= 70);
    if (reward) reward->text = std::to_string(levelReward);
    so = organiser();
    if (so) so->refreshCoins(); // the HUD behind the panel shows the new balance too
    showCoins(mainCoins);
    // The buttons stop the game's time: the time counting up beside the reward ends first,
    // on the same time as the best time below it.
    while (Timer* t = Game_Controller::Instance()->ref_Timer.get()) {
        if (!t->counting()) break;
        co_await engine::nextFrame();
    }
    if (buttons) buttons->setActive(true);
}

// Panels that stop the game do it the moment they show, not at their first frame: a button
// tapped in between (which sets the time scale back to 1 and leaves the level) would
// otherwise be followed by the stop, and the next scene would start frozen.
void GameCompletePanel::onEnable() {
    Game_Controller::Instance()->unlockNextLevel();
    world().time().setTimeScale(0);
}

void GameCompletePanel::onStart() {
    if (Game_Controller::Instance()->ref_Store_Inventory) Game_Controller::Instance()->unlockNextLevel();
}

// ---------------------------------------------------------------- failure and revive

void MissionFail::onCreate() {
    stopBackgroundMusic();
    showCoins(mainCoins);
    playJingle(failSound);
}

void MissionFail::ButtonInput(std::string input) {
    playButtonClick();
    startRoutine(buttonRoutine(std::move(input)));
}

// The string is taken by value so that the routine owns it across the wait; a reference could
// outlive the caller's string. Inputs without a cross-promotion link do nothing beyond the click.
engine::Routine MissionFail::buttonRoutine(std::string input) {
    co_await buttonPressWait();
    if (const std::string* link = links::crossPromotion(input)) links::open(*link);
}

void RevivePanel::onStart() {
    if (coins && data) coins->text = std::to_string(data->Save.Coins);
}

void RevivePanel::onEnable() {
    if (coins && data) coins->text = std::to_string(data->Save.Coins);
    world().time().setTimeScale(0);
    if (AdsPlugin* ads = AdsPlugin::_instance.get())
        ads->onCompleteRewardedVideo.add(this, &RevivePanel::videoWatched);
}

void RevivePanel::onDisable() {
    if (AdsPlugin* ads = AdsPlugin::_instance.get())
        ads->onCompleteRewardedVideo.remove(this, &RevivePanel::videoWatched);
    mAwaitingVideo = false;
}

void RevivePanel::revived() {
    gameObject().setActive(false);
    world().time().setTimeScale(1);
    if (Scene_Organiser* so = organiser()) so->refreshCoins();
}

void RevivePanel::ReviveByCoins() {
    if (!data) return;
    if (data->Save.Coins < reviveCost) {
        // The level stays held behind the message; it offers the store.
        if (notEnoughCoins) notEnoughCoins->setActive(true);
        return;
    }
    data->Save.Coins = addCoins(data->Save.Coins, -reviveCost);
    data->SetData();
    revived();
}

void RevivePanel::ReviveByVideo() {
    mAwaitingVideo = true;
    TavixAdsHelperClass::ShowRewardedVideo();
}

void RevivePanel::videoWatched() {
    if (!mAwaitingVideo) return; // a video asked for elsewhere
    mAwaitingVideo = false;
    revived();
}

void RevivePanel::CloseRevivalPanel() {
    world().time().setTimeScale(1);
    if (Scene_Organiser* so = organiser()) so->failLevel("game.failed.fall");
    gameObject().setActive(false);
}

void LevelFailedPanel::onEnable() {
    world().time().setTimeScale(0);
}

void BaseUI::ButtonClicked(std::string name) {
    playButtonClick();
    startRoutine(buttonRoutine(std::move(name)));
}

engine::Routine BaseUI::buttonRoutine(std::string) {
    co_await buttonPressWait();
}
