/*
 * Hides an object after a set time, and keeps an intro camera at an offset fixed to the car,
 * looking at a point 0.8 above the car's position.
 */
#include "play/SceneHelpers.h"

#include "core/Game_Controller.h"
#include "play/Scene_Organiser.h"

void AutoHide::onEnable() {
    // Restarted here so that each showing lasts the full time.
    mShown = 0;
}

void AutoHide::onUpdate() {
    mShown += world().time().deltaTime();
    if (mShown >= seconds) gameObject().setActive(false);
}

void IntroCameraShot::onLateUpdate() {
    Scene_Organiser* so = Game_Controller::Instance()->ref_Scene_Organiser.get();
    engine::GameObject* car = so && so->activePlayer ? so->activePlayer.get() : nullptr;
    if (!car) return;
    engine::Transform& ct = car->transform();
    // The offset is in the car's own space, so the camera turns with the car.
    transform().setPosition(ct.transformPoint(offset));
    transform().lookAt(ct.position() + engine::Vec3{0, 0.8f, 0});
}
