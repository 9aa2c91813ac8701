/*
 * Keeps one tally of level ends in the current engine context, which the components share, and
 * starts a per-frame wait when enough ends have passed since the last ad. The wait ends in a
 * request for the video ad; shownAt moves only when one is available, so a missed load leaves the
 * next level end due.
 */
#include "services/LevelEndInterstitial.h"

#include "services/AdsPlugin.h"
#include "services/MediationSettings.h"
#include "services/TavixAdsHelperClass.h"

#include <engine/core/context.h>
#include <engine/scene/world.h>

namespace {
// Level ends counted over the run, and the count when the last interstitial showed.
struct LevelEndCount {
    int ends = 0;
    int shownAt = 0;
};
LevelEndCount& count() {
    return engine::Context::current().get<LevelEndCount>();
}
} // namespace

int LevelEndInterstitial::levelEnds() {
    return count().ends;
}
int LevelEndInterstitial::shownAt() {
    return count().shownAt;
}
void LevelEndInterstitial::setCounts(int levelEnds, int shownAt) {
    count().ends = levelEnds;
    count().shownAt = shownAt;
}
void LevelEndInterstitial::resetForTests() {
    count().ends = 0;
    count().shownAt = 0;
}

void LevelEndInterstitial::onEnable() {
    ++count().ends;
    // With everyLevels 2 and shownAt 0, the first end gives 1 and starts nothing; the second gives
    // 2 and starts the wait.
    if (count().ends - count().shownAt >= everyLevels) startRoutine(showAfterDelay());
}

engine::Routine LevelEndInterstitial::showAfterDelay() {
    const engine::Time& time = world().time();
    const double opened = time.unscaledTime();
    double buttonsSince = -1; // when the buttons were first seen up
    for (;;) {
        const double now = time.unscaledTime();
        const bool up = buttons ? buttons->activeInHierarchy() : true;
        if (!up)
            buttonsSince = -1;
        else if (buttonsSince < 0)
            buttonsSince = buttons ? now : opened;
        // Hiding the buttons resets buttonsSince to -1, so the grace runs afresh each time they
        // appear; while they are hidden, delaySeconds alone decides.
        const bool inGrace = buttonsSince >= 0 && now - buttonsSince < buttonsGraceSeconds;
        if (now - opened >= delaySeconds && !inGrace) break;
        co_await engine::nextFrame();
    }
    AdsPlugin* ads = AdsPlugin::Instance();
    // A placement that failed to load waits for the next level end.
    if (!ads || !ads->IsInterstialAvailable(MediationSettings::current().videoInterstial)) co_return;
    count().shownAt = count().ends;
    TavixAdsHelperClass::ShowVideoAd();
}
