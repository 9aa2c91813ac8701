// The fixture of the front end's scene tests: the game's world over the shipped assets with
// an in-memory store behind prefs() (the privacy question answered before), the scene loader
// and a UI at 1280x720; the clock's offset and the language are put back after each test.
#pragma once

#include "common/Strings.h"
#include "core/SelectorData.h"
#include "game_setup.h"

#include <engine/ads/ads.h>
#include <engine/core/clock.h>
#include <engine/core/log.h>
#include <engine/input/global.h>
#include <engine/scene/assets.h>
#include <engine/scene/scene_file.h>
#include <engine/scene/scene_manager.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>
#include <engine/ui/ui.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace tests {

class MenuWorld : public ::testing::Test {
  protected:
    explicit MenuWorld(engine::log::Level level = engine::log::Level::Warning) : loader(assets()) {
        store = engine::KeyValueStore::openInMemory();
        engine::setPrefs(store.store.get());
        engine::log::setLevel(level);
        engine::clock::resetOffset();
        engine::prefs().setInt("TermsShown", 1);
        setupGameWorld(world, loader, assets(), std::filesystem::path(AEROLANE_BINARY_DIR) / "assets");
        world.assets().setRoot(assets());
        std::string error;
        EXPECT_TRUE(world.assets().loadManifest(error)) << error;
        world.scenes().setLoader(&loader);
        ui = std::make_unique<engine::ui::UiSystem>(world);
        ui->setScreenSize(1280, 720);
    }
    ~MenuWorld() override {
        engine::ads::shutdown();
        engine::clock::resetOffset();
        strings::setLanguage("");
        engine::setPrefs(nullptr);
        engine::log::setLevel(engine::log::Level::Info);
    }
    static std::filesystem::path assets() { return std::filesystem::path(AEROLANE_SOURCE_DIR) / "assets"; }
    void load() {
        std::string error;
        ASSERT_TRUE(world.scenes().loadSceneNow("Main_Menu", &error)) << error;
        frames(2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine::input::global().beginFrame();
            world.step(1.0f / 60);
            ui->layout();
        }
    }
    SelectorData* data() { return world.assets().find<SelectorData>("SelectorData"); }

    engine::World world;
    engine::JsonSceneLoader loader;
    engine::StoreOpenResult store;
    std::unique_ptr<engine::ui::UiSystem> ui;
};

} // namespace tests
