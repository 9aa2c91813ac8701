/*
 * Drives the ad facade against a simulated ad network whose clock the tests step by hand, so
 * loads, videos and waits end at known moments. startAds gives the consent answer and creates the
 * first ads. After that the tests call TavixAdsHelperClass or AdsPlugin and look at the static
 * dictionaries, which hold ad objects under their ad unit id. Rewarded ads, interstitials and
 * banners share MediationSettings::current() for ids and retry waits, and ads::settings() for load
 * time and failures, so a test sets those before the load they should affect. The last two tests
 * read the settings and links files and check that a rejected file leaves the values as they were.
 */
#include "fixture.h"

#include "common/OutsideLinks.h"
#include "services/DemoAdsCaller.h"
#include "services/MyAdsManager.h"
#include "services/ServiceSettings.h"
#include "services/TavixAdsHelperClass.h"

#include <engine/core/context.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using test::RewardScreen;
using test::ServicesTest;

namespace ads = engine::ads;

namespace {

// Looks the id up with find, so asking about an unknown id adds no entry to the dictionary. False
// means either hidden or never requested; tests that must tell these apart also check count(id).
bool bannerVisible(const std::string& id) {
    auto it = AdsPlugin::_bannerPluginsDict.find(id);
    return it != AdsPlugin::_bannerPluginsDict.end() && it->second->isVisible();
}

} // namespace

// One consent answer has to reach adapters that take it in different forms: a flag, a metadata
// text or a consent string. The answer must come first, since ads are requested only after it.
TEST_F(ServicesTest, StartUpPassesTheAnswerOnAndLoadsTheFirstAds) {
    EXPECT_FALSE(ads::isInitialized()) << "nothing is requested before the consent answer";
    startAds(true);
    EXPECT_TRUE(MediationSettings::current().userConsent);
    EXPECT_TRUE(ads::appPauseOnBackground());
    EXPECT_TRUE(ads::mediationAdapter("Mediation-A").initialized());
    EXPECT_EQ(ads::mediationAdapter("Mediation-A").userConsent(), true);
    // This adapter gets the answer as metadata text, so the comparison is with the word "true" and
    // not with a flag.
    EXPECT_EQ(ads::mediationAdapter("Mediation-B").metaData("gdpr.consent"), "true");
    EXPECT_EQ(ads::mediationAdapter("Mediation-C").userConsent(), true);
    EXPECT_TRUE(ads::mediationAdapter("Mediation-D").consentRequired());
    EXPECT_EQ(ads::mediationAdapter("Mediation-D").consentText(), "1");

    EXPECT_TRUE(AdsPlugin::Instance()->IsInterstialAvailable(MediationSettings::current().cpInterstial));
    EXPECT_TRUE(AdsPlugin::Instance()->IsInterstialAvailable(MediationSettings::current().videoInterstial));
    EXPECT_TRUE(TavixAdsHelperClass::IsRewardedAvailable());
    ASSERT_EQ(AdsPlugin::_bannerPluginsDict.size(), 1u);
    EXPECT_TRUE(
        AdsPlugin::_bannerPluginsDict.at(MediationSettings::current().smartBannerAdUnitId)->isLoaded());
    // Four live objects: two interstitials, one rewarded ad and one smart banner. A higher number
    // would mean that some id was loaded twice.
    EXPECT_EQ(ads::liveAdCount(), 4u);
}

// CreateAdRequest reads the consent at the moment it is called. With consent refused the request
// carries npa "1"; after userConsent is set to true the next one carries "0", with no new
// start-up.
TEST_F(ServicesTest, RequestsCarryTheConsentAnswer) {
    AdsPlugin* p = startAds(false);
    ads::AdRequest refused = p->CreateAdRequest();
    EXPECT_EQ(refused.extra("npa"), "1");
    EXPECT_EQ(refused.keywords(), std::vector<std::string>{"game"});
    EXPECT_EQ(refused.testDevices(), (std::vector<std::string>{"SIMULATOR", ""}));
    // A later answer applies to every later request.
    MediationSettings::current().userConsent = true;
    EXPECT_EQ(p->CreateAdRequest().extra("npa"), "0");
}

