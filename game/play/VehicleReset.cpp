/*
 * Records checkpoints as the car drives through them and decides what a fall costs. A
 * PositionSaver stores its number for the selected level, shows a message and removes itself. A
 * wheelcollidercheck holds the fallen car still, then picks one of three ends: the free restart,
 * which reloads the scene; the revive panel, which puts the car back at the stored checkpoint; or
 * a failed level. The two classes meet only in the save data, where Pos_Save_Index holds one
 * checkpoint number per level, and the routines stretch each outcome over several frames.
 */
#include "play/VehicleReset.h"

#include "common/Sound_Controller.h"
#include "core/Game_Controller.h"
#include "core/SelectorData.h"
#include "play/EndOfLevel.h"
#include "play/Ghosts.h"
#include "play/Level_Organiser.h"
#include "play/Scene_Organiser.h"
#include "services/TavixAdsHelperClass.h"

#include <engine/physics/components.h>
#include <engine/scene/scene_manager.h>

namespace {
// May return null, so callers test the result. The routines ask again after a wait instead of
// keeping the raw pointer across it.
Scene_Organiser* organiser() {
    return Game_Controller::Instance()->ref_Scene_Organiser.get();
}
} // namespace

// ---------------------------------------------------------------- checkpoint

void PositionSaver::onUpdate() {
    timer += world().time().deltaTime();
}

void PositionSaver::onTriggerEnter(engine::Collider& other) {
    // The clock starts at 0, so with the default limit of 1 a hit at 0.4 s is ignored and one at
    // 1.2 s counts. Zeroing it next drops further player colliders that arrive within the limit.
    if (!other.compareTag("Player") || timer < timeSinceLastHit) return;
    timer = 0;
    Save_Current_SpawnPoint();
    GhostRace::checkpointPassed(positionNum);
    startRoutine(message());
}

void PositionSaver::Save_Current_SpawnPoint() {
    const int L = Game_Controller::Instance()->selected_Level;
    // Levels count from 1 and the list from 0: level 3 writes element 2. Testing L < 1 first keeps
    // a zero or negative level from becoming a huge index.
    if (!data || !data->Save.Pos_Save_Index || L < 1 || size_t(L) > data->Save.Pos_Save_Index->size()) return;
    (*data->Save.Pos_Save_Index)[size_t(L - 1)] = positionNum;
    data->SetData();
}

engine::Routine PositionSaver::message() {
    if (Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get())
        s->PlayDailyRewardSound();
    co_await engine::seconds(0.5f);
    if (posSaver_Message) posSaver_Message->setActive(true);
    co_await engine::seconds(1);
    if (posSaver_Message) posSaver_Message->setActive(false);
    if (Scene_Organiser* so = organiser()) so->ActivePosSaver();
    // Comes last, 1.5 seconds after the hit, because the routine belongs to the object being
    // destroyed.
    world().destroy(&gameObject());
}

// ---------------------------------------------------------------- catch volume

void wheelcollidercheck::onTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().compareTag("Player")) return;
    player = &other.gameObject();
    if (auto* box = gameObject().getComponent<engine::BoxCollider>()) box->isTrigger = false;
    Game_Controller* gc = Game_Controller::Instance();
    Scene_Organiser* so = organiser();
    if (so && so->levelEnded()) {
        // A car that falls once the level is decided (off the end after the finish line, say)
        // is only held: the win stands, and no restart or revive is offered.
        if (auto* rb = player->getComponentInParent<engine::Rigidbody>()) rb->isKinematic = true;
        return;
    }
    if (!gc->isAvailableExtraChance) {
        // With the free restart spent, a player who can pay, or watch a video instead, is
        // offered the revive first.
        RevivePanel* revive = so && so->revivePanel ? so->revivePanel->getComponent<RevivePanel>() : nullptr;
        // With a cost of 500, 600 coins are enough, while 200 coins need a rewarded video to be
        // ready. Without a panel or its save data the fall goes straight to failLevel.
        bool canRevive =
            revive && revive->data &&
            (revive->data->Save.Coins >= revive->reviveCost || TavixAdsHelperClass::IsRewardedAvailable());
        if (canRevive && !so->levelEnded()) {
            engine::Rigidbody* rb = player->getComponentInParent<engine::Rigidbody>();
            if (rb) rb->isKinematic = true;
            // Shown before the routine starts, since awaitRevive takes an inactive panel as the
            // player's answer.
            so->revivePanel->setActive(true);
            startRoutine(awaitRevive(rb));
            return;
        }
        if (so) so->failLevel("game.failed.fall");
        return;
    }
    engine::Rigidbody* rb = player->getComponentInParent<engine::Rigidbody>();
    if (rb) rb->isKinematic = true;
    if (Scene_Organiser* so = organiser())
        if (so->extrachanceScreen) so->extrachanceScreen->setActive(true);
    startRoutine(reload(rb));
}

engine::Routine wheelcollidercheck::reload(engine::Ref<engine::Rigidbody> body) {
    co_await engine::seconds(2);
    if (body) body->isKinematic = false;
    if (Scene_Organiser* so = organiser())
        if (so->extrachanceScreen) so->extrachanceScreen->setActive(false);
    // Spent before the reload, so that a later fall finds the flag false and takes the revive or
    // fail path.
    Game_Controller::Instance()->isAvailableExtraChance = false;
    co_await engine::seconds(0.5f);
    world().scenes().loadScene(world().scenes().activeSceneIndex());
}

// The revive panel holds the game until the player pays (the car goes back to the last
// checkpoint with the clock as it was) or closes it (the panel fails the level).
engine::Routine wheelcollidercheck::awaitRevive(engine::Ref<engine::Rigidbody> body) {
    Scene_Organiser* so = organiser();
    while (so && so->revivePanel && so->revivePanel->activeSelf()) {
        co_await engine::nextFrame();
        so = organiser();
    }
    // A failed level leaves here with the car still held and the box still solid. Only a revive
    // turns the box back into a trigger, ready for the next fall.
    if (!so || so->is_game_failed) co_return;
    if (auto* box = gameObject().getComponent<engine::BoxCollider>()) box->isTrigger = true;
    if (!body) co_return;
    body->isKinematic = false;
    Level_Meta* meta = so->ref_selected_level_Meta.get();
    const int L = Game_Controller::Instance()->selected_Level;
    int k = 0;
    if (so->data && so->data->Save.Pos_Save_Index && L >= 1 &&
        size_t(L) <= so->data->Save.Pos_Save_Index->size())
        k = (*so->data->Save.Pos_Save_Index)[size_t(L - 1)];
    // The checkpoint number is used directly as an index: 2 picks the third start position, and 0
    // serves when nothing could be read. With three positions, a stored 3 is out of range and the
    // car is released where it is.
    if (meta && k >= 0 && size_t(k) < meta->ref_level_Info.ref_player_Starting_POS.size())
        if (auto& start = meta->ref_level_Info.ref_player_Starting_POS[size_t(k)]) {
            body->gameObject().transform().setPositionAndRotation(start->transform().position(),
                                                                  start->transform().rotation());
            body->setVelocity({});
            body->setAngularVelocity({});
        }
}
