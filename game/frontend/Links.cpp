#include "frontend/Links.h"

#include <engine/core/log.h>
#include <engine/os/os.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <sstream>

namespace links {
namespace {

struct Links {
    std::string rate = "https://aerolane.example/store/aerolane";
    std::string moreGames = "https://aerolane.example/store/developer";
    std::string privacy = "https://aerolane.example/privacy";
    std::string santa = "https://aerolane.example/store/sky-sleigh";
    std::map<std::string, std::string> cross{{"MoreGame1", "https://aerolane.example/store/cloud-rally"},
                                             {"MoreGame2", "https://aerolane.example/store/skyline-drift"}};
};

Links& links() {
    static Links l;
    return l;
}

}  // namespace

void load(const std::filesystem::path& assetsRoot) {
    std::ifstream in(assetsRoot / "data" / "links.json");
    if (!in) return;
    std::stringstream ss;
    ss << in.rdbuf();
    nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (!j.is_object()) {
        engine::log::warn("data/links.json is not a JSON object; the built-in links stay");
        return;
    }
    Links& l = links();
    auto text = [&](const char* key, std::string& out) {
        if (j.contains(key) && j[key].is_string()) out = j[key].get<std::string>();
    };
    text("rate", l.rate);
    text("moreGames", l.moreGames);
    text("privacy", l.privacy);
    text("santa", l.santa);
    if (j.contains("crossPromotion") && j["crossPromotion"].is_object())
        for (auto it = j["crossPromotion"].begin(); it != j["crossPromotion"].end(); ++it)
            if (it.value().is_string()) l.cross[it.key()] = it.value().get<std::string>();
}

const std::string& rate() { return links().rate; }
const std::string& moreGames() { return links().moreGames; }
const std::string& privacy() { return links().privacy; }
const std::string& santa() { return links().santa; }

const std::string* crossPromotion(const std::string& name) {
    auto it = links().cross.find(name);
    return it == links().cross.end() ? nullptr : &it->second;
}

void open(const std::string& url) { engine::os::openUrl(url); }

}  // namespace links
