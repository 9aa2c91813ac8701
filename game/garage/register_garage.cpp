// Registers the component and record types of game/garage/.
#include "garage/register_garage.h"

#include "core/SelectorData.h"
#include "garage/Store_Inventroy.h"
#include "garage/Store_ScreenUI.h"

#include <engine/scene/registration.h>

using engine::registerComponent;
using engine::reflect::record;

// Single entry point for the folder: it runs the showroom registrations first and then adds the
// store's own types. Each member is given twice, as a member pointer and as a string. Removing or
// renaming the C++ member breaks the build here, but a mistyped string still compiles, so the
// strings need checking by eye.
void register_garage_types() {
    register_showroom_types();
    // The registered methods are the ones that change stock or refresh the display. The getters,
    // the price checks, Spend_Coins and Set_Inventory are left out and are called from C++ only
    // through the class itself. Note that Set_Total_Gold, Set_Total_Gems, Set_Armor and
    // Set_Madikit add to the present amount, so whoever calls them by name must pass a difference:
    // with 4 kits, Set_Madikit with 2 gives 6.
    registerComponent<Store_Inventroy>("Store_Inventroy")
        .field<&Store_Inventroy::data>("data")
        .field<&Store_Inventroy::ref_Armor_Text>("ref_Armor_Text")
        .field<&Store_Inventroy::ref_Madikit_Text>("ref_Madikit_Text")
        .field<&Store_Inventroy::Parent_Index>("Parent_Index")
        .method<&Store_Inventroy::Set_Total_Gold>("Set_Total_Gold")
        .method<&Store_Inventroy::Consume_Total_Gold>("Consume_Total_Gold")
        .method<&Store_Inventroy::Set_Total_Gems>("Set_Total_Gems")
        .method<&Store_Inventroy::Set_Armor>("Set_Armor")
        .method<&Store_Inventroy::Set_Madikit>("Set_Madikit")
        .method<&Store_Inventroy::Consume_Madikit>("Consume_Madikit")
        .method<&Store_Inventroy::unlockWeapon>("unlockWeapon")
        .method<&Store_Inventroy::Set_WeaponsList>("Set_WeaponsList")
        .method<&Store_Inventroy::UpdateUI>("UpdateUI");
    // Only the button handlers are registered as methods. Reward_Free_Coins is absent because
    // onEnable attaches it to the ads plugin directly, and the private waiting flag is not exposed
    // either. currentpannel and previouspannel are registered, but onEnable assigns both, so
    // values set before an opening do not choose the tab; nextOpeningTab does.
    registerComponent<Store_ScreenUI>("Store_ScreenUI")
        .field<&Store_ScreenUI::ref_Btns>("ref_Btns")
        .field<&Store_ScreenUI::ref_Pannles>("ref_Pannles")
        .field<&Store_ScreenUI::Video_Dialouge>("Video_Dialouge")
        .field<&Store_ScreenUI::videoBtn>("videoBtn")
        .field<&Store_ScreenUI::Continue_Btn>("Continue_Btn")
        .field<&Store_ScreenUI::LoadingScreen>("LoadingScreen")
        .field<&Store_ScreenUI::congrats_Dialouge_Btns>("congrats_Dialouge_Btns")
        .field<&Store_ScreenUI::not_Enough_Cash_Dialouge_Btns>("not_Enough_Cash_Dialouge_Btns")
        .field<&Store_ScreenUI::currentpannel>("currentpannel")
        .field<&Store_ScreenUI::previouspannel>("previouspannel")
        .field<&Store_ScreenUI::videoCoins>("videoCoins")
        .field<&Store_ScreenUI::ref_store>("ref_store")
        .method<&Store_ScreenUI::butttonClick>("butttonClick")
        .method<&Store_ScreenUI::continueBtn>("continueBtn")
        .method<&Store_ScreenUI::Free_Coins_Video>("Free_Coins_Video");
    // Describes the element type of ref_weapons_Details in Store_Selection_Handler, which is
    // registered further down. A record built with defaults has id 0, price 0 and no image.
    record<weapons_Details>("weapons_Details")
        .field<&weapons_Details::ref_weapon_name>("ref_weapon_name")
        .field<&weapons_Details::ref_weapon_id>("ref_weapon_id")
        .field<&weapons_Details::ref_price>("ref_price")
        .field<&weapons_Details::ref_weapon_sprite>("ref_weapon_sprite")
        .field<&weapons_Details::ref_weapon_image>("ref_weapon_image");
    // Buy_Medikit takes the price and the amount straight from this record. With a price of 200
    // and an amount of 3, one purchase removes 200 coins and adds 3 kits. The amount defaults to
    // 1, and a price of 0 or less costs nothing.
    record<Medikit_Details>("Medikit_Details")
        .field<&Medikit_Details::ref_medikit_name>("ref_medikit_name")
        .field<&Medikit_Details::ref_medikit_id>("ref_medikit_id")
        .field<&Medikit_Details::ref_medikit_price>("ref_medikit_price")
        .field<&Medikit_Details::ref_medikit_amount>("ref_medikit_amount")
        .field<&Medikit_Details::ref_medikit_sprite>("ref_medikit_sprite")
        .field<&Medikit_Details::ref_medikit_image>("ref_medikit_image");
    // current_medikit decides which offer onEnable shows first, so a value set through its field
    // before then selects the opening offer, provided it lies within ref_Medikit_Details.
    // ref_store_Setting may stay empty, in which case the game controller's store is used.
    // showMedikit and showOwned are private and follow from the registered handlers.
    registerComponent<Store_Selection_Handler>("Store_Selection_Handler")
        .field<&Store_Selection_Handler::Object_name>("Object_name")
        .field<&Store_Selection_Handler::Object_Image>("Object_Image")
        .field<&Store_Selection_Handler::Buy_Objects>("Buy_Objects")
        .field<&Store_Selection_Handler::Continue_Btn>("Continue_Btn")
        .field<&Store_Selection_Handler::object_price>("object_price")
        .field<&Store_Selection_Handler::temp_weapon_no>("temp_weapon_no")
        .field<&Store_Selection_Handler::temp_medikit_no>("temp_medikit_no")
        .field<&Store_Selection_Handler::previous_medikit>("previous_medikit")
        .field<&Store_Selection_Handler::current_medikit>("current_medikit")
        .field<&Store_Selection_Handler::isweaponactive>("isweaponactive")
        .field<&Store_Selection_Handler::ref_store_Setting>("ref_store_Setting")
        .field<&Store_Selection_Handler::ref_weapons_Details>("ref_weapons_Details")
        .field<&Store_Selection_Handler::ref_Medikit_Details>("ref_Medikit_Details")
        .field<&Store_Selection_Handler::ref_buy_Popup>("ref_buy_Popup")
        .field<&Store_Selection_Handler::ref_fail_buy_Popup>("ref_fail_buy_Popup")
        .field<&Store_Selection_Handler::ref_comp_buy_Popup>("ref_comp_buy_Popup")
        .field<&Store_Selection_Handler::ref_owned_text>("ref_owned_text")
        .method<&Store_Selection_Handler::click_Medikit>("click_Medikit")
        .method<&Store_Selection_Handler::Buy_Medikit>("Buy_Medikit")
        .method<&Store_Selection_Handler::Close_Popups>("Close_Popups");
    // Element type of ref_Weapons_Meta below. Weapons_Screen uses the list's length to accept or
    // ignore a click; the entries' contents do not affect its answer.
    record<Weapons_Meta>("Weapons_Meta")
        .field<&Weapons_Meta::Weapon_Name>("Weapon_Name")
        .field<&Weapons_Meta::Weapon_Id>("Weapon_Id")
        .field<&Weapons_Meta::Weapon_Price>("Weapon_Price")
        .field<&Weapons_Meta::EquiptSprite>("EquiptSprite");
    // Both dialog texts are optional, and the dialog opens even when they are unset. Get_Weapons
    // is not registered, so the stored id can be written by name here but is read through C++.
    registerComponent<Weapons_Screen>("Weapons_Screen")
        .field<&Weapons_Screen::ref_Weapons_Meta>("ref_Weapons_Meta")
        .field<&Weapons_Screen::IsPurchaseSuccesDialouge>("IsPurchaseSuccesDialouge")
        .field<&Weapons_Screen::DialougeHeadingText>("DialougeHeadingText")
        .field<&Weapons_Screen::DialougeDescriptionText>("DialougeDescriptionText")
        .method<&Weapons_Screen::ButtonClicked>("ButtonClicked")
        .method<&Weapons_Screen::BasicButtonClicked>("BasicButtonClicked")
        .method<&Weapons_Screen::Set_Weapons>("Set_Weapons")
        .method<&Weapons_Screen::Close_Dialouge>("Close_Dialouge");
    // onCreate sets btn_index to 0 and shows only the first button, so an index assigned before
    // creation is lost. Changing it afterwards without switching the buttons would make the next
    // arrow press hide the wrong one.
    registerComponent<Change_Weapons_Button>("Change_Weapons_Button")
        .field<&Change_Weapons_Button::weapons_Buttons>("weapons_Buttons")
        .field<&Change_Weapons_Button::btn_index>("btn_index")
        .method<&Change_Weapons_Button::Next_button>("Next_button")
        .method<&Change_Weapons_Button::Back_button>("Back_button");
}
