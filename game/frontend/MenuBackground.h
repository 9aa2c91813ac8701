// The menu's animated background: a little floating track where a car drives laps
// through coins, barrels and fuel cans (the car's trigger takes coins, knocks barrels
// over and tops up at fuel cans), and a small progress chip shown while it refuels.
#pragma once

#include <engine/scene/routine.h>
#include <engine/ui/ui.h>

#include <vector>

// On the driving car, with its trigger volume.
class menuscript : public engine::Component {
  public:
    engine::Ref<engine::GameObject> barrel; // template of a knocked-over barrel
    float barrelLifetime = 6;               // seconds a knocked-over copy stays

    void onTriggerEnter(engine::Collider& other) override;
};

// Puts the pickups of the background track back a while after the car took them, so the
// laps never run out of things to hit.
class MenuPickupRespawn : public engine::Component {
  public:
    std::vector<engine::Ref<engine::GameObject>> templates; // one per slot, copied at its place
    std::vector<engine::Vec3> positions;
    float respawnSeconds = 4;

    void onStart() override;
    void onUpdate() override;

  private:
    std::vector<engine::Ref<engine::GameObject>> mLive;
    std::vector<float> mGoneFor;
};

// A progress overlay: while its parent object is shown the fill grows by loading_value a
// frame and the text reads the percentage; once full it hides and resets.
class UI_helpingHand : public engine::Component {
  public:
    float loading_value = 0.02f;
    engine::Ref<engine::ui::Image> helpingHand;    // decoration, not changed
    engine::Ref<engine::ui::Image> helping_Loader; // its parent is the overlay
    engine::Ref<engine::ui::Text> ref_healing;
    bool isFinished = false;
    std::string label = "menu.refuel"; // strings-table key of the text, "{0}" the percentage

    void onStart() override;
    void onUpdate() override;
    void show_helpingLoader();

    // The label's text with the fill of 0..1 as a whole percentage (halves round to even).
    static std::string progressText(const std::string& label, float fill);
};
