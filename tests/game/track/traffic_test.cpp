// Traffic, roaming animals, blinking lights, the drive-mode button and the self-moving
// shots, on a bare headless world.
#include "core/Game_Controller.h"
#include "game_types.h"
#include "play/Scene_Organiser.h"
#include "track/Damage.h"
#include "track/DriveMode.h"
#include "track/Lights.h"
#include "track/Missiles.h"
#include "track/Traffic.h"
#include "track_world.h"

#include <engine/controls/controls.h>
#include <engine/nav/components.h>
#include <engine/physics/components.h>
#include <engine/scene/registration.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

// Collision callbacks can be called straight from a test here, so a case picks the frame and the
// partner of a bump without having to steer bodies into each other.
class Track2 : public tests::TrackWorld {
  protected:
    // Only gameObject is filled in; contact points, velocities and the rest keep the defaults of
    // Collision. This suits handlers that decide by who hit them.
    void bump(Component* c, GameObject* by) {
        Collision hit;
        hit.gameObject = by;
        c->onCollisionEnter(hit);
    }
};

} // namespace

// The clock of this test counts from the first bump: a second bump follows at 3 s and the release
// is checked at 5.2 s. Had the second bump restarted the stop, it would last until 8 s and the
// checks at 5.2 s would fail.
TEST_F(Track2, BumpedTrafficStopsFiveSecondsFromTheFirstBumpOnlyForThePlayer) {
    GameObject* player = object("Car", {}, "Player");
    GameObject* other = object("Crate", {}, "Obstacle");
    GameObject* car = object("Traffic", {0, 0, 0});
    auto* mover = car->addComponent<nav::PathMover>();
    mover->points = {{0, 0, 0}, {0, 0, 1000}};
    mover->loop = false;
    auto* ai = car->addComponent<Traffic_AI>();
    GameObject* tyre = object("Tyre");
    ai->tyres = {tyre};
    GameObject* man = object("Man");
    auto* walker = man->addComponent<nav::PathMover>();
    walker->points = {{5, 0, 0}, {5, 0, 1000}};
    auto* pedestrian = man->addComponent<Man_AI>();
    run(0.5f);
    // Taken while the car is under way; the next 0.1 s of driving gives the wheel time to turn
    // visibly before the stop.
    Quat turning = tyre->transform().rotation();
    run(0.1f);

    bump(ai, other); // only the player stops them
    bump(pedestrian, other);
    EXPECT_TRUE(ai->can_Stop);
    EXPECT_FALSE(mover->isPaused());

    bump(ai, player);
    bump(pedestrian, player);
    EXPECT_FALSE(ai->can_Stop);
    EXPECT_TRUE(mover->isPaused());
    EXPECT_TRUE(walker->isPaused());
    Quat stopped = tyre->transform().rotation();
    // The dot product is the cosine of the angle the wheel's up axis has turned since `turning`.
    // Differing from 1 by more than 1e-4 means more than about 0.8 degrees.
    EXPECT_GT(std::fabs(dot(Vec3{0, 1, 0}, (stopped * turning.inverse()) * Vec3{0, 1, 0}) - 1), 1e-4f)
        << "the wheels turn while the car moves";
    // Read before any frame has run after the bump, so even a single frame of further driving
    // would show at 3 s.
    float z = car->transform().position().z;
    run(3);
    bump(ai, player); // during the stop: ignored, the stop is not lengthened
    bump(pedestrian, player);
    EXPECT_NEAR(car->transform().position().z, z, 1e-4f);
    // Both vectors have unit length, so the product can pass 1 only through rounding, which the
    // upper bound allows for. The lower bound is the real check: less than about 0.8 degrees of
    // turn.
    EXPECT_LT(dot(stopped * Vec3{0, 1, 0}, tyre->transform().rotation() * Vec3{0, 1, 0}), 1.0001f);
    EXPECT_GT(dot(stopped * Vec3{0, 1, 0}, tyre->transform().rotation() * Vec3{0, 1, 0}), 0.9999f)
        << "the wheels stand still while stopped";
    run(2.2f); // 5.2 s after the first bump
    EXPECT_TRUE(ai->can_Stop);
    EXPECT_TRUE(pedestrian->can_Stop);
    EXPECT_FALSE(mover->isPaused());
    EXPECT_FALSE(walker->isPaused());
    run(0.5f);
    EXPECT_GT(car->transform().position().z, z + 1);
}

