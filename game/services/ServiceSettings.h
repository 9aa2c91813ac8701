// Reading assets/data/ads_settings.json: the ad identifiers of MediationSettings and the
// addresses of OutsideLinks. Keys are the field names; every key is optional, and a key
// that is missing keeps the default in code.
//
//   {"rewardedAdUnitId": "7306112290451873/1000000201", "bannerPosition": "Top",
//    "bannerSize": "SmartBanner", "links": {"rateUs": "https://..."}}
//
// Positions: Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center.
// Sizes: Banner, SmartBanner, MediumRectangle.
#pragma once

#include <filesystem>
#include <string>

// Reads the file into the settings. On bad data nothing is changed and `error` says what
// and where ("ads_settings.json: bannerPosition: expected one of Top, ...").
bool readServiceSettings(const std::filesystem::path& file, std::string& error);
// Reads <assets>/data/ads_settings.json of the running world the first time it is called;
// later calls do nothing. A missing or bad file is logged and the defaults stay.
void ensureServiceSettings();
// The settings file of an assets folder.
std::filesystem::path serviceSettingsFile(const std::filesystem::path& assetsDir);
