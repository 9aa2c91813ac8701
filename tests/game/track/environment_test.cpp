// Rain and the day/night dress of a level, on a headless world.
#include "core/Game_Controller.h"
#include "track/Environment.h"

#include <engine/audio/components.h>
#include <engine/core/random.h>
#include <engine/graphics/graphics.h>
#include <engine/input/global.h>
#include <engine/scene/registration.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>

#include <gtest/gtest.h>

using engine::prefs;

namespace {

// Gives each test its own world and an empty in-memory store. Mission and level live in the
// process-wide Game_Controller, so the destructor sets both back to 1; otherwise a test that picks
// mission 3 would decide the weather of the next one.
class Environment : public ::testing::Test {
  protected:
    Environment() {
        engine::registerEngineTypes();
        store = engine::KeyValueStore::openInMemory();
        engine::setPrefs(store.store.get());
    }
    ~Environment() override {
        // The global prefs point into the store member, so they are detached before that member is
        // destroyed.
        engine::setPrefs(nullptr);
        Game_Controller::Instance()->selected_Mission = 1;
        Game_Controller::Instance()->selected_Level = 1;
    }
    engine::World world;
    engine::StoreOpenResult store;
};

TEST_F(Environment, StormMissionsAlwaysRainOthersTossACoin) {
    // A bare component without a world is enough, because shouldRain() decides from the mission
    // number and the component's own fields.
    Change_environment env;
    env.rainMissions = {3};
    int rainy = 0;
    for (int i = 0; i < 2000; ++i)
        rainy += env.shouldRain(1) ? 1 : 0;
    // For 2000 fair tosses the mean is 1000 and the standard deviation about 22, so the limits lie
    // more than six deviations away and a chance failure is very unlikely.
    EXPECT_GT(rainy, 850); // about half of the level starts
    EXPECT_LT(rainy, 1150);
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(env.shouldRain(3));
    // Without the coin, a mission that is not in rainMissions stays dry.
    env.randomRain = false;
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE(env.shouldRain(2));
}

TEST_F(Environment, RainShowsItsEffectAndSoundAtTheFirstFrame) {
    engine::GameObject* rain = world.createObject("Rain");
    engine::GameObject* host = world.createObject("Environment");
    auto* audio = host->addComponent<engine::AudioSource>();
    auto* env = host->addComponent<Change_environment>();
    env->ref_rain = rain;
    env->ref_audio = audio;
    env->rainMissions = {3};
    // With the coin off, rain here can come only from mission 3 being listed.
    env->randomRain = false;
    engine::SkyMaterial storm, levelSky;
    env->rainSky = &storm;
    // Set before the first step, since that frame is when the weather is chosen.
    Game_Controller::Instance()->selected_Mission = 3;
    world.step(1.0f / 60);
    EXPECT_TRUE(rain->activeSelf());
    EXPECT_TRUE(audio->enabled());
    engine::RenderSettings::setSkybox(world, &levelSky); // the level set-up installs its own sky
    // One more frame must put the storm sky back over the one just installed, so rain holds its
    // sky beyond the frame in which it starts.
    world.step(1.0f / 60);
    EXPECT_EQ(engine::RenderSettings::skybox(world), &storm);
    // Takes effect inside the call; no frame is stepped before the checks.
    env->activateRain(false);
    EXPECT_FALSE(rain->activeSelf());
    EXPECT_FALSE(audio->enabled());
}

TEST_F(Environment, NightMissionsDressTheSharedMaterialsAndTheDayUndressesThem) {
    engine::Material deck;
    deck.mainTexture = "asphalt";
    engine::Material pillar; // colour only: tinted instead
    engine::SkyMaterial nightSky, daySky;
    // The texture list is ordered day first, night second.
    Bulding_Materials texture{&deck, {"asphalt", "asphalt_night"}};
    Bulding_Materials tinted{&pillar, {}};
    tinted.ref_bulding_textures.tint = true;
    tinted.ref_bulding_textures.day_Color = engine::Color::hex(0xD9E2EC);
    tinted.ref_bulding_textures.night_Color = engine::Color::hex(0x303850);
    tinted.ref_bulding_textures.night_Emission = engine::Color::hex(0x101830);

    struct Case {
        int mission;
        bool night;
    } cases[] = {{2, true}, {1, false}, {3, false}};
    // The materials live outside the loop and keep what the last round did to them, while each
    // round gets a new world. Night has to come first: the day rounds then prove that the night
    // texture, colour and emission are taken off again.
    for (const Case& c : cases) {
        engine::World w;
        engine::RenderSettings::setSkybox(w, &daySky);
        engine::GameObject* lamps = w.createObject("Lamps");
        auto* sunObject = w.createObject("Sun");
        auto* sun = sunObject->addComponent<engine::Light>();
        auto* dn = w.createObject("DayNight")->addComponent<DayAndNightHandler>();
        dn->ref_bulding_materials = {texture, tinted};
        dn->nightMissions = {2};
        dn->nightSky = &nightSky;
        dn->ref_sun = sun;
        dn->nightOnly = {lamps};
        Game_Controller::Instance()->selected_Mission = c.mission;
        w.step(1.0f / 60);
        // With nightMissions filled, the handler writes its decision to the stored key, so a value
        // left by the round before is replaced.
        EXPECT_EQ(prefs().getInt("DayNight"), c.night ? 1 : 0) << c.mission;
        EXPECT_EQ(deck.mainTexture, c.night ? "asphalt_night" : "asphalt") << c.mission;
        EXPECT_EQ(pillar.color, c.night ? engine::Color::hex(0x303850) : engine::Color::hex(0xD9E2EC));
        EXPECT_EQ(pillar.emission, c.night ? engine::Color::hex(0x101830) : engine::Color::black());
        EXPECT_EQ(engine::RenderSettings::skybox(w), c.night ? &nightSky : &daySky) << c.mission;
        EXPECT_EQ(sun->intensity < 1, c.night);
        EXPECT_EQ(lamps->activeSelf(), c.night);
    }
}

TEST_F(Environment, WithoutNightMissionsTheStoredKeyDecides) {
    engine::Material deck;
    auto* dn = world.createObject("DayNight")->addComponent<DayAndNightHandler>();
    dn->ref_bulding_materials = {{&deck, {"day", "night"}}};
    // Any non-zero value means night, and 7 also exposes a write: a handler that stored its own
    // state would leave 1 behind.
    prefs().setInt("DayNight", 7);
    world.step(1.0f / 60);
    EXPECT_EQ(deck.mainTexture, "night");
    EXPECT_EQ(prefs().getInt("DayNight"), 7); // read, never written
}

} // namespace

