// The desktop platform of the application: a window (SDL2 + OpenGL), input pumped into the
// game's input state and routed to the UI, each frame drawn from the world, screenshots.
#pragma once

#include <engine/app/app.h>

#include <functional>
#include <memory>

namespace engine {

namespace ui {
class UiSystem;
}

// The UI that `ui()` returns (asked for when the window opens; may be null) receives the
// window's pointer input and is drawn over the scene.
std::unique_ptr<Platform> createDesktopPlatform(std::function<ui::UiSystem*()> ui);

} // namespace engine
