// The interface the rest of the game uses for advertising: one operation per placement
// and action. Each forwards to AdsPlugin::Instance() and does nothing while there is none.
// Only one banner is shown at a time (showing one hides the others), except the rectangle.
#pragma once

#include <engine/ads/ads.h>

#include <functional>
#include <string>

class TavixAdsHelperClass {
  public:
    // Both interstitials, the smart banner and the rewarded video, in this order.
    static void LoadAllAds();
    static void LoadSmartBanner();
    static void LoadSimpleBanner();
    static void LoadAdpativeBanner();
    // The medium rectangle at the bottom right.
    static void LoadRectBanner();
    static void LoadBanner(const std::string& bannerAdUnit, engine::ads::AdSize adSize,
                           engine::ads::AdPosition position);
    static void LoadRewardedVideo();

    static void ShowSmartBanner();
    static void ShowSimpleBanner();
    static void ShowAdaptiveBanner();
    // Hides every banner, then shows this one.
    static void ShowBanner(const std::string& bannerAdUnit);
    // Shows the rectangle without hiding the others.
    static void ShowRectBanner();

    static void HideAllBannerAds();
    static void HideRectangleAd();
    static void HideAdaptiveBanner();
    static void HideSimpleBanner();
    static void HideSmartBanner();
    static void HideBanner(const std::string& adUnit);

    // The video interstitial (never shown later if it is still loading).
    static void ShowVideoAd();
    static void ShowCpAd();
    static bool IsRewardedAvailable();
    // Shows the rewarded video. A given `action` is appended to onCompleteRewardedVideo for
    // good: it runs after this and every later video that pays out. Screens that grant a
    // reward register their handler themselves and pass no action.
    static void ShowRewardedVideo(std::function<void()> action = {});
};
