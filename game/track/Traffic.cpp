/*
 * Stops and restarts bumped path movers and steers chasers. A contact with an object tagged Player
 * clears a flag, pauses the mover and schedules the restart; traffic wheels turn only while that
 * flag is set. A chaser latches its own flag by distance, then hands its agent the target's
 * current position on each update.
 */
#include "track/Traffic.h"

#include <engine/core/log.h>
#include <engine/nav/components.h>
#include <engine/physics/components.h>
#include <engine/vehicle/components.h>

void BumpStopper::onCollisionEnter(const engine::Collision& c) {
    if (!can_Stop || !c.gameObject || !c.gameObject->compareTag("Player")) return;
    // Cleared first, so further contacts during the stop cannot schedule a second restart.
    can_Stop = false;
    if (auto* mover = gameObject().getComponent<engine::nav::PathMover>()) mover->pause();
    invoke("startMove", kBumpStopSeconds);
    onBumped();
}

void BumpStopper::startMove() {
    can_Stop = true;
    if (auto* mover = gameObject().getComponent<engine::nav::PathMover>()) mover->resume();
}

void Traffic_AI::onUpdate() {
    if (!can_Stop) return;
    // 20 degrees per 1/60 s, so the wheels roll at the same pace at any frame rate.
    float deg = -20 * world().time().deltaTime() * 60;
    for (auto& tyre : tyres)
        if (tyre) tyre->transform().rotate(engine::Vec3{deg, 0, 0});
}

void Traffic_AI::onBumped() {
    engine::log::debug("here traffic is collided to the player");
}

void Animal_Enemy_Handler::onStart() {
    isEnemy_Near_to_Player = false;
}

void Animal_Enemy_Handler::onUpdate() {
    engine::GameObject* chased = Enemy_Destination.get();
    if (!chased)
        if (auto* car = engine::vehicle::CarController::player(world())) chased = &car->gameObject();
    if (!chased) return;
    engine::Vec3 target = chased->transform().position();
    // Strictly nearer: with 25, a target at 24.9 starts the chase and one at 25 does not.
    if (!isEnemy_Near_to_Player && noticeDistance > 0 &&
        (target - transform().position()).length() < noticeDistance)
        isEnemy_Near_to_Player = true;
    if (!isEnemy_Near_to_Player) return;
    if (auto* agent = gameObject().getComponent<engine::nav::NavAgent>()) agent->setDestination(target);
}
