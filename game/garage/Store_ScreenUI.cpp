/*
 * Runs the store's tabs, its free-coins video, the repair-kit counter and the weapon offers. Tab
 * and weapon clicks start routines that wait for the button press to finish before they change
 * anything, whereas kit clicks act at once. The video grant arrives later through the ads plugin's
 * callback, which is attached only while the store screen is enabled. Kits and free coins both go
 * through a Store_Inventroy, which owns the balances and refreshes their display. The tab for the
 * next opening is kept in the engine context, so it can be set before the screen is enabled.
 */
#include "garage/Store_ScreenUI.h"

#include "common/ButtonPress.h"
#include "common/ScreenRequests.h"
#include "common/Strings.h"
#include "core/Game_Controller.h"
#include "garage/Store_Inventroy.h"
#include "services/AdsPlugin.h"
#include "services/TavixAdsHelperClass.h"

#include <engine/core/context.h>
#include <engine/store/prefs.h>

namespace {
// Prefers the reference set on the component and falls back to the one Store_Inventroy::onEnable
// registered. The result can still be null, so callers check it.
Store_Inventroy* storeOr(const engine::Ref<Store_Inventroy>& ref) {
    if (Store_Inventroy* s = ref.get()) return s;
    return Game_Controller::Instance()->ref_Store_Inventory.get();
}
// An unset reference is skipped, which lets a scene leave out optional objects.
void setActive(const engine::Ref<engine::GameObject>& o, bool active) {
    if (o) o->setActive(active);
}
} // namespace

// ---------------------------------------------------------------- Store_ScreenUI

namespace {
// Held per engine context rather than in a static variable, so a new context starts with no tab
// requested.
struct RunStoreTab {
    int next = -1;
};
} // namespace

int& Store_ScreenUI::nextOpeningTab() {
    return engine::Context::current().get<RunStoreTab>().next;
}

void Store_ScreenUI::onCreate() {
    setActive(videoBtn, false);
}

// Resets the dialogs, picks the opening tab and starts listening for video rewards. With 3 panels,
// a request for 0 opens tab 0, while -1 or 3 falls back to tab 1.
void Store_ScreenUI::onEnable() {
    setActive(LoadingScreen, false);
    setActive(congrats_Dialouge_Btns, false);
    setActive(not_Enough_Cash_Dialouge_Btns, false);
    setActive(Video_Dialouge, false);
    Game_Controller::Instance()->ref_Store_ScreenUI = this;
    // The store opens on its second tab unless the way here asked for another.
    currentpannel =
        nextOpeningTab() >= 0 && size_t(nextOpeningTab()) < ref_Pannles.size() ? nextOpeningTab() : 1;
    // The request is used up here, so the following opening goes back to the second tab.
    nextOpeningTab() = -1;
    previouspannel = 0;
    // Runs to the longer of the two lists, because showTab checks the button and the panel
    // separately and the lists may differ in length.
    for (size_t i = 0; i < std::max(ref_Btns.size(), ref_Pannles.size()); ++i)
        showTab(int(i), int(i) == currentpannel);
    if (AdsPlugin* ads = AdsPlugin::_instance.get())
        ads->onCompleteRewardedVideo.add(this, &Store_ScreenUI::Reward_Free_Coins);
}

// Mirrors the subscription made in onEnable; without the removal, each reopening would add the
// handler again. Clearing the flag also means that a video still pending when the screen closes
// grants nothing here.
void Store_ScreenUI::onDisable() {
    if (AdsPlugin* ads = AdsPlugin::_instance.get())
        ads->onCompleteRewardedVideo.remove(this, &Store_ScreenUI::Reward_Free_Coins);
    mAwaitingVideo = false;
}

void Store_ScreenUI::showTab(int index, bool shown) {
    if (index >= 0 && size_t(index) < ref_Btns.size() && ref_Btns[size_t(index)])
        ref_Btns[size_t(index)]->interactable = !shown; // the open tab is not clickable
    if (index >= 0 && size_t(index) < ref_Pannles.size()) setActive(ref_Pannles[size_t(index)], shown);
}

void Store_ScreenUI::butttonClick(int ParentIndex) {
    playButtonClick();
    startRoutine(tabRoutine(ParentIndex));
}