// The distances are chosen around noticeDistance = 20: 100 is too far, 15 is near enough, and 60
// is too far again but comes after the dog has noticed the car.
TEST_F(Track2, AnimalChasesOnceThePlayerComesNear) {
    GameObject* player = object("Car", {0, 0, 100}, "Player");
    GameObject* dog = object("Dog");
    auto* agent = dog->addComponent<nav::NavAgent>();
    auto* animal = dog->addComponent<Animal_Enemy_Handler>();
    animal->isEnemy_Near_to_Player = true; // cleared at the first frame
    animal->Enemy_Destination = player;
    animal->noticeDistance = 20;
    run(0.1f);
    EXPECT_FALSE(animal->isEnemy_Near_to_Player);
    EXPECT_FALSE(agent->hasDestination);
    player->transform().setPosition({0, 0, 15});
    run(0.1f);
    EXPECT_TRUE(animal->isEnemy_Near_to_Player);
    // An assertion that ends the test, because the destination read further down means nothing
    // unless one was set.
    ASSERT_TRUE(agent->hasDestination);
    player->transform().setPosition({0, 0, 60}); // it keeps chasing once it has seen the car
    run(0.1f);
    EXPECT_TRUE(animal->isEnemy_Near_to_Player);
    // The player moved to 60 after the chase began, so the destination has to be renewed during
    // the chase; one set only at the moment of noticing would still be 15.
    EXPECT_NEAR(agent->destination.z, 60, 1e-4f);
}

// The two lights start in opposite states to tell copying from flipping. After the first blink
// both are shown: b follows the new state of a, whereas flipping each light by itself would have
// hidden b. The checks at 0.9, 1.1 and 2.1 s keep 0.1 s clear of the blinks at 1 and 2 s.
TEST_F(Track2, LightsBlinkTogetherEverySecondFromTheFirstLight) {
    GameObject* a = object("A");
    GameObject* b = object("B");
    a->setActive(false); // the first light starts hidden, the other shown
    auto* lights = object("Lights")->addComponent<lightsHandler>();
    lights->carlights = {a, b};
    run(0.9f);
    EXPECT_FALSE(a->activeSelf());
    run(0.2f);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());
    run(1);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
}

TEST_F(Track2, DriveModeKeepsTheStoredModeAtStartAndCyclesThroughAllThree) {
    auto store = KeyValueStore::openInMemory();
    // The store has to be in place before the settings are reloaded, so that they come from this
    // empty store and the Tilt set next is written to it.
    setPrefs(store.store.get());
    controls::reloadSettings();
    // Set before the button's component exists, so its first frame finds a stored mode that it
    // must take over and not replace.
    controls::setInputMode(vehicle::InputMode::Tilt);
    GameObject* left = object("Left");
    GameObject* right = object("Right");
    GameObject* wheel = object("Wheel");
    GameObject* note = object("Tilt Note");
    auto* icon = object("Icon")->addComponent<ui::Image>();
    auto* gp = object("Buttons")->addComponent<GPButtonsHandler>();
    gp->ref_touchSteer = {left, right};
    gp->ref_wheel = wheel;
    gp->ref_tiltNote = note;
    gp->ref_modeIcon = icon;
    // What each mode shows: the steer buttons, the wheel, the tilt note.
    auto shows = [&](bool buttons, bool wheelShown, bool noteShown, const char* sprite, const char* what) {
        EXPECT_EQ(left->activeSelf(), buttons) << what;
        EXPECT_EQ(right->activeSelf(), buttons) << what;
        EXPECT_EQ(wheel->activeSelf(), wheelShown) << what;
        EXPECT_EQ(note->activeSelf(), noteShown) << what;
        EXPECT_EQ(icon->sprite, sprite) << what;
    };
    run(0.1f);
    EXPECT_EQ(controls::settings().inputMode, vehicle::InputMode::Tilt) << "the first frame stores nothing";
    EXPECT_TRUE(GPButtonsHandler::istilt());
    EXPECT_FALSE(GPButtonsHandler::isSteering());
    shows(false, false, true, "btn_mode_tilt", "start in tilt");
    struct Step {
        vehicle::InputMode mode;
        bool buttons, wheel, note;
        const char* sprite;
    };
    // The order is part of the check: from Tilt, three presses lead through buttons and wheel back
    // to Tilt, each one starting from the mode the previous press left.
    const Step cycle[] = {{vehicle::InputMode::TouchButtons, true, false, false, "btn_mode_buttons"},
                          {vehicle::InputMode::SteeringWheel, false, true, false, "btn_mode_wheel"},
                          {vehicle::InputMode::Tilt, false, false, true, "btn_mode_tilt"}};
    for (const Step& s : cycle) {
        gp->ChangeDriveMode();
        EXPECT_EQ(controls::settings().inputMode, s.mode);
        EXPECT_EQ(GPButtonsHandler::isSteering(), s.mode == vehicle::InputMode::SteeringWheel);
        EXPECT_EQ(GPButtonsHandler::istilt(), s.mode == vehicle::InputMode::Tilt);
        shows(s.buttons, s.wheel, s.note, s.sprite, s.sprite);
    }
    controls::reloadSettings(); // stored, not only applied
    EXPECT_EQ(controls::settings().inputMode, vehicle::InputMode::Tilt);
    gp->DriveMode = 7; // a value outside the cycle changes nothing
    gp->ChangeDriveMode();
    EXPECT_EQ(controls::settings().inputMode, vehicle::InputMode::Tilt);
    // The store is a local that dies with this test, so prefs must let go of it first; the reload
    // then takes the settings from whatever is left without it.
    setPrefs(nullptr);
    controls::reloadSettings();
}

