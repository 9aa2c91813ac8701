// The player-facing texts of the whole game in its languages, from one table
// (assets/data/strings.json), and the player's language choice ("setlanguage").
//
// The table: {"languages": [one object per language, in text-index order], "strings":
// {"key": [one text per language, same order]}}. A language:
//   {"name": "Arabic", "locale": "ar", "title": 6, "rightToLeft": true}
// "name" is stored under "setlanguage"; "locale" is the language code of LANG and the like
// ("pt" of "pt_BR.UTF-8"); "title" the index of its title picture; "rightToLeft" (optional)
// mirrors its texts; exactly one has "default": true (English: the language of the scenes'
// own texts, used for any other language and for a text a language lacks). Keys are dotted
// by screen ("menu.play", "daily.claim"). A text may hold "{0}", "{1}"... for values put in
// by code (strings::format).
//
// The language is read from the store on every change of version(), so widgets that show
// texts compare the version they last drew with version() and redraw when it moved: a
// language switch re-renders every visible text on the next frame.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace strings {

// The table's language names exactly as stored in "setlanguage", in text-index order (as
// shipped: Arabic 0, Chinese 1, Dutch 2, English 3, French 4, Japanese 5, Portuguese 6);
// none before a table is loaded.
const std::vector<std::string>& languageNames();
// Text index of the default language (English); 0 before a table is loaded.
int defaultIndex();

// Text index of a language name; the default language's for any other text, the empty one
// included.
int textIndex(const std::string& language);
// Index of the title picture of a language; 0 for any other text. Second result: whether
// the name was recognised.
int titleIndex(const std::string& language, bool* recognised = nullptr);

// Reads the table; false with a message naming the file and the entry at fault. A bad
// table leaves the previous one (or none: every lookup then returns its key).
bool load(const std::filesystem::path& assetsRoot, std::string& error);
// Loads from JSON text (tests); `source` names it in messages.
bool loadText(const std::string& json, const std::string& source, std::string& error);

// The language in use: the one stored under "setlanguage" once the player picked one, until
// then the system's (systemLanguage(); "" when it is none of the table's: the default), and
// its text index.
std::string currentLanguage();
int currentIndex();
// The system's language for messages as one of the table's names: from LC_ALL, LC_MESSAGES or
// LANG, the first one set, as the C library picks them, by its "locale" ("pt_BR.UTF-8" is
// Portuguese); "" for any other ("C", "de_DE").
std::string systemLanguage();
// Stores the choice under "setlanguage" and moves version().
void setLanguage(const std::string& language);
// Changes whenever the table or the language changes.
unsigned version();
// Reads "setlanguage" again (it was written elsewhere) and moves version() if it changed.
// The store is not read per lookup: the main menu calls this when it is shown.
void reloadLanguage();

// The text of `key` in the current language; the default language's text when that language
// has none; the key itself for a key the table does not hold (so a missing text shows up).
std::string get(const std::string& key);
std::string get(const std::string& key, int languageIndex);
bool has(const std::string& key);
// Whether the table holds a text of `key` in that language (not the English stand-in).
bool has(const std::string& key, int languageIndex);
// get(key) with "{0}", "{1}"... replaced by the arguments.
std::string format(const std::string& key, const std::vector<std::string>& args);
// The key whose English text is exactly `english` (the first in key order), or "" when none
// is. Lets authored English texts (scene labels) show in the player's language.
std::string keyForEnglish(const std::string& english);
// The text in the current language of the entry whose English is `english`; `english`
// itself when the table has no such entry.
std::string localize(const std::string& english);
// Every key of the table, sorted.
std::vector<std::string> keys();

// True for right-to-left languages (Arabic, "rightToLeft" in the table).
bool isRightToLeft(int languageIndex);

} // namespace strings
