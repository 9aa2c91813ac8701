// The fixture of the gameplay-scene tests: a world with the game's types, assets, build list
// and physics on an in-memory store, stepped at 60 frames per second as the headless program.
#pragma once

#include "core/Game_Controller.h"
#include "game_setup.h"
#include "play/Scene_Organiser.h"

#include <engine/core/log.h>
#include <engine/physics/components.h>
#include <engine/scene/assets.h>
#include <engine/scene/scene_file.h>
#include <engine/scene/scene_manager.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tests {

// Builds a fresh game world for each test: the constructor installs an in-memory store as the
// global prefs, then sets up the world, its asset manifest, scene loader and build list, and adds
// physics last. No scene is loaded here, so a test loads its own before it steps time with the
// helpers or asks for the scene organiser. The destructor undoes the global prefs and log level.
class GameplayWorld : public ::testing::Test {
  protected:
    GameplayWorld() : loader(assets()) {
        store = engine::KeyValueStore::openInMemory();
        engine::setPrefs(store.store.get());
        engine::log::setLevel(engine::log::Level::Warning);
        setupGameWorld(world, loader, assets(), std::filesystem::path(AEROLANE_BINARY_DIR) / "assets");
        world.assets().setRoot(assets());
        std::string error;
        EXPECT_TRUE(world.assets().loadManifest(error)) << error;
        world.scenes().setLoader(&loader);
        std::vector<std::string> build;
        EXPECT_TRUE(loader.loadBuildList(build, error)) << error;
        world.scenes().setBuildList(build);
        physics = std::make_unique<engine::PhysicsSystem>(world);
    }
    ~GameplayWorld() override {
        // Physics was built on the world, so it goes first; the global prefs pointer is cleared
        // before the store it points to is destroyed.
        physics.reset();
        engine::setPrefs(nullptr);
        engine::log::setLevel(engine::log::Level::Info);
    }
    static std::filesystem::path assets() { return std::filesystem::path(AEROLANE_SOURCE_DIR) / "assets"; }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            world.step(1.0f / 60);
    }
    // Adding a half rounds to the nearest frame, so float error cannot drop one: 0.5 s gives
    // int(30.5), 30 frames.
    void seconds(float s) { frames(int(s * 60 + 0.5f)); }
    // Looked up on each call, so after a reload a test gets the controller's current organiser.
    Scene_Organiser* so() { return Game_Controller::Instance()->ref_Scene_Organiser.get(); }

    engine::World world;
    engine::JsonSceneLoader loader;
    std::unique_ptr<engine::PhysicsSystem> physics;
    engine::StoreOpenResult store;
};

} // namespace tests
