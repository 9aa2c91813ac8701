/*
 * Poses separate scene objects from the state of the active player car, which is looked up afresh
 * on each update and never written to. The shadow and the boost effects work in the late update,
 * the speedometer in the normal one. Without an active car the shadow hides, the wider view eases
 * back and the speed reads 0.
 */
#include "play/DrivingLooks.h"

#include <engine/math/math.h>
#include <engine/physics/components.h>
#include <engine/vehicle/components.h>

#include <algorithm>
#include <cmath>

namespace {

engine::vehicle::CarController* playerCar(engine::World& world) {
    auto* car = engine::vehicle::CarController::player(world);
    return car && car->gameObject().activeInHierarchy() ? car : nullptr;
}

} // namespace

// ---------------------------------------------------------------- shadow

void CarShadow::onLateUpdate() {
    auto* car = playerCar(world());
    // The shadow is a few stacked translucent discs (children): darkest in the middle.
    auto show = [&](bool on, float alpha) {
        for (size_t i = 0; i < gameObject().childCount(); ++i)
            if (auto* disc = gameObject().child(i)->getComponent<engine::MeshRenderer>()) {
                disc->setEnabled(on);
                if (on) disc->material().color.a = alpha;
            }
    };
    if (!car) {
        show(false, 0);
        return;
    }
    auto* body = car->gameObject().getComponent<engine::Rigidbody>();
    // The first hit below that is not the car itself.
    engine::Vec3 origin = car->transform().position() + engine::Vec3{0, 0.5f, 0};
    engine::physics::RaycastHit hit;
    bool found = false;
    // The ray starts half a metre above the car's position, so it can meet the car's own colliders
    // first. Each such hit restarts it 5 cm lower, for at most four casts; if they all hit the
    // car, there is no shadow this frame. A car without a rigidbody accepts the first hit.
    for (int tries = 0; tries < 4; ++tries) {
        if (!engine::physics::raycast(world(), origin, {0, -1, 0}, reach, hit)) break;
        if (!hit.collider || !body || hit.collider->attachedRigidbody() != body) {
            found = true;
            break;
        }
        origin = hit.point - engine::Vec3{0, 0.05f, 0};
    }
    const float height = found ? car->transform().position().y - hit.point.y : reach;
    // With the defaults, a car 3 m up gives a fade of 0.75, so each disc gets alpha 0.15 and the
    // blob is scaled by 1.15. From 12 m up the fade is 0 and the discs are switched off.
    const float fade = 1 - engine::clamp01(height / fadeHeight);
    show(found && fade > 0.02f, opacity * fade);
    if (!found) return;
    // Flat on the deck under the car, turned with it, a little above the surface; wider and
    // fainter the higher the car.
    const engine::Vec3 f = car->transform().forward();
    // Only the heading is taken from the car, in degrees, so its pitch and roll never tilt the
    // shadow.
    const float yaw = std::atan2(f.x, f.z) * 57.2957795f;
    transform().setPositionAndRotation(hit.point + hit.normal * 0.04f, engine::Quat::euler(0, yaw, 0));
    const float spread = 1 + 0.6f * (1 - fade);
    transform().setLocalScale({spread, 1, spread});
}

// ---------------------------------------------------------------- boost

void BoostEffects::onStart() {
    // Read once, before any widening: onLateUpdate writes the field of view as this base plus an
    // extra, so reading it back later would let the extra pile up.
    if (camera) mBaseFov = camera->fieldOfView;
    if (flame) flame->setActive(false);
}

void BoostEffects::onLateUpdate() {
    auto* car = playerCar(world());
    const bool boosting = car && car->boosting() && world().time().timeScale() > 0;
    const float dt = world().time().deltaTime();
    // Fully in after a quarter of a second, fully out after half a second. The next line smooths
    // the ends: a blend of 0.25 adds only about 1.9 of the 12 degrees.
    mBlend = engine::clamp01(mBlend + (boosting ? dt * 4 : -dt * 2));
    if (camera) camera->fieldOfView = mBaseFov + extraFieldOfView * mBlend * mBlend * (3 - 2 * mBlend);
    if (!flame) return;
    flame->setActive(boosting);
    if (!boosting) return;
    // At the rear of the chassis, low, pointing backwards; flickering in length.
    const engine::Vec3 half = car->tuning().chassisHalfExtents;
    const engine::Transform& t = car->transform();
    const engine::Vec3 exhaust =
        t.position() + t.rotation() * engine::Vec3{half.x * 0.45f, -half.y * 0.4f, -half.z - 0.05f};
    // The quarter turn about X lays the flame's Y axis along the car, which is why the flicker
    // below scales Y. Its factor stays between 0.45 and 1.15.
    flame->transform().setPositionAndRotation(exhaust, t.rotation() * engine::Quat::euler(90, 0, 0));
    const float flicker =
        0.8f + 0.35f * std::sin(world().time().time() * 53.0f) * std::sin(world().time().time() * 17.0f);
    flame->transform().setLocalScale({1, flicker, 1});
}

// ---------------------------------------------------------------- speedometer

void Speedometer::onUpdate() {
    auto* car = playerCar(world());
    const float kmh = car ? std::abs(car->speedKmh()) : 0;
    if (value) value->text = std::to_string(int(std::lround(kmh)));
    if (gauge) gauge->setFillAmount(kmh / topKmh);
}
