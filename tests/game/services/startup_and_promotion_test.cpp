#include "fixture.h"

#include "../../engine/net/local_server.h"
#include "common/OutsideLinks.h"
#include "services/CrossPromotion.h"
#include "services/LevelEndInterstitial.h"

#include <engine/os/os.h>
#include <engine/render/render.h>
#include <engine/scene/assets.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace ads = engine::ads;
using test::ServicesTest;

// Entering the first scene again must not start the ad service a second time: the answer
// is taken, nothing is loaded again.
TEST_F(ServicesTest, TheAdServiceStartsOncePerRun) {
    AdsPlugin* plugin = startAds(false);
    size_t ads = ads::liveAdCount();
    ads::mediationAdapter("Mediation-D").setConsentText("untouched");
    plugin->initiliazePlugin(true);
    seconds(0.6f);
    EXPECT_EQ(ads::liveAdCount(), ads);
    EXPECT_EQ(ads::mediationAdapter("Mediation-D").consentText(), "untouched");
    EXPECT_TRUE(MediationSettings::current().userConsent);
    EXPECT_FALSE(plugin->CreateAdRequest().nonPersonalised()) << "later requests carry the new answer";
}

// An interstitial at most every second level end, only while its panel is still up, and a
// placement that was not ready waits for the next level end.
TEST_F(ServicesTest, LevelEndInterstitialEverySecondLevelWhilePanelIsUp) {
    register_services_types();
    LevelEndInterstitial::resetForTests();
    startAds();
    engine::GameObject* panel = world.createObject("Panel");
    panel->setActive(false);
    panel->addComponent<LevelEndInterstitial>();
    auto levelEnd = [&](float openSeconds) {
        panel->setActive(true);
        seconds(openSeconds);
        bool shown = ads::fullScreenAd().showing;
        if (shown) { // closed with its button; the next one loads
            seconds(ads::settings().interstitialCloseAfterSeconds + 0.1f);
            EXPECT_TRUE(ads::closeFullScreenAd());
            seconds(ads::settings().loadSeconds + 0.1f);
        }
        panel->setActive(false);
        seconds(0.1f);
        return shown;
    };
    EXPECT_FALSE(levelEnd(1.0f)) << "not after the first level";
    EXPECT_FALSE(levelEnd(0.3f)) << "closed before the ad came up";
    EXPECT_TRUE(levelEnd(1.0f)) << "the next level end shows it";
    EXPECT_FALSE(levelEnd(1.0f));
    EXPECT_TRUE(levelEnd(1.0f));
    EXPECT_EQ(LevelEndInterstitial::levelEnds(), 5);
}

// The interstitial never comes up in the first half second after its panel's buttons
// appear, where the player's tap is meant for them; before they appear it may.
TEST_F(ServicesTest, LevelEndInterstitialLeavesTheButtonsHalfASecond) {
    register_services_types();
    struct Case {
        const char* what;
        float delay;     // the interstitial's own delay after the panel opens
        float buttonsAt; // when the buttons appear (0: with the panel; < 0: separate, never)
        float shownBy;   // not shown before this, shown by this + 0.05 s
    } cases[] = {
        {"buttons with the panel, a short delay", 0.2f, 0, 0.5f},
        {"buttons with the panel, the usual delay", 0.6f, 0, 0.6f},
        {"buttons just before the delay ends", 0.6f, 0.4f, 0.9f},
        {"buttons long after: the ad comes first", 0.6f, 2.0f, 0.6f},
    };
    startAds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelEndInterstitial::resetForTests();
        engine::GameObject* panel = world.createObject("Panel");
        engine::GameObject* buttons = world.createObject("Buttons", panel);
        panel->setActive(false);
        auto* ad = panel->addComponent<LevelEndInterstitial>();
        ad->everyLevels = 1;
        ad->delaySeconds = c.delay;
        if (c.buttonsAt > 0) {
            ad->buttons = buttons;
            buttons->setActive(false);
        }
        panel->setActive(true);
        float t = 0;
        for (; t < c.shownBy - 0.02f; t += 1.0f / 60) {
            if (c.buttonsAt > 0 && t >= c.buttonsAt) buttons->setActive(true);
            seconds(1.0f / 60);
            ASSERT_FALSE(ads::fullScreenAd().showing) << "at " << t << " s";
        }
        seconds(0.07f);
        EXPECT_TRUE(ads::fullScreenAd().showing);
        seconds(ads::settings().interstitialCloseAfterSeconds + 0.1f);
        ads::closeFullScreenAd();
        world.destroy(panel);
        seconds(ads::settings().loadSeconds + 0.2f); // the next one loads
    }
}

