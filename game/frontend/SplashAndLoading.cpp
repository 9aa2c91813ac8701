#include "frontend/SplashAndLoading.h"

#include "common/Strings.h"

#include <engine/core/log.h>
#include <engine/scene/world.h>

#include <algorithm>
#include <cmath>

void Splash_settings::onStart() {
    if (ref_source && ref_audio) {
        // The sting goes on over the menu: its source outlives the splash, then goes.
        engine::GameObject& source = ref_source->gameObject();
        if (!source.parent()) {
            world().dontDestroyOnLoad(&source);
            world().destroy(&source, float(ref_audio->length()) + 0.5f);
        }
        ref_source->playOneShot(ref_audio);
    }
    invoke("loadMainMenu", 0);
}

void Splash_settings::loadMainMenu() {
    engine::log::debug("HERE");
    world().scenes().loadScene("Main_Menu");
}

std::string loadingScene::percentText(float progress) {
    return std::to_string(int(std::nearbyint(progress * 100.0f))) + " %";
}

void loadingScene::onStart() {
    invoke("startnextScene", startSceneDelay);
}

void loadingScene::startnextScene() {
    ref_Loading_Sync = world().scenes().loadSceneAsync(next_Scene);
    canLoad = true;
}

void loadingScene::onUpdate() {
    if (!canLoad || !ref_Loading_Sync) return;
    // The load reports its stages' progress, which can step back between stages; the bar
    // only moves forward.
    float progress = std::max(mShown, ref_Loading_Sync->progress);
    mShown = progress;
    if (ref_Image)
        if (auto* bar = ref_Image->getComponent<engine::ui::Image>()) bar->setFillAmount(progress);
    if (ref_loadingBarText) ref_loadingBarText->text = percentText(progress);
}

void LoadingIndicator::onUpdate() {
    float dt = world().time().unscaledDeltaTime();
    mElapsed += dt;
    if (auto* ring = getComponent<engine::ui::Image>()) {
        // Grows clockwise from twelve o'clock, then empties the same way round.
        double phase = std::fmod(mElapsed * sweepsPerSecond, 2.0);
        ring->fillMethod = engine::ui::FillMethod::Radial360;
        ring->fillOrigin = engine::ui::FillOrigin::Top;
        ring->fillClockwise = phase < 1;
        ring->setFillAmount(float(phase < 1 ? phase : 2 - phase));
    }
    if (label) label->text = strings::get(key) + std::string(size_t(mElapsed * 3) % 4, '.');
}
