/*
 * Passes requests such as opening a link, vibrating or quitting to handlers kept in the current
 * engine context, and makes private temporary folders. Without a handler, a link goes to the
 * desktop's browser launcher, while the other requests do nothing. Handlers are looked up at each
 * call, so one set in a context serves that context alone.
 */
#include <engine/core/log.h>
#include <engine/os/os.h>

#include <engine/core/context.h>

#include <cstdlib>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace engine::os {
namespace {
// The run's handlers, installed by the program (or a test) in its context.
struct OsState {
    std::function<bool(const std::string&)> opener;
    std::function<void()> vibrator;
    std::function<void()> quit;
    std::function<void(bool)> fullscreen;
    std::string lastUrl;
    Event<bool> focusChanged;
};

OsState& state() {
    return Context::current().get<OsState>();
}

bool spawnBrowser(const std::string& url) {
#ifdef __EMSCRIPTEN__
    (void)url; // a page has no programs to start: the web platform opens a new tab instead
    return false;
#else
    // Double fork keeps no zombie behind: the child starts xdg-open and exits at once.
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        pid_t grandchild = 0;
        char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
        int rc = posix_spawnp(&grandchild, "xdg-open", nullptr, nullptr, argv, environ);
        // Uses _exit so the forked copy does not run the parent's exit handlers or flush its
        // buffered output a second time.
        _exit(rc == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // True means that xdg-open was started, not that a page appeared; its own exit status is not
    // seen here.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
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
    // Stored before opening, so the address is recorded even when the opener or the browser fails.
    state().lastUrl = url;
    // An installed opener replaces the browser entirely, and its return value becomes the answer.
    if (state().opener) return state().opener(url);
    log::info("opening {}", url);
    if (!spawnBrowser(url)) {
        log::warn("could not start a browser for {}", url);
        return false;
    }
    return true;
}

void setUrlOpener(std::function<bool(const std::string&)> opener) {
    state().opener = std::move(opener);
}

void recordUrlsInsteadOfOpening() {
    setUrlOpener([](const std::string& url) {
        log::info("would open {}", url);
        return true;
    });
}

const std::string& lastOpenedUrl() {
    return state().lastUrl;
}

void vibrate() {
    if (state().vibrator) state().vibrator();
}
void setVibrator(std::function<void()> v) {
    state().vibrator = std::move(v);
}

Event<bool>& windowFocusChanged() {
    return state().focusChanged;
}

void quit() {
    if (state().quit) state().quit();
}
void setQuitHandler(std::function<void()> h) {
    state().quit = std::move(h);
}

// False tells the caller that no handler is set; true means the request was passed on, not that
// the window has changed.
bool setFullscreen(bool fullscreen) {
    if (!state().fullscreen) return false;
    state().fullscreen(fullscreen);
    return true;
}
void setFullscreenHandler(std::function<void(bool)> h) {
    state().fullscreen = std::move(h);
}

std::filesystem::path makeTempFolder(const std::string& prefix) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    // The error-code overload reports a missing temporary folder here instead of throwing.
    if (ec) base = "/tmp";
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    // mkdtemp overwrites the six X's in place, so pattern holds the real folder name afterwards.
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

} // namespace engine::os
