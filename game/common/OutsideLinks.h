// The outside addresses the game opens (its own store page, the developer's page, the
// privacy page, other games' store pages, the promotion server's pictures): settings of the
// run, read from assets/data/links.json, the one source of them (the code has none: without
// the file every link is empty). An empty store page hides the buttons that would open it
// (LinkButton).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <string>
#include <string_view>

struct OutsideLinks {
    std::string rateUs;          // the game's own store page
    std::string moreApps;        // the developer's store page
    std::string privacyPolicy;   // the online copy of the policy shipped in-game; empty: none
    std::string crossPromotion1; // other games' store pages
    std::string crossPromotion2;
    std::string dailyRewardPromotion;
    std::string promotedGame; // the promotion banner's store page
    std::string promotionBannerPicture;
    std::string promotionPicture;

    // The run's links (kept in its engine context), the links file read first
    // (ensureLinkSettings).
    static OutsideLinks& current();
    // The link named `name` as in the settings file ("rateUs", "privacyPolicy"...) of
    // current(); empty (with a warning) for an unknown name.
    static const std::string& get(std::string_view name);
};

// Reads a links file into the run's OutsideLinks; on bad data nothing is changed and `error`
// says what and where.
bool readLinkSettings(const std::filesystem::path& file, std::string& error);
// The same from text (a data file's limits apply: size, nesting, list lengths), and from a
// parsed document; `where` names it in errors, `assets` is the folder "file:" pictures are in.
bool readLinkSettingsText(std::string_view text, const std::filesystem::path& assets, std::string& error);
bool applyLinkSettings(const nlohmann::json& root, const std::string& where,
                       const std::filesystem::path& assets, std::string& error);
std::filesystem::path linkSettingsFile(const std::filesystem::path& assetsDir);
// Reads the running world's links file the first time a run calls it; later calls do
// nothing. A missing or bad file is logged and the links stay empty.
void ensureLinkSettings();
