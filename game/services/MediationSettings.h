// The advertising facade's static settings: the application and ad-unit identifiers of
// every placement, the default banner size and positions, and the player's consent answer.
// The identifiers ship in assets/data/ads_settings.json (ServiceSettings.h reads it once,
// when the ad component is created); the values below are the same, so a missing file
// changes nothing.
#pragma once

#include <engine/ads/ads.h>

#include <string>

class MediationSettings {
  public:
    static std::string applicationId;       // "<publisher>~<application>"
    static std::string smartBannerAdUnitId; // ad-unit ids: "<publisher>/<unit>"
    static std::string simpleBannerAdUnitId;
    static std::string adaptiveBannerAdUnit;
    static std::string rectangleAdUnitId;
    static std::string rewardedAdUnitId;
    static std::string testDeviceId;    // added to every request; empty by default
    static std::string videoInterstial; // the interstitial the game shows
    static std::string cpInterstial;    // the second interstitial placement
    static engine::ads::AdPosition adaptiveBannerAdPosition;
    static engine::ads::AdPosition bannerPosition;
    static engine::ads::AdSize bannerSize;
    // The player agreed to personalised ads (set from the consent answer).
    static bool userConsent;

    // A load that failed (no fill, network error) is tried again after retryFirstSeconds;
    // each further failure in a row waits retryFactor times longer, at most retryMaxSeconds
    // (real seconds). The "network" block of ads_settings.json: "retryFirstSeconds",
    // "retryFactor", "retryMaxSeconds".
    static float retryFirstSeconds; // 2
    static float retryFactor;       // 2
    static float retryMaxSeconds;   // 60
    // The wait before the next try after `failures` failed loads in a row (1 or more).
    static float retryDelay(int failures);
};
