// Track mechanics in the gameplay scene, with levels 5-7 loaded whole: parking, passengers,
// stunt loops, crates and barrels, as the player's car meets them.
#include "autopilot/Autopilot.h"
#include "core/Game_Controller.h"
#include "core/LevelAttempt.h"
#include "core/SelectorData.h"
#include "game_setup.h"
#include "gameplay_world.h"
#include "play/EndOfLevel.h"
#include "play/Level_Organiser.h"
#include "play/ResetButton.h"
#include "play/Scene_Organiser.h"
#include "play/UIController.h"
#include "play/VehicleReset.h"
#include "track/Damage.h"
#include "track/Environment.h"
#include "track/Hazards.h"
#include "track/Missiles.h"
#include "track/Orvel.h"
#include "track/Passengers.h"
#include "track/Player_Handler.h"

#include <engine/core/log.h>
#include <engine/physics/components.h>
#include <engine/render/components.h>
#include <engine/scene/assets.h>
#include <engine/scene/scene_file.h>
#include <engine/scene/scene_manager.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>
#include <engine/ui/ui.h>
#include <engine/vehicle/components.h>

#include <gtest/gtest.h>

using namespace engine;

namespace {

class TrackScene : public tests::GameplayWorld {
  protected:
    // Level n with car index `car`, from checkpoint `checkpoint` (0: the start).
    // Each load is a fresh attempt, as from the level map: its hints show again.
    void loadLevel(int n, int car = 0, int checkpoint = 0) {
        attempt::end();
        Game_Controller::Instance()->selected_Level = n;
        world.time().setTimeScale(1);
        if (SelectorData* d = world.assets().find<SelectorData>("SelectorData")) {
            d->LoadDataVault();
            d->Save.itemSelectedIndex = car;
            if (d->Save.Pos_Save_Index && size_t(n) <= d->Save.Pos_Save_Index->size())
                (*d->Save.Pos_Save_Index)[size_t(n - 1)] = checkpoint;
        }
        std::string error;
        ASSERT_TRUE(world.scenes().loadSceneNow("NewGame", &error)) << error;
        frames(2);
        ASSERT_NE(car_(), nullptr);
        seconds(4); // past the intro: the level's content is live
    }
    Player_Handler* ph() { return Game_Controller::Instance()->ref_Player_Handler.get(); }
    int coins() { return world.assets().find<SelectorData>("SelectorData")->Save.Coins; }
    GameObject* car_() { return so() ? so()->activePlayer.get() : nullptr; }
    orvel* carOrvel() { return car_()->getComponent<orvel>(); }
    GameObject* at(const std::string& path) {
        GameObject* o = world.findByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    // Stands the car still at a point (its body frozen, so nothing moves it on).
    void place(Vec3 p) {
        auto* rb = car_()->getComponent<Rigidbody>();
        rb->isKinematic = true;
        car_()->transform().setPosition(p + Vec3{0, 0.7f, 0});
        frames(2);
    }
};

} // namespace

TEST_F(TrackScene, ParkingCountdownRunsInTheBayRestoresOnLeavingAndCompletesOnce) {
    loadLevel(6);
    orvel* o = carOrvel();
    ASSERT_NE(o, nullptr);
    auto* bar = at("/Canvas/HUD/Parking/Bar")->getComponent<ui::Image>();
    ASSERT_NE(bar, nullptr);
    const float step = world.time().fixedDeltaTime();
    auto run = [&](float s) {
        for (int i = 0; i < int(s / step + 0.5f); ++i)
            o->park();
    };
    // The bar stays full during the first second, then empties over three.
    run(0.9f);
    EXPECT_FLOAT_EQ(bar->fillAmount, 1);
    run(1.5f);
    EXPECT_NEAR(bar->fillAmount, 1.6f / 3, 0.01f);
    // 3.9 s in the bay and out: the full 4 s again.
    run(1.5f);
    EXPECT_FALSE(so()->is_game_completed);
    o->resetTimer();
    EXPECT_FLOAT_EQ(o->timeLeft, 4);
    EXPECT_FLOAT_EQ(bar->fillAmount, 1);
    // While `a` is set the bay has no effect.
    o->a = 1;
    run(5);
    EXPECT_FLOAT_EQ(o->timeLeft, 4);
    EXPECT_FALSE(so()->is_game_completed);
    o->a = 0;
    run(4.1f);
    EXPECT_TRUE(so()->is_game_completed);
    EXPECT_TRUE(o->stop);
    EXPECT_TRUE(car_()->getComponent<Rigidbody>()->isKinematic);
    // Staying on does not complete the level again.
    so()->is_game_completed = false;
    run(1);
    EXPECT_FALSE(so()->is_game_completed);
}

TEST_F(TrackScene, CarStandingInTheParkingBayCompletesTheLevel) {
    loadLevel(6);
    place(at("/Levels/Level 6/Finish/Parking")->transform().position() - Vec3{0, 1.5f, 0});
    EXPECT_TRUE(at("/Canvas/HUD/Parking")->activeSelf()); // the bar shows while the car is in the bay
    seconds(3);
    EXPECT_FALSE(so()->is_game_completed);
    seconds(1.5f);
    EXPECT_TRUE(so()->is_game_completed);
}

TEST_F(TrackScene, PassengerBoardsOnlyWhenAllowedAndTheCarIsFree) {
    loadLevel(6);
    GameObject* passenger = at("/Levels/Level 6/Props/Passenger 1");
    auto* pc = passenger->getComponent<Passenger_Controller>();
    ASSERT_NE(pc, nullptr);
    Vec3 p = passenger->transform().position();
    Vec3 beside = p - passenger->transform().right() * 1.2f; // within reach: 1.2 m across, 0.7 m up
    struct Case {
        const char* what;
        bool allowed, busy;
        bool boards;
    };
    const Case cases[] = {
        {"boarding not allowed", false, false, false},
        {"a passenger already aboard", true, true, false},
        {"allowed and free", true, false, true},
    };
    for (const Case& c : cases) {
        place(beside - Vec3{0, 0.7f, 0} + Vec3{0, 0, 0});
        ph()->is_passenger_in = c.allowed;
        ph()->is_car_busy = c.busy;
        frames(1);
        EXPECT_EQ(pc->ref_passenger_picked, c.boards) << c.what;
        EXPECT_LT(pc->near_to_car, 2) << c.what;
    }
    EXPECT_EQ(passenger->parent(), car_());
    EXPECT_TRUE(ph()->is_car_busy);
    EXPECT_TRUE(at("/Levels/Level 6/Props/Drop-off 1")->activeSelf()); // its destination shows
    seconds(1.1f);
    EXPECT_FALSE(pc->ref_passenger_skin->activeSelf());
}

TEST_F(TrackScene, PassengerFollowsTheDrivenCarNotTheShowroomChoice) {
    Game_Controller::Instance()->player_selected_Car = 4; // stale: the car driven is car 2
    loadLevel(6, 2);
    ASSERT_EQ(car_(), so()->ref_selected_player[2].get());
    GameObject* passenger = at("/Levels/Level 6/Props/Passenger 1");
    auto* pc = passenger->getComponent<Passenger_Controller>();
    place(passenger->transform().position() - passenger->transform().right() * 1.2f);
    ph()->is_passenger_in = true;
    frames(2);
    ASSERT_TRUE(pc->ref_passenger_picked);
    EXPECT_EQ(passenger->parent(), so()->ref_selected_player[2].get());
}

TEST_F(TrackScene, DropOffFreesTheCarAndPaysThePassengersBonusOnce) {
    loadLevel(6);
    auto* pc = at("/Levels/Level 6/Props/Passenger 1")->getComponent<Passenger_Controller>();
    Level_Meta* meta = so()->ref_selected_level_Meta.get();
    place(at("/Levels/Level 6/Props/Passenger 1")->transform().position() - Vec3{0, 0.7f, 0});
    ph()->is_passenger_in = true;
    frames(2);
    ASSERT_TRUE(pc->ref_passenger_picked);
    int before = coins();
    float time = meta->ref_level_Info.ref_basic_Time;
    pc->dropOff();
    pc->dropOff();
    EXPECT_FALSE(ph()->is_car_busy);
    EXPECT_EQ(coins(), before + 50);
    EXPECT_NEAR(meta->ref_level_Info.ref_basic_Time, time + 10, 0.05f);
    EXPECT_EQ(pc->gameObject().parent(), at("/Levels/Level 6/Props")); // out of the car
    // Walks off, then the stop is done; it never boards again.
    ph()->is_passenger_in = true;
    seconds(2.2f);
    EXPECT_FALSE(ph()->is_passenger_out);
    EXPECT_FALSE(pc->gameObject().activeSelf());
    EXPECT_FALSE(ph()->is_car_busy);
}

TEST_F(TrackScene, StuntLoopSlowsTimeUntilItsEndOrAReset) {
    loadLevel(5);
    GameObject* start = at("/Levels/Level 5/Ramps/Ramp 1/rotate_path");
    GameObject* ring = at("/Levels/Level 5/Ramps/Ramp 1/Loop Ring");
    Vec3 ringBefore = ring->transform().localEulerAngles();
    auto* circle = at("/Cameras/Circle Camera")->getComponent<Camera>();
    // Onto a trigger, from a point clear of the loop's triggers so that it is entered afresh.
    auto into = [&](GameObject* trigger) {
        place(trigger->transform().position() - Vec3{0, 1.3f, 0} - trigger->transform().forward() * 20);
        place(trigger->transform().position() - Vec3{0, 1.3f, 0});
    };
    into(start);
    EXPECT_FLOAT_EQ(world.time().timeScale(), 0.5f);
    EXPECT_TRUE(circle->enabled());
    EXPECT_TRUE(carOrvel()->inStunt());
    EXPECT_GT((ring->transform().localEulerAngles() - ringBefore).length(), 1); // the ring swung into line
    // The camera stands where the level put it.
    auto* loop = start->getComponent<StuntLoop>();
    EXPECT_LT((circle->transform().position() - loop->cameraPosition).length(), 1e-3f);
    // Its end restores normal time and the driving camera.
    into(at("/Levels/Level 5/Ramps/Ramp 1/rotate_fast"));
    EXPECT_FLOAT_EQ(world.time().timeScale(), 1);
    EXPECT_FALSE(circle->enabled());
    // So does the reset button in the middle of a loop.
    into(start);
    ASSERT_FLOAT_EQ(world.time().timeScale(), 0.5f);
    at("/Canvas/HUD/Reset")->getComponent<Reset_Button>()->reset_Car();
    EXPECT_FLOAT_EQ(world.time().timeScale(), 1);
    EXPECT_FALSE(circle->enabled());
    // A fall into the catch volume below.
    into(start);
    ASSERT_FLOAT_EQ(world.time().timeScale(), 0.5f);
    place(start->transform().position() - Vec3{0, 25.3f, 0});
    EXPECT_FALSE(circle->enabled());
    EXPECT_FALSE(carOrvel()->inStunt());
    EXPECT_NE(world.time().timeScale(), 0.5f);
    // And the level's end.
    world.time().setTimeScale(1);
    into(start);
    so()->gameovercalled();
    frames(1);
    EXPECT_FALSE(circle->enabled());
    EXPECT_FALSE(carOrvel()->inStunt());
}

TEST_F(TrackScene, CratePaysTenCoinsOnceAndShowsTheNotice) {
    loadLevel(5);
    GameObject* crate = at("/Levels/Level 5/Props/Crate 1");
    Vec3 c = crate->transform().position();
    int before = coins();
    place(c - Vec3{0, 0.9f, 0});
    EXPECT_EQ(coins(), before + 10);
    EXPECT_TRUE(at("/Canvas/HUD/Prop Hit")->activeSelf());
    // Touched again: no more coins.
    place(c - Vec3{0, 0.9f, 0} + Vec3{0, 0, 6});
    place(c - Vec3{0, 0.9f, 0});
    EXPECT_EQ(coins(), before + 10);
    // The broken copy (a root object named like its template) goes after its effect.
    auto brokenCopies = [&] {
        int n = 0;
        for (GameObject* o : world.rootObjects())
            n += o->name().find("Broken") != std::string::npos;
        return n;
    };
    EXPECT_EQ(brokenCopies(), 1);
    seconds(8);
    EXPECT_EQ(brokenCopies(), 0);
}

TEST_F(TrackScene, BarrelTouchedFailsTheLevelAndABlastOutOfRangeDoesNot) {
    loadLevel(7);
    GameObject* barrel = at("/Levels/Level 7/Props/Barrel 2");
    // A blast far from the car only makes its noise.
    GameObject* blast = at("/Levels/Level 7/Props/Barrel 1/Blast");
    world.instantiate(*blast, blast->transform().position(), Quat::identity())->setActive(true);
    frames(3);
    EXPECT_FALSE(so()->is_game_failed);
    place(barrel->transform().position() - Vec3{0, 0.9f, 0});
    frames(2);
    EXPECT_TRUE(so()->is_game_failed);
}

TEST_F(TrackScene, AWonLevelStaysWonWhateverHitsTheCarAfterTheFinish) {
    // A missile still in flight takes the car's last hit points, and a barrel goes off beside
    // it: during the finish wait and again once the win step ran. The level stays won.
    loadLevel(7);
    auto* finish = world.findObjectOfType<LevelCompleteTrigger>();
    ASSERT_NE(finish, nullptr);
    auto* hp = car_()->getComponentInChildren<DamageManager>();
    ASSERT_NE(hp, nullptr);
    GameObject* blast = at("/Levels/Level 7/Props/Barrel 1/Blast");
    auto hitEverything = [&] {
        hp->ApplyDamage(150);
        GameObject* b = world.instantiate(*blast, car_()->transform().position(), Quat::identity());
        b->setActive(true);
        frames(2);
    };
    place(finish->transform().position());
    ASSERT_TRUE(so()->finishReached);
    hitEverything();
    EXPECT_FALSE(so()->is_game_failed) << "during the finish wait";
    seconds(5.5f);
    ASSERT_TRUE(so()->is_game_completed);
    hitEverything();
    EXPECT_FALSE(so()->is_game_failed) << "after the win step";
    seconds(5);
    EXPECT_FALSE(at("/Canvas/Level Failed")->activeSelf());
    EXPECT_TRUE(at("/Canvas/Level Complete/Panel/Buttons")->activeSelf());
}

TEST_F(TrackScene, AFallAfterTheFinishLeavesTheLevelWon) {
    // Off the track during the finish wait, with the free restart left and without it: the
    // catch volume holds the car, and neither a restart nor the failed panel takes the win.
    for (bool extraChance : {true, false}) {
        loadLevel(1);
        Game_Controller::Instance()->isAvailableExtraChance = extraChance;
        auto* finish = world.findObjectOfType<LevelCompleteTrigger>();
        ASSERT_NE(finish, nullptr);
        place(finish->transform().position());
        ASSERT_TRUE(so()->finishReached);
        for (auto* c : world.findObjectsOfType<wheelcollidercheck>())
            place(c->transform().position());
        frames(2);
        EXPECT_FALSE(so()->is_game_failed) << extraChance;
        EXPECT_FALSE(so()->extrachanceScreen && so()->extrachanceScreen->activeSelf()) << extraChance;
        seconds(5.5f);
        EXPECT_TRUE(so()->is_game_completed) << extraChance;
        EXPECT_FALSE(so()->is_game_failed) << extraChance;
    }
}

TEST_F(TrackScene, AutopilotDrivesTheSameAtFifteenAndAtOneHundredTwentyFramesASecond) {
    // The same 20 s of level 1 (a nitro stretch and a bend), at two frame rates: the
    // autopilot decides on every physics step, so the car ends up in the same place.
    Vec3 ends[2];
    const float rates[2] = {15, 120};
    for (int r = 0; r < 2; ++r) {
        loadLevel(1);
        auto* pilot = world.findObjectOfType<Autopilot>(true);
        ASSERT_NE(pilot, nullptr);
        pilot->setEnabled(true);
        for (int i = 0; i < int(20 * rates[r]); ++i)
            world.step(1.0f / rates[r]);
        ends[r] = car_()->transform().position();
        EXPECT_FALSE(so()->is_game_failed);
        pilot->setEnabled(false);
    }
    EXPECT_GT((ends[0] - Vec3{0, 200, 0}).length(), 200); // well on its way
    EXPECT_LT((ends[0] - ends[1]).length(), 6) << "15 fps and 120 fps runs part";
}

TEST_F(TrackScene, AutopilotLetsAShellAimedAtTheCarComeDownAheadOfIt) {
    // On level 9's first straight (along +z), with the level's own shooters off, a shell is
    // lobbed across the deck to come down on the car's line just when the car, keeping its
    // speed, gets there. Without dodging it is hit; the autopilot lets it fall ahead.
    for (bool dodging : {false, true}) {
        loadLevel(9);
        for (ShotLauncher* l : world.findObjectsOfType<ShotLauncher>())
            l->setEnabled(false);
        auto* pilot = world.findObjectOfType<Autopilot>(true);
        ASSERT_NE(pilot, nullptr);
        pilot->dodgeShots = dodging;
        pilot->setEnabled(true);
        for (int i = 0; i < 600 && car_()->getComponent<Rigidbody>()->velocity().z < 24.5f; ++i)
            frames(1); // up to speed
        auto* hp = car_()->getComponentInChildren<DamageManager>();
        ASSERT_NE(hp, nullptr);
        ASSERT_EQ(hp->HP, 100);
        Vec3 pos = car_()->transform().position();
        float v = car_()->getComponent<Rigidbody>()->velocity().z;
        ASSERT_GT(v, 24.5f) << "cruising up the straight";
        ASSERT_LT(pos.z, 100) << "with room ahead";

        // The shell's flight, reckoned by its own arc: from 18 m to the side, 3 m up, to a
        // point 10 m past the car's line, where it leaves the arc and drops.
        GameObject* shell = at("/Levels/Level 9/Props/Launcher 1/Shell");
        ASSERT_NE(shell, nullptr);
        auto* lob = shell->getComponent<Projectile>();
        Vec3 from{18, 3, 0}, to{-10, -0.6f, 0};
        Vec3 p = from;
        float t = 0;
        while ((p - to).length() >= 10) {
            p = lobbedStep(from, to, p, lob->speed * 1.5f / 60, lob->arcHeight);
            t += 1.0f / 60;
        }
        t += std::sqrt(2 * (p.y - to.y) / 9.81f);
        Vec3 meet = pos + Vec3{0, 0, v * t}; // where the car will be when it comes down
        GameObject* aim = world.createObject("Test Aim");
        aim->transform().setPosition(meet + to);
        GameObject* shot = world.instantiate(*shell, meet + from, Quat());
        ASSERT_NE(shot, nullptr);
        shot->getComponent<Projectile>()->target = aim;
        shot->setActive(true);
        Ref<GameObject> shotRef(shot); // the shell is destroyed when it comes down
        seconds(t + 1.5f);
        EXPECT_TRUE(!shotRef || shotRef->isDestroyed() || !shotRef->activeInHierarchy())
            << "the shell has come down";
        if (dodging)
            EXPECT_EQ(hp->HP, 100) << "the autopilot kept clear";
        else
            EXPECT_LT(hp->HP, 100) << "the shell was aimed at the car";
        EXPECT_FALSE(so()->is_game_failed);
        pilot->setEnabled(false);
    }
}

TEST_F(TrackScene, ObstacleKnocksTheCarUpAndAsideAndIsGone) {
    loadLevel(4);
    GameObject* obstacle = at("/Levels/Level 4/Props/Obstacle 1");
    Ref<GameObject> ref = obstacle;
    auto* rb = car_()->getComponent<Rigidbody>();
    Vec3 o = obstacle->transform().position();
    car_()->transform().setPosition({o.x, o.y - 0.4f, o.z - 5});
    frames(1);
    rb->setVelocity({0, 0, 8});
    Vec3 before;
    for (int i = 0; i < 60 && ref; ++i) {
        before = rb->velocity();
        frames(1);
    }
    ASSERT_FALSE(ref) << "the obstacle is removed on the first hit";
    frames(1);
    Vec3 kick = rb->velocity() - before;
    float mass = rb->mass;
    // An impulse of 15000 to 16999 N·s, always with a part up and a part to a side.
    EXPECT_GT(kick.y, 0);
    EXPECT_GT(std::fabs(kick.x), 0.01f);
    EXPECT_GT(kick.length(), 15000 / mass * 0.8f);
    EXPECT_LT(kick.length(), 17000 / mass * 1.1f);
}

TEST_F(TrackScene, KnockedDrumPaysOnceAfterASecondAndGoes) {
    loadLevel(5);
    GameObject* drum = world.createObject("Drum");
    drum->transform().setPosition(car_()->transform().position() + Vec3{0, 0, 30});
    drum->addComponent<Rigidbody>()->mass = 20;
    auto* de = drum->addComponent<DrumExplosion>();
    GameObject* fire = world.createObject("Fire", drum);
    fire->setActive(false);
    de->explosionParticle = fire;
    Ref<GameObject> ref = drum;
    frames(2);
    int before = coins();
    Collision bump;
    bump.gameObject = car_();
    de->onCollisionEnter(bump);
    de->onCollisionEnter(bump);                                            // bumped twice before it goes
    EXPECT_GT(drum->getComponent<Rigidbody>()->velocity().length(), 0.5f); // knocked away
    seconds(0.9f);
    EXPECT_EQ(coins(), before);
    seconds(0.2f);
    EXPECT_EQ(coins(), before + 10);
    EXPECT_TRUE(fire->activeSelf());
    seconds(0.6f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(coins(), before + 10);
}

TEST_F(TrackScene, AutopilotResumedPastThePassengerStopDrivesOnAndParks) {
    loadLevel(6, 0, 1); // the checkpoint lies past the pick-up bay
    ASSERT_EQ(car_()->transform().position().z > 150, true) << "started at the checkpoint";
    auto* pilot = world.findObjectOfType<Autopilot>(true);
    ASSERT_NE(pilot, nullptr);
    pilot->setEnabled(true);
    for (int i = 0; i < 60 * 60 && !so()->is_game_completed && !so()->is_game_failed; ++i)
        frames(1);
    EXPECT_TRUE(so()->is_game_completed);
    EXPECT_TRUE(carOrvel()->stop);
    pilot->setEnabled(false);
}

TEST_F(TrackScene, WeatherSwitchedOffGivesBackTheLevelsOwnSky) {
    // Each level is loaded after one of another mission, whose weather sky the world still
    // shows when the new level starts. Switching the weather off (N, R) shows the level's
    // own sky; on a stormy night the storm comes back when only the night goes.
    auto shown = [&] {
        SkyMaterial* s = RenderSettings::skybox(world);
        return s ? world.assets().nameOf(s) : std::string("no sky");
    };
    struct Case {
        int mission, level;
        const char* ownSky; // the level file's sky
    };
    const Case cases[] = {{3, 1, "SkyMorning"}, {2, 1, "SkyMorning"}, {3, 2, "SkyNoon"}, {1, 10, "SkyDusk"}};
    for (const Case& c : cases) {
        Game_Controller::Instance()->selected_Mission = c.mission;
        loadLevel(c.level);
        auto* night = world.findObjectOfType<DayAndNightHandler>();
        auto* rain = world.findObjectOfType<Change_environment>();
        ASSERT_TRUE(night && rain);
        ASSERT_TRUE(night->isNight() || rain->isRaining()) << c.mission << "/" << c.level;
        EXPECT_EQ(shown(), night->isNight() ? "SkyNight" : "SkyStorm") << c.mission << "/" << c.level;
        if (night->isNight()) {
            night->apply(false);
            frames(2);
            EXPECT_EQ(shown(), rain->isRaining() ? "SkyStorm" : c.ownSky) << c.mission << "/" << c.level;
        }
        if (rain->isRaining()) {
            rain->activateRain(false);
            frames(2);
            EXPECT_EQ(shown(), c.ownSky) << c.mission << "/" << c.level;
        }
        night->apply(true); // and back on: the night sky again
        frames(2);
        EXPECT_EQ(shown(), "SkyNight") << c.mission << "/" << c.level;
    }
}
