/*
 * Runs banners, interstitials and rewarded videos through three static dictionaries that own the
 * ad objects by ad-unit id. initiliazePlugin passes on the consent answer, starts the ad service
 * and loads the first ads; each load builds a new ad object, subscribes the component to its
 * events, and only then asks for the ad. Events come back to the Handle methods and to the lambdas
 * of watchLoads, which record failures in mRetries. onUpdate polls that map through retryDue, and
 * closing a shown interstitial or video loads its successor. An ad object is bound to one load, so
 * loading again means destroying the old object, erasing its entry and making a new one.
 */
#include "services/AdsPlugin.h"

#include "services/MediationSettings.h"
#include "services/ServiceSettings.h"

#include <engine/core/context.h>
#include <engine/core/log.h>
#include <engine/scene/object.h>
#include <engine/scene/world.h>

#include <algorithm>
#include <vector>

using engine::ads::AdError;
using engine::ads::AdPosition;
using engine::ads::AdRequest;
using engine::ads::AdSize;
using engine::ads::BannerView;
using engine::ads::InterstitialAd;
using engine::ads::RewardedAd;

// These maps are static and own their ads through unique_ptr, so erasing an entry also deletes the
// ad object. Raw pointers taken from them are good only until the entry is erased.
std::map<std::string, std::unique_ptr<BannerView>> AdsPlugin::_bannerPluginsDict;
std::map<std::string, std::unique_ptr<InterstitialAd>> AdsPlugin::_interstitialPluginsDict;
std::map<std::string, std::unique_ptr<RewardedAd>> AdsPlugin::_rewardedPluginsDict;
engine::Ref<AdsPlugin> AdsPlugin::_instance;

namespace {
// The network's four mediation partners; each takes the consent answer its own way.
constexpr const char* kPartnerA = "Mediation-A";
constexpr const char* kPartnerB = "Mediation-B";
constexpr const char* kPartnerC = "Mediation-C";
constexpr const char* kPartnerD = "Mediation-D";

// The raw address of the live instance, to recognise it in onDestroy (its handle no
// longer resolves by then).
const AdsPlugin* gLive = nullptr;
// Whether this run started the ad network already.
struct AdsStarted {
    bool value = false;
};
// The flag belongs to the current engine context and not to a static of its own. It is returned by
// reference so that initiliazePlugin and resetStarted can write through it.
bool& gStarted() {
    return engine::Context::current().get<AdsStarted>().value;
}
} // namespace

bool AdsPlugin::started() {
    return gStarted();
}
void AdsPlugin::resetStarted() {
    gStarted() = false;
}

AdsPlugin* AdsPlugin::Instance() {
    // A found object gets the same three steps as in onCreate: handle, raw address, survival of
    // scene changes. If its own onCreate runs afterwards, it sees itself as the instance and skips
    // both branches there.
    if (!_instance) {
        engine::World* world = engine::World::current();
        if (!world) return nullptr;
        if (AdsPlugin* found = world->findObjectOfType<AdsPlugin>()) {
            _instance = found;
            gLive = found;
            world->dontDestroyOnLoad(&found->gameObject());
        }
    }
    return _instance.get();
}

void AdsPlugin::onCreate() {
    // Three cases: the first component becomes the instance, a second one destroys its own game
    // object, and one already adopted by Instance() changes nothing.
    if (!_instance) {
        _instance = this;
        gLive = this;
        world().dontDestroyOnLoad(&gameObject());
    } else if (_instance.get() != this) {
        world().destroy(&gameObject());
    }
    _IsRewardedComplete = false;
    ensureServiceSettings();
}

void AdsPlugin::onUpdate() {
    // Runs first so that the fields below describe the state after this frame's retries.
    retryDue();
    interstitialReady = IsInterstialAvailable(MediationSettings::current().videoInterstial);
    rewardedReady = IsRewardedAdAvailable(MediationSettings::current().rewardedAdUnitId);
    auto it = mRetries.find(MediationSettings::current().rewardedAdUnitId);
    rewardedFailures = it == mRetries.end() ? 0 : it->second.failures;
    // Example: a retry set for 130.0 shows 2.5 at time 127.5. Once it has started, its time is -1
    // and this shows 0, while rewardedFailures keeps its count until a load succeeds. The max
    // keeps the value from going below zero.
    rewardedRetryIn = it == mRetries.end() || it->second.at < 0
                          ? 0
                          : float(std::max(0.0, it->second.at - world().time().unscaledTime()));
}

