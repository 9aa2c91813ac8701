// The desktop back-end: a window with an OpenGL 3.3 core context, the event pump that feeds
// engine/input, the GL renderer behind render::Renderer and the SDL_ttf text shaper.
//
// This header pulls in no SDL or GL headers; they stay inside this folder's sources.
//
//   engine::platform::WindowOptions opts;               // 1280x720, vsync, resizable
//   auto window = engine::platform::Window::create(opts, &error);
//   while (!window->quitRequested()) {
//       window->pumpEvents(input);                      // starts the input frame
//       window->renderer().render(frame);
//       window->present();                              // swap; text cache upkeep
//   }
//
// Headless machines: with no DISPLAY or WAYLAND_DISPLAY and no SDL_VIDEODRIVER set, the
// window falls back to SDL's "offscreen" driver (a real GL context over EGL, no X server).
// One window per process (its GL context stays current); main thread only.
#pragma once

#include <engine/input/input.h>
#include <engine/render/render.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::platform {

// Where a window sits on the desktop: screen coordinates of its top-left corner, and its
// size in window units (pixels except on high-DPI screens).
struct WindowBounds {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WindowBounds&) const = default;
};

// A remembered place for a window, made to fit the displays there are now (a monitor may have
// gone, or shrunk): at most each display's size, and moved onto the display it overlaps most
// (the first one when it overlaps none). `displays` are the displays' usable bounds; with
// none, `wanted` comes back as it is.
WindowBounds fitOnDisplays(WindowBounds wanted, const std::vector<WindowBounds>& displays);

struct WindowOptions {
    std::string title = "Aerolane";
    int width = 1280; // pixels; the drawable may differ on high-DPI screens
    int height = 720;
    // Where the window opens (screen coordinates, fitted onto the displays); none: centred.
    std::optional<std::pair<int, int>> position;
    bool maximized = false;
    bool fullscreen = false; // desktop-sized borderless fullscreen
    bool vsync = true;
    bool resizable = true;
    int msaaSamples = 0;       // 0 off; 4 costs about 4x fill rate on software renderers
    std::string videoDriver;   // "" lets SDL (or the headless fallback) choose; "offscreen", "x11"
    bool fullscreenKey = true; // the FullscreenToggle action (F11) toggles fullscreen in pumpEvents
    render::Image icon;        // the window's icon (RGBA); empty: the system's default
};

// "1280x720" -> {1280, 720}; nullopt for anything else (sizes 64..16384).
std::optional<std::pair<int, int>> parseWindowSize(std::string_view text);
// Takes the window options out of a command line: --window WxH (or --window=WxH),
// --fullscreen, --windowed, --vsync, --no-vsync, --msaa N, --offscreen. Other arguments are
// appended to `rest` in order. Returns an empty string, or the error for a malformed value.
std::string parseWindowArgs(const std::vector<std::string>& args, WindowOptions& options,
                            std::vector<std::string>* rest = nullptr);

// What happened to the window during one pumpEvents.
struct WindowEvents {
    bool quit = false;      // the user closed the window (or the system asked to quit)
    bool focusLost = false; // the game pauses; held input has been released
    bool focusGained = false;
    bool resized = false;
    bool moved = false;
    bool hidden = false; // minimised or hidden: nothing needs drawing until `shown`
    bool shown = false;
};

// Font files for the text shaper; defaults are Debian's DejaVu and Noto packages.
struct FontPaths {
    std::string latin = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string latinBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    std::string arabic = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";
    std::string arabicBold = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Bold.ttf";
    std::string cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"; // face 0 Japanese, 2 Chinese
    std::string cjkBold = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";
};

// Text shaping and rasterising with SDL_ttf (HarfBuzz) and FriBidi: Latin with DejaVu, Arabic
// joined right to left with bidirectional runs (digits and Latin stay left to right), Chinese
// and Japanese from the CJK collection; the font is chosen per character run. Missing fonts
// are logged once and fall back to Latin (or to size estimates when no font opens at all).
// Needs no window. The cache keeps up to about 16 MB of rasterised strings.
std::unique_ptr<render::TextShaper> createTextShaper(const FontPaths& fonts = {});

class Window {
  public:
    // Opens the window and its GL context and builds the renderer; nullptr (with the reason
    // logged and put in `error`) when there is no display, no GL 3.3 or a shader fails.
    static std::unique_ptr<Window> create(const WindowOptions& options, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Starts the input frame (input.beginFrame()) and delivers every pending event: keys,
    // gamepads (opened as they are plugged in), mouse and touches (window pixels), tilt.
    WindowEvents pumpEvents(input::InputState& input);
    bool quitRequested() const;
    // Asks the loop to end, as closing the window does.
    void requestQuit();
    // Withdraws a quit request (a "really quit?" answered no; a test reusing the window).
    void clearQuitRequest();
    bool hasFocus() const;
    // False while minimised or hidden: drawing would be wasted.
    bool isVisible() const;
    bool isMaximized() const;
    // Where the window is now (see WindowBounds), and a move or resize to `bounds`.
    WindowBounds bounds() const;
    void setBounds(const WindowBounds& bounds);
    // The usable bounds of every display (the desktop less panels and docks).
    std::vector<WindowBounds> displays() const;
    // Sleeps until an event is pending or `seconds` pass; the events stay for pumpEvents.
    void waitForEvents(double seconds);
    // Whether the window was given an icon (WindowOptions::icon).
    bool hasIcon() const;

    void setFullscreen(bool fullscreen);
    bool isFullscreen() const;
    void toggleFullscreen() { setFullscreen(!isFullscreen()); }
    // Frames wait for the display's refresh (on) or not; in a browser they always do.
    void setVsync(bool on);

    // Drawable size in pixels; UI coordinates use these.
    int width() const;
    int height() const;

    render::Renderer& renderer();
    render::TextShaper& textShaper();
    // Shows the rendered frame and lets the text cache forget stale strings.
    void present();
    // Writes what the last render() drew (call it before present()) as a PNG.
    bool saveScreenshot(const std::string& path);

    // The refresh rate of the display the window is on (Hz); 0 when the system does not say.
    int refreshRate() const;

    // Seconds since the window opened, from a monotonic clock.
    double seconds() const;
    std::string videoDriver() const;
    std::string glRendererName() const;

    struct Impl;

  private:
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> mImpl;
};

} // namespace engine::platform
