/*
 * Maps the front end's link names to keys of OutsideLinks and hands an address to the browser.
 */
#include "frontend/Links.h"

#include "services/OutsideLinks.h"

#include <engine/os/os.h>

// Every address comes from the one links settings file (services/OutsideLinks.h).
namespace links {

void load(const std::filesystem::path&) {}

const std::string& rate() {
    return OutsideLinks::get("rateUs");
}
const std::string& moreGames() {
    return OutsideLinks::get("moreApps");
}
const std::string& privacy() {
    return OutsideLinks::get("privacyPolicy");
}
const std::string& santa() {
    return OutsideLinks::get("dailyRewardPromotion");
}

// The result points at a string that OutsideLinks owns, so it must not be deleted. Exit_Screen
// takes null as a sign that its entry holds an address itself.
const std::string* crossPromotion(const std::string& name) {
    if (name == "MoreGame1") return &OutsideLinks::get("crossPromotion1");
    if (name == "MoreGame2") return &OutsideLinks::get("crossPromotion2");
    return nullptr;
}

void open(const std::string& url) {
    engine::os::openUrl(url);
}

} // namespace links