void AdsPlugin::onDestroy() {
    // A duplicate that onCreate rejected also ends here. It must leave the shared dictionaries
    // alone, because the live instance is still using them.
    if (gLive != this) return;
    gLive = nullptr;
    // The ad objects call this component back: they go with it.
    for (auto& [id, ad] : _rewardedPluginsDict)
        unsubscribe(*ad);
    _bannerPluginsDict.clear();
    _interstitialPluginsDict.clear();
    _rewardedPluginsDict.clear();
}

// ---------------------------------------------------------------- start-up and requests

void AdsPlugin::initiliazePlugin(bool userConsent) {
    // Stored before the started check, because CreateAdRequest reads the answer from the settings
    // each time it builds a request.
    MediationSettings::current().userConsent = userConsent;
    if (gStarted()) {
        engine::log::debug("ads: already started this run");
        return;
    }
    gStarted() = true;
    engine::ads::setAppPauseOnBackground(true);

    // The partners get the answer before the ad service is initialised and before LoadAllAds sends
    // the first requests. The form differs: a bool for two of them, the text "true" or "false" for
    // another, and "1" or "0" for the last.
    engine::ads::MediationAdapter& a = engine::ads::mediationAdapter(kPartnerA);
    a.initialize();
    a.setUserConsent(userConsent);
    engine::ads::mediationAdapter(kPartnerB).setMetaData("gdpr.consent", userConsent ? "true" : "false");
    engine::ads::mediationAdapter(kPartnerC).setUserConsent(userConsent);
    engine::ads::MediationAdapter& d = engine::ads::mediationAdapter(kPartnerD);
    d.setConsentRequired(true);
    d.setConsentText(userConsent ? "1" : "0");

    // The completion callback does nothing; the first loads are started directly after this call
    // and do not wait for it.
    engine::ads::initialize(world(), [](const engine::ads::InitializationStatus&) {});
    LoadAllAds();
}

void AdsPlugin::LoadAllAds() {
    LoadInterstitialAd(MediationSettings::current().cpInterstial);
    LoadInterstitialAd(MediationSettings::current().videoInterstial);
    // Hiding affects only banners already in the dictionary; an id without an entry is skipped, so
    // nothing is created here.
    for (const std::string* id :
         {&MediationSettings::current().rectangleAdUnitId, &MediationSettings::current().adaptiveBannerAdUnit,
          &MediationSettings::current().simpleBannerAdUnitId,
          &MediationSettings::current().smartBannerAdUnitId})
        hideBannerAd(*id);
    // Size and position are fixed here, while requestBannerAd() without arguments takes both from
    // the settings.
    requestBannerAd(MediationSettings::current().smartBannerAdUnitId, AdSize::smartBanner(), AdPosition::Top);
    LoadRewardedAd(MediationSettings::current().rewardedAdUnitId);
}

AdRequest AdsPlugin::CreateAdRequest() {
    // The flag is the inverse of the consent and matches the "npa" extra below: consent true gives
    // false and "0", consent false gives true and "1".
    lastRequestNonPersonalised = !MediationSettings::current().userConsent;
    return AdRequest::Builder()
        .addTestDevice(AdRequest::kSimulatorDevice)
        .addTestDevice(MediationSettings::current().testDeviceId)
        .addKeyword("game")
        .addExtra("npa", MediationSettings::current().userConsent ? "0" : "1")
        .build();
}

// ---------------------------------------------------------------- banners

namespace {
// Uses find and not operator[], which would insert a null entry for an unknown id and make
// requestBannerAd believe that the banner exists.
template <typename Dict> auto* lookup(Dict& dict, const std::string& id) {
    auto it = dict.find(id);
    return it == dict.end() ? nullptr : it->second.get();
}
} // namespace

void AdsPlugin::requestBannerAd(const std::string& id, AdSize size, AdPosition position) {
    // An existing entry blocks the request even if its load failed. That is why reloadBanner has
    // to erase the entry before it calls this.
    if (_bannerPluginsDict.count(id)) return;
    auto banner = std::make_unique<BannerView>(id, size, position);
    banner->onAdLoaded.add(this, &AdsPlugin::HandleBannerLoaded);
    banner->onAdFailedToLoad.add(this, &AdsPlugin::HandleBannerFailedToLoad);
    banner->onAdOpening.add(this, &AdsPlugin::HandleBannerOpening);
    banner->onAdClosed.add(this, &AdsPlugin::HandleBannerClosed);
    banner->onAdLeavingApplication.add(this, &AdsPlugin::HandleBannerLeftApplication);
    // Subscribed before loadAd so that no result of this load is missed.
    watchLoads(*banner, Placement::Banner, id);
    banner->loadAd(CreateAdRequest());
    _bannerPluginsDict[id] = std::move(banner);
}

