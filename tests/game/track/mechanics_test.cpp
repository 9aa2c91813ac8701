// Props, hit points and shots on a bare headless world (no gameplay scene).
#include "game_types.h"
#include "track/Damage.h"
#include "track/Hazards.h"
#include "track/Props.h"
#include "track_world.h"

#include <engine/physics/components.h>
#include <engine/scene/registration.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

// Takes the world, its physics and the helpers for placing objects and running time from
// TrackWorld, with a new world for each test. The tests either step that world or call a
// component's method directly, so a failure points at one mechanic and not at a whole scene.
class Mechanics : public tests::TrackWorld {
  protected:
    // A 1 m box collider on the object.
    BoxCollider* box(GameObject* o) {
        auto* b = o->addComponent<BoxCollider>();
        b->size = {1, 1, 1};
        return b;
    }
};

float angleAbout(const Quat& q, Vec3 axis) {
    // The turn (degrees, 0..360) that q makes about a unit axis it turns about.
    Vec3 probe = std::fabs(axis.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    Vec3 turned = q * probe;
    // The cross product along the axis gives the sine and the dot product the cosine, so atan2
    // keeps the direction of the turn. It returns -180 to 180; a turn of -60 is reported as 300.
    float a = std::atan2(dot(cross(probe, turned), axis), dot(probe, turned)) * kRadToDeg;
    return a < 0 ? a + 360 : a;
}

} // namespace

TEST_F(Mechanics, PropsTurnAndRunAtTheSamePaceAtAnyFrameRate) {
    // Each prop, after one second of game time, at 30, 60 and 144 frames a second: the
    // same as 60 steps of its authored per-frame amount.
    for (float fps : {30.0f, 60.0f, 144.0f}) {
        // A world of its own for each frame rate, so that time and objects from the last round
        // play no part. The physics is declared after the world and is therefore destroyed before
        // it.
        World w;
        PhysicsSystem ps(w);
        GameObject* ramp = w.createObject("Ramp");
        ramp->addComponent<Ramp_Rotation>();
        GameObject* ship = w.createObject("Ship");
        auto* s = ship->addComponent<SpaceShip_revolve>();
        s->speed = 1.5f;
        GameObject* tyre = w.createObject("Tyre");
        auto* t = tyre->addComponent<SpaceShip_revolve>();
        t->oBJECT_TYPE = OBJECT_TYPE::Tyre;
        t->speed = 2;
        GameObject* rings = w.createObject("Rings");
        GameObject* c1 = w.createObject("C1", rings);
        GameObject* c2 = w.createObject("C2", rings);
        auto* co = rings->addComponent<Circle_Obstacle>();
        // A step of -1 degree makes -60 in a second, which angleAbout reports as the 300 expected
        // below.
        co->speed = -1;
        co->circle_1 = c1;
        co->circle_2 = c2;
        GameObject* runner = w.createObject("Runner");
        runner->addComponent<Runner>();
        int n = int(fps + 0.5f);
        // The starting poses are read after this frame, so that the n frames that follow are
        // exactly one second of running components.
        w.step(1.0f / fps); // the first frame starts the components
        Vec3 runnerFrom = runner->transform().position();
        Quat r0 = ramp->transform().rotation(), s0 = ship->transform().rotation(),
             t0 = tyre->transform().rotation();
        Quat c0 = c1->transform().rotation();
        for (int i = 0; i < n; ++i)
            w.step(1.0f / fps);
        // The turn from a to b, taken about the world's axes. Whole turns are lost, so the speeds
        // are chosen to stay under 360 degrees in the second: 60 × 1.5 = 90 for the ship and 60 ×
        // 2 = 120 for the tyre.
        auto turned = [](Quat a, Quat b, Vec3 axis) { return angleAbout(b * a.inverse(), axis); };
        EXPECT_NEAR(turned(r0, ramp->transform().rotation(), {0, 0, 1}), 60, 0.5f) << fps;
        EXPECT_NEAR(turned(s0, ship->transform().rotation(), {0, 0, 1}), 90, 0.5f) << fps;
        EXPECT_NEAR(turned(t0, tyre->transform().rotation(), {1, 0, 0}), 120, 0.5f) << fps;
        EXPECT_NEAR(turned(c0, c1->transform().rotation(), {0, 1, 0}), 300, 0.5f) << fps;
        EXPECT_NEAR(angleAbout(c2->transform().rotation() * c1->transform().rotation().inverse(), {0, 1, 0}),
                    0, 0.5f);
        // The runner reaches its top pace (1 unit per 1/60 s) after about a second.
        auto* rn = runner->getComponent<Runner>();
        EXPECT_NEAR(rn->speed, 1, 0.03f) << fps;
        float ran = (runner->transform().position() - runnerFrom).z;
        // Even acceleration to 60 units/s would cover 30 units in the second. Adding the speed in
        // whole frames gives slightly more, and more so at 30 frames, so 30 to 34 is accepted.
        EXPECT_NEAR(ran, 32, 2) << fps; // accelerating evenly from 0 to 60 units/s (per-frame steps)
        // A second more at full pace shows that the speed stops at its top value and does not keep
        // growing.
        for (int i = 0; i < n; ++i)
            w.step(1.0f / fps);
        EXPECT_LE(rn->speed, 1.02f);
    }
}