// Follows a rewarded video from show to payout to reload, with three screens listening. Each
// enabled screen is paid once per completed video, and a screen whose object is inactive when the
// payout comes is passed over.
TEST_F(ServicesTest, CompletedVideoRunsEveryRegisteredHandlerOnceAndReloads) {
    startAds();
    auto* menu = world.createObject("Menu")->addComponent<RewardScreen>();
    auto* colours = world.createObject("Colours")->addComponent<RewardScreen>();
    auto* disabled = world.createObject("Shop")->addComponent<RewardScreen>();
    // The object is switched off only after the component was added, so this covers a screen that
    // was live for a moment and then disabled, not one that never woke.
    disabled->gameObject().setActive(false);

    TavixAdsHelperClass::ShowRewardedVideo();
    EXPECT_EQ(AdsPlugin::Instance()->_tempRewardedId, MediationSettings::current().rewardedAdUnitId);
    // 5.2 s is long enough for the video to count as completed; the next test stops at 3 s and
    // gets nothing.
    watchVideo(5.2f);
    EXPECT_EQ(menu->rewards, 1);
    EXPECT_EQ(colours->rewards, 1);
    EXPECT_EQ(disabled->rewards, 0);
    // The flag must be down again after the payout, or a later video closed early could look
    // completed.
    EXPECT_FALSE(AdsPlugin::Instance()->_IsRewardedComplete);

    // Closing reloads: a fresh ad object under the same id, ready after the load.
    ASSERT_EQ(AdsPlugin::_rewardedPluginsDict.size(), 1u);
    // Checked before the clock moves on: the close itself starts the new load, without a call from
    // the game.
    EXPECT_TRUE(
        AdsPlugin::_rewardedPluginsDict.at(MediationSettings::current().rewardedAdUnitId)->isLoading());
    // A load takes 0.5 s here, so 0.6 s puts the check just past its end.
    seconds(0.6f);
    EXPECT_TRUE(TavixAdsHelperClass::IsRewardedAvailable());

    // A screen disabled while its video plays gets nothing; the others get paid again.
    TavixAdsHelperClass::ShowRewardedVideo();
    seconds(1);
    // Disabled one second into the video, and the remaining 4.5 s bring it to 5.5 s, past
    // completion. Who gets paid is therefore settled at the end of the video and not when it is
    // shown.
    colours->gameObject().setActive(false);
    watchVideo(4.5f);
    EXPECT_EQ(menu->rewards, 2);
    EXPECT_EQ(colours->rewards, 1);
    EXPECT_EQ(ads::liveAdCount(), 4u) << "one live ad object per id";
}

// Covers the two ways to end without a reward: asking while the ad is still loading, and closing
// the video too soon. Neither may lose the action that was handed over with the first request.
TEST_F(ServicesTest, NoRewardWhenNotReadyOrClosedEarly) {
    // Set before startAds so that the first loads already take 2 s and the rewarded ad is still
    // not ready when it is asked for.
    ads::settings().loadSeconds = 2;
    AdsPlugin* p = startAds();
    auto* screen = world.createObject("Menu")->addComponent<RewardScreen>();
    int actions = 0;
    // Nothing is shown, but the action is subscribed all the same. It stays through the skipped
    // video below and runs once with the completed one.
    TavixAdsHelperClass::ShowRewardedVideo([&] { ++actions; }); // still loading
    EXPECT_FALSE(ads::fullScreenAd().showing);
    seconds(2);
    ASSERT_TRUE(TavixAdsHelperClass::IsRewardedAvailable());

    TavixAdsHelperClass::ShowRewardedVideo();
    watchVideo(3); // skipped
    EXPECT_EQ(screen->rewards, 0);
    EXPECT_EQ(actions, 0);
    // A skipped video is used up like a watched one: its close starts a reload, and the id is
    // unavailable until the 2 s load ends.
    EXPECT_FALSE(p->IsRewardedAdAvailable(MediationSettings::current().rewardedAdUnitId))
        << "reloading after the close";
    seconds(2);
    EXPECT_TRUE(TavixAdsHelperClass::IsRewardedAvailable());
    // The action given while nothing could be shown stays subscribed and pays with the next video.
    TavixAdsHelperClass::ShowRewardedVideo();
    watchVideo(5.2f);
    EXPECT_EQ(screen->rewards, 1);
    EXPECT_EQ(actions, 1);
}

