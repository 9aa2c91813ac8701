/*
 * Fills the run's set of outside addresses from a JSON document and hands them out by name. The
 * links sit in the engine context beside a flag for whether their file was read, and a lookup
 * through OutsideLinks::current() triggers that read when it is still due. File and text input
 * both end in applyLinkSettings, which goes through the whole document before storing anything;
 * the functions in namespace links map the front end's names onto the lookup.
 */
#include "common/Links.h"

#include "common/OutsideLinks.h"
#include "common/SettingsFile.h"

#include <engine/core/context.h>
#include <engine/core/log.h>
#include <engine/os/os.h>
#include <engine/scene/assets.h>
#include <engine/scene/data_file.h>
#include <engine/scene/world.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <fstream>
#include <utility>

namespace {

using Json = nlohmann::json;

// The run's links, and whether its links file was read.
struct RunLinks {
    OutsideLinks links;
    bool read = false;
};

RunLinks& run() {
    return engine::Context::current().get<RunLinks>();
}

const std::array<std::pair<const char*, std::string OutsideLinks::*>, 9> kLinks{{
    {"rateUs", &OutsideLinks::rateUs},
    {"moreApps", &OutsideLinks::moreApps},
    {"privacyPolicy", &OutsideLinks::privacyPolicy},
    {"crossPromotion1", &OutsideLinks::crossPromotion1},
    {"crossPromotion2", &OutsideLinks::crossPromotion2},
    {"dailyRewardPromotion", &OutsideLinks::dailyRewardPromotion},
    {"promotedGame", &OutsideLinks::promotedGame},
    {"promotionBannerPicture", &OutsideLinks::promotionBannerPicture},
    {"promotionPicture", &OutsideLinks::promotionPicture},
}};

} // namespace

bool readLinkSettings(const std::filesystem::path& file, std::string& error) {
    Json root;
    if (!engine::readDataFile(file, file.filename().string(), root, error)) return false;
    // Two steps up from the file lead to the assets folder: assets/data/links.json gives assets.
    // The path is made absolute first so that a short relative one still has those parents.
    return applyLinkSettings(root, file.filename().string(),
                             std::filesystem::absolute(file).parent_path().parent_path(), error);
}

bool readLinkSettingsText(std::string_view text, const std::filesystem::path& assets, std::string& error) {
    Json root;
    if (!engine::parseDataText(text, "links.json", root, error)) return false;
    return applyLinkSettings(root, "links.json", assets, error);
}

bool applyLinkSettings(const Json& root, const std::string& where, const std::filesystem::path& assets,
                       std::string& error) {
    if (!root.is_object()) {
        error = fmt::format("{}: not a JSON object", where);
        return false;
    }
    // Pictures shipped with the game are named relative to the assets folder: "file:promo/x.png".
    OutsideLinks& target = run().links;
    // Values are gathered in this copy, and the run's links are written only after the last entry
    // has been accepted, so a bad entry leaves them untouched. Starting from the current links
    // lets names absent from the document keep their address.
    std::array<std::string, kLinks.size()> links;
    for (size_t i = 0; i < links.size(); ++i)
        links[i] = target.*kLinks[i].second;
    for (auto& [name, url] : root.items()) {
        bool found = false;
        for (size_t i = 0; i < links.size(); ++i)
            if (name == kLinks[i].first) {
                found = true;
                if (!readSettingText(url, kLinks[i].first, links[i], error)) {
                    error = fmt::format("{}: {}", where, error);
                    return false;
                }
                if (links[i].rfind("file:", 0) == 0 && links[i].rfind("file://", 0) != 0)
                    links[i] = "file://" + (assets / links[i].substr(5)).lexically_normal().string();
            }
        if (!found) engine::log::warn("{}: '{}' is not a link the game opens; ignored", where, name);
    }
    for (size_t i = 0; i < links.size(); ++i)
        target.*kLinks[i].second = links[i];
    return true;
}

std::filesystem::path linkSettingsFile(const std::filesystem::path& assetsDir) {
    return assetsDir / "data" / "links.json";
}

void ensureLinkSettings() {
    readSettingsOnce(run().read, linkSettingsFile, readLinkSettings, "the game opens no outside page");
}

OutsideLinks& OutsideLinks::current() {
    ensureLinkSettings();
    return run().links;
}

const std::string& OutsideLinks::get(std::string_view name) {
    OutsideLinks& links = current();
    for (auto& [key, value] : kLinks)
        if (name == key) return links.*value;
    engine::log::warn("no outside link named '{}'", name);
    // Static because the function returns a reference, which must outlive the call.
    static const std::string none;
    return none;
}

// Every address comes from the one links settings file (common/OutsideLinks.h).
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

// Null means an unknown button, while a known button whose link isn't set gives a pointer to an
// empty string; callers must tell the two apart.
const std::string* crossPromotion(const std::string& name) {
    if (name == "MoreGame1") return &OutsideLinks::get("crossPromotion1");
    if (name == "MoreGame2") return &OutsideLinks::get("crossPromotion2");
    return nullptr;
}

void open(const std::string& url) {
    engine::os::openUrl(url);
}

} // namespace links
