// The advertising service: an in-process, simulated ad network with the shape of a mobile
// advertising SDK. There is no ad network on a desktop, so this one serves its own
// placeholder creatives; everything a game sees (initialisation, consent for mediation
// partners, requests, banners, interstitials, rewarded videos and their events) behaves
// as a real SDK does, so game code written against it ports unchanged.
//
//   engine::ads::initialize(world);                       // once, after the consent answer
//   auto ad = std::make_unique<engine::ads::RewardedAd>("1234567890123456/2233445566");
//   ad->onUserEarnedReward.add(this, &Shop::earned);
//   ad->loadAd(engine::ads::AdRequest::Builder().addKeyword("game").build());
//   ...                                                    // a frame or so later: onAdLoaded
//   if (ad->isLoaded()) ad->show();
//
// Sections: sizes and positions - requests and errors - ad objects - the service. The
// implementation: ad_objects.cpp, service.cpp (the frame loop) and overlays.cpp (what is drawn).
//
// Threading and events. Everything is main-thread only. No event is ever raised from
// inside a call of this API: calls queue their events, and the service raises them from
// the frame loop of the world it was initialised with (after the components' late update),
// in the order they happened. Events queued while events are being raised wait for the
// next frame. A handler may call anything here, including destroying the very ad object
// whose event it is handling (its remaining events are then dropped; other handlers of
// the event being raised still run).
//
// Event order, as a real SDK gives it:
//   load:            onAdLoaded | onAdFailedToLoad            (after settings().loadSeconds)
//   interstitial:    onAdOpening → [onAdLeavingApplication] → onAdClosed
//   rewarded, watched to the end:  onAdOpening → onUserEarnedReward → onAdClosed
//   rewarded, closed early:        onAdOpening → onAdClosed
//   rewarded, shown when not ready: onAdFailedToShow
//
// Time is real (unscaled) time of the world, so ads run while the game is paused
// (time scale 0) and headless runs play them in simulated real time, frame by frame.
//
// What the player sees. A full-screen ad covers the screen with a UI overlay (a root
// object "Advertisement" with a Canvas above every other canvas, made with the UI
// toolkit): the word "Advertisement", a placeholder creative, a progress bar and a
// countdown; taps on an interstitial's creative count from 0.5 s after it opens (a tap
// meant for the screen it came up over is swallowed). A rewarded video shows "Reward in N s" and a Skip
// button (closing early earns nothing); once watched to the end it shows "Reward earned" and a Close button,
// and closes by itself shortly after. An interstitial counts down "Closes in N s", offers its Close button
// after settings().interstitialCloseAfterSeconds and closes by itself at the end. A visible, loaded banner is
// a small strip ("Ad Banner N") at its position. The overlay objects exist in headless runs too (nothing is
// drawn); they survive scene loads.
#pragma once

#include <engine/core/event.h>
#include <engine/scene/component.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace engine::ads {

// ---------------------------------------------------------------- sizes and positions

// The seven standard screen positions of a banner.
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

// A banner's size in density-independent units; one unit is one canvas unit of the UI
// toolkit's 1280x720 reference canvas. kFullWidth spans the screen.
struct AdSize {
    static constexpr int kFullWidth = -1;
    int width = 320;
    int height = 50;
    bool operator==(const AdSize&) const = default;

    // The standard banner, 320x50.
    static AdSize banner() { return {320, 50}; }
    // Full screen width, 50 high (drawn at most 728 wide, centred, as on wide screens).
    static AdSize smartBanner() { return {kFullWidth, 50}; }
    // The medium rectangle, 300x250.
    static AdSize mediumRectangle() { return {300, 250}; }
    // The anchored adaptive size for a landscape screen `width` units wide (kFullWidth:
    // screenWidth()): that width, and a height of width/15 held within 50..90.
    static AdSize landscapeAnchoredAdaptive(int width);
};

// Width of the screen in the units of AdSize (the reference canvas width unless the
// platform sets it).
int screenWidth();
void setScreenWidth(int width);

// ---------------------------------------------------------------- requests and errors

// What a load asks for: test devices, keywords and extras (the extra "npa" = "1" asks for
// non-personalised ads). Built with AdRequest::Builder.
class AdRequest {
  public:
    // The test device id that stands for any simulator or emulator.
    static constexpr const char* kSimulatorDevice = "SIMULATOR";

    class Builder {
      public:
        Builder& addTestDevice(std::string deviceId);
        Builder& addKeyword(std::string keyword);
        // A later value for the same key replaces the earlier one.
        Builder& addExtra(std::string key, std::string value);
        AdRequest build() const;

      private:
        std::vector<std::string> mTestDevices;
        std::vector<std::string> mKeywords;
        std::map<std::string, std::string> mExtras;
    };