// The checks run after the wait, so they use the tab that is open by then. If two quick clicks
// pick the same tab, the second routine finds it already current and ends without touching
// previouspannel.
engine::Routine Store_ScreenUI::tabRoutine(int index) {
    co_await buttonPressWait();
    if (index < 0 || size_t(index) >= ref_Pannles.size() || index == currentpannel) co_return;
    previouspannel = currentpannel;
    currentpannel = index;
    showTab(previouspannel, false);
    showTab(currentpannel, true);
}

void Store_ScreenUI::showOnTab(int index) {
    // Stored before the screen is shown, because onEnable reads it and may run during that call.
    nextOpeningTab() = index;
    screens::show(Screen::Store);
}

void Store_ScreenUI::continueBtn() {
    playButtonClick();
    screens::show(Screen::Garage);
}

void Store_ScreenUI::Free_Coins_Video() {
    playButtonClick();
    // Set before the request, so a reward reported during the call itself is still accepted.
    mAwaitingVideo = true;
    TavixAdsHelperClass::ShowRewardedVideo();
}

// The callback reports completed videos whoever asked for them, and the flag filters out those
// this screen did not request. It is cleared before paying, so a repeated callback cannot grant
// the coins twice.
void Store_ScreenUI::Reward_Free_Coins() {
    if (!mAwaitingVideo) return;
    mAwaitingVideo = false;
    // Despite its name this adds: with the default 500, a balance of 200 becomes 700. If no store
    // is found, the jingle and dialog still follow.
    if (Store_Inventroy* s = storeOr(ref_store)) s->Set_Total_Gold(videoCoins);
    screens::playRewardJingle();
    setActive(Video_Dialouge, true);
}

// ---------------------------------------------------------------- Store_Selection_Handler

void Store_Selection_Handler::onCreate() {
    setActive(ref_buy_Popup, false);
    setActive(ref_fail_buy_Popup, false);
    setActive(ref_comp_buy_Popup, false);
    // Shared through the game controller, so creating this panel overwrites whatever weapon number
    // was active.
    Game_Controller::Instance()->active_weapon_no = 2;
}

// Runs on each opening, so the owned count also picks up kits gained or used while the panel was
// closed.
void Store_Selection_Handler::onEnable() {
    showMedikit(current_medikit); // the panel never opens blank
    showOwned();
}

Store_Inventroy* Store_Selection_Handler::store() const {
    return storeOr(ref_store_Setting);
}

void Store_Selection_Handler::click_Medikit(int medikitno) {
    playButtonClick();
    showMedikit(medikitno);
}

// Shows one offer and makes it the one Buy_Medikit will sell. An index outside the list changes
// nothing, so the earlier choice stays valid.
void Store_Selection_Handler::showMedikit(int medikitno) {
    if (medikitno < 0 || size_t(medikitno) >= ref_Medikit_Details.size()) return;
    const Medikit_Details& kit = ref_Medikit_Details[size_t(medikitno)];
    if (Object_name) Object_name->text = strings::localize(kit.ref_medikit_name);
    if (Object_Image) Object_Image->sprite = kit.ref_medikit_sprite;
    temp_medikit_no = kit.ref_medikit_id;
    if (object_price) object_price->text = std::to_string(kit.ref_medikit_price);
    previous_medikit = current_medikit;
    // A negative previous index becomes a huge size_t and fails this test. The old card is
    // whitened before the new one is tinted, so choosing the same card again leaves it
    // highlighted.
    if (size_t(previous_medikit) < ref_Medikit_Details.size())
        if (auto& card = ref_Medikit_Details[size_t(previous_medikit)].ref_medikit_image)
            card->color = engine::Color::white();
    current_medikit = medikitno;
    if (kit.ref_medikit_image) kit.ref_medikit_image->color = engine::Color::hex(0x9AA3AE);
}

// Buys the offer last shown by showMedikit. The parent pop-up opens first, then exactly one of the
// two results is shown inside the flow and the other hidden, so an earlier answer cannot linger.
void Store_Selection_Handler::Buy_Medikit() {
    playButtonClick();
    Store_Inventroy* s = store();
    if (!s || current_medikit < 0 || size_t(current_medikit) >= ref_Medikit_Details.size()) return;
    const Medikit_Details& kit = ref_Medikit_Details[size_t(current_medikit)];
    setActive(ref_buy_Popup, true);
    bool bought = false;
    {
        engine::StoreBatch purchase(engine::prefs()); // paid and owned together
        bought = s->Spend_Coins(kit.ref_medikit_price);
        // Adds to the stock, and only after the payment succeeded. The batch ends with this block,
        // before the jingle and pop-ups.
        if (bought) s->Set_Madikit(kit.ref_medikit_amount);
    }
    if (bought) {
        screens::playRewardJingle();
        setActive(ref_comp_buy_Popup, true);
        setActive(ref_fail_buy_Popup, false);
    } else {
        setActive(ref_fail_buy_Popup, true);
        setActive(ref_comp_buy_Popup, false);
    }
    showOwned();
}

