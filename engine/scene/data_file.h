// Reading the game's data files (scenes, prefabs, assets, levels) safely. They are edited by
// hand and by tools, so every read is bounded: a size limit, a nesting limit (checked before
// parsing), no exceptions, and names that stay inside the assets folder.
#pragma once

#include <engine/reflect/reflect.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Data files larger than this are refused (the biggest shipped file is well under 1 MB).
inline constexpr std::uintmax_t kMaxDataFileBytes = 32u << 20;
// Longest list in a data file (the longest shipped one has 25 entries; a level has at most
// 2,000 pieces): a longer one is refused before anything is built from it.
inline constexpr size_t kMaxDataListEntries = 10000;
// Most components on one object, prefab additions included (the most shipped is 6).
inline constexpr size_t kMaxComponentsPerObject = 64;
// Longest name of a scene, prefab or asset, and longest relative file path in the manifest.
inline constexpr size_t kMaxDataNameBytes = 128;
inline constexpr size_t kMaxDataPathBytes = 512;

// Parses `text`; on failure `error` is "<shownName>: <why>" (bad JSON, nested too deeply, a
// list longer than kMaxDataListEntries: "level.json: track (in \"Deck\"): a list of 20000
// entries, at most 10000").
bool parseDataText(std::string_view text, const std::string& shownName, reflect::Json& out,
                   std::string& error);
// Reads and parses a file (missing, unreadable, too large, a folder: an error, never a throw).
bool readDataFile(const std::filesystem::path& path, const std::string& shownName, reflect::Json& out,
                  std::string& error);

// A plain name (one path segment): not empty, not too long, no '/', NUL or control
// characters, not "." or "..". `what` names it in the error ("prefab name").
bool checkDataName(std::string_view name, const char* what, std::string& error);
// A relative path of plain names under the assets folder ("data/SelectorData.json").
bool checkDataPath(std::string_view path, const char* what, std::string& error);

// Outside text as it may appear in a message: cut to `max` bytes.
std::string shownText(std::string_view text, size_t max = 60);

} // namespace engine
