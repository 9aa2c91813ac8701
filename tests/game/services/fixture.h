// A headless world over the shipped assets (their ad and link settings) with the ad and
// analytics services started fresh for each test, an in-memory store, and a screen that
// collects rewarded-video payouts the way game screens do.
#pragma once

#include "core/Game_Controller.h"
#include "services/AdsPlugin.h"
#include "services/MediationSettings.h"
#include "services/register_services.h"

#include <engine/ads/ads.h>
#include <engine/analytics/analytics.h>
#include <engine/core/log.h>
#include <engine/scene/assets.h>
#include <engine/scene/registration.h>
#include <engine/scene/world.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>
#include <engine/ui/ui.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace test {

// Subscribes to the rewarded-video completion while enabled, as reward screens do.
class RewardScreen : public engine::Component {
  public:
    int rewards = 0;
    void onEnable() override {
        if (AdsPlugin* p = AdsPlugin::Instance()) p->onCompleteRewardedVideo.add(this, &RewardScreen::grant);
    }
    void onDisable() override {
        if (AdsPlugin* p = AdsPlugin::Instance())
            p->onCompleteRewardedVideo.remove(this, &RewardScreen::grant);
    }
    void grant() { ++rewards; }
};

class ServicesTest : public ::testing::Test {
  protected:
    ServicesTest() {
        engine::log::setStderrEnabled(false);
        engine::registerEngineTypes();
        engine::ui::registerUiTypes();
        register_services_types();
        // The shipped ad identifiers and links; the simulated network as the engine makes it
        // (each test sets what it needs of it).
        world.assets().setRoot(std::filesystem::path(AEROLANE_SOURCE_DIR) / "assets");
        MediationSettings::current();
        engine::ads::settings() = engine::ads::NetworkSettings{};
        store = engine::KeyValueStore::openInMemory();
        engine::setPrefs(store.store.get());
        engine::analytics::shutdown();
        MediationSettings::current().userConsent = false;
    }
    ~ServicesTest() override {
        engine::ads::shutdown();
        AdsPlugin::resetStarted();
        engine::analytics::shutdown();
        engine::setPrefs(nullptr);
        engine::log::setStderrEnabled(true);
    }
    void seconds(float s) {
        for (int i = 0, n = int(s * 60 + 0.5f); i < n; ++i)
            world.step(1.0f / 60.0f);
    }
    // The first scene's ad component, started with `consent`, its first ads loaded.
    AdsPlugin* startAds(bool consent = false) {
        engine::GameObject* o = world.createObject("Ads");
        AdsPlugin* plugin = o->addComponent<AdsPlugin>();
        plugin->initiliazePlugin(consent);
        seconds(0.6f);
        return plugin;
    }
    // Plays the rewarded video on screen for `watch` seconds, then presses Skip / Close.
    void watchVideo(float watch) {
        seconds(watch);
        engine::ads::closeFullScreenAd();
        seconds(0.1f);
    }

    engine::World world;
    engine::StoreOpenResult store;
};

} // namespace test
