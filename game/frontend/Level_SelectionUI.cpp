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

#include <algorithm>

using engine::prefs;

namespace {

// A step for each update, not for each second: from 0 the arrow needs 67 updates, since 66 steps
// reach only 0.99.
constexpr float kArrowFillPerFrame = 0.015f;
constexpr const char* kLockedSprite = "level_button_locked";

void setButton(engine::GameObject* o, bool open) {
    if (!o) return;
    if (auto* b = o->getComponent<engine::ui::Button>()) {
        b->interactable = open;
        b->setEnabled(open);
    }
}

} // namespace

int Level_SelectionUI::totalLevels() const {
    return std::max(Game_Controller::Instance()->getTotalLevels(), 0);
}

int Level_SelectionUI::pageCount() const {
    const int slots = int(ref_total_levels.size());
    return slots > 0 ? std::max(1, (totalLevels() + slots - 1) / slots) : 1;
}

int Level_SelectionUI::pageOf(int level) const {
    const int slots = int(ref_total_levels.size());
    return slots > 0 && level >= 1 ? std::min((level - 1) / slots, pageCount() - 1) : 0;
}

void Level_SelectionUI::onCreate() {
    if (LoadingScreen) LoadingScreen->setActive(false);
    Game_Controller* gc = Game_Controller::Instance();
    // The last opened level is preselected, as long as the game holds it.
    int c = prefs().getInt(Game_Controller::missionLevelsKey(gc->selected_Mission), 0);
    c = std::min(c, totalLevels());
    current_level_Cliked = c;
    gc->selected_Level = c > 0 ? c : 1;
    page = pageOf(gc->selected_Level);
    const int arrow = prefs().getInt("LevelArrow", 0);
    if (c != arrow || arrow < 1) changeSprite(c); // otherwise the arrow animation highlights it
    gc->ref_Level_SelectionUI = this;
}

void Level_SelectionUI::onStart() {
    Game_Controller* gc = Game_Controller::Instance();
    if (gc->showLevelScreen) gc->showLevelScreen = false;
    gc->isAvailableExtraChance = true;
#ifdef AEROLANE_DEV_TOOLS
    addEditButton();
#endif
}

// A development build's "Edit" under the map: the chosen level in the level editor.
void Level_SelectionUI::addEditButton() {
    namespace ui = engine::ui;
    engine::GameObject* b = world().createObject("Edit", &gameObject());
    auto* rt = b->addComponent<ui::RectTransform>();
    // Beside NEXT, clear of the hint along the bottom left.
    rt->anchorMin = rt->anchorMax = {1, 1};
    rt->pivot = {1, 1};
    rt->anchoredPosition = {-310, -40};
    rt->sizeDelta = {150, 60};
    auto* img = b->addComponent<ui::Image>();
    img->color = engine::Color{0.16f, 0.2f, 0.3f, 0.92f};
    img->cornerRadius = 12;
    b->addComponent<ui::Button>()->onClick.addListener(this, [this] { BasicButtonClick("Edit"); });
    engine::GameObject* label = world().createObject("Label", b);
    label->addComponent<ui::RectTransform>()->stretch();
    auto* t = label->addComponent<ui::Text>();
    t->text = "Edit";
    t->fontSize = 28;
    t->bold = true;
}

void Level_SelectionUI::onEnable() {
    Game_Controller* gc = Game_Controller::Instance();
    selectedMission = gc->selected_Mission;
    availableLevels = prefs().getInt(Game_Controller::missionLevelsKey(selectedMission), 1);
    mOpen = std::clamp(availableLevels, 0, totalLevels());
    // A level chosen in another mission is kept only while it is open in this one; otherwise
    // this mission's last open level is chosen, as when the map is first made.
    const bool rechosen = mOpen >= 1 && (gc->selected_Level < 1 || gc->selected_Level > mOpen);
    if (rechosen) gc->selected_Level = mOpen;
    page = pageOf(gc->selected_Level);
    fillAero = false;
    showPage();
    if (rechosen) {
        current_level_Cliked = mOpen;
        if (!fillAero) changeSprite(mOpen); // otherwise the arrow animation highlights it
    }

    for (size_t i = 0; i < missionLooks.size(); ++i)
        if (missionLooks[i]) missionLooks[i]->setActive(int(i) == selectedMission - 1);
    if (ref_mission_title && selectedMission >= 1 && size_t(selectedMission) <= missionTitles.size())
        ref_mission_title->text = strings::localize(missionTitles[size_t(selectedMission - 1)]);
    showRecords();
}

