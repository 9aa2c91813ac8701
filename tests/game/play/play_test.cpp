// The gameplay scene, loaded whole with level 1, in a headless world with physics.
#include "core/Game_Controller.h"
#include "core/SelectorData.h"
#include "game_setup.h"
#include "play/EndOfLevel.h"
#include "play/Level_Organiser.h"
#include "play/Scene_Organiser.h"
#include "play/VehicleReset.h"
#include "track/Nitro.h"

#include <engine/core/log.h>
#include <engine/core/random.h>
#include <engine/physics/components.h>
#include <engine/scene/assets.h>
#include <engine/scene/scene_file.h>
#include <engine/scene/scene_manager.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>
#include <engine/vehicle/components.h>

#include <gtest/gtest.h>

using namespace engine;

namespace {

class GameplayScene : public ::testing::Test {
protected:
    GameplayScene() : loader(assets()) {
        store = KeyValueStore::openInMemory();
        setPrefs(store.store.get());
        log::setLevel(log::Level::Warning);
        setupGameWorld(world, loader, assets(), std::filesystem::path(AEROLANE_BINARY_DIR) / "assets");
        world.assets().setRoot(assets());
        std::string error;
        EXPECT_TRUE(world.assets().loadManifest(error)) << error;
        world.scenes().setLoader(&loader);
        std::vector<std::string> build;
        EXPECT_TRUE(loader.loadBuildList(build, error)) << error;
        world.scenes().setBuildList(build);
        physics = std::make_unique<PhysicsSystem>(world);
    }
    ~GameplayScene() override {
        physics.reset();
        setPrefs(nullptr);
        log::setLevel(log::Level::Info);
    }
    static std::filesystem::path assets() { return std::filesystem::path(AEROLANE_SOURCE_DIR) / "assets"; }

