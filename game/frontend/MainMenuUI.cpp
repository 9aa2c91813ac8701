/*
 * Runs the main menu's buttons, the top bar with its coin balance, and the exit dialog. A tap
 * plays the click at once, then starts a routine that waits out the button press before acting on
 * the button's name. The menu and the top bar register themselves with the game controller in
 * onCreate and find each other there, checking for null since either may be absent. The save data
 * hangs on the top bar, where the menu reaches it to pay and save coins. Showing and hiding the
 * menu also flips the bar's Exit and Back buttons.
 */
#include "frontend/MainMenuUI.h"

#include "common/ButtonPress.h"
#include "common/Links.h"
#include "common/Strings.h"
#include "core/Game_Controller.h"
#include "core/SelectorData.h"
#include "frontend/UIScreens.h"
#include "garage/GarageHooks.h"
#include "services/AdsPlugin.h"
#include "services/TavixAdsHelperClass.h"

#include <engine/core/log.h>
#include <engine/os/os.h>
#include <engine/store/prefs.h>

#include <limits>

namespace {

// Null while no top bar is registered or its data is unset, so callers check before they read or
// save.
SelectorData* topBarData() {
    TopBarUI* bar = Game_Controller::Instance()->ref_TopBarUI.get();
    return bar ? bar->data : nullptr;
}

void setActive(const engine::Ref<engine::GameObject>& o, bool active) {
    if (o) o->setActive(active);
}

std::string coinsText(int coins) {
    return std::to_string(coins);
}

} // namespace

// ---------------------------------------------------------------- MainMenuUI

void MainMenuUI::onCreate() {
    Game_Controller::Instance()->ref_MainMenuUI = this;
    if (engine::prefs().getInt("ShowDailyReward", 0) > 0) return;
    // The first run opens the daily reward by itself, once.
    setActive(Daily_Panel, true);
    // Any value above 0 makes later runs return early, before the panel is touched.
    engine::prefs().setInt("ShowDailyReward", 1);
    startRoutine(saveSoon());
}

// The data is looked up after the wait, not before, so a top bar that registers later than this
// menu's onCreate is still found. With no data by then, nothing is saved.
engine::Routine MainMenuUI::saveSoon() {
    co_await engine::seconds(0.5f);
    if (SelectorData* d = topBarData()) d->SetData();
}

void MainMenuUI::onStart() {
    setActive(SettingDialouge, false);
    setActive(ExitDialouge, false);
    if (Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get())
        s->Play_backGroundMusic();
}

// The reward handler is added here and removed in onDisable, so the menu listens for finished
// videos only while it is enabled.
void MainMenuUI::onEnable() {
    if (AdsPlugin* ads = AdsPlugin::Instance())
        ads->onCompleteRewardedVideo.add(this, &MainMenuUI::AddReward2);
    // ChangeButton is a plain toggle, so it must run once per hide and once per return. The flag
    // skips it on the first showing, when no hide has swapped the buttons yet.
    if (enable) {
        if (TopBarUI* bar = Game_Controller::Instance()->ref_TopBarUI.get()) bar->ChangeButton();
        enable = false;
    }
    // Coming back to the menu ends the play flow, which the garage reads through its isPlayPressed
    // hook.
    isplaypressed = false;
    setActive(Language_Pannel, false);
    strings::reloadLanguage();
    TavixAdsHelperClass::ShowSmartBanner();
}

void MainMenuUI::onDisable() {
    if (AdsPlugin* ads = AdsPlugin::Instance())
        ads->onCompleteRewardedVideo.remove(this, &MainMenuUI::AddReward2);
    TavixAdsHelperClass::HideSmartBanner();
    if (TopBarUI* bar = Game_Controller::Instance()->ref_TopBarUI.get()) bar->ChangeButton();
    enable = true;
}

void MainMenuUI::ButtonClicked(std::string name) {
    // The top bar's Exit forwards here after playing its own click.
    if (name != "Exit") playButtonClick();
    startRoutine(press(std::move(name)));
}

