/*
 * Reads JSON data files under size and nesting limits, and checks names and relative paths that
 * come from data. A read goes from the file's kind and size to its bytes and then to the parser,
 * and detected failures return false with an error that names the input. The path check splits at
 * '/' and puts each part through the name check.
 */
#include <engine/scene/data_file.h>

#include <engine/core/json_depth.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <system_error>

namespace engine {

std::string shownText(std::string_view text, size_t max) {
    // The limit counts bytes of the original and the dots come on top: "abcdef" with a limit of 4
    // becomes "abcd...".
    if (text.size() <= max) return std::string(text);
    return std::string(text.substr(0, max)) + "...";
}

bool parseDataText(std::string_view text, const std::string& shownName, reflect::Json& out,
                   std::string& error) {
    // Measured on the raw text, before the parser builds nested values from it. A depth equal to
    // the limit still passes.
    if (jsonNestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth) {
        error = fmt::format("{}: nested more than {} levels deep", shownName, kMaxJsonDepth);
        return false;
    }
    try {
        // parse() reports bad input by throwing, before the assignment happens, so out keeps its
        // old value on failure.
        out = reflect::Json::parse(text);
    } catch (const reflect::Json::exception& e) {
        error = fmt::format("{}: not valid JSON: {}", shownName, e.what());
        return false;
    }
    return true;
}

bool readDataFile(const std::filesystem::path& path, const std::string& shownName, reflect::Json& out,
                  std::string& error) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    // Checked before opening, because a directory is not readable data and opening a pipe could
    // block.
    if (ec || !std::filesystem::is_regular_file(status)) {
        error = fmt::format("{}: cannot be read{}", shownName, ec ? " (" + ec.message() + ")" : "");
        return false;
    }
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxDataFileBytes) {
        // Shifting by 20 divides by 1048576, so 3145728 bytes are shown as 3 MB.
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
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
    // be taken for a control character.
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
    // Running up to and including size() gives a trailing slash its own empty last part, so
    // "data/" is refused just like "data//x.json".
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view seg =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        std::string segError;
        // Tested ahead of checkDataName(), which would refuse it too, to give a more precise
        // reason.
        if (seg == "..") return bad("'..' leaves the assets folder");
        // The part's own message is dropped, so the error quotes the whole path instead.
        if (!checkDataName(seg, what, segError)) return bad("each part is a plain name");
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

} // namespace engine
