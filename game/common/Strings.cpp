/*
 * Keeps one table of texts per language and answers lookups by key, by language index or by
 * English text. loadText builds and checks a complete new Table before it replaces the old one, so
 * a failed load changes nothing. The language comes from the store, or from the environment when
 * none is stored, and currentIndex() caches its index against the table version and the prefs
 * generation. Loading, setLanguage and reloadLanguage move that version, which both outdates the
 * cached index and tells the widgets to redraw.
 */
#include "common/Strings.h"

#include <engine/core/log.h>
#include <engine/scene/data_file.h>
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

struct Language {
    std::string name, locale;
    int title = 0;
    bool rightToLeft = false;
};

struct Table {
    std::vector<Language> languages;
    std::vector<std::string> names; // of `languages`, in order
    int fallback = 0;               // the default language's index
    // Each row holds exactly one text per entry of `languages`; loadText refuses any other length,
    // and get() relies on that when it indexes the fallback.
    std::map<std::string, std::vector<std::string>> texts;
    std::map<std::string, std::string> byEnglish; // default-language text -> first key
};

Table& table() {
    static Table t;
    return t;
}

// Starts at 1 while the cache below starts at 0, so the first lookup always reads the store.
unsigned& tableVersion() {
    static unsigned v = 1;
    return v;
}

// The store is read once per version, not on every lookup.
struct LanguageCache {
    unsigned version = 0;
    uint64_t prefs = 0; // the prefsGeneration it was read under
    int index = 0;
};
LanguageCache& languageCache() {
    static LanguageCache c;
    return c;
}

} // namespace

const std::vector<std::string>& languageNames() {
    return table().names;
}

int defaultIndex() {
    return table().fallback;
}

int textIndex(const std::string& language) {
    const auto& names = languageNames();
    // A stored name the table does not know ends up at the default index, so a language dropped
    // from the table needs no cleaning up in the store.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == language) return int(i);
    return defaultIndex();
}

int titleIndex(const std::string& language, bool* recognised) {
    for (const Language& l : table().languages)
        if (l.name == language) {
            if (recognised) *recognised = true;
            return l.title;
        }
    if (recognised) *recognised = false;
    return 0;
}

namespace {

// The "languages" list: names, locales, title pictures, direction and the default one.
bool readLanguages(const nlohmann::json& list, const std::string& source, Table& out, std::string& error) {
    auto fail = [&](size_t i, const std::string& why) {
        error = fmt::format("{}: languages[{}]: {}", source, i, why);
        return false;
    };
    if (!list.is_array() || list.empty()) {
        error =
            fmt::format("{}: \"languages\": expected a list of {{\"name\", \"locale\", \"title\"}}", source);
        return false;
    }
    int defaults = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const nlohmann::json& l = list[i];
        if (!l.is_object()) return fail(i, "expected {\"name\", \"locale\", \"title\"}");
        // Unknown keys are refused so that a misspelt optional one, such as "righttoleft", is
        // reported instead of being ignored.
        for (auto it = l.begin(); it != l.end(); ++it)
            if (it.key() != "name" && it.key() != "locale" && it.key() != "title" &&
                it.key() != "rightToLeft" && it.key() != "default")
                return fail(i, fmt::format("unknown key '{}'", engine::shownText(it.key())));
        Language lang;
        if (!l.contains("name") || !l["name"].is_string() || l["name"].get<std::string>().empty())
            return fail(i, "\"name\": expected the language's name");
        lang.name = l["name"].get<std::string>();
        // Lowercase letters only, because systemLanguage() compares this with the part before "_",
        // "." or "@". A locale of "pt_BR" could never match there.
        if (!l.contains("locale") || !l["locale"].is_string() || l["locale"].get<std::string>().size() < 2 ||
            l["locale"].get<std::string>().find_first_not_of("abcdefghijklmnopqrstuvwxyz") !=
                std::string::npos)
            return fail(i, "\"locale\": expected a language code (\"pt\")");
        lang.locale = l["locale"].get<std::string>();
        if (!l.contains("title") || !l["title"].is_number_integer() || l["title"].get<int>() < 0)
            return fail(i, "\"title\": expected the index of its title picture");
        lang.title = l["title"].get<int>();
        if (l.contains("rightToLeft")) {
            if (!l["rightToLeft"].is_boolean()) return fail(i, "\"rightToLeft\": expected true or false");
            lang.rightToLeft = l["rightToLeft"].get<bool>();
        }
        if (l.contains("default")) {
            if (!l["default"].is_boolean()) return fail(i, "\"default\": expected true or false");
            if (l["default"].get<bool>()) {
                ++defaults;
                out.fallback = int(i);
            }
        }
        // The new entry is compared before it is added, so it cannot clash with itself. Names and
        // locales are both lookup keys and must each be unique.
        for (const Language& other : out.languages)
            if (other.name == lang.name || other.locale == lang.locale)
                return fail(i, fmt::format("{} ({}) is listed twice", lang.name, lang.locale));
        out.names.push_back(lang.name);
        out.languages.push_back(std::move(lang));
    }
    // With two defaults the later one would have set `fallback`, and with none it would have
    // stayed 0, so both cases are refused here.
    if (defaults != 1) {
        error =
            fmt::format("{}: \"languages\": exactly one language is the default (\"default\": true)", source);
        return false;
    }
    return true;
}

} // namespace

