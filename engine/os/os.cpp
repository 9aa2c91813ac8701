#include <engine/core/log.h>
#include <engine/os/os.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace engine::os {
namespace {
std::function<bool(const std::string&)> gOpener;
std::function<void()> gVibrator;
std::function<void()> gQuit;
std::function<void(bool)> gFullscreen;
std::string gLastUrl;

bool spawnBrowser(const std::string& url) {
    // Double fork keeps no zombie behind: the child starts xdg-open and exits at once.
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        pid_t grandchild = 0;
        char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
        int rc = posix_spawnp(&grandchild, "xdg-open", nullptr, nullptr, argv, environ);
        _exit(rc == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

bool isWebUrl(const std::string& url) {
    std::string rest;
    if (url.rfind("https://", 0) == 0)
        rest = url.substr(8);
    else if (url.rfind("http://", 0) == 0)
        rest = url.substr(7);
    else
        return false;
    if (rest.empty() || rest[0] == '/' || rest[0] == '-') return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\\' || c == '`') return false;
    return true;
}

bool openUrl(const std::string& url) {
    if (!isWebUrl(url)) {
        log::warn("not opening '{}': only http(s) links are opened", url);
        return false;
    }
    gLastUrl = url;
    if (gOpener) return gOpener(url);
    log::info("opening {}", url);
    if (!spawnBrowser(url)) {
        log::warn("could not start a browser for {}", url);
        return false;
    }
    return true;
}

void setUrlOpener(std::function<bool(const std::string&)> opener) {
    gOpener = std::move(opener);
}

void recordUrlsInsteadOfOpening() {
    setUrlOpener([](const std::string& url) {
        log::info("would open {}", url);
        return true;
    });
}

const std::string& lastOpenedUrl() {
    return gLastUrl;
}

void vibrate() {
    if (gVibrator) gVibrator();
}
void setVibrator(std::function<void()> v) {
    gVibrator = std::move(v);
}

void quit() {
    if (gQuit) gQuit();
}
void setQuitHandler(std::function<void()> h) {
    gQuit = std::move(h);
}

bool setFullscreen(bool fullscreen) {
    if (!gFullscreen) return false;
    gFullscreen(fullscreen);
    return true;
}
void setFullscreenHandler(std::function<void(bool)> h) {
    gFullscreen = std::move(h);
}

} // namespace engine::os
