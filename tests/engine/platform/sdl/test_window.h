// The one offscreen window the platform tests share (creating GL contexts is the slow part,
// and the back-end keeps one context current per process). Null when no GL is available.
#pragma once

#include <engine/platform/sdl/platform.h>

#include <memory>

inline engine::platform::Window* testWindow() {
    static std::unique_ptr<engine::platform::Window> w = [] {
        engine::platform::WindowOptions o;
        o.width = 320;
        o.height = 240;
        o.vsync = false;
        o.videoDriver = "offscreen";
        return engine::platform::Window::create(o);
    }();
    return w.get();
}