TEST_F(Mechanics, PinnedAxeStaysWhereItStarted) {
    GameObject* axe = object("Axe", {3, 4, 5});
    axe->addComponent<Test_Axe>();
    // The axe has to run before it is moved, since the place it returns to is the one it had when
    // it started.
    run(0.1f, 60);
    axe->transform().setPosition({9, 9, 9});
    axe->transform().setLocalEulerAngles({10, 20, 30});
    run(0.05f, 60);
    EXPECT_LT((axe->transform().position() - Vec3{3, 4, 5}).length(), 1e-4f);
    EXPECT_LT(axe->transform().localEulerAngles().length(), 1e-3f);
}

TEST_F(Mechanics, CoserpEasesInAndHoldsItsEnds) {
    struct Case {
        float value, expected;
    };
    // Halfway, the curve gives 10 + 10 × (1 - cos 45°), about 12.93. The values past 1 must be
    // clamped: unclamped, 1.5 would give about 27.07 and 2 would give 30.
    const Case cases[] = {{0, 10}, {1, 20}, {0.5f, 10 + 10 * (1 - std::cos(kPi / 4))}, {1.5f, 20}, {2, 20}};
    for (const Case& c : cases)
        EXPECT_NEAR(MathUtilities::Coserp(10, 20, c.value), c.expected, 1e-4f) << c.value;
    EXPECT_LT(MathUtilities::Coserp(0, 1, 0.25f), 0.25f); // slow at first
}

