/*
 * Animates props a little on each update. Turning props and the runner scale their step by one
 * shared frame-count helper, while scrolling and tiling textures are computed afresh from total
 * game time and accumulate nothing. Objects that need their own renderer or resting position fetch
 * it once at start, and later updates rely on that value.
 */
#include "track/Props.h"

#include <cmath>

using engine::Vec3;

namespace {
// Props are tuned in steps of one 60 Hz frame; this is how many of those the frame lasted,
// so they turn and run at the same pace whatever the display's refresh rate.
float frames60(const engine::Component& c) {
    return c.world().time().deltaTime() * 60.0f;
}
} // namespace

void Ramp_Rotation::onUpdate() {
    transform().rotate(Vec3{0, 0, 1} * frames60(*this));
}

void Circle_Obstacle::onUpdate() {
    Vec3 step{0, speed * frames60(*this), 0};
    if (circle_1) circle_1->transform().rotate(step);
    if (circle_2) circle_2->transform().rotate(step);
}

void SpaceShip_revolve::onUpdate() {
    float a = speed * frames60(*this);
    switch (oBJECT_TYPE) {
    case OBJECT_TYPE::SpaceShip:
        transform().rotate(Vec3{0, 0, a});
        break;
    case OBJECT_TYPE::Tyre:
        transform().rotate(Vec3{a, 0, 0});
        break;
    case OBJECT_TYPE::Parachute:
        transform().rotate(Vec3{0, a, 0});
        break;
    }
}

void Test_Axe::onStart() {
    curPos = transform().position();
}

void Test_Axe::onUpdate() {
    // World position but local rotation is reset, so a turned parent still turns this object.
    transform().setPosition(curPos);
    transform().setLocalRotation(engine::Quat::identity());
}

void Runner::onUpdate() {
    // Growth stops once speed reaches 1, about 0.99 s after starting from 0.01 at acceleration 1;
    // the last step may overshoot slightly.
    if (speed < 1) speed += acceleration * world().time().deltaTime();
    transform().translate(Vec3::forward() * (speed * frames60(*this)), engine::Space::World);
}

void ArrowMove::onUpdate() {
    if (rend) rend->material().mainTextureOffset = {float(world().time().time()) * scrollSpeed, 0};
}

void Offset_Handler::onStart() {
    rend = gameObject().getComponent<engine::MeshRenderer>();
}

void Offset_Handler::onUpdate() {
    if (rend) rend->material().mainTextureOffset = {float(world().time().time()) * scrollSpeed, 0};
}

void Texture_Tilling::onStart() {
    rend = gameObject().getComponent<engine::MeshRenderer>();
}

void Texture_Tilling::onUpdate() {
    if (!rend) return;
    float t = float(world().time().time());
    // Each scale swings between 0.5 and 1.5; at t = 0 they are 1.5 and 1.
    rend->material().mainTextureScale = {std::cos(t) * 0.5f + 1, std::sin(t) * 0.5f + 1};
}