void AdsPlugin::requestBannerAd() {
    requestBannerAd(MediationSettings::current().smartBannerAdUnitId, MediationSettings::current().bannerSize,
                    MediationSettings::current().bannerPosition);
}

void AdsPlugin::RequestAdaptiveBanner(const std::string& id, AdPosition position) {
    requestBannerAd(id, AdSize::landscapeAnchoredAdaptive(AdSize::kFullWidth), position);
}

void AdsPlugin::showBannerAd(const std::string& id) {
    if (BannerView* b = lookup(_bannerPluginsDict, id)) b->show();
}

void AdsPlugin::hideBannerAd(const std::string& id) {
    if (BannerView* b = lookup(_bannerPluginsDict, id)) b->hide();
}

void AdsPlugin::destroyBannerAd(const std::string& id) {
    // Done before the lookup, so the failure count goes even when there is no banner. A count left
    // behind would carry over to the next banner with this id.
    mRetries.erase(id);
    auto it = _bannerPluginsDict.find(id);
    if (it == _bannerPluginsDict.end()) return;
    it->second->destroy();
    _bannerPluginsDict.erase(it);
}

void AdsPlugin::destroyBannerAd() {
    destroyBannerAd(MediationSettings::current().smartBannerAdUnitId);
}

// The rectangle is an ordinary entry of the banner dictionary under its own id, so the general
// banner methods act on it as well.
void AdsPlugin::requestRectangleAd(AdPosition position) {
    requestBannerAd(MediationSettings::current().rectangleAdUnitId, AdSize::mediumRectangle(), position);
}
void AdsPlugin::showRectangleAd() {
    showBannerAd(MediationSettings::current().rectangleAdUnitId);
}
void AdsPlugin::hideRectangleAd() {
    hideBannerAd(MediationSettings::current().rectangleAdUnitId);
}
void AdsPlugin::destroyRectangleAd() {
    destroyBannerAd(MediationSettings::current().rectangleAdUnitId);
}

// ---------------------------------------------------------------- interstitials

void AdsPlugin::LoadInterstitialAd(const std::string& id) {
    auto it = _interstitialPluginsDict.find(id);
    if (it != _interstitialPluginsDict.end()) {
        // Makes repeated calls harmless: an ad that is ready or on its way is kept, and only one
        // that is neither gets replaced.
        if (it->second->isLoaded() || it->second->isLoading()) return;
        it->second->destroy(); // failed or used: replaced by a fresh one
        _interstitialPluginsDict.erase(it);
    }
    auto ad = std::make_unique<InterstitialAd>(id);
    ad->onAdLoaded.add(this, &AdsPlugin::HandleInterstitialLoaded);
    ad->onAdFailedToLoad.add(this, &AdsPlugin::HandleInterstitialFailedToLoad);
    ad->onAdOpening.add(this, &AdsPlugin::HandleInterstitialOpening);
    ad->onAdClosed.add(this, &AdsPlugin::HandleInterstitialClosed);
    ad->onAdLeavingApplication.add(this, &AdsPlugin::HandleInterstitialLeftApplication);
    watchLoads(*ad, Placement::Interstitial, id);
    ad->loadAd(CreateAdRequest());
    _interstitialPluginsDict[id] = std::move(ad);
}

void AdsPlugin::showInterstitialAd(const std::string& id, bool shouldShowAfterLoading) {
    InterstitialAd* ad = lookup(_interstitialPluginsDict, id);
    if (!ad) return;
    if (ad->isLoaded()) {
        // Set before show(), because HandleInterstitialClosed receives no id and reloads whatever
        // is named here.
        _tempInterId = id;
        ad->show();
    } else if (ad->isLoading()) {
        // Reached only while the load is still running. An ad that is neither loaded nor loading
        // is left as it is, and no new load starts here.
        ad->setShowAfterLoading(shouldShowAfterLoading);
    }
}

bool AdsPlugin::IsInterstialAvailable(const std::string& id) {
    InterstitialAd* ad = lookup(_interstitialPluginsDict, id);
    return ad && ad->isLoaded();
}

void AdsPlugin::destroyInterstitialAd(const std::string& id) {
    // Needed because LoadInterstitialAd creates an ad for an id it does not find: a retry left
    // pending would bring the dropped ad back.
    mRetries.erase(id);
    auto it = _interstitialPluginsDict.find(id);
    if (it == _interstitialPluginsDict.end()) return;
    it->second->destroy();
    _interstitialPluginsDict.erase(it);
}