TEST_F(Mechanics, HitPointsShowSmokeAndSplashAndRunOutOnce) {
    struct Case {
        const char* name;
        const char* tag;
        int hp, damage;
        int hpAfter;
        bool smoke, splash, removed, effect;
    };
    // The rows sit on both sides of each limit: 51 points left show no smoke and 50 do, and
    // exactly 0 left already removes the crate. The player's collider also reaches its end and
    // shows the effect, but it stays in the world.
    const Case cases[] = {
        {"Crate", "Untagged", 100, 49, 51, false, false, false, false},
        {"Crate", "Untagged", 100, 50, 50, true, false, false, false},
        {"Crate", "Untagged", 30, 30, 0, true, false, true, true},
        {"Soldier 1", "Soldier", 100, 60, 40, false, false, false, false}, // soldiers show no smoke
        {"Soldier 1", "Soldier", 40, 50, -10, false, false, true, true},
        {"PlayerCollider", "Player", 100, 20, 80, false, true, false, false},
        {"PlayerCollider", "Player", 60, 10, 50, true, true, false, false},
        {"PlayerCollider", "Player", 10, 30, -20, true, true, false, true}, // never removed
        {"Spent", "Untagged", 0, 30, 0, false, false, false, false},        // inert below 1
    };
    for (const Case& c : cases) {
        GameObject* o = object(c.name, {}, c.tag);
        GameObject* smoke = object("Smoke");
        GameObject* splash = object("Splash");
        GameObject* effect = object("Effect");
        smoke->setActive(false);
        splash->setActive(false);
        effect->setActive(false);
        auto* dm = o->addComponent<DamageManager>();
        dm->HP = c.hp;
        dm->smokeParticals = smoke;
        dm->ref_damgeSplash = splash;
        dm->Effect = effect;
        Ref<GameObject> alive = o; // empty once the object is gone
        // Counted after the props of this case are made, so that the only new root object can be
        // the copy of the effect. The count is compared before time runs on: a spent object is
        // still there then, and its removal would otherwise cancel out the copy.
        size_t before = world.rootObjects().size();
        dm->ApplyDamage(c.damage);
        EXPECT_EQ(dm->HP, c.hpAfter) << c.name << " " << c.hp;
        EXPECT_EQ(smoke->activeSelf(), c.smoke) << c.name << " " << c.hp;
        EXPECT_EQ(splash->activeSelf(), c.splash) << c.name << " " << c.hp;
        EXPECT_EQ(world.rootObjects().size() - before, c.effect ? 1u : 0u) << c.name << " " << c.hp;
        // Removal comes some time after the last hit; 2.1 s is enough for it to have happened.
        run(2.1f, 60);
        EXPECT_EQ(!alive, c.removed) << c.name << " " << c.hp;
        if (alive) {
            int hp = dm->HP;
            dm->ApplyDamage(c.damage);
            // This covers the player at -20 and the object that began at 0. Survivors with points
            // left are hit again as well, but nothing is checked for them.
            if (hp < 1) {
                EXPECT_EQ(dm->HP, hp) << c.name; // later hits do nothing
            }
        }
    }
}

TEST_F(Mechanics, DeadObstacleLaunchesItsBarrelRocketAndCopesWithout) {
    for (bool withRocket : {true, false}) {
        GameObject* prop = object("Prop");
        // The obstacle and the barrel object are siblings under one parent. The rocket's Damage
        // starts disabled, and the obstacle's end is what enables it; in the second round there is
        // none to find, and the obstacle must still be removed.
        GameObject* obstacle = world.createObject("Obstacle", prop);
        obstacle->setTag("Obstacle");
        Damage* rocket = nullptr;
        if (withRocket) {
            GameObject* b = world.createObject("BarrelObj", prop);
            rocket = b->addComponent<Damage>();
            rocket->setEnabled(false);
        }
        auto* dm = obstacle->addComponent<DamageManager>();
        dm->HP = 10;
        Ref<GameObject> alive = obstacle;
        dm->ApplyDamage(20);
        if (withRocket) {
            EXPECT_TRUE(rocket->enabled());
        }
        run(2.1f, 60);
        EXPECT_FALSE(alive);
    }
}

TEST_F(Mechanics, ShotsHitPassOrVanishByTag) {
    struct Case {
        const char* shot;
        const char* other;
        bool hit;  // the other side takes the damage and the shot detonates
        bool gone; // the shot is removed
    };
    // The two flags give three outcomes: a hit that also uses up the shot, a pass that leaves both
    // alone, and a shot that vanishes without harm. The row for two obstacles shows that sharing a
    // tag does not always mean passing through.
    const Case cases[] = {
        {"Bullet", "Enemy", true, true},
        {"Bullet", "Obstacle", true, true},
        {"Bullet", "Bullet", false, false}, // same side: passes through
        {"Bullet", "Particle", false, false},
        {"Obstacle", "Obstacle", true, true},    // obstacles are always hit
        {"EnemyBullet", "Soldier", false, true}, // its own side: removed, no damage
        {"EnemyRocket", "Obstacle", false, true},
        {"EnemyBullet", "Player", true, true},
    };
    for (const Case& c : cases) {
        GameObject* shot = object("Shot", {}, c.shot);
        auto* d = shot->addComponent<Damage>();
        d->damage = 25;
        GameObject* other = object("Other", {0, 0, 5}, c.other);
        auto* dm = other->addComponent<DamageManager>();
        dm->HP = 100;
        Ref<GameObject> alive = shot;
        run(1.0f / 60, 60);
        // The contact is made by hand and passed straight to the shot, so neither object needs a
        // collider and the tag rule alone decides.
        Collision hit;
        hit.gameObject = other;
        d->onCollisionEnter(hit);
        EXPECT_EQ(dm->HP, c.hit ? 75 : 100) << c.shot << " on " << c.other;
        // The removal is looked for a frame later, unlike the damage, which is applied within the
        // call.
        run(1.0f / 60, 60);
        EXPECT_EQ(!alive, c.gone) << c.shot << " on " << c.other;
    }
}

