#include "services/LevelEndInterstitial.h"

#include "services/AdsPlugin.h"
#include "services/MediationSettings.h"
#include "services/TavixAdsHelperClass.h"

#include <engine/core/context.h>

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
    if (count().ends - count().shownAt >= everyLevels) startRoutine(showAfterDelay());
}

engine::Routine LevelEndInterstitial::showAfterDelay() {
    co_await engine::realSeconds(delaySeconds);
    AdsPlugin* ads = AdsPlugin::Instance();
    // A placement that failed to load waits for the next level end.
    if (!ads || !ads->IsInterstialAvailable(MediationSettings::videoInterstial)) co_return;
    count().shownAt = count().ends;
    TavixAdsHelperClass::ShowVideoAd();
}