// Takes one placement through show, close, failed reload and a new request, while the other
// placement stays loaded throughout.
TEST_F(ServicesTest, InterstitialReloadsAfterItClosesAndAFailedPlacementShowsNothing) {
    AdsPlugin* p = startAds();
    const std::string id = MediationSettings::current().videoInterstial;
    ads::InterstitialAd* shown = AdsPlugin::_interstitialPluginsDict.at(id).get();
    // A second request for a loaded id changes nothing.
    p->LoadInterstitialAd(id);
    // Comparing addresses shows that the loaded object was kept; a replacement would also leave
    // the size of the dictionary the same.
    EXPECT_EQ(AdsPlugin::_interstitialPluginsDict.at(id).get(), shown);
    TavixAdsHelperClass::ShowVideoAd();
    EXPECT_EQ(p->_tempInterId, id);
    EXPECT_TRUE(ads::fullScreenAd().showing);

    // The ad on screen was loaded earlier, so the failure can only hit the reload that follows its
    // close.
    ads::settings().failingAdUnits = {id};
    seconds(5.1f); // closes by itself, then the reload fails
    EXPECT_FALSE(ads::fullScreenAd().showing);
    EXPECT_TRUE(AdsPlugin::_interstitialPluginsDict.at(id)->isLoading()) << "reloading after the close";
    // The 0.5 s load has ended by now, in failure: the ad is neither loading nor available, though
    // its entry stays in the dictionary.
    seconds(0.6f);
    EXPECT_FALSE(AdsPlugin::_interstitialPluginsDict.at(id)->isLoading());
    EXPECT_FALSE(p->IsInterstialAvailable(id));
    TavixAdsHelperClass::ShowVideoAd();
    seconds(0.1f);
    EXPECT_FALSE(ads::fullScreenAd().showing) << "a failed placement shows nothing";
    // The other placement is untouched, and the failed one loads again on the next request.
    EXPECT_TRUE(p->IsInterstialAvailable(MediationSettings::current().cpInterstial));
    ads::settings().failingAdUnits.clear();
    // This explicit request does the work, not the automatic retry. The shipped first wait is 2 s,
    // and well under a second has passed since the failure.
    p->LoadInterstitialAd(id);
    seconds(0.6f);
    EXPECT_TRUE(p->IsInterstialAvailable(id));
    EXPECT_EQ(AdsPlugin::_interstitialPluginsDict.size(), 2u);
}

