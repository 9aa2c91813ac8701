// The fixture of the garage tests: a world over the shipped assets (their ad settings) with
// the engine's and the toolkit's types, an in-memory store behind prefs(), the save record in
// use, and no front end (its hooks are cleared before and after each test).
#pragma once

#include "core/SelectorData.h"
#include "garage/GarageHooks.h"

#include <engine/scene/assets.h>
#include <engine/scene/registration.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>
#include <engine/ui/ui.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace tests {

class GarageWorld : public ::testing::Test {
  protected:
    GarageWorld() {
        engine::registerEngineTypes();
        engine::ui::registerUiTypes();
        world.assets().setRoot(std::filesystem::path(AEROLANE_SOURCE_DIR) / "assets");
        kv = engine::KeyValueStore::openInMemory();
        engine::setPrefs(kv.store.get());
        data.LoadDataVault(); // as the asset's loader does
        garage::frontEnd() = {};
    }
    ~GarageWorld() override {
        garage::frontEnd() = {};
        engine::setPrefs(nullptr);
    }
    // The save record as stored (what the next run, or a killed one, reads back).
    SelectorSave stored() {
        SelectorData reread;
        reread.LoadDataVault();
        return reread.Save;
    }

    engine::World world;
    engine::StoreOpenResult kv;
    SelectorData data;
};

} // namespace tests
