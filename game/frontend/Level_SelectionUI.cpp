#include "frontend/Level_SelectionUI.h"

#include "common/ButtonPress.h"
#include "common/ScreenRequests.h"
#include "common/Strings.h"
#include "core/Game_Controller.h"
#include "core/SelectorData.h"
#include "frontend/MainMenuUI.h"
#include "frontend/SplashAndLoading.h"
#include "play/LevelRecords.h"

#include <engine/core/log.h>
#include <engine/scene/assets.h>
#include <engine/scene/scene_manager.h>
#include <engine/store/prefs.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

using engine::prefs;

namespace {

constexpr float kArrowFillPerFrame = 0.015f;
constexpr const char* kLockedSprite = "level_button_locked";

// The first Level_Organiser's ref_level_Metas anywhere in the object tree.
int countMetas(const nlohmann::json& objects) {
    if (!objects.is_array()) return -1;
    for (const auto& o : objects) {
        if (!o.is_object()) continue;
        if (auto cs = o.find("components"); cs != o.end() && cs->is_array())
            for (const auto& c : *cs)
                if (c.is_object() && c.value("type", "") == "Level_Organiser") {
                    auto metas = c.find("ref_level_Metas");
                    return metas != c.end() && metas->is_array() ? int(metas->size()) : 0;
                }
        if (auto ch = o.find("children"); ch != o.end())
            if (int n = countMetas(*ch); n >= 0) return n;
    }
    return -1;
}

void setButton(engine::GameObject* o, bool open) {
    if (!o) return;
    if (auto* b = o->getComponent<engine::ui::Button>()) {
        b->interactable = open;
        b->setEnabled(open);
    }
}

} // namespace

int countAuthoredLevels(const std::string& assetsRoot, const std::string& scene) {
    const std::string file = assetsRoot + "/scenes/" + scene + ".json";
    std::ifstream in(file);
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!in || j.is_discarded() || !j.is_object()) {
        engine::log::error("{}: cannot read the scene to count its levels; no level opens", file);
        return 0;
    }
    return std::max(countMetas(j.value("objects", nlohmann::json::array())), 0);
}

int Level_SelectionUI::authoredLevels() {
    if (mAuthored < 0) mAuthored = countAuthoredLevels(world().assets().root().string(), playScene);
    return mAuthored;
}

void Level_SelectionUI::onCreate() {
    if (LoadingScreen) LoadingScreen->setActive(false);
    Game_Controller* gc = Game_Controller::Instance();
    // The last opened level is preselected, as long as the game holds it.
    int c = prefs().getInt(Game_Controller::missionLevelsKey(gc->selected_Mission), 0);
    c = std::min({c, authoredLevels(), int(ref_total_levels.size())});
    current_level_Cliked = c;
    gc->selected_Level = c > 0 ? c : 1;
    const int arrow = prefs().getInt("LevelArrow", 0);
    if (c != arrow || arrow < 1) changeSprite(c); // otherwise the arrow animation highlights it
    gc->ref_Level_SelectionUI = this;
}

void Level_SelectionUI::onStart() {
    Game_Controller* gc = Game_Controller::Instance();
    if (gc->showLevelScreen) gc->showLevelScreen = false;
    gc->isAvailableExtraChance = true;
}

void Level_SelectionUI::onEnable() {
    Game_Controller* gc = Game_Controller::Instance();
    selectedMission = gc->selected_Mission;
    const std::string countKey = Game_Controller::missionLevelsKey(selectedMission);
    availableLevels = prefs().getInt(countKey, 1);
    mOpen = std::clamp(std::min(availableLevels, authoredLevels()), 0, int(ref_total_levels.size()));

    for (size_t i = 0; i < ref_total_levels.size(); ++i) {
        const bool open = int(i) < mOpen;
        Levels_Meta& l = ref_total_levels[i];
        setButton(l.ref_level.get(), open);
        if (l.ref_lockImg) l.ref_lockImg->setActive(!open);
        if (engine::ui::Image* img = buttonImage(int(i) + 1)) {
            if (!open)
                img->sprite = kLockedSprite;
            else if (img->sprite == kLockedSprite)
                img->sprite = NormalSprite;
        }
    }
    for (size_t i = 0; i < arrowImgs.size(); ++i) {
        if (!arrowImgs[i]) continue;
        const bool shown = int(i) < mOpen - 1;
        arrowImgs[i]->gameObject().setActive(shown);
        if (shown) arrowImgs[i]->setFillAmount(1);
    }
    // The arrow into a level just opened fills once (a level not in the game yet waits).
    temp = prefs().getInt("LevelArrow", 0);
    fillAero = false;
    if (temp > 0 && temp == prefs().getInt(countKey, 0) && temp <= mOpen && temp >= 2 &&
        size_t(temp - 2) < arrowImgs.size() && arrowImgs[size_t(temp - 2)]) {
        arrowImgs[size_t(temp - 2)]->setFillAmount(0);
        fillAero = true;
        prefs().setInt("LevelArrow", temp + 1);
    }
    // A level chosen in another mission is kept only while it is open in this one; otherwise
    // this mission's last open level is chosen, as when the map is first made.
    if (mOpen >= 1 && (gc->selected_Level < 1 || gc->selected_Level > mOpen)) {
        gc->selected_Level = mOpen;
        current_level_Cliked = mOpen;
        if (!fillAero) changeSprite(mOpen); // otherwise the arrow animation highlights it
    }

    for (size_t i = 0; i < missionLooks.size(); ++i)
        if (missionLooks[i]) missionLooks[i]->setActive(int(i) == selectedMission - 1);
    if (ref_mission_title && selectedMission >= 1 && size_t(selectedMission) <= missionTitles.size())
        ref_mission_title->text = strings::localize(missionTitles[size_t(selectedMission - 1)]);
    showRecords();
}

