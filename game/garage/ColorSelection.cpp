/*
 * Lets the player preview, choose and unlock colour schemes for the car in focus. Clicking an
 * unlocked scheme stores it and paints the car; clicking a locked one only previews it and offers
 * coins or a video. Both ways of unlocking meet in unlocked(), which lifts the lock, selects the
 * scheme and saves the record. The saved selection stays the reference: closing the panel repaints
 * the car from it, which drops a preview that was not bought. A small separate component sorts the
 * selected car into one of two groups.
 */
#include "garage/ColorSelection.h"

#include "common/ButtonPress.h"
#include "common/Sound_Controller.h"
#include "core/Game_Controller.h"
#include "garage/SelectorManager.h"
#include "play/Scene_Organiser.h"
#include "services/AdsPlugin.h"
#include "services/TavixAdsHelperClass.h"

#include <engine/core/log.h>

namespace {

// Gives null for an index outside the list, so callers test the pointer instead of the range. It
// does not work for std::vector<bool>, whose elements have no address; the lock lists are indexed
// directly for that reason.
template <typename T> T* at(std::vector<T>& v, int i) {
    return i >= 0 && i < int(v.size()) ? &v[size_t(i)] : nullptr;
}

// A scheme's frame: the highlight picture, or nothing at all (a frame without a picture
// would draw as a plain box).
void setFrame(engine::ui::Image* frame, const std::string& sprite) {
    if (!frame) return;
    frame->sprite = sprite;
    frame->color.a = sprite.empty() ? 0.0f : 1.0f;
}

void show(const engine::Ref<engine::GameObject>& o, bool shown) {
    if (engine::GameObject* g = o.get()) g->setActive(shown);
}

} // namespace

// Picks the lock list by car index, from 0 to 5: car 2 gets car3Colorr_Locked. Null means the
// index is out of range or the record has no such list. A write through the pointer changes the
// list the record holds.
std::vector<bool>* colorLocks(SelectorSave& s, int car) {
    SaveList<bool>* lists[] = {&s.car1Color_Locked, &s.car2Color_Locked, &s.car3Colorr_Locked,
                               &s.car4Color_Locked, &s.car5Color_Locked, &s.car6Color_Locked};
    if (car < 0 || car > 5 || !*lists[car]) return nullptr;
    return &**lists[car];
}

std::vector<int>* colorCosts(SelectorSave& s, int car) {
    SaveList<int>* lists[] = {&s.car1Color_Cost, &s.car2Color_Cost, &s.car3Color_Cost,
                              &s.car4Color_Cost, &s.car5Color_Cost, &s.car6Color_Cost};
    if (car < 0 || car > 5 || !*lists[car]) return nullptr;
    return &**lists[car];
}

// ---------------------------------------------------------------------------------------
// ColorSelection

void ColorSelection::onCreate() {
    Game_Controller::Instance()->ref_ColorSelection = this;
}

int ColorSelection::focusedCar() const {
    return data ? data->Save.FocusedItem : 0;
}

Color_Meta* ColorSelection::meta() {
    return at(ref_color, focusedCar());
}

std::vector<bool>* ColorSelection::lockList() {
    return data ? colorLocks(data->Save, focusedCar()) : nullptr;
}
std::vector<int>* ColorSelection::priceList() {
    return data ? colorCosts(data->Save, focusedCar()) : nullptr;
}

void ColorSelection::onEnable() {
    // Listens for finished videos only while enabled; onDisable takes the listener off again, so
    // the two have to stay paired.
    if (AdsPlugin* ads = AdsPlugin::_instance.get())
        ads->onCompleteRewardedVideo.add(this, &ColorSelection::UnlockColorByVideo);
    ShowColorFeature();
    if (data) {
        // The highlight starts on the saved scheme of this car. Without a saved one, button_Index
        // keeps its last value.
        if (int* chosen =
                data->Save.selectedColor_Index ? at(*data->Save.selectedColor_Index, focusedCar()) : nullptr)
            button_Index = *chosen;
    }
    ChangeSprite();
    show(purchaseBtn, false);
}

