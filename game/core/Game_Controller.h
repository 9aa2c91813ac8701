// The game controller: the player's selections carried between the menu and the gameplay
// scene, the progression rules that open levels and missions, and the registry through
// which the major components of either scene find each other. One instance for the run
// (created on first use); nothing of it is stored except the unlock counters it writes.
#pragma once

#include "core/Singleton.h"

#include <engine/core/ref.h>

class UIController;
class Sound_Controller;
class Constants;
class UIScreens;
class Mission_SelectionUI;
class Level_SelectionUI;
class Store_Inventroy;
class Store_ScreenUI;
class MainMenuUI;
class TopBarUI;
class ColorSelection;
class UI_helpingHand;
class Car_Selection_Handler;
class Scene_Organiser;
class Level_Organiser;
class Player_Handler;
class Timer;
class orvel;
class GamePlayCanvasPanel;
class LevelPlayHost;

class Game_Controller : public Singleton<Game_Controller> {
  public:
    // totalLevels is the run's level catalogue's count (core/LevelCatalogue.h); 10 when the
    // run read none (a test without assets).
    Game_Controller();

    // ---- state
    int totalLevels = 10;
    int totalMissions = 0;
    int selected_Mission = 1;
    int selected_Level = 1;
    int player_selected_Car = 0;
    int active_Car_no = 0;
    int total_Guns = 5;
    int default_gun = 1;
    int active_weapon_no = 0;
    bool showLevelScreen = false;
    bool showStoreScreen = false; // the menu opens on the store (a level left for it)
    bool isAvailableExtraChance = true;

    // ---- registry: filled by each component when it starts; empty once its scene is left
    engine::Ref<UIController> ref_UIController;
    engine::Ref<Sound_Controller> ref_soundController;
    engine::Ref<Constants> ref_Constants;
    engine::Ref<UIScreens> ref_UIScreens;
    engine::Ref<Mission_SelectionUI> ref_Mission_SelectionUI;
    engine::Ref<Level_SelectionUI> ref_Level_SelectionUI;
    engine::Ref<Store_Inventroy> ref_Store_Inventory;
    engine::Ref<Store_ScreenUI> ref_Store_ScreenUI;
    engine::Ref<MainMenuUI> ref_MainMenuUI;
    engine::Ref<TopBarUI> ref_TopBarUI;
    engine::Ref<ColorSelection> ref_ColorSelection;
    engine::Ref<UI_helpingHand> ref_UIHelpingHand;
    engine::Ref<Car_Selection_Handler> ref_Car_Selection_Handler;
    engine::Ref<Scene_Organiser> ref_Scene_Organiser;
    engine::Ref<Level_Organiser> ref_Level_Organiser;
    engine::Ref<Player_Handler> ref_Player_Handler;
    engine::Ref<Timer> ref_Timer;
    engine::Ref<orvel> ref_Orvel;
    engine::Ref<GamePlayCanvasPanel> ref_GamePlayCanvas;

    // ref_Scene_Organiser as the track's pieces see it (core/LevelPlayHost.h); null outside
    // a level.
    LevelPlayHost* levelPlayHost() const;

    // ---- progression ("UnlockedMissions", "Mission<m>Levels", "LevelArrow")
    int getAailableMissions();
    int getTotalMissions();
    // Unlocked levels of the selected mission, at most totalLevels.
    int getAvailableLevels();
    // Level `level` of mission `mission` may be played: the mission is open and so is the
    // level ("Mission<m>Levels", at most totalLevels). Every button of the game that starts
    // a level asks this first; `--level` from the command line does not (a developer route).
    bool isLevelOpen(int mission, int level);
    int getTotalLevels();
    void unlockNextMission();
    void unlockMissionNO(int index);
    // Applies the rules after level selected_Level of mission selected_Mission was won.
    void unlockNextLevel();
    // One more level of the selected mission, never past its last level entry (totalLevels):
    // a rewarded-video prize.
    void unlock_Level_Via_video();

    static std::string missionLevelsKey(int mission);
};

// A single instance without behaviour of its own.
class GamePlay_Handler : public Singleton<GamePlay_Handler> {};
