#include "track/Damage.h"

#include "core/Game_Controller.h"
#include "core/LevelPlayHost.h"

#include <engine/anim/anim.h>
#include <engine/audio/components.h>
#include <engine/core/log.h>
#include <engine/core/random.h>
#include <engine/math/math.h>
#include <engine/physics/components.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

using engine::Vec3;

float MathUtilities::Coserp(float start, float end, float value) {
    // The clamp holds f within 0..1 when value runs a little past the end. At value 0.5 the cosine
    // is about 0.707, so f is about 0.293 and a run from 0 to 10 gives 2.93, not the linear 5.
    float f = std::clamp(1 - std::cos(value * engine::kPi / 2), 0.0f, 1.0f);
    return start + (end - start) * f;
}

namespace {
bool isSoldier(const engine::GameObject& o) {
    return o.compareTag("Soldier") || o.compareTag("SoldierRPG");
}

bool isPlayerCar(const engine::GameObject& o) {
    return o.name() == "PlayerCollider" || o.compareTag("Player");
}

// The running level's play controller, when there is one.
LevelPlayHost* organiser() {
    Game_Controller* gc = Game_Controller::existing();
    return gc ? gc->levelPlayHost() : nullptr;
}
} // namespace

// ---------------------------------------------------------------- hit points

void DamageManager::ApplyDamage(int amount) {
    if (HP < 1) return;
    // Once the level is decided (finish crossed, won or lost) the car takes no more hits: a
    // missile still in flight cannot turn a won level into a lost one.
    if (isPlayerCar(gameObject()))
        if (LevelPlayHost* so = organiser(); so && so->levelEnded()) return;
    if (!HitSound.empty())
        if (engine::SoundClip* clip = HitSound[size_t(engine::random().range(0, int(HitSound.size())))])
            if (auto* source = gameObject().getComponentInChildren<engine::AudioSource>())
                source->playOneShot(clip);
    HP -= amount;
    // The player's car shows its hit points on the HUD's health bar (full at 100).
    if (isPlayerCar(gameObject()))
        if (Game_Controller* gc = Game_Controller::existing())
            if (auto* hud = gc->ref_UIController.as<LevelHealthBar>()) hud->damage_HealthBAR(float(amount));
    if (gameObject().name() == "PlayerCollider") {
        if (ref_damgeSplash) ref_damgeSplash->setActive(true);
        if (HP < 51 && smokeParticals) smokeParticals->setActive(true);
    }
    if (!isSoldier(gameObject())) {
        if (HP > 50) return;
        if (smokeParticals) smokeParticals->setActive(true);
    }
    if (HP > 0) return;
    Dead();
}

void DamageManager::Dead() {
    if (Effect)
        if (engine::GameObject* e =
                world().instantiate(*Effect, transform().position(), transform().rotation()))
            e->setActive(true);
    engine::GameObject& self = gameObject();
    if (isPlayerCar(self)) {
        // The player's car out of hit points loses the level, unless it is decided already.
        if (LevelPlayHost* so = organiser(); so && !so->levelEnded()) so->failLevel("game.failed.wrecked");
        return;
    }
    if (isSoldier(self)) {
        if (auto* anim = self.getComponentInChildren<engine::anim::Animator>()) anim->play("Dead");
    }
    if (self.name() == "EnemyTank" && self.parent())
        world().destroy(self.parent(), 1.5f);
    else
        world().destroy(&self, 2);
    if (self.compareTag("Obstacle") && self.parent()) {
        // The barrel's rocket beside it, if the prop has one, launches.
        // A prop without one is fine.
        if (engine::GameObject* sibling = self.parent()->findChild("BarrelObj"))
            for (size_t i = 0; i < sibling->componentCount(); ++i)
                sibling->component(i)->setEnabled(true);
    }
}

// ---------------------------------------------------------------- shots

void Damage::onStart() {
    // The timer counts from the shot's creation, with or without an owner.
    timetemp = float(world().time().time());
    // Without this pairing, a shot created inside its shooter's collider could hit the shooter.
    if (!Owner) return;
    auto* mine = gameObject().getComponent<engine::Collider>();
    auto* theirs = Owner->getComponent<engine::Collider>();
    if (mine && theirs) engine::physics::ignoreCollision(mine, theirs);
}

void Damage::onUpdate() {
    if (!HitedActive && !mDone && world().time().time() >= timetemp + TimeActive) Active();
}

void Damage::Active() {
    if (mDone) return;
    // Marked before any effect or damage, so a further collision or update finds the shot already
    // spent.
    mDone = true;
    if (Effect)
        if (engine::GameObject* e =
                world().instantiate(*Effect, transform().position(), transform().rotation())) {
            e->setActive(true);
            world().destroy(e, 3);
        }
    if (Explosive) areaDamage();
    world().destroy(&gameObject());
}

// Each object found takes the full damage, whatever its distance. Damage is tracked by object and
// pushes by body, because colliders on several objects can share one Rigidbody: two such parts
// with their own `DamageManager` both lose points, yet the body is pushed once.
void Damage::areaDamage() {
    Vec3 at = transform().position();
    // An object with several colliders in range is damaged and pushed once.
    std::unordered_set<const engine::GameObject*> damaged;
    std::unordered_set<const engine::Rigidbody*> pushed;
    for (engine::Collider* c : engine::physics::overlapSphere(world(), at, ExplosionRadius)) {
        engine::GameObject& o = c->gameObject();
        engine::log::debug("HIT == {}", o.name());
        if (auto* dm = o.getComponent<DamageManager>(); dm && damaged.insert(&o).second)
            dm->ApplyDamage(damage);
        if (engine::Rigidbody* rb = c->attachedRigidbody(); rb && pushed.insert(rb).second)
            rb->addExplosionForce(ExplosionForce, at, ExplosionRadius, 3);
    }
}

void Damage::onCollisionEnter(const engine::Collision& c) {
    if (!HitedActive || mDone || !c.gameObject) return;
    engine::GameObject& other = *c.gameObject;
    const std::string& mine = gameObject().tag();
    auto* mySphere = gameObject().getComponent<engine::SphereCollider>();
    if (other.tag() == mine) {
        // Shots of one side pass through each other.
        if (auto* theirs = other.getComponent<engine::SphereCollider>(); theirs && mySphere)
            engine::physics::ignoreCollision(theirs, mySphere);
    }
    // Enemy fire striking its own side or an obstacle vanishes without effect, damage or blast, so
    // it sets mDone and destroys itself here instead of calling `Active`.
    if (mine == "EnemyBullet" || mine == "EnemyRocket") {
        static const char* kFriends[] = {"Soldier", "SoldierRPG", "EnemyTank",
                                         "Heli",    "FighterJet", "Obstacle"};
        for (const char* t : kFriends)
            if (other.compareTag(t)) {
                if (auto* box = other.getComponent<engine::BoxCollider>(); box && mySphere)
                    engine::physics::ignoreCollision(box, mySphere);
                mDone = true;
                world().destroy(&gameObject());
                return;
            }
    }
    bool hits = other.compareTag("Obstacle") || (!other.compareTag("Particle") && other.tag() != mine);
    if (!hits) return;
    // An explosive shot skips the direct damage because `Active` runs `areaDamage`; doing both
    // could cost the struck object 40 points instead of 20.
    if (!Explosive)
        if (auto* dm = other.getComponent<DamageManager>()) dm->ApplyDamage(damage);
    Active();
}
