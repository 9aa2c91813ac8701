// A plain web download of a small file (a picture or a text), polled from the main thread.
// The transfer runs on a thread of its own, so the main loop never waits on the network or
// on a file (a poll waits 1 ms at most); nothing calls back from that thread. http(s) addresses (at most a
// few redirects, to http(s) only) and `file:` addresses of files shipped in one folder.
//
//   engine::net::Download d("https://promo.example.com/banner.png");
//   while (!d.poll()) co_await engine::nextFrame();
//   if (d.result().ok) { auto picture = engine::net::decodePicture(d.result().body, error); }
//
// A download fails (ok false, `error` says why, nothing partial is kept) when the address is
// refused, the server cannot be reached, it answers with a status other than 200, the body
// grows past maxBytes, or it takes longer than timeoutSeconds altogether. A `file:` address
// ("file:promo/x.png", relative to fileRoot, or "file:///abs/path") is read only when its
// real path (links followed) lies inside fileRoot and is a regular file of at most
// maxBytes; never through the web library.
#pragma once

#include <engine/render/render.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::net {

struct DownloadOptions {
    double timeoutSeconds = 10;     // the whole transfer, connection included
    size_t maxBytes = 4u << 20;     // larger bodies are refused (4 MB)
    std::filesystem::path fileRoot; // `file:` addresses are read from this folder only (empty: refused)
};

struct DownloadResult {
    bool ok = false;
    long status = 0;   // the HTTP status (0 for file:// and when there was no answer)
    std::string error; // why it failed
    std::vector<uint8_t> body;
};

// True for the web addresses a download accepts: http:// or https:// with a host.
bool isDownloadableUrl(const std::string& url);
// The file a `file:` address names inside `root` (its real path, in `file`); empty when it
// may be read, else why not ("outside the folder of shipped files", "no such file").
std::string resolveFileAddress(const std::string& url, const std::filesystem::path& root, std::string& file);

class Download {
  public:
    explicit Download(std::string url, DownloadOptions options = {});
    ~Download();
    // Destroying it mid-transfer abandons the transfer (its thread is woken and joined).
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    // Moves the transfer on without waiting; true once it has finished (either way).
    bool poll();
    bool done() const;
    const DownloadResult& result() const;
    const std::string& url() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

// Blocks until the download of `url` finished (tools and tests).
DownloadResult downloadNow(const std::string& url, DownloadOptions options = {});

// Decodes a downloaded picture safely: the header is read first, and a picture larger than
// maxSide pixels on a side (or not a picture at all, or cut short) is refused with `error`.
std::optional<render::Image> decodePicture(const std::vector<uint8_t>& bytes, std::string& error,
                                           int maxSide = 2048);

} // namespace engine::net
