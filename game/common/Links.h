// The outside pages the game opens (its own store page, the developer's page, the privacy
// page, other games' pages), by the names the front end uses; the addresses are those of
// assets/data/links.json (common/OutsideLinks.h).
#pragma once

#include <filesystem>
#include <string>

namespace links {

// Kept for callers: the links file is read on first use.
void load(const std::filesystem::path& assetsRoot);
const std::string& rate();
const std::string& moreGames();
const std::string& privacy();
const std::string& santa();
// The store page a cross-promotion button opens, by the name the button passes; null for
// other names.
const std::string* crossPromotion(const std::string& buttonName);
// Opens a page in the browser.
void open(const std::string& url);

} // namespace links
