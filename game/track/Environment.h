// The mood of a level: rain or a dry sky, day or night dress for the shared materials.
//
// Each mission plays its levels in its own light. The gameplay scene lists which missions
// are stormy (`rainMissions`) and which play at night (`nightMissions`); the rest of the
// time rain is a coin toss when `randomRain` is set and the night follows the stored
// "DayNight" key (0 day, anything else night).
//
// The sky follows the weather: the night sky at night (a stormy night too), the storm sky
// while it only rains, and otherwise the level's own sky, the one its set-up installs. That
// one is read from the level being played, never remembered from the moment the weather
// changed: the world still shows the previous level's sky (or the weather's) until the
// new level's set-up has started.
#pragma once

#include <engine/audio/components.h>
#include <engine/render/components.h>
#include <engine/scene/world.h>

#include <string>
#include <vector>

class Change_environment;
class DayAndNightHandler;

// Puts up the sky the weather of `world` asks for (either component may be missing).
struct EnvironmentSky {
    static void settle(engine::World& world, Change_environment* rain, DayAndNightHandler* night);
};

// Decides at the level's first frame whether it rains.
class Change_environment : public engine::Component {
  public:
    engine::Ref<engine::GameObject> ref_rain;   // the rain effect
    engine::Ref<engine::AudioSource> ref_audio; // the rain sound
    engine::Ref<engine::GameObject> sun;        // authored beside the rain; nothing reads it
    std::vector<int> rainMissions;              // missions in which it always rains
    bool randomRain = true;                     // other missions: rain on an even draw of 0..9
    std::vector<int> rainLevels;                // levels in which it always rains, in any mission
    engine::SkyMaterial* rainSky = nullptr;     // replaces the level's sky while it rains

    void onStart() override;
    // The R key turns the rain on and off.
    void onUpdate() override;
    // Keeps the weather's sky on after the level set-up installs its own.
    void onLateUpdate() override;
    bool isRaining() const { return mRaining; }
    // Shows or hides the rain and starts or stops its sound.
    void activateRain(bool status);
    // The decision for `mission`, drawing from the game's random stream when it is open.
    bool shouldRain(int mission);

  private:
    friend struct EnvironmentSky;
    DayAndNightHandler* night();
    bool mRaining = false;
    bool mKeyDown = false;
    engine::Ref<DayAndNightHandler> mNight; // the scene's day and night, looked up once
    bool mNightLooked = false;
    // Without a level set-up (a bare world): the last sky seen that the weather did not put up.
    engine::SkyMaterial* mOwnSky = nullptr;
};

struct Bulding_Textures {
    std::string day_Texture; // texture names; empty is colour only
    std::string night_Texture;
    // When set, the colours below are applied too (a colour-only material has no texture
    // to swap).
    bool tint = false;
    engine::Color day_Color = engine::Color::white();
    engine::Color night_Color = engine::Color::white();
    engine::Color day_Emission = engine::Color::black();
    engine::Color night_Emission = engine::Color::black();
};

struct Bulding_Materials {
    engine::Material* ref_material = nullptr;
    Bulding_Textures ref_bulding_textures;
};

// Dresses the listed shared materials for day or night at the level's first frame. The
// materials are shared, so every object using them changes (and stays changed until the
// next level dresses them again).
class DayAndNightHandler : public engine::Component {
  public:
    std::vector<Bulding_Materials> ref_bulding_materials;
    // Missions played at night; when listed, the handler stores "DayNight" for the mission
    // being played before it reads the key.
    std::vector<int> nightMissions;
    std::vector<int> nightLevels;            // levels played at night in any mission
    engine::SkyMaterial* nightSky = nullptr; // replaces the level's sky at night
    engine::Ref<engine::Light> ref_sun;
    engine::Color nightSunColor = engine::Color::hex(0x8fa6d8);
    float nightSunIntensity = 0.35f;
    std::vector<engine::Ref<engine::GameObject>> nightOnly; // shown only at night (lamps)

    void onStart() override;
    // The N key switches between day and night.
    void onUpdate() override;
    // Keeps the weather's sky on after the level set-up installs its own.
    void onLateUpdate() override;
    bool isNight() const { return mNight; }
    void apply(bool night);

  private:
    friend struct EnvironmentSky;
    Change_environment* rain();
    bool mNight = false;
    bool mKeyDown = false;
    engine::Ref<Change_environment> mRain; // the scene's rain, looked up once
    bool mRainLooked = false;
    engine::SkyMaterial* mOwnSky = nullptr; // as Change_environment's
    engine::Color mDaySunColor = engine::Color::white();
    float mDaySunIntensity = 1;
};
