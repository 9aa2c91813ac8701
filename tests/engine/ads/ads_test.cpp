/*
 * Checks the ad service by stepping a world without a screen and comparing the events that ads
 * raise with the expected list. The fixture starts the service with short, known times, and its
 * factory functions attach handlers that write each event into one shared journal. A test loads an
 * ad, steps the world past the load time, shows it, steps again and then reads the journal, the
 * overlay object or the ad's own state. Events arrive while the world is stepped and not inside
 * loadAd() or show(), so a test must let time pass before it looks for them.
 */
#include <engine/ads/ads.h>
#include <engine/core/log.h>
#include <engine/scene/registration.h>
#include <engine/scene/world.h>
#include <engine/ui/ui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::ads;

namespace {

// Digits, a slash, digits: the form of an ad unit id. An application id has a tilde in place of
// the slash and is refused as a unit.
constexpr const char* kUnit = "1234567890123456/1111111111";
constexpr float kFrame = 1.0f / 60.0f;

// A headless world driving the ad service, and a journal of every ad event.
class AdsTest : public ::testing::Test {
  protected:
    // Types are registered before the service is started on the world. Loading takes 0.5 s, hence
    // the 0.6 s waits in the tests. A rewarded ad pays out after 5 s and lingers 2 s more, so it
    // closes by itself at about 7 s.
    AdsTest() {
        registerEngineTypes();
        ui::registerUiTypes();
        registerAdsTypes();
        log::setStderrEnabled(false);
        initialize(world);
        settings().loadSeconds = 0.5f;
        settings().rewardedSeconds = 5;
        settings().rewardedLingerSeconds = 2;
        journal.clear();
    }
    // The destructor body runs before the members are destroyed, so the service is shut down while
    // its world still exists. Logging to stderr is switched back on for tests that follow.
    ~AdsTest() override {
        shutdown();
        log::setStderrEnabled(true);
    }
    // Rounds to the nearest whole number of frames: 0.6 s is 36 steps, and 0 s is none at all.
    // Adding 0.5 keeps a float quotient just under 36 from being cut to 35.
    void seconds(float s) {
        for (int i = 0, n = int(s / kFrame + 0.5f); i < n; ++i)
            world.step(kFrame);
    }
    AdRequest request() const { return AdRequest::Builder().addKeyword("game").build(); }

    // The handlers capture the fixture, so the ad must not outlive it; ads held in a test body are
    // gone before the fixture is.
    std::unique_ptr<RewardedAd> rewarded(const std::string& unit = kUnit) {
        auto ad = std::make_unique<RewardedAd>(unit);
        ad->onAdLoaded.add(this, [this] { note("loaded"); });
        ad->onAdFailedToLoad.add(
            this, [this](const AdError& e) { note(std::string("failed:") + errorCodeName(e.code)); });
        ad->onAdOpening.add(this, [this] { note("opening"); });
        ad->onAdFailedToShow.add(
            this, [this](const AdError& e) { note(std::string("failedToShow:") + errorCodeName(e.code)); });
        ad->onUserEarnedReward.add(this,
                                   [this](const Reward& r) { note("reward:" + std::to_string(r.amount)); });
        ad->onAdClosed.add(this, [this] { note("closed"); });
        return ad;
    }
    // Has no handler for a failed show, so a refused interstitial leaves no trace in the journal.
    // Use rewarded() where that event matters.
    std::unique_ptr<InterstitialAd> interstitial(const std::string& unit = kUnit) {
        auto ad = std::make_unique<InterstitialAd>(unit);
        ad->onAdLoaded.add(this, [this] { note("loaded"); });
        ad->onAdFailedToLoad.add(
            this, [this](const AdError& e) { note(std::string("failed:") + errorCodeName(e.code)); });
        ad->onAdOpening.add(this, [this] { note("opening"); });
        ad->onAdClosed.add(this, [this] { note("closed"); });
        ad->onAdLeavingApplication.add(this, [this] { note("leaving"); });
        return ad;
    }
    void note(std::string what) { journal.push_back(std::move(what)); }
    // Looked up afresh on each call, so it gives null once the overlay has been removed instead of
    // an old pointer.
    GameObject* overlay() const { return world.findByPath("/Advertisement"); }

    World world;
    std::vector<std::string> journal;
};

} // namespace

