// Registers the component and record types of game/frontend/.
#include "frontend/register_frontend.h"

#include "core/SelectorData.h"
#include "frontend/ControlsScreen.h"
#include "frontend/Daily_Reward.h"
#include "frontend/Level_SelectionUI.h"
#include "frontend/MainMenuUI.h"
#include "frontend/MenuBackground.h"
#include "frontend/MenuFocus.h"
#include "frontend/Mission_SelectionUI.h"
#include "frontend/NotEnoughCoins.h"
#include "frontend/Setting_Screen.h"
#include "frontend/SplashAndLoading.h"
#include "frontend/UIScreens.h"
#include "frontend/VideoButton.h"
#include "garage/Store_Inventroy.h"

#include <engine/scene/registration.h>

using engine::registerComponent;
using engine::reflect::enumeration;
using engine::reflect::record;

namespace {

// Each statement below ties a type to a string name, then chains its members on, each as a member
// pointer with a name of its own. The compiler checks the pointers but not the strings: a member
// renamed in C++ fails to build here, while a mistyped string compiles and goes wrong when the
// name is looked up. A new member goes before the closing semicolon of its type.
void registerSelectionTypes() {
    // Records are registered ahead of the component they are grouped with, here
    // Mission_SelectionUI; Levels_Meta, Hot_Game and FocusShortcut keep the same order.
    record<Missions_Meta>("Missions_Meta")
        .field<&Missions_Meta::ref_mission>("ref_mission")
        .field<&Missions_Meta::ref_lockImg>("ref_lockImg")
        .field<&Missions_Meta::is_Available>("is_Available")
        .field<&Missions_Meta::price>("price")
        .field<&Missions_Meta::ref_price_text>("ref_price_text");
    // Fields come first and methods last, as in the other types here that have both. A method left
    // out still works from C++ but has no registered name to be found by.
    registerComponent<Mission_SelectionUI>("Mission_SelectionUI")
        .field<&Mission_SelectionUI::availableMissions>("availableMissions")
        .field<&Mission_SelectionUI::ref_popUP>("ref_popUP")
        .field<&Mission_SelectionUI::ref_heading>("ref_heading")
        .field<&Mission_SelectionUI::ref_msg>("ref_msg")
        .field<&Mission_SelectionUI::ref_total_missions>("ref_total_missions")
        .field<&Mission_SelectionUI::ref_store>("ref_store")
        .method<&Mission_SelectionUI::ButtonClicked>("ButtonClicked")
        .method<&Mission_SelectionUI::Disable_POPUP>("Disable_POPUP")
        .method<&Mission_SelectionUI::Open_Store>("Open_Store");
    // No members follow: the type can be named, but nothing on it can be set or called through its
    // registration.
    registerComponent<LevelCount>("LevelCount");
    registerComponent<change_Mission_Sprites>("change_Mission_Sprites")
        .field<&change_Mission_Sprites::mission_Sprites>("mission_Sprites")
        .field<&change_Mission_Sprites::btn_index>("btn_index")
        .method<&change_Mission_Sprites::Next_button>("Next_button")
        .method<&change_Mission_Sprites::Back_button>("Back_button");
    // ref_lockImg is also a field of Missions_Meta. That is no clash, because names are chained to
    // their own type and need to differ just within it.
    record<Levels_Meta>("Levels_Meta")
        .field<&Levels_Meta::ref_level>("ref_level")
        .field<&Levels_Meta::ref_lockImg>("ref_lockImg")
        .field<&Levels_Meta::ref_stars>("ref_stars")
        .field<&Levels_Meta::ref_best>("ref_best")
        .field<&Levels_Meta::ref_number>("ref_number");
    // The strings follow the members' spelling letter for letter, current_level_Cliked included.
    // Changing a string alone renames the field for whatever looks it up and leaves the C++
    // untouched, so the users of the old name have to change with it.
    registerComponent<Level_SelectionUI>("Level_SelectionUI")
        .field<&Level_SelectionUI::NormalSprite>("NormalSprite")
        .field<&Level_SelectionUI::ClickedSprite>("ClickedSprite")
        .field<&Level_SelectionUI::litStar>("litStar")
        .field<&Level_SelectionUI::dimStar>("dimStar")
        .field<&Level_SelectionUI::dimStarAlpha>("dimStarAlpha")
        .field<&Level_SelectionUI::LoadingScreen>("LoadingScreen")
        .field<&Level_SelectionUI::modelcam>("modelcam")
        .field<&Level_SelectionUI::ref_total_levels>("ref_total_levels")
        .field<&Level_SelectionUI::arrowImgs>("arrowImgs")
        .field<&Level_SelectionUI::missionLooks>("missionLooks")
        .field<&Level_SelectionUI::ref_mission_title>("ref_mission_title")
        .field<&Level_SelectionUI::missionTitles>("missionTitles")
        .field<&Level_SelectionUI::data>("data")
        .field<&Level_SelectionUI::unlockSound>("unlockSound")
        .field<&Level_SelectionUI::playScene>("playScene")
        .field<&Level_SelectionUI::startLevelDirectly>("startLevelDirectly")
        .field<&Level_SelectionUI::previousPage>("previousPage")
        .field<&Level_SelectionUI::nextPage>("nextPage")
        .field<&Level_SelectionUI::page>("page")
        .field<&Level_SelectionUI::availableLevels>("availableLevels")
        .field<&Level_SelectionUI::selectedMission>("selectedMission")
        .field<&Level_SelectionUI::LevelClicked>("LevelClicked")
        .field<&Level_SelectionUI::current_level_Cliked>("current_level_Cliked")
        .field<&Level_SelectionUI::temp>("temp")
        .field<&Level_SelectionUI::fillAero>("fillAero")
        .method<&Level_SelectionUI::ButtonClicked>("ButtonClicked")
        .method<&Level_SelectionUI::BasicButtonClick>("BasicButtonClick");
}

void registerScreens() {
    // A position in ref_screens is a screen number, so the list's order has to agree with Screen
    // in core/ScreenStack.h. current_Screen is registered as well: setScreen hides that number
    // first, so a starting value other than 0 must be the panel that is showing. A screenList
    // given before the start is lost, because onStart clears it.
    registerComponent<UIScreens>("UIScreens")
        .field<&UIScreens::data>("data")
        .field<&UIScreens::ref_screens>("ref_screens")
        .field<&UIScreens::prev_Screen>("prev_Screen")
        .field<&UIScreens::current_Screen>("current_Screen")
        .field<&UIScreens::screenList>("screenList")
        .method<&UIScreens::setScreen>("setScreen")
        .method<&UIScreens::BackPressed>("BackPressed")
        .method<&UIScreens::PressPlayBtn>("PressPlayBtn");
    // ButtonClicked is registered by several types, so the name alone does not pick a handler: the
    // component it is called on decides which one runs.
    registerComponent<MainMenuUI>("MainMenuUI")
        .field<&MainMenuUI::SettingDialouge>("SettingDialouge")
        .field<&MainMenuUI::ExitDialouge>("ExitDialouge")
        .field<&MainMenuUI::Daily_Panel>("Daily_Panel")
        .field<&MainMenuUI::Language_Pannel>("Language_Pannel")
        .field<&MainMenuUI::PolicyPanel>("PolicyPanel")
        .field<&MainMenuUI::isplaypressed>("isplaypressed")
        .field<&MainMenuUI::enable>("enable")
        .field<&MainMenuUI::videoReward>("videoReward")
        .method<&MainMenuUI::ButtonClicked>("ButtonClicked")
        .method<&MainMenuUI::ShowRewardedVideo>("ShowRewardedVideo")
        .method<&MainMenuUI::AddReward2>("AddReward2");
    // When a member is renamed in C++, changing its pointer here and keeping the string lets
    // whatever uses the registered name go on working; UpdateTopbar, for one, could be renamed
    // that way.
    registerComponent<TopBarUI>("TopBarUI")
        .field<&TopBarUI::data>("data")
        .field<&TopBarUI::BackButton>("BackButton")
        .field<&TopBarUI::ExitButton>("ExitButton")
        .field<&TopBarUI::modelcam>("modelcam")
        .field<&TopBarUI::loadingScreen>("loadingScreen")
        .field<&TopBarUI::Gold_text>("Gold_text")
        .method<&TopBarUI::ButtonClicked>("ButtonClicked")
        .method<&TopBarUI::UpdateTopbar>("UpdateTopbar")
        .method<&TopBarUI::ChangeButton>("ChangeButton");
    record<Hot_Game>("Hot_Game")
        .field<&Hot_Game::item_Name>("item_Name")
        .field<&Hot_Game::iD>("iD")
        .field<&Hot_Game::game_Sprite>("game_Sprite")
        .field<&Hot_Game::game_Image>("game_Image")
        .field<&Hot_Game::game_Link>("game_Link");
    registerComponent<Exit_Screen>("Exit_Screen")
        .field<&Exit_Screen::ref_Hot_Games>("ref_Hot_Games")
        .method<&Exit_Screen::ButtonClicked>("ButtonClicked")
        .method<&Exit_Screen::BaiscButton>("BaiscButton");
    record<FocusShortcut>("FocusShortcut")
        .field<&FocusShortcut::action>("action")
        .field<&FocusShortcut::buttons>("buttons");
    // Fields without methods, so values can be given by name but no method of this component can
    // be called through its registration.
    registerComponent<MenuFocus>("MenuFocus")
        .field<&MenuFocus::ring>("ring")
        .field<&MenuFocus::backButtons>("backButtons")
        .field<&MenuFocus::panels>("panels")
        .field<&MenuFocus::shortcuts>("shortcuts")
        .field<&MenuFocus::firstChoices>("firstChoices")
        .field<&MenuFocus::openingChoices>("openingChoices")
        .field<&MenuFocus::ringPadding>("ringPadding")
        .field<&MenuFocus::current>("current");
}

void registerSettingsAndLanguage() {
    registerComponent<ControlsScreen>("ControlsScreen")
        .field<&ControlsScreen::dialog>("dialog")
        .field<&ControlsScreen::slotLabels>("slotLabels")
        .field<&ControlsScreen::note>("note")
        .field<&ControlsScreen::focus>("focus")
        .field<&ControlsScreen::normalColor>("normalColor")
        .field<&ControlsScreen::conflictColor>("conflictColor")
        .field<&ControlsScreen::waitingColor>("waitingColor")
        .field<&ControlsScreen::reservedKeys>("reservedKeys")
        .method<&ControlsScreen::ButtonClicked>("ButtonClicked");
    // ButtonClicked takes a setting's name, such as "Vsync"; one that press() does not know
    // changes nothing. The other methods take no argument: the slider handlers read their slider
    // themselves, so both the slider field and its handler must be set up for a change to be
    // stored. mLanguageVersion and mShownFullscreen are private and stay out; ChangeSprite fills
    // them.
    registerComponent<Setting_Screen>("Setting_Screen")
        .field<&Setting_Screen::Sound_btn>("Sound_btn")
        .field<&Setting_Screen::Music_btn>("Music_btn")
        .field<&Setting_Screen::OnSprite>("OnSprite")
        .field<&Setting_Screen::OffSprite>("OffSprite")
        .field<&Setting_Screen::sensitivity_Slider>("sensitivity_Slider")
        .field<&Setting_Screen::sliderVal>("sliderVal")
        .field<&Setting_Screen::Fullscreen_btn>("Fullscreen_btn")
        .field<&Setting_Screen::DynamicResolution_btn>("DynamicResolution_btn")
        .field<&Setting_Screen::renderScale_Slider>("renderScale_Slider")
        .field<&Setting_Screen::renderScaleVal>("renderScaleVal")
        .field<&Setting_Screen::inputMode_Text>("inputMode_Text")
        .field<&Setting_Screen::musicVolume_Slider>("musicVolume_Slider")
        .field<&Setting_Screen::musicVolumeVal>("musicVolumeVal")
        .field<&Setting_Screen::soundVolume_Slider>("soundVolume_Slider")
        .field<&Setting_Screen::soundVolumeVal>("soundVolumeVal")
        .field<&Setting_Screen::Vsync_btn>("Vsync_btn")
        .field<&Setting_Screen::Ghost_btn>("Ghost_btn")
        .method<&Setting_Screen::ButtonClicked>("ButtonClicked")
        .method<&Setting_Screen::GyroSensitivity>("GyroSensitivity")
        .method<&Setting_Screen::RenderScaleChanged>("RenderScaleChanged")
        .method<&Setting_Screen::MusicVolumeChanged>("MusicVolumeChanged")
        .method<&Setting_Screen::SoundVolumeChanged>("SoundVolumeChanged")
        .method<&Setting_Screen::ChangeSprite>("ChangeSprite");
    // ready is there to be read. A value written to it does not last while the button is enabled:
    // if it differs from the facade's answer, the next onUpdate runs show() and puts the answer
    // back. No method is listed, since the button finds its state by polling.
    registerComponent<VideoButton>("VideoButton")
        .field<&VideoButton::caption>("caption")
        .field<&VideoButton::notReadyKey>("notReadyKey")
        .field<&VideoButton::ready>("ready");
}

void registerDailyReward() {
    // The names and numbers are written out by hand, so they do not follow item_Type by
    // themselves. An enumerator added, removed or renumbered in C++ has to be changed here too, or
    // the name goes on standing for its old number. None has 0, the value a zeroed item_Type
    // holds.
    enumeration<item_Type>("item_Type", {{"None", 0},
                                         {"Coins", 1},
                                         {"Cash", 2},
                                         {"Gems", 3},
                                         {"Medikit", 4},
                                         {"Armors", 5},
                                         {"Missiles", 6},
                                         {"AirStrikes", 7}});
    // Take care to keep each string with its own pointer when editing: noraml_Sprite, claim_Sprite
    // and reward_Sprite are easily swapped, and a string paired with the wrong member still
    // compiles.
    record<Get_Daily_Bonus>("Get_Daily_Bonus")
        .field<&Get_Daily_Bonus::selected_Item>("selected_Item")
        .field<&Get_Daily_Bonus::bonus_Quantity>("bonus_Quantity")
        .field<&Get_Daily_Bonus::bonus_Button>("bonus_Button")
        .field<&Get_Daily_Bonus::bonus_day_string>("bonus_day_string")
        .field<&Get_Daily_Bonus::bonus_day_Text>("bonus_day_Text")
        .field<&Get_Daily_Bonus::bonus_amount_Text>("bonus_amount_Text")
        .field<&Get_Daily_Bonus::bonus_Icon>("bonus_Icon")
        .field<&Get_Daily_Bonus::noraml_Sprite>("noraml_Sprite")
        .field<&Get_Daily_Bonus::claim_Sprite>("claim_Sprite")
        .field<&Get_Daily_Bonus::reward_Sprite>("reward_Sprite");
    // Methods without fields: there is nothing to fill in by name. Open_Store is also registered
    // for Mission_SelectionUI, as a separate method of that type.
    registerComponent<NotEnoughCoins>("NotEnoughCoins")
        .method<&NotEnoughCoins::Show>("Show")
        .method<&NotEnoughCoins::OK>("OK")
        .method<&NotEnoughCoins::Open_Store>("Open_Store");
    registerComponent<Daily_Reward>("Daily_Reward")
        .field<&Daily_Reward::Daily_Reward_Button>("Daily_Reward_Button")
        .field<&Daily_Reward::Daily_Bonus_Dialouge>("Daily_Bonus_Dialouge")
        .field<&Daily_Reward::Reward_Dialouge>("Reward_Dialouge")
        .field<&Daily_Reward::Congrats_Reward_Text_Heading>("Congrats_Reward_Text_Heading")
        .field<&Daily_Reward::Congrats_Reward_Text_Description>("Congrats_Reward_Text_Description")
        .field<&Daily_Reward::Failed_Reward_Text_Heading>("Failed_Reward_Text_Heading")
        .field<&Daily_Reward::Failed_Reward_Text_Description>("Failed_Reward_Text_Description")
        .field<&Daily_Reward::Reward_Image>("Reward_Image")
        .field<&Daily_Reward::remaining_Time>("remaining_Time")
        .field<&Daily_Reward::claim_reward_text>("claim_reward_text")
        .field<&Daily_Reward::timer_text>("timer_text")
        .field<&Daily_Reward::ref_Get_Daily_Bonus>("ref_Get_Daily_Bonus")
        .field<&Daily_Reward::cycle_Hours>("cycle_Hours")
        .field<&Daily_Reward::canClaimReward>("canClaimReward")
        .field<&Daily_Reward::isrewardClaimed>("isrewardClaimed")
        .field<&Daily_Reward::isRewardedDialougeActive>("isRewardedDialougeActive")
        .field<&Daily_Reward::button_Clicked_Id>("button_Clicked_Id")
        .method<&Daily_Reward::ButtonId>("ButtonId")
        .method<&Daily_Reward::StartCounter>("StartCounter")
        .method<&Daily_Reward::ButtonClicked>("ButtonClicked");
}

void registerBackground() {
    registerComponent<menuscript>("menuscript")
        .field<&menuscript::barrel>("barrel")
        .field<&menuscript::barrelLifetime>("barrelLifetime");
    registerComponent<MenuPickupRespawn>("MenuPickupRespawn")
        .field<&MenuPickupRespawn::templates>("templates")
        .field<&MenuPickupRespawn::positions>("positions")
        .field<&MenuPickupRespawn::respawnSeconds>("respawnSeconds");
    // show_helpingLoader is the one method registered in this group; the two components before it
    // have fields only.
    registerComponent<UI_helpingHand>("UI_helpingHand")
        .field<&UI_helpingHand::loading_value>("loading_value")
        .field<&UI_helpingHand::helpingHand>("helpingHand")
        .field<&UI_helpingHand::helping_Loader>("helping_Loader")
        .field<&UI_helpingHand::ref_healing>("ref_healing")
        .field<&UI_helpingHand::isFinished>("isFinished")
        .field<&UI_helpingHand::label>("label")
        .method<&UI_helpingHand::show_helpingLoader>("show_helpingLoader");
}

} // namespace

