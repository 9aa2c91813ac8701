/*
 * Turns the player car's motion into sound on two clocks. The frame update fades the loops and
 * starts the screech; the physics step compares the velocity with that of the step before to find
 * crashes. They share mCrashWait, which the step sets and the frame update counts down.
 */
#include "play/DrivingSounds.h"

#include <engine/math/math.h>
#include <engine/physics/components.h>
#include <engine/vehicle/components.h>

#include <algorithm>

namespace {

// Can be called every frame: the volume is always written, but play and stop are called only when
// the state has to change.
void setLooping(engine::AudioSource* source, bool on, float volume) {
    if (!source) return;
    source->volume = volume;
    if (on && !source->isPlaying())
        source->play();
    else if (!on && source->isPlaying())
        source->stop();
}

} // namespace

void DrivingSounds::onUpdate() {
    auto* car = engine::vehicle::CarController::player(world());
    const bool running = car && car->isActiveAndEnabled() && world().time().timeScale() > 0;
    const float dt = world().time().deltaTime();
    mScreechWait = std::max(0.0f, mScreechWait - dt);
    mCrashWait = std::max(0.0f, mCrashWait - dt);
    if (!car) {
        setLooping(engineHigh.get(), false, 0);
        setLooping(nitro.get(), false, 0);
        return;
    }
    // Follows the car, so that its spatial sources sound from where the car is.
    transform().setPosition(car->transform().position());
    // At 75 of 150 km/h x is 0.5: the hum drops to 70% of engineVolume while the high loop reaches
    // 55%. The high loop starts above 2%, which is 3 km/h.
    const float x = engine::clamp01(car->speedKmh() / topSpeedKmh);
    if (auto* hum = car->gameObject().getComponent<engine::AudioSource>())
        hum->volume = engineVolume * (1 - 0.6f * x);
    setLooping(engineHigh.get(), running && x > 0.02f, engineVolume * 1.1f * x);
    setLooping(nitro.get(), running && car->boosting(), 0.8f);

    // Screech: sliding sideways with wheels on the ground.
    auto* rb = car->gameObject().getComponent<engine::Rigidbody>();
    // With fewer than two wheels down, sideways speed is flight and not a skid.
    if (!running || !rb || !effects || car->groundedWheels() < 2) return;
    const float slip = std::abs(dot(rb->velocity(), car->transform().right()));
    if (slip > skidSlip && mScreechWait <= 0 && screechClip) {
        effects->playOneShot(screechClip, engine::clamp01(0.4f + (slip - skidSlip) * 0.08f));
        mScreechWait = 0.7f;
    }
}

void DrivingSounds::onFixedUpdate() {
    auto* car = engine::vehicle::CarController::player(world());
    auto* rb = car ? car->gameObject().getComponent<engine::Rigidbody>() : nullptr;
    if (!rb || rb->isKinematic || !car->isActiveAndEnabled()) {
        // Forgetting the last step makes the first one after a pause only record, so a velocity
        // from before it is never taken for an impact.
        mHaveLast = false;
        return;
    }
    const engine::Vec3 v = rb->velocity(), p = car->transform().position();
    const float step = world().time().fixedDeltaTime();
    // A teleport (reset, revive, a scripted flight's hand-back) is not an impact.
    const bool jumped =
        mHaveLast && (p - mLastPosition).length() > std::max(2.0f, mLastVelocity.length() * step * 3);
    // At 40 m/s and a 0.02 s step the car normally moves 0.8 m, so a move over 2.4 m counts as a
    // jump.
    if (mHaveLast && !jumped && mCrashWait <= 0 && crashClip && effects) {
        // Velocity lost beyond what braking or gravity can do in one step.
        const float impact = (v - mLastVelocity).length();
        // The difference is between vectors, so bouncing from 5 m/s down to 5 m/s up counts as 10.
        // An impact of 15 plays at 0.8 volume with the default threshold.
        if (impact > crashImpact) {
            effects->playOneShot(crashClip, engine::clamp01(0.5f + (impact - crashImpact) * 0.05f));
            mCrashWait = 0.5f;
        }
    }
    mLastVelocity = v;
    mLastPosition = p;
    mHaveLast = true;
}