// The name is taken by value because the routine outlives the caller's string while it waits. A
// name without a branch does nothing.
engine::Routine MainMenuUI::press(std::string name) {
    co_await buttonPressWait();
    if (name == "Play")
        ActionHandler::setUIScreen(Screen::Levels);
    else if (name == "Setting")
        setActive(SettingDialouge, true);
    else if (name == "Exit")
        setActive(ExitDialouge, true);
    else if (name == "Daily_Reward")
        setActive(Daily_Panel, true);
    else if (name == "Language")
        ActionHandler::setUIScreen(Screen::Language);
    else if (name == "RateUs")
        links::open(links::rate());
    else if (name == "MoreApps")
        links::open(links::moreGames());
    else if (name == "Privacy") {
        // The policy ships with the game; the online copy is a link on its panel.
        if (PolicyPanel)
            PolicyPanel->setActive(true);
        else
            links::open(links::privacy());
    }
}

// Nothing is paid here: the coins come from AddReward2 when the ads plugin reports the video
// complete.
void MainMenuUI::ShowRewardedVideo() {
    playButtonClick();
    TavixAdsHelperClass::ShowRewardedVideo();
}

void MainMenuUI::AddReward2() {
    SelectorData* d = topBarData();
    if (!d) return;
    // Coins never wrap past the largest balance.
    int coins = d->Save.Coins;
    // The test subtracts from the limit because adding first could overflow. With a reward of 500
    // the threshold is 2147483147: a balance of 2147483200 is set to 2147483647, while 1000
    // becomes 1500.
    d->Save.Coins = coins > std::numeric_limits<int>::max() - videoReward ? std::numeric_limits<int>::max()
                                                                          : coins + videoReward;
    d->SetData();
    if (TopBarUI* bar = Game_Controller::Instance()->ref_TopBarUI.get())
        if (bar->Gold_text) bar->Gold_text->text = coinsText(d->Save.Coins);
    if (Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get())
        s->PlayDailyRewardSound();
}

// ---------------------------------------------------------------- TopBarUI

void TopBarUI::onCreate() {
    Game_Controller::Instance()->ref_TopBarUI = this;
}

void TopBarUI::onStart() {
    UpdateTopbar();
}

// The hooks capture nothing and look their component up at each call, so they follow whichever one
// is registered then. Without one, isPlayPressed answers false and the back and camera hooks do
// nothing. Calling this again just sets the same hooks anew.
void connectGarageToFrontEnd() {
    garage::FrontEndHooks& h = garage::frontEnd();
    h.isPlayPressed = [] {
        MainMenuUI* menu = Game_Controller::Instance()->ref_MainMenuUI.get();
        return menu && menu->isplaypressed;
    };
    h.backPressed = [] {
        if (UIScreens* s = Game_Controller::Instance()->ref_UIScreens.get()) s->BackPressed();
    };
    h.showModelCam = [](bool shown) {
        if (TopBarUI* bar = Game_Controller::Instance()->ref_TopBarUI.get())
            if (bar->modelcam) bar->modelcam->setActive(shown);
    };
    h.setScreen = [](Screen screen) { ActionHandler::setUIScreen(screen); };
}

// The coin text is refreshed here as well as on the update event, since changes made while the bar
// was disabled did not reach it.
void TopBarUI::onEnable() {
    connectGarageToFrontEnd();
    UpdateTopbar();
    ActionHandler::ref_UpdateUI().add(this, &TopBarUI::UpdateTopbar);
    ActionHandler::ref_LevelStarting().add(this, &TopBarUI::ShowLoading);
}

void TopBarUI::onDisable() {
    ActionHandler::ref_UpdateUI().remove(this, &TopBarUI::UpdateTopbar);
    ActionHandler::ref_LevelStarting().remove(this, &TopBarUI::ShowLoading);
}