void Store_Selection_Handler::Close_Popups() {
    playButtonClick();
    setActive(ref_buy_Popup, false);
    setActive(ref_fail_buy_Popup, false);
    setActive(ref_comp_buy_Popup, false);
}

// Called on opening and after each purchase attempt. If the text table lacks the entry, plain
// English is used, so 3 kits read "You have 3".
void Store_Selection_Handler::showOwned() {
    Store_Inventroy* s = store();
    if (!ref_owned_text || !s) return;
    const std::string n = std::to_string(s->Get_Madikit());
    ref_owned_text->text =
        strings::has("store.owned") ? strings::format("store.owned", {n}) : "You have " + n;
}

// ---------------------------------------------------------------- Weapons_Screen

void Weapons_Screen::ButtonClicked(int gunClick) {
    playButtonClick();
    startRoutine(offerRoutine(gunClick));
}

// An index without an entry in ref_Weapons_Meta ends quietly after the press wait, with no dialog.
engine::Routine Weapons_Screen::offerRoutine(int gunClick) {
    co_await buttonPressWait();
    if (gunClick < 0 || size_t(gunClick) >= ref_Weapons_Meta.size()) co_return;
    // No balance is looked at and nothing is bought: every weapon offer answers this way.
    if (DialougeHeadingText) DialougeHeadingText->text = strings::localize("Not Enough Cash");
    if (DialougeDescriptionText)
        DialougeDescriptionText->text = strings::localize("You Dont Have Enough Cash To Buy!");
    setActive(IsPurchaseSuccesDialouge, true);
}

void Weapons_Screen::BasicButtonClicked(int) {
    playButtonClick();
    startRoutine(waitRoutine());
}

// Gives the button its press time and then ends; the index passed to BasicButtonClicked is not
// used.
engine::Routine Weapons_Screen::waitRoutine() {
    co_await buttonPressWait();
}

// Stores the id as given, without a range or ownership check; Get_Weapons reads it back, or 0 if
// none was stored.
void Weapons_Screen::Set_Weapons(int id) {
    engine::prefs().setInt("WeaponsId", id);
}

int Weapons_Screen::Get_Weapons() {
    return engine::prefs().getInt("WeaponsId", 0);
}

void Weapons_Screen::Close_Dialouge() {
    playButtonClick();
    setActive(IsPurchaseSuccesDialouge, false);
}

// ---------------------------------------------------------------- Change_Weapons_Button

void Change_Weapons_Button::onCreate() {
    // Makes the index and the visible button agree, which the arrows rely on when they hide the
    // previous one.
    btn_index = 0;
    for (size_t i = 0; i < weapons_Buttons.size(); ++i)
        setActive(weapons_Buttons[i], i == 0);
}

void Change_Weapons_Button::Next_button() {
    playButtonClick();
    if (weapons_Buttons.empty()) return;
    const int last = int(weapons_Buttons.size()) - 1;
    const int previous = btn_index;
    // With 3 buttons the index runs 0, 1, 2 and then back to 0.
    btn_index = btn_index + 1 > last ? 0 : btn_index + 1;
    // Hiding comes before showing, because with a single button both indexes are 0 and the reverse
    // order would leave it hidden.
    setActive(weapons_Buttons[size_t(previous)], false);
    setActive(weapons_Buttons[size_t(btn_index)], true);
}

void Change_Weapons_Button::Back_button() {
    playButtonClick();
    if (weapons_Buttons.empty()) return;
    const int last = int(weapons_Buttons.size()) - 1;
    const int previous = btn_index;
    // With 3 buttons, going back from 0 gives -1, which becomes 2.
    btn_index = btn_index - 1 < 0 ? last : btn_index - 1;
    setActive(weapons_Buttons[size_t(previous)], false);
    setActive(weapons_Buttons[size_t(btn_index)], true);
}