TEST_F(Environment, StormyNightLevelsRainAndDarkenInEveryMission) {
    engine::GameObject* rain = world.createObject("Rain");
    rain->setActive(false);
    engine::GameObject* host = world.createObject("Environment");
    auto* env = host->addComponent<Change_environment>();
    env->ref_rain = rain;
    // Coin off and mission 1 in neither list, so rain and night can come only from level 10.
    env->randomRain = false;
    env->rainLevels = {10};
    auto* night = host->addComponent<DayAndNightHandler>();
    night->nightMissions = {2};
    night->nightLevels = {10};
    Game_Controller::Instance()->selected_Mission = 1;
    Game_Controller::Instance()->selected_Level = 10;
    world.step(1.0f / 60);
    EXPECT_TRUE(env->isRaining());
    EXPECT_TRUE(rain->activeSelf());
    EXPECT_TRUE(night->isNight());
    // The default of -1 tells a key that was written as 0 from one that is absent. The level
    // darkens the scene, yet the key records mission 1 as a day mission.
    EXPECT_EQ(prefs().getInt("DayNight", -1), 0) << "the mission's own setting is kept";
}

TEST_F(Environment, RainAndNightSwitchByKeyAndComeBackToTheDay) {
    using engine::input::Key;
    engine::input::InputState& input = engine::input::global();
    engine::SkyMaterial levelSky, storm, nightSky;
    // Installed before the first frame, because this is the sky that both switches must bring
    // back.
    engine::RenderSettings::setSkybox(world, &levelSky);
    engine::GameObject* rain = world.createObject("Rain");
    rain->setActive(false);
    engine::GameObject* host = world.createObject("Environment");
    auto* sun = host->addComponent<engine::Light>();
    sun->intensity = 1.2f;
    auto* env = host->addComponent<Change_environment>();
    env->ref_rain = rain;
    env->randomRain = false;
    env->rainSky = &storm;
    auto* night = host->addComponent<DayAndNightHandler>();
    night->nightSky = &nightSky;
    night->ref_sun = sun;
    world.step(1.0f / 60);
    // Each tap flips the state, so every check below depends on starting dry and by day. The store
    // is empty and no night missions are set, which leaves it day.
    ASSERT_FALSE(env->isRaining());
    ASSERT_FALSE(night->isNight());
    // Presses a key, holds it for two frames and releases it. A switch on the second frame would
    // undo the first and fail the check after the tap. The release also matters because the input
    // state is global and outlives the test.
    auto tap = [&](Key k) {
        input.beginFrame();
        input.keyDown(k);
        world.step(1.0f / 60);
        world.step(1.0f / 60); // held: no second switch
        input.beginFrame();
        input.keyUp(k);
        world.step(1.0f / 60);
    };
    tap(Key::R);
    EXPECT_TRUE(env->isRaining());
    EXPECT_TRUE(rain->activeSelf());
    EXPECT_EQ(engine::RenderSettings::skybox(world), &storm);
    tap(Key::R);
    EXPECT_FALSE(env->isRaining());
    EXPECT_EQ(engine::RenderSettings::skybox(world), &levelSky);
    tap(Key::N);
    EXPECT_TRUE(night->isNight());
    EXPECT_EQ(engine::RenderSettings::skybox(world), &nightSky);
    EXPECT_NEAR(sun->intensity, 0.35f, 1e-4f);
    tap(Key::N);
    EXPECT_FALSE(night->isNight());
    EXPECT_EQ(engine::RenderSettings::skybox(world), &levelSky);
    // Back to the light's own 1.2, not to some standard brightness.
    EXPECT_NEAR(sun->intensity, 1.2f, 1e-4f);
}
