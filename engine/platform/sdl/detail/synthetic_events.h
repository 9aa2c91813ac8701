// Events queued as SDL itself would deliver them, so tests can drive Window::pumpEvents
// through the same translation as real devices. Positions are in window coordinates;
// finger positions are normalised 0..1 as touch screens report them.
#pragma once

#include <engine/input/input.h>

#include <cstdint>

namespace engine::platform::detail {

void pushKeyEvent(input::Key key, bool down);
void pushMouseButtonEvent(Vec2 position, bool down);
void pushMouseMotionEvent(Vec2 position);
enum class FingerPhase { Down, Move, Up };
void pushFingerEvent(int64_t finger, Vec2 normalised, FingerPhase phase);
void pushGamepadButtonEvent(input::GamepadButton button, bool down);
// Sticks -1..1, triggers 0..1, scaled to SDL's integer range.
void pushGamepadAxisEvent(input::GamepadAxis axis, float value);
void pushFocusEvent(bool gained);
// The window minimised (false) or restored (true).
void pushMinimizeEvent(bool restored);
void pushQuitEvent();

} // namespace engine::platform::detail
