// Car colours: the colour window of the showroom (preview any scheme on the focused car,
// buy a locked one with Coins or unlock it with a rewarded video, choose an owned one),
// and a small logger of the chosen car.
//
// Every purchase, unlock and choice is stored at once (the save record is written whole).
#pragma once

#include "core/SelectorData.h"
#include "garage/ColourPanel.h"
#include "play/Material_Change.h"

#include <engine/render/components.h>
#include <engine/scene/component.h>
#include <engine/scene/object.h>
#include <engine/ui/ui.h>

#include <optional>
#include <string>
#include <vector>

class SelectorManager;

// The scheme buttons of one car.
struct Color_Meta {
    std::vector<engine::Ref<engine::GameObject>> lock_Imgs; // lock badge per scheme
    std::vector<engine::Ref<engine::GameObject>> priceTags; // price tag per scheme
    std::vector<engine::Ref<engine::ui::Image>>
        selectedImg; // frame per scheme; its first child is the button
    bool operator==(const Color_Meta&) const = default;
};

class ColorSelection : public engine::Component, public ColourPanel {
  public:
    SelectorData* data = nullptr;
    engine::Ref<SelectorManager> manager;
    engine::Ref<engine::ui::Text> coinsTxt;
    std::vector<engine::Ref<engine::GameObject>> colorSelections; // one scheme-button group per car
    engine::Ref<engine::GameObject> PanelSelector, colorScreen, purchaseBtn, videoBtn;
    engine::Ref<engine::GameObject> notEnoughCoins; // shown when a paint costs more than Coins
    std::string ClickedSprite = "swatch_frame";     // frame of the highlighted scheme
    std::vector<Color_Meta> ref_color;
    int button_Index = 0;
    int button_Pre_Ind = 0;

    void Button_Id(int btn_id);
    void Purchase_Item_Colors();
    void UnlockCarColorByVideo();
    void UnlockColorByVideo();
    void Close_Color_Panel();
    void ShowColorFeature() override;
    void LockAllColorButton() override;
    void ResetCarColorIfNotPurchase();
    void ChangeSprite();

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;

    // The focused car's lock list and price list (null above car 5 or when absent).
    std::vector<bool>* lockList();
    std::vector<int>* priceList();

  private:
    int focusedCar() const;
    Color_Meta* meta();
    void setButtonsClickable(bool clickable);
    void applyToCar(int scheme);
    void unlocked(int scheme);
};

class Color_Manager : public engine::Component {
  public:
    engine::Ref<engine::MeshRenderer> ref_Body;
    int carnois = 0;
    int coloris = 0;

    void onEnable() override;

  private:
    bool mDone = false;
};

// The lock and price lists of car k (0..5) in a save record; null otherwise.
std::vector<bool>* colorLocks(SelectorSave& save, int car);
std::vector<int>* colorCosts(SelectorSave& save, int car);