// ---------------------------------------------------------------- rewarded videos

void AdsPlugin::unsubscribe(RewardedAd& ad) {
    ad.onAdLoaded.remove(this, &AdsPlugin::HandleRewardedAdLoaded);
    ad.onAdFailedToLoad.remove(this, &AdsPlugin::HandleRewardedAdFailedToLoad);
    ad.onAdOpening.remove(this, &AdsPlugin::HandleRewardedAdOpening);
    ad.onAdFailedToShow.remove(this, &AdsPlugin::HandleRewardedAdFailedToShow);
    ad.onUserEarnedReward.remove(this, &AdsPlugin::HandleUserEarnedReward);
    ad.onAdClosed.remove(this, &AdsPlugin::HandleRewardedAdClosed);
    // The two lambdas added by watchLoads have no member function to name them by, so they are
    // removed by owner. Both events need this, or a replaced ad could still change mRetries.
    ad.onAdLoaded.remove(this);
    ad.onAdFailedToLoad.remove(this);
}

void AdsPlugin::LoadRewardedAd(const std::string& id) {
    auto it = _rewardedPluginsDict.find(id);
    if (it != _rewardedPluginsDict.end()) {
        if (it->second->isLoaded() || it->second->isLoading()) return;
        // The old ad is cut off before it is destroyed, so that it can no longer report to this
        // component while its successor is loading under the same id.
        unsubscribe(*it->second);
        it->second->destroy();
        _rewardedPluginsDict.erase(it);
    }
    auto ad = std::make_unique<RewardedAd>(id);
    ad->onAdLoaded.add(this, &AdsPlugin::HandleRewardedAdLoaded);
    ad->onAdFailedToLoad.add(this, &AdsPlugin::HandleRewardedAdFailedToLoad);
    ad->onAdOpening.add(this, &AdsPlugin::HandleRewardedAdOpening);
    ad->onAdFailedToShow.add(this, &AdsPlugin::HandleRewardedAdFailedToShow);
    ad->onUserEarnedReward.add(this, &AdsPlugin::HandleUserEarnedReward);
    ad->onAdClosed.add(this, &AdsPlugin::HandleRewardedAdClosed);
    watchLoads(*ad, Placement::Rewarded, id);
    ad->loadAd(CreateAdRequest());
    _rewardedPluginsDict[id] = std::move(ad);
}

void AdsPlugin::ShowRewardedVideo(const std::string& id) {
    RewardedAd* ad = lookup(_rewardedPluginsDict, id);
    // A video that is not ready is skipped silently; callers can ask IsRewardedAdAvailable first.
    if (!ad || !ad->isLoaded()) return;
    // Cleared before each show so that a reward noted for an earlier video cannot count for this
    // one.
    _IsRewardedComplete = false;
    _tempRewardedId = id;
    ad->show();
}

bool AdsPlugin::IsRewardedAdAvailable(const std::string& id) {
    RewardedAd* ad = lookup(_rewardedPluginsDict, id);
    return ad && ad->isLoaded();
}

void AdsPlugin::destroyRewardedAd(const std::string& id) {
    mRetries.erase(id);
    auto it = _rewardedPluginsDict.find(id);
    if (it == _rewardedPluginsDict.end()) return;
    it->second->destroy();
    _rewardedPluginsDict.erase(it);
}

// ---------------------------------------------------------------- retries of failed loads

template <class Ad> void AdsPlugin::watchLoads(Ad& ad, Placement placement, const std::string& id) {
    // The events carry no ad-unit id, so each lambda keeps its own copy; the caller's reference
    // may be gone when the event comes. Erasing the entry also resets the count, so the next
    // failure starts again at 1.
    ad.onAdLoaded.add(this, [this, id] { mRetries.erase(id); });
    ad.onAdFailedToLoad.add(
        this, [this, placement, id](const AdError& error) { loadFailed(placement, id, error); });
}

void AdsPlugin::loadFailed(Placement placement, const std::string& id, const AdError& error) {
    // The first failure creates the entry with a count of 0, which becomes 1 below. Later failures
    // find the entry that retryDue left in place, so the count goes on and retryDelay receives 2,
    // 3 and so on.
    Retry& r = mRetries[id];
    r.placement = placement;
    ++r.failures;
    float delay = MediationSettings::current().retryDelay(r.failures);
    // An absolute time on the same unscaled clock that retryDue reads: a delay of 30 s at time
    // 100.0 gives 130.0.
    r.at = world().time().unscaledTime() + delay;
    // Only the first failure of a row is logged as info; repeats go to debug, so a long outage
    // does not fill the log.
    if (r.failures == 1)
        engine::log::info("ads: {} failed to load ({}); trying again in {:g} s", id, error.message, delay);
    else
        engine::log::debug("ads: {} failed to load {} times in a row; trying again in {:g} s", id, r.failures,
                           delay);
}

