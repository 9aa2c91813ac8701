/*
 * Loads the advertising settings from JSON into the run's MediationSettings and the ad network's
 * own settings. File and text input both end in applyServiceSettings, which reads each value into
 * local copies and writes them out only after the whole document has passed.
 * MediationSettings::current() goes through ensureServiceSettings, so the first use of the
 * settings is what triggers the read.
 */
#include "services/ServiceSettings.h"

#include "common/OutsideLinks.h"
#include "common/SettingsFile.h"
#include "services/MediationSettings.h"

#include <engine/core/context.h>
#include <engine/core/log.h>
#include <engine/scene/assets.h>
#include <engine/scene/data_file.h>
#include <engine/scene/world.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <utility>

using engine::ads::AdPosition;
using engine::ads::AdSize;

// The run's settings, and whether its settings file was read.
namespace {
struct RunSettings {
    MediationSettings settings;
    bool read = false;
};
// Gives the record without triggering a read. applyServiceSettings relies on this: going through
// current() would call ensureServiceSettings again in the middle of a read.
RunSettings& run() {
    return engine::Context::current().get<RunSettings>();
}
} // namespace

float MediationSettings::retryDelay(int failures) const {
    // With the defaults 2, 2 and 60 the waits are 2, 4, 8, 16, 32 and then 60: the sixth failure
    // computes 64 and the minimum below cuts it to 60. The loop stops once the cap is reached, so
    // a long streak does not keep growing d. A count of 1 or less skips the loop and gives the
    // first wait.
    double d = retryFirstSeconds;
    for (int i = 1; i < failures && d < retryMaxSeconds; ++i)
        d *= retryFactor;
    return float(std::min<double>(d, retryMaxSeconds));
}

// The reference points into the run's own record, so a value written through it, as startServices
// does with userConsent, is what later callers see.
MediationSettings& MediationSettings::current() {
    ensureServiceSettings();
    return run().settings;
}

