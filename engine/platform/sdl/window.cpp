// The SDL window, its GL context, command-line window options and the event pump.
#include <engine/platform/sdl/detail/gl.h>

#include <engine/platform/sdl/detail/gl_renderer.h>
#include <engine/platform/sdl/detail/synthetic_events.h>
#include <engine/platform/sdl/platform.h>

#include <engine/core/log.h>

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>
#include <unordered_map>

namespace engine::platform {

using input::GamepadAxis;
using input::GamepadButton;
using input::Key;

// ---------------------------------------------------------------------------------------
// Options

std::optional<std::pair<int, int>> parseWindowSize(std::string_view text) {
    // The split is at the first x. from_chars takes no leading space or plus sign, and each half
    // must be used up to its end, so "1280x720x60", "1280 x720" and "1280x" all give nullopt.
    size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    auto number = [](std::string_view s) -> std::optional<int> {
        int v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc{} || end != s.data() + s.size() || v < 64 || v > 16384) return std::nullopt;
        return v;
    };
    auto w = number(text.substr(0, x)), h = number(text.substr(x + 1));
    if (!w || !h) return std::nullopt;
    return std::pair{*w, *h};
}

std::string parseWindowArgs(const std::vector<std::string>& args, WindowOptions& o,
                            std::vector<std::string>* rest) {
    // Arguments take effect as they are read: a later one overrides an earlier one, and when an
    // error is returned, the options before it have already been changed in `o`.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Accepts --flag=value or --flag value; the second form steps `i` past the value so that
        // the loop does not read it as an argument of its own. "--window=" with nothing after it,
        // or the flag as the last argument, gives nullopt, which both callers turn into an error.
        auto value = [&](std::string_view flag) -> std::optional<std::string> {
            if (a.size() > flag.size() + 1 && a.compare(0, flag.size(), flag) == 0 && a[flag.size()] == '=')
                return a.substr(flag.size() + 1);
            if (a == flag && i + 1 < args.size()) return args[++i];
            return std::nullopt;
        };
        // The match needs the whole name or the '=', as a bare prefix test would catch --windowed
        // too.
        if (a == "--window" || a.rfind("--window=", 0) == 0) {
            auto v = value("--window");
            auto size = v ? parseWindowSize(*v) : std::nullopt;
            if (!size) return "--window expects a size like 1280x720";
            o.width = size->first;
            o.height = size->second;
        } else if (a == "--msaa" || a.rfind("--msaa=", 0) == 0) {
            auto v = value("--msaa");
            int n = -1;
            if (v) std::from_chars(v->data(), v->data() + v->size(), n);
            if (n != 0 && n != 2 && n != 4 && n != 8) return "--msaa expects 0, 2, 4 or 8";
            o.msaaSamples = n;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--windowed") {
            o.fullscreen = false;
        } else if (a == "--vsync") {
            o.vsync = true;
        } else if (a == "--no-vsync") {
            o.vsync = false;
        } else if (a == "--offscreen") {
            o.videoDriver = "offscreen";
        } else if (rest) {
            rest->push_back(a);
        }
    }
    return {};
}

