/*
 * Runs the showroom on top of an item carousel and a save record. Focusing a car sets the
 * manager's selected item, and the panel redraws itself from that item and the record. Panel
 * buttons first check the car and show a refusal text, then hand over to the manager, which
 * changes the record and the car and stores the result. Manager and panel each hold their own
 * selected item, so a focus change has to reach both. The small accessors in the middle let the
 * save record read and write cars by index.
 */
#include "garage/SelectorManager.h"

#include "common/ButtonPress.h"
#include "common/Strings.h"
#include "core/Game_Controller.h"
#include "garage/ColourPanel.h"
#include "garage/GarageHooks.h"

#include <engine/core/context.h>
#include <engine/core/log.h>
#include <engine/scene/world.h>

#include <algorithm>
#include <cmath>

using engine::CarouselItem;
using engine::GameObject;

namespace garage {
// One set of hooks lives in the current engine context, so whatever is assigned through this
// reference is what the inline helpers in the header call.
FrontEndHooks& frontEnd() {
    return engine::Context::current().get<FrontEndHooks>();
}
} // namespace garage

// ---------------------------------------------------------------------------------------
// SelectorManager

void SelectorManager::findParts() {
    // Fills only references that are still unset, so parts wired beforehand are kept and calling
    // this again from onEnable is harmless.
    if (!controller) controller = gameObject().getComponentInChildren<engine::ItemCarousel>(true);
    if (!ui) ui = gameObject().getComponentInChildren<SelectorUI>(true);
}

// Each car on the turntable wears the paint chosen for it (the record keeps one scheme per
// car), from the moment the showroom shows it, not only once the paint window was opened.
void SelectorManager::showChosenPaints() {
    engine::ItemCarousel* c = controller.get();
    if (!c || !Data || !Data->Save.selectedColor_Index) return;
    const std::vector<int>& chosen = *Data->Save.selectedColor_Index;
    // Stops at the shorter list: with six cars and four stored schemes, cars 4 and 5 keep the look
    // they have.
    for (size_t i = 0; i < c->items.size() && i < chosen.size(); ++i)
        if (CarouselItem* item = c->items[i].get(); item && item->hasColourSets())
            item->showColourSet(chosen[i]);
}

void SelectorManager::onCreate() {
    findParts();
    if (engine::ItemCarousel* c = controller.get()) {
        // Keeps the record's FocusedItem in step with the carousel. Purchase and SelectItem copy
        // that index into itemSelectedIndex, so a stale value would choose the wrong car.
        c->focusWriter = [this](int index) {
            if (Data) Data->Save.FocusedItem = index;
        };
    }
    if (Data) {
        // The order matters: the record is loaded first, then applied to the showroom, and the
        // paints are read from it last.
        Data->LoadDataVault();
        Data->UpdateItems(this);
        showChosenPaints();
    }
    // Remembers the resting pose before any animation moves Target. Every slide is measured from
    // this pose, so repeated opening and closing cannot drift.
    if (Target) {
        mLastTarget = Target->transform().localPosition();
        mHasLastTarget = true;
    }
    if (!enableSelector) {
        if (controller) controller->gameObject().setActive(false);
        if (ui) ui->gameObject().setActive(false);
    }
    // Selects the car that is already in focus and draws it, without waiting for a focus event.
    if (engine::ItemCarousel* c = controller.get(); c && c->focused()) {
        UpdateSelectedItem(&c->focused()->gameObject());
        if (ItemSelected && ui) ui->UpdateSelectedItemUI(ItemSelected.get());
    }
}

void SelectorManager::onEnable() {
    findParts();
    if (Data) {
        Data->UpdateItems(this);
        showChosenPaints();
    }
    if (engine::ItemCarousel* c = controller.get()) {
        // Registered under this as the key, which is what onDisable uses to remove it. The
        // listener updates the manager's selection but does not redraw the panel.
        c->itemFocused.add(this, [this](GameObject* o) { UpdateSelectedItem(o); });
        c->refreshLockLooks();
    }
}