namespace {

using Json = nlohmann::json;

// Pairs each JSON key with a pointer to the member it fills. The loops in applyServiceSettings use
// one index for this table and for their array of copies, so a new identifier needs only a row
// here and a larger array size.
const std::array<std::pair<const char*, std::string MediationSettings::*>, 9> kIdentifiers{{
    {"applicationId", &MediationSettings::applicationId},
    {"smartBannerAdUnitId", &MediationSettings::smartBannerAdUnitId},
    {"simpleBannerAdUnitId", &MediationSettings::simpleBannerAdUnitId},
    {"adaptiveBannerAdUnit", &MediationSettings::adaptiveBannerAdUnit},
    {"rectangleAdUnitId", &MediationSettings::rectangleAdUnitId},
    {"rewardedAdUnitId", &MediationSettings::rewardedAdUnitId},
    {"testDeviceId", &MediationSettings::testDeviceId},
    {"videoInterstial", &MediationSettings::videoInterstial},
    {"cpInterstial", &MediationSettings::cpInterstial},
}};

const std::array<std::pair<const char*, AdPosition>, 7> kPositions{{
    {"Top", AdPosition::Top},
    {"Bottom", AdPosition::Bottom},
    {"TopLeft", AdPosition::TopLeft},
    {"TopRight", AdPosition::TopRight},
    {"BottomLeft", AdPosition::BottomLeft},
    {"BottomRight", AdPosition::BottomRight},
    {"Center", AdPosition::Center},
}};

const std::array<std::pair<const char*, AdSize>, 3> kSizes{{
    {"Banner", AdSize::banner()},
    {"SmartBanner", AdSize::smartBanner()},
    {"MediumRectangle", AdSize::mediumRectangle()},
}};

// Matches the exact, case-sensitive name and writes out only on a match. The names passed on the
// way gather in all, so when nothing has matched the list is complete for the error, such as
// "bannerSize: expected one of Banner, SmartBanner, MediumRectangle". A value that is not a string
// walks the whole table and fails in the same way.
template <typename T, size_t N>
bool pick(const Json& j, const char* key, const std::array<std::pair<const char*, T>, N>& names, T& out,
          std::string& error) {
    std::string all;
    for (auto& [name, value] : names) {
        all += all.empty() ? name : std::string(", ") + name;
        if (j.is_string() && j.get<std::string>() == name) {
            out = value;
            return true;
        }
    }
    error = fmt::format("{}: expected one of {}", key, all);
    return false;
}

// The retries of failed loads, read with the network's behaviour.
struct RetrySettings {
    // The zeros are placeholders: applyServiceSettings fills all three from the current settings
    // before any parsing, so a missing key cannot bring in a zero.
    float firstSeconds = 0, factor = 0, maxSeconds = 0;
};

// The simulated network's behaviour: "network": {"fillRate": 1, "failLoads": false, ...},
// and how the game retries its failed loads ("retryFirstSeconds", ...).
bool readNetworkBlock(const Json& value, engine::ads::NetworkSettings& n, RetrySettings& retry,
                      std::string& e) {
    // Values go straight into n and retry, and those already written stay there when a later key
    // fails. The caller must therefore pass copies and drop them on false, as applyServiceSettings
    // does.
    if (!value.is_object()) {
        e = "network: expected an object";
        return false;
    }
    for (auto& item : value.items()) {
        // Not a structured binding: clang 14 (the fuzz build) cannot capture those in lambdas.
        const std::string& key = item.key();
        const Json& v = item.value();
        std::string k = "network." + key;
        // Checks the type and range before touching out, so a refused value leaves the old one.
        // Text such as "5" is refused, not converted.
        auto number = [&](float& out, float lo, float hi) {
            if (!v.is_number() || v.get<double>() < lo || v.get<double>() > hi) {
                e = fmt::format("{}: expected a number from {} to {}", k, lo, hi);
                return false;
            }
            out = v.get<float>();
            return true;
        };
        auto flag = [&](bool& out) {
            if (!v.is_boolean()) {
                e = k + ": expected true or false";
                return false;
            }
            out = v.get<bool>();
            return true;
        };
        // Stays true for an unknown key, which is only warned about, so a misspelt name does not
        // reject the block.
        bool ok = true;
        if (key == "fillRate")
            ok = number(n.fillRate, 0, 1);
        else if (key == "loadSeconds")
            ok = number(n.loadSeconds, 0, 60);
        else if (key == "interstitialSeconds")
            ok = number(n.interstitialSeconds, 0.1f, 120);
        else if (key == "interstitialCloseAfterSeconds")
            ok = number(n.interstitialCloseAfterSeconds, 0, 120);
        else if (key == "rewardedSeconds")
            ok = number(n.rewardedSeconds, 0.1f, 120);
        else if (key == "rewardedLingerSeconds")
            ok = number(n.rewardedLingerSeconds, 0, 60);
        else if (key == "retryFirstSeconds")
            ok = number(retry.firstSeconds, 0.1f, 600);
        else if (key == "retryFactor")
            ok = number(retry.factor, 1, 10);
        else if (key == "retryMaxSeconds")
            ok = number(retry.maxSeconds, 0.1f, 3600);
        else if (key == "failLoads")
            ok = flag(n.failLoads);
        else if (key == "bannersVisibleOnLoad")
            ok = flag(n.bannersVisibleOnLoad);
        else if (key == "houseAds") {
            if (!v.is_array()) {
                e = k + ": expected a list of {title, tagline, sprite}";
                return false;
            }
            // The list in the file replaces the current one instead of adding to it, so an empty
            // list leaves no house ads.
            n.houseAds.clear();
            for (const Json& a : v) {
                engine::ads::HouseAd ad;
                // Each contains test must come before its lookup: a is const, and operator[] on a
                // const JSON object requires the key to exist. Only tagline may be absent.
                if (!a.is_object() || !a.contains("title") || !a["title"].is_string() ||
                    !a.contains("sprite") || !a["sprite"].is_string() ||
                    (a.contains("tagline") && !a["tagline"].is_string())) {
                    e = k + ": expected a list of {title, tagline, sprite}";
                    return false;
                }
                ad.title = a["title"].get<std::string>();
                ad.sprite = a["sprite"].get<std::string>();
                if (a.contains("tagline")) ad.tagline = a["tagline"].get<std::string>();
                n.houseAds.push_back(std::move(ad));
            }
        } else if (key == "failingAdUnits") {
            if (!v.is_array()) {
                e = k + ": expected a list of ad-unit ids";
                return false;
            }
            n.failingAdUnits.clear();
            for (const Json& id : v) {
                if (!id.is_string()) {
                    e = k + ": expected a list of ad-unit ids";
                    return false;
                }
                n.failingAdUnits.push_back(id.get<std::string>());
            }
        } else {
            engine::log::warn("network.{} is not a setting of the ad network; ignored", key);
        }
        if (!ok) return false;
    }
    return true;
}
} // namespace

