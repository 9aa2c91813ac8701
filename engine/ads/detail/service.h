// The ad service's inner state, shared by its three parts: the service and its frame loop
// (service.cpp), what the player sees (overlays.cpp) and the ad objects (ad_objects.cpp).
// Not part of the module's interface.
#pragma once

#include <engine/ads/ads.h>
#include <engine/core/log.h>
#include <engine/scene/world.h>
#include <engine/ui/ui.h>

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <memory>

namespace engine::ads {

namespace detail {

enum class Kind { Banner, Interstitial, Rewarded };
// Loading → Loaded | Failed; Loaded → Showing → Used (full-screen ads); Destroyed is final.
enum class Phase { Idle, Loading, Loaded, Failed, Showing, Used, Destroyed };

struct AdState {
    uint64_t id = 0;
    Kind kind = Kind::Banner;
    std::string unit;
    AdSize size;
    AdPosition position = AdPosition::Top;
    Phase phase = Phase::Idle;
    double loadLeft = 0;              // real seconds until the load completes
    std::optional<AdError> loadError; // decided when the load starts
    AdRequest request;
    bool visible = true;           // banners
    bool showAfterLoading = false; // full-screen ads
    void* owner = nullptr;         // the BannerView / InterstitialAd / RewardedAd; null once gone
    Ref<GameObject> strip;         // a banner's overlay root
};

enum class EventType {
    Loaded,
    FailedToLoad,
    Opening,
    Closed,
    LeavingApplication,
    FailedToShow,
    EarnedReward
};

struct Queued {
    std::weak_ptr<AdState> ad;
    EventType type = EventType::Loaded;
    AdError error;
    Reward reward;
};

struct Showing {
    std::shared_ptr<AdState> ad;
    double elapsed = 0;
    double length = 0;
    bool earned = false;
    double earnedAt = 0;
    Ref<GameObject> overlay;
    Ref<ui::Text> countdown;
    Ref<ui::Image> progress;
    Ref<GameObject> closeButton;
    Ref<ui::Text> closeLabel;
    Ref<AdOverlay> info;
};

constexpr int kFullScreenSortingOrder = 30000; // above every canvas of the game
constexpr int kBannerSortingOrder = 29000;
constexpr int kWidestBanner = 728; // canvas units
// A full-screen ad ignores taps on its creative for this long after it opens: a tap meant
// for the screen it came up over does not open the advertiser's page.
constexpr double kCreativeTapGraceSeconds = 0.5;

// One per engine context; it leaves the world it runs in when its context ends first.
class Service : public WorldSystem {
  public:
    ~Service() override;
    World* world = nullptr;
    bool initialized = false;
    bool pauseOnBackground = false;
    NetworkSettings settings;
    std::map<std::string, std::unique_ptr<MediationAdapter>, std::less<>> adapters;
    std::vector<std::shared_ptr<AdState>> ads; // live ad objects, in creation order
    std::deque<Queued> queue;
    std::optional<Showing> showing;
    std::function<void(const InitializationStatus&)> initDone;
    bool initPending = false;
    uint64_t nextId = 1;
    uint32_t fillSeed = 12345; // the fill-rate draws: the same sequence every run
    int screenWidth = 1280;

    // The world the service draws in, when it is still the running one.
    World* liveWorld() const { return world && World::current() == world ? world : nullptr; }

    std::shared_ptr<AdState> create(Kind kind, std::string unit, void* owner) {
        auto s = std::make_shared<AdState>();
        s->id = nextId++;
        s->kind = kind;
        s->unit = std::move(unit);
        s->owner = owner;
        s->visible = settings.bannersVisibleOnLoad;
        ads.push_back(s);
        return s;
    }

    void post(const std::shared_ptr<AdState>& ad, EventType type, AdError error = {}) {
        Queued q;
        q.ad = ad;
        q.type = type;
        q.error = std::move(error);
        q.reward = settings.reward;
        queue.push_back(std::move(q));
    }