// Each case feeds the position returned by lobbedStep back into it, 0.5 at a time, until the shot
// is within 0.001 of its target. The cap of 10000 steps turns a shot that never arrives into a
// failure and not an endless loop.
TEST(LobbedShot, ArcsFromStartToTargetIncludingEqualX) {
    struct Case {
        Vec3 start, target;
        float arcHeight;
    };
    // The cases differ in which axes have any distance to cover, since a height worked out from
    // progress along x alone would divide by zero where the x values are equal.
    const Case cases[] = {
        {{0, 0, 3}, {40, 0, 3}, 5},   // level
        {{0, 10, 0}, {-30, 0, 0}, 8}, // downhill, backwards along x
        {{2, 0, 0}, {2, 0, 30}, 4},   // equal x: the arc runs along z
        {{2, 0, 0}, {2, 20, 0}, 0},   // equal x and z: straight up
        {{1, 1, 1}, {1, 1, 1}, 4},    // no distance at all
    };
    for (const Case& c : cases) {
        Vec3 at = c.start;
        Vec3 line = c.target - c.start;
        float total = line.length();
        int steps = 0;
        bool sawHalfway = false;
        // With start equal to target the body never runs, so no step is taken and the division by
        // total * total below is never reached with zero.
        while ((at - c.target).length() > 1e-3f && steps < 10000) {
            at = lobbedStep(c.start, c.target, at, 0.5f, c.arcHeight);
            ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
            ++steps;
            // Halfway along, the shot is arcHeight over the straight line.
            float along = dot(at - c.start, line) / (total * total);
            // Progress is measured on a horizontal axis where there is one, because the arc's
            // extra height spoils the projection on a sloping line. In the downhill case the
            // middle is offset (-15, 3, 0) from the start, and projecting it on (-30, -10, 0)
            // gives 420 / 1000 = 0.42 instead of 0.5. The vertical case has arcHeight 0 and can
            // keep the projection.
            if (std::fabs(line.x) > 1e-3f)
                along = (at.x - c.start.x) / line.x;
            else if (std::fabs(line.z) > 1e-3f)
                along = (at.z - c.start.z) / line.z;
            // The window is narrow against the step: in the level case 0.04 units either side of x
            // = 20. A step must land on the middle itself, as the 40th step of 0.5 does.
            if (std::fabs(along - 0.5f) < 1e-3f) {
                sawHalfway = true;
                // Downhill, for example, this expects 10 - 5 + 8 = 13.
                EXPECT_NEAR(at.y, c.start.y + line.y * 0.5f + c.arcHeight, 0.05f) << c.target.x;
            }
        }
        EXPECT_LT(steps, 10000) << "reaches its target";
        // The middle must have been met in every case that has a distance, otherwise the height
        // check above could be skipped unnoticed.
        EXPECT_EQ(sawHalfway, total > 1e-3f) << c.target.x << "," << c.target.y << "," << c.target.z;
    }
}

// At speed 10, the 4 s of flight cover 40 of the 50 units and leave the ten at which the shot
// switches itself off and frees its body for physics.
TEST_F(Track2, ProjectileHandsOverToPhysicsTenUnitsShort) {
    GameObject* target = object("Target", {50, 0, 0});
    GameObject* shot = object("Shot", {0, 0, 0});
    auto* rb = shot->addComponent<Rigidbody>();
    rb->isKinematic = true;
    shot->addComponent<SphereCollider>();
    auto* p = shot->addComponent<Projectile>();
    p->target = target;
    p->speed = 10;
    p->arcHeight = 6;
    run(4);
    EXPECT_FALSE(p->enabled());
    EXPECT_FALSE(rb->isKinematic);
    EXPECT_NEAR(p->targetPos.x, 50, 1e-4f);
}