namespace {

std::string recordedUrl;

struct Promotion : ServicesTest {
    Promotion() {
        recordedUrl.clear();
        engine::os::setUrlOpener([](const std::string& url) {
            recordedUrl = url;
            return true;
        });
    }
    ~Promotion() override { engine::os::setUrlOpener(nullptr); }
    // A picture widget under a holder object (hiding the picture leaves the holder running).
    engine::ui::Image* picture(engine::GameObject* holder) {
        return world.createObject("Picture", holder)->addComponent<engine::ui::Image>();
    }
    // Runs frames (with real pauses, for the transfer) until `done` or about two seconds.
    void until(const std::function<bool()>& done) {
        for (int i = 0; i < 200 && !done(); ++i) {
            world.step(1.0f / 60.0f);
            usleep(10000);
        }
    }
};

// A folder of shipped files of the test's own (the world's assets folder while it lives):
// promo/p.png inside it, and a picture beside it that is not shipped.
struct ShippedPictures {
    explicit ShippedPictures(engine::World& world) {
        std::string pattern = (std::filesystem::temp_directory_path() / "aerolane-promo-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        std::filesystem::create_directories(dir / "assets" / "promo");
        auto white = engine::render::Image::filled(40, 20, engine::Color::white());
        engine::render::writePng((dir / "assets" / "promo" / "p.png").string(), white);
        engine::render::writePng((dir / "outside.png").string(), white);
        world.assets().setRoot(dir / "assets");
    }
    ~ShippedPictures() { std::filesystem::remove_all(dir); }
    std::string png() const {
        std::ifstream in(dir / "assets" / "promo" / "p.png", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::filesystem::path dir;
};

} // namespace

TEST_F(Promotion, LinkHandlerOpensTheFirstMatchOnly) {
    auto* o = world.createObject("Links");
    auto* rich = o->addComponent<engine::ui::RichText>();
    rich->text = "<link=\"g\">game</link> <link=\"n\">none</link>";
    auto* href = o->addComponent<HrefManager>();
    href->hyperLinkDetails = {
        {"g", "https://first.example/"}, {"g", "https://second.example/"}, {"G", "x"}, {"p", "rateUs"}};
    world.step(1.0f / 60.0f);
    rich->clickLink("n");
    EXPECT_EQ(recordedUrl, "") << "a tag with no entry opens nothing";
    rich->clickLink("g");
    EXPECT_EQ(recordedUrl, "https://first.example/");
    href->OnHrefClick("p");
    EXPECT_EQ(recordedUrl, OutsideLinks::current().rateUs) << "an entry may name a link setting";
    o->setActive(false);
    recordedUrl.clear();
    rich->clickLink("g");
    EXPECT_EQ(recordedUrl, "") << "unsubscribed while disabled";
}

// The promotional pictures show only what arrived whole: a missing page, a broken picture
// or a server that does not answer in time leave them hidden; a file address is read only
// inside the assets folder.
TEST_F(Promotion, PicturesShowOnlyAGoodDownload) {
    ShippedPictures shipped(world);
    const std::string png = shipped.png();
    test::LocalServer server({{"/ok.png", {200, png}}, {"/cut.png", {200, png.substr(0, png.size() / 3)}}});
    struct Case {
        std::string url;
        bool shown;
    };
    const Case cases[] = {{server.url("/ok.png"), true},
                          {"file:promo/p.png", true},
                          {"file://" + (shipped.dir / "assets" / "promo" / "p.png").string(), true},
                          {"file:promo/../../outside.png", false},
                          {"file://" + (shipped.dir / "outside.png").string(), false},
                          {server.url("/missing.png"), false},
                          {server.url("/cut.png"), false},
                          {"not an address", false}};
    for (const Case& c : cases) {
        auto* holder = world.createObject("Promotion");
        auto* example = holder->addComponent<ExampleClass>();
        example->img = picture(holder);
        example->url = c.url;
        engine::ui::Image* img = example->img.get();
        world.step(1.0f / 60.0f); // started: the picture is hidden until it arrives
        until([&] { return example->downloadDone; });
        seconds(0.1f);
        EXPECT_EQ(img->gameObject().activeSelf(), c.shown) << c.url;
        EXPECT_EQ(!img->sprite.empty(), c.shown) << c.url;
        world.destroy(holder);
        world.step(1.0f / 60.0f);
    }
}

TEST_F(Promotion, BannerAppearsAfterFourToSixSecondsAndOpensTheGame) {
    ShippedPictures shipped(world);
    for (int i = 0; i < 6; ++i) {
        auto* holder = world.createObject("Banner");
        auto* banner = holder->addComponent<WebTextFileChecker>();
        banner->img = picture(holder);
        banner->url = "file:promo/p.png";
        EXPECT_TRUE(banner->bannerDelay == 4 || banner->bannerDelay == 5 || banner->bannerDelay == 6)
            << banner->bannerDelay;
        // The picture arrives from its own thread, in real time (hidden until the delay).
        float waited = 0;
        for (; banner->img->sprite.empty() && waited < 3; waited += 1.0f / 60) {
            world.step(1.0f / 60);
            usleep(5000);
        }
        ASSERT_FALSE(banner->img->sprite.empty());
        seconds(banner->bannerDelay - 0.2f - waited);
        EXPECT_FALSE(banner->img->gameObject().activeSelf());
        seconds(0.3f);
        EXPECT_TRUE(banner->img->gameObject().activeSelf());
        banner->OpenRealLink();
        EXPECT_EQ(recordedUrl, OutsideLinks::current().promotedGame);
        world.destroy(holder);
        world.step(1.0f / 60.0f);
    }
}
