#include <engine/platform/web/web.h>

#include <engine/core/log.h>
#include <engine/os/os.h>
#include <engine/platform/desktop/desktop.h>
#include <engine/scene/scene_manager.h>
#include <engine/scene/world.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>
#include <engine/ui/ui.h>
#include <engine/vehicle/components.h>

#include <fmt/format.h>

#include <emscripten.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>

// The page's side of these calls: web/pre.js (bundled into the game's script) and web/page.js.
// clang-format off
EM_JS(void, aerolane_open_tab, (const char* url), {
    window.open(UTF8ToString(url), "_blank", "noopener");
});
EM_JS(int, aerolane_page_hidden, (), {
    return document.hidden ? 1 : 0;
});
EM_JS(void, aerolane_sync_saves, (), {
    if (Module.aerolaneSyncSaves) Module.aerolaneSyncSaves();
});
// 0 nothing new, 1 the last copy worked, 2 it failed (the reason written to `buf`).
EM_JS(int, aerolane_save_news, (char* buf, int size), {
    var news = Module.aerolaneSaveNews;
    if (!news) return 0;
    Module.aerolaneSaveNews = null;
    if (news.ok) return 1;
    stringToUTF8(news.error, buf, size);
    return 2;
});
EM_JS(void, aerolane_frames_started, (), {
    Module.aerolaneRunning = true;
});
EM_JS(void, aerolane_first_frame, (), {
    if (Module.onFirstFrame) Module.onFirstFrame();
});
EM_JS(void, aerolane_quit, (), {
    if (Module.onQuit) Module.onQuit();
});
// clang-format on

extern "C" void aerolane_link_sdl_helpers(); // web/library.js

namespace engine {
namespace {

// Unsaved copies are tried again this often (seconds), as the store retries its writes.
constexpr double kSaveRetrySeconds = 2.0;

std::function<void(const std::string&)>& saveFailedHandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

// SQLite's file change counter (bytes 24..27 of the header, big-endian): it moves at every
// committed write in rollback-journal mode. Nullopt without a readable file.
std::optional<uint32_t> changeCounter(const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return std::nullopt;
    std::array<unsigned char, 28> header{};
    size_t n = std::fread(header.data(), 1, header.size(), f);
    std::fclose(f);
    if (n < header.size()) return std::nullopt;
    return uint32_t(header[24]) << 24 | uint32_t(header[25]) << 16 | uint32_t(header[26]) << 8 | header[27];
}

class WebPlatform;
WebPlatform* gCurrent = nullptr; // the page has one game

class WebPlatform : public Platform {
  public:
    explicit WebPlatform(std::function<ui::UiSystem*()> ui)
        : mUiSource(ui), mInner(createDesktopPlatform(std::move(ui))) {
        aerolane_link_sdl_helpers();
    }
    ~WebPlatform() override {
        if (gCurrent == this) gCurrent = nullptr;
    }

    Application* app() const { return mApp; }
    ui::UiSystem* ui() const { return mUi; }

    bool open(Application& app, std::string& error) override {
        if (!mInner->open(app, error)) return false;
        mApp = &app;
        mUi = mUiSource ? mUiSource() : nullptr;
        gCurrent = this;
        os::setUrlOpener([](const std::string& url) {
            if (!os::isWebUrl(url)) {
                log::warn("os: not opening '{}': not an http(s) address", url);
                return false;
            }
            aerolane_open_tab(url.c_str());
            return true;
        });
        return true;
    }

    bool processEvents(Application& app) override {
        bool go = mInner->processEvents(app);
        bool hidden = aerolane_page_hidden() != 0;
        if (hidden != mHidden) {
            mHidden = hidden;
            if (hidden)
                log::info("page hidden: the game holds still");
            else
                log::info("page shown: the game goes on");
        }
        keepSaves();
        return go;
    }

    bool render(Application& app, const std::string& screenshot, std::string& error) override {
        bool ok = mInner->render(app, screenshot, error);
        if (!mFirstFrame) {
            mFirstFrame = true;
            aerolane_first_frame();
        }
        return ok;
    }

    double seconds() override { return mInner->seconds(); }
    bool hasFocus() const override { return mInner->hasFocus() && !mHidden; }
    // A hidden page draws nothing, as a minimised window. It cannot sleep for events (the
    // browser would hang in the wait): the browser holds back a hidden page's animation
    // frames by itself, and those that still come only answer events.
    bool isVisible() const override { return !mHidden; }
    void waitForEvents(double) override {}

    void close() override {
        os::setUrlOpener(nullptr);
        mInner->close();
        if (gCurrent == this) gCurrent = nullptr;
        mApp = nullptr;
        mUi = nullptr;
    }

    // The browser calls back once per animation frame; this never returns, and nothing on
    // the callers' stack may be used by `frame` (the browser's unwinding out of main()
    // passes through the exception handlers of the callers, which give their stack back).
    void runFrames(const std::function<bool()>& frame) override {
        mFrame = frame;
        aerolane_frames_started();
        emscripten_set_main_loop_arg(&WebPlatform::tick, this, 0, 1);
    }

    // True while a committed write of the store has not been handed to IndexedDB yet (or
    // waits to be tried again).
    bool savesPending() const {
        const std::filesystem::path& file = prefs().path();
        return mRetryAt >= 0 || (!file.empty() && changeCounter(file) != mCopiedCounter);
    }

