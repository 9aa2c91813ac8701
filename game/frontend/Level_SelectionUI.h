// The level half of the selection screen: the chosen mission's levels as a path of
// buttons joined by arrows. Open levels can be tapped, locked ones carry a lock, the
// chosen one is highlighted, and the arrow into a level just opened fills up once.
//
// A level opens by the unlock counter "Mission<m>Levels" and only when the gameplay scene
// holds its set-up: buttons past the authored levels stay locked (they open as levels are
// added to the gameplay scene's Level_Organiser.ref_level_Metas).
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
    // Until the car selection exists, "Next" starts the level with the saved car.
    bool startLevelDirectly = true;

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

    void ButtonClicked(int levelNO);
    void BasicButtonClick(std::string name);
    void changeSprite(int levelno);

    // Levels with a set-up in the gameplay scene (read once from its scene file).
    int authoredLevels();
    // Levels the player may open: the unlock counter, at most the authored ones.
    int openLevels() const { return mOpen; }
    // The chosen level is open in the chosen mission (a log line says so when not).
    bool selectionOpen();

  private:
    engine::Routine levelRoutine(int levelNO);
    engine::Routine basicRoutine(std::string name);
    void startLevel();
    engine::Routine loadLevel();
    void showRecords();
    engine::ui::Image* buttonImage(int levelno);
    int mOpen = 0;
    int mAuthored = -1;
};

// The number of entries of Level_Organiser.ref_level_Metas in assets/scenes/<scene>.json,
// 0 when the file cannot be read (with a log line naming it).
int countAuthoredLevels(const std::string& assetsRoot, const std::string& scene);
