/*
 * Moves the editor's camera by keys and pointer drags, in a free-flying mode and a top-down one.
 * Position, angles and mode live in the shared editor session, and apply copies them to the
 * transform, so code that changes the session values shows up at the next apply. Each update
 * handles drags first, then keys, then applies; the two framing methods place the camera and apply
 * at once.
 */
#include "editor/EditorCamera.h"

#include "editor/EditorSession.h"

#include <engine/input/global.h>
#include <engine/ui/ui.h>

#include <algorithm>
#include <cmath>

using engine::Vec3;
using engine::input::Key;

void EditorCamera::apply() {
    editor::Session& s = editor::session();
    // Top-down overrides the pitch without touching the stored angle, so leaving that mode brings
    // the earlier tilt back.
    float pitch = s.topDown ? 89.9f : s.cameraAngles.x;
    transform().setPositionAndRotation(s.cameraPosition, engine::Quat::euler(pitch, s.cameraAngles.y, 0));
}

void EditorCamera::frame(Vec3 target, float heading, float distance) {
    editor::Session& s = editor::session();
    float h = heading * engine::kDegToRad;
    // Heading 0 looks along +z, so the camera backs off along -z. With distance 10 and the target
    // at the origin it sits at (0, 5.5, -10); the slope down to the target is about 28.8 degrees,
    // which the fixed pitch of 28 nearly matches.
    Vec3 back{-std::sin(h), 0, -std::cos(h)};
    s.cameraPosition = target + back * distance + Vec3{0, distance * 0.55f, 0};
    s.cameraAngles = {28, heading};
    s.cameraPlaced = true;
    apply();
}

void EditorCamera::frameFromAbove(Vec3 lo, Vec3 hi) {
    editor::Session& s = editor::session();
    Vec3 mid = (lo + hi) * 0.5f;
    // The 60-unit minimum keeps a tiny or empty box from pulling the camera down onto it. A box
    // 100 by 40 gives 100, so the camera goes 110 above its top.
    float extent = std::max({hi.x - lo.x, hi.z - lo.z, 60.0f});
    s.cameraPosition = {mid.x, hi.y + extent * 1.1f, mid.z};
    s.cameraAngles.y = 0;
    apply();
}

void EditorCamera::drag() {
    editor::Session& s = editor::session();
    for (const engine::input::PointerEvent& e : engine::input::global().pointerEvents()) {
        // A negative mDragging means no drag. The first pointer down owns the drag until its own
        // Up or Cancel, and others are ignored meanwhile. Panels are tested only at the press, so
        // a drag may continue across one.
        if (e.phase == engine::input::PointerPhase::Down && mDragging < 0) {
            engine::ui::UiSystem* ui = engine::ui::UiSystem::current();
            if (ui && ui->hitTest(e.position)) continue; // a panel's
            mDragging = e.id;
            mLast = e.position;
        } else if (e.id == mDragging && e.phase == engine::input::PointerPhase::Move) {
            engine::Vec2 d = e.position - mLast;
            mLast = e.position;
            if (s.topDown) {
                float yaw = s.cameraAngles.y * engine::kDegToRad;
                Vec3 ahead{std::sin(yaw), 0, std::cos(yaw)}, right{std::cos(yaw), 0, -std::sin(yaw)};
                // World units per pixel grow with height: 0.5 at height 300, so a 10-pixel drag to
                // the right shifts the camera 5 units left and the ground follows the pointer.
                float perPixel = std::max(20.0f, s.cameraPosition.y) / 600.0f;
                s.cameraPosition = s.cameraPosition - right * (d.x * perPixel) + ahead * (d.y * perPixel);
            } else {
                s.cameraAngles.y += d.x * 0.25f;
                s.cameraAngles.x = std::clamp(s.cameraAngles.x + d.y * 0.25f, -85.0f, 85.0f);
            }
        } else if (e.id == mDragging && (e.phase == engine::input::PointerPhase::Up ||
                                         e.phase == engine::input::PointerPhase::Cancel)) {
            mDragging = -1;
        }
    }
}

void EditorCamera::onUpdate() {
    drag();
    const engine::input::InputState& in = engine::input::global();
    editor::Session& s = editor::session();
    // Unscaled time keeps the camera moving at its normal speed when game time is slowed or
    // stopped.
    float dt = world().time().unscaledDeltaTime();
    float fast = in.keyHeld(Key::LeftShift) || in.keyHeld(Key::RightShift) ? 4.0f : 1.0f;
    auto axis = [&](Key plus, Key minus) { return float(in.keyHeld(plus)) - float(in.keyHeld(minus)); };
    float forward = axis(Key::W, Key::S), side = axis(Key::D, Key::A), up = axis(Key::E, Key::Q);
    float yaw = s.cameraAngles.y * engine::kDegToRad;
    Vec3 ahead{std::sin(yaw), 0, std::cos(yaw)}, right{std::cos(yaw), 0, -std::sin(yaw)};
    float step = moveSpeed * fast * dt;
    if (s.topDown) {
        // Panning scales with the height, so the track moves across the view at one pace.
        float height = std::max(20.0f, s.cameraPosition.y);
        step *= height / 150.0f;
        s.cameraPosition =
            s.cameraPosition + ahead * (forward * step) + right * (side * step) - Vec3{0, up * step * 2, 0};
    } else {
        // Forward comes from the last applied rotation and includes its pitch, so W descends when
        // looking down, while sideways movement stays level.
        s.cameraPosition = s.cameraPosition + transform().forward() * (forward * step) +
                           right * (side * step) + Vec3{0, up * step, 0};
        s.cameraAngles.x =
            std::clamp(s.cameraAngles.x + axis(Key::K, Key::I) * turnSpeed * dt, -85.0f, 85.0f);
    }
    s.cameraAngles.y += axis(Key::L, Key::J) * turnSpeed * dt;
    apply();
}