  private:
    static void tick(void* self) {
        auto* p = static_cast<WebPlatform*>(self);
        if (p->mFrame()) return;
        emscripten_cancel_main_loop();
        p->keepSaves(); // the last writes before the page is told
        aerolane_quit();
    }

    // Copies the save folder to IndexedDB when the store committed since the last copy, and
    // hears how the last copy went.
    void keepSaves() {
        const std::filesystem::path& file = prefs().path();
        double now = mInner->seconds();
        if (!file.empty()) {
            std::optional<uint32_t> counter = changeCounter(file);
            bool retry = mRetryAt >= 0 && now >= mRetryAt;
            if (counter != mCopiedCounter || retry) {
                mCopiedCounter = counter;
                mRetryAt = -1;
                aerolane_sync_saves();
            }
        }
        std::array<char, 512> why{};
        switch (aerolane_save_news(why.data(), int(why.size()))) {
        case 1:
            mTold = false;
            break;
        case 2:
            log::warn("saves: the browser did not keep them: {}", why.data());
            mRetryAt = now + kSaveRetrySeconds;
            if (!mTold && saveFailedHandler()) saveFailedHandler()(why.data());
            mTold = true;
            break;
        default:
            break;
        }
    }

    std::function<ui::UiSystem*()> mUiSource;
    std::unique_ptr<Platform> mInner;
    Application* mApp = nullptr;
    ui::UiSystem* mUi = nullptr;
    std::function<bool()> mFrame;
    bool mFirstFrame = false;
    bool mHidden = false;
    std::optional<uint32_t> mCopiedCounter;
    double mRetryAt = -1;
    bool mTold = false;
};

} // namespace

std::unique_ptr<Platform> createWebPlatform(std::function<ui::UiSystem*()> ui) {
    return std::make_unique<WebPlatform>(std::move(ui));
}

namespace web {

void onSaveFailed(std::function<void(const std::string& why)> handler) {
    saveFailedHandler() = std::move(handler);
}

} // namespace web

} // namespace engine

// What the page (and its tests, tests/web/) may ask the running game, through ccall. Each
// answer is a text that stays valid until the next call.
extern "C" {

// The scene showing now ("" before the first).
EMSCRIPTEN_KEEPALIVE const char* aerolane_scene() {
    static std::string answer;
    engine::Application* app = engine::gCurrent ? engine::gCurrent->app() : nullptr;
    answer = app ? app->world().scenes().activeSceneName() : "";
    return answer.c_str();
}

// "x y width height" of an active UI object (canvas pixels, from the top left), or "" when
// there is no such object or it is not showing.
EMSCRIPTEN_KEEPALIVE const char* aerolane_rect_of(const char* path) {
    static std::string answer;
    answer.clear();
    engine::Application* app = engine::gCurrent ? engine::gCurrent->app() : nullptr;
    engine::ui::UiSystem* ui = engine::gCurrent ? engine::gCurrent->ui() : nullptr;
    if (!app || !ui || !path) return answer.c_str();
    engine::GameObject* object = app->world().findByPath(path);
    engine::render::Rect r;
    if (object && object->activeInHierarchy() && ui->rectOf(*object, r))
        answer = fmt::format("{} {} {} {}", r.x, r.y, r.width, r.height);
    return answer.c_str();
}

// A stored value as text: the integer, float or string under `key` ("" when absent).
EMSCRIPTEN_KEEPALIVE const char* aerolane_store_get(const char* key) {
    static std::string answer;
    answer.clear();
    if (!key) return answer.c_str();
    if (auto e = engine::prefs().entry(key)) {
        switch (e->type) {
        case engine::StoreType::Int:
            answer = std::to_string(e->intValue);
            break;
        case engine::StoreType::Float:
            answer = fmt::format("{}", e->floatValue);
            break;
        case engine::StoreType::String:
            answer = e->stringValue;
            break;
        }
    }
    return answer.c_str();
}

// 1 when everything the store committed is in IndexedDB: nothing waits to be copied and no
// copy is running (the page's tests wait for it before a reload).
EMSCRIPTEN_KEEPALIVE int aerolane_saves_settled() {
    if (engine::gCurrent && engine::gCurrent->savesPending()) return 0;
    return EM_ASM_INT({ return !Module.aerolaneSavesSettled || Module.aerolaneSavesSettled() ? 1 : 0; });
}

// Writes an integer into the store, as the game would (the page's tests set up a state and
// reload). Returns 1 when it is saved.
EMSCRIPTEN_KEEPALIVE int aerolane_store_set_int(const char* key, int value) {
    return key && engine::prefs().setInt(key, value) ? 1 : 0;
}

// The player's car: "throttle brake steer speed-km/h x y z" (its position in metres), or ""
// while there is none.
EMSCRIPTEN_KEEPALIVE const char* aerolane_player_car() {
    static std::string answer;
    answer.clear();
    engine::Application* app = engine::gCurrent ? engine::gCurrent->app() : nullptr;
    engine::vehicle::CarController* car =
        app ? engine::vehicle::CarController::player(app->world()) : nullptr;
    if (car) {
        engine::Vec3 p = car->gameObject().transform().position();
        answer = fmt::format("{} {} {} {} {} {} {}", car->throttleInput, car->brakeInput, car->steerInput,
                             car->speedKmh(), p.x, p.y, p.z);
    }
    return answer.c_str();
}

} // extern "C"
