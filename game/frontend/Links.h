// The outside pages the game opens (its own store page, the developer's page, the privacy
// page, other games' pages): settings read once from assets/data/links.json.
#pragma once

#include <filesystem>
#include <string>

namespace links {

// Reads the links file; an absent or bad file leaves the built-in addresses (logged).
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

}  // namespace links
