/*
 * Switches on the chosen level's set-up and runs its countdown. On creation Level_Organiser finds
 * the Level_Meta by level number and, by the saved position index, opens either with the road
 * camera and cut-scene canvas or directly with the level's materials; SkipCuttScene later moves
 * from the first state to the second. Level_Meta lowers its own time each frame, asking the host
 * whether to hold and telling it when time is out.
 */
#include "play/Level_Organiser.h"

#include "core/Game_Controller.h"
#include "core/SelectorData.h"
#include "play/LevelCountdown.h"

#include <cmath>

// ---------------------------------------------------------------- Level_Meta

void Level_Meta::onStart() {
    // Kept before onUpdate lowers ref_basic_Time in place; the star shares are divided by this
    // total.
    countdownTotal = ref_level_Info.ref_basic_Time;
    if (skybox) engine::RenderSettings::setSkybox(world(), skybox);
    invoke("enableTimer", 3.0f);
}

void Level_Meta::enableTimer() {
    canStartTimer = true;
}

void Level_Meta::counter_me() {
    // Hides only the figure; the countdown itself runs on.
    if (Drive_Time) Drive_Time->setEnabled(false);
}

void Level_Meta::onUpdate() {
    float& t = ref_level_Info.ref_basic_Time;
    // The running gameplay scene's organiser, seen only as the countdown's host.
    auto* so = Game_Controller::Instance()->ref_Scene_Organiser.as<LevelCountdownHost>();
    bool held = so && so->countdownHeld();
    if (t > 0) {
        if (canStartTimer && !held) {
            t -= world().time().deltaTime();
            // Cut to whole seconds: 59.9 shows 59, and 0 shows during the last second before
            // expiry.
            if (Drive_Time) Drive_Time->text = std::to_string(int(std::trunc(t)));
        }
    } else if (so) {
        // Reached on each update with the time at or below 0, held or not, so the host can get
        // this call repeatedly.
        so->countdownExpired();
    }
}

// ---------------------------------------------------------------- Level_Organiser

void Level_Organiser::onCreate() {
    Game_Controller* gc = Game_Controller::Instance();
    const int L = gc->selected_Level;
    current_level = L;
    // Levels count from 1 and the lists from 0; a level outside them leaves the scene as it was.
    if (!data || !data->Save.Pos_Save_Index || L < 1 || size_t(L) > data->Save.Pos_Save_Index->size()) return;
    const int k = (*data->Save.Pos_Save_Index)[size_t(L - 1)];
    if (size_t(L) > ref_level_Metas.size() || !ref_level_Metas[size_t(L - 1)]) return;
    Level_Meta* meta = ref_level_Metas[size_t(L - 1)].get();
    meta->gameObject().setActive(true);
    if (k != 0) {
        if (meta->RoadCamera) meta->RoadCamera->setActive(false);
        if (cutScene_Canvas) cutScene_Canvas->setActive(false);
        if (meta->allMaterials) meta->allMaterials->setActive(true);
    } else {
        if (meta->RoadCamera) meta->RoadCamera->setActive(true);
        if (cutScene_Canvas) cutScene_Canvas->setActive(true);
        if (meta->allMaterials) meta->allMaterials->setActive(false);
    }
    if (firstCam) firstCam->setActive(false);
}

void Level_Organiser::onStart() {
    Game_Controller::Instance()->ref_Level_Organiser = this;
}

engine::SkyMaterial* Level_Organiser::levelSky() const {
    if (Level_Meta* meta = currentMeta()) return meta->skybox;
    return nullptr;
}

Level_Meta* Level_Organiser::currentMeta() const {
    // Null for a number out of range or an empty entry, so callers check it.
    if (current_level < 1 || size_t(current_level) > ref_level_Metas.size()) return nullptr;
    return ref_level_Metas[size_t(current_level - 1)].get();
}

void Level_Organiser::SkipCuttScene() {
    invoke("WaitAssign", 0.5f);
}

void Level_Organiser::WaitAssign() {
    if (cutScene_Canvas) cutScene_Canvas->setActive(false);
    if (Level_Meta* meta = currentMeta()) {
        if (meta->RoadCamera) meta->RoadCamera->setActive(false);
        if (meta->allMaterials) meta->allMaterials->setActive(true);
    }
}

void AccessAnimationEventFunction::StartPlaying() {
    if (Level_Organiser* lo = Game_Controller::Instance()->ref_Level_Organiser.get()) lo->SkipCuttScene();
}
