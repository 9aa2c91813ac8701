/*
 * Parses the level list from disk, checks it entry by entry and holds the accepted one in the
 * engine context, next to a map of level descriptions that replace files for this run. load() goes
 * through read() and then applyStandIns(), so levels added past the end come back after a reload.
 * Descriptions are held apart from the file list: replacing an existing level changes only the
 * map, while adding one also appends a file name.
 */
#include "core/LevelCatalogue.h"

#include <engine/core/context.h>
#include <engine/scene/data_file.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>

namespace levels {
namespace {

struct RunCatalogue {
    Catalogue catalogue;
    std::map<int, nlohmann::json> standIns;
};

std::string addedFile(int n) {
    return fmt::format("levels/level{}.json", n);
}

} // namespace

std::filesystem::path catalogueFile(const std::filesystem::path& assetsRoot) {
    return assetsRoot / "data" / "levels.json";
}

bool read(const std::filesystem::path& assetsRoot, Catalogue& out, std::string& error) {
    const std::string shown = "data/levels.json";
    nlohmann::json j;
    if (!engine::readDataFile(catalogueFile(assetsRoot), shown, j, error)) return false;
    auto fail = [&](const std::string& why) {
        error = shown + ": " + why;
        return false;
    };
    if (!j.is_object()) return fail("expected an object with \"missions\" and \"levels\"");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "missions" && it.key() != "levels")
            return fail(fmt::format("unknown key '{}' (a catalogue has \"missions\" and \"levels\")",
                                    engine::shownText(it.key())));
    // Filled aside and moved to the caller at the very end, so a failure at a late entry leaves
    // nothing half read.
    Catalogue fresh;
    auto missions = j.find("missions");
    // The type test comes first so that the comparisons only ever see a whole number; 3.0 or "3"
    // is refused.
    if (missions == j.end() || !missions->is_number_integer() || *missions < 1 || *missions > kMaxMissions)
        return fail(fmt::format("missions: expected a whole number from 1 to {}", kMaxMissions));
    fresh.missions = missions->get<int>();
    auto list = j.find("levels");
    if (list == j.end() || !list->is_array() || list->empty() || list->size() > size_t(kMaxLevels))
        return fail(fmt::format("levels: expected a list of 1 to {} level files", kMaxLevels));
    std::set<std::string> seen;
    for (size_t i = 0; i < list->size(); ++i) {
        const nlohmann::json& f = (*list)[i];
        std::string why;
        if (!f.is_string() || !engine::checkDataPath(f.get_ref<const std::string&>(), "level file", why))
            return fail(fmt::format("levels[{}] (level {}): expected a level file under assets/ (e.g. "
                                    "levels/level{}.json){}",
                                    i, i + 1, i + 1, why.empty() ? "" : ": " + why));
        const std::string& name = f.get_ref<const std::string&>();
        if (!seen.insert(name).second)
            return fail(
                fmt::format("levels[{}] (level {}): {} is listed twice", i, i + 1, engine::shownText(name)));
        fresh.files.push_back(name);
    }
    out = std::move(fresh);
    return true;
}

bool load(const std::filesystem::path& assetsRoot, std::string& error) {
    Catalogue& run = engine::Context::current().get<RunCatalogue>().catalogue;
    run = {};
    if (!read(assetsRoot, run, error)) return false;
    applyStandIns(run);
    return true;
}

const Catalogue& catalogue() {
    return engine::Context::current().get<RunCatalogue>().catalogue;
}

int count() {
    return catalogue().count();
}

bool setStandIn(int n, const nlohmann::json& description, std::string& error) {
    RunCatalogue& run = engine::Context::current().get<RunCatalogue>();
    // With 10 levels, 1 to 11 pass and 12 is refused, since it would leave a gap. With an empty
    // catalogue only 1 passes.
    if (n < 1 || n > run.catalogue.count() + 1 || n > kMaxLevels) {
        error = fmt::format("level {} is neither in the catalogue nor the next one (1 to {})", n,
                            run.catalogue.count() + 1);
        return false;
    }
    if (n == run.catalogue.count() + 1) run.catalogue.files.push_back(addedFile(n));
    run.standIns[n] = description;
    return true;
}

const nlohmann::json* standIn(int n) {
    RunCatalogue& run = engine::Context::current().get<RunCatalogue>();
    auto it = run.standIns.find(n);
    return it == run.standIns.end() ? nullptr : &it->second;
}

void applyStandIns(Catalogue& catalogue) {
    // The map runs in ascending order, so added levels chain: with 10 files, 11 is appended, the
    // count becomes 11, and then 12 matches too. Numbers within the list add nothing.
    for (auto& [n, description] : engine::Context::current().get<RunCatalogue>().standIns)
        if (n == catalogue.count() + 1) catalogue.files.push_back(addedFile(n));
}

} // namespace levels