    const std::vector<std::string>& testDevices() const { return mTestDevices; }
    const std::vector<std::string>& keywords() const { return mKeywords; }
    const std::map<std::string, std::string>& extras() const { return mExtras; }
    // The extra `key`, or nothing.
    std::optional<std::string> extra(std::string_view key) const;
    // True when the request asks for non-personalised ads ("npa" = "1").
    bool nonPersonalised() const;

  private:
    std::vector<std::string> mTestDevices;
    std::vector<std::string> mKeywords;
    std::map<std::string, std::string> mExtras;
};

enum class ErrorCode {
    Internal,       // the service is not initialised, or the ad object was destroyed
    InvalidRequest, // the ad-unit id is not of the form "<publisher digits>/<unit digits>"
    NetworkError,
    NoFill,         // the network had no ad for this request
    NotReady,       // show() before the ad loaded, or after it was shown
    AlreadyShowing, // another full-screen ad is on screen
};
const char* errorCodeName(ErrorCode code);

struct AdError {
    ErrorCode code = ErrorCode::Internal;
    std::string message;
};

// What a rewarded video pays out (settings().reward).
struct Reward {
    std::string type = "coins";
    int amount = 1;
};

// True for an ad-unit id of the network's form: publisher number, '/', unit number.
bool isValidAdUnitId(std::string_view id);
// True for an application id: publisher number, '~', application number.
bool isValidApplicationId(std::string_view id);

// ---------------------------------------------------------------- ad objects

namespace detail {
struct AdState;
}

// A banner: created for an ad-unit id, size and position, loaded once, then shown and
// hidden. A new banner is visible (drawn as soon as its load completes) unless hidden
// first or settings().bannersVisibleOnLoad is off. Destroying it removes its strip.
// Events: loaded, failed to load, and a tap on the strip gives opening → leaving
// application → closed.
class BannerView {
  public:
    BannerView(std::string adUnitId, AdSize size, AdPosition position);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    void loadAd(const AdRequest& request);
    void show();
    void hide();
    // Removes the banner for good; later calls do nothing. The destructor destroys too.
    void destroy();

    bool isLoaded() const;
    bool isLoading() const;
    bool isVisible() const;
    const std::string& adUnitId() const;
    AdSize size() const;
    AdPosition position() const;

    Event<> onAdLoaded;
    Event<const AdError&> onAdFailedToLoad;
    Event<> onAdOpening;
    Event<> onAdClosed;
    Event<> onAdLeavingApplication;

  private:
    std::shared_ptr<detail::AdState> mState;
};

// A full-screen ad shown between screens. Loaded once, shown once: after it closes it is
// used up (not loaded, not loading) and a new object is needed for the next one.
class InterstitialAd {
  public:
    explicit InterstitialAd(std::string adUnitId);
    ~InterstitialAd();
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    // A load while loading or loaded is ignored (with a warning).
    void loadAd(const AdRequest& request);
    bool isLoaded() const;
    bool isLoading() const;
    // Shows it now when loaded and no other full-screen ad is up; otherwise logs a warning.
    void show();
    // Show as soon as the load in progress completes.
    void setShowAfterLoading(bool show);
    bool showAfterLoading() const;
    // Takes it off screen without a closed event, and drops its pending events.
    void destroy();
    const std::string& adUnitId() const;

    Event<> onAdLoaded;
    Event<const AdError&> onAdFailedToLoad;
    Event<> onAdOpening;
    Event<> onAdClosed;
    Event<> onAdLeavingApplication;

  private:
    std::shared_ptr<detail::AdState> mState;
};

// A rewarded video: pays out (onUserEarnedReward) only when watched to the end
// (settings().rewardedSeconds of real time). Loaded once, shown once, like an interstitial.
class RewardedAd {
  public:
    explicit RewardedAd(std::string adUnitId);
    ~RewardedAd();
    RewardedAd(const RewardedAd&) = delete;
    RewardedAd& operator=(const RewardedAd&) = delete;

    void loadAd(const AdRequest& request);
    bool isLoaded() const;
    bool isLoading() const;
    // Shows it when loaded and nothing else is on screen; otherwise onAdFailedToShow.
    void show();
    void setShowAfterLoading(bool show);
    bool showAfterLoading() const;
    void destroy();
    const std::string& adUnitId() const;

    Event<> onAdLoaded;
    Event<const AdError&> onAdFailedToLoad;
    Event<> onAdOpening;
    Event<const AdError&> onAdFailedToShow;
    Event<const Reward&> onUserEarnedReward;
    Event<> onAdClosed;

  private:
    std::shared_ptr<detail::AdState> mState;
};

// ---------------------------------------------------------------- the service

// A creative the simulated network serves: a game's name, a line about it and a picture
// (a sprite name).
struct HouseAd {
    std::string title;
    std::string tagline;
    std::string sprite;
};

