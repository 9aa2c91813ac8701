// The outside addresses the game opens (its own store page, the developer's page, the
// privacy page, other games' store pages, the promotion server's pictures). Settings
// shipped in assets/data/links.json, the one source of them; the defaults below are the same.
// An empty store page hides the buttons that would open it (LinkButton).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

struct OutsideLinks {
    static std::string rateUs;          // the game's own store page
    static std::string moreApps;        // the developer's store page
    static std::string privacyPolicy;   // the online copy of the policy shipped in-game; empty: none
    static std::string crossPromotion1; // other games' store pages
    static std::string crossPromotion2;
    static std::string dailyRewardPromotion;
    static std::string promotedGame; // the promotion banner's store page
    static std::string promotionBannerPicture;
    static std::string promotionPicture;

    // The link named `name` as in the settings file ("rateUs", "privacyPolicy"...), after
    // reading the file once; empty (with a warning) for an unknown name.
    static const std::string& get(std::string_view name);
};

// Reads a links file into OutsideLinks; on bad data nothing is changed and `error` says what
// and where.
bool readLinkSettings(const std::filesystem::path& file, std::string& error);
std::filesystem::path linkSettingsFile(const std::filesystem::path& assetsDir);
// Reads the running world's links file the first time it is called; later calls do nothing.
// A missing or bad file is logged and the defaults stay.
void ensureLinkSettings();