void Level_SelectionUI::showRecords() {
    for (size_t i = 0; i < ref_total_levels.size(); ++i) {
        Levels_Meta& l = ref_total_levels[i];
        const bool open = int(i) < mOpen;
        const int level = int(i) + 1;
        const int stars = records::stars(selectedMission, level);
        for (size_t s = 0; s < l.ref_stars.size(); ++s) {
            if (!l.ref_stars[s]) continue;
            l.ref_stars[s]->gameObject().setActive(open);
            const bool lit = int(s) < stars;
            l.ref_stars[s]->sprite = lit ? litStar : dimStar;
            l.ref_stars[s]->color = lit ? engine::Color::white() : engine::Color{1, 1, 1, dimStarAlpha};
        }
        if (l.ref_best) {
            const float best = records::bestTime(selectedMission, level);
            l.ref_best->text = open && best > 0 ? records::formatTime(best) : "";
        }
    }
}

void Level_SelectionUI::onUpdate() {
    if (!fillAero) return;
    if (temp < 2 || size_t(temp - 2) >= arrowImgs.size() || !arrowImgs[size_t(temp - 2)]) {
        fillAero = false;
        return;
    }
    engine::ui::Image* arrow = arrowImgs[size_t(temp - 2)].get();
    if (arrow->fillAmount >= 1.0f) {
        fillAero = false;
        changeSprite(current_level_Cliked);
        screens::playSound(unlockSound);
    } else {
        arrow->setFillAmount(arrow->fillAmount + kArrowFillPerFrame);
    }
}

engine::ui::Image* Level_SelectionUI::buttonImage(int levelno) {
    if (levelno < 1 || size_t(levelno) > ref_total_levels.size()) return nullptr;
    engine::GameObject* o = ref_total_levels[size_t(levelno - 1)].ref_level.get();
    return o ? o->getComponent<engine::ui::Image>() : nullptr;
}

void Level_SelectionUI::changeSprite(int levelno) {
    for (int l = 1; l <= mOpen; ++l)
        if (engine::ui::Image* img = buttonImage(l)) img->sprite = NormalSprite;
    if (current_level_Cliked >= 1) {
        if (engine::ui::Image* img = buttonImage(current_level_Cliked)) img->sprite = NormalSprite;
        current_level_Cliked = levelno;
        if (engine::ui::Image* img = buttonImage(levelno)) img->sprite = ClickedSprite;
    } else if (engine::ui::Image* img = buttonImage(1)) {
        img->sprite = ClickedSprite;
    }
}

void Level_SelectionUI::ButtonClicked(int levelNO) {
    playButtonClick();
    startRoutine(levelRoutine(levelNO));
}

engine::Routine Level_SelectionUI::levelRoutine(int levelNO) {
    co_await buttonPressWait();
    if (levelNO < 1 || levelNO > mOpen) co_return; // a locked level cannot be chosen
    // With no level chosen yet the highlight would stay on level 1 whatever was tapped.
    if (current_level_Cliked < 1) current_level_Cliked = levelNO;
    changeSprite(levelNO);
    LevelClicked = levelNO;
    Game_Controller::Instance()->selected_Level = levelNO;
}

void Level_SelectionUI::BasicButtonClick(std::string name) {
    playButtonClick();
    startRoutine(basicRoutine(std::move(name)));
}

bool Level_SelectionUI::selectionOpen() {
    Game_Controller* gc = Game_Controller::Instance();
    if (gc->selected_Level >= 1 && gc->selected_Level <= mOpen &&
        gc->isLevelOpen(gc->selected_Mission, gc->selected_Level))
        return true;
    engine::log::warn("level {} of mission {} is not open; staying on the map", gc->selected_Level,
                      gc->selected_Mission);
    return false;
}

engine::Routine Level_SelectionUI::basicRoutine(std::string name) {
    co_await buttonPressWait();
    if (name != "Next") co_return;
    if (!selectionOpen()) co_return; // neither the level nor the car choice for it
    if (modelcam) modelcam->setActive(false);
    // The car selection now belongs to the play flow.
    if (MainMenuUI* menu = Game_Controller::Instance()->ref_MainMenuUI.get()) menu->isplaypressed = true;
    if (startLevelDirectly)
        startLevel();
    else
        screens::show(5);
}

void Level_SelectionUI::startLevel() {
    if (!selectionOpen()) return;
    if (data) data->SetData();
    if (LoadingScreen) {
        LoadingScreen->setActive(true);
        // The loading screen's own loader takes the player on from here.
        if (auto* loader = LoadingScreen->getComponent<loadingScene>(); loader && !loader->next_Scene.empty())
            return;
    }
    startRoutine(loadLevel());
}

engine::Routine Level_SelectionUI::loadLevel() {
    co_await engine::nextFrame(); // the loading screen is drawn before the level is built
    world().scenes().loadScene(playScene);
}
