// What the game's settings files (assets/data/links.json, ads_settings.json) share: the
// first use in a run reads the running world's file, and their values' checks.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <string>
#include <string_view>

// Reads `file(assets folder)` with `reader` the first time a run calls it with its `read`
// flag, once the running world has its assets (before that, a later call tries again). A
// missing or bad file is logged ending with "; <without>" (what the game does without it).
void readSettingsOnce(bool& read, std::filesystem::path (*file)(const std::filesystem::path& assets),
                      bool (*reader)(const std::filesystem::path& file, std::string& error),
                      std::string_view without);

// A text value of `key`; otherwise false with "<key>: expected a text".
bool readSettingText(const nlohmann::json& value, const char* key, std::string& out, std::string& error);