// The two slanted cases bracket the cone: (20, 0, 40) lies about 27 degrees off the missile's
// forward axis and must lock, (40, 0, 10) about 76 degrees off and must not.
TEST_F(Track2, MissileLocksOnlyInsideItsConeAndRange) {
    struct Case {
        Vec3 at;
        bool seeker;
        bool locks;
    };
    const Case cases[] = {
        {{0, 0, 40}, true, true},   // dead ahead
        {{20, 0, 40}, true, true},  // inside the cone
        {{40, 0, 10}, true, false}, // outside the cone
        {{0, 0, -30}, true, false}, // behind
        {{0, 0, 90}, true, false},  // beyond DistanceLock
        {{0, 0, 40}, false, false}, // not a seeker
    };
    for (const Case& c : cases) {
        // A fresh world for each case keeps the cars of earlier cases from being found as targets.
        // The physics system is declared after its world and so is destroyed before it.
        World w;
        PhysicsSystem ps(w);
        GameObject* car = w.createObject("Car");
        car->setTag("Player");
        car->transform().setPosition(c.at);
        GameObject* m = w.createObject("Missile");
        auto* missile = m->addComponent<MoverMissile>();
        missile->TargetTag = {"Player"};
        missile->Seeker = c.seeker;
        missile->Speed = missile->SpeedMax = 0; // holds still: only the cone matters
        missile->Noise = {};
        missile->DurationLock = 5;
        for (int i = 0; i < 10; ++i)
            w.step(1.0f / 60);
        EXPECT_EQ(missile->Target.get() == car, c.locks) << c.at.x << "," << c.at.z;
        EXPECT_EQ(missile->locked, c.locks);
    }
}

// Detonation is due at LifeTime - 0.5 = 1.5 s. The runs add up to 1.4 s just before it, 1.6 s just
// after it and 2.6 s at the end, well past the lifetime itself.
TEST_F(Track2, MissileDropsATargetThatFallsBehindAndDetonatesOnceBeforeItsLifetime) {
    GameObject* car = object("Car", {0, 0, 30}, "Player");
    GameObject* m = object("Missile");
    auto* missile = m->addComponent<MoverMissile>();
    missile->Speed = missile->SpeedMax = 0;
    missile->Noise = {};
    missile->Damping = 0; // it cannot turn, so the target leaves the cone
    missile->LifeTime = 2;
    missile->Target = car;
    auto* damage = m->addComponent<Damage>();
    damage->Explosive = true;
    damage->ExplosionRadius = 5;
    // Two units from the missile and so inside the blast radius of 5, while the car stands 30
    // away.
    GameObject* near = object("Near", {0, 0, 2});
    near->addComponent<BoxCollider>();
    auto* hp = near->addComponent<DamageManager>();
    // Handles: the missile's object goes away with its blast.
    engine::Ref<MoverMissile> ref = missile;
    engine::Ref<GameObject> alive = m;
    run(0.1f);
    EXPECT_EQ(missile->Target.get(), car);
    car->transform().setPosition({0, 0, -30});
    run(0.1f);
    EXPECT_EQ(missile->Target.get(), nullptr);
    run(1.2f); // 1.4 s: not yet
    // The handle must still be valid here, because the next line reads through it; the raw pointer
    // `missile` is not used from this point on.
    ASSERT_TRUE(ref);
    EXPECT_FALSE(ref->detonated());
    EXPECT_EQ(hp->HP, 100);
    run(0.2f); // past LifeTime - 0.5
    // Either outcome is right: the blast may already have removed the object, or it is still there
    // and marked as detonated.
    EXPECT_TRUE(!ref || ref->detonated());
    // One blast costs 20 of 100 points; a second would leave 60, which the check one second later
    // rules out.
    EXPECT_EQ(hp->HP, 80);
    run(1);
    EXPECT_EQ(hp->HP, 80) << "a missile detonates once";
    EXPECT_FALSE(alive);
}

