// What a download accepts and what it makes of a picture: the same on every platform (the
// transfers themselves are curl_download.cpp on the desktop, the browser's on the web).
#include <engine/net/download.h>

#include <fmt/format.h>
#include <stb_image.h>

#include <algorithm>
#include <system_error>

namespace engine::net {

namespace {

bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

} // namespace

bool isDownloadableUrl(const std::string& url) {
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    std::string rest;
    if (startsWith(url, "https://"))
        rest = url.substr(8);
    else if (startsWith(url, "http://"))
        rest = url.substr(7);
    else
        return false;
    return !rest.empty() && rest[0] != '/';
}

std::string resolveFileAddress(const std::string& url, const std::filesystem::path& root, std::string& file) {
    namespace fs = std::filesystem;
    if (!startsWith(url, "file:")) return "not a file address";
    if (root.empty()) return "file addresses are not read here";
    std::string rest = url.substr(5);
    std::error_code ec;
    fs::path base = fs::canonical(root, ec);
    if (ec) return "the folder of shipped files is missing";
    // "file:promo/x.png" is relative to the folder; "file:///abs/x.png" must lie in it.
    fs::path wanted = startsWith(rest, "///") ? fs::path(rest.substr(2)) : base / rest;
    if (startsWith(rest, "//") && !startsWith(rest, "///")) return "not a local file address";
    fs::path real = fs::canonical(wanted, ec);
    if (ec) return "no such file";
    auto [rootEnd, realAt] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
    if (rootEnd != base.end() || realAt == real.end()) return "outside the folder of shipped files";
    file = real.string();
    return {};
}

std::optional<render::Image> decodePicture(const std::vector<uint8_t>& bytes, std::string& error,
                                           int maxSide) {
    int w = 0, h = 0, channels = 0;
    if (bytes.empty() || bytes.size() > size_t(INT32_MAX) ||
        !stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels)) {
        error = "not a picture";
        return std::nullopt;
    }
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide) {
        error = fmt::format("a picture of {}x{} pixels is larger than {} on a side", w, h, maxSide);
        return std::nullopt;
    }
    std::string why;
    auto image = render::decodeImage(bytes.data(), bytes.size(), &why);
    if (!image) {
        error = why.empty() ? "the picture could not be decoded" : why;
        return std::nullopt;
    }
    return image;
}

} // namespace engine::net
