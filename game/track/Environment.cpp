/*
 * Switches a level between dry and rainy and between day and night, at its start and on a key
 * press. Both components pass every change through one method, `activateRain` or `apply`, which
 * saves the current look when the special mood begins and restores it when it ends. Both write to
 * the world's one skybox, and their late updates put their own sky back if something else replaced
 * it.
 */
#include "track/Environment.h"

#include "core/Game_Controller.h"

#include <engine/core/random.h>
#include <engine/input/global.h>
#include <engine/store/prefs.h>

#include <algorithm>

namespace {
bool listed(const std::vector<int>& missions, int mission) {
    return std::find(missions.begin(), missions.end(), mission) != missions.end();
}

// True on the frame `key` goes down (`wasDown` carries the previous frame's state).
bool keyWentDown(engine::input::Key key, bool& wasDown) {
    bool down = engine::input::global().keyHeld(key);
    // A key held for three frames gives true on the first one alone. This relies on being called
    // every frame with the same wasDown.
    bool went = down && !wasDown;
    wasDown = down;
    return went;
}
} // namespace

// ---------------------------------------------------------------- Change_environment

void Change_environment::onStart() {
    Game_Controller* gc = Game_Controller::Instance();
    // A level listed in rainLevels settles the matter first, so `shouldRain` is not called and no
    // random number is drawn.
    activateRain(listed(rainLevels, gc->selected_Level) || shouldRain(gc->selected_Mission));
}

bool Change_environment::shouldRain(int mission) {
    if (listed(rainMissions, mission)) return true;
    if (!randomRain) return false;
    // The draw is 0 to 9, and 0, 2, 4, 6 and 8 mean rain, so the chance is one in two.
    return engine::random().range(0, 10) % 2 == 0;
}

void Change_environment::activateRain(bool status) {
    // Saved only on the change from dry to rain. A repeated call with true would otherwise store
    // the rain sky as the dry one.
    if (status && !mRaining) mDrySky = engine::RenderSettings::skybox(world());
    if (!status && mRaining && rainSky && mDrySky) engine::RenderSettings::setSkybox(world(), mDrySky);
    mRaining = status;
    if (status && rainSky) engine::RenderSettings::setSkybox(world(), rainSky);
    if (ref_rain) ref_rain->setActive(status);
    if (ref_audio) {
        ref_audio->setEnabled(status);
        if (status && !ref_audio->isPlaying()) ref_audio->play();
        if (!status) ref_audio->stop();
    }
}

void Change_environment::onUpdate() {
    if (keyWentDown(engine::input::Key::R, mKeyDown)) activateRain(!mRaining);
}

void Change_environment::onLateUpdate() {
    if (mRaining && rainSky && engine::RenderSettings::skybox(world()) != rainSky)
        engine::RenderSettings::setSkybox(world(), rainSky);
}

// ---------------------------------------------------------------- DayAndNightHandler

void DayAndNightHandler::onStart() {
    // This must come before the key is read below. With an empty list the stored value is left as
    // it was, while a night from nightLevels is never written to it.
    if (!nightMissions.empty())
        engine::prefs().setInt("DayNight",
                               listed(nightMissions, Game_Controller::Instance()->selected_Mission) ? 1 : 0);
    apply(engine::prefs().getInt("DayNight", 0) != 0 ||
          listed(nightLevels, Game_Controller::Instance()->selected_Level));
}

void DayAndNightHandler::apply(bool night) {
    // Saving and restoring happen only on a real change. A first call with false therefore leaves
    // the level's own sky and sun alone, though the materials are still dressed for day.
    if (night && !mNight) {
        // What the day looks like, to come back to.
        mDaySky = engine::RenderSettings::skybox(world());
        if (ref_sun) {
            mDaySunColor = ref_sun->color;
            mDaySunIntensity = ref_sun->intensity;
        }
    } else if (!night && mNight) {
        if (mDaySky) engine::RenderSettings::setSkybox(world(), mDaySky);
        if (ref_sun) {
            ref_sun->color = mDaySunColor;
            ref_sun->intensity = mDaySunIntensity;
        }
    }
    mNight = night;
    for (Bulding_Materials& entry : ref_bulding_materials) {
        if (!entry.ref_material) continue;
        const Bulding_Textures& t = entry.ref_bulding_textures;
        entry.ref_material->mainTexture = night ? t.night_Texture : t.day_Texture;
        if (t.tint) {
            entry.ref_material->color = night ? t.night_Color : t.day_Color;
            entry.ref_material->emission = night ? t.night_Emission : t.day_Emission;
        }
    }
    for (auto& o : nightOnly)
        if (o) o->setActive(night);
    if (!night) return;
    if (ref_sun) {
        ref_sun->color = nightSunColor;
        ref_sun->intensity = nightSunIntensity;
    }
    if (nightSky) engine::RenderSettings::setSkybox(world(), nightSky);
}

void DayAndNightHandler::onUpdate() {
    if (keyWentDown(engine::input::Key::N, mKeyDown)) apply(!mNight);
}

void DayAndNightHandler::onLateUpdate() {
    if (mNight && nightSky && engine::RenderSettings::skybox(world()) != nightSky)
        engine::RenderSettings::setSkybox(world(), nightSky);
}