void SelectorManager::onDisable() {
    if (engine::ItemCarousel* c = controller.get()) c->itemFocused.remove(this);
}

void SelectorManager::onApplicationQuit() {
    if (enableSelector && Data) Data->UpdateData(this);
}

// A null object keeps the previous selection, while an object without a CarouselItem clears
// ItemSelected and leaves OriginalItemSelected as it was.
void SelectorManager::UpdateSelectedItem(GameObject* itemObject) {
    if (!itemObject) return;
    CarouselItem* item = itemObject->getComponent<CarouselItem>();
    ItemSelected = item;
    if (item) OriginalItemSelected = item->originalItem;
}

void SelectorManager::Purchase(CarouselItem* item) {
    if (!item) return;
    if (Data) {
        // Widened before subtracting so the difference cannot overflow an int. With 500 Coins and
        // a price of 300 the balance is 200 and the sale goes through; a price of 500 leaves 0 and
        // is still allowed; a price of 550 gives -50 and nothing is sold.
        long long balance = (long long)Data->Save.Coins - item->value;
        if (balance >= 0) {
            Data->Save.Coins = int(balance);
            item->setLocked(false);
            // A bought car can be driven: it needs at least one in the garage.
            item->amount = std::max(item->amount, 1);
            // The bought car also becomes the chosen one. The index comes from the focus and not
            // from item, so callers must pass the focused car.
            Data->Save.itemSelectedIndex = Data->Save.FocusedItem;
        }
        Data->UpdateData(this);
    } else {
        // Without a record there are no Coins to take, so the car is just unlocked and the lock
        // looks are refreshed here.
        item->setLocked(false);
        if (controller) controller->refreshLockLooks();
    }
}

void SelectorManager::SelectItem() {
    CarouselItem* item = ItemSelected.get();
    // A car can be chosen only when it is unlocked and at least one is owned. Otherwise nothing is
    // stored or spawned, and the call ends with a panel refresh.
    if (item && !item->locked && item->amount >= 1) {
        if (Data) {
            Data->Save.itemSelectedIndex = Data->Save.FocusedItem;
            // Stored at once: the chosen car survives a killed process.
            Data->SetData();
        }
        // Outside the way to a level, choosing a car leaves the showroom and brings the model
        // camera back. On the way to a level the screen stays, and OnSelected listeners run after
        // the choice is in the record.
        if (!garage::isPlayPressed()) {
            garage::backPressed();
            garage::showModelCam(true);
        }
        if (InstantiateItems) InstantiateItem();
        OnSelected.invoke();
    }
    if (ui && ItemSelected) ui->UpdateSelectedItemUI(ItemSelected.get());
}

void SelectorManager::InstantiateItem() {
    CarouselItem* item = ItemSelected.get();
    if (!item) return;
    if (RemoveLast && lastSpawnedItem) world().destroy(lastSpawnedItem.get());
    engine::log::debug("INS");
    // Clones the item's original object when it has one, otherwise the carousel's own object.
    // Without a SpawnPoint the clone appears at the manager's position, unrotated.
    GameObject* original = item->originalItem ? item->originalItem.get() : &item->gameObject();
    engine::Vec3 position = SpawnPoint ? SpawnPoint->transform().position() : transform().position();
    engine::Quat rotation = SpawnPoint ? SpawnPoint->transform().rotation() : engine::Quat::identity();
    GameObject* clone = world().instantiate(*original, position, rotation);
    lastSpawnedItem = clone;
    // The clone may come from the original rather than the car on show, so the colour and mesh
    // sets are carried over by index.
    if (CarouselItem* copy = clone->getComponent<CarouselItem>()) {
        copy->showColourSet(item->colourIndex);
        copy->showMeshSet(item->meshIndex);
    }
}

void SelectorManager::setEnableSelector(bool value) {
    // A request made during an animation is dropped, not queued, and asking for the current state
    // does nothing.
    if (isAnimating || value == enableSelector) return;
    enableSelector = value;
    // Opening activates the objects before the slide so that it can be seen; closing deactivates
    // them when the slide has ended.
    if (value) {
        if (controller) controller->gameObject().setActive(true);
        if (ui) ui->gameObject().setActive(true);
    }
    startRoutine(animate(value));
}