    void loadLevel(int n) {
        Game_Controller::Instance()->selected_Level = n;
        world.time().setTimeScale(1);  // as every way into a level leaves it
        std::string error;
        ASSERT_TRUE(world.scenes().loadSceneNow("NewGame", &error)) << error;
        frames(2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(1.0f / 60);
    }
    void seconds(float s) { frames(int(s * 60 + 0.5f)); }
    Scene_Organiser* so() { return Game_Controller::Instance()->ref_Scene_Organiser.get(); }
    SelectorData* data() { return world.assets().find<SelectorData>("SelectorData"); }
    GameObject* car() { return so()->activePlayer.get(); }
    std::string textAt(const char* path) {
        GameObject* o = world.findByPath(path);
        auto* t = o ? o->getComponent<ui::Text>() : nullptr;
        return t ? t->text : "<none>";
    }

    World world;
    JsonSceneLoader loader;
    std::unique_ptr<PhysicsSystem> physics;
    StoreOpenResult store;
};

}  // namespace

TEST_F(GameplayScene, CountdownStartsAfterThreeSecondsShowsWholeSecondsAndFailsAtZero) {
    loadLevel(1);
    const char* shown = "/Canvas/HUD/Countdown/Value";
    Level_Meta* meta = so()->ref_selected_level_Meta.get();
    ASSERT_NE(meta, nullptr);
    seconds(2.8f);
    EXPECT_EQ(textAt(shown), "");  // as authored during the first 3 seconds
    EXPECT_FLOAT_EQ(meta->ref_level_Info.ref_basic_Time, 75);
    seconds(0.4f);
    EXPECT_EQ(textAt(shown), "74");
    meta->ref_level_Info.ref_basic_Time = 1.5f;
    seconds(0.6f);
    EXPECT_EQ(textAt(shown), "0");  // the last second shows 0
    EXPECT_FALSE(so()->is_game_failed);
    seconds(1.0f);
    EXPECT_TRUE(so()->is_game_failed);
    // The failed panel is held open: hiding it has no lasting effect.
    so()->Game_Failed->setActive(false);
    frames(1);
    EXPECT_TRUE(so()->Game_Failed->activeSelf());
}

TEST_F(GameplayScene, WinningPaysARewardJustBelowTheLevelsAndClearsTheCheckpoint) {
    for (int r : {500, 60}) {
        for (uint64_t seed : {1u, 7u, 99u}) {
            engine::random().setSeed(seed);
            loadLevel(1);
            int before = data()->Save.Coins;
            (*data()->Save.Pos_Save_Index)[0] = 1;
            so()->ref_selected_level_Meta->levelReward = r;
            so()->gameovercalled();
            EXPECT_EQ((*data()->Save.Pos_Save_Index)[0], 0);
            EXPECT_TRUE(so()->Game_Completed->activeSelf());
            auto* panel = so()->Game_Completed->getComponent<MissionComplete>();
            ASSERT_NE(panel, nullptr);
            seconds(2.8f);  // 1.5 s + 1 s, then the counter runs 0..70 before the payment
            EXPECT_FALSE(panel->buttons->activeSelf());
            seconds(2.0f);
            EXPECT_TRUE(panel->buttons->activeSelf());
            EXPECT_GE(panel->levelReward, r - 100);
            EXPECT_LT(panel->levelReward, r);
            EXPECT_EQ(data()->Save.Coins, before + panel->levelReward);  // may lower coins when r < 100
            EXPECT_EQ(textAt("/Canvas/Level Complete/Panel/Reward/Value"), std::to_string(panel->levelReward));
        }
    }
}

TEST_F(GameplayScene, FirstFallSpendsTheExtraChanceAndReloadsTheSecondFails) {
    loadLevel(1);
    ASSERT_TRUE(Game_Controller::Instance()->isAvailableExtraChance);
    Vec3 below = car()->transform().position() - Vec3{0, 24, 0};
    car()->transform().setPosition(below);
    seconds(0.5f);
    auto* rb = car()->getComponent<Rigidbody>();
    EXPECT_TRUE(rb->isKinematic);  // frozen while the extra-chance screen shows
    EXPECT_TRUE(so()->extrachanceScreen->activeSelf());
    seconds(2.5f);
    EXPECT_FALSE(Game_Controller::Instance()->isAvailableExtraChance);
    EXPECT_EQ(world.scenes().activeSceneName(), "NewGame");
    ASSERT_NE(so(), nullptr);
    EXPECT_FALSE(so()->is_game_failed);  // a fresh attempt
    frames(2);
    car()->transform().setPosition(car()->transform().position() - Vec3{0, 24, 0});
    seconds(0.5f);
    EXPECT_TRUE(so()->is_game_failed);
}

TEST_F(GameplayScene, ResetButtonShowsForACarOnItsRoofAndStandsItBackUp) {
    loadLevel(1);
    GameObject* button = world.findByPath("/Canvas/HUD/Reset");
    auto* reset = button->getComponent<Reset_Button>();
    auto* img = button->getComponent<ui::Image>();
    seconds(4.0f);  // the intro has handed over
    EXPECT_FALSE(img->enabled());
    Transform& t = car()->transform();
    t.setPositionAndRotation(t.position() + Vec3{0, 1.5f, 0}, t.rotation() * Quat::euler(0, 0, 180));
    seconds(1.5f);
    EXPECT_FALSE(img->enabled());  // not yet two seconds
    seconds(1.5f);
    EXPECT_TRUE(img->enabled());
    EXPECT_TRUE(reset->hideBtn);
    reset->reset_Car();
    EXPECT_FALSE(img->enabled());
    EXPECT_TRUE(button->getComponent<ui::Button>()->enabled());
    seconds(1.0f);
    EXPECT_GT(car()->transform().up().y, 0.9f);
    seconds(3.5f);  // btnTime after the showing hides the button too
    EXPECT_FALSE(button->getComponent<ui::Button>()->enabled());
    EXPECT_FALSE(reset->hideBtn);
}

TEST_F(GameplayScene, NitroChargesRefillTheReserveUntilTheLastIsSpent) {
    loadLevel(1);
    auto* nos = world.findByPath("/Canvas/HUD/Nitro")->getComponent<NOSHandler>();
    auto* carController = car()->getComponent<vehicle::CarController>();
    ASSERT_NE(nos, nullptr);
    EXPECT_FALSE(nos->NosBtn->interactable);
    // Two pickups.
    for (int i = 0; i < 2; ++i) {
        so()->nosCounter += 1;
        NOSPickup::NosPick.raise();
    }
    EXPECT_TRUE(nos->isUseNOS);
    EXPECT_TRUE(nos->NosBtn->interactable);
    EXPECT_EQ(textAt("/Canvas/HUD/Nitro/Count"), "2");
    carController->nitroReserve = 5;
    frames(2);
    EXPECT_EQ(so()->nosCounter, 1);
    EXPECT_NEAR(carController->nitroReserve, 100, 1);
    EXPECT_FLOAT_EQ(nos->NosFill->fillAmount, carController->nitroReserve / 100.0f);
    carController->nitroReserve = 4;
    frames(2);
    EXPECT_EQ(so()->nosCounter, 0);
    EXPECT_FALSE(nos->isUseNOS);
    EXPECT_FALSE(nos->NosBtn->interactable);
    EXPECT_FLOAT_EQ(nos->NosFill->fillAmount, 0);
    // A pickup while the reserve is still low is spent on the next frame.
    carController->nitroReserve = 3;
    so()->nosCounter += 1;
    NOSPickup::NosPick.raise();
    frames(1);
    EXPECT_EQ(so()->nosCounter, 0);
}