bool readServiceSettings(const std::filesystem::path& file, std::string& error) {
    Json root;
    // The bare file name, not the full path, labels the errors, matching the label used for text
    // input.
    if (!engine::readDataFile(file, file.filename().string(), root, error)) return false;
    return applyServiceSettings(root, file.filename().string(), error);
}

bool readServiceSettingsText(std::string_view text, std::string& error) {
    Json root;
    if (!engine::parseDataText(text, "ads_settings.json", root, error)) return false;
    return applyServiceSettings(root, "ads_settings.json", error);
}

bool applyServiceSettings(const Json& root, const std::string& where, std::string& error) {
    if (!root.is_object()) {
        error = fmt::format("{}: not a JSON object", where);
        return false;
    }
    // Everything is checked into copies first, so bad data changes nothing.
    MediationSettings& target = run().settings;
    // The copies start from the present values, which is what makes each key optional: one that
    // the document omits is written back unchanged at the end.
    std::array<std::string, kIdentifiers.size()> ids;
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = target.*kIdentifiers[i].second;
    engine::ads::NetworkSettings network = engine::ads::settings();
    RetrySettings retry{target.retryFirstSeconds, target.retryFactor, target.retryMaxSeconds};
    AdPosition adaptivePosition = target.adaptiveBannerAdPosition;
    AdPosition position = target.bannerPosition;
    AdSize size = target.bannerSize;

    std::string e;
    // Captures by reference, so it sees the text the failing reader has just left in e. The result
    // reads like "ads_settings.json: network.failLoads: expected true or false".
    auto fail = [&] {
        error = fmt::format("{}: {}", where, e);
        return false;
    };
    for (auto& [key, value] : root.items()) {
        bool known = false;
        for (size_t i = 0; i < ids.size(); ++i)
            if (key == kIdentifiers[i].first) {
                known = true;
                if (!readSettingText(value, kIdentifiers[i].first, ids[i], e)) return fail();
            }
        if (key == "adaptiveBannerAdPosition") {
            known = true;
            if (!pick(value, "adaptiveBannerAdPosition", kPositions, adaptivePosition, e)) return fail();
        } else if (key == "bannerPosition") {
            known = true;
            if (!pick(value, "bannerPosition", kPositions, position, e)) return fail();
        } else if (key == "bannerSize") {
            known = true;
            if (!pick(value, "bannerSize", kSizes, size, e)) return fail();
        } else if (key == "network") {
            known = true;
            if (!readNetworkBlock(value, network, retry, e)) return fail();
        } else if (key == "links") {
            // Counted as known so that it gets its own message instead of the unknown-setting
            // warning; its contents are not looked at.
            known = true;
            engine::log::warn("{}: the outside links live in data/links.json; this block is ignored", where);
        }
        if (!known) engine::log::warn("{}: unknown setting '{}' ignored", where, key);
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        // Leaves out the two entries that are not ad units, so seven of the nine are tested. The
        // test runs on the copies, so an identifier the document omits is checked with its present
        // value. A malformed one is only logged, and the rest of the document still applies.
        bool unit = std::string_view(kIdentifiers[i].first) != "applicationId" &&
                    std::string_view(kIdentifiers[i].first) != "testDeviceId";
        if (unit && !engine::ads::isValidAdUnitId(ids[i]))
            engine::log::warn("{}: {} '{}' is not an ad-unit id (publisher/unit); its ads will not load",
                              where, kIdentifiers[i].first, ids[i]);
    }

    // No check remains from here on, so the identifiers, network, retries and banner settings
    // change together.
    for (size_t i = 0; i < ids.size(); ++i)
        target.*kIdentifiers[i].second = ids[i];
    // Because network began as a copy of the live settings, a fill rate set from the environment
    // survives a later apply unless that document names fillRate itself.
    engine::ads::settings() = network;
    target.retryFirstSeconds = retry.firstSeconds;
    target.retryFactor = retry.factor;
    target.retryMaxSeconds = retry.maxSeconds;
    target.adaptiveBannerAdPosition = adaptivePosition;
    target.bannerPosition = position;
    target.bannerSize = size;
    return true;
}

std::filesystem::path serviceSettingsFile(const std::filesystem::path& assetsDir) {
    return assetsDir / "data" / "ads_settings.json";
}

void ensureServiceSettings() {
    // The flag sits beside the settings in the engine context, so each context keeps its own
    // record of whether the file was read.
    readSettingsOnce(run().read, serviceSettingsFile, readServiceSettings,
                     "no ad placement has an identifier");
    // Called outside the flag above, on every call, so asking for the ad settings also sees to the
    // links.
    ensureLinkSettings();
}
