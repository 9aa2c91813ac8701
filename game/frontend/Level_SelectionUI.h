// The level half of the selection screen: the chosen mission's levels as a path of
// buttons joined by arrows. Open levels can be tapped, locked ones carry a lock, the
// chosen one is highlighted, and the arrow into a level just opened fills up once.
//
// The map pages through the levels of the catalogue (assets/data/levels.json, the game
// controller's totalLevels) as many at a time as it has buttons: page p shows levels
// p * buttons + 1 onwards, its buttons numbered so; buttons past the last level hide, and
// the page buttons show while there is more than one page. A level opens by the unlock
// counter "Mission<m>Levels", at most the catalogue's count.
#pragma once

#include <engine/audio/components.h>
#include <engine/scene/routine.h>
#include <engine/scene/world.h>
#include <engine/ui/ui.h>

#include <string>
#include <vector>

class SelectorData;

struct Levels_Meta {
    engine::Ref<engine::GameObject> ref_level; // the button: its picture and Button change
    engine::Ref<engine::GameObject> ref_lockImg;
    std::vector<engine::Ref<engine::ui::Image>> ref_stars; // three, earned ones lit
    engine::Ref<engine::ui::Text> ref_best;                // best time, empty when never won
    engine::Ref<engine::ui::Text> ref_number;              // the level's number on the button
};

class Level_SelectionUI : public engine::Component {
  public:
    std::string NormalSprite = "level_button";
    std::string ClickedSprite = "level_button_clicked";
    std::string litStar = "star";
    std::string dimStar = "star_empty";
    float dimStarAlpha = 1; // stars not earned yet may also fade
    engine::Ref<engine::GameObject> LoadingScreen;
    engine::Ref<engine::GameObject> modelcam;
    std::vector<Levels_Meta> ref_total_levels;
    std::vector<engine::Ref<engine::ui::Image>> arrowImgs; // arrow i joins level i+1 to i+2
    // The look of each mission's map (day, night, storm), by mission; one shown at a time.
    std::vector<engine::Ref<engine::GameObject>> missionLooks;
    engine::Ref<engine::ui::Text> ref_mission_title;
    std::vector<std::string> missionTitles;
    SelectorData* data = nullptr;             // saved when a level starts
    engine::SoundClip* unlockSound = nullptr; // when the arrow into a new level is full
    std::string playScene = "NewGame";
    std::string editorScene = "Editor"; // "Edit" (development builds) opens the chosen level in it
    // Until the car selection exists, "Next" starts the level with the saved car.
    bool startLevelDirectly = true;
    // The page buttons ("PreviousPage", "NextPage"), shown while there is more than one page.
    engine::Ref<engine::GameObject> previousPage;
    engine::Ref<engine::GameObject> nextPage;
    int page = 0; // the page shown, from 0

    int availableLevels = 0;
    int selectedMission = 0;
    int LevelClicked = 0;
    int current_level_Cliked = 0;
    int temp = 0;
    bool fillAero = false;

    void onCreate() override;
    void onStart() override;
    // Each time the screen shows: locks, stars, arrows and the unlock animation; a chosen
    // level that is locked in the shown mission gives way to its last open one.
    void onEnable() override;
    void onUpdate() override;

    // The button at place `levelNO` (1 onwards) of the page shown: its level is chosen when
    // open (on the first page the place is the level).
    void ButtonClicked(int levelNO);
    // "Next" goes on with the chosen level; "PreviousPage" and "NextPage" turn the map; "Edit"
    // (a button of development builds only) opens the chosen level in the level editor.
    void BasicButtonClick(std::string name);
    void changeSprite(int levelno);
    void addEditButton();

    // The levels of the game (the catalogue's count, the game controller's totalLevels).
    int totalLevels() const;
    // The map's pages: as many as its buttons take to show every level, at least one.
    int pageCount() const;
    // The page a level is on.
    int pageOf(int level) const;
    // The chosen level is open in the chosen mission (a log line says so when not).
    bool selectionOpen();

  private:
    engine::Routine levelRoutine(int levelNO);
    engine::Routine basicRoutine(std::string name);
    void startLevel();
    engine::Routine loadLevel();
    void showRecords();
    // Lays the page out (which buttons show, their numbers, locks and arrows), fills the
    // arrow into a level just opened when it is on this page, and shows the page buttons.
    void showPage();
    void startArrowFill();
    engine::ui::Image* buttonImage(int levelno);
    int firstLevel() const { return page * int(ref_total_levels.size()) + 1; }
    int mOpen = 0;
    int mLaidOut = -1; // the page the buttons' pictures were last set for
};