// No target is assigned, so the missile has to find the car by its tag. The car starts about 67
// units away and 27 degrees off the axis, within DistanceLock = 100, and drives sideways at 8
// units per second, so flying at its first position would not do.
TEST_F(Track2, FiredMissileHomesOntoTheMovingCarAndDamagesIt) {
    GameObject* car = object("PlayerCollider", {30, 0, 60}, "Player");
    auto* body = car->addComponent<BoxCollider>();
    body->size = {2, 1.5f, 4};
    auto* hp = car->addComponent<DamageManager>();
    GameObject* m = object("Missile", {0, 0, 0}, "EnemyRocket");
    auto* rb = m->addComponent<Rigidbody>();
    rb->useGravity = false;
    m->addComponent<SphereCollider>()->radius = 0.4f;
    auto* missile = m->addComponent<MoverMissile>();
    missile->TargetTag = {"Player"};
    missile->Seeker = true;
    missile->Speed = 30;
    missile->SpeedMax = 45;
    missile->SpeedMult = 10;
    missile->DurationLock = 10;
    missile->DistanceLock = 100;
    missile->Damping = 8;
    missile->LifeTime = 5;
    m->addComponent<Damage>()->damage = 30;
    engine::Ref<GameObject> alive = m;
    float t = 0;
    // The loop ends when the missile's object is gone. A miss also ends it, through the missile's
    // own detonation at 5 - 0.5 = 4.5 s, and the time check below tells the two apart.
    while (t < 5 && alive) {
        car->transform().setPosition(car->transform().position() + Vec3{-8, 0, 0} * (1.0f / 60));
        world.step(1.0f / 60);
        t += 1.0f / 60;
    }
    EXPECT_LT(t, 4.5f) << "it hits before it would detonate by itself";
    EXPECT_EQ(hp->HP, 70);
}

// The first hit leaves 40 of 100 points and must change nothing; the second takes the car below
// zero and must fail the level without destroying the car.
TEST_F(Track2, PlayerCarOutOfHitPointsLosesTheLevel) {
    GameObject* host = object("Game");
    // Done before the components are added, so neither of them gets to run its start-up, which
    // would want a whole level around it.
    host->setActive(false); // the controller and the level's organiser stay idle
    auto* gc = host->addComponent<Game_Controller>();
    auto* so = host->addComponent<Scene_Organiser>();
    // The controller has to be found although its object is inactive.
    ASSERT_EQ(Game_Controller::existing(), gc);
    gc->ref_Scene_Organiser = so;
    GameObject* car = object("PlayerCollider", {}, "Player");
    auto* hp = car->addComponent<DamageManager>();
    hp->ApplyDamage(60);
    EXPECT_FALSE(so->is_game_failed);
    hp->ApplyDamage(60);
    EXPECT_TRUE(so->is_game_failed);
    EXPECT_FALSE(car->isDestroyed());
}

// In range, shots are due after 0.5 s and 2 s later, so 0.6 s gives one and 2.6 s gives two. A
// third would be due at 4.5 s, which falls within the 3 s spent out of range.
TEST_F(Track2, LauncherFiresCopiesAtItsPaceOnlyWhileTheCarIsInRange) {
    GameObject* car = object("Car", {0, 0, 200}, "Player");
    GameObject* turret = object("Turret");
    GameObject* shot = world.createObject("Shot", turret);
    shot->setActive(false);
    auto* launcher = turret->addComponent<ShotLauncher>();
    launcher->shot = shot;
    launcher->range = 50;
    launcher->interval = 2;
    launcher->firstDelay = 0.5f;
    run(1);
    EXPECT_EQ(launcher->shotsFired, 0); // out of range
    car->transform().setPosition({0, 0, 40});
    run(0.6f);
    EXPECT_EQ(launcher->shotsFired, 1);
    run(2);
    EXPECT_EQ(launcher->shotsFired, 2);
    car->transform().setPosition({0, 0, 80});
    run(3);
    EXPECT_EQ(launcher->shotsFired, 2);
    EXPECT_FALSE(shot->activeSelf()) << "the template stays put";
}

// Unlike the tests that call the handler themselves, this one needs physics to report the hit. The
// boxes start with a gap of 2 units and close at about 13 units per second, so they touch after
// some 0.16 s. The check at 0.5 s falls well inside the five-second stop.
TEST_F(Track2, ARealCollisionWithThePlayersCarStopsTraffic) {
    GameObject* car = object("Car", {0, 0, -6}, "Player");
    auto* body = car->addComponent<Rigidbody>();
    body->useGravity = false;
    car->addComponent<BoxCollider>()->size = {2, 1.4f, 4};
    GameObject* traffic = object("Traffic", {0, 0, 0});
    auto* rb = traffic->addComponent<Rigidbody>();
    rb->isKinematic = true;
    rb->useGravity = false;
    traffic->addComponent<BoxCollider>()->size = {2, 1.4f, 4};
    auto* mover = traffic->addComponent<nav::PathMover>();
    mover->points = {{0, 0, 0}, {0, 0, 300}};
    mover->speed = 2;
    auto* ai = traffic->addComponent<Traffic_AI>();
    run(0.05f);
    body->setVelocity({0, 0, 15});
    run(0.5f);
    EXPECT_FALSE(ai->can_Stop);
    EXPECT_TRUE(mover->isPaused());
}
