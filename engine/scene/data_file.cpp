/*
 * Turns outside text into JSON under fixed limits, and vets the names and paths that data refers
 * to. readDataFile checks a file's kind and size, loads its bytes and hands them to parseDataText,
 * which checks nesting, parses, then walks the result for overlong lists. checkDataPath splits a
 * path and puts its segments through checkDataName. Readers and checks report failure as false
 * plus an error text, and no state is kept between calls.
 */
#include <engine/scene/data_file.h>

#include <engine/core/json_depth.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <system_error>

namespace engine {

// The dots come on top of max: 61 bytes at the default of 60 return 63.
std::string shownText(std::string_view text, size_t max) {
    if (text.size() <= max) return std::string(text);
    return std::string(text.substr(0, max)) + "...";
}

namespace {

// The first list in `j` longer than kMaxDataListEntries, as "where: why"; empty when none.
// `where` is the path of keys and indices from the top, with the nearest named object.
std::string overlongList(const reflect::Json& j, const std::string& path, const std::string& named) {
    auto where = [&] {
        std::string w = path.empty() ? std::string("the top") : path;
        if (!named.empty()) w += " (in \"" + shownText(named, 40) + "\")";
        return w;
    };
    if (j.is_array()) {
        // Exactly 10000 entries pass; a longer list is refused without descending into it.
        if (j.size() > kMaxDataListEntries)
            return fmt::format("{}: a list of {} entries, at most {}", where(), j.size(),
                               kMaxDataListEntries);
        for (size_t i = 0; i < j.size(); ++i)
            if (std::string e = overlongList(j[i], path + "[" + std::to_string(i) + "]", named); !e.empty())
                return e;
    } else if (j.is_object()) {
        auto name = j.find("name");
        // A string "name" labels everything below its object; otherwise the enclosing label
        // carries on. In {"levels": [{"name": "Deck", "track": [...]}]} an overlong track is
        // reported at levels[0].track (in "Deck").
        const std::string& inner =
            name != j.end() && name->is_string() ? name->get_ref<const std::string&>() : named;
        for (auto it = j.begin(); it != j.end(); ++it) {
            std::string sub = path.empty() ? it.key() : path + "." + it.key();
            // Cutting at each key keeps the path from growing with depth; past 120 bytes, deeper
            // keys drop out of the message.
            if (std::string e = overlongList(it.value(), shownText(sub, 120), inner); !e.empty()) return e;
        }
    }
    return {};
}

} // namespace

bool parseDataText(std::string_view text, const std::string& shownName, reflect::Json& out,
                   std::string& error) {
    // Must come before the parse and the walk: overlongList recurses once per level, so this limit
    // also bounds its stack use.
    if (jsonNestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth) {
        error = fmt::format("{}: nested more than {} levels deep", shownName, kMaxJsonDepth);
        return false;
    }
    try {
        out = reflect::Json::parse(text);
    } catch (const reflect::Json::exception& e) {
        error = fmt::format("{}: not valid JSON: {}", shownName, e.what());
        return false;
    }
    if (std::string why = overlongList(out, "", ""); !why.empty()) {
        error = fmt::format("{}: {}", shownName, why);
        // The document has already been stored here, so it is reset to null; the earlier failures
        // leave out as the caller passed it.
        out = reflect::Json();
        return false;
    }
    return true;
}

bool readDataFile(const std::filesystem::path& path, const std::string& shownName, reflect::Json& out,
                  std::string& error) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::is_regular_file(status)) {
        error = fmt::format("{}: cannot be read{}", shownName, ec ? " (" + ec.message() + ")" : "");
        return false;
    }
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxDataFileBytes) {
        error = fmt::format("{}: larger than {} MB", shownName, kMaxDataFileBytes >> 20);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = fmt::format("{}: cannot be read", shownName);
        return false;
    }
    std::string text;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = fmt::format("{}: cannot be read", shownName);
        return false;
    }
    return parseDataText(text, shownName, out, error);
}

bool checkDataName(std::string_view name, const char* what, std::string& error) {
    auto bad = [&](const char* why) {
        error = fmt::format("'{}' is not a valid {} ({})", shownText(name), what, why);
        return false;
    };
    if (name.empty()) return bad("empty");
    if (name.size() > kMaxDataNameBytes) return bad("too long");
    if (name == "." || name == "..") return bad("not a name");
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return bad("'/', '\\' or a control character");
    return true;
}

bool checkDataPath(std::string_view path, const char* what, std::string& error) {
    auto bad = [&](const char* why) {
        error = fmt::format("'{}' is not a valid {} ({})", shownText(path), what, why);
        return false;
    };
    if (path.empty()) return bad("empty");
    if (path.size() > kMaxDataPathBytes) return bad("too long");
    if (path.front() == '/') return bad("a path inside the assets folder, not an absolute one");
    size_t start = 0;
    // With <=, a trailing slash is caught: "data/" leaves start at 5, equal to the size, and the
    // empty last segment is refused.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view seg =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        std::string segError;
        // checkDataName refuses ".." too; testing it first gives the clearer message.
        if (seg == "..") return bad("'..' leaves the assets folder");
        if (!checkDataName(seg, what, segError)) return bad("each part is a plain name");
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

} // namespace engine
