// Fuzz target for the services' settings files: the first byte picks links.json (even) or
// ads_settings.json (odd), the rest is the file's text. Whatever the text, it is read or
// refused with an error; a refused file changes no setting; nothing crashes, hangs, leaks
// or reaches undefined behaviour.
#include "common/OutsideLinks.h"
#include "services/MediationSettings.h"
#include "services/ServiceSettings.h"

#include <engine/ads/ads.h>
#include <engine/core/log.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#if !defined(AEROLANE_ASSETS_DIR)
#error "AEROLANE_ASSETS_DIR names the assets folder"
#endif

namespace {

std::string linksNow() {
    std::string s;
    for (const char* name :
         {"rateUs", "moreApps", "privacyPolicy", "crossPromotion1", "crossPromotion2", "dailyRewardPromotion",
          "promotedGame", "promotionBannerPicture", "promotionPicture"})
        s += OutsideLinks::get(name) + "\n";
    return s;
}

std::string settingsNow() {
    const MediationSettings& m = MediationSettings::current();
    return std::to_string(engine::ads::settings().fillRate) + " " + m.rewardedAdUnitId + " " +
           m.smartBannerAdUnitId + " " + std::to_string(int(m.bannerPosition));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::log::setStderrEnabled(false);
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string error;
    bool links = data[0] % 2 == 0;
    const std::string before = links ? linksNow() : settingsNow();
    bool read =
        links ? readLinkSettingsText(text, AEROLANE_ASSETS_DIR, error) : readServiceSettingsText(text, error);
    if (!read && error.empty()) {
        std::fprintf(stderr, "a refused settings file gave no error\n");
        std::abort();
    }
    if (!read && (links ? linksNow() : settingsNow()) != before) {
        std::fprintf(stderr, "a refused settings file changed a setting\n");
        std::abort();
    }
    return 0;
}
