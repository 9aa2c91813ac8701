/*
 * Reads a settings file once per flag, and checks text values for the readers.
 */
#include "common/SettingsFile.h"

#include <engine/core/log.h>
#include <engine/scene/assets.h>
#include <engine/scene/world.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

void readSettingsOnce(bool& read, std::filesystem::path (*file)(const std::filesystem::path& assets),
                      bool (*reader)(const std::filesystem::path& file, std::string& error),
                      std::string_view without) {
    if (read) return;
    engine::World* world = engine::World::current();
    if (!world || world->assets().root().empty()) return; // no assets yet: try again on the next use
    // Set before the file is read, so a missing or bad file is logged once and not tried again
    // under this flag.
    read = true;
    const std::filesystem::path path = file(world->assets().root());
    std::string error;
    if (!std::filesystem::exists(path))
        engine::log::warn("{} is missing; {}", path.string(), without);
    else if (!reader(path, error))
        engine::log::error("{}; {}", error, without);
}

bool readSettingText(const nlohmann::json& value, const char* key, std::string& out, std::string& error) {
    // On a wrong type `out` keeps its earlier value, so a default put there beforehand survives.
    if (!value.is_string()) {
        error = fmt::format("{}: expected a text", key);
        return false;
    }
    out = value.get<std::string>();
    return true;
}