// The one function here visible to other units; the groups above sit in an unnamed namespace. It
// has to run before anything looks up one of these names. Nothing guards against a second call,
// which would go through each registration again. Including a component's header does not register
// it: a new type needs its own statement in one of the groups or here.
void register_frontend_types() {
    registerSelectionTypes();
    // The start-up chain's scene components.
    registerComponent<Splash_settings>("Splash_settings")
        .field<&Splash_settings::ref_audio>("ref_audio")
        .field<&Splash_settings::ref_source>("ref_source")
        .field<&Splash_settings::ref_inmg>("ref_inmg")
        .method<&Splash_settings::loadMainMenu>("loadMainMenu");
    // onStart passes the string "startnextScene" to invoke(), so that string and the name
    // registered here have to stay alike, as with loadMainMenu above. ref_Loading_Sync is left
    // out; startnextScene fills it. Setting canLoad early starts nothing, because onUpdate also
    // waits for that handle to exist.
    registerComponent<loadingScene>("loadingScene")
        .field<&loadingScene::startSceneDelay>("startSceneDelay")
        .field<&loadingScene::next_Scene>("next_Scene")
        .field<&loadingScene::ref_Image>("ref_Image")
        .field<&loadingScene::ref_loadingBarText>("ref_loadingBarText")
        .field<&loadingScene::canLoad>("canLoad")
        .method<&loadingScene::startnextScene>("startnextScene");
    // At its default of 0.8, sweepsPerSecond gives 2 / 0.8 = 2.5 seconds to fill the ring and
    // empty it again; 0 leaves it empty. key names an entry in the strings table, not the text
    // itself, and matters only with a label set.
    registerComponent<LoadingIndicator>("LoadingIndicator")
        .field<&LoadingIndicator::sweepsPerSecond>("sweepsPerSecond")
        .field<&LoadingIndicator::label>("label")
        .field<&LoadingIndicator::key>("key");

    // Each group has to be called from here: one that is defined but not called leaves its types
    // without a registered name.
    registerScreens();
    registerSettingsAndLanguage();
    registerDailyReward();
    registerBackground();
}