bool loadText(const std::string& text, const std::string& source, std::string& error) {
    // Parsing is told not to throw. Malformed text gives a discarded value, which fails the
    // is_object() test below and gets the same message as a wrong layout.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object() || !j.contains("strings") || !j["strings"].is_object()) {
        error = fmt::format("{}: expected an object with a \"strings\" object", source);
        return false;
    }
    Table fresh;
    // The languages come first, since their count and default index are needed to check and index
    // every row of strings. A missing list is passed as null and refused there.
    if (!readLanguages(j.contains("languages") ? j["languages"] : nlohmann::json(), source, fresh, error))
        return false;
    const size_t count = fresh.languages.size();
    const size_t fallback = size_t(fresh.fallback);
    for (auto& [key, value] : j["strings"].items()) {
        if (!value.is_array() || value.size() != count) {
            error = fmt::format("{}: strings.{}: expected {} texts, one per language", source, key, count);
            return false;
        }
        std::vector<std::string> texts;
        for (size_t i = 0; i < value.size(); ++i) {
            if (!value[i].is_string()) {
                error = fmt::format("{}: strings.{}[{}] ({}): expected a text", source, key, i,
                                    fresh.languages[i].name);
                return false;
            }
            texts.push_back(value[i].get<std::string>());
        }
        // emplace keeps the entry already there, and the JSON object is walked in key order, so of
        // two keys with the same default text the first one wins. Empty default texts are left
        // out, as they could not tell keys apart.
        if (!texts[fallback].empty()) fresh.byEnglish.emplace(texts[fallback], key);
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
    // A variable that is set but empty is passed over. With LC_ALL="" and LANG="pt_BR.UTF-8" the
    // locale is the latter, and the code becomes "pt".
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) {
            locale = v;
            break;
        }
    // language[_territory][.codeset][@modifier]
    const std::string code = locale.substr(0, locale.find_first_of("_.@"));
    for (const Language& l : table().languages)
        if (l.locale == code) return l.name;
    return std::string();
}

std::string currentLanguage() {
    // The stored name is returned as it stands, even if the table lacks it; textIndex() is what
    // maps it to the default.
    std::string chosen = engine::prefs().getString(kLanguageKey, "");
    return chosen.empty() ? systemLanguage() : chosen;
}

int currentIndex() {
    LanguageCache& c = languageCache();
    // A write to "setlanguage" made elsewhere changes neither value by itself, so the old index
    // stays until reloadLanguage() or another version change.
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
    // The left side reads the store now and the right side may be cached. If the cache holds 3 and
    // the store now names language 4, the version moves and the next lookup reads again. Names
    // that give the same index cause no redraw.
    if (textIndex(currentLanguage()) != currentIndex()) ++tableVersion();
}

std::string get(const std::string& key, int languageIndex) {
    auto it = table().texts.find(key);
    if (it == table().texts.end()) return key;
    const auto& texts = it->second;
    // A negative or too large index is treated like an empty text and gets the default language's
    // text, which may itself be empty.
    if (languageIndex >= 0 && size_t(languageIndex) < texts.size() && !texts[size_t(languageIndex)].empty())
        return texts[size_t(languageIndex)];
    return texts[size_t(defaultIndex())];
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
        // The search goes on after the inserted text, so an argument that contains its own mark
        // cannot loop forever. "{0} of {1}" with "3" and "10" becomes "3 of 10", and a mark
        // without an argument stays in the text.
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
    const auto& l = table().languages;
    // An index outside the list, including any index before a table is loaded, counts as left to
    // right.
    return languageIndex >= 0 && size_t(languageIndex) < l.size() && l[size_t(languageIndex)].rightToLeft;
}

} // namespace strings