// How the simulated network behaves. Changes apply to later loads and shows.
struct NetworkSettings {
    float loadSeconds = 0.5f;                // real seconds from loadAd to loaded / failed
    float interstitialSeconds = 5;           // an interstitial closes by itself after this
    float interstitialCloseAfterSeconds = 2; // ...and offers its Close button from this on
    float rewardedSeconds = 5;               // a video pays out when watched this long
    float rewardedLingerSeconds = 2;         // after paying out it closes by itself after this
    float fillRate = 1;                      // share of loads the network fills (others: NoFill)
    bool failLoads = false;                  // every load fails with failureCode
    std::vector<std::string> failingAdUnits; // loads of these ids fail with failureCode
    ErrorCode failureCode = ErrorCode::NoFill;
    bool bannersVisibleOnLoad = true;
    Reward reward;
    // What the ads show, served in turn; none: a plain sample creative.
    std::vector<HouseAd> houseAds;
};
NetworkSettings& settings();
// Once the service runs, scripts reach settings() as this asset of the world it runs in
// (its scalar fields, registered by registerAdsTypes()):
//   set @AdNetwork fillRate 1        # the network fills again from the next load on
inline constexpr const char* kNetworkAssetName = "AdNetwork";

struct InitializationStatus {
    std::vector<std::string> readyAdapters; // mediation partners initialised by then
};

// Starts the service, driven by `world`'s frame loop (which must outlive it, or shutdown()
// must come first). The service belongs to the current engine context; ending the context
// also detaches it from a world still running. `onComplete` runs from the next frame. A second call logs a
// warning and does nothing. Loads before initialize() fail with ErrorCode::Internal (reported once the
// service runs).
void initialize(World& world, std::function<void(const InitializationStatus&)> onComplete = {});
bool isInitialized();

// The iOS option that pauses the app while a full-screen ad is up (recorded only: the
// desktop game is never in the background behind an ad).
void setAppPauseOnBackground(bool pause);
bool appPauseOnBackground();

// A mediation partner of the network, found by name (created on first use). Partners only
// record the consent they are given; each partner's SDK takes it in its own way.
class MediationAdapter {
  public:
    explicit MediationAdapter(std::string name) : mName(std::move(name)) {}
    const std::string& name() const { return mName; }
    void initialize() { mInitialized = true; }
    bool initialized() const { return mInitialized; }
    void setUserConsent(bool consent) { mUserConsent = consent; }
    std::optional<bool> userConsent() const { return mUserConsent; }
    void setMetaData(std::string key, std::string value) { mMetaData[std::move(key)] = std::move(value); }
    std::optional<std::string> metaData(const std::string& key) const;
    void setConsentRequired(bool required) { mConsentRequired = required; }
    bool consentRequired() const { return mConsentRequired; }
    void setConsentText(std::string text) { mConsentText = std::move(text); }
    const std::string& consentText() const { return mConsentText; }

  private:
    std::string mName;
    bool mInitialized = false;
    std::optional<bool> mUserConsent;
    std::map<std::string, std::string> mMetaData;
    bool mConsentRequired = false;
    std::string mConsentText;
};
MediationAdapter& mediationAdapter(std::string_view name);

// The full-screen ad on screen, for scripts, tests and the overlay.
struct FullScreenAdState {
    bool showing = false;
    bool rewarded = false;
    std::string adUnitId;
    float elapsedSeconds = 0; // real seconds on screen
    float lengthSeconds = 0;  // video length, or the interstitial's time on screen
    bool rewardEarned = false;
    bool closable = false; // the Close (or Skip) button is offered
};
FullScreenAdState fullScreenAd();
// Closes the full-screen ad as its Close or Skip button does. False (nothing happens) when
// none is up or it cannot be closed yet.
bool closeFullScreenAd();
// Number of live ad objects and queued events (diagnostics and tests).
size_t liveAdCount();
size_t pendingEventCount();

// Stops the service: removes every overlay, drops queued events, detaches from the world,
// forgets the mediation partners and restores default settings. Ad objects still alive
// become inert (not loaded; calls do nothing). Tests call it between cases.
void shutdown();

// The overlay's component, so scripts can read and close what is on screen:
//   expect /Advertisement AdOverlay secondsLeft < 1
//   call /Advertisement AdOverlay close
class AdOverlay : public Component {
  public:
    std::string adUnitId;
    bool rewarded = false;
    float secondsLeft = 0; // until the reward (video) or the automatic close
    bool rewardEarned = false;
    bool closable = false;
    // As the Close / Skip button.
    void close();
};

// Registers AdOverlay and the network's settings for scripts (once at start-up, with the
// game's types).
void registerAdsTypes();

} // namespace engine::ads