TEST_F(AdsTest, RewardedVideoPaysOutOnlyWhenWatchedToTheEnd) {
    struct Case {
        const char* what;
        float watchSeconds; // then the Skip / Close button, unless it closed by itself
        std::vector<std::string> events;
    };
    // The watch times straddle the 5 s and 7 s marks: 8 s passes both, 5.5 s earns the reward but
    // still needs closing, and 4 s earns nothing.
    const Case cases[] = {
        {"watched to the end, closes by itself", 8, {"loaded", "opening", "reward:1", "closed"}},
        {"watched to the end, then Close", 5.5f, {"loaded", "opening", "reward:1", "closed"}},
        {"skipped after 4 s", 4, {"loaded", "opening", "closed"}},
        {"skipped at once", 0, {"loaded", "opening", "closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        journal.clear();
        auto ad = rewarded();
        ad->loadAd(request());
        EXPECT_TRUE(ad->isLoading());
        seconds(0.6f);
        ASSERT_TRUE(ad->isLoaded());
        ad->show();
        EXPECT_EQ(journal, std::vector<std::string>{"loaded"}) << "no event is raised inside show()";
        ASSERT_NE(overlay(), nullptr);
        EXPECT_TRUE(fullScreenAd().showing);
        seconds(c.watchSeconds);
        // In the 8 s case the ad has already closed, so the result is ignored. In the 0 s case no
        // frame has run since show(), and both opening and closed arrive during the 0.1 s that
        // follows.
        closeFullScreenAd();
        seconds(0.1f);
        EXPECT_EQ(journal, c.events);
        EXPECT_FALSE(fullScreenAd().showing);
        EXPECT_FALSE(ad->isLoaded()) << "a shown ad is used up";
        EXPECT_EQ(overlay(), nullptr);
    }
}

TEST_F(AdsTest, OverlayCountsDownAndOffersSkipThenClose) {
    auto ad = rewarded();
    ad->loadAd(request());
    seconds(0.6f);
    ad->show();
    seconds(1);
    GameObject* o = overlay();
    ASSERT_NE(o, nullptr);
    auto* info = o->getComponent<AdOverlay>();
    // One of the 5 seconds has passed. The tolerance of 0.05 s covers about three frames.
    EXPECT_NEAR(info->secondsLeft, 4, 0.05);
    EXPECT_EQ(o->findChild("Countdown")->getComponent<ui::Text>()->text, "Reward in 4 s");
    EXPECT_EQ(o->findChild("Close/Label")->getComponent<ui::Text>()->text, "Skip");
    EXPECT_TRUE(o->findChild("Close")->activeInHierarchy());
    // Brings the total to 5.1 s: past the reward at 5 s but short of the automatic close at 7 s,
    // so the pointers into the overlay still hold.
    seconds(4.1f);
    EXPECT_TRUE(info->rewardEarned);
    EXPECT_EQ(o->findChild("Countdown")->getComponent<ui::Text>()->text, "Reward earned");
    EXPECT_EQ(o->findChild("Close/Label")->getComponent<ui::Text>()->text, "Close");
    // The close button closes it as the player's tap would.
    o->findChild("Close")->getComponent<ui::Button>()->onPointerClick({});
    seconds(0.1f);
    EXPECT_EQ(journal, (std::vector<std::string>{"loaded", "opening", "reward:1", "closed"}));
}

TEST_F(AdsTest, InterstitialCloseButtonWaitsThenItClosesByItself) {
    settings().interstitialSeconds = 5;
    settings().interstitialCloseAfterSeconds = 2;
    auto ad = interstitial();
    ad->loadAd(request());
    seconds(0.6f);
    ad->show();
    seconds(1);
    // Only 1 s has passed and the button is due at 2 s, so closing from code is refused just like
    // a tap.
    EXPECT_FALSE(closeFullScreenAd()) << "no Close button before 2 s";
    EXPECT_FALSE(overlay()->findChild("Close")->activeInHierarchy());
    overlay()->findChild("Creative")->getComponent<ui::Button>()->onPointerClick({});
    // At 2.1 s the button is there. The next 3 s lead to 5.1 s, past the 5 s length, so the ad
    // closes without being asked.
    seconds(1.1f);
    EXPECT_TRUE(overlay()->findChild("Close")->activeInHierarchy());
    seconds(3);
    EXPECT_EQ(journal, (std::vector<std::string>{"loaded", "opening", "leaving", "closed"}));
    // One object shows one ad.
    ad->loadAd(request());
    // The refusal does not wait for the 0.5 s load time, so 0.1 s is enough to see it.
    seconds(0.1f);
    EXPECT_EQ(journal.back(), "failed:internal");
}

// A tap meant for the screen the interstitial came up over is not taken: the creative
// counts taps from half a second after it opens.
TEST_F(AdsTest, InterstitialTakesNoTapInItsFirstHalfSecond) {
    auto ad = interstitial();
    ad->loadAd(request());
    seconds(0.6f);
    ad->show();
    // Taps the creative, runs one frame so the event can arrive, and returns the total of leaving
    // events so far.
    auto tap = [&] {
        overlay()->findChild("Creative")->getComponent<ui::Button>()->onPointerClick({});
        seconds(kFrame);
        return std::count(journal.begin(), journal.end(), "leaving");
    };
    seconds(kFrame);
    EXPECT_EQ(tap(), 0);
    // The tap lambda steps a frame too. The second tap comes after 26 frames, about 0.43 s, and is
    // ignored; the third comes after 33 frames, 0.55 s, and counts.
    seconds(0.4f);
    EXPECT_EQ(tap(), 0);
    seconds(0.1f);
    EXPECT_EQ(tap(), 1);
}

TEST_F(AdsTest, LoadFailuresAreReportedAfterTheCallAndCanBeRetried) {
    struct Case {
        const char* what;
        std::string unit;
        bool failAll;
        std::vector<std::string> failing;
        ErrorCode code;
        const char* expected;
    };
    // The last two rows set nothing to fail and leave the code at NoFill, yet expect invalid
    // request: that answer comes from the form of the id and not from the failure settings.
    const Case cases[] = {
        {"every load fails", kUnit, true, {}, ErrorCode::NoFill, "failed:no fill"},
        {"this unit fails", kUnit, false, {kUnit}, ErrorCode::NetworkError, "failed:network error"},
        {"other units still load", kUnit, false, {"1/2"}, ErrorCode::NoFill, "loaded"},
        {"malformed unit id", "not-an-id", false, {}, ErrorCode::NoFill, "failed:invalid request"},
        {"application id in place of a unit",
         "1234~5678",
         false,
         {},
         ErrorCode::NoFill,
         "failed:invalid request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        journal.clear();
        settings().failLoads = c.failAll;
        settings().failingAdUnits = c.failing;
        settings().failureCode = c.code;
        auto ad = rewarded(c.unit);
        ad->loadAd(request());
        // Even a malformed id is not reported inside loadAd(), so a caller can rely on its
        // handlers running later.
        EXPECT_TRUE(journal.empty());
        seconds(0.6f);
        EXPECT_EQ(journal, std::vector<std::string>{c.expected});
        if (journal.front() == "loaded") continue;
        EXPECT_FALSE(ad->isLoaded());
        EXPECT_FALSE(ad->isLoading());
        ad->show();
        seconds(0.1f);
        EXPECT_EQ(journal.back(), "failedToShow:not ready");
        EXPECT_EQ(overlay(), nullptr);
        // The same object loads again once the network serves it.
        settings().failLoads = false;
        settings().failingAdUnits.clear();
        ad->loadAd(request());
        seconds(0.6f);
        // The retry succeeds for the well-formed unit and fails again for the two malformed ids,
        // since clearing the failure settings does not make an id valid.
        EXPECT_EQ(ad->isLoaded(), isValidAdUnitId(c.unit));
    }
}

TEST_F(AdsTest, NothingLoadsBeforeInitialisation) {
    // Undoes the fixture's start, so loadAd() meets a stopped service. The outcome is settled at
    // that call: starting the service before the event arrives does not rescue the load.
    shutdown();
    auto ad = interstitial();
    ad->loadAd(request());
    initialize(world); // later: the old load still fails
    seconds(0.6f);
    EXPECT_EQ(journal, std::vector<std::string>{"failed:internal"});
}

TEST_F(AdsTest, OneFullScreenAdAtATimeAndHandlersMayDestroyTheirAd) {
    // With no load time, one frame is enough for both ads to report loaded.
    settings().loadSeconds = 0;
    auto first = rewarded();
    auto second = rewarded();
    first->loadAd(request());
    second->loadAd(request());
    seconds(kFrame);
    first->show();
    second->show();
    seconds(kFrame);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"loaded", "loaded", "opening", "failedToShow:already showing"}));
    // The closed handler replaces its own ad, as a facade that reloads after each show does.
    first->onAdClosed.add(this, [&] {
        first = rewarded();
        first->loadAd(request());
    });
    seconds(5.1f);
    closeFullScreenAd();
    // Two frames cover the closed event and the replacement's instant load. Two live ads remain,
    // second and the new first, which shows that the replaced one is no longer counted.
    seconds(2 * kFrame);
    EXPECT_TRUE(first->isLoaded());
    EXPECT_EQ(liveAdCount(), 2u);
}