// A load that fails is tried again after retryFirstSeconds, each further failure in a row
// waiting retryFactor times longer, at most retryMaxSeconds; a load that succeeds starts
// over. A banner comes back with its size, position and visibility; an ad the game
// destroys is not tried again.
TEST_F(ServicesTest, FailedLoadsAreTriedAgainAfterAGrowingWait) {
    // The test changes the shared settings in place. The destructor puts the three waits back
    // however the test body ends, also when a lookup with at() throws.
    struct Restore {
        float first = MediationSettings::current().retryFirstSeconds,
              factor = MediationSettings::current().retryFactor,
              max = MediationSettings::current().retryMaxSeconds;
        ~Restore() {
            MediationSettings::current().retryFirstSeconds = first;
            MediationSettings::current().retryFactor = factor;
            MediationSettings::current().retryMaxSeconds = max;
        }
    } restore;
    MediationSettings::current().retryFirstSeconds = 1;
    MediationSettings::current().retryFactor = 3;
    MediationSettings::current().retryMaxSeconds = 5;
    // The wait for failure n is first times factor to the power n - 1, capped at max: 1, then 3,
    // then 9 cut to 5. The 40th checks that the cap still holds when the uncapped product is
    // enormous.
    EXPECT_FLOAT_EQ(MediationSettings::current().retryDelay(1), 1);
    EXPECT_FLOAT_EQ(MediationSettings::current().retryDelay(2), 3);
    EXPECT_FLOAT_EQ(MediationSettings::current().retryDelay(3), 5);
    EXPECT_FLOAT_EQ(MediationSettings::current().retryDelay(40), 5);

    // Must come before startAds, so that the first loads of all three kinds fail and their waits
    // run side by side.
    ads::settings().failLoads = true;
    AdsPlugin* p = startAds(); // every first load fails at 0.5 s: tried again at 1.5 s
    const std::string video = MediationSettings::current().rewardedAdUnitId;
    const std::string inter = MediationSettings::current().videoInterstial;
    const std::string banner = MediationSettings::current().smartBannerAdUnitId;
    // Hidden while its load has already failed, so the retry has a state to carry over that
    // differs from a freshly shown banner.
    p->hideBannerAd(banner);
    // Gives the loading state in a fixed order: rewarded, interstitial, banner. It looks the ads
    // up by id on each call, so it holds no pointer across a retry.
    auto loading = [&] {
        return std::vector<bool>{AdsPlugin::_rewardedPluginsDict.at(video)->isLoading(),
                                 AdsPlugin::_interstitialPluginsDict.at(inter)->isLoading(),
                                 AdsPlugin::_bannerPluginsDict.at(banner)->isLoading()};
    };
    const std::vector<bool> none{false, false, false}, all{true, true, true};
    // (start, then a failure after loadSeconds each time) the waits are 1, 3, then 5 s.
    for (float wait : {1.0f, 3.0f, 5.0f}) {
        SCOPED_TRACE(wait);
        EXPECT_EQ(loading(), none);
        // Each round begins 0.1 s after a failure, so 0.1 s of the wait is already gone; with a
        // wait of 3 the countdown stands near 2.9.
        EXPECT_NEAR(p->rewardedRetryIn, wait - 0.1f, 0.05f);
        // Stops 0.1 s before the retry is due, and the 0.2 s step below ends 0.1 s after it. For
        // the first round, with the failure at 0.5 s, the checks fall at 0.6, 1.4 and 1.6 s.
        seconds(wait - 0.2f);
        EXPECT_EQ(loading(), none) << "too early";
        if (wait == 5.0f) ads::settings().failLoads = false; // the network fills the third try
        seconds(0.2f);
        EXPECT_EQ(loading(), all);
        // The load has been running for 0.1 s, so this ends 0.1 s after it finishes and restores
        // the offset that the next round counts on.
        seconds(0.5f); // the load ends
    }
    seconds(0.1f);
    EXPECT_TRUE(TavixAdsHelperClass::IsRewardedAvailable());
    EXPECT_TRUE(p->IsInterstialAvailable(inter));
    // Looked up after the retries and not before, so the checks apply to whichever object is under
    // the id now.
    ads::BannerView* b = AdsPlugin::_bannerPluginsDict.at(banner).get();
    EXPECT_TRUE(b->isLoaded());
    EXPECT_FALSE(b->isVisible()) << "hidden, as it was";
    EXPECT_EQ(b->size(), ads::AdSize::smartBanner());
    // Success clears both the count of failures and the countdown; the part below relies on that
    // to start again from the shortest wait.
    EXPECT_EQ(p->rewardedFailures, 0);
    EXPECT_EQ(p->rewardedRetryIn, 0);

    // After a success the wait starts over; a destroyed ad is not tried again.
    ads::settings().failLoads = true;
    // The loaded ad is destroyed first so that the request below begins a new load, which then
    // fails.
    p->destroyRewardedAd(video);
    p->LoadRewardedAd(video);
    seconds(0.6f);
    EXPECT_EQ(p->rewardedFailures, 1);
    // The load failed at 0.5 s and 0.1 s has passed since, leaving 0.9 of a 1 s wait. Had the
    // earlier failures still counted, the wait would be the capped 5 s.
    EXPECT_NEAR(p->rewardedRetryIn, 0.9f, 0.05f);
    p->destroyRewardedAd(video);
    // Well past the 0.9 s that were left, so a retry that outlived the destroy would have put the
    // id back in the dictionary.
    seconds(2);
    EXPECT_EQ(AdsPlugin::_rewardedPluginsDict.count(video), 0u);
    EXPECT_EQ(p->rewardedFailures, 0);
}

