// Registers the car showroom's component types.
#include "garage/register_garage.h"

#include "garage/CarBrowsers.h"
#include "garage/ColorSelection.h"
#include "garage/SelectorManager.h"
#include "garage/ShowroomScreen.h"
#include "garage/Store_Inventroy.h"

#include <engine/scene/registration.h>

using engine::registerComponent;
using engine::reflect::record;

namespace {

// The turntable showroom and its panel.
void registerShowroom() {
    // ShowroomScreen looks this component up on its stage object and goes through controller and
    // ui when the screen opens; it tests both for null, so either may be left unset. Registration
    // covers references, settings such as AnimationSeconds, and running state such as isAnimating
    // in one flat list, with nothing here to mark which of them are meant to be set by hand.
    registerComponent<SelectorManager>("SelectorManager")
        .field<&SelectorManager::OriginalItemSelected>("OriginalItemSelected")
        .field<&SelectorManager::ItemSelected>("ItemSelected")
        .field<&SelectorManager::InstantiateItems>("InstantiateItems")
        .field<&SelectorManager::RemoveLast>("RemoveLast")
        .field<&SelectorManager::lastSpawnedItem>("lastSpawnedItem")
        .field<&SelectorManager::lastItemAdded>("lastItemAdded")
        .field<&SelectorManager::SpawnPoint>("SpawnPoint")
        .field<&SelectorManager::OnSelected>("OnSelected")
        .field<&SelectorManager::OnOpen>("OnOpen")
        .field<&SelectorManager::OnClosed>("OnClosed")
        .field<&SelectorManager::controller>("controller")
        .field<&SelectorManager::ui>("ui")
        .field<&SelectorManager::Data>("Data")
        .field<&SelectorManager::Target>("Target")
        .field<&SelectorManager::EnterOffset>("EnterOffset")
        .field<&SelectorManager::ExitOffset>("ExitOffset")
        .field<&SelectorManager::AnimationSeconds>("AnimationSeconds")
        .field<&SelectorManager::enableSelector>("enableSelector")
        .field<&SelectorManager::isAnimating>("isAnimating")
        .method<&SelectorManager::SelectItem>("SelectItem")
        .method<&SelectorManager::ToggleSelector>("ToggleSelector")
        .method<&SelectorManager::OpenColorWindow>("OpenColorWindow")
        .method<&SelectorManager::Change_Current_Car_Material>("Change_Current_Car_Material")
        .method<&SelectorManager::SaveDefaultData>("SaveDefaultData")
        .method<&SelectorManager::RestoreToDefaultData>("RestoreToDefaultData");
    // The manager field here and the ui field of SelectorManager are the two ends of the link
    // between these types. ItemSelected and SelectItem are registered on both types under the same
    // names, so a lookup must start from the right type. RefreshFocused is also what
    // ShowroomScreen calls on opening, after the controller has snapped, so the panel is refreshed
    // last.
    registerComponent<SelectorUI>("SelectorUI")
        .field<&SelectorUI::manager>("manager")
        .field<&SelectorUI::carSpecs>("carSpecs")
        .field<&SelectorUI::playBtn>("playBtn")
        .field<&SelectorUI::purchaseBtn>("purchaseBtn")
        .field<&SelectorUI::selectBtn>("selectBtn")
        .field<&SelectorUI::colorBtn>("colorBtn")
        .field<&SelectorUI::SelectorPanel>("SelectorPanel")
        .field<&SelectorUI::colorScreen>("colorScreen")
        .field<&SelectorUI::HighLight>("HighLight")
        .field<&SelectorUI::tickImg>("tickImg")
        .field<&SelectorUI::pricebox>("pricebox")
        .field<&SelectorUI::TextSelectedName>("TextSelectedName")
        .field<&SelectorUI::TextItemData>("TextItemData")
        .field<&SelectorUI::TextTotalCoins>("TextTotalCoins")
        .field<&SelectorUI::TextItemValue>("TextItemValue")
        .field<&SelectorUI::TextItemAmount>("TextItemAmount")
        .field<&SelectorUI::showCarSpec>("showCarSpec")
        .field<&SelectorUI::speedBar>("speedBar")
        .field<&SelectorUI::accelerationBar>("accelerationBar")
        .field<&SelectorUI::handlingBar>("handlingBar")
        .field<&SelectorUI::speedValues>("speedValues")
        .field<&SelectorUI::accelerationValues>("accelerationValues")
        .field<&SelectorUI::handlingValues>("handlingValues")
        .field<&SelectorUI::ItemSelected>("ItemSelected")
        .field<&SelectorUI::ItemOwned>("ItemOwned")
        .field<&SelectorUI::ItemLocked>("ItemLocked")
        .field<&SelectorUI::SelectLocked>("SelectLocked")
        .field<&SelectorUI::NoMoney>("NoMoney")
        .field<&SelectorUI::NoAmount>("NoAmount")
        .method<&SelectorUI::Purchase>("Purchase")
        .method<&SelectorUI::SelectItem>("SelectItem")
        .method<&SelectorUI::ResetPurchase>("ResetPurchase")
        .method<&SelectorUI::HideHighLight>("HideHighLight")
        .method<&SelectorUI::HideAllItemData>("HideAllItemData")
        .method<&SelectorUI::HideName>("HideName")
        .method<&SelectorUI::RefreshFocused>("RefreshFocused")
        .method<&SelectorUI::NextItem>("NextItem")
        .method<&SelectorUI::PreviousItem>("PreviousItem");
}

// The paint window and the car materials.
void registerColours() {
    // A plain record rather than a component: it has fields and no methods. It is registered ahead
    // of ColorSelection, in the same order the store registrations use for records and the
    // components that follow them.
    record<Color_Meta>("Color_Meta")
        .field<&Color_Meta::lock_Imgs>("lock_Imgs")
        .field<&Color_Meta::priceTags>("priceTags")
        .field<&Color_Meta::selectedImg>("selectedImg");
    // Like SelectorUI, this type has fields named manager, colorScreen and purchaseBtn; they are
    // separate members, and setting one does not set the other. UnlockCarColorByVideo and
    // UnlockColorByVideo are two distinct methods with similar names, so take care when binding a
    // button to one of them by name.
    registerComponent<ColorSelection>("ColorSelection")
        .field<&ColorSelection::data>("data")
        .field<&ColorSelection::manager>("manager")
        .field<&ColorSelection::coinsTxt>("coinsTxt")
        .field<&ColorSelection::notEnoughCoins>("notEnoughCoins")
        .field<&ColorSelection::colorSelections>("colorSelections")
        .field<&ColorSelection::PanelSelector>("PanelSelector")
        .field<&ColorSelection::colorScreen>("colorScreen")
        .field<&ColorSelection::purchaseBtn>("purchaseBtn")
        .field<&ColorSelection::videoBtn>("videoBtn")
        .field<&ColorSelection::ClickedSprite>("ClickedSprite")
        .field<&ColorSelection::ref_color>("ref_color")
        .field<&ColorSelection::button_Index>("button_Index")
        .field<&ColorSelection::button_Pre_Ind>("button_Pre_Ind")
        .method<&ColorSelection::Button_Id>("Button_Id")
        .method<&ColorSelection::Purchase_Item_Colors>("Purchase_Item_Colors")
        .method<&ColorSelection::UnlockCarColorByVideo>("UnlockCarColorByVideo")
        .method<&ColorSelection::UnlockColorByVideo>("UnlockColorByVideo")
        .method<&ColorSelection::Close_Color_Panel>("Close_Color_Panel")
        .method<&ColorSelection::ShowColorFeature>("ShowColorFeature")
        .method<&ColorSelection::LockAllColorButton>("LockAllColorButton")
        .method<&ColorSelection::ResetCarColorIfNotPurchase>("ResetCarColorIfNotPurchase")
        .method<&ColorSelection::ChangeSprite>("ChangeSprite");
    // Exposes data only. No method is registered, so code that works by registered names can set
    // these fields but has nothing to call here.
    registerComponent<Color_Manager>("Color_Manager")
        .field<&Color_Manager::ref_Body>("ref_Body")
        .field<&Color_Manager::carnois>("carnois")
        .field<&Color_Manager::coloris>("coloris");
}

// The two car browsers and the fireworks camera.
void registerCarBrowsers() {
    // Belongs to the first car browser's group and carries its own name and price. The later
    // car_Details record has separate name and price fields, so a price changed in one is not
    // changed in the other.
    record<car_Types>("car_Types")
        .field<&car_Types::car_name>("car_name")
        .field<&car_Types::Car_Parent>("Car_Parent")
        .field<&car_Types::car_Price>("car_Price");
    // Has a single field and no methods. Car_Selection_Handler, registered next, has a
    // ref_Total_Cars field of its own.
    registerComponent<Total_Cars>("Total_Cars").field<&Total_Cars::Player_Cars>("Player_Cars");
    // This name and car_selection_Handler below differ only in the case of two letters, yet they
    // are separate classes with separate members. Any lookup by name must keep the case exactly,
    // or it may miss the type or reach the other one. This one is driven by Click_Button and
    // buy_Car.
    registerComponent<Car_Selection_Handler>("Car_Selection_Handler")
        .field<&Car_Selection_Handler::ref_active_Car_no>("ref_active_Car_no")
        .field<&Car_Selection_Handler::selected_Color>("selected_Color")
        .field<&Car_Selection_Handler::car_Controls_sprites>("car_Controls_sprites")
        .field<&Car_Selection_Handler::car_bodies>("car_bodies")
        .field<&Car_Selection_Handler::car_controls_Image>("car_controls_Image")
        .field<&Car_Selection_Handler::buy_Button>("buy_Button")
        .field<&Car_Selection_Handler::ref_Total_Cars>("ref_Total_Cars")
        .field<&Car_Selection_Handler::car_Price_text>("car_Price_text")
        .field<&Car_Selection_Handler::ref_store>("ref_store")
        .field<&Car_Selection_Handler::nextscreen_Button>("nextscreen_Button")
        .field<&Car_Selection_Handler::data>("data")
        .method<&Car_Selection_Handler::Click_Button>("Click_Button")
        .method<&Car_Selection_Handler::buy_Car>("buy_Car");
    // Same pattern as the other records: fields only, registered just before the component that
    // has a ref_car_Details field. The names differ from those of car_Types even where the meaning
    // looks alike, so ref_car_price and car_Price are not interchangeable in stored or scripted
    // data.
    record<car_Details>("car_Details")
        .field<&car_Details::ref_car_name>("ref_car_name")
        .field<&car_Details::ref_car_id>("ref_car_id")
        .field<&car_Details::ref_car_price>("ref_car_price")
        .field<&car_Details::ref_car_sprite>("ref_car_sprite")
        .field<&car_Details::ref_car_image>("ref_car_image")
        .field<&car_Details::model>("model");
    // The second browser, with next_button and previous_button beside click_Car. Here too a field
    // and a method have close names: Buy_Car is a field, while buy_Car_Btn is the method. The
    // other browser registers buy_Car as a method, so copying a binding from one to the other
    // would not work unchanged.
    registerComponent<car_selection_Handler>("car_selection_Handler")
        .field<&car_selection_Handler::car_Name>("car_Name")
        .field<&car_selection_Handler::Car_Image>("Car_Image")
        .field<&car_selection_Handler::previous_Car>("previous_Car")
        .field<&car_selection_Handler::current_Car>("current_Car")
        .field<&car_selection_Handler::temp_car_no>("temp_car_no")
        .field<&car_selection_Handler::Buy_Car>("Buy_Car")
        .field<&car_selection_Handler::ramp>("ramp")
        .field<&car_selection_Handler::play_Btn>("play_Btn")
        .field<&car_selection_Handler::newlight>("newlight")
        .field<&car_selection_Handler::Buy_Popup>("Buy_Popup")
        .field<&car_selection_Handler::buy_success>("buy_success")
        .field<&car_selection_Handler::buy_fail>("buy_fail")
        .field<&car_selection_Handler::Video_Btn>("Video_Btn")
        .field<&car_selection_Handler::Video_Dialouge>("Video_Dialouge")
        .field<&car_selection_Handler::loadingScreen>("loadingScreen")
        .field<&car_selection_Handler::car_price>("car_price")
        .field<&car_selection_Handler::ref_car_Details>("ref_car_Details")
        .field<&car_selection_Handler::ref_store>("ref_store")
        .field<&car_selection_Handler::data>("data")
        .method<&car_selection_Handler::click_Car>("click_Car")
        .method<&car_selection_Handler::next_button>("next_button")
        .method<&car_selection_Handler::previous_button>("previous_button")
        .method<&car_selection_Handler::buy_Car_Btn>("buy_Car_Btn")
        .method<&car_selection_Handler::other_buttons_Clicks>("other_buttons_Clicks");
    // Skip_Fire_Work is the only method registered, and it sits beside the onSkipped field.
    // hideDuringShow and hideWhenDone are separate fields, so an object needed in both cases has
    // to be entered in both.
    registerComponent<CamRotate>("CamRotate")
        .field<&CamRotate::target>("target")
        .field<&CamRotate::EffectTemplate>("EffectTemplate")
        .field<&CamRotate::medi_Effect>("medi_Effect")
        .field<&CamRotate::holly_Effect4>("holly_Effect4")
        .field<&CamRotate::effect_Point>("effect_Point")
        .field<&CamRotate::skip_btn>("skip_btn")
        .field<&CamRotate::orbitSpeed>("orbitSpeed")
        .field<&CamRotate::startOffset>("startOffset")
        .field<&CamRotate::lookHeight>("lookHeight")
        .field<&CamRotate::effectAnchor>("effectAnchor")
        .field<&CamRotate::hideDuringShow>("hideDuringShow")
        .field<&CamRotate::hideWhenDone>("hideWhenDone")
        .field<&CamRotate::onSkipped>("onSkipped")
        .method<&CamRotate::Skip_Fire_Work>("Skip_Fire_Work");
    // Only stage needs setting. onEnable and onDisable are overrides of the component's own
    // callbacks and are not registered by name. With stage empty the screen still opens, and
    // simply has no stage to switch on.
    registerComponent<ShowroomScreen>("ShowroomScreen").field<&ShowroomScreen::stage>("stage");
}

} // namespace

// The one function here visible outside, since the three helpers sit in an unnamed namespace.
// register_garage_types already calls it, so start-up code should not call it again. A new
// showroom type belongs in one of the helpers; a new helper has no effect until it is called from
// this list.
void register_showroom_types() {
    registerShowroom();
    registerColours();
    registerCarBrowsers();
}