void SelectorManager::ToggleSelector() {
    setEnableSelector(!enableSelector);
}

engine::Routine SelectorManager::animate(bool opening) {
    isAnimating = true;
    engine::Transform* t = Target ? &Target->transform() : nullptr;
    engine::Vec3 home = mHasLastTarget ? mLastTarget : (t ? t->localPosition() : engine::Vec3{});
    // With Target resting at y = 1 and the default ExitOffset, closing slides it from 1 to -2. The
    // default EnterOffset is zero, so opening keeps it in place.
    engine::Vec3 from = opening ? home + EnterOffset : home;
    engine::Vec3 to = opening ? home : home + ExitOffset;
    float elapsed = 0;
    // Without a Target, or with a duration of zero, no frame is waited for and the closing steps
    // below run straight away.
    while (t && elapsed < AnimationSeconds) {
        float k = std::clamp(elapsed / std::max(AnimationSeconds, 1e-3f), 0.0f, 1.0f);
        // Smoothstep easing, slow at both ends: a quarter of the time gives 0.156 of the way, half
        // the time gives 0.5.
        k = k * k * (3 - 2 * k);
        t->setLocalPosition(from + (to - from) * k);
        co_await engine::nextFrame();
        // Unscaled time keeps the slide moving while the game's time scale is zero.
        elapsed += world().time().unscaledDeltaTime();
    }
    // Returns to the resting pose after closing too, so Target is in place for the next opening.
    if (t) t->setLocalPosition(home);
    // Cleared before the events fire, so a listener may open or close the showroom again.
    isAnimating = false;
    if (opening) {
        OnOpen.invoke();
    } else {
        if (controller) controller->gameObject().setActive(false);
        if (ui) ui->gameObject().setActive(false);
        OnClosed.invoke();
    }
}

void SelectorManager::OpenColorWindow() {
    playButtonClick();
    if (ui && ui->SelectorPanel) ui->SelectorPanel->setActive(false);
    if (ui && ui->colorScreen) ui->colorScreen->setActive(true);
}

// Changes the look alone and stores nothing. Locked cars and cars without colour sets are left as
// they are.
void SelectorManager::Change_Current_Car_Material(int index) {
    engine::ItemCarousel* c = controller.get();
    CarouselItem* car = c ? c->focused() : nullptr;
    if (!car || !car->hasColourSets() || car->locked) return;
    car->showColourSet(index);
}

// Unlike Change_Current_Car_Material, this does not test the lock, and it writes the record when
// save is true.
void SelectorManager::_ChangeCurrentItemMaterial(int index, bool save) {
    engine::ItemCarousel* c = controller.get();
    CarouselItem* car = c ? c->focused() : nullptr;
    if (!car) return;
    car->showColourSet(index);
    if (save && Data) Data->UpdateData(this);
}

void SelectorManager::SaveDefaultData() {
    if (Data) Data->SetDefaultData(this);
}

void SelectorManager::RestoreToDefaultData() {
    if (Data) Data->RestoreData(this);
}

// From here to setFocusedIndex, a missing carousel or car reads as zero, unlocked or an empty
// text, and writes to it are ignored.
int SelectorManager::itemCount() const {
    return controller ? controller->count() : 0;
}

bool SelectorManager::isItemLocked(int item) const {
    CarouselItem* i = controller ? controller->item(item) : nullptr;
    return i && i->locked;
}

void SelectorManager::setItemLocked(int item, bool locked) {
    if (CarouselItem* i = controller ? controller->item(item) : nullptr) i->setLocked(locked);
}

int SelectorManager::itemAmount(int item) const {
    CarouselItem* i = controller ? controller->item(item) : nullptr;
    return i ? i->amount : 0;
}

void SelectorManager::setItemAmount(int item, int amount) {
    if (CarouselItem* i = controller ? controller->item(item) : nullptr) i->amount = amount;
}

bool SelectorManager::hasMaterialChanger(int item) const {
    CarouselItem* i = controller ? controller->item(item) : nullptr;
    return i && i->hasColourSets();
}

