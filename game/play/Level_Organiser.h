// Level set-up of the gameplay scene: the records that describe each level, switching
// the chosen level on, its intro cut-scene on a road camera (fresh starts only), and the
// level countdown, whose expiry fails the level.
#pragma once

#include "core/LevelPlayHost.h"

#include <engine/render/components.h>
#include <engine/scene/world.h>
#include <engine/ui/ui.h>

#include <vector>

class SelectorData;
class Level_Organiser;

struct Passenger_Info {
    std::vector<engine::Vec3> ref_passenger_Starting_POS;
    std::vector<engine::Vec3> ref_passenger_Dest_POS;
    float ref_passenger_Bonus = 0;
    int ref_Passenger_Cash = 0;
};

struct Level_Info {
    int level_No = 0;
    std::vector<engine::Ref<engine::GameObject>> ref_player_Starting_POS; // by checkpoint index
    std::vector<engine::Ref<engine::GameObject>> posSaverObject;          // checkpoint triggers
    float ref_basic_Time = 0;                                             // seconds left
    std::vector<Passenger_Info> ref_Total_Passengers;
};

class Mission_Organiser : public engine::Component {
  public:
    std::vector<engine::Ref<Level_Organiser>> ref_Organiser; // only entry 0 is used
};

class Level_Meta : public engine::Component {
  public:
    engine::Ref<engine::ui::Text> Drive_Time;
    engine::SkyMaterial* skybox = nullptr;
    engine::Ref<engine::GameObject> RoadCamera;
    engine::Ref<engine::GameObject> allMaterials;
    int levelReward = 0;
    Level_Info ref_level_Info;
    bool canStartTimer = false;
    // Shares of the countdown left at the finish that earn a second and a third star.
    std::vector<float> starThresholds{0.2f, 0.4f};
    float countdownTotal = 0; // the countdown as the level started (seconds)

    void onStart() override;
    void onUpdate() override;
    void enableTimer();
    void counter_me();
};

class Level_Organiser : public engine::Component, public LevelSkyHost {
  public:
    SelectorData* data = nullptr;
    engine::Ref<engine::GameObject> cutScene_Canvas;
    engine::Ref<engine::GameObject> firstCam;
    std::vector<engine::Ref<Level_Meta>> ref_level_Metas; // entry k is level k + 1
    int current_level = 1;

    void onCreate() override;
    void onStart() override;
    void SkipCuttScene();
    void WaitAssign();

    // The set-up of the level being played, or null.
    Level_Meta* currentMeta() const;
    // Its sky (null without one).
    engine::SkyMaterial* levelSky() const override;
};

// On the animated object of the intro cut-scene: its end calls StartPlaying.
class AccessAnimationEventFunction : public engine::Component {
  public:
    void StartPlaying();
};