void AdsPlugin::retryDue() {
    const double now = world().time().unscaledTime();
    // Due entries are copied out first and loaded in a second pass. The loads take the id by
    // reference, and a copy stays valid whatever happens to the map entry.
    std::vector<std::pair<std::string, Placement>> due;
    for (auto& [id, r] : mRetries)
        if (r.at >= 0 && now >= r.at) {
            // Marks the try as started, or the same entry would be due again on the next frame.
            // The entry itself stays, because its failure count is still needed if this try fails
            // too.
            r.at = -1;
            due.emplace_back(id, r.placement);
        }
    // Each load only queues its events: none is raised in here.
    for (auto& [id, placement] : due) {
        // If the game has already started or finished a new load for this id, the called method
        // sees that and returns.
        switch (placement) {
        case Placement::Banner:
            reloadBanner(id);
            break;
        case Placement::Interstitial:
            LoadInterstitialAd(id);
            break;
        case Placement::Rewarded:
            LoadRewardedAd(id);
            break;
        }
    }
}

void AdsPlugin::reloadBanner(const std::string& id) {
    auto it = _bannerPluginsDict.find(id);
    // Nothing to do when the banner has been dropped in the meantime, or when it is loaded or
    // loading.
    if (it == _bannerPluginsDict.end() || it->second->isLoaded() || it->second->isLoading()) return;
    // Read before destroy and erase, since the old object is the only place shown here that holds
    // these values for any banner id.
    const AdSize size = it->second->size();
    const AdPosition position = it->second->position();
    const bool visible = it->second->isVisible();
    it->second->destroy();
    _bannerPluginsDict.erase(it);
    requestBannerAd(id, size, position);
    // The iterator died with the erased entry, so the new banner is looked up again. Its
    // visibility is set explicitly: a banner the game had hidden stays hidden after the retry.
    if (BannerView* b = lookup(_bannerPluginsDict, id)) visible ? b->show() : b->hide();
}

// ---------------------------------------------------------------- SDK events

void AdsPlugin::HandleBannerLoaded() {
    engine::log::debug("ads: banner loaded");
}
void AdsPlugin::HandleBannerFailedToLoad(const AdError& error) {
    engine::log::debug("ads: banner failed to load: {}", error.message);
}
void AdsPlugin::HandleBannerOpening() {}
void AdsPlugin::HandleBannerClosed() {}
void AdsPlugin::HandleBannerLeftApplication() {}

void AdsPlugin::HandleInterstitialLoaded() {
    engine::log::debug("ads: interstitial loaded");
}
void AdsPlugin::HandleInterstitialFailedToLoad(const AdError& error) {
    engine::log::debug("ads: interstitial failed to load: {}", error.message);
}
void AdsPlugin::HandleInterstitialOpening() {}
// May destroy the very ad that is closing (the ad service allows it).
void AdsPlugin::HandleInterstitialClosed() {
    // The ad just shown counts as used, so LoadInterstitialAd replaces it and the next one is
    // ready early.
    LoadInterstitialAd(_tempInterId);
}
void AdsPlugin::HandleInterstitialLeftApplication() {}

void AdsPlugin::HandleRewardedAdLoaded() {
    engine::log::debug("ads: rewarded video loaded");
}
void AdsPlugin::HandleRewardedAdFailedToLoad(const AdError& error) {
    engine::log::debug("ads: rewarded video failed to load: {}", error.message);
}
void AdsPlugin::HandleRewardedAdOpening() {}
void AdsPlugin::HandleRewardedAdFailedToShow(const AdError& error) {
    engine::log::debug("ads: rewarded video failed to show: {}", error.message);
}
void AdsPlugin::HandleUserEarnedReward(const engine::ads::Reward&) {
    // Only noted here; game code is called from HandleRewardedAdClosed, which reads this flag. The
    // reward therefore has to be reported before the close.
    _IsRewardedComplete = true;
}

void AdsPlugin::HandleRewardedAdClosed() {
    if (_IsRewardedComplete) {
        if (!onCompleteRewardedVideo.empty()) onCompleteRewardedVideo.raise();
        _IsRewardedComplete = false;
    }
    // Runs whether or not the video paid out, and after the handlers, so the next video is
    // requested in both cases.
    LoadRewardedAd(_tempRewardedId);
}
