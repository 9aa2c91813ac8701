/*
 * Readies advertising and analytics ahead of the first scene, and creates the ad facade only when
 * the run begins away from the head of the build list. The settings file is read before the
 * environment override, since it may set the fill rate too.
 */
#include "services/StartServices.h"

#include "services/AdsPlugin.h"
#include "services/MediationSettings.h"
#include "services/PlimAnalytics.h"
#include "services/ServiceSettings.h"

#include <engine/ads/ads.h>
#include <engine/core/log.h>
#include <engine/os/os.h>
#include <engine/scene/object.h>
#include <engine/scene/scene_manager.h>
#include <engine/scene/world.h>
#include <engine/store/prefs.h>

#include <cstdlib>
#include <string>

namespace {

void applyFillRateOverride() {
    const char* text = std::getenv(kAdsFillRateVariable);
    if (!text || !*text) return;
    char* end = nullptr;
    double rate = std::strtod(text, &end);
    // Refuses text with no number, trailing characters as in "0.5x", and values out of range. The
    // negated range test also catches nan, which strtod accepts but which fails both comparisons.
    if (end == text || *end || !(rate >= 0 && rate <= 1)) {
        engine::log::warn("{}='{}' is not a number from 0 to 1; ignored", kAdsFillRateVariable, text);
        return;
    }
    engine::ads::settings().fillRate = float(rate);
    engine::log::info("ads: fill rate {} (from {})", rate, kAdsFillRateVariable);
}

} // namespace

void startServices(engine::World& world, const ServicesOptions& options) {
    if (options.headless) engine::os::recordUrlsInsteadOfOpening();
    ensureServiceSettings();
    applyFillRateOverride();
    PlimAnalytics::Instance()->StartNow();

    const auto& build = world.scenes().buildList();
    // An empty firstScene counts as a normal start. The build.empty() test must come first, as
    // front() needs an element.
    bool chainSkipped = !options.firstScene.empty() && (build.empty() || options.firstScene != build.front());
    if (!chainSkipped) return;
    // As the first scene would have done: the facade's object, started with the answer
    // stored by an earlier run (no answer yet: non-personalised ads).
    engine::GameObject* host = world.createObject("AdsPlugin");
    AdsPlugin* ads = host->addComponent<AdsPlugin>();
    MediationSettings::current().userConsent = engine::prefs().getInt("userConsent", 0) != 0;
    ads->initiliazePlugin(MediationSettings::current().userConsent);
}