// A banner id keeps its first object with its size and position, and showing one banner hides the
// one shown before.
TEST_F(ServicesTest, BannersAreCreatedOncePerIdAndShownOneAtATime) {
    AdsPlugin* p = startAds();
    const std::string smart = MediationSettings::current().smartBannerAdUnitId;
    ads::BannerView* first = AdsPlugin::_bannerPluginsDict.at(smart).get();
    // Asks for another size and position on purpose: if the second request were applied, the
    // position check would find Bottom instead of Top.
    p->requestBannerAd(smart, ads::AdSize::banner(), ads::AdPosition::Bottom);
    EXPECT_EQ(AdsPlugin::_bannerPluginsDict.at(smart).get(), first);
    EXPECT_TRUE(first->isLoaded()) << "not reloaded";
    EXPECT_EQ(first->position(), ads::AdPosition::Top);

    TavixAdsHelperClass::LoadRectBanner();
    seconds(0.6f);
    TavixAdsHelperClass::ShowRectBanner();
    EXPECT_TRUE(bannerVisible(MediationSettings::current().rectangleAdUnitId));
    EXPECT_EQ(AdsPlugin::_bannerPluginsDict.at(MediationSettings::current().rectangleAdUnitId)->position(),
              ads::AdPosition::BottomRight);
    TavixAdsHelperClass::ShowSmartBanner();
    EXPECT_FALSE(bannerVisible(MediationSettings::current().rectangleAdUnitId));
    EXPECT_TRUE(bannerVisible(smart));

    // Showing or hiding an id never loaded does nothing.
    TavixAdsHelperClass::ShowSimpleBanner();
    EXPECT_EQ(AdsPlugin::_bannerPluginsDict.count(MediationSettings::current().simpleBannerAdUnitId), 0u);
    // No entry was made for the unloaded id, yet the smart banner that was up is now hidden, so
    // after such a call no banner is on screen.
    EXPECT_FALSE(bannerVisible(smart));

    auto* demo = world.createObject("Demo")->addComponent<DemoAdsCaller>();
    EXPECT_EQ(demo->status, "No Banner");
    demo->ShowAdaptiveBanner();
    // The status text changes with the call itself, before the 0.6 s in which the banner loads.
    EXPECT_EQ(demo->status, "Showing Adaptive Banner");
    seconds(0.6f);
    ads::BannerView* adaptive =
        AdsPlugin::_bannerPluginsDict.at(MediationSettings::current().adaptiveBannerAdUnit).get();
    EXPECT_TRUE(adaptive->isLoaded() && adaptive->isVisible());
    EXPECT_EQ(adaptive->size(), ads::AdSize::landscapeAnchoredAdaptive(ads::AdSize::kFullWidth));
    p->destroyBannerAd(MediationSettings::current().adaptiveBannerAdUnit);
    // Destroying removes the entry altogether, unlike hiding, so the id can be requested again
    // from scratch.
    EXPECT_EQ(AdsPlugin::_bannerPluginsDict.count(MediationSettings::current().adaptiveBannerAdUnit), 0u);
}

