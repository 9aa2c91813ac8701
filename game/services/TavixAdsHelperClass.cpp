/*
 * Turns named ad operations into AdsPlugin calls, filling in the unit ids from
 * MediationSettings::current(). No ad state is kept here: the plugin and the ids are looked up at
 * the time of the call, so a changed setting counts from the next call on. The banner loaders and
 * ShowBanner first go through HideAllBannerAds, which fans out to the four single hide methods.
 * Interstitials and the rewarded video leave the banners as they are.
 */
#include "services/TavixAdsHelperClass.h"

#include "services/AdsPlugin.h"
#include "services/MediationSettings.h"

using engine::ads::AdPosition;
using engine::ads::AdSize;

void TavixAdsHelperClass::LoadAllAds() {
    if (AdsPlugin* p = AdsPlugin::Instance()) p->LoadAllAds();
}

void TavixAdsHelperClass::LoadSmartBanner() {
    HideAllBannerAds();
    LoadBanner(MediationSettings::current().smartBannerAdUnitId, AdSize::smartBanner(), AdPosition::Top);
}

void TavixAdsHelperClass::LoadSimpleBanner() {
    HideAllBannerAds();
    LoadBanner(MediationSettings::current().simpleBannerAdUnitId, AdSize::banner(), AdPosition::Top);
}

void TavixAdsHelperClass::LoadAdpativeBanner() {
    HideAllBannerAds();
    if (AdsPlugin* p = AdsPlugin::Instance())
        p->RequestAdaptiveBanner(MediationSettings::current().adaptiveBannerAdUnit,
                                 MediationSettings::current().adaptiveBannerAdPosition);
}

// Unlike the other banner loaders this hides nothing first, so a banner already on screen stays
// there while the rectangle is requested.
void TavixAdsHelperClass::LoadRectBanner() {
    if (AdsPlugin* p = AdsPlugin::Instance()) p->requestRectangleAd(AdPosition::BottomRight);
}

void TavixAdsHelperClass::LoadBanner(const std::string& bannerAdUnit, AdSize adSize, AdPosition position) {
    // The smart and simple loaders have already hidden the banners by now. The call is repeated
    // for callers that come here directly with their own unit id.
    HideAllBannerAds();
    if (AdsPlugin* p = AdsPlugin::Instance()) p->requestBannerAd(bannerAdUnit, adSize, position);
}

void TavixAdsHelperClass::LoadRewardedVideo() {
    if (AdsPlugin* p = AdsPlugin::Instance())
        p->LoadRewardedAd(MediationSettings::current().rewardedAdUnitId);
}

void TavixAdsHelperClass::ShowSmartBanner() {
    ShowBanner(MediationSettings::current().smartBannerAdUnitId);
}
void TavixAdsHelperClass::ShowSimpleBanner() {
    ShowBanner(MediationSettings::current().simpleBannerAdUnitId);
}
void TavixAdsHelperClass::ShowAdaptiveBanner() {
    ShowBanner(MediationSettings::current().adaptiveBannerAdUnit);
}

void TavixAdsHelperClass::ShowBanner(const std::string& bannerAdUnit) {
    HideAllBannerAds();
    if (AdsPlugin* p = AdsPlugin::Instance()) p->showBannerAd(bannerAdUnit);
}

void TavixAdsHelperClass::ShowRectBanner() {
    if (AdsPlugin* p = AdsPlugin::Instance()) p->showRectangleAd();
}

// The rectangle is hidden too, so order matters when both are wanted: ShowBanner followed by
// ShowRectBanner leaves both up, while the reverse order leaves only the banner.
void TavixAdsHelperClass::HideAllBannerAds() {
    HideRectangleAd();
    HideAdaptiveBanner();
    HideSimpleBanner();
    HideSmartBanner();
}

void TavixAdsHelperClass::HideRectangleAd() {
    if (AdsPlugin* p = AdsPlugin::Instance()) p->hideRectangleAd();
}
void TavixAdsHelperClass::HideAdaptiveBanner() {
    HideBanner(MediationSettings::current().adaptiveBannerAdUnit);
}
void TavixAdsHelperClass::HideSimpleBanner() {
    HideBanner(MediationSettings::current().simpleBannerAdUnitId);
}
void TavixAdsHelperClass::HideSmartBanner() {
    HideBanner(MediationSettings::current().smartBannerAdUnitId);
}

void TavixAdsHelperClass::HideBanner(const std::string& adUnit) {
    if (AdsPlugin* p = AdsPlugin::Instance()) p->hideBannerAd(adUnit);
}

void TavixAdsHelperClass::ShowVideoAd() {
    if (AdsPlugin* p = AdsPlugin::Instance())
        p->showInterstitialAd(MediationSettings::current().videoInterstial, false);
}

void TavixAdsHelperClass::ShowCpAd() {
    if (AdsPlugin* p = AdsPlugin::Instance())
        p->showInterstitialAd(MediationSettings::current().cpInterstial, false);
}

bool TavixAdsHelperClass::IsRewardedAvailable() {
    // Without a plugin the answer is false, the same as when no video is ready.
    AdsPlugin* p = AdsPlugin::Instance();
    return p && p->IsRewardedAdAvailable(MediationSettings::current().rewardedAdUnitId);
}

void TavixAdsHelperClass::ShowRewardedVideo(std::function<void()> action) {
    AdsPlugin* p = AdsPlugin::Instance();
    // Leaving here drops the action as well: it is not kept for a plugin that appears later.
    if (!p) return;
    // Actions are never removed; they share one identity.
    static const char kActionOwner = 0;
    // Added before the show call, so the action is already registered when this video completes.
    // An empty function is skipped, because invoking one would throw std::bad_function_call.
    if (action) p->onCompleteRewardedVideo.add(&kActionOwner, std::move(action));
    p->ShowRewardedVideo(MediationSettings::current().rewardedAdUnitId);
}