    void startLoad(const std::shared_ptr<AdState>& ad, const AdRequest& request) {
        ad->request = request;
        ad->phase = Phase::Loading;
        ad->loadLeft = settings.loadSeconds;
        ad->loadError.reset();
        if (!initialized) {
            ad->loadError = AdError{ErrorCode::Internal, "the ad service is not initialised"};
        } else if (!isValidAdUnitId(ad->unit)) {
            ad->loadError = AdError{ErrorCode::InvalidRequest,
                                    fmt::format("'{}' is not an ad-unit id (publisher/unit)", ad->unit)};
            ad->loadLeft = 0;
        } else if (settings.failLoads ||
                   std::find(settings.failingAdUnits.begin(), settings.failingAdUnits.end(), ad->unit) !=
                       settings.failingAdUnits.end()) {
            ad->loadError = AdError{settings.failureCode, settings.failureCode == ErrorCode::NoFill
                                                              ? "no ad for this request"
                                                              : "the ad could not be loaded"};
        } else if (settings.fillRate < 1 && nextFillDraw() >= settings.fillRate) {
            ad->loadError = AdError{ErrorCode::NoFill, "no ad for this request"};
        }
        syncBanner(*ad);
    }

    // A number in [0, 1) from a small fixed-seed generator.
    float nextFillDraw() {
        fillSeed = fillSeed * 1664525u + 1013904223u;
        return float(fillSeed >> 8) / float(1u << 24);
    }

    void finishLoad(const std::shared_ptr<AdState>& ad) {
        if (ad->loadError) {
            ad->phase = Phase::Failed;
            log::debug("ads: {} failed to load: {}", ad->unit, ad->loadError->message);
            post(ad, EventType::FailedToLoad, *ad->loadError);
            return;
        }
        ad->phase = Phase::Loaded;
        post(ad, EventType::Loaded);
        if (ad->kind == Kind::Banner)
            syncBanner(*ad);
        else if (ad->showAfterLoading)
            show(ad);
    }

    // Puts a loaded full-screen ad on screen, or reports why not.
    void show(const std::shared_ptr<AdState>& ad) {
        auto refuse = [&](ErrorCode code, const char* why) {
            log::warn("ads: cannot show {}: {}", ad->unit, why);
            if (ad->kind == Kind::Rewarded) post(ad, EventType::FailedToShow, AdError{code, why});
        };
        if (ad->phase != Phase::Loaded) return refuse(ErrorCode::NotReady, "the ad is not loaded");
        if (showing) return refuse(ErrorCode::AlreadyShowing, "another full-screen ad is on screen");
        ad->phase = Phase::Showing;
        Showing s;
        s.ad = ad;
        s.length = ad->kind == Kind::Rewarded ? settings.rewardedSeconds : settings.interstitialSeconds;
        showing = std::move(s);
        buildOverlay();
        post(ad, EventType::Opening);
    }

    // Takes the full-screen ad off screen; with `notify`, its closed event follows.
    void close(bool notify) {
        if (!showing) return;
        auto ad = showing->ad;
        if (World* w = liveWorld())
            if (GameObject* o = showing->overlay.get()) w->destroy(o);
        showing.reset();
        if (ad->phase == Phase::Showing) ad->phase = Phase::Used;
        if (notify) post(ad, EventType::Closed);
    }

    bool closable() const {
        if (!showing) return false;
        if (showing->ad->kind == Kind::Rewarded) return true; // Skip, then Close
        return showing->elapsed + 1e-6 >= settings.interstitialCloseAfterSeconds;
    }

    void release(AdState& ad) {
        if (ad.phase == Phase::Destroyed) return;
        if (showing && showing->ad.get() == &ad) close(false);
        ad.phase = Phase::Destroyed;
        ad.owner = nullptr;
        syncBanner(ad);
        std::erase_if(ads, [&](const std::shared_ptr<AdState>& s) { return s.get() == &ad; });
    }

    void lateUpdate(World& w) override;
    // Shows, hides or removes a banner's strip as its phase and visibility ask.
    void syncBanner(AdState& ad);
    void buildOverlay();
    void updateOverlay();
    void dispatch(const Queued& q);
};

// The one service of the program. Never destroyed: ad objects held in static storage may
// be destroyed after it otherwise.
Service& service();

} // namespace detail

} // namespace engine::ads