// The manager acts on isShowBanner when it starts: true brings the smart banner up, false takes it
// down. Until an AdsPlugin exists, its calls have no effect on ads.
TEST_F(ServicesTest, MyAdsManagerFollowsItsSceneSettingAndNeedsTheFacade) {
    // Without an ad component nothing is asked for.
    auto* early = world.createObject("Early")->addComponent<MyAdsManager>();
    EXPECT_EQ(MyAdsManager::instance.get(), early);
    early->showInterstial();
    seconds(0.1f);
    EXPECT_EQ(ads::liveAdCount(), 0u);

    startAds();
    const std::string smart = MediationSettings::current().smartBannerAdUnitId;
    engine::GameObject* o = world.createObject("Manager");
    // The object is inactive while the component is added, so isShowBanner can be set before
    // start-up reads it, as a value stored in a scene would be.
    o->setActive(false);
    o->addComponent<MyAdsManager>()->isShowBanner = true;
    o->setActive(true);
    seconds(0.1f);
    EXPECT_TRUE(bannerVisible(smart));
    world.createObject("Quiet")->addComponent<MyAdsManager>(); // isShowBanner false
    seconds(0.1f);
    EXPECT_FALSE(bannerVisible(smart));
    MyAdsManager::instance->showInterstial();
    EXPECT_TRUE(ads::fullScreenAd().showing);
}

// The second component must give way without disturbing the first: Instance() stays the same, and
// the object that carried the newcomer is gone after a few frames.
TEST_F(ServicesTest, ALaterSceneKeepsTheFirstAdComponent) {
    AdsPlugin* first = startAds();
    EXPECT_TRUE(first->gameObject().activeInHierarchy());
    engine::GameObject* again = world.createObject("Ads again");
    again->addComponent<AdsPlugin>();
    seconds(0.1f);
    EXPECT_EQ(AdsPlugin::Instance(), first);
    EXPECT_EQ(world.find("Ads again"), nullptr) << "the second one destroys its own object";
}

