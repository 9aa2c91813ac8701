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
// The settings are read again this often (seconds): the dialog may change them any time.
constexpr double kSettingsPeriod = 1.0;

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
        mWindow = platform::Window::create(opts, &error);
        if (!mWindow) return false;
        mFullscreen = mWindow->isFullscreen();
        // The settings dialog's switch; the choice is stored below when the window follows.
        os::setFullscreenHandler([this](bool on) {
            if (mWindow) mWindow->setFullscreen(on);
        });
        mRender = std::make_unique<RenderSystem>(app.world(), mUi, mWindow->textShaper(),
                                                 app.generatedDir() / "sprites", app.assetsDir() / "textures",
                                                 app.generatedDir() / "textures");
        return true; // the window logs its size, driver and renderer itself
    }

    bool processEvents(Application&) override {
        input::InputState& input = input::global();
        platform::WindowEvents events = mWindow->pumpEvents(input);
        if (mWindow->isFullscreen() != mFullscreen) {
            mFullscreen = mWindow->isFullscreen();
            prefs().setInt(kFullscreenKey, mFullscreen ? 1 : 0);
        }
        if (mUi) {
            mUi->setScreenSize(float(mWindow->width()), float(mWindow->height()));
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

    double seconds() override { return mWindow->seconds(); }
    bool hasFocus() const override { return mWindow->hasFocus(); }
    void close() override {
        os::setFullscreenHandler(nullptr);
        mRender.reset();
        mWindow.reset();
    }

  private:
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
    bool mFirstShown = false;
    render::DynamicResolution mDynamic;
    double mSettingsRead = -1, mLastFrame = -1;
};

} // namespace

std::unique_ptr<Platform> createDesktopPlatform(std::function<ui::UiSystem*()> ui) {
    return std::make_unique<DesktopPlatform>(std::move(ui));
}

} // namespace engine
