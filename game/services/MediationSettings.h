// The advertising facade's settings: the application and ad-unit identifiers of every
// placement, the default banner size and positions, the retries of failed loads, and the
// player's consent answer. Settings of the run (kept in its engine context), read from
// assets/data/ads_settings.json the first time the run needs them (ServiceSettings.h); the
// identifiers are that file's alone (the code has none: without the file no ad loads).
#pragma once

#include <engine/ads/ads.h>

#include <string>

class MediationSettings {
  public:
    std::string applicationId;       // "<publisher>~<application>"
    std::string smartBannerAdUnitId; // ad-unit ids: "<publisher>/<unit>"
    std::string simpleBannerAdUnitId;
    std::string adaptiveBannerAdUnit;
    std::string rectangleAdUnitId;
    std::string rewardedAdUnitId;
    std::string testDeviceId;    // added to every request; empty by default
    std::string videoInterstial; // the interstitial the game shows
    std::string cpInterstial;    // the second interstitial placement
    engine::ads::AdPosition adaptiveBannerAdPosition = engine::ads::AdPosition::Top;
    engine::ads::AdPosition bannerPosition = engine::ads::AdPosition::Top;
    engine::ads::AdSize bannerSize = engine::ads::AdSize::smartBanner();
    // The player agreed to personalised ads (set from the consent answer).
    bool userConsent = false;

    // A load that failed (no fill, network error) is tried again after retryFirstSeconds;
    // each further failure in a row waits retryFactor times longer, at most retryMaxSeconds
    // (real seconds). The "network" block of ads_settings.json: "retryFirstSeconds",
    // "retryFactor", "retryMaxSeconds".
    float retryFirstSeconds = 2;
    float retryFactor = 2;
    float retryMaxSeconds = 60;
    // The wait before the next try after `failures` failed loads in a row (1 or more).
    float retryDelay(int failures) const;

    // The run's settings, the settings files read first (ensureServiceSettings).
    static MediationSettings& current();
};
