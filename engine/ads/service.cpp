// The simulated ad network: its frame loop (loads completing, the full-screen ad's clock,
// events raised in order) and the module's free functions.
#include "detail/service.h"

#include <engine/core/context.h>
#include <engine/scene/assets.h>
#include <engine/scene/registration.h>

#include <cmath>

namespace engine::ads {

namespace detail {

// Looked up on every call, so the result follows the current context; don't keep the reference
// across a change of context.
Service& service() {
    return Context::current().get<Service>();
}

// The world holds a plain pointer to this system and would go on calling it. liveWorld() skips the
// removal when that world is no longer the running one.
Service::~Service() {
    if (World* w = liveWorld()) w->removeSystem(this);
}

// Each frame runs in a fixed order: loads, the full-screen ad's clock, the initialisation
// callback, then events. What the first steps post can thus be delivered in the same frame.
// Unscaled time keeps ads running while the game's time scale is zero.
void Service::lateUpdate(World& w) {
    if (&w != world) return;
    double dt = w.time().unscaledDeltaTime();

    // Copies: finishing a load may show an ad, which may add to the list.
    for (auto ad : std::vector<std::shared_ptr<AdState>>(ads)) {
        if (ad->phase != Phase::Loading) continue;
        ad->loadLeft -= dt;
        // Even a load with no time left completes here, not inside startLoad(), so its result
        // always arrives later than the request.
        if (ad->loadLeft <= 1e-9) finishLoad(ad);
    }

    if (showing) {
        // close() empties `showing` and leaves this reference dangling, so nothing may use `s`
        // after a close below.
        Showing& s = *showing;
        s.elapsed += dt;
        if (s.ad->kind == Kind::Rewarded) {
            // `earned` makes sure the reward is posted once, although the ad stays on screen past
            // its length.
            if (!s.earned && s.elapsed + 1e-6 >= s.length) {
                s.earned = true;
                s.earnedAt = s.elapsed;
                post(s.ad, EventType::EarnedReward);
            }
            // Checked in the same frame, so a linger of 0 closes at once; the reward is already
            // queued ahead of the closed event.
            if (s.earned && s.elapsed - s.earnedAt + 1e-6 >= settings.rewardedLingerSeconds) close(true);
        } else if (s.elapsed + 1e-6 >= s.length) {
            close(true);
        }
        updateOverlay();
    }

    if (initPending) {
        // Cleared before the callback runs, so a callback that shuts down and initialises again
        // has its new request kept.
        initPending = false;
        InitializationStatus status;
        for (auto& [name, a] : adapters)
            if (a->initialized()) status.readyAdapters.push_back(name);
        // The callback is moved out first because it may call shutdown(), which clears `initDone`
        // while it is still running.
        if (auto done = std::move(initDone)) done(status);
    }

    // Events queued by handlers wait for the next frame.
    size_t n = queue.size();
    // With three events queued and a handler that posts a fourth, three are delivered and the
    // fourth waits. The empty check covers a handler that calls shutdown(), which clears the
    // queue.
    for (size_t i = 0; i < n && !queue.empty(); ++i) {
        // Taken out before dispatch, since a handler may add to the queue or clear it.
        Queued q = std::move(queue.front());
        queue.pop_front();
        dispatch(q);
    }
}

// The events every kind of ad reports; false when `q` is one of the kind's own.
template <class Ad> bool raiseShared(Ad& a, const Queued& q) {
    switch (q.type) {
    case EventType::Loaded:
        a.onAdLoaded.raise();
        return true;
    case EventType::FailedToLoad:
        a.onAdFailedToLoad.raise(q.error);
        return true;
    case EventType::Opening:
        a.onAdOpening.raise();
        return true;
    case EventType::Closed:
        a.onAdClosed.raise();
        return true;
    // Left to dispatch(), which knows which of the remaining events each kind of ad has.
    default:
        return false;
    }
}

void Service::dispatch(const Queued& q) {
    // Holding the state here keeps it alive even if the handler releases the ad.
    std::shared_ptr<AdState> ad = q.ad.lock();
    // Events still queued for a released ad are dropped here; release() does not search the queue
    // for them.
    if (!ad || ad->phase == Phase::Destroyed || !ad->owner) return;
    // The handler may destroy the ad object: nothing here touches it after raising.
    switch (ad->kind) {
    case Kind::Banner: {
        // `owner` is untyped, so the cast is right only if create() was given the object that
        // matches `kind`.
        auto* b = static_cast<BannerView*>(ad->owner);
        // When a shared event was raised, the condition stops there and `b`, which the handler may
        // have deleted, is not read again.
        if (!raiseShared(*b, q) && q.type == EventType::LeavingApplication) b->onAdLeavingApplication.raise();
        break;
    }
    case Kind::Interstitial: {
        auto* a = static_cast<InterstitialAd*>(ad->owner);
        if (!raiseShared(*a, q) && q.type == EventType::LeavingApplication) a->onAdLeavingApplication.raise();
        break;
    }
    case Kind::Rewarded: {
        auto* a = static_cast<RewardedAd*>(ad->owner);
        if (raiseShared(*a, q)) break;
        if (q.type == EventType::FailedToShow)
            a->onAdFailedToShow.raise(q.error);
        else if (q.type == EventType::EarnedReward)
            a->onUserEarnedReward.raise(q.reward);
        break;
    }
    }
}

} // namespace detail

using namespace detail;

// Changes reach a running ad unevenly: its length was copied when it opened, while the close delay
// and the linger time are read every frame.
NetworkSettings& settings() {
    return service().settings;
}

void initialize(World& world, std::function<void(const InitializationStatus&)> onComplete) {
    Service& s = service();
    // A second call changes nothing, and its `onComplete` is never called.
    if (s.initialized) {
        log::warn("ads: the ad service is already initialised");
        return;
    }
    s.world = &world;
    world.addSystem(&s);
    // Scripts read and change the network's behaviour as @AdNetwork (the service keeps it).
    world.assets().add(reflect::describe<NetworkSettings>(), kNetworkAssetName, &s.settings, nullptr);
    // Set at once, though `onComplete` waits for the next lateUpdate(): a load started right after
    // this call does not fail as uninitialised.
    s.initialized = true;
    s.initDone = std::move(onComplete);
    s.initPending = true;
    log::debug("ads: simulated ad network started");
}

bool isInitialized() {
    return service().initialized;
}

void setAppPauseOnBackground(bool pause) {
    service().pauseOnBackground = pause;
}
bool appPauseOnBackground() {
    return service().pauseOnBackground;
}

std::optional<std::string> MediationAdapter::metaData(const std::string& key) const {
    auto it = mMetaData.find(key);
    if (it == mMetaData.end()) return std::nullopt;
    return it->second;
}

// Creates the adapter on first use. Each one is held by its own pointer, so the reference stays
// valid as others are added, until shutdown() clears the map.
MediationAdapter& mediationAdapter(std::string_view name) {
    auto& adapters = service().adapters;
    auto it = adapters.find(name);
    if (it == adapters.end())
        it = adapters.emplace(std::string(name), std::make_unique<MediationAdapter>(std::string(name))).first;
    return *it->second;
}

FullScreenAdState fullScreenAd() {
    FullScreenAdState st;
    const Service& s = service();
    if (!s.showing) return st;
    st.showing = true;
    st.rewarded = s.showing->ad->kind == Kind::Rewarded;
    st.adUnitId = s.showing->ad->unit;
    st.elapsedSeconds = float(s.showing->elapsed);
    st.lengthSeconds = float(s.showing->length);
    st.rewardEarned = s.showing->earned;
    st.closable = s.closable();
    return st;
}

// False when nothing is showing or an interstitial is still within its close delay. The overlay
// goes at once; the closed event is queued.
bool closeFullScreenAd() {
    Service& s = service();
    if (!s.closable()) return false;
    s.close(true);
    return true;
}

size_t liveAdCount() {
    return service().ads.size();
}
// Includes events of ads released since they were posted, which dispatch() will drop.
size_t pendingEventCount() {
    return service().queue.size();
}

void shutdown() {
    Service& s = service();
    // Comes first, while `world` is still set, because close() needs it to destroy the overlay.
    s.close(false);
    for (auto& ad : std::vector<std::shared_ptr<AdState>>(s.ads)) {
        if (World* w = s.liveWorld(); w && ad->strip) w->destroy(ad->strip.get());
        // Ad objects may still hold this state; the phase makes a later release() return at once.
        ad->phase = Phase::Destroyed;
    }
    s.ads.clear();
    s.queue.clear();
    // Has to come before `world` is cleared, or liveWorld() would return null and the system would
    // stay registered.
    if (World* w = s.liveWorld()) w->removeSystem(&s);
    s.world = nullptr;
    s.initialized = false;
    s.initPending = false;
    s.initDone = nullptr;
    s.pauseOnBackground = false;
    s.adapters.clear();
    // Assigned in place: the asset registered by initialize() points at this very object.
    s.settings = NetworkSettings{};
    // Makes the fill-rate draws repeat after a restart. `nextId` is not reset, so ids are not
    // reused.
    s.fillSeed = 12345;
}

// Subject to the same closable() check as the button, so a script cannot close an interstitial
// early.
void AdOverlay::close() {
    closeFullScreenAd();
}

// The strings are the names the types and fields are registered under, so renaming one breaks
// whatever looks it up. Settings not listed, such as `houseAds` and `failingAdUnits`, are not
// registered here.
void registerAdsTypes() {
    reflect::record<NetworkSettings>("AdNetworkSettings")
        .field<&NetworkSettings::loadSeconds>("loadSeconds")
        .field<&NetworkSettings::interstitialSeconds>("interstitialSeconds")
        .field<&NetworkSettings::interstitialCloseAfterSeconds>("interstitialCloseAfterSeconds")
        .field<&NetworkSettings::rewardedSeconds>("rewardedSeconds")
        .field<&NetworkSettings::rewardedLingerSeconds>("rewardedLingerSeconds")
        .field<&NetworkSettings::fillRate>("fillRate")
        .field<&NetworkSettings::failLoads>("failLoads")
        .field<&NetworkSettings::bannersVisibleOnLoad>("bannersVisibleOnLoad");
    registerComponent<AdOverlay>("AdOverlay")
        .field<&AdOverlay::adUnitId>("adUnitId")
        .field<&AdOverlay::rewarded>("rewarded")
        .field<&AdOverlay::secondsLeft>("secondsLeft")
        .field<&AdOverlay::rewardEarned>("rewardEarned")
        .field<&AdOverlay::closable>("closable")
        .method<&AdOverlay::close>("close");
}

} // namespace engine::ads