TEST_F(AdsTest, ShowAfterLoadingShowsWhenTheLoadCompletes) {
    auto ad = interstitial();
    ad->loadAd(request());
    // Set after loadAd() and before the load completes, and it still takes effect; show() is not
    // called in this test.
    ad->setShowAfterLoading(true);
    seconds(0.6f);
    EXPECT_TRUE(fullScreenAd().showing);
    // Destroying it takes it off screen without a closed event.
    ad.reset();
    seconds(0.1f);
    // The two entries are loaded and opening. Destroying the ad adds no third.
    EXPECT_EQ(journal.size(), 2u);
    EXPECT_FALSE(fullScreenAd().showing);
    EXPECT_EQ(overlay(), nullptr);
}

TEST_F(AdsTest, BannerStripFollowsLoadShowHideAndDestroy) {
    ui::UiSystem ui(world);
    auto banner = std::make_unique<BannerView>(kUnit, AdSize::banner(), AdPosition::Bottom);
    int loaded = 0;
    banner->onAdLoaded.add(this, [&] { ++loaded; });
    banner->loadAd(request());
    // Finds the strip under the first active root object whose name begins with "Ad Banner"; rfind
    // with position 0 tests just the start of the name. It cannot tell two banners apart, so the
    // first is destroyed before the second is made.
    auto strip = [&] {
        for (GameObject* o : world.rootObjects())
            if (o->name().rfind("Ad Banner", 0) == 0 && o->activeInHierarchy()) return o->findChild("Strip");
        return static_cast<GameObject*>(nullptr);
    };
    EXPECT_EQ(strip(), nullptr) << "nothing is drawn before the load completes";
    seconds(0.6f);
    EXPECT_EQ(loaded, 1);
    ASSERT_NE(strip(), nullptr) << "a banner is visible once loaded";
    ui.layout();
    render::Rect r;
    ASSERT_TRUE(ui.rectOf(*strip(), r));
    // On a 1280 by 720 screen a 320 wide banner starts at x = 480, and its lower edge lies on 720.
    EXPECT_NEAR(r.x, (1280 - 320) / 2.0f, 0.5f);
    EXPECT_NEAR(r.y + r.height, 720, 0.5f);
    banner->hide();
    EXPECT_EQ(strip(), nullptr);
    banner->show();
    EXPECT_NE(strip(), nullptr);
    banner.reset();
    seconds(kFrame);
    EXPECT_EQ(strip(), nullptr);

    // Hidden before its load completes, a banner stays hidden; full width spans the screen.
    auto wide = std::make_unique<BannerView>(kUnit, AdSize::smartBanner(), AdPosition::Top);
    wide->hide();
    wide->loadAd(request());
    seconds(0.6f);
    EXPECT_TRUE(wide->isLoaded());
    EXPECT_EQ(strip(), nullptr);
    wide->show();
    ui.layout();
    ASSERT_TRUE(ui.rectOf(*strip(), r));
    // Full width, up to the widest creative, centred at the top.
    EXPECT_NEAR(r.width, 728, 0.5f);
    // 728 is narrower than the 1280 screen, which leaves 276 on either side.
    EXPECT_NEAR(r.x, (1280 - 728) / 2, 0.5f);
    EXPECT_NEAR(r.y, 0, 0.5f);
}

TEST_F(AdsTest, RequestsAndSizes) {
    AdRequest r = AdRequest::Builder()
                      .addTestDevice(AdRequest::kSimulatorDevice)
                      .addExtra("npa", "0")
                      .addExtra("npa", "1")
                      .build();
    // npa was set to "0" and then to "1"; the request counts as non-personalised because the
    // second value stands.
    EXPECT_TRUE(r.nonPersonalised()) << "a later extra replaces an earlier one";
    EXPECT_FALSE(r.extra("missing").has_value());
    EXPECT_EQ(AdSize::landscapeAnchoredAdaptive(AdSize::kFullWidth), (AdSize{1280, 85}));
    EXPECT_EQ(AdSize::landscapeAnchoredAdaptive(400).height, 50);
    // The two strings differ in the separator alone, so this pins down that the tilde is what
    // marks an application id.
    EXPECT_TRUE(isValidApplicationId("1234567890123456~9988776655"));
    EXPECT_FALSE(isValidApplicationId("1234567890123456/9988776655"));
}
