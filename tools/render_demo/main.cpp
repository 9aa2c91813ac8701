// render_demo: opens a window (or renders offscreen) and shows the sample sky scene.
//
//   render_demo [--window WxH] [--fullscreen] [--no-vsync] [--msaa N] [--offscreen]
//               [--frames N] [--screenshot FILE] [--view chase|high|cars]
//
// With --screenshot the scene advances a fixed 1/60 s per frame, so the picture is the same
// on every machine; after N frames (default 3) it is written and the program exits.
// Arrows or A/D swing the camera, W/S move it along the track; tapping the button toggles it.
#include "demo_scene.h"

#include <engine/core/log.h>
#include <engine/platform/sdl/platform.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

using namespace engine;

namespace {

int usage(const std::string& problem) {
    std::fprintf(stderr,
                 "render_demo: %s\nusage: render_demo [--window WxH] [--fullscreen] [--no-vsync] [--msaa N]"
                 " [--offscreen] [--frames N] [--screenshot FILE] [--view chase|high|cars]\n",
                 problem.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc), rest;
    platform::WindowOptions options;
    options.title = "Aerolane render demo";
    std::string error = platform::parseWindowArgs(args, options, &rest);
    if (!error.empty()) return usage(error);
    std::string screenshot;
    int frames = -1;
    demo::DemoInput state;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == "--screenshot" && i + 1 < rest.size()) {
            screenshot = rest[++i];
        } else if (rest[i] == "--frames" && i + 1 < rest.size()) {
            const std::string& v = rest[++i];
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), frames);
            if (ec != std::errc{} || end != v.data() + v.size() || frames < 1)
                return usage("--frames expects a count of 1 or more");
        } else if (rest[i] == "--view" && i + 1 < rest.size()) {
            const std::string& v = rest[++i];
            state.view = v == "chase" ? 0 : v == "high" ? 1 : v == "cars" ? 2 : -1;
            if (state.view < 0) return usage("--view expects chase, high or cars");
        } else {
            return usage("unknown argument '" + rest[i] + "'");
        }
    }
    if (!screenshot.empty() && frames < 0) frames = 3;

    auto window = platform::Window::create(options, &error);
    if (!window) return 1;
    input::InputState in;
    demo::DemoScene scene;
    render::Frame frame;
    bool fixedStep = !screenshot.empty();
    double last = window->seconds(), fpsClock = last;
    float t = 0;
    int frameCount = 0, fpsFrames = 0;
    while (!window->quitRequested()) {
        window->pumpEvents(in);
        if (in.pressed(input::Action::Back)) window->requestQuit();
        double now = window->seconds();
        float dt = fixedStep ? 1.0f / 60 : float(std::min(now - last, 0.1));
        last = now;
        t += dt;
        state.orbit = std::clamp(state.orbit + in.steer() * dt, -1.0f, 1.0f);
        state.advance = std::clamp(state.advance + (in.throttle() - in.brake()) * dt * 40, -10.0f, 300.0f);
        for (const input::Tap& tap : in.taps())
            if (scene.buttonRect().contains(tap.position)) state.paused = !state.paused;

        scene.fill(frame, t, state, window->textShaper(), window->width(), window->height());
        window->renderer().render(frame);
        ++frameCount;
        if (frames > 0 && frameCount >= frames) {
            if (!screenshot.empty() && !window->saveScreenshot(screenshot)) return 1;
            const render::RenderStats& s = window->renderer().stats();
            log::info("render_demo: {} frames, {} items ({} drawn), {} draw calls, {} triangles", frameCount,
                      s.items, s.itemsDrawn, s.drawCalls, s.triangles);
            window->present();
            break;
        }
        window->present();
        if (++fpsFrames == 120) {
            log::info("render_demo: {:.1f} fps", fpsFrames / (now - fpsClock));
            fpsClock = now;
            fpsFrames = 0;
        }
    }
    return 0;
}