void Level_SelectionUI::showPage() {
    page = std::clamp(page, 0, pageCount() - 1);
    const bool turned = mLaidOut >= 0 && mLaidOut != page;
    const int first = firstLevel(), total = totalLevels();
    for (size_t i = 0; i < ref_total_levels.size(); ++i) {
        const int level = first + int(i);
        const bool open = level <= mOpen;
        Levels_Meta& l = ref_total_levels[i];
        if (l.ref_level) l.ref_level->setActive(level <= total);
        setButton(l.ref_level.get(), open);
        if (l.ref_lockImg) l.ref_lockImg->setActive(!open);
        if (l.ref_number) l.ref_number->text = std::to_string(level);
        if (engine::ui::Image* img = buttonImage(level)) {
            if (!open)
                img->sprite = kLockedSprite;
            else if (img->sprite == kLockedSprite || turned)
                img->sprite = NormalSprite;
        }
    }
    // Another page: the chosen level's highlight moves with it.
    if (turned) {
        const int chosen = current_level_Cliked >= 1 ? current_level_Cliked : 1;
        if (chosen <= mOpen)
            if (engine::ui::Image* img = buttonImage(chosen)) img->sprite = ClickedSprite;
    }
    mLaidOut = page;
    for (size_t i = 0; i < arrowImgs.size(); ++i) {
        if (!arrowImgs[i]) continue;
        const bool shown = first + int(i) + 1 <= mOpen; // joins two open levels of the page
        arrowImgs[i]->gameObject().setActive(shown);
        if (shown) arrowImgs[i]->setFillAmount(1);
    }
    startArrowFill();
    if (previousPage) previousPage->setActive(page > 0);
    if (nextPage) nextPage->setActive(page + 1 < pageCount());
}

void Level_SelectionUI::startArrowFill() {
    // The arrow into a level just opened fills once (a level not in the game yet waits; one
    // on another page waits for its page).
    temp = prefs().getInt("LevelArrow", 0);
    const std::string countKey = Game_Controller::missionLevelsKey(selectedMission);
    if (temp < 2 || temp != prefs().getInt(countKey, 0) || temp > mOpen || pageOf(temp) != page) return;
    const int arrow = temp - firstLevel() - 1; // the arrow ending at level temp
    if (arrow < 0) {
        // The first level of its page has no arrow into it: it is highlighted at once.
        prefs().setInt("LevelArrow", temp + 1);
        changeSprite(current_level_Cliked);
        return;
    }
    if (size_t(arrow) >= arrowImgs.size() || !arrowImgs[size_t(arrow)]) return;
    arrowImgs[size_t(arrow)]->setFillAmount(0);
    fillAero = true;
    prefs().setInt("LevelArrow", temp + 1);
}

void Level_SelectionUI::showRecords() {
    const int first = firstLevel();
    for (size_t i = 0; i < ref_total_levels.size(); ++i) {
        Levels_Meta& l = ref_total_levels[i];
        const int level = first + int(i);
        const bool open = level <= mOpen;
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
    const int arrowIndex = temp - firstLevel() - 1;
    if (arrowIndex < 0 || size_t(arrowIndex) >= arrowImgs.size() || !arrowImgs[size_t(arrowIndex)]) {
        fillAero = false;
        return;
    }
    engine::ui::Image* arrow = arrowImgs[size_t(arrowIndex)].get();
    if (arrow->fillAmount >= 1.0f) {
        fillAero = false;
        changeSprite(current_level_Cliked);
        screens::playSound(unlockSound);
    } else {
        arrow->setFillAmount(arrow->fillAmount + kArrowFillPerFrame);
    }
}

// The button of `levelno` when it is on the page shown.
engine::ui::Image* Level_SelectionUI::buttonImage(int levelno) {
    const int slot = levelno - firstLevel();
    if (levelno < 1 || slot < 0 || size_t(slot) >= ref_total_levels.size()) return nullptr;
    engine::GameObject* o = ref_total_levels[size_t(slot)].ref_level.get();
    return o ? o->getComponent<engine::ui::Image>() : nullptr;
}

void Level_SelectionUI::changeSprite(int levelno) {
    for (int l = 1; l <= mOpen; ++l)
        if (engine::ui::Image* img = buttonImage(l)) img->sprite = NormalSprite;
    // The old choice is cleared on its own because the loop stops at mOpen, which is 0 until
    // onEnable has run, and could miss this button.
    if (current_level_Cliked >= 1) {
        if (engine::ui::Image* img = buttonImage(current_level_Cliked)) img->sprite = NormalSprite;
        current_level_Cliked = levelno;
        if (engine::ui::Image* img = buttonImage(levelno)) img->sprite = ClickedSprite;
    } else if (engine::ui::Image* img = buttonImage(1)) {
        // With no level chosen, levelno is ignored and current_level_Cliked stays below 1.
        img->sprite = ClickedSprite;
    }
}

void Level_SelectionUI::ButtonClicked(int levelNO) {
    playButtonClick();
    // The place on the page, as the level of the page shown when it was pressed.
    startRoutine(levelRoutine(levelNO >= 1 ? firstLevel() + levelNO - 1 : levelNO));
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
    if (name == "PreviousPage" || name == "NextPage") {
        const int to = std::clamp(page + (name == "NextPage" ? 1 : -1), 0, pageCount() - 1);
        if (to == page) co_return;
        if (fillAero) { // the arrow being filled leaves the map: it is full
            fillAero = false;
            changeSprite(current_level_Cliked);
        }
        page = to;
        showPage();
        showRecords();
        co_return;
    }
    if (name == "Edit") { // a development build's level editor, on the chosen level
        if (selectionOpen()) world().scenes().loadScene(editorScene);
        co_return;
    }
    if (name != "Next") co_return;
    if (!selectionOpen()) co_return; // neither the level nor the car choice for it
    if (modelcam) modelcam->setActive(false);
    // The car selection now belongs to the play flow.
    if (MainMenuUI* menu = Game_Controller::Instance()->ref_MainMenuUI.get()) menu->isplaypressed = true;
    if (startLevelDirectly)
        startLevel();
    else
        screens::show(Screen::Garage);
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
