// Reading the services' settings: assets/data/ads_settings.json (the ad identifiers of
// MediationSettings and the simulated network's behaviour) and, through common/OutsideLinks.h,
// assets/data/links.json (the addresses of OutsideLinks, the one source of every outside link).
// Keys are the field names; every key is optional: a missing identifier or link is empty, any
// other missing setting keeps the default in code.
//
//   {"rewardedAdUnitId": "7306112290451873/1000000201", "bannerPosition": "Top",
//    "bannerSize": "SmartBanner", "network": {"fillRate": 1, "houseAds": [...]}}
//   links.json: {"rateUs": "https://...", "promotionPicture": "file:promo/picture.png"}
//   (a "file:" address without "//" is a picture under the assets folder)
//
// Positions: Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center.
// Sizes: Banner, SmartBanner, MediumRectangle.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <string>
#include <string_view>

// Reads the file into the run's settings. On bad data nothing is changed and `error` says
// what and where ("ads_settings.json: bannerPosition: expected one of Top, ...").
bool readServiceSettings(const std::filesystem::path& file, std::string& error);
// The same from text (a data file's limits apply: size, nesting, list lengths), and from a
// parsed document; `where` names it in errors.
bool readServiceSettingsText(std::string_view text, std::string& error);
bool applyServiceSettings(const nlohmann::json& root, const std::string& where, std::string& error);
// Reads both files of the running world the first time a run calls it; later calls do
// nothing. A missing or bad file is logged and the settings stay as they are.
void ensureServiceSettings();
// The settings file of an assets folder.
std::filesystem::path serviceSettingsFile(const std::filesystem::path& assetsDir);