TEST_F(Mechanics, AreaDamageCountsEachObjectOnceAndSparesThoseOutOfRange) {
    GameObject* tank = object("Tank", {3, 0, 0});
    box(tank);
    GameObject* turret = world.createObject("Turret", tank);
    // A second collider on a child inside the blast, with the hit points on the parent. Counted
    // for each collider, the 30 damage would fall twice and leave 40 instead of 70.
    box(turret)->center = {0, 1.5f, 0};
    auto* tankHp = tank->addComponent<DamageManager>();
    tankHp->HP = 100;
    GameObject* far = object("Far", {40, 0, 0});
    // The far object has a collider and hit points too, so its distance of 40 against a radius of
    // 10 is all that spares it.
    box(far);
    auto* farHp = far->addComponent<DamageManager>();
    farHp->HP = 100;
    GameObject* shot = object("Shell", {0, 0, 0}, "Rocket");
    auto* d = shot->addComponent<Damage>();
    d->Explosive = true;
    d->ExplosionRadius = 10;
    d->damage = 30;
    run(2.0f / 60, 60);
    d->Active();
    EXPECT_EQ(tankHp->HP, 70);
    EXPECT_EQ(farHp->HP, 100);
}

TEST_F(Mechanics, TimedShotCountsFromItsCreation) {
    // With the world's clock at 5 s, a shot that measured its 1 s from the start of the game would
    // go at once. Counted from its creation it is still there at 5.5 s and gone at 6.1 s.
    run(5, 60); // well into the game
    GameObject* shot = object("Grenade");
    auto* d = shot->addComponent<Damage>();
    d->HitedActive = false;
    d->TimeActive = 1;
    Ref<GameObject> alive = shot;
    run(0.5f, 60);
    EXPECT_TRUE(alive);
    EXPECT_NEAR(d->timetemp, 5, 0.05f);
    run(0.6f, 60);
    EXPECT_FALSE(alive);
}

TEST_F(Mechanics, BrokenCrateCopyFlickersOutAndIsRemoved) {
    GameObject* pieces = object("Pieces");
    GameObject* a = world.createObject("A", pieces);
    GameObject* b = world.createObject("B", pieces);
    auto* f = pieces->addComponent<FlickerEffect>();
    f->destructionType = DestructionType::By_Fade;
    f->pauzeBeforeStart = 0.5f;
    f->Duration = 1;
    f->DestroyOnFinish = true;
    f->GFX = {a, b};
    Ref<GameObject> alive = pieces;
    run(0.4f, 60);
    EXPECT_TRUE(a->activeSelf());
    int hidden = 0;
    // These 50 frames run from 0.4 s to about 1.23 s. The first few still belong to the pause, and
    // the end at 0.5 + 1 = 1.5 s is not reached, so the piece can be read throughout.
    for (int i = 0; i < 50; ++i) {
        run(1.0f / 60, 60);
        hidden += !a->activeSelf();
    }
    // The bounds are wide because the rhythm of the blinking is not fixed here. They only rule out
    // pieces that stay visible or that vanish for good.
    EXPECT_GT(hidden, 5); // blinking
    EXPECT_LT(hidden, 45);
    run(0.6f, 60);
    EXPECT_FALSE(alive);
}
