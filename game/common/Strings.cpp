#include "common/Strings.h"

#include <engine/core/log.h>
#include <engine/store/prefs.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace strings {
namespace {

const char* kLanguageKey = "setlanguage";

struct Table {
    std::map<std::string, std::vector<std::string>> texts;
    std::map<std::string, std::string> byEnglish; // English text -> first key
};

Table& table() {
    static Table t;
    return t;
}

unsigned& tableVersion() {
    static unsigned v = 1;
    return v;
}

// The store is read once per version, not on every lookup.
struct LanguageCache {
    unsigned version = 0;
    uint64_t prefs = 0; // the prefsGeneration it was read under
    int index = kEnglish;
};
LanguageCache& languageCache() {
    static LanguageCache c;
    return c;
}

} // namespace

const std::vector<std::string>& languageNames() {
    static const std::vector<std::string> kNames = {"Arabic", "Chinese",  "Dutch",     "English",
                                                    "French", "Japanese", "Portuguese"};
    return kNames;
}

int textIndex(const std::string& language) {
    const auto& names = languageNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == language) return int(i);
    return kEnglish;
}

int titleIndex(const std::string& language, bool* recognised) {
    static const std::map<std::string, int> kTitle = {{"Arabic", 6},    {"Chinese", 1}, {"Dutch", 2},
                                                      {"English", 0},   {"French", 5},  {"Japanese", 3},
                                                      {"Portuguese", 4}};
    auto it = kTitle.find(language);
    if (recognised) *recognised = it != kTitle.end();
    return it == kTitle.end() ? 0 : it->second;
}

bool loadText(const std::string& text, const std::string& source, std::string& error) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object() || !j.contains("strings") || !j["strings"].is_object()) {
        error = fmt::format("{}: expected an object with a \"strings\" object", source);
        return false;
    }
    if (j.contains("languages") && j["languages"] != nlohmann::json(languageNames())) {
        error = fmt::format("{}: \"languages\" must list {} in that order", source,
                            fmt::join(languageNames(), ", "));
        return false;
    }
    Table fresh;
    for (auto& [key, value] : j["strings"].items()) {
        if (!value.is_array() || value.size() != languageNames().size()) {
            error = fmt::format("{}: strings.{}: expected {} texts, one per language", source, key,
                                languageNames().size());
            return false;
        }
        std::vector<std::string> texts;
        for (size_t i = 0; i < value.size(); ++i) {
            if (!value[i].is_string()) {
                error = fmt::format("{}: strings.{}[{}] ({}): expected a text", source, key, i,
                                    languageNames()[i]);
                return false;
            }
            texts.push_back(value[i].get<std::string>());
        }
        if (!texts[size_t(kEnglish)].empty()) fresh.byEnglish.emplace(texts[size_t(kEnglish)], key);
        fresh.texts.emplace(key, std::move(texts));
    }
    table() = std::move(fresh);
    ++tableVersion();
    return true;
}

bool load(const std::filesystem::path& assetsRoot, std::string& error) {
    std::filesystem::path file = assetsRoot / "data" / "strings.json";
    std::ifstream in(file);
    if (!in) {
        error = fmt::format("{}: cannot be read", file.string());
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return loadText(ss.str(), file.string(), error);
}

std::string systemLanguage() {
    std::string locale;
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) {
            locale = v;
            break;
        }
    // language[_territory][.codeset][@modifier]
    const std::string code = locale.substr(0, locale.find_first_of("_.@"));
    static const std::map<std::string, std::string> kByCode = {
        {"ar", "Arabic"}, {"zh", "Chinese"},  {"nl", "Dutch"},     {"en", "English"},
        {"fr", "French"}, {"ja", "Japanese"}, {"pt", "Portuguese"}};
    auto it = kByCode.find(code);
    return it == kByCode.end() ? std::string() : it->second;
}

std::string currentLanguage() {
    std::string chosen = engine::prefs().getString(kLanguageKey, "");
    return chosen.empty() ? systemLanguage() : chosen;
}

int currentIndex() {
    LanguageCache& c = languageCache();
    if (c.version != tableVersion() || c.prefs != engine::prefsGeneration()) {
        c.index = textIndex(currentLanguage());
        c.version = tableVersion();
        c.prefs = engine::prefsGeneration();
    }
    return c.index;
}

void setLanguage(const std::string& language) {
    engine::prefs().setString(kLanguageKey, language);
    ++tableVersion();
}

unsigned version() {
    // Another store installed (a new run, a test's fresh store) may hold another language.
    static uint64_t seenPrefs = engine::prefsGeneration();
    if (seenPrefs != engine::prefsGeneration()) {
        seenPrefs = engine::prefsGeneration();
        ++tableVersion();
    }
    return tableVersion();
}

void reloadLanguage() {
    if (textIndex(currentLanguage()) != currentIndex()) ++tableVersion();
}

std::string get(const std::string& key, int languageIndex) {
    auto it = table().texts.find(key);
    if (it == table().texts.end()) return key;
    const auto& texts = it->second;
    if (languageIndex >= 0 && size_t(languageIndex) < texts.size() && !texts[size_t(languageIndex)].empty())
        return texts[size_t(languageIndex)];
    return texts[size_t(kEnglish)];
}

std::string get(const std::string& key) {
    return get(key, currentIndex());
}

bool has(const std::string& key) {
    return table().texts.count(key) > 0;
}

bool has(const std::string& key, int languageIndex) {
    auto it = table().texts.find(key);
    return it != table().texts.end() && languageIndex >= 0 && size_t(languageIndex) < it->second.size() &&
           !it->second[size_t(languageIndex)].empty();
}

std::string format(const std::string& key, const std::vector<std::string>& args) {
    std::string s = get(key);
    for (size_t i = 0; i < args.size(); ++i) {
        std::string mark = "{" + std::to_string(i) + "}";
        for (size_t at = s.find(mark); at != std::string::npos; at = s.find(mark, at + args[i].size()))
            s.replace(at, mark.size(), args[i]);
    }
    return s;
}

std::string keyForEnglish(const std::string& english) {
    auto it = table().byEnglish.find(english);
    return it == table().byEnglish.end() ? std::string() : it->second;
}

std::string localize(const std::string& english) {
    std::string key = keyForEnglish(english);
    return key.empty() ? english : get(key);
}

std::vector<std::string> keys() {
    std::vector<std::string> out;
    for (auto& [k, v] : table().texts)
        out.push_back(k);
    return out;
}

bool isRightToLeft(int languageIndex) {
    return languageIndex == 0;
}

} // namespace strings
