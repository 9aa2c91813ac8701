// Registers the component and record types of game/services/.
#include "services/register_services.h"

#include "services/AdsPlugin.h"
#include "services/CrossPromotion.h"
#include "services/DemoAdsCaller.h"
#include "services/LevelEndInterstitial.h"
#include "services/MyAdsManager.h"
#include "services/PlimAnalytics.h"
#include "services/PrivacyPolicy.h"
#include "services/QuillaListener.h"
#include "services/UserConsentManager.h"

#include <engine/ads/ads.h>
#include <engine/scene/registration.h>

using engine::registerComponent;

namespace {

// The advertising facade and the components that call it.
void registerAds() {
    // Overloads taking an id are the ones callable by name; the three-argument banner
    // requests are for code.
    registerComponent<AdsPlugin>("AdsPlugin")
        .field<&AdsPlugin::_IsRewardedComplete>("_IsRewardedComplete")
        .field<&AdsPlugin::_tempInterId>("_tempInterId")
        .field<&AdsPlugin::_tempRewardedId>("_tempRewardedId")
        .field<&AdsPlugin::lastRequestNonPersonalised>("lastRequestNonPersonalised")
        .field<&AdsPlugin::interstitialReady>("interstitialReady")
        .field<&AdsPlugin::rewardedReady>("rewardedReady")
        .field<&AdsPlugin::rewardedFailures>("rewardedFailures")
        .field<&AdsPlugin::rewardedRetryIn>("rewardedRetryIn")
        .method<&AdsPlugin::initiliazePlugin>("initiliazePlugin")
        .method<static_cast<void (AdsPlugin::*)()>(&AdsPlugin::requestBannerAd)>("requestBannerAd")
        .method<static_cast<void (AdsPlugin::*)()>(&AdsPlugin::loadBannerAd)>("loadBannerAd")
        .method<&AdsPlugin::showBannerAd>("showBannerAd")
        .method<&AdsPlugin::ShowBanner>("ShowBanner")
        .method<&AdsPlugin::hideBannerAd>("hideBannerAd")
        .method<&AdsPlugin::HideBanner>("HideBanner")
        .method<static_cast<void (AdsPlugin::*)(const std::string&)>(&AdsPlugin::destroyBannerAd)>(
            "destroyBannerAd")
        .method<&AdsPlugin::showRectangleAd>("showRectangleAd")
        .method<&AdsPlugin::hideRectangleAd>("hideRectangleAd")
        .method<&AdsPlugin::destroyRectangleAd>("destroyRectangleAd")
        .method<&AdsPlugin::LoadInterstitialAd>("LoadInterstitialAd")
        .method<&AdsPlugin::destroyInterstitialAd>("destroyInterstitialAd")
        .method<&AdsPlugin::LoadRewardedAd>("LoadRewardedAd")
        .method<&AdsPlugin::ShowRewardedVideo>("ShowRewardedVideo")
        .method<&AdsPlugin::destroyRewardedAd>("destroyRewardedAd");
    // In these lists the member pointer is checked by the compiler but the string beside it is
    // not. Renaming a C++ member breaks the build until its pointer is updated, while a changed
    // string still compiles and only fails for whoever looks up the old name. Keep spellings such
    // as "showInterstial" and "showRectBAnner" exactly as they are.
    registerComponent<MyAdsManager>("MyAdsManager")
        .field<&MyAdsManager::isShowBanner>("isShowBanner")
        .method<&MyAdsManager::showSmartBanner>("showSmartBanner")
        .method<&MyAdsManager::hideSmartBanner>("hideSmartBanner")
        .method<&MyAdsManager::showInterstial>("showInterstial")
        .method<&MyAdsManager::showRectBAnner>("showRectBAnner")
        .method<&MyAdsManager::hideRectBAnner>("hideRectBAnner")
        .method<&MyAdsManager::LoadRect>("LoadRect");
    // One method is published under a name that callers could confuse with a similar one:
    // "HideAllBanners" belongs to this component, whereas the static helper's method is
    // HideAllBannerAds and is not registered in this file.
    registerComponent<DemoAdsCaller>("DemoAdsCaller")
        .field<&DemoAdsCaller::status>("status")
        .method<&DemoAdsCaller::ShowAdaptiveBanner>("ShowAdaptiveBanner")
        .method<&DemoAdsCaller::HideAllBanners>("HideAllBanners")
        .method<&DemoAdsCaller::SetStatus>("SetStatus");
}

// Analytics: the facade and the listener that reports screens and buttons.
void registerAnalytics() {
    // The cast selects the LogEvent that takes a single std::string by value, because a bare
    // member name cannot tell overloads apart. If that parameter type changes, the cast has to
    // change with it or the line no longer compiles. Other overloads stay reachable from C++ but
    // get no name here.
    registerComponent<PlimAnalytics>("PlimAnalytics")
        .field<&PlimAnalytics::dependencyStatus>("dependencyStatus")
        .field<&PlimAnalytics::quillaInitialized>("quillaInitialized")
        .field<&PlimAnalytics::IsLogEnabled>("IsLogEnabled")
        .method<static_cast<void (PlimAnalytics::*)(std::string)>(&PlimAnalytics::LogEvent)>("LogEvent")
        .method<&PlimAnalytics::AnalyticsLogin>("AnalyticsLogin")
        .method<&PlimAnalytics::AnalyticsProgress>("AnalyticsProgress")
        .method<&PlimAnalytics::AnalyticsScore>("AnalyticsScore")
        .method<&PlimAnalytics::AnalyticsGroupJoin>("AnalyticsGroupJoin")
        .method<&PlimAnalytics::AnalyticsLevelUp>("AnalyticsLevelUp")
        .method<&PlimAnalytics::ResetAnalyticsData>("ResetAnalyticsData")
        .method<&PlimAnalytics::DebugLog>("DebugLog");
    // Each screen or button event has its own entry, mostly in opened and closed pairs. The names
    // follow two patterns, as in MenuScreenOpen and Exit_Panel_Opened, so copy a name from this
    // list instead of deriving it from a neighbour. The choices differ between panels too: the
    // exit panel has Yes and No, the revive and double reward panels have Yes and Timeup, and the
    // rating panel has Yes and Cancel. A handler added to the class needs its own line here to get
    // a name.
    registerComponent<QuillaListener>("QuillaListener")
        .field<&QuillaListener::dependencyStatus>("dependencyStatus")
        .field<&QuillaListener::InitSuccessful>("InitSuccessful")
        .field<&QuillaListener::wonLevel>("wonLevel")
        .method<&QuillaListener::UserConsent_Panel_Opened>("UserConsent_Panel_Opened")
        .method<&QuillaListener::UserConsent_Panel_Closed>("UserConsent_Panel_Closed")
        .method<&QuillaListener::UserConsentYes_BtnClick>("UserConsentYes_BtnClick")
        .method<&QuillaListener::UserConsentNo_BtnClick>("UserConsentNo_BtnClick")
        .method<&QuillaListener::MenuScreenOpen>("MenuScreenOpen")
        .method<&QuillaListener::MenuScreenClose>("MenuScreenClose")
        .method<&QuillaListener::MoreApps_BtnClick>("MoreApps_BtnClick")
        .method<&QuillaListener::RateUs_BtnClick>("RateUs_BtnClick")
        .method<&QuillaListener::PrivacyBtnClick>("PrivacyBtnClick")
        .method<&QuillaListener::Exit_Panel_Opened>("Exit_Panel_Opened")
        .method<&QuillaListener::Exit_Panel_Closed>("Exit_Panel_Closed")
        .method<&QuillaListener::Exit_Panel_Yes_BtnClick>("Exit_Panel_Yes_BtnClick")
        .method<&QuillaListener::Exit_Panel_No_BtnClick>("Exit_Panel_No_BtnClick")
        .method<&QuillaListener::TruckSelectionOpen>("TruckSelectionOpen")
        .method<&QuillaListener::TruckSelectionClose>("TruckSelectionClose")
        .method<&QuillaListener::TrainSelectionOpen>("TrainSelectionOpen")
        .method<&QuillaListener::TrainSelectionClose>("TrainSelectionClose")
        .method<&QuillaListener::HeliSelectionOpen>("HeliSelectionOpen")
        .method<&QuillaListener::HeliSelectionClose>("HeliSelectionClose")
        .method<&QuillaListener::RoboSelectionOpen>("RoboSelectionOpen")
        .method<&QuillaListener::RoboSelectionClose>("RoboSelectionClose")
        .method<&QuillaListener::LevelSelectionOpen>("LevelSelectionOpen")
        .method<&QuillaListener::LevelSelectionClose>("LevelSelectionClose")
        .method<&QuillaListener::ShopSceenOpen>("ShopSceenOpen")
        .method<&QuillaListener::ShopSceenClose>("ShopSceenClose")
        .method<&QuillaListener::GamePlayLoading_Screen_Opened>("GamePlayLoading_Screen_Opened")
        .method<&QuillaListener::GamePlayLoading_Screen_Closed>("GamePlayLoading_Screen_Closed")
        .method<&QuillaListener::GamePlay_Scene_Opened>("GamePlay_Scene_Opened")
        .method<&QuillaListener::GamePlay_Scene_Closed>("GamePlay_Scene_Closed")
        .method<&QuillaListener::Gameplay_Pause_BtnClick>("Gameplay_Pause_BtnClick")
        .method<&QuillaListener::Pause_Panel_Opened>("Pause_Panel_Opened")
        .method<&QuillaListener::Pause_Panel_Closed>("Pause_Panel_Closed")
        .method<&QuillaListener::LevelComplete_Panel_Opened>("LevelComplete_Panel_Opened")
        .method<&QuillaListener::LevelComplete_Panel_Closed>("LevelComplete_Panel_Closed")
        .method<&QuillaListener::LevelFailed_Panel_Opened>("LevelFailed_Panel_Opened")
        .method<&QuillaListener::LevelFailed_Panel_Closed>("LevelFailed_Panel_Closed")
        .method<&QuillaListener::Revive_Panel_Opened>("Revive_Panel_Opened")
        .method<&QuillaListener::Revive_Panel_Closed>("Revive_Panel_Closed")
        .method<&QuillaListener::Revive_Panel_Yes_BtnClick>("Revive_Panel_Yes_BtnClick")
        .method<&QuillaListener::Revive_Panel_Timeup>("Revive_Panel_Timeup")
        .method<&QuillaListener::DoubleReward_Panel_Opened>("DoubleReward_Panel_Opened")
        .method<&QuillaListener::DoubleReward_Panel_Closed>("DoubleReward_Panel_Closed")
        .method<&QuillaListener::DoubleReward_Panel_Yes_BtnClick>("DoubleReward_Panel_Yes_BtnClick")
        .method<&QuillaListener::DoubleReward_Panel_Timeup>("DoubleReward_Panel_Timeup")
        .method<&QuillaListener::RateUs_Panel_Opened>("RateUs_Panel_Opened")
        .method<&QuillaListener::RateUs_Panel_Closed>("RateUs_Panel_Closed")
        .method<&QuillaListener::RateUs_Panel_Yes_BtnClick>("RateUs_Panel_Yes_BtnClick")
        .method<&QuillaListener::RateUs_Panel_Cancel_BtnClick>("RateUs_Panel_Cancel_BtnClick");
}

// The consent question and the level-end interstitial.
void registerConsentAndInterstitials() {
    // LoadNextScene and Loading are listed for the timed calls: onStart and answer invoke the
    // first by name, and the first invokes the second. Renaming either string means changing those
    // invoke calls too, or the first scene no longer moves on. The four object references are
    // tested before use in the component. The helpers answer and inFirstScene are private, so they
    // cannot be named from here.
    registerComponent<UserConsentManager>("UserConsentManager")
        .field<&UserConsentManager::TermsPanel>("TermsPanel")
        .field<&UserConsentManager::PrivacyButton>("PrivacyButton")
        .field<&UserConsentManager::Background>("Background")
        .field<&UserConsentManager::PolicyPanel>("PolicyPanel")
        .method<&UserConsentManager::OnClickYes>("OnClickYes")
        .method<&UserConsentManager::OnClickNo>("OnClickNo")
        .method<&UserConsentManager::ShowTermsPanel>("ShowTermsPanel")
        .method<&UserConsentManager::OpenPrivacyPolicy>("OpenPrivacyPolicy")
        .method<&UserConsentManager::LoadNextScene>("LoadNextScene")
        .method<&UserConsentManager::Loading>("Loading");
    // Fields only: its settings can be filled in by name, but no method of it can be called by
    // name through this table.
    registerComponent<LevelEndInterstitial>("LevelEndInterstitial")
        .field<&LevelEndInterstitial::everyLevels>("everyLevels")
        .field<&LevelEndInterstitial::delaySeconds>("delaySeconds")
        .field<&LevelEndInterstitial::buttons>("buttons")
        .field<&LevelEndInterstitial::buttonsGraceSeconds>("buttonsGraceSeconds");
}

// Cross-promotion, outside links and the privacy policy.
void registerCrossPromotion() {
    // A plain record, not a component, so it goes through engine::reflect::record and has fields
    // but no methods. A new member of the struct needs a line here before it can be reached by
    // name.
    engine::reflect::record<HyperLinkDetails>("HyperLinkDetails")
        .field<&HyperLinkDetails::hyperlinkName>("hyperlinkName")
        .field<&HyperLinkDetails::hyperlinkURL>("hyperlinkURL");
    // The names img, target and url appear again under ExampleClass below. The two lists are
    // independent, each bound to members of its own class, so a change to one does not reach the
    // other.
    registerComponent<WebTextFileChecker>("WebTextFileChecker")
        .field<&WebTextFileChecker::img>("img")
        .field<&WebTextFileChecker::target>("target")
        .field<&WebTextFileChecker::url>("url")
        .field<&WebTextFileChecker::callLink>("callLink")
        .field<&WebTextFileChecker::bannerDelay>("bannerDelay")
        .method<&WebTextFileChecker::bannerStep>("bannerStep")
        .method<&WebTextFileChecker::OpenRealLink>("OpenRealLink")
        .method<&WebTextFileChecker::GoToLink>("GoToLink");
    // No methods are published for this one. The flag downloadDone is listed beside the inputs, so
    // it can be reached by name just as they can.
    registerComponent<ExampleClass>("ExampleClass")
        .field<&ExampleClass::img>("img")
        .field<&ExampleClass::target>("target")
        .field<&ExampleClass::url>("url")
        .field<&ExampleClass::downloadDone>("downloadDone");
    registerComponent<LinkButton>("LinkButton").field<&LinkButton::links>("links");
    // UserConsentManager::OpenPrivacyPolicy only switches its policy panel on and has no
    // counterpart that switches it off. Close is the one method this component offers by name.
    registerComponent<PrivacyPolicy>("PrivacyPolicy")
        .field<&PrivacyPolicy::body>("body")
        .method<&PrivacyPolicy::Close>("Close");
    // OnHrefClick is the only entry point by name. The field hyperLinkDetails starts with a
    // lower-case letter and the record type HyperLinkDetails with a capital, and both strings must
    // keep that difference.
    registerComponent<HrefManager>("HrefManager")
        .field<&HrefManager::hyperLinkDetails>("hyperLinkDetails")
        .method<&HrefManager::OnHrefClick>("OnHrefClick");
}

} // namespace

// The sole way into the helpers above, which have internal linkage: a new group of registrations
// takes effect only once it is called from here. A type added to an existing group needs no change
// in this function.
void register_services_types() {
    // The engine's own ad types go in first, ahead of the game components built on that ad
    // interface.
    engine::ads::registerAdsTypes();
    // In the AdsPlugin list the casts bind "requestBannerAd" and "loadBannerAd" to the overloads
    // without parameters, and "destroyBannerAd" to the one taking an id string. A call by name to
    // requestBannerAd is therefore not the three-argument request that
    // TavixAdsHelperClass::LoadBanner makes.
    registerAds();
    registerAnalytics();
    // Consent and the level-end interstitial share a group but not a dependency: neither list
    // refers to the other type.
    registerConsentAndInterstitials();
    registerCrossPromotion();
}
