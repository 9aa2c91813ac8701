/*
 * Tests downloads against a local HTTP server and file addresses, so no outside network is needed.
 * pngBytes() makes real picture data, which the server hands out whole, cut short or late.
 * downloadNow() does the transfer and decodePicture() judges the body afterwards, so a broken
 * picture that arrived in full is told apart from a failed transfer.
 */
#include "local_server.h"

#include <engine/net/download.h>
#include <engine/render/render.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace net = engine::net;

namespace {

std::string pngBytes(int w, int h) {
    // The process id in the name keeps test processes running side by side from overwriting each
    // other's file.
    auto path =
        std::filesystem::temp_directory_path() / ("aerolane-net-" + std::to_string(::getpid()) + ".png");
    EXPECT_TRUE(
        engine::render::writePng(path.string(), engine::render::Image::filled(w, h, engine::Color::white())));
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

} // namespace

// One server, the ways a promotion download goes: a picture, a missing page, a picture cut
// short, something that is not a picture, a body over the cap and a server too slow.
TEST(Download, LocalServerAnswersAndFailures) {
    const std::string png = pngBytes(64, 32);
    // The values of a route are status, body, delay in milliseconds and announced length. /cut.png
    // announces the half it sends, while /short.png announces the whole picture and sends half.
    test::LocalServer server({
        {"/ok.png", {200, png}},
        {"/cut.png", {200, png.substr(0, png.size() / 2)}},
        {"/short.png", {200, png.substr(0, png.size() / 2), 0, png.size()}},
        {"/text", {200, "hello"}},
        {"/big", {200, std::string(5000, 'x')}},
        {"/slow", {200, png, 2000}},
        {"/error", {500, "broken"}},
    });
    // The cap lies below the 5000 bytes of /big, and the 0.5 s timeout runs out well before the
    // 2000 ms delay of /slow.
    net::DownloadOptions small;
    small.maxBytes = 4096;
    small.timeoutSeconds = 0.5;

    struct Case {
        const char* path;
        bool downloaded; // the transfer succeeded
        bool picture;    // ...and decodes as a picture
        // A fragment looked for inside the error, not the whole message.
        const char* error;
    };
    const Case cases[] = {
        {"/ok.png", true, true, ""},
        {"/missing.png", false, false, "answered 404"},
        {"/error", false, false, "answered 500"},
        {"/cut.png", true, false, ""},    // complete transfer of a broken file
        {"/short.png", false, false, ""}, // the connection closed before the announced length
        {"/text", true, false, ""},
        {"/big", false, false, "larger than 4096 bytes"},
        {"/slow", false, false, ""},
    };
    for (const Case& c : cases) {
        net::DownloadResult r = net::downloadNow(server.url(c.path), small);
        EXPECT_EQ(r.ok, c.downloaded) << c.path << ": " << r.error;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.path << ": " << r.error;
        if (!r.ok) {
            EXPECT_TRUE(r.body.empty()) << c.path << ": nothing partial is kept";
            continue;
        }
        std::string error;
        auto picture = net::decodePicture(r.body, error);
        EXPECT_EQ(picture.has_value(), c.picture) << c.path << ": " << error;
        if (picture) {
            EXPECT_EQ(picture->width, 64);
        }
    }
}

TEST(Download, RefusesOtherAddressesAndOversizedPictures) {
    for (const char* url :
         {"ftp://127.0.0.1/x", "javascript:alert(1)", "http:///x", "file://relative", "https://a b"}) {
        net::Download d(url);
        // The first poll() already reports the end: a refused address has no transfer to wait for.
        EXPECT_TRUE(d.poll()) << url;
        EXPECT_FALSE(d.result().ok) << url;
    }
    std::string big = pngBytes(300, 20);
    std::string error;
    // The limit of 256 is given explicitly and the picture is 300 wide. The message has to name
    // the size found.
    EXPECT_FALSE(net::decodePicture(std::vector<uint8_t>(big.begin(), big.end()), error, 256));
    EXPECT_NE(error.find("300x20"), std::string::npos) << error;

    // A picture shipped with the game, by file address.
    auto path =
        std::filesystem::temp_directory_path() / ("aerolane-net-file-" + std::to_string(::getpid()) + ".png");
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the download reads them.
    std::ofstream(path, std::ios::binary) << big;
    net::DownloadResult r = net::downloadNow("file://" + path.string());
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.body.size(), big.size());
    EXPECT_FALSE(net::downloadNow("file://" + path.string() + ".absent").ok);
    std::filesystem::remove(path);
}
