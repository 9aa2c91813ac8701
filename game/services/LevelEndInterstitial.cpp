#include "services/LevelEndInterstitial.h"

#include "services/AdsPlugin.h"
#include "services/MediationSettings.h"
#include "services/TavixAdsHelperClass.h"

namespace {
int gLevelEnds = 0;
int gShownAt = 0;
} // namespace

int LevelEndInterstitial::levelEnds() {
    return gLevelEnds;
}
void LevelEndInterstitial::resetForTests() {
    gLevelEnds = 0;
    gShownAt = 0;
}

void LevelEndInterstitial::onEnable() {
    ++gLevelEnds;
    if (gLevelEnds - gShownAt >= everyLevels) startRoutine(showAfterDelay());
}

engine::Routine LevelEndInterstitial::showAfterDelay() {
    co_await engine::realSeconds(delaySeconds);
    AdsPlugin* ads = AdsPlugin::Instance();
    // A placement that failed to load waits for the next level end.
    if (!ads || !ads->IsInterstialAvailable(MediationSettings::videoInterstial)) co_return;
    gShownAt = gLevelEnds;
    TavixAdsHelperClass::ShowVideoAd();
}