std::string SelectorManager::materialIndex(int item) const {
    CarouselItem* i = controller ? controller->item(item) : nullptr;
    return i ? i->colourIndexText() : std::string();
}

void SelectorManager::setMaterialIndex(int item, const std::string& index) {
    if (CarouselItem* i = controller ? controller->item(item) : nullptr) i->setColourIndexText(index);
}

bool SelectorManager::hasActiveMesh(int item) const {
    CarouselItem* i = controller ? controller->item(item) : nullptr;
    return i && i->hasMeshSets();
}

std::string SelectorManager::activeMeshIndex(int item) const {
    CarouselItem* i = controller ? controller->item(item) : nullptr;
    return i ? i->meshIndexText() : std::string();
}

void SelectorManager::setActiveMeshIndex(int item, const std::string& index) {
    if (CarouselItem* i = controller ? controller->item(item) : nullptr) i->setMeshIndexText(index);
}

int SelectorManager::focusedIndex() const {
    return controller ? controller->focusedItemIndex : 0;
}

void SelectorManager::setFocusedIndex(int item) {
    if (controller) controller->setFocusedIndexSilently(item);
}

// ---------------------------------------------------------------------------------------
// SelectorUI

void SelectorUI::setText(const engine::Ref<engine::ui::Text>& t, const std::string& s) {
    if (engine::ui::Text* text = t.get()) text->text = s;
}

void SelectorUI::onCreate() {
    if (!manager) {
        // Climbs from the direct parent upwards and stops at the nearest ancestor that has a
        // SelectorManager.
        for (GameObject* p = gameObject().parent(); p && !manager; p = p->parent())
            manager = p->getComponent<SelectorManager>();
    }
}

void SelectorUI::onEnable() {
    garage::showModelCam(false);
}

void SelectorUI::RefreshFocused() {
    SelectorManager* m = manager.get();
    if (!m || !m->controller || !m->controller->focused()) return;
    // Updates the manager before the panel so both point at the same car: Purchase passes the
    // panel's item, while the manager's SelectItem uses its own.
    m->UpdateSelectedItem(&m->controller->focused()->gameObject());
    UpdateSelectedItemUI(m->controller->focused());
}

void SelectorUI::UpdateSelectedItemObject(GameObject* itemObject) {
    UpdateSelectedItemUI(itemObject ? itemObject->getComponent<CarouselItem>() : nullptr);
}

void SelectorUI::UpdateSelectedItemUI(CarouselItem* item) {
    ItemSelected = item;
    std::string name, description, price, amount;
    SelectorData* data = manager ? manager->Data : nullptr;
    // The record's focus is preferred, with the carousel's as a fallback. This index picks the
    // picture and the bar values for the car.
    int focused = data ? data->Save.FocusedItem : (manager ? manager->focusedIndex() : 0);
    if (item) {
        name = item->gameObject().name();
        description = strings::localize(item->description);
        // The price is filled in for locked cars only, so an owned car gets an empty price text.
        if (item->locked) {
            price = std::to_string(item->value);
            if (pricebox) pricebox->setActive(true);
        } else if (pricebox) {
            pricebox->setActive(false);
        }
        amount = std::to_string(item->amount);
        if (item->amount < 1) description = strings::localize(NoAmount);
        // An index outside the list leaves the previous picture in place; the bars below follow
        // the same rule.
        if (showCarSpec && focused >= 0 && focused < int(carSpecs.size()))
            showCarSpec->sprite = carSpecs[size_t(focused)];
        auto fill = [focused](const engine::Ref<engine::ui::Image>& bar, const std::vector<float>& values) {
            if (bar && focused >= 0 && focused < int(values.size()))
                bar->setFillAmount(values[size_t(focused)]);
        };
        fill(speedBar, speedValues);
        fill(accelerationBar, accelerationValues);
        fill(handlingBar, handlingValues);
    }
    // No item counts as not locked: the select and colour buttons then show, while the play button
    // stays hidden because it also needs an item.
    bool locked = item && item->locked;
    if (playBtn) playBtn->setActive(garage::isPlayPressed() && item && !locked);
    if (purchaseBtn) purchaseBtn->setActive(locked);
    if (selectBtn) selectBtn->setActive(!locked);
    if (colorBtn) colorBtn->setActive(!locked);
    // While the colour window is open its scheme buttons must follow the focus, so they are locked
    // or redrawn along with the panel.
    if (colorScreen && colorScreen->activeInHierarchy()) {
        if (auto* colours = Game_Controller::Instance()->ref_ColorSelection.as<ColourPanel>()) {
            if (locked)
                colours->LockAllColorButton();
            else
                colours->ShowColorFeature();
        }
    }
    setText(TextTotalCoins, data ? std::to_string(data->Save.Coins) : std::string());
    setText(TextSelectedName, name);
    setText(TextItemData, description);
    setText(TextItemValue, price);
    setText(TextItemAmount, amount);
    // Has to come after the description is set, because it replaces it: a locked car with amount 0
    // shows ItemLocked, not NoAmount.
    if (locked) setText(TextItemData, strings::localize(ItemLocked));
}

