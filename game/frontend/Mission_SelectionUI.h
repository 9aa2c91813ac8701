// The mission half of the selection screen: which missions are open, buying a locked one
// with coins, choosing one, and the mission pages the player flips through.
//
// Missions are numbered from 1; "UnlockedMissions" (default 1) is the highest open one.
// A purchase never lowers it: buying mission 2 after mission 3 keeps 3 open. Prices are
// paid from the player's Coins (the balance of the top bar).
#pragma once

#include <engine/scene/routine.h>
#include <engine/scene/world.h>
#include <engine/ui/ui.h>

#include <string>
#include <vector>

class Store_Inventroy;

struct Missions_Meta {
    engine::Ref<engine::GameObject> ref_mission;
    engine::Ref<engine::GameObject> ref_lockImg;
    bool is_Available = false;
    int price = 0;                                // coins to open it
    engine::Ref<engine::ui::Text> ref_price_text; // shows the price while locked
};

class Mission_SelectionUI : public engine::Component {
  public:
    int availableMissions = 1;
    engine::Ref<engine::GameObject> ref_popUP;
    engine::Ref<engine::ui::Text> ref_heading;
    engine::Ref<engine::ui::Text> ref_msg;
    std::vector<Missions_Meta> ref_total_missions;
    engine::Ref<Store_Inventroy> ref_store; // empty: the game controller's store

    void onCreate() override;
    void onStart() override;
    // Each time the screen shows: the pop-up closes and the locks follow the store.
    void onEnable() override;

    void ButtonClicked(int missionNO);
    void Disable_POPUP();
    // The pop-up's store button: closes it and opens the store on its coins offer, still on
    // the way to a level (the store's Continue leads to the garage with Drive!).
    void Open_Store();
    // Locks and lock pictures from "UnlockedMissions" (clamped to the listed missions).
    void refreshLocks();

  private:
    engine::Routine buttonRoutine(int missionNO);
    void showPopup(const std::string& heading, const std::string& message);
    Store_Inventroy* store() const;
};

// A mission's level count on its page ("10 LEVELS"): the text "levels.count" with the
// game's levels (the level catalogue's), in the player's language.
class LevelCount : public engine::Component {
  public:
    void onEnable() override;
    void onUpdate() override;

  private:
    void apply();
    unsigned mVersion = 0;
};

// One mission picture page at a time; the arrows wrap around.
class change_Mission_Sprites : public engine::Component {
  public:
    std::vector<engine::Ref<engine::GameObject>> mission_Sprites;
    int btn_index = 0;

    void onStart() override;
    void Next_button();
    void Back_button();
    // Shows the page of `mission` (from 1) alone.
    void showPage(int mission);
};
