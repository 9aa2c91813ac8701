/*
 * Decides whether a level is wet or dry, dark or light, and puts up the matching sky. One
 * component holds the rain flag, the other the night flag; each sets its own at start from the
 * level and mission being played, then calls the shared `settle`, which reads both. The late
 * updates repeat that call, so a sky installed by the level in the meantime is covered again. Key
 * presses go through the same methods as the start does.
 */
#include "track/Environment.h"

#include "core/Game_Controller.h"
#include "core/LevelPlayHost.h"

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
    // A key held for three frames gives true, false, false. Each key needs its own `wasDown` and a
    // call every frame, or presses are missed.
    bool down = engine::input::global().keyHeld(key);
    bool went = down && !wasDown;
    wasDown = down;
    return went;
}

// The sky the set-up of the level being played installs (null without one).
engine::SkyMaterial* levelSky() {
    if (auto* lo = Game_Controller::Instance()->ref_Level_Organiser.as<LevelSkyHost>()) return lo->levelSky();
    return nullptr;
}
} // namespace

// ---------------------------------------------------------------- the sky

void EnvironmentSky::settle(engine::World& world, Change_environment* rain, DayAndNightHandler* night) {
    engine::SkyMaterial* storm = rain ? rain->rainSky : nullptr;
    engine::SkyMaterial* dark = night ? night->nightSky : nullptr;
    engine::SkyMaterial* shown = engine::RenderSettings::skybox(world);
    engine::SkyMaterial* own = levelSky();
    if (!own) {
        // The weather's skies are left out: remembering one as the level's own would keep it up
        // after the rain or the night had ended.
        if (shown && shown != storm && shown != dark) {
            if (rain) rain->mOwnSky = shown;
            if (night) night->mOwnSky = shown;
        }
        own = rain ? rain->mOwnSky : night ? night->mOwnSky : nullptr;
    }
    engine::SkyMaterial* wanted = own;
    if (rain && rain->isRaining() && storm) wanted = storm;
    if (night && night->isNight() && dark) wanted = dark; // a stormy night is dark
    // The late updates come here each frame, so the world is touched only on a change; with no sky
    // known, the shown one stays.
    if (wanted && wanted != shown) engine::RenderSettings::setSkybox(world, wanted);
}

// ---------------------------------------------------------------- Change_environment

void Change_environment::onStart() {
    Game_Controller* gc = Game_Controller::Instance();
    // A listed level settles it before `shouldRain` runs, so no random number is drawn for it.
    activateRain(listed(rainLevels, gc->selected_Level) || shouldRain(gc->selected_Mission));
}

bool Change_environment::shouldRain(int mission) {
    if (listed(rainMissions, mission)) return true;
    if (!randomRain) return false;
    return engine::random().range(0, 10) % 2 == 0;
}

DayAndNightHandler* Change_environment::night() {
    // The flag, not the reference, marks the search as done, so a scene without a day-and-night
    // handler is searched once and not every frame.
    if (!mNightLooked) {
        mNightLooked = true;
        mNight = world().findObjectOfType<DayAndNightHandler>(true);
    }
    return mNight.get();
}

void Change_environment::activateRain(bool status) {
    mRaining = status;
    EnvironmentSky::settle(world(), this, night());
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
    EnvironmentSky::settle(world(), this, night());
}

// ---------------------------------------------------------------- DayAndNightHandler

void DayAndNightHandler::onStart() {
    // A non-empty list overwrites the stored key at every start, with 0 too; an empty one leaves
    // the stored choice in force. `nightLevels` adds night without touching the key.
    if (!nightMissions.empty())
        engine::prefs().setInt("DayNight",
                               listed(nightMissions, Game_Controller::Instance()->selected_Mission) ? 1 : 0);
    apply(engine::prefs().getInt("DayNight", 0) != 0 ||
          listed(nightLevels, Game_Controller::Instance()->selected_Level));
}

Change_environment* DayAndNightHandler::rain() {
    if (!mRainLooked) {
        mRainLooked = true;
        mRain = world().findObjectOfType<Change_environment>(true);
    }
    return mRain.get();
}

void DayAndNightHandler::apply(bool night) {
    // Only the change from day to night saves the sun; a second `apply(true)` would otherwise save
    // the night colour as the day's.
    if (night && !mNight) {
        // What the day's sun looks like, to come back to.
        if (ref_sun) {
            mDaySunColor = ref_sun->color;
            mDaySunIntensity = ref_sun->intensity;
        }
    } else if (!night && mNight) {
        if (ref_sun) {
            ref_sun->color = mDaySunColor;
            ref_sun->intensity = mDaySunIntensity;
        }
    }
    mNight = night;
    // Runs even when the state has not changed, because the shared materials may still wear the
    // previous level's dress.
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
    if (night && ref_sun) {
        ref_sun->color = nightSunColor;
        ref_sun->intensity = nightSunIntensity;
    }
    EnvironmentSky::settle(world(), rain(), this);
}

void DayAndNightHandler::onUpdate() {
    if (keyWentDown(engine::input::Key::N, mKeyDown)) apply(!mNight);
}

void DayAndNightHandler::onLateUpdate() {
    EnvironmentSky::settle(world(), rain(), this);
}
