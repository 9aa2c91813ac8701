/*
 * Turns contact with the car, recognised by its "Player" tag, into sound, debris, coins or a lost
 * level. Crates and drums pay through `noticeAndReward`, at once or after a delay, while a barrel
 * only spawns a blast object whose own start looks for the car and fails the level. One-shot flags
 * guard the contact handlers, since a car can touch a prop many times. Timed endings run as
 * routines on the prop itself.
 */
#include "track/Hazards.h"

#include "common/Sound_Controller.h"
#include "core/Game_Controller.h"
#include "core/LevelPlayHost.h"
#include "track/Damage.h"

#include <engine/audio/components.h>
#include <engine/physics/components.h>

#include <cmath>

using engine::Vec3;

namespace {
LevelPlayHost* organiser() {
    return Game_Controller::Instance()->levelPlayHost();
}

void propSound(engine::SoundClip* clip) {
    if (Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get())
        s->PlayPropsHitSound(clip);
}
} // namespace

void props::noticeAndReward() {
    LevelPlayHost* so = organiser();
    // Without a level host nothing is shown or paid; with a host but no notice, the cash is still
    // added.
    if (!so) return;
    if (engine::GameObject* notice = so->propHitNotice()) {
        if (notice->activeSelf()) notice->setActive(false);
        notice->setActive(true); // its show restarts
    }
    so->add_Cash(10);
}

// ---------------------------------------------------------------- crates

void BreakableObject::onTriggerEnter(engine::Collider& other) {
    if (other.gameObject().compareTag("Player")) Hit();
}

// With `destroyOnHit` off the prop stays in the world after breaking, and the flag, which is not
// reset, keeps later contacts from paying again.
void BreakableObject::Hit() {
    // However often the car touches it, a prop breaks and pays once.
    if (mBroken) return;
    mBroken = true;
    propSound(hitSFX);
    if (destroyedGO) {
        Vec3 at = transform().position();
        // A drum's broken copy starts 2 units higher: a drum at y 1 leaves its copy at y 3.
        if (obstacleType == ObstacleType::Drum) at.y += 2;
        if (engine::GameObject* copy = world().instantiate(*destroyedGO, at, engine::Quat::identity())) {
            copy->setActive(true);
            world().destroy(copy, brokenLifetime);
        }
    }
    props::noticeAndReward();
    if (destroyOnHit) world().destroy(&gameObject());
}

// ---------------------------------------------------------------- drums

void DrumExplosion::onStart() {
    if (!rb) rb = gameObject().getComponent<engine::Rigidbody>();
}

void DrumExplosion::onCollisionEnter(const engine::Collision& c) {
    if (mHit || !c.gameObject || !c.gameObject->compareTag("Player")) return;
    mHit = true; // a drum pays once, however often it is bumped before it goes
    propSound(hitSFX);
    if (rb) {
        // With the default `upForce` of 30 the impulses are 12 upwards and 30 forwards.
        rb->addForce(Vec3::up() * (upForce / 2.5f), engine::ForceMode::Impulse);
        rb->addForce(Vec3::forward() * upForce, engine::ForceMode::Impulse);
    }
    startRoutine(blowUp());
}

// The hit sound has already played; the coins and the particles follow a second later, and the
// drum goes half a second after that, 1.5 seconds from the bump.
engine::Routine DrumExplosion::blowUp() {
    co_await engine::seconds(1);
    props::noticeAndReward();
    if (explosionParticle) explosionParticle->setActive(true);
    world().destroy(&gameObject(), 0.5f);
}

// ---------------------------------------------------------------- barrels

void barelExplosion::onStart() {
    if (auto* source = gameObject().getComponent<engine::AudioSource>())
        source->playOneShot(ref_explos);
    else if (Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get())
        s->BarrelBlast();
    LevelPlayHost* so = organiser();
    Vec3 at = transform().position();
    // The sphere is tested once, at the start, so a car that arrives later in the blast's lifetime
    // is not caught.
    for (engine::Collider* c : engine::physics::overlapSphere(world(), at, damage_radius)) {
        if (!c->gameObject().compareTag("Player")) continue;
        if (engine::GameObject* effect = so ? so->blastEffect() : nullptr)
            world().instantiate(*effect, at, engine::Quat::euler(Vec3{0, 0, -90}));
        // A level already decided (finish crossed, won or lost) stays as it is.
        if (so && !so->levelEnded()) so->failLevel("game.failed.blast");
        break; // the car's colliders all belong to one car: one blast, one failure
    }
    world().destroy(&gameObject(), lifetime);
}

void BarrelFuse::onTriggerEnter(engine::Collider& other) {
    if (other.gameObject().compareTag("Player")) Detonate();
}

void BarrelFuse::Detonate() {
    if (mGone) return;
    // Set before the copy is made, so a second car collider entering the trigger cannot spawn a
    // second blast.
    mGone = true;
    if (blast)
        if (engine::GameObject* b =
                world().instantiate(*blast, transform().position(), engine::Quat::identity()))
            b->setActive(true);
    world().destroy(&gameObject());
}

// ---------------------------------------------------------------- debris

void FlickerEffect::onStart() {
    if (destructionType == DestructionType::By_Fade)
        startRoutine(blink());
    else
        startRoutine(blast());
}

engine::Routine FlickerEffect::blink() {
    co_await engine::seconds(pauzeBeforeStart);
    float t = 0;
    while (t < 1) {
        float rate =
            flickerSpeedStart + (flickerSpeedEnd - flickerSpeedStart) * MathUtilities::Coserp(0, 1, t);
        // The pieces show during the positive half of the sine. At rate 15 a full cycle takes
        // 2π/15, about 0.42 seconds, so they are visible for about 0.21 seconds at a time.
        bool shown = std::sin(rate * float(world().time().time())) > 0;
        for (auto& g : GFX)
            if (g) g->setActive(shown);
        co_await engine::nextFrame();
        // `t` is the share of `Duration` gone by: a 0.02 second frame adds 0.01 when it is 2. The
        // lower bound keeps a zero `Duration` from dividing by zero.
        t += world().time().deltaTime() / std::max(1e-3f, Duration);
    }
    // The last blink may have left the pieces visible.
    for (auto& g : GFX)
        if (g) g->setActive(false);
    if (DestroyOnFinish) world().destroy(&gameObject());
}

engine::Routine FlickerEffect::blast() {
    Vec3 at = transform().position();
    for (auto& g : GFX) {
        if (!g) continue;
        auto* body = g->getComponent<engine::Rigidbody>();
        if (!body) body = g->addComponent<engine::Rigidbody>();
        // The mass is set before the push, so the force acts on the chunk's final weight.
        body->mass = chuckMass;
        body->addExplosionForce(power, at, radius, explosionUpward);
    }
    co_await engine::seconds(3);
    if (DestroyOnFinish) world().destroy(&gameObject());
}
