#include <engine/audio/components.h>
#include <engine/core/log.h>
#include <engine/input/global.h>
#include <engine/os/os.h>
#include <engine/platform/desktop/desktop.h>
#include <engine/platform/sdl/platform.h>
#include <engine/render/dynamic_resolution.h>
#include <engine/render/render_system.h>
#include <engine/store/prefs.h>
#include <engine/ui/ui.h>

#include <algorithm>
#include <optional>

namespace engine {
namespace {

// F11 is remembered: the next run opens the way the player left it. Screenshots and
// --windowed always open at the requested window size.
constexpr const char* kFullscreenKey = "Fullscreen";
// Written by the settings dialog: the lowest scene resolution in percent (50..100) and
// whether the scene resolution follows the frame time (1) or stays at that percentage (0).
constexpr const char* kRenderScaleKey = "RenderScale";
constexpr const char* kDynamicResolutionKey = "DynamicResolution";
// 0/1, default 1: frames wait for the display's refresh (no tearing, no wasted frames).
constexpr const char* kVsyncKey = "Vsync";
// The settings are read again this often (seconds): the dialog may change them any time.
constexpr double kSettingsPeriod = 1.0;
// Where the player left the window, remembered like fullscreen: the size and position of the
// window when it is neither fullscreen nor maximised, and whether it was maximised. Stored
// once the window has held still this long (seconds; a drag sends many moves), and at exit.
constexpr const char* kWindowXKey = "WindowX";
constexpr const char* kWindowYKey = "WindowY";
constexpr const char* kWindowWidthKey = "WindowWidth";
constexpr const char* kWindowHeightKey = "WindowHeight";
constexpr const char* kWindowMaximizedKey = "WindowMaximized";
constexpr double kPlacementSettleSeconds = 0.5;

class DesktopPlatform : public Platform {
  public:
    explicit DesktopPlatform(std::function<ui::UiSystem*()> ui) : mUiSource(std::move(ui)) {}

    bool open(Application& app, std::string& error) override {
        mUi = mUiSource ? mUiSource() : nullptr;
        platform::WindowOptions opts;
        opts.width = app.options().windowWidth;
        opts.height = app.options().windowHeight;
        const AppOptions& o = app.options();
        opts.fullscreen =
            o.fullscreen || (!o.windowed && o.screenshot.empty() && prefs().getInt(kFullscreenKey) == 1);
        // Screenshots always open as asked, and leave nothing behind for the next run. In a
        // browser the page sizes the canvas: there is no place to remember.
#ifdef __EMSCRIPTEN__
        mRemember = false;
#else
        mRemember = o.screenshot.empty();
#endif
        if (mRemember && !o.windowSizeGiven) restorePlacement(opts);
        opts.vsync = mVsync = prefs().getInt(kVsyncKey, 1) == 1;
        if (auto icon = render::loadImage((app.generatedDir() / "sprites" / "app_icon.png").string()))
            opts.icon = std::move(*icon);
        mWindow = platform::Window::create(opts, &error);
        if (!mWindow) return false;
        mFullscreen = mWindow->isFullscreen();
        mMaximized = mWindow->isMaximized();
        // The settings dialog's switch; the choice is stored below when the window follows.
        os::setFullscreenHandler([this](bool on) {
            if (mWindow) mWindow->setFullscreen(on);
        });
        mRender = std::make_unique<RenderSystem>(app.world(), mUi, mWindow->textShaper(),
                                                 app.generatedDir() / "sprites", app.assetsDir() / "textures",
                                                 app.generatedDir() / "textures");
        return true; // the window logs its size, driver and renderer itself
    }

    bool processEvents(Application& app) override {
        input::InputState& input = input::global();
        platform::WindowEvents events = mWindow->pumpEvents(input);
        if (mWindow->isFullscreen() != mFullscreen) {
            mFullscreen = mWindow->isFullscreen();
            prefs().setInt(kFullscreenKey, mFullscreen ? 1 : 0);
        }
        if (mRemember) followPlacement(events);
        if (mUi) {
            mUi->setScreenSize(float(mWindow->width()), float(mWindow->height()));
            if (app.options().platformInput)
                for (const input::PointerEvent& e : input.pointerEvents())
                    mUi->handle(e);
        }
        return !events.quit && !mWindow->quitRequested();
    }

    bool render(Application&, const std::string& screenshot, std::string& error) override {
        followFrameTime(!screenshot.empty());
        mRender->build(mFrame, mWindow->width(), mWindow->height());
        mWindow->renderer().render(mFrame);
        const render::Camera& cam = mRender->lastCamera();
        sound::device().setListener(cam.position, cam.rotation * Vec3::forward());
        // The frame is read back before it is shown and written after, so the PNG's encoding
        // does not hold up the picture.
        std::optional<render::Image> shot;
        if (!screenshot.empty()) shot = mWindow->renderer().readPixels();
        mWindow->present();
        if (!mFirstShown) {
            mFirstShown = true;
            log::info("first frame drawn {:.0f} ms after the process started",
                      millisecondsSinceProcessStart());
        }
        if (screenshot.empty()) return true;
        if (!shot) {
            error = "could not be read back";
            return false;
        }
        if (!render::writePng(screenshot, *shot, render::PngSpeed::Fast)) {
            error = "could not be written";
            return false;
        }
        return true;
    }