void ColorSelection::onDisable() {
    if (AdsPlugin* ads = AdsPlugin::_instance.get())
        ads->onCompleteRewardedVideo.remove(this, &ColorSelection::UnlockColorByVideo);
}

void ColorSelection::setButtonsClickable(bool clickable) {
    Color_Meta* m = meta();
    if (!m) return;
    for (auto& frame : m->selectedImg) {
        engine::ui::Image* img = frame.get();
        // The clickable button is expected as the first child of each scheme's frame; a frame
        // without children is passed over.
        if (!img || img->gameObject().childCount() == 0) continue;
        if (auto* b = img->gameObject().child(0)->getComponent<engine::ui::Button>())
            b->interactable = clickable;
    }
}

void ColorSelection::ShowColorFeature() {
    int k = focusedCar();
    for (int i = 0; i < int(colorSelections.size()); ++i)
        show(colorSelections[size_t(i)], i == k);
    setButtonsClickable(true);
    Color_Meta* m = meta();
    std::vector<bool>* locks = lockList();
    // The number of schemes is read from the first car's prices, whichever car is in focus. The
    // range checks in the loop cover lists that are shorter.
    int schemes = data && data->Save.car1Color_Cost ? int(data->Save.car1Color_Cost->size()) : 0;
    for (int i = 0; i < schemes; ++i) {
        // A scheme with no entry in the lock list is treated as unlocked.
        bool locked = locks && i < int(locks->size()) && (*locks)[size_t(i)];
        if (m) {
            if (auto* l = at(m->lock_Imgs, i)) show(*l, locked);
            if (auto* p = at(m->priceTags, i)) show(*p, locked);
        }
        if (!locked) {
            show(purchaseBtn, false);
            show(videoBtn, false);
        }
    }
    ResetCarColorIfNotPurchase();
}

// Changes only what is on screen: the locks in the record stay as they are, and ShowColorFeature
// later restores the pictures and the clicks from them.
void ColorSelection::LockAllColorButton() {
    int k = focusedCar();
    for (int i = 0; i < int(colorSelections.size()); ++i)
        show(colorSelections[size_t(i)], i == k);
    if (Color_Meta* m = meta())
        for (auto& l : m->lock_Imgs)
            show(l, true);
    setButtonsClickable(false);
    show(purchaseBtn, false);
    show(videoBtn, false);
}

void ColorSelection::ChangeSprite() {
    Color_Meta* m = meta();
    if (!m) return;
    for (auto& f : m->selectedImg)
        setFrame(f.get(), "");
    if (auto* prev = at(m->selectedImg, button_Pre_Ind)) setFrame(prev->get(), "");
    if (auto* cur = at(m->selectedImg, button_Index)) setFrame(cur->get(), ClickedSprite);
}

void ColorSelection::applyToCar(int scheme) {
    if (SelectorManager* mgr = manager.get()) mgr->_ChangeCurrentItemMaterial(scheme, false);
}

// Brings frames and paint back to the saved scheme. Since a preview never changes the saved index,
// this is also how a preview is undone.
void ColorSelection::ResetCarColorIfNotPurchase() {
    int k = focusedCar();
    if (k < 0 || k > 5 || !data) return;
    Color_Meta* m = meta();
    if (m)
        for (auto& f : m->selectedImg)
            setFrame(f.get(), "");
    int* chosen = data->Save.selectedColor_Index ? at(*data->Save.selectedColor_Index, k) : nullptr;
    if (!chosen) return;
    if (m)
        if (auto* f = at(m->selectedImg, *chosen)) setFrame(f->get(), ClickedSprite);
    applyToCar(*chosen);
}

