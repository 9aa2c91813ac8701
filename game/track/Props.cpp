#include "track/Props.h"

#include <cmath>

using engine::Vec3;

void Ramp_Rotation::onUpdate() { transform().rotate(Vec3{0, 0, 1}); }

void Circle_Obstacle::onUpdate() {
    if (circle_1) circle_1->transform().rotate(Vec3{0, speed, 0});
    if (circle_2) circle_2->transform().rotate(Vec3{0, speed, 0});
}

void SpaceShip_revolve::onUpdate() {
    switch (oBJECT_TYPE) {
    case OBJECT_TYPE::SpaceShip: transform().rotate(Vec3{0, 0, speed}); break;
    case OBJECT_TYPE::Tyre: transform().rotate(Vec3{speed, 0, 0}); break;
    case OBJECT_TYPE::Parachute: transform().rotate(Vec3{0, speed, 0}); break;
    }
}

void Test_Axe::onStart() { curPos = transform().position(); }

void Test_Axe::onUpdate() {
    transform().setPosition(curPos);
    transform().setLocalRotation(engine::Quat::identity());
}

void Runner::onUpdate() {
    // Per frame, as authored: the runner's pace follows the frame rate.
    if (speed < 1) speed += acceleration * world().time().deltaTime();
    transform().translate(Vec3::forward() * speed, engine::Space::World);
}

void ArrowMove::onUpdate() {
    if (rend) rend->material().mainTextureOffset = {float(world().time().time()) * scrollSpeed, 0};
}

void Offset_Handler::onStart() { rend = gameObject().getComponent<engine::MeshRenderer>(); }

void Offset_Handler::onUpdate() {
    if (rend) rend->material().mainTextureOffset = {float(world().time().time()) * scrollSpeed, 0};
}

void Texture_Tilling::onStart() { rend = gameObject().getComponent<engine::MeshRenderer>(); }

void Texture_Tilling::onUpdate() {
    if (!rend) return;
    float t = float(world().time().time());
    rend->material().mainTextureScale = {std::cos(t) * 0.5f + 1, std::sin(t) * 0.5f + 1};
}