void SelectorUI::onUpdate() {
    CarouselItem* item = ItemSelected.get();
    SelectorData* data = manager ? manager->Data : nullptr;
    // Checked every frame, so the tick follows a change of focus or choice without a panel
    // refresh. With no item, or an unlocked one and no record, it stays as it was.
    if (item && !item->locked && tickImg && data)
        tickImg->setActive(data->Save.FocusedItem == data->Save.itemSelectedIndex);
    else if (tickImg && item && item->locked)
        tickImg->setActive(false);
}

void SelectorUI::Purchase() {
    playButtonClick();
    CarouselItem* item = ItemSelected.get();
    if (!item) return;
    if (!item->locked && TextItemData) {
        TextItemData->text = ItemOwned;
        return;
    }
    SelectorManager* m = manager.get();
    if (!m || !m->Data) return;
    // A price equal to the Coins is accepted, matching the balance test in the manager. Testing
    // here as well lets the panel show NoMoney.
    if (item->value <= m->Data->Save.Coins) {
        m->Purchase(item);
        UpdateSelectedItemUI(item);
    } else {
        setText(TextItemData, NoMoney);
    }
}

void SelectorUI::SelectItem() {
    playButtonClick();
    CarouselItem* item = ItemSelected.get();
    if (!item) return;
    // The amount is tested before the lock, so a locked car with amount 0 answers with NoAmount
    // rather than SelectLocked.
    if (item->amount < 1) {
        setText(TextItemData, NoAmount);
        return;
    }
    if (item->locked) {
        setText(TextItemData, SelectLocked);
        return;
    }
    if (manager && manager->controller) manager->controller->clickFocused();
    if (manager) manager->SelectItem();
}

void SelectorUI::ResetPurchase() {
    if (manager) manager->RestoreToDefaultData();
}

// The argument means hide: true switches the object off. HideName and HideAllItemData work the
// same way.
void SelectorUI::HideHighLight(bool value) {
    if (HighLight) HighLight->setActive(!value);
}

void SelectorUI::HideName(bool value) {
    if (TextSelectedName) TextSelectedName->gameObject().setActive(!value);
}

void SelectorUI::HideAllItemData(bool value) {
    for (auto* t : {TextSelectedName.get(), TextItemValue.get(), TextItemAmount.get(), TextItemData.get()})
        if (t) t->gameObject().setActive(!value);
}

void SelectorUI::MoveHighlight(GameObject* itemObject) {
    if (!HighLight || !itemObject) return;
    HighLight->transform().setPosition(itemObject->transform().position());
}

void SelectorUI::NextItem() {
    playButtonClick();
    if (manager && manager->controller) manager->controller->next();
    // Redrawn by hand because the manager's focus listener updates its selection only, not the
    // panel.
    RefreshFocused();
}

void SelectorUI::PreviousItem() {
    playButtonClick();
    if (manager && manager->controller) manager->controller->previous();
    RefreshFocused();
}