WindowBounds fitOnDisplays(WindowBounds w, const std::vector<WindowBounds>& displays) {
    if (displays.empty()) return w;
    auto overlap = [&w](const WindowBounds& d) {
        // Both lengths have to be positive: for a display that lies apart in both directions, two
        // negative lengths would multiply to a positive area. The long long keeps the product of
        // two large sides from overflowing.
        long long ox = std::min<long long>(w.x + w.width, d.x + d.width) - std::max(w.x, d.x);
        long long oy = std::min<long long>(w.y + w.height, d.y + d.height) - std::max(w.y, d.y);
        return ox > 0 && oy > 0 ? ox * oy : 0;
    };
    const WindowBounds* best = &displays.front();
    long long bestArea = 0;
    // A 1200x800 window at (1800, 100) over two 1920x1080 displays side by side overlaps the first
    // by 120x800 and the second by 1080x800. The second wins, and the clamp below moves x from
    // 1800 to 1920. The strict comparison keeps the earlier display on a tie.
    for (const WindowBounds& d : displays)
        if (long long a = overlap(d); a > bestArea) {
            bestArea = a;
            best = &d;
        }
    const WindowBounds& d = *best;
    WindowBounds out = w;
    // Size comes before position: once it is no larger than the display, the upper limits of the
    // position clamps below cannot fall under the lower ones, which std::clamp requires.
    out.width = std::clamp(w.width, 1, std::max(1, d.width));
    out.height = std::clamp(w.height, 1, std::max(1, d.height));
    if (bestArea == 0) { // on no display at all: centred on the first
        out.x = d.x + (d.width - out.width) / 2;
        out.y = d.y + (d.height - out.height) / 2;
    } else {
        out.x = std::clamp(w.x, d.x, d.x + d.width - out.width);
        out.y = std::clamp(w.y, d.y, d.y + d.height - out.height);
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Key and button maps

namespace {

// Scancodes name physical key positions, so the letters here do not follow the keyboard layout.
// The arithmetic for the three ranges needs Key to list A to Z, Num1 to Num9 and F1 to F12 without
// gaps and in this order. SDL puts 0 after 9, so it has its own case. pushKeyEvent() searches this
// mapping backwards.
Key keyFromScancode(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return Key(int(Key::A) + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return Key(int(Key::Num1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return Key(int(Key::F1) + (sc - SDL_SCANCODE_F1));
    switch (sc) {
    case SDL_SCANCODE_0:
        return Key::Num0;
    case SDL_SCANCODE_UP:
        return Key::Up;
    case SDL_SCANCODE_DOWN:
        return Key::Down;
    case SDL_SCANCODE_LEFT:
        return Key::Left;
    case SDL_SCANCODE_RIGHT:
        return Key::Right;
    case SDL_SCANCODE_SPACE:
        return Key::Space;
    case SDL_SCANCODE_RETURN:
        return Key::Return;
    case SDL_SCANCODE_KP_ENTER:
        return Key::KeypadEnter;
    case SDL_SCANCODE_ESCAPE:
        return Key::Escape;
    case SDL_SCANCODE_TAB:
        return Key::Tab;
    case SDL_SCANCODE_BACKSPACE:
        return Key::Backspace;
    case SDL_SCANCODE_LSHIFT:
        return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT:
        return Key::RightShift;
    case SDL_SCANCODE_LCTRL:
        return Key::LeftCtrl;
    case SDL_SCANCODE_RCTRL:
        return Key::RightCtrl;
    case SDL_SCANCODE_LALT:
        return Key::LeftAlt;
    case SDL_SCANCODE_RALT:
        return Key::RightAlt;
    case SDL_SCANCODE_PAUSE:
        return Key::Pause;
    case SDL_SCANCODE_AC_BACK:
        return Key::Escape; // the phone's back button
    default:
        return Key::Unknown;
    }
}

// Buttons without a counterpart here give nullopt, and pumpEvents() drops them.
// pushGamepadButtonEvent() runs the same table in reverse.
std::optional<GamepadButton> padButton(Uint8 b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
        return GamepadButton::A;
    case SDL_CONTROLLER_BUTTON_B:
        return GamepadButton::B;
    case SDL_CONTROLLER_BUTTON_X:
        return GamepadButton::X;
    case SDL_CONTROLLER_BUTTON_Y:
        return GamepadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK:
        return GamepadButton::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE:
        return GamepadButton::Guide;
    case SDL_CONTROLLER_BUTTON_START:
        return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return GamepadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return GamepadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return GamepadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return GamepadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return GamepadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return GamepadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return GamepadButton::DpadRight;
    default:
        return std::nullopt;
    }
}

std::optional<GamepadAxis> padAxis(Uint8 a) {
    switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX:
        return GamepadAxis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY:
        return GamepadAxis::LeftY;
    case SDL_CONTROLLER_AXIS_RIGHTX:
        return GamepadAxis::RightX;
    case SDL_CONTROLLER_AXIS_RIGHTY:
        return GamepadAxis::RightY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        return GamepadAxis::TriggerLeft;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
        return GamepadAxis::TriggerRight;
    default:
        return std::nullopt;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Window

struct Window::Impl {
    WindowOptions options;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<detail::GlRenderer> renderer;
    std::unique_ptr<render::TextShaper> text;
    bool quit = false;
    // focus and visible hold the last state seen, so pumpEvents() can tell a real change from a
    // repeated event.
    bool focus = true;
    bool visible = true;
    bool icon = false;
    bool fullscreen = false;
    bool ownsVideo = false;
    bool ownsPads = false;
    // Drawable size as of the last updateSize(). width(), height(), toPixels() and the finger
    // events read it, so code that changes the window's size has to call updateSize() afterwards.
    int drawW = 0, drawH = 0;
    Uint64 startTicks = 0;
    std::unordered_map<SDL_JoystickID, SDL_GameController*> pads;
    std::unordered_map<SDL_FingerID, int> fingers; // SDL finger -> pointer id
    int nextFinger = 1;

    // Runs as well when create() gives up midway, so handles and flags are tested and just what
    // was reached is undone. The renderer goes while the GL context it was built on still exists,
    // then the context before its window, and the subsystems last.
    ~Impl() {
        renderer.reset();
        text.reset();
        for (auto& [id, pad] : pads)
            SDL_GameControllerClose(pad);
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (ownsPads) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        if (ownsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void updateSize() {
        SDL_GL_GetDrawableSize(window, &drawW, &drawH);
        if (renderer) renderer->setTargetSize(drawW, drawH);
    }

    // Window coordinates to drawable pixels (they differ on high-DPI screens).
    Vec2 toPixels(float x, float y) const {
        // With a window 1280 wide and a drawable 2560 wide, x = 100 becomes 200. A window size of
        // 0 gives a scale of 1 instead of a division by zero.
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        float sx = ww > 0 ? float(drawW) / float(ww) : 1, sy = wh > 0 ? float(drawH) / float(wh) : 1;
        return {x * sx, y * sy};
    }
};

namespace {
std::vector<WindowBounds> usableDisplays() {
    std::vector<WindowBounds> out;
    // On an SDL error the count is negative and the list stays empty, which fitOnDisplays()
    // answers by leaving the place as it is. A display whose bounds cannot be read is left out, so
    // positions in the list need not be SDL display indices.
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r{};
        if (SDL_GetDisplayUsableBounds(i, &r) == 0) out.push_back({r.x, r.y, r.w, r.h});
    }
    return out;
}
} // namespace

// The steps depend on one another: hints are set before video starts, GL attributes before the
// window is created, the context is made current before the renderer is built, and the size is
// read once there is a renderer to receive it. Trouble with gamepads, the icon, multisampling or
// vsync is logged and passed over; other failures end in fail(), and the destructor of `impl`
// releases what had been started.
std::unique_ptr<Window> Window::create(const WindowOptions& options, std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<Window> {
        log::error("window: {}", why);
        if (error) *error = why;
        return nullptr;
    };
    auto impl = std::make_unique<Impl>();
    impl->options = options;

    if (!options.videoDriver.empty()) {
        // Override priority beats an SDL_VIDEODRIVER set in the environment, so an explicit option
        // wins. The fallback below uses normal priority, which is enough as it runs when that
        // variable is not set.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, options.videoDriver.c_str(), SDL_HINT_OVERRIDE);
    }
#ifndef __EMSCRIPTEN__ // a browser page is its display
    else if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        log::info("window: no display found; rendering offscreen");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
#endif
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Stops SDL from making touch events out of mouse events, which pumpEvents() would deliver as
    // a second pointer next to the mouse. The opposite case, mouse events made from touches, is
    // filtered there by SDL_TOUCH_MOUSEID.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail(std::string("cannot start SDL video: ") + SDL_GetError());
    impl->ownsVideo = true;
    impl->ownsPads = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!impl->ownsPads) log::info("window: no gamepad support: {}", SDL_GetError());

#ifdef __EMSCRIPTEN__
    // WebGL 2. The canvas keeps CSS pixels (no high-DPI backing store): a phone's two or three
    // device pixels to the CSS pixel would multiply the fill rate for little gain.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    const Uint32 highDpi = 0;
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    const Uint32 highDpi = SDL_WINDOW_ALLOW_HIGHDPI;
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, options.msaaSamples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, options.msaaSamples);

    Uint32 flags = SDL_WINDOW_OPENGL | highDpi;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (options.maximized) flags |= SDL_WINDOW_MAXIMIZED;
    // The centred constants are SDL's markers, not coordinates, so they go to SDL_CreateWindow
    // untouched; just a remembered position passes through fitOnDisplays().
    WindowBounds place{int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED), std::max(options.width, 64),
                       std::max(options.height, 64)};
    if (options.position) {
        // A remembered place, on the displays there are now.
        place = fitOnDisplays({options.position->first, options.position->second, place.width, place.height},
                              usableDisplays());
    }
    // The GL attributes in force at the time of the call apply, so the same lambda serves the
    // second try once multisampling has been cleared.
    auto open = [&] {
        return SDL_CreateWindow(options.title.c_str(), place.x, place.y, place.width, place.height, flags);
    };
    impl->window = open();
    if (!impl->window && options.msaaSamples > 0) {
        log::warn("window: no {}x multisampling here ({}); trying without", options.msaaSamples,
                  SDL_GetError());
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        impl->window = open();
    }
    if (!impl->window) return fail(std::string("cannot open a window: ") + SDL_GetError());
    if (!options.icon.empty()) {
        // SDL copies the pixels: the surface only borrows them for the call.
        const render::Image& icon = options.icon;
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon.pixels.data()), icon.width,
                                               icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
        if (surface) {
            SDL_SetWindowIcon(impl->window, surface);
            SDL_FreeSurface(surface);
            impl->icon = true;
        } else {
            log::warn("window: the icon cannot be used: {}", SDL_GetError());
        }
    }
    impl->fullscreen = options.fullscreen;
    impl->context = SDL_GL_CreateContext(impl->window);
    if (!impl->context)
        return fail(std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError());
    SDL_GL_MakeCurrent(impl->window, impl->context);
#ifndef __EMSCRIPTEN__ // a page's frames are the browser's animation frames: always in step
    if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync)
        log::info("window: vsync is not available: {}", SDL_GetError());
#endif

    std::string why;
    impl->renderer = detail::GlRenderer::create(&why);
    if (!impl->renderer) return fail("renderer: " + why);
    impl->updateSize();
    impl->text = createTextShaper();
    impl->startTicks = SDL_GetPerformanceCounter();
    auto window = std::unique_ptr<Window>(new Window(std::move(impl)));
    int hz = window->refreshRate();
    log::info("window: {}x{} on '{}' ({}), OpenGL '{}'", window->width(), window->height(),
              SDL_GetCurrentVideoDriver(), hz > 0 ? std::to_string(hz) + " Hz" : "refresh rate unknown",
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return window;
}

Window::Window(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}
Window::~Window() = default;

// beginFrame() comes before the queue is drained and the fullscreen check after it, so the events
// belong to the new input frame. Focus, visibility and quit are kept in Impl as well as reported
// in the result, which covers this call alone.
WindowEvents Window::pumpEvents(input::InputState& in) {
    Impl& s = *mImpl;
    WindowEvents out;
    in.beginFrame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            s.quit = out.quit = true;
            break;
        case SDL_KEYDOWN:
            if (!e.key.repeat) in.keyDown(keyFromScancode(e.key.keysym.scancode));
            break;
        case SDL_KEYUP:
            in.keyUp(keyFromScancode(e.key.keysym.scancode));
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                in.pointerDown(input::kMousePointerId, s.toPixels(float(e.button.x), float(e.button.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                in.pointerUp(input::kMousePointerId, s.toPixels(float(e.button.x), float(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                in.pointerMove(input::kMousePointerId, s.toPixels(float(e.motion.x), float(e.motion.y)));
            break;
        case SDL_FINGERDOWN: {
            // A new touch gets the next number from 1 to 1000000, then from 1 again, because the
            // input code takes an int where SDL has a 64-bit finger id. Motion and release look
            // the number up and are ignored for a finger whose press was not seen.
            int id = s.nextFinger++;
            if (s.nextFinger > 1000000) s.nextFinger = 1;
            s.fingers[e.tfinger.fingerId] = id;
            // Finger positions come as fractions of the window, so they are scaled by the drawable
            // size directly, without toPixels(): 0.25 across a 1280 pixel drawable is 320.
            in.pointerDown(id, {e.tfinger.x * float(s.drawW), e.tfinger.y * float(s.drawH)}, true);
            break;
        }
        case SDL_FINGERMOTION: {
            auto it = s.fingers.find(e.tfinger.fingerId);
            if (it != s.fingers.end())
                in.pointerMove(it->second, {e.tfinger.x * float(s.drawW), e.tfinger.y * float(s.drawH)});
            break;
        }
        case SDL_FINGERUP: {
            auto it = s.fingers.find(e.tfinger.fingerId);
            if (it != s.fingers.end()) {
                in.pointerUp(it->second, {e.tfinger.x * float(s.drawW), e.tfinger.y * float(s.drawH)});
                s.fingers.erase(it);
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_IsGameController(e.cdevice.which)) {
                if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                    // The added event carries a device index, the removal event an instance id.
                    // The pad is stored under its instance id so that the removal can find it.
                    s.pads[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
                    log::info("input: gamepad '{}' connected", SDL_GameControllerName(pad));
                }
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = s.pads.find(e.cdevice.which);
            if (it != s.pads.end()) {
                SDL_GameControllerClose(it->second);
                s.pads.erase(it);
                // Pad input goes to InputState without a pad id, so several pads act as one, and
                // removing one reports a disconnection even if another stays.
                in.gamepadDisconnected();
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (auto b = padButton(e.cbutton.button))
                in.gamepadButton(*b, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (auto a = padAxis(e.caxis.axis)) {
                // The axis runs from -32768 to 32767, so each side has its own divisor and both
                // ends reach exactly 1 in size; -16384 gives -0.5.
                float v = float(e.caxis.value) / (e.caxis.value < 0 ? 32768.0f : 32767.0f);
                in.gamepadAxis(*a, v);
            }
            break;
        case SDL_SENSORUPDATE: {
            SDL_Sensor* sensor = SDL_SensorFromInstanceID(e.sensor.which);
            // SDL gives acceleration in metres per second squared, so the division turns the first
            // axis into units of g: about 4.9 becomes 0.5.
            if (sensor && SDL_SensorGetType(sensor) == SDL_SENSOR_ACCEL)
                in.setTilt(e.sensor.data[0] / SDL_STANDARD_GRAVITY);
            break;
        }
        case SDL_APP_WILLENTERBACKGROUND:
            // Going into the background counts as losing the focus. If a FOCUS_LOST comes as well,
            // the test of s.focus keeps the loss from being reported twice.
            if (s.focus) {
                s.focus = false;
                out.focusLost = true;
                in.releaseAll();
            }
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST:
                if (s.focus) {
                    s.focus = false;
                    out.focusLost = true;
                    // A key released while another window has the focus sends no key-up here, so
                    // without this it would stay held.
                    in.releaseAll();
                }
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                if (!s.focus) {
                    s.focus = true;
                    out.focusGained = true;
                }
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED:
                // SDL can send both of these events for one resize; the second update just passes
                // on the same size.
                s.updateSize();
                out.resized = true;
                break;
            case SDL_WINDOWEVENT_MOVED:
                out.moved = true;
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
                if (s.visible) {
                    s.visible = false;
                    out.hidden = true;
                }
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_EXPOSED:
                if (!s.visible) {
                    s.visible = true;
                    out.shown = true;
                }
                break;
            case SDL_WINDOWEVENT_CLOSE:
                s.quit = out.quit = true;
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    // The switch happens once the queue is empty, so events it causes are read by the next call.
    // setFullscreen() refreshes the drawable size itself and does not wait for them.
    if (s.options.fullscreenKey && in.pressed(input::Action::FullscreenToggle)) toggleFullscreen();
    return out;
}

bool Window::quitRequested() const {
    return mImpl->quit;
}
void Window::requestQuit() {
    mImpl->quit = true;
}
void Window::clearQuitRequest() {
    mImpl->quit = false;
}
bool Window::hasFocus() const {
    return mImpl->focus;
}
bool Window::isVisible() const {
    return mImpl->visible;
}
bool Window::isMaximized() const {
    return (SDL_GetWindowFlags(mImpl->window) & SDL_WINDOW_MAXIMIZED) != 0;
}
bool Window::hasIcon() const {
    return mImpl->icon;
}

WindowBounds Window::bounds() const {
    WindowBounds b;
    SDL_GetWindowPosition(mImpl->window, &b.x, &b.y);
    SDL_GetWindowSize(mImpl->window, &b.width, &b.height);
    return b;
}

void Window::setBounds(const WindowBounds& b) {
    // The place is used as given, so a remembered one should go through fitOnDisplays() first. The
    // drawable size is refreshed at once, without waiting for the resize event to be pumped.
    SDL_SetWindowPosition(mImpl->window, b.x, b.y);
    SDL_SetWindowSize(mImpl->window, std::max(b.width, 64), std::max(b.height, 64));
    mImpl->updateSize();
}

std::vector<WindowBounds> Window::displays() const {
    return usableDisplays();
}

void Window::waitForEvents(double seconds) {
    // With a null event, SDL leaves what arrives in the queue. The wait is in whole milliseconds
    // and at least 1: 0.0005 s truncates to 0 and is raised to 1, as are zero and negative times.
    SDL_WaitEventTimeout(nullptr, std::max(1, int(seconds * 1000.0)));
}

void Window::setFullscreen(bool fullscreen) {
    if (fullscreen == mImpl->fullscreen) return;
    // mImpl->fullscreen changes only after SDL has agreed, so after a failure isFullscreen() still
    // tells the old state and the call can be repeated.
    if (SDL_SetWindowFullscreen(mImpl->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log::warn("window: cannot switch fullscreen: {}", SDL_GetError());
        return;
    }
    mImpl->fullscreen = fullscreen;
    mImpl->updateSize();
}

bool Window::isFullscreen() const {
    return mImpl->fullscreen;
}

void Window::setVsync(bool on) {
#ifdef __EMSCRIPTEN__
    // SDL would run the page's frames from timers instead, as fast as they go, out of step
    // with the display and on in a hidden tab.
    (void)on;
#else
    if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0) log::info("window: cannot change vsync: {}", SDL_GetError());
#endif
}

int Window::width() const {
    return mImpl->drawW;
}
int Window::height() const {
    return mImpl->drawH;
}
render::Renderer& Window::renderer() {
    return *mImpl->renderer;
}
render::TextShaper& Window::textShaper() {
    return *mImpl->text;
}

void Window::present() {
    // The swap comes before the upkeep, so strings are dropped once the frame that used them has
    // been handed over. One present() is one frame to the text cache: while nothing is presented,
    // its strings do not age.
    SDL_GL_SwapWindow(mImpl->window);
    mImpl->text->endFrame();
}

bool Window::saveScreenshot(const std::string& path) {
    auto img = mImpl->renderer->readPixels();
    if (!img) {
        log::error("screenshot '{}': cannot read the frame back", path);
        return false;
    }
    return render::writePng(path, *img);
}

int Window::refreshRate() const {
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(mImpl->window);
    // A display that cannot be found, a failed query and a mode whose rate SDL gives as 0 all come
    // out as 0.
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return std::max(mode.refresh_rate, 0);
}

double Window::seconds() const {
    // The counters are subtracted as integers before the conversion, so a large starting value
    // costs no precision.
    return double(SDL_GetPerformanceCounter() - mImpl->startTicks) / double(SDL_GetPerformanceFrequency());
}

std::string Window::videoDriver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

std::string Window::glRendererName() const {
    const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return r ? r : "";
}

// ---------------------------------------------------------------------------------------
// Synthetic events

namespace detail {

namespace {

// Puts a made-up event in SDL's own queue, which copies it, so pumpEvents() handles it by the same
// path as a real one. The window's state does not change until then.
void push(SDL_Event& e) {
    e.common.timestamp = SDL_GetTicks();
    SDL_PushEvent(&e);
}

} // namespace

void pushKeyEvent(input::Key key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Inverts keyFromScancode() by taking the first match from 0 up, so Escape gives the
    // keyboard's key and not the back button, which has a higher code. A key that no scancode maps
    // to leaves 0, SDL's unknown code.
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
        if (keyFromScancode(SDL_Scancode(sc)) == key) {
            e.key.keysym.scancode = SDL_Scancode(sc);
            break;
        }
    push(e);
}

void pushMouseButtonEvent(Vec2 p, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Window coordinates, cut to whole units. pumpEvents() scales them to drawable pixels, so on a
    // high-DPI screen the input sees a larger position than `p`. `which` stays 0 and not
    // SDL_TOUCH_MOUSEID, so the event passes the touch filter.
    e.button.x = int(p.x);
    e.button.y = int(p.y);
    push(e);
}

void pushMouseMotionEvent(Vec2 p) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = int(p.x);
    e.motion.y = int(p.y);
    push(e);
}

void pushFingerEvent(int64_t finger, Vec2 n, FingerPhase phase) {
    SDL_Event e{};
    e.type = phase == FingerPhase::Down   ? SDL_FINGERDOWN
             : phase == FingerPhase::Move ? SDL_FINGERMOTION
                                          : SDL_FINGERUP;
    e.tfinger.fingerId = finger;
    // `n` is a fraction of the window, 0 to 1, as SDL reports touches. Moves and releases need the
    // `finger` of an earlier press, or pumpEvents() ignores them.
    e.tfinger.x = n.x;
    e.tfinger.y = n.y;
    push(e);
}

void pushGamepadButtonEvent(input::GamepadButton button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    // The button has to be one that padButton() returns: without a match the code would stay 0,
    // which SDL uses for A.
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        if (padButton(Uint8(b)) == button) e.cbutton.button = Uint8(b);
    push(e);
}

void pushGamepadAxisEvent(input::GamepadAxis axis, float value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
        if (padAxis(Uint8(a)) == axis) e.caxis.axis = Uint8(a);
    // The reverse of the scaling in pumpEvents(), clamped first so that the result fits 16 bits.
    // -1 becomes -32768 exactly; 0.5 becomes 16383 after truncation and reads back as just under
    // 0.5.
    e.caxis.value = Sint16(std::clamp(value, -1.0f, 1.0f) * (value < 0 ? 32768.0f : 32767.0f));
    push(e);
}

void pushFocusEvent(bool gained) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    // The window's real focus is untouched; this drives the flag in pumpEvents(), which ignores a
    // gain while the focus is already held and a loss while it is not.
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    push(e);
}

void pushMinimizeEvent(bool restored) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    // The window itself stays as it is; pumpEvents() reports hidden or shown if its visible flag
    // changes.
    e.window.event = restored ? SDL_WINDOWEVENT_RESTORED : SDL_WINDOWEVENT_MINIMIZED;
    push(e);
}

void pushQuitEvent() {
    SDL_Event e{};
    // Once pumped, the quit flag stays set until clearQuitRequest().
    e.type = SDL_QUIT;
    push(e);
}

} // namespace detail

} // namespace engine::platform
