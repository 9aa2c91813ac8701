// The two simple car choosers (a button browser and a card list) and the gameplay scene's
// orbiting fireworks camera.
//
// Both choosers keep car ownership in integer store keys ("car" + n, or the card's name;
// 1 = owned) and pay from the player's Coins through the store. The car they choose is the
// car driven: it becomes the save record's itemSelectedIndex, stored at once.
#pragma once

#include "core/SelectorData.h"

#include <engine/render/components.h>
#include <engine/scene/component.h>
#include <engine/scene/object.h>
#include <engine/scene/routine.h>
#include <engine/ui/ui.h>

#include <string>
#include <vector>

class Store_Inventroy;

struct car_Types {
    engine::Ref<engine::ui::Text> car_name;
    engine::Ref<engine::GameObject> Car_Parent;
    int car_Price = 0;
    bool operator==(const car_Types&) const = default;
};

class Total_Cars : public engine::Component {
  public:
    std::vector<car_Types> Player_Cars;
};

class Car_Selection_Handler : public engine::Component {
  public:
    static engine::Ref<Car_Selection_Handler> _instance;
    // The chosen car, shared: the run's (its engine context).
    static int& selected_Car();

    int ref_active_Car_no = 0;
    int selected_Color = 0;
    std::vector<std::string> car_Controls_sprites;
    std::vector<engine::Ref<engine::MeshRenderer>> car_bodies;
    engine::Ref<engine::ui::Image> car_controls_Image;
    engine::Ref<engine::GameObject> buy_Button;
    engine::Ref<Total_Cars> ref_Total_Cars;
    engine::Ref<engine::ui::Text> car_Price_text;
    engine::Ref<Store_Inventroy> ref_store;
    engine::Ref<engine::GameObject> nextscreen_Button;
    SelectorData* data = nullptr; // the record whose itemSelectedIndex follows the choice

    void Click_Button(std::string name);
    void Active_Car(int car_no);
    void is_Car_Purchase(int car_no);
    void buy_Car();
    static void Set_Car(int n);
    static int Get_Car(int n);

    void onCreate() override;
    void onEnable() override;
    void onUpdate() override;

  private:
    engine::Routine press(std::string name);
    void showCar();
    void choose(int n);
    int lastIndex() const;
    bool mFirstEnable = true;
};

struct car_Details {
    std::string ref_car_name; // also its ownership key
    int ref_car_id = 0;
    int ref_car_price = 0;
    std::string ref_car_sprite;
    engine::Ref<engine::ui::Image> ref_car_image;
    engine::Ref<engine::GameObject> model;
    bool operator==(const car_Details&) const = default;
};

class car_selection_Handler : public engine::Component {
  public:
    engine::Ref<engine::ui::Text> car_Name;
    engine::Ref<engine::ui::Image> Car_Image;
    int previous_Car = 0, current_Car = 0, temp_car_no = 0;
    engine::Ref<engine::GameObject> Buy_Car, ramp, play_Btn, newlight, Buy_Popup, buy_success, buy_fail,
        Video_Btn, Video_Dialouge, loadingScreen;
    engine::Ref<engine::ui::Text> car_price;
    std::vector<car_Details> ref_car_Details;
    engine::Ref<Store_Inventroy> ref_store;
    SelectorData* data = nullptr;

    void click_Car(int carno);
    void next_button();
    void previous_button();
    void buy_Car_Btn();
    void other_buttons_Clicks(std::string btn_name);
    void Car_lock_Settings();
    void click_Car_Effect();

    void onEnable() override;
    void onUpdate() override;

  private:
    void applyButtons(int card);
    bool owned(int card) const;
    void showModel(int card, bool shown);
    bool mFirstEnable = true;
};

// Orbits the target and sets off three fireworks bursts; skipped by its button or after 10 s.
class CamRotate : public engine::Component {
  public:
    engine::Ref<engine::GameObject> target;
    engine::Ref<engine::GameObject> EffectTemplate, medi_Effect, holly_Effect4;
    std::vector<engine::Ref<engine::GameObject>> effect_Point; // three points
    engine::Ref<engine::GameObject> skip_btn, clone1, clone2, clone3;
    float orbitSpeed = 10;              // metres per second along its circle round the target
    engine::Vec3 startOffset{6, 3, 11}; // where the orbit starts, in the target's frame; its
                                        // distance across the ground is the circle's radius
    float lookHeight = 0;               // metres above the target's origin it looks at
    // Kept under the target (its position and heading) for the show; the bursts are made
    // under their points, so they go off round the car as it rolls to a stop. Typically the
    // parent of effect_Point.
    engine::Ref<engine::GameObject> effectAnchor;
    // Hidden for the show and shown again when it ends (the HUD, the driving controls).
    std::vector<engine::Ref<engine::GameObject>> hideDuringShow;
    bool hideWhenDone = true;
    engine::AuthoredEvent onSkipped; // after the show ends (skipped or timed out)

    void Skip_Fire_Work();
    bool skipped() const { return mSkipped; }

    void onEnable() override;
    void onUpdate() override;

  private:
    engine::Routine fireworks();
    engine::Routine autoSkip();
    engine::GameObject* burst(const engine::Ref<engine::GameObject>& templ, int point);
    engine::RoutineId mFireLoop = 0;
    bool mFirstEnable = true;
    bool mSkipped = false;
    float mOrbitAngle = 0; // degrees turned round the target since the show began
    float mStartYaw = 0;   // the target's heading then
    std::vector<engine::Ref<engine::GameObject>> mHidden;
};