void ColorSelection::Button_Id(int btn_id) {
    button_Pre_Ind = button_Index;
    playButtonClick();
    button_Index = btn_id;
    ChangeSprite();
    std::vector<bool>* locks = lockList();
    if (!locks || button_Index < 0 || button_Index >= int(locks->size())) return;
    // lockList gives null without a record, so data is known to be set from here on.
    if (!(*locks)[size_t(button_Index)]) {
        if (int* chosen =
                data->Save.selectedColor_Index ? at(*data->Save.selectedColor_Index, focusedCar()) : nullptr)
            *chosen = button_Index;
        applyToCar(button_Index);
        // An owned scheme has nothing to buy: neither coins nor a video are asked for it.
        show(purchaseBtn, false);
        show(videoBtn, false);
        // The choice is kept at once, like every other change of the record.
        data->SetData();
    } else {
        // A preview only: the car is painted, but the saved index stays and nothing is stored
        // until the scheme is unlocked.
        if (SelectorManager* mgr = manager.get()) mgr->Change_Current_Car_Material(button_Index);
        show(purchaseBtn, true);
        // The video unlock is offered beside the purchase (nothing else would show it).
        show(videoBtn, true);
    }
}

void ColorSelection::unlocked(int scheme) {
    std::vector<bool>* locks = lockList();
    if (locks && scheme >= 0 && scheme < int(locks->size())) (*locks)[size_t(scheme)] = false;
    if (int* chosen = data && data->Save.selectedColor_Index
                          ? at(*data->Save.selectedColor_Index, focusedCar())
                          : nullptr)
        *chosen = scheme;
    if (Color_Meta* m = meta()) {
        if (auto* l = at(m->lock_Imgs, scheme)) show(*l, false);
        if (auto* p = at(m->priceTags, scheme)) show(*p, false);
    }
    show(purchaseBtn, false);
    show(videoBtn, false);
    applyToCar(scheme);
    // Saving comes last, so one write holds the lifted lock, the selection and any coins
    // Purchase_Item_Colors took just before.
    if (data) data->SetData();
}

void ColorSelection::Purchase_Item_Colors() {
    playButtonClick();
    std::vector<int>* costs = priceList();
    if (!data || !costs || button_Index < 0 || button_Index >= int(costs->size())) return;
    int cost = (*costs)[size_t(button_Index)];
    // Exactly enough is accepted: with 300 coins a scheme of 300 can be bought and leaves 0.
    if (cost > data->Save.Coins) {
        if (notEnoughCoins) notEnoughCoins->setActive(true); // with the way to the store
        return;
    }
    // Changed in the record only; the call to unlocked below stores it together with the scheme.
    data->Save.Coins -= cost;
    if (coinsTxt) coinsTxt->text = std::to_string(data->Save.Coins);
    unlocked(button_Index);
}

void ColorSelection::UnlockCarColorByVideo() {
    playButtonClick();
    // A video is never spent on a scheme the car already has.
    std::vector<bool>* locks = lockList();
    if (!locks || button_Index < 0 || button_Index >= int(locks->size()) || !(*locks)[size_t(button_Index)])
        return;
    // Nothing is unlocked yet: that happens in UnlockColorByVideo, once AdsPlugin reports the
    // video as completed.
    TavixAdsHelperClass::ShowRewardedVideo();
}

void ColorSelection::UnlockColorByVideo() {
    int k = focusedCar();
    if (k < 0 || k > 5) return;
    unlocked(button_Index);
    if (Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get())
        s->PlayDailyRewardSound();
}

void ColorSelection::Close_Color_Panel() {
    playButtonClick();
    // Done before the panel goes, so the car does not keep the paint of a scheme that was only
    // previewed.
    ResetCarColorIfNotPurchase();
    show(colorScreen, false);
    show(PanelSelector, true);
}

// ---------------------------------------------------------------------------------------
// Material_Change

// ---------------------------------------------------------------------------------------
// Color_Manager

void Color_Manager::onEnable() {
    // Worked out once, at the first enabling; a car chosen later does not change the group.
    if (mDone) return;
    mDone = true;
    int car = Game_Controller::Instance()->player_selected_Car;
    // Cars 0 and 1 form group 1, and any other index falls into group 2.
    if (car == 0 || car == 1) {
        carnois = 1;
        engine::log::debug("here is my first two car are activated");
    } else {
        carnois = 2;
    }
    engine::log::debug("car color no is {}car color is {}", carnois, coloris);
}
