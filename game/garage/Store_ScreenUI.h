// The store screen (screen 4 of the front end): tabs over panels, opening on the second tab
// (on the coins offer when a "not enough coins" message leads here), a Continue button on to
// the car selection, repair kits sold for coins, a rewarded video that grants free coins, and
// the weapon offers.
#pragma once

#include <engine/scene/routine.h>
#include <engine/scene/world.h>
#include <engine/ui/ui.h>

#include <string>
#include <vector>

class Store_Inventroy;

class Store_ScreenUI : public engine::Component {
  public:
    std::vector<engine::Ref<engine::ui::Button>> ref_Btns;    // tab buttons
    std::vector<engine::Ref<engine::GameObject>> ref_Pannles; // tab panels, same order
    engine::Ref<engine::GameObject> Video_Dialouge;
    engine::Ref<engine::GameObject> videoBtn;
    engine::Ref<engine::GameObject> Continue_Btn;
    engine::Ref<engine::GameObject> LoadingScreen;
    engine::Ref<engine::GameObject> congrats_Dialouge_Btns;
    engine::Ref<engine::GameObject> not_Enough_Cash_Dialouge_Btns;
    int currentpannel = 0;
    int previouspannel = 0;
    // The free-coins offer: coins granted (to both balances) after a video that paid out.
    int videoCoins = 500;
    engine::Ref<Store_Inventroy> ref_store; // empty: the game controller's store

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;

    // The tab of the coins offer, where the way from a "not enough coins" message leads.
    static constexpr int kCoinsTab = 0;
    // Shows the store screen open on tab `index` this once (its next opening, when the
    // screen stack shows it now).
    static void showOnTab(int index);
    // The tab the next opening shows instead of the second one; -1: none asked for. The run's
    // (its engine context).
    static int& nextOpeningTab();

    void butttonClick(int ParentIndex);
    void continueBtn();
    // The free-coins button: asks for a rewarded video; the grant follows when it pays.
    void Free_Coins_Video();
    // Paid once per video asked for by this screen (other screens' videos grant nothing here).
    void Reward_Free_Coins();

  private:
    engine::Routine tabRoutine(int index);
    void showTab(int index, bool shown);
    bool mAwaitingVideo = false;
};

struct weapons_Details {
    std::string ref_weapon_name;
    int ref_weapon_id = 0;
    int ref_price = 0;
    std::string ref_weapon_sprite;
    engine::Ref<engine::ui::Image> ref_weapon_image;
};

struct Medikit_Details {
    std::string ref_medikit_name;
    int ref_medikit_id = 0;
    int ref_medikit_price = 0;  // coins
    int ref_medikit_amount = 1; // kits per purchase
    std::string ref_medikit_sprite;
    engine::Ref<engine::ui::Image> ref_medikit_image; // the offer's card
};

// The repair-kit offers: choosing one shows its name, picture and price; Buy pays coins.
class Store_Selection_Handler : public engine::Component {
  public:
    engine::Ref<engine::ui::Text> Object_name;
    engine::Ref<engine::ui::Image> Object_Image;
    engine::Ref<engine::GameObject> Buy_Objects;
    engine::Ref<engine::GameObject> Continue_Btn;
    engine::Ref<engine::ui::Text> object_price;
    int temp_weapon_no = 0;
    int temp_medikit_no = 0;
    int previous_medikit = 0;
    int current_medikit = 0;
    bool isweaponactive = false;
    engine::Ref<Store_Inventroy> ref_store_Setting;
    std::vector<weapons_Details> ref_weapons_Details;
    std::vector<Medikit_Details> ref_Medikit_Details;
    engine::Ref<engine::GameObject> ref_buy_Popup;
    engine::Ref<engine::GameObject> ref_fail_buy_Popup;
    engine::Ref<engine::GameObject> ref_comp_buy_Popup;
    engine::Ref<engine::ui::Text> ref_owned_text; // "You have N"

    void onCreate() override;
    void onEnable() override;
    void click_Medikit(int medikitno);
    // Buys the chosen offer with coins: the success or the fail pop-up answers.
    void Buy_Medikit();
    void Close_Popups();

  private:
    Store_Inventroy* store() const;
    void showMedikit(int medikitno);
    void showOwned();
};

struct Weapons_Meta {
    std::string Weapon_Name;
    int Weapon_Id = 0;
    int Weapon_Price = 0;
    std::string EquiptSprite;
};

// Weapon offers: every offer answers "Not Enough Cash" (the game sells no weapons).
class Weapons_Screen : public engine::Component {
  public:
    std::vector<Weapons_Meta> ref_Weapons_Meta;
    engine::Ref<engine::GameObject> IsPurchaseSuccesDialouge;
    engine::Ref<engine::ui::Text> DialougeHeadingText;
    engine::Ref<engine::ui::Text> DialougeDescriptionText;

    void ButtonClicked(int gunClick);
    void BasicButtonClicked(int gunClick);
    void Set_Weapons(int id);
    int Get_Weapons();
    void Close_Dialouge();

  private:
    engine::Routine offerRoutine(int gunClick);
    engine::Routine waitRoutine();
};

// One weapon button at a time; the arrows wrap around.
class Change_Weapons_Button : public engine::Component {
  public:
    std::vector<engine::Ref<engine::GameObject>> weapons_Buttons;
    int btn_index = 0;

    void onCreate() override;
    void Next_button();
    void Back_button();
};