    double seconds() override {
        return mWindow->seconds();
    }
    bool hasFocus() const override {
        return mWindow->hasFocus();
    }
    bool isVisible() const override {
        return mWindow->isVisible();
    }
    void waitForEvents(double seconds) override {
        mWindow->waitForEvents(seconds);
    }
    void close() override {
        if (mWindow && mPending) storePlacement();
        os::setFullscreenHandler(nullptr);
        mRender.reset();
        mWindow.reset();
    }

  private:
    // The size, position and maximised state the player left the window in.
    static void restorePlacement(platform::WindowOptions& opts) {
        int w = prefs().getInt(kWindowWidthKey, 0), h = prefs().getInt(kWindowHeightKey, 0);
        if (w >= 64 && h >= 64 && w <= 16384 && h <= 16384) {
            opts.width = w;
            opts.height = h;
        }
        if (prefs().hasKey(kWindowXKey) && prefs().hasKey(kWindowYKey))
            opts.position = std::pair{prefs().getInt(kWindowXKey), prefs().getInt(kWindowYKey)};
        opts.maximized = prefs().getInt(kWindowMaximizedKey, 0) == 1;
    }

    // Notes where the window went; the store is written once it has settled.
    void followPlacement(const platform::WindowEvents& events) {
        bool maximized = mWindow->isMaximized();
        if (maximized != mMaximized && !mFullscreen) {
            mMaximized = maximized;
            prefs().setInt(kWindowMaximizedKey, maximized ? 1 : 0);
        }
        if ((events.moved || events.resized) && !mFullscreen && !maximized && mWindow->isVisible()) {
            mPending = mWindow->bounds();
            mPendingSince = mWindow->seconds();
        }
        if (mPending && mWindow->seconds() - mPendingSince >= kPlacementSettleSeconds) storePlacement();
    }

    void storePlacement() {
        const platform::WindowBounds& b = *mPending;
        if (b.width >= 64 && b.height >= 64) {
            prefs().setInt(kWindowXKey, b.x);
            prefs().setInt(kWindowYKey, b.y);
            prefs().setInt(kWindowWidthKey, b.width);
            prefs().setInt(kWindowHeightKey, b.height);
        }
        mPending.reset();
    }

    // Feeds the time since the last frame to the dynamic resolution and hands its scale to
    // the renderer. Screenshots are drawn at the floor's scale with dynamic resolution off
    // and at full scale otherwise, so that they do not depend on the machine's speed.
    void followFrameTime(bool screenshot) {
        double now = mWindow->seconds();
        if (mSettingsRead < 0 || now - mSettingsRead >= kSettingsPeriod) {
            mSettingsRead = now;
            // Until the player sets it: a 70 % floor for dynamic resolution, full size when fixed.
            bool dynamic = prefs().getInt(kDynamicResolutionKey, 1) == 1;
            int percent = std::clamp(prefs().getInt(kRenderScaleKey, dynamic ? 70 : 100), 50, 100);
            mDynamic.configure(dynamic, float(percent) / 100.0f);
            bool vsync = prefs().getInt(kVsyncKey, 1) == 1;
            if (vsync != mVsync) {
                mVsync = vsync;
                mWindow->setVsync(vsync);
            }
            // The frame budget is the display's refresh (the window may have moved to another).
            int hz = mWindow->refreshRate();
            mDynamic.setBudget(hz > 0 ? 1.0 / hz : render::DynamicResolution::kDefaultBudget);
        }
        if (mLastFrame >= 0) mDynamic.update(now - mLastFrame);
        mLastFrame = now;
        float scale = mDynamic.scale();
        if (screenshot) scale = mDynamic.enabled() ? 1.0f : mDynamic.floor();
        if (scale != mWindow->renderer().sceneScale())
            log::debug("scene drawn at {:.0f} %", double(scale) * 100.0);
        mWindow->renderer().setSceneScale(scale);
    }

    std::function<ui::UiSystem*()> mUiSource;
    ui::UiSystem* mUi = nullptr;
    std::unique_ptr<platform::Window> mWindow;
    std::unique_ptr<RenderSystem> mRender;
    render::Frame mFrame;
    bool mFullscreen = false;
    bool mMaximized = false;
    bool mVsync = true;
    bool mRemember = true;
    std::optional<platform::WindowBounds> mPending; // moved or resized, not stored yet
    double mPendingSince = 0;
    bool mFirstShown = false;
    render::DynamicResolution mDynamic;
    double mSettingsRead = -1, mLastFrame = -1;
};

} // namespace

std::unique_ptr<Platform> createDesktopPlatform(std::function<ui::UiSystem*()> ui) {
    return std::make_unique<DesktopPlatform>(std::move(ui));
}

} // namespace engine
