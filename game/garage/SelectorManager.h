// The car showroom: the six cars on the item carousel, the panel that shows the focused
// car's name, price, figures (speed, acceleration, handling) and buttons, buying with the
// save record's Coins and choosing the car to drive (the record's itemSelectedIndex, read by
// the gameplay scene).
//
// Every purchase and every choice is written to the store at once, so a killed process
// keeps them.
#pragma once

#include "core/SelectorData.h"

#include <engine/carousel/carousel.h>
#include <engine/scene/authored_event.h>
#include <engine/ui/ui.h>

#include <string>
#include <vector>

class SelectorUI;

class SelectorManager : public engine::Component, public SelectorShowroom {
  public:
    engine::Ref<engine::GameObject> OriginalItemSelected;
    engine::Ref<engine::CarouselItem> ItemSelected;
    bool InstantiateItems = true;
    bool RemoveLast = false;
    engine::Ref<engine::GameObject> lastSpawnedItem;
    engine::Ref<engine::CarouselItem> lastItemAdded;
    engine::Ref<engine::GameObject> SpawnPoint; // where clones are placed
    engine::AuthoredEvent OnSelected, OnOpen, OnClosed;
    engine::Ref<engine::ItemCarousel> controller;
    engine::Ref<SelectorUI> ui;
    SelectorData* Data = nullptr;
    engine::Ref<engine::GameObject> Target; // moved by the open and close animations
    engine::Vec3 EnterOffset{0, 0, 0};      // where Target starts an opening animation, from its pose
    engine::Vec3 ExitOffset{0, -3, 0};      // where Target ends a closing animation
    float AnimationSeconds = 0.35f;
    bool enableSelector = true;
    bool isAnimating = false;

    void setEnableSelector(bool value);

    void SelectItem();
    void Purchase(engine::CarouselItem* item);
    void InstantiateItem();
    void ToggleSelector();
    void OpenColorWindow();
    void Change_Current_Car_Material(int index);
    void UpdateSelectedItem(engine::GameObject* itemObject);
    void SaveDefaultData();
    void RestoreToDefaultData();
    // Shows colour set `index` on the focused car and keeps it as the car's choice.
    void _ChangeCurrentItemMaterial(int index, bool save);

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onApplicationQuit() override;

    // ---- SelectorShowroom: the save record's view of the carousel
    bool hasItemList() const override { return controller.get() != nullptr; }
    int itemCount() const override;
    bool isItemLocked(int item) const override;
    void setItemLocked(int item, bool locked) override;
    int itemAmount(int item) const override;
    void setItemAmount(int item, int amount) override;
    bool hasMaterialChanger(int item) const override;
    std::string materialIndex(int item) const override;
    void setMaterialIndex(int item, const std::string& index) override;
    bool hasActiveMesh(int item) const override;
    std::string activeMeshIndex(int item) const override;
    void setActiveMeshIndex(int item, const std::string& index) override;
    int focusedIndex() const override;
    void setFocusedIndex(int item) override;

  private:
    engine::Routine animate(bool opening);
    void findParts();
    void showChosenPaints();
    engine::Vec3 mLastTarget;
    bool mHasLastTarget = false;
};

class SelectorUI : public engine::Component {
  public:
    engine::Ref<SelectorManager> manager;
    std::vector<std::string> carSpecs; // per car: the picture of its figures (speed, handling...)
    engine::Ref<engine::GameObject> playBtn, purchaseBtn, selectBtn, colorBtn, SelectorPanel, colorScreen,
        HighLight, tickImg, pricebox;
    engine::Ref<engine::ui::Text> TextSelectedName, TextItemData, TextTotalCoins, TextItemValue,
        TextItemAmount;
    engine::Ref<engine::ui::Image> showCarSpec;
    // Rating bars (0..1 fills) for the focused car: top speed, acceleration, handling.
    engine::Ref<engine::ui::Image> speedBar, accelerationBar, handlingBar;
    std::vector<float> speedValues, accelerationValues, handlingValues; // per car, 0..1
    engine::Ref<engine::CarouselItem> ItemSelected;
    std::string ItemOwned = "Already Owned";
    std::string ItemLocked = "Locked";
    std::string SelectLocked = "Unlock First";
    std::string NoMoney = "Not enough coins";
    std::string NoAmount = "You dont have any more";

    void UpdateSelectedItemUI(engine::CarouselItem* item);
    void UpdateSelectedItemObject(engine::GameObject* itemObject);
    void Purchase();
    void SelectItem();
    void ResetPurchase();
    void HideHighLight(bool value);
    void HideAllItemData(bool value);
    void HideName(bool value);
    void MoveHighlight(engine::GameObject* itemObject);
    // The focused-item event's listener: refreshes the panel with the carousel's focus.
    void RefreshFocused();
    // Next / previous buttons of the panel (they move the carousel).
    void NextItem();
    void PreviousItem();

    void onCreate() override;
    void onEnable() override;
    void onUpdate() override;

  private:
    void setText(const engine::Ref<engine::ui::Text>& t, const std::string& s);
};