// The ad identifiers and the links are the settings files' alone: a run over the shipped
// assets has theirs, a run without the files has none; bad data changes nothing.
TEST_F(ServicesTest, SettingsComeFromTheFilesAloneAndBadDataChangesNothing) {
    const std::filesystem::path assets = std::filesystem::path(AEROLANE_SOURCE_DIR) / "assets";
    nlohmann::json shipped = nlohmann::json::parse(std::ifstream(serviceSettingsFile(assets)));
    nlohmann::json links = nlohmann::json::parse(std::ifstream(linkSettingsFile(assets)));
    EXPECT_EQ(MediationSettings::current().rewardedAdUnitId, shipped["rewardedAdUnitId"]);
    EXPECT_EQ(MediationSettings::current().videoInterstial, shipped["videoInterstial"]);
    EXPECT_EQ(OutsideLinks::get("rateUs"), links["rateUs"]);
    {
        // The context and its world live only inside this block, and the world, declared last, is
        // destroyed first.
        engine::Context run; // a run whose assets have no settings files
        engine::World bare;
        bare.assets().setRoot(std::filesystem::temp_directory_path());
        EXPECT_EQ(MediationSettings::current().rewardedAdUnitId, "");
        EXPECT_EQ(OutsideLinks::get("rateUs"), "");
    }
    // Two ids joined into one text, so a change to either shows up in a single comparison.
    const std::string before =
        MediationSettings::current().rewardedAdUnitId + MediationSettings::current().videoInterstial;
    std::string error;
    EXPECT_EQ(MediationSettings::current().retryFirstSeconds, 2);
    EXPECT_EQ(MediationSettings::current().retryFactor, 2);
    EXPECT_EQ(MediationSettings::current().retryMaxSeconds, 60);

    struct Case {
        const char* text;
        const char* error;
    };
    // Each text breaks one rule, and error holds the part of the message that names the key. The
    // third is the telling one: its rewardedAdUnitId is valid and comes before the bad
    // bannerPosition, so applying values while reading would leave "1/2" behind.
    const Case cases[] = {
        {"[1, 2]", "not a JSON object"},
        {"{\"rewardedAdUnitId\": 5}", "rewardedAdUnitId: expected a text"},
        {"{\"rewardedAdUnitId\": \"1/2\", \"bannerPosition\": \"Left\"}",
         "bannerPosition: expected one of Top"},
        {"{\"network\": {\"fillRate\": 2}}", "network.fillRate: expected a number from 0 to 1"},
        {"{\"network\": {\"retryFactor\": 0.5}}", "network.retryFactor: expected a number from 1 to 10"},
        {"{\"network\": {\"houseAds\": [{\"title\": 1}]}}", "network.houseAds: expected a list"},
    };
    // The process id in the name keeps test processes that run at the same time from writing to
    // one file.
    auto file =
        std::filesystem::temp_directory_path() / ("aerolane-ads-settings-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the file is read. Opening it again empties what the previous case wrote.
        std::ofstream(file) << c.text;
        EXPECT_FALSE(readServiceSettings(file, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(MediationSettings::current().rewardedAdUnitId +
                      MediationSettings::current().videoInterstial,
                  before);
    }
    // A file may hold just some of the keys, and the unknown key "extra" is no error.
    std::ofstream(file) << R"({"cpInterstial": "42/42", "bannerSize": "Banner", "extra": 1})";
    const std::string cp = MediationSettings::current().cpInterstial;
    EXPECT_TRUE(readServiceSettings(file, error));
    EXPECT_EQ(MediationSettings::current().cpInterstial, "42/42");
    EXPECT_EQ(MediationSettings::current().bannerSize, ads::AdSize::banner());
    // The accepted file did change the shared settings, so both values are put back by hand.
    MediationSettings::current().cpInterstial = cp;
    MediationSettings::current().bannerSize = ads::AdSize::smartBanner();
    std::filesystem::remove(file);
}

TEST_F(ServicesTest, LinksFileIsTheOneSourceAndNamesTheShippedPictures) {
    const std::filesystem::path assets = std::filesystem::path(AEROLANE_SOURCE_DIR) / "assets";
    // A copy and not a reference, because the files read below could replace the text it is
    // compared with.
    const std::string privacy = OutsideLinks::current().privacyPolicy;
    EXPECT_EQ(privacy, "") << "as shipped: no online copy";
    std::string error;
    ASSERT_TRUE(readLinkSettings(linkSettingsFile(assets), error)) << error;
    EXPECT_EQ(OutsideLinks::current().privacyPolicy, privacy) << "read again: the same";
    for (const std::string* picture :
         {&OutsideLinks::current().promotionPicture, &OutsideLinks::current().promotionBannerPicture}) {
        // rfind with position 0 can match only at the start, so this is a prefix test. It asserts
        // because substr below relies on the prefix being there.
        ASSERT_EQ(picture->rfind("file:///", 0), 0u) << *picture;
        EXPECT_TRUE(std::filesystem::exists(picture->substr(7))) << *picture;
    }
    auto file = std::filesystem::temp_directory_path() / ("aerolane-links-" + std::to_string(::getpid()));
    // The valid privacyPolicy stands before the bad rateUs, so the check below fails if links are
    // applied one at a time.
    std::ofstream(file) << R"({"privacyPolicy": "https://a.example/p", "rateUs": []})";
    EXPECT_FALSE(readLinkSettings(file, error));
    EXPECT_NE(error.find("rateUs: expected a text"), std::string::npos) << error;
    EXPECT_EQ(OutsideLinks::current().privacyPolicy, privacy) << "bad data changes nothing";
    std::filesystem::remove(file);
}
