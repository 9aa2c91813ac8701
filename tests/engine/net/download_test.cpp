/*
 * Checks downloads from http and file addresses, and the decoding of what they bring. A local test
 * server plays the good and bad answers, and a temporary folder stands for the place file
 * addresses may read from. downloadNow() returns a finished result, while a Download is started
 * and then polled. Decoding is a separate step on the received body, so a transfer can succeed and
 * its picture still be refused.
 */
#include "local_server.h"

#include <engine/net/download.h>
#include <engine/render/render.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace net = engine::net;

namespace {

std::string pngBytes(int w, int h) {
    // The image goes through a file because writePng() takes a path. The process id keeps test
    // processes running side by side apart; within one process the name is reused, so calls must
    // not overlap.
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
    // /cut.png sends half a picture and announces just that half, whereas /short.png announces the
    // full size and then stops. Only the second can be noticed by the transfer itself.
    test::LocalServer server({
        {"/ok.png", {200, png}},
        {"/cut.png", {200, png.substr(0, png.size() / 2)}},
        {"/short.png", {200, png.substr(0, png.size() / 2), 0, png.size()}},
        {"/text", {200, "hello"}},
        {"/big", {200, std::string(5000, 'x')}},
        {"/slow", {200, png, 2000}},
        {"/error", {500, "broken"}},
    });
    net::DownloadOptions small;
    // Below the 5000 bytes of /big, and quoted in the error that is expected for it.
    small.maxBytes = 4096;
    small.timeoutSeconds = 0.5;

    struct Case {
        const char* path;
        bool downloaded; // the transfer succeeded
        bool picture;    // ...and decodes as a picture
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
        // Looks for a part of the message only, so the wording around it is free to change.
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.path << ": " << r.error;
        if (!r.ok) {
            EXPECT_TRUE(r.body.empty()) << c.path << ": nothing partial is kept";
            continue;
        }
        std::string error;
        // /cut.png and /text get this far, since their transfers were complete, and must fail
        // here.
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
        // A refused address has no transfer to wait for, so the very first poll reports it as
        // done.
        EXPECT_TRUE(d.poll()) << url;
        EXPECT_FALSE(d.result().ok) << url;
    }
    std::string big = pngBytes(300, 20);
    std::string error;
    // One side over the limit is enough: 300 is more than 256, although 20 is well within. The
    // message names both sides.
    EXPECT_FALSE(net::decodePicture(std::vector<uint8_t>(big.begin(), big.end()), error, 256));
    EXPECT_NE(error.find("300x20"), std::string::npos) << error;
}

// A folder of the test's own with a picture in it, removed afterwards.
struct Shipped {
    Shipped() {
        // mkdtemp() writes the final name over the X's, so it needs a string it can change.
        std::string pattern = (std::filesystem::temp_directory_path() / "aerolane-net-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        std::filesystem::create_directories(dir / "assets" / "promo");
        picture = pngBytes(8, 8);
        std::ofstream(dir / "assets" / "promo" / "x.png", std::ios::binary) << picture;
        // Lies inside dir but outside root(), giving the addresses that climb out a real file to
        // reach.
        std::ofstream(dir / "secret.txt") << "not shipped";
    }
    ~Shipped() { std::filesystem::remove_all(dir); }
    std::filesystem::path root() const { return dir / "assets"; }
    std::filesystem::path dir;
    std::string picture;
};

TEST(Download, FileAddressesAreReadOnlyInsideTheirFolder) {
    Shipped s;
    namespace fs = std::filesystem;
    // Two links that look alike by name, one leading out of the folder and one staying in it.
    // Telling them apart takes the resolved path, not the text of the address.
    fs::create_symlink(s.dir / "secret.txt", s.root() / "promo" / "link.png");
    fs::create_symlink(s.root() / "promo" / "x.png", s.root() / "promo" / "inside.png");
    // A plain open of a FIFO for reading waits until somebody writes, so it has to be recognised
    // and refused.
    ASSERT_EQ(::mkfifo((s.root() / "promo" / "fifo.png").c_str(), 0600), 0);
    std::ofstream(s.root() / "promo" / "big.png") << std::string(5000, 'x');
    net::DownloadOptions options;
    options.fileRoot = s.root();
    options.maxBytes = 4096;
    struct Case {
        std::string url;
        const char* error; // empty: read
    };
    // Dots alone are no reason to refuse: promo/../promo/x.png ends up inside.
    // promo/../../secret.txt climbs one level above the root to a file that exists, so its error
    // must come from where it lies.
    const Case cases[] = {
        {"file:promo/x.png", ""},
        {"file:promo/../promo/x.png", ""},
        {"file:promo/inside.png", ""},
        {"file://" + (s.root() / "promo" / "x.png").string(), ""},
        {"file:promo/../../secret.txt", "outside the folder"},
        {"file:promo/../../../../../../../../etc/passwd", "outside the folder"},
        {"file:///etc/passwd", "outside the folder"},
        {"file:promo/link.png", "outside the folder"},
        {"file:promo", "is a directory"},
        {"file:promo/fifo.png", "is a pipe"},
        {"file:promo/big.png", "larger than 4096 bytes"},
        {"file:promo/absent.png", "no such file"},
        {"file://host/promo/x.png", "is not an http(s) or file address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        net::DownloadResult r = net::downloadNow(c.url, options);
        EXPECT_EQ(r.ok, *c.error == 0) << r.error;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        if (r.ok) {
            EXPECT_EQ(std::string(r.body.begin(), r.body.end()), s.picture);
        }
    }
    // Without a folder, no file is read at all.
    EXPECT_NE(net::downloadNow("file:promo/x.png").error.find("not read here"), std::string::npos);
}

TEST(Download, PollingNeverWaitsOnTheTransfer) {
    // A server that takes its time, and a FIFO nobody writes: poll() answers at once either
    // way, and a download may be abandoned in flight.
    test::LocalServer server({{"/slow", {200, "late", 3000}}});
    net::Download slow(server.url("/slow"));
    EXPECT_FALSE(slow.poll());
    EXPECT_FALSE(slow.done());
    {
        // Goes out of scope while its transfer is still running.
        net::Download abandoned(server.url("/slow"));
        EXPECT_FALSE(abandoned.poll());
    }
    Shipped s;
    ASSERT_EQ(::mkfifo((s.root() / "promo" / "fifo.png").c_str(), 0600), 0);
    // Opening with O_RDWR succeeds on Linux without a partner at the other end. It also keeps a
    // write end open, so a reader would get neither data nor an end of file and could wait for
    // good.
    int writer = ::open((s.root() / "promo" / "fifo.png").c_str(), O_RDWR | O_NONBLOCK); // never writes
    net::DownloadOptions options;
    options.fileRoot = s.root();
    // Has to come back with an error; a download that read the FIFO would hang the test here.
    net::DownloadResult r = net::downloadNow("file:promo/fifo.png", options);
    EXPECT_FALSE(r.ok);
    ::close(writer);
}