void TopBarUI::ShowLoading() {
    if (modelcam) modelcam->setActive(true);
    if (loadingScreen) loadingScreen->setActive(true);
}

void TopBarUI::UpdateTopbar() {
    if (data && Gold_text) Gold_text->text = coinsText(data->Save.Coins);
}

// Back takes the state Exit had before the call, so exactly one of the two shows afterwards, even
// if both showed before. If either is missing, neither changes.
void TopBarUI::ChangeButton() {
    if (!ExitButton || !BackButton) return;
    bool exitShown = ExitButton->activeSelf();
    ExitButton->setActive(!exitShown);
    BackButton->setActive(exitShown);
}

void TopBarUI::ButtonClicked(std::string name) {
    playButtonClick();
    startRoutine(press(std::move(name)));
}

engine::Routine TopBarUI::press(std::string name) {
    co_await buttonPressWait();
    Game_Controller* gc = Game_Controller::Instance();
    UIScreens* screens = gc->ref_UIScreens.get();
    if (name == "Back") {
        const size_t afterBrowser = size_t(screenNumber(Screen::AfterCarBrowser));
        // An open after-browser screen takes the Back press for itself: it closes and the screen
        // stack stays where it is. The size is tested before the index is used.
        if (screens && screens->ref_screens.size() > afterBrowser && screens->ref_screens[afterBrowser] &&
            screens->ref_screens[afterBrowser]->activeSelf()) {
            screens->ref_screens[afterBrowser]->setActive(false);
            co_return;
        }
        if (screens) screens->BackPressed();
        if (gc->ref_MainMenuUI && modelcam) modelcam->setActive(true);
    } else if (name == "Store") {
        if (!screens || screens->current_Screen == screenNumber(Screen::Garage)) co_return;
        // Cleared before the switch, so the garage opened from the store button does not count as
        // part of the play flow.
        if (MainMenuUI* menu = gc->ref_MainMenuUI.get()) menu->isplaypressed = false;
        screens->setScreen(screenNumber(Screen::Garage));
        if (modelcam) modelcam->setActive(false);
    } else if (name == "Exit") {
        // The menu's own routine waits out a second button press before the dialog shows.
        if (MainMenuUI* menu = gc->ref_MainMenuUI.get()) menu->ButtonClicked("Exit");
    } else if (name == "MoreApps") {
        links::open(links::moreGames());
    } else if (name == "RateUs") {
        links::open(links::rate());
    }
}

// ---------------------------------------------------------------- Exit_Screen

void Exit_Screen::onStart() {
    // An entry without an image or a sprite name keeps the picture it has.
    for (Hot_Game& g : ref_Hot_Games)
        if (g.game_Image && !g.game_Sprite.empty()) g.game_Image->sprite = g.game_Sprite;
}

void Exit_Screen::ButtonClicked(int Id) {
    playButtonClick();
    startRoutine(openGame(Id));
}

engine::Routine Exit_Screen::openGame(int id) {
    co_await buttonPressWait();
    // Ids count from 0: with three games, 0 to 2 pass, while 3 or -1 is logged and opens nothing.
    if (id < 0 || size_t(id) >= ref_Hot_Games.size()) {
        engine::log::warn("Exit_Screen: no other game {}", id);
        co_return;
    }
    const std::string& link = ref_Hot_Games[size_t(id)].game_Link;
    // The link is tried as a cross-promotion key first; when the lookup gives null, the text
    // itself is opened as the address.
    if (const std::string* url = links::crossPromotion(link))
        links::open(*url);
    else
        links::open(link);
}

void Exit_Screen::BaiscButton(std::string name) {
    playButtonClick();
    startRoutine(press(std::move(name)));
}

engine::Routine Exit_Screen::press(std::string name) {
    co_await buttonPressWait();
    if (name == "YES")
        engine::os::quit();
    else if (name == "NO")
        gameObject().setActive(false);
}
