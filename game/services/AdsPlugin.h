// The advertising facade's core: one long-lived component that starts the ad service with
// the player's consent answer, builds every request, keeps one live ad object per ad-unit
// id (banners, interstitials, rewarded videos), reloads interstitials and videos after
// they are shown, tries failed loads again after a growing delay (MediationSettings'
// retry settings: a network that had nothing once is asked again, not left alone for the
// rest of the run), and calls the game back when a rewarded video paid out.
//
// The rewarded-video contract for callers: add your handler to
// AdsPlugin::Instance()->onCompleteRewardedVideo when your screen is enabled and remove it
// when disabled (add/remove by (object, member function)); ask for a video with
// TavixAdsHelperClass::ShowRewardedVideo(). Handlers run on the main thread, from the frame
// loop, after the video closed and only when the player watched it to the end; every
// handler registered at that moment runs once. A handler may add or remove handlers.
#pragma once

#include <engine/ads/ads.h>
#include <engine/core/event.h>
#include <engine/core/ref.h>
#include <engine/scene/component.h>

#include <map>
#include <memory>
#include <string>

class AdsPlugin : public engine::Component {
  public:
    // One ad object per ad-unit id. Entries are replaced only by destroying the old one first.
    static std::map<std::string, std::unique_ptr<engine::ads::BannerView>> _bannerPluginsDict;
    static std::map<std::string, std::unique_ptr<engine::ads::InterstitialAd>> _interstitialPluginsDict;
    static std::map<std::string, std::unique_ptr<engine::ads::RewardedAd>> _rewardedPluginsDict;
    static engine::Ref<AdsPlugin> _instance;

    // Run when a rewarded video that paid out is closed.
    engine::Event<> onCompleteRewardedVideo;
    bool _IsRewardedComplete = false;        // the current rewarded video paid out
    std::string _tempInterId;                // the interstitial last shown
    std::string _tempRewardedId;             // the rewarded video last shown
    bool lastRequestNonPersonalised = false; // the last request asked for "npa" = "1"
    // Read by scripts and screens: the video interstitial and the rewarded video are loaded
    // (refreshed every frame).
    bool interstitialReady = false;
    bool rewardedReady = false;
    // Read by scripts: failed loads in a row of the rewarded video, and the real seconds
    // until it is tried again (0: no try pending) (refreshed every frame).
    int rewardedFailures = 0;
    float rewardedRetryIn = 0;

    // The single instance; when there is none yet, an AdsPlugin found in the scene becomes
    // it (and survives scene changes). Null when there is none at all.
    static AdsPlugin* Instance();

    // Starts the ad service with the player's answer, passes the answer to the mediation
    // partners and loads the first ads. Once per run: a later call (the first scene entered
    // again) only takes the answer for later requests.
    void initiliazePlugin(bool userConsent);
    // The ad service was started this run.
    static bool started();
    // Forgets the start (tests, after engine::ads::shutdown()).
    static void resetStarted();
    // The request of every load (test devices, keyword "game", "npa" from the consent).
    engine::ads::AdRequest CreateAdRequest();
    // The first ads of the run: both interstitials, the smart banner (every other banner
    // hidden) and the rewarded video, in this order.
    void LoadAllAds();

    // ---- banners: created and loaded once per id; later calls only show or hide them
    void requestBannerAd(const std::string& id, engine::ads::AdSize size, engine::ads::AdPosition position);
    void loadBannerAd(const std::string& id, engine::ads::AdSize size, engine::ads::AdPosition position) {
        requestBannerAd(id, size, position);
    }
    // The smart banner with the default size and position.
    void requestBannerAd();
    void loadBannerAd() { requestBannerAd(); }
    void RequestAdaptiveBanner(const std::string& id, engine::ads::AdPosition position);
    void showBannerAd(const std::string& id);
    void ShowBanner(const std::string& id) { showBannerAd(id); }
    void hideBannerAd(const std::string& id);
    void HideBanner(const std::string& id) { hideBannerAd(id); }
    void destroyBannerAd(const std::string& id);
    void destroyBannerAd(); // the smart banner
    void requestRectangleAd(engine::ads::AdPosition position);
    void showRectangleAd();
    void hideRectangleAd();
    void destroyRectangleAd();

    // ---- interstitials
    void LoadInterstitialAd(const std::string& id);
    void showInterstitialAd(const std::string& id, bool shouldShowAfterLoading);
    bool IsInterstialAvailable(const std::string& id);
    void destroyInterstitialAd(const std::string& id);

    // ---- rewarded videos
    void LoadRewardedAd(const std::string& id);
    void ShowRewardedVideo(const std::string& id);
    bool IsRewardedAdAvailable(const std::string& id);
    void destroyRewardedAd(const std::string& id);

    void onCreate() override;
    void onUpdate() override;
    // The instance takes its ad objects with it (at the end of the program).
    void onDestroy() override;

    // ---- SDK events (only the interstitial closed, reward earned and rewarded closed act)
    void HandleBannerLoaded();
    void HandleBannerFailedToLoad(const engine::ads::AdError& error);
    void HandleBannerOpening();
    void HandleBannerClosed();
    void HandleBannerLeftApplication();
    void HandleInterstitialLoaded();
    void HandleInterstitialFailedToLoad(const engine::ads::AdError& error);
    void HandleInterstitialOpening();
    void HandleInterstitialClosed();
    void HandleInterstitialLeftApplication();
    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad(const engine::ads::AdError& error);
    void HandleRewardedAdOpening();
    void HandleRewardedAdFailedToShow(const engine::ads::AdError& error);
    void HandleUserEarnedReward(const engine::ads::Reward& reward);
    void HandleRewardedAdClosed();

  private:
    enum class Placement { Banner, Interstitial, Rewarded };
    // A placement whose last load failed. A load that succeeds forgets it; the public
    // destroy operations forget it too (nothing is tried again for an ad the game dropped).
    struct Retry {
        Placement placement = Placement::Rewarded;
        int failures = 0; // failed loads in a row
        double at = -1;   // the world's real time of the next try; -1: none pending
    };
    std::map<std::string, Retry> mRetries; // by ad-unit id

    void unsubscribe(engine::ads::RewardedAd& ad);
    // Follows the loads of `ad` (banner, interstitial or rewarded) for the retries.
    template <class Ad> void watchLoads(Ad& ad, Placement placement, const std::string& id);
    void loadFailed(Placement placement, const std::string& id, const engine::ads::AdError& error);
    // Starts the tries that are due.
    void retryDue();
    // A banner that failed is made again with its size, position and visibility.
    void reloadBanner(const std::string& id);
};
