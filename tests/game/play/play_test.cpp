// The gameplay scene, loaded whole with level 1, in a headless world with physics.
#include "common/Sound_Controller.h"
#include "core/Game_Controller.h"
#include "core/SelectorData.h"
#include "game_setup.h"
#include "gameplay_world.h"
#include "play/DrivingSounds.h"
#include "play/EndOfLevel.h"
#include "play/Level_Organiser.h"
#include "play/ResetButton.h"
#include "play/Scene_Organiser.h"
#include "play/Timer.h"
#include "play/UIController.h"
#include "play/VehicleReset.h"
#include "services/AdsPlugin.h"
#include "services/TavixAdsHelperClass.h"
#include "track/JumpControl.h"
#include "track/Nitro.h"

#include <engine/ads/ads.h>
#include <engine/camera/components.h>
#include <engine/core/log.h>
#include <engine/core/random.h>
#include <engine/fx/fx.h>
#include <engine/input/global.h>
#include <engine/physics/components.h>
#include <engine/render/components.h>
#include <engine/scene/assets.h>
#include <engine/scene/scene_file.h>
#include <engine/scene/scene_manager.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>
#include <engine/vehicle/components.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace engine;

namespace {

class GameplayScene : public tests::GameplayWorld {
  protected:
    void loadLevel(int n) {
        Game_Controller::Instance()->selected_Level = n;
        world.time().setTimeScale(1); // as every way into a level leaves it
        std::string error;
        ASSERT_TRUE(world.scenes().loadSceneNow("NewGame", &error)) << error;
        frames(2);
    }
    SelectorData* data() { return world.assets().find<SelectorData>("SelectorData"); }
    GameObject* car() { return so()->activePlayer.get(); }
    // Drops the car far below the track, into the catch volume.
    void dropCar() { car()->transform().setPosition(car()->transform().position() - Vec3{0, 24, 0}); }
    std::string textAt(const char* path) {
        GameObject* o = world.findByPath(path);
        auto* t = o ? o->getComponent<ui::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
};

} // namespace

TEST_F(GameplayScene, CountdownStartsAfterThreeSecondsShowsWholeSecondsAndFailsAtZero) {
    loadLevel(1);
    const char* shown = "/Canvas/HUD/Countdown/Value";
    Level_Meta* meta = so()->ref_selected_level_Meta.get();
    ASSERT_NE(meta, nullptr);
    seconds(2.8f);
    EXPECT_EQ(textAt(shown), ""); // as authored during the first 3 seconds
    EXPECT_FLOAT_EQ(meta->ref_level_Info.ref_basic_Time, 75);
    seconds(0.4f);
    EXPECT_EQ(textAt(shown), "74");
    meta->ref_level_Info.ref_basic_Time = 1.5f;
    seconds(0.6f);
    EXPECT_EQ(textAt(shown), "0"); // the last second shows 0
    EXPECT_FALSE(so()->is_game_failed);
    seconds(1.0f);
    EXPECT_TRUE(so()->is_game_failed);
    // The failed panel is held open: hiding it has no lasting effect.
    so()->Game_Failed->setActive(false);
    frames(1);
    EXPECT_TRUE(so()->Game_Failed->activeSelf());
}

TEST_F(GameplayScene, WinningPaysARewardJustBelowTheLevelsAndClearsTheCheckpoint) {
    for (int r : {500, 60}) {
        for (uint64_t seed : {1u, 7u, 99u}) {
            engine::random().setSeed(seed);
            loadLevel(1);
            int before = data()->Save.Coins;
            (*data()->Save.Pos_Save_Index)[0] = 1;
            so()->ref_selected_level_Meta->levelReward = r;
            so()->gameovercalled();
            EXPECT_EQ((*data()->Save.Pos_Save_Index)[0], 0);
            EXPECT_TRUE(so()->Game_Completed->activeSelf());
            auto* panel = so()->Game_Completed->getComponent<MissionComplete>();
            ASSERT_NE(panel, nullptr);
            seconds(2.8f); // 1.5 s + 1 s, then the counter runs 0..70 before the payment
            EXPECT_FALSE(panel->buttons->activeSelf());
            seconds(2.0f);
            EXPECT_TRUE(panel->buttons->activeSelf());
            EXPECT_GE(panel->levelReward, r - 100);
            EXPECT_LT(panel->levelReward, r);
            EXPECT_EQ(data()->Save.Coins, before + panel->levelReward); // may lower coins when r < 100
            EXPECT_EQ(textAt("/Canvas/Level Complete/Panel/Reward/Value"),
                      std::to_string(panel->levelReward));
        }
    }
}

TEST_F(GameplayScene, FirstFallSpendsTheExtraChanceWithTheClockHeldAndReloads) {
    loadLevel(1);
    ASSERT_TRUE(Game_Controller::Instance()->isAvailableExtraChance);
    seconds(3.5f); // the countdown runs
    float& clock = so()->ref_selected_level_Meta->ref_level_Info.ref_basic_Time;
    dropCar();
    seconds(0.5f);
    auto* rb = car()->getComponent<Rigidbody>();
    EXPECT_TRUE(rb->isKinematic); // frozen while the extra-chance screen shows
    EXPECT_TRUE(so()->extrachanceScreen->activeSelf());
    const float shown = clock;
    seconds(1.0f);
    EXPECT_FLOAT_EQ(clock, shown); // the clock does not run behind the message
    seconds(1.5f);
    EXPECT_FALSE(Game_Controller::Instance()->isAvailableExtraChance);
    EXPECT_EQ(world.scenes().activeSceneName(), "NewGame");
    ASSERT_NE(so(), nullptr);
    EXPECT_FALSE(so()->is_game_failed); // a fresh attempt
}

// The failed panel says how the level was lost: the clock ran out, or the car fell with no
// chance left (the revive declined, or none it could pay for).
TEST_F(GameplayScene, FailedPanelSaysHowTheLevelWasLost) {
    auto fallWith = [this](int coins, bool declined) {
        Game_Controller::Instance()->isAvailableExtraChance = false;
        data()->Save.Coins = coins; // and no video without the ads
        dropCar();
        seconds(0.5f);
        if (declined)
            world.findByPath("/Canvas/Revive Panel")->getComponent<RevivePanel>()->CloseRevivalPanel();
    };
    struct Case {
        const char* how;
        std::function<void()> lose;
        const char* text;
    };
    const Case cases[] = {
        {"out of time", [this] { so()->ref_selected_level_Meta->ref_level_Info.ref_basic_Time = 0.5f; },
         "Out of time. Try again!"},
        {"fell, revive declined", [&] { fallWith(1000, true); }, "Off the track. Try again!"},
        {"fell, nothing to pay with", [&] { fallWith(0, false); }, "Off the track. Try again!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        loadLevel(1);
        seconds(4.0f);
        c.lose();
        seconds(2.0f);
        ASSERT_TRUE(so()->is_game_failed);
        EXPECT_EQ(textAt("/Canvas/Level Failed/Panel/Subtitle"), c.text);
    }
}

// With the extra chance spent, the revive panel is offered to a player who can pay for it.
TEST_F(GameplayScene, SecondFallOffersTheReviveWhenThePlayerCanPay) {
    struct Case {
        int coins;
        const char* action; // "" = too poor: no offer
        bool failed;
    };
    for (const Case& c :
         {Case{299, "", true}, Case{300, "ReviveByCoins", false}, Case{5000, "CloseRevivalPanel", true}}) {
        SCOPED_TRACE(c.coins);
        loadLevel(1);
        Game_Controller::Instance()->isAvailableExtraChance = false;
        data()->Save.Coins = c.coins;
        seconds(4.0f);
        const Vec3 start = car()->transform().position();
        const float clock = so()->ref_selected_level_Meta->ref_level_Info.ref_basic_Time;
        dropCar();
        seconds(0.5f);
        GameObject* panel = so()->revivePanel.get();
        ASSERT_NE(panel, nullptr);
        if (!*c.action) {
            EXPECT_FALSE(panel->activeSelf());
            EXPECT_TRUE(so()->is_game_failed);
            continue;
        }
        EXPECT_TRUE(panel->activeSelf());
        EXPECT_FALSE(so()->is_game_failed);
        EXPECT_EQ(world.time().timeScale(), 0);
        EXPECT_EQ(textAt("/Canvas/Revive Panel/Panel/Coins/Value"), std::to_string(c.coins));
        auto* revive = panel->getComponent<RevivePanel>();
        if (std::string(c.action) == "ReviveByCoins")
            revive->ReviveByCoins();
        else
            revive->CloseRevivalPanel();
        seconds(1.0f);
        EXPECT_EQ(so()->is_game_failed, c.failed);
        if (c.failed) continue;
        EXPECT_EQ(data()->Save.Coins, c.coins - 300);
        EXPECT_EQ(textAt("/Canvas/HUD/Coins/Value"), std::to_string(c.coins - 300));
        EXPECT_EQ(world.time().timeScale(), 1);
        EXPECT_FALSE(car()->getComponent<Rigidbody>()->isKinematic);
        EXPECT_LT((car()->transform().position() - start).length(), 3.0f);              // back on the track
        EXPECT_LT(so()->ref_selected_level_Meta->ref_level_Info.ref_basic_Time, clock); // the same clock
    }
}

// The in-level next-level buttons start the next level only when it is open; a locked one
// sends the player to the menu's level map instead.
TEST_F(GameplayScene, NextLevelButtonsNeverStartALockedLevel) {
    struct Case {
        const char* button; // "Nextlevel" of the pause dialog, "Next" of the HUD
        int openLevels;
        const char* scene;
        int level;
    };
    const Case cases[] = {{"Nextlevel", 2, "NewGame", 2},
                          {"Nextlevel", 1, "Main_Menu", 1},
                          {"Next", 2, "NewGame", 2},
                          {"Next", 1, "Main_Menu", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " with " + std::to_string(c.openLevels) + " open");
        prefs().setInt("Mission1Levels", c.openLevels);
        Game_Controller::Instance()->selected_Mission = 1;
        Game_Controller::Instance()->showLevelScreen = false;
        loadLevel(1);
        if (std::string(c.button) == "Next")
            Game_Controller::Instance()->ref_UIController->ButtonClicked(c.button);
        else
            so()->Game_Dialouge(c.button);
        seconds(0.3f);
        EXPECT_EQ(world.scenes().activeSceneName(), c.scene);
        EXPECT_EQ(Game_Controller::Instance()->selected_Level, c.level);
        EXPECT_EQ(world.time().timeScale(), 1);
    }
}

// The revive panel's video: greyed until a video has loaded; watched to the end it revives
// for free (the gameplay scene pays its 500 coins for the video as well); closed early, the
// panel stays.
TEST_F(GameplayScene, ReviveByVideoNeedsAReadyVideoWatchedToTheEnd) {
    GameObject* host = world.createObject("AdsPlugin");
    AdsPlugin* ads = host->addComponent<AdsPlugin>();
    for (bool watched : {false, true}) {
        SCOPED_TRACE(watched);
        loadLevel(1);
        Game_Controller::Instance()->isAvailableExtraChance = false;
        data()->Save.Coins = 300;
        seconds(4.0f);
        dropCar();
        seconds(0.5f);
        GameObject* panel = so()->revivePanel.get();
        ASSERT_TRUE(panel && panel->activeSelf());
        auto* button =
            world.findByPath("/Canvas/Revive Panel/Panel/Video Revive")->getComponent<ui::Button>();
        if (!watched) {
            EXPECT_FALSE(button->interactable) << "no video before the ads start";
            EXPECT_EQ(textAt("/Canvas/Revive Panel/Panel/Video Revive/Label"), "No video now");
            ads->initiliazePlugin(false);
        }
        seconds(0.6f); // real time runs behind the panel
        ASSERT_TRUE(button->interactable);
        EXPECT_EQ(textAt("/Canvas/Revive Panel/Panel/Video Revive/Label"), "WATCH VIDEO");
        panel->getComponent<RevivePanel>()->ReviveByVideo();
        seconds(watched ? 5.2f : 2.0f);
        ASSERT_TRUE(engine::ads::closeFullScreenAd());
        seconds(0.5f);
        EXPECT_EQ(panel->activeSelf(), !watched);
        EXPECT_FALSE(so()->is_game_failed);
        EXPECT_EQ(data()->Save.Coins, watched ? 800 : 300);
        EXPECT_EQ(world.time().timeScale(), watched ? 1 : 0);
        if (watched) {
            EXPECT_FALSE(car()->getComponent<Rigidbody>()->isKinematic);
        }
    }
    engine::ads::shutdown();
}

// The revive is offered to a player who can pay for it or watch a video for it; one who can
// do neither loses the level at the fall.
TEST_F(GameplayScene, TheReviveIsOfferedWhenCoinsOrAVideoCanPayForIt) {
    GameObject* host = world.createObject("AdsPlugin");
    AdsPlugin* ads = host->addComponent<AdsPlugin>();
    struct Case {
        int coins;
        bool video;
        bool offered;
    };
    for (const Case& c : {Case{300, false, true}, Case{0, true, true}, Case{0, false, false}}) {
        SCOPED_TRACE(std::to_string(c.coins) + (c.video ? " with a video" : " without a video"));
        if (c.video) ads->initiliazePlugin(false);
        loadLevel(1);
        Game_Controller::Instance()->isAvailableExtraChance = false;
        data()->Save.Coins = c.coins;
        seconds(4.0f);
        ASSERT_EQ(TavixAdsHelperClass::IsRewardedAvailable(), c.video);
        dropCar();
        seconds(0.5f);
        EXPECT_EQ(so()->revivePanel->activeSelf(), c.offered);
        EXPECT_EQ(so()->is_game_failed, !c.offered);
        engine::ads::shutdown();
    }
}

// A button tapped in the frame its panel opens (before the panel's first update) must not be
// followed by the panel stopping time: the next scene would start frozen.
TEST_F(GameplayScene, ButtonTappedAsAnEndPanelOpensLeavesTheNextSceneRunning) {
    struct Case {
        const char* button;
        bool won;
        const char* scene;
    };
    for (const Case& c : {Case{"Restart", false, "NewGame"}, Case{"Home", false, "Main_Menu"},
                          Case{"Next", true, "Main_Menu"}, Case{"Menu", true, "Main_Menu"}}) {
        SCOPED_TRACE(c.button);
        loadLevel(1);
        if (c.won) {
            so()->gameovercalled();
            seconds(2.0f);
            ASSERT_FALSE(world.findByPath("/Canvas/Level Complete/Panel/Buttons")->activeSelf());
            // Step until the buttons show, then tap at once.
            while (!world.findByPath("/Canvas/Level Complete/Panel/Buttons")->activeSelf())
                frames(1);
            if (std::string(c.button) == "Next")
                so()->nextforgamecomplete();
            else
                so()->MainMenuLvlCompleteBtn();
        } else {
            so()->is_game_failed = true;
            frames(1); // the controller shows the failed panel
            so()->Game_Dialouge(c.button);
        }
        frames(3);
        EXPECT_EQ(world.scenes().activeSceneName(), c.scene);
        EXPECT_EQ(world.time().timeScale(), 1);
    }
}

// Once the level is decided, Back and the pause button do nothing: the pause panel would
// stop the reward count behind the completion panel and the player would be stuck.
TEST_F(GameplayScene, NoPauseOnceTheLevelIsWonAndTheHudShowsThePaidCoins) {
    loadLevel(1);
    seconds(4.0f);
    auto* finish = world.findObjectOfType<LevelCompleteTrigger>();
    ASSERT_NE(finish, nullptr);
    so()->ref_selected_level_Meta->ref_level_Info.ref_basic_Time = 3; // less than the finish wait
    car()->transform().setPosition(finish->transform().position());
    frames(3);
    EXPECT_TRUE(so()->finishReached);
    input::global().scriptHold(input::Action::Back);
    frames(2);
    input::global().scriptRelease(input::Action::Back);
    so()->Game_Dialouge("Pause");
    EXPECT_FALSE(so()->Game_Paused->activeSelf());
    EXPECT_EQ(world.time().timeScale(), 1);
    seconds(10.0f); // finish wait, then the reward routine
    EXPECT_TRUE(so()->is_game_completed);
    EXPECT_FALSE(so()->is_game_failed); // the clock stopped at the finish
    EXPECT_TRUE(world.findByPath("/Canvas/Level Complete/Panel/Buttons")->activeSelf());
    EXPECT_EQ(textAt("/Canvas/HUD/Coins/Value"), std::to_string(data()->Save.Coins));
    EXPECT_EQ(textAt("/Canvas/Level Complete/Panel/Coins/Value"), std::to_string(data()->Save.Coins));
}

// The completion panel's TIME and BEST read the same clock to the tenth: the time counting
// up beside the reward ends before the buttons stop the game, and its sound with it.
TEST_F(GameplayScene, CompletePanelTimeAndBestAreOneMeasureToTheTenth) {
    struct Case {
        float finish, earlierBest;
        const char* time;
        const char* best;
    };
    for (const Case& c :
         {Case{49.84f, 0, "0:49.8", "BEST 0:49.8"}, Case{59.96f, 0, "1:00.0", "BEST 1:00.0"},
          Case{125.5f, 0, "2:05.5", "BEST 2:05.5"}, Case{42.04f, 43.5f, "0:42.0", "BEST 0:42.0"},
          Case{44.0f, 43.5f, "0:44.0", "BEST 0:43.5"}}) {
        SCOPED_TRACE(c.time);
        prefs().deleteKey("Best_M1_L1");
        if (c.earlierBest > 0) prefs().setFloat("Best_M1_L1", c.earlierBest);
        loadLevel(1);
        seconds(4.0f);
        auto* timer = world.findObjectOfType<Timer>();
        auto* finish = world.findObjectOfType<LevelCompleteTrigger>();
        ASSERT_TRUE(timer && finish);
        so()->ref_selected_level_Meta->ref_level_Info.ref_basic_Time = 60; // not run out meanwhile
        timer->timer = c.finish;
        car()->transform().setPosition(finish->transform().position());
        frames(3);
        ASSERT_TRUE(so()->finishReached);
        for (int f = 0;
             f < 60 * 20 && !world.findByPath("/Canvas/Level Complete/Panel/Buttons")->activeSelf(); ++f)
            frames(1);
        ASSERT_TRUE(world.findByPath("/Canvas/Level Complete/Panel/Buttons")->activeSelf());
        EXPECT_EQ(world.time().timeScale(), 0);
        EXPECT_EQ(textAt("/Canvas/Level Complete/Panel/Minutes") +
                      textAt("/Canvas/Level Complete/Panel/Seconds"),
                  c.time);
        EXPECT_EQ(textAt("/Canvas/Level Complete/Panel/Best"), c.best);
        EXPECT_FALSE(timer->ac->isPlaying()); // the counting sound ended with the count
    }
}

TEST_F(GameplayScene, PaymentsIntoAFullBalanceStayAtTheMaximum) {
    loadLevel(1);
    data()->Save.Coins = std::numeric_limits<int>::max() - 10;
    so()->add_Cash(100);
    EXPECT_EQ(data()->Save.Coins, std::numeric_limits<int>::max());
    so()->AddReward1();
    EXPECT_EQ(data()->Save.Coins, std::numeric_limits<int>::max());
    so()->gameovercalled();
    seconds(6.0f);
    EXPECT_EQ(data()->Save.Coins, std::numeric_limits<int>::max());
}

TEST_F(GameplayScene, ResetButtonShowsForACarOnItsRoofAndStandsItBackUp) {
    loadLevel(1);
    GameObject* button = world.findByPath("/Canvas/HUD/Reset");
    auto* reset = button->getComponent<Reset_Button>();
    auto* img = button->getComponent<ui::Image>();
    seconds(4.0f); // the intro has handed over
    EXPECT_FALSE(img->enabled());
    Transform& t = car()->transform();
    t.setPositionAndRotation(t.position() + Vec3{0, 1.5f, 0}, t.rotation() * Quat::euler(0, 0, 180));
    seconds(1.5f);
    EXPECT_FALSE(img->enabled()); // not yet two seconds
    seconds(1.5f);
    EXPECT_TRUE(img->enabled());
    EXPECT_TRUE(reset->hideBtn);
    reset->reset_Car();
    EXPECT_FALSE(img->enabled());
    EXPECT_TRUE(button->getComponent<ui::Button>()->enabled());
    seconds(1.0f);
    EXPECT_GT(car()->transform().up().y, 0.9f);
    seconds(3.5f); // btnTime after the showing hides the button too
    EXPECT_FALSE(button->getComponent<ui::Button>()->enabled());
    EXPECT_FALSE(reset->hideBtn);
}

TEST_F(GameplayScene, ResetButtonStaysHiddenThroughAFlight) {
    for (bool scripted : {true, false}) {
        SCOPED_TRACE(scripted ? "scripted jump" : "falling from high up");
        loadLevel(1);
        auto* img = world.findByPath("/Canvas/HUD/Reset")->getComponent<ui::Image>();
        seconds(4.0f);
        Transform& t = car()->transform();
        t.setPosition(t.position() + Vec3{0, 60, 0});
        so()->IsJumping = scripted;
        seconds(2.6f); // every wheel off the ground all the while
        EXPECT_FALSE(img->enabled());
    }
}

TEST_F(GameplayScene, NitroChargesRefillTheReserveUntilTheLastIsSpent) {
    loadLevel(1);
    auto* nos = world.findByPath("/Canvas/HUD/Nitro")->getComponent<NOSHandler>();
    auto* carController = car()->getComponent<vehicle::CarController>();
    ASSERT_NE(nos, nullptr);
    EXPECT_FALSE(nos->NosBtn->interactable);
    // Two pickups.
    for (int i = 0; i < 2; ++i) {
        so()->nosCounter += 1;
        NOSPickup::NosPick().raise();
    }
    EXPECT_TRUE(nos->isUseNOS);
    EXPECT_TRUE(nos->NosBtn->interactable);
    EXPECT_EQ(textAt("/Canvas/HUD/Nitro/Count"), "2");
    carController->nitroReserve = 5;
    frames(2);
    EXPECT_EQ(so()->nosCounter, 1);
    EXPECT_NEAR(carController->nitroReserve, 100, 1);
    EXPECT_FLOAT_EQ(nos->NosFill->fillAmount, carController->nitroReserve / 100.0f);
    carController->nitroReserve = 4;
    frames(2);
    EXPECT_EQ(so()->nosCounter, 0);
    EXPECT_FALSE(nos->isUseNOS);
    EXPECT_FALSE(nos->NosBtn->interactable);
    EXPECT_FLOAT_EQ(nos->NosFill->fillAmount, 0);
    // A pickup while the reserve is still low is spent on the next frame.
    carController->nitroReserve = 3;
    so()->nosCounter += 1;
    NOSPickup::NosPick().raise();
    frames(1);
    EXPECT_EQ(so()->nosCounter, 0);
}

TEST_F(GameplayScene, ALevelWithoutASetUpIsRefusedWithALogLineAndTheMenu) {
    for (int level : {0, 42}) {
        Scene_Organiser::levelRefused() = false; // the run's flag, set again by each refusal
        log::Capture capture;
        log::setLevel(log::Level::Info);
        loadLevel(level);
        frames(2);
        EXPECT_EQ(world.scenes().activeSceneName(), "Main_Menu") << level;
        EXPECT_TRUE(Scene_Organiser::levelRefused());
        EXPECT_NE(capture.text().find("level " + std::to_string(level) + " of mission 1 is not in this game"),
                  std::string::npos)
            << capture.text();
    }
}

// Every ramp films its flight from close by: the fixed-camera anchor is posed at the ramp
// as the car enters it (it used to wait hundreds of metres away for the first jump).
TEST_F(GameplayScene, EachRampFilmsItsFlightFromCloseBy) {
    for (int level : {1, 2, 3}) {
        SCOPED_TRACE(level);
        loadLevel(level);
        seconds(5.0f);
        auto* ramp = world.findObjectOfType<JumpControl>();
        ASSERT_NE(ramp, nullptr);
        car()->transform().setPosition(ramp->transform().position());
        frames(3);
        ASSERT_TRUE(so()->IsJumping);
        auto* anchor = world.findObjectOfType<camera::FixedCameraAnchor>(true);
        ASSERT_NE(anchor, nullptr);
        float distance = (anchor->transform().position() - car()->transform().position()).length();
        EXPECT_GT(distance, 8.0f);
        EXPECT_LT(distance, 80.0f); // the longest (three-hop) flight is watched from further out
    }
}

// The car's sounds follow what it does: the nitro loop while boosting, a crash on a hard
// impact (not on a teleport), and the end jingles as the panels open.
// "3, 2, 1, GO": a beep for each number and the GO sound, the first beep with the first number.
TEST_F(GameplayScene, CountdownBeepsForEveryNumber) {
    log::setLevel(log::Level::Debug);
    log::Capture capture;
    loadLevel(1);
    seconds(5.0f);
    log::setLevel(log::Level::Warning);
    auto count = [&](const std::string& line) {
        int n = 0;
        for (size_t at = capture.text().find(line); at != std::string::npos;
             at = capture.text().find(line, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("plays 'countdown_beep'"), 3);
    EXPECT_EQ(count("plays 'countdown_go'"), 1);
    EXPECT_EQ(count("null AudioClip"), 0);
}

TEST_F(GameplayScene, CarAndEndPanelsSoundWhereThePlayerExpects) {
    loadLevel(1);
    seconds(5.0f);
    auto* sounds = world.findObjectOfType<DrivingSounds>();
    ASSERT_NE(sounds, nullptr);
    auto* controller = car()->getComponent<vehicle::CarController>();
    controller->throttleInput = 1;
    controller->boostInput = 2;
    frames(5);
    EXPECT_TRUE(sounds->nitro->isPlaying());
    controller->boostInput = 0;
    frames(5);
    EXPECT_FALSE(sounds->nitro->isPlaying());
    controller->throttleInput = 0;

    auto* rb = car()->getComponent<Rigidbody>();
    frames(30);
    const int before = sounds->effects->oneShotCount();
    car()->transform().setPosition(car()->transform().position() + Vec3{0, 0.2f, 40}); // a teleport
    frames(3);
    EXPECT_EQ(sounds->effects->oneShotCount(), before);
    rb->setVelocity({0, 0, 30});
    frames(1);
    rb->setVelocity({}); // stopped dead within a step
    frames(2);
    EXPECT_GT(sounds->effects->oneShotCount(), before);

    auto* effects = Game_Controller::Instance()->ref_soundController->ref_audio.get();
    const int jingles = effects->oneShotCount();
    so()->is_game_failed = true;
    frames(2);
    EXPECT_GT(effects->oneShotCount(), jingles);
}

// A tutorial hint freezes the game once per attempt at a level, and the nitro notice shows
// once: the extra-chance reload and Restart go on with the same attempt, while leaving for
// the menu ends it.
TEST_F(GameplayScene, HintsAndTheNitroNoticeShowOncePerAttempt) {
    // Drives into the object at `path`; true when the game froze with the hint up.
    auto driveInto = [&](const char* path) {
        GameObject* o = world.findByPath(path);
        if (!o) return false;
        car()->transform().setPosition(o->transform().position() + Vec3{0, 0.6f, 0});
        frames(2);
        return world.time().timeScale() == 0 && so()->tutorialImg->activeSelf();
    };
    auto nitroNotice = [&] {
        so()->NOS_Info->setActive(false);
        driveInto("/Levels/Level 1/Props/Nitro 1");
        return so()->NOS_Info->activeSelf();
    };
    const char* hint = "/Levels/Level 1/Tutorial/Hint 1";
    loadLevel(1);
    seconds(5.5f);
    EXPECT_TRUE(driveInto(hint));
    seconds(3.5f); // the hint's 3 s of real time
    EXPECT_EQ(world.time().timeScale(), 1);
    EXPECT_TRUE(nitroNotice());

    dropCar(); // the extra chance: the level reloads at its last checkpoint
    seconds(3.2f);
    ASSERT_NE(so(), nullptr);
    seconds(5.5f);
    EXPECT_FALSE(nitroNotice());
    EXPECT_FALSE(driveInto(hint));

    so()->Game_Dialouge("Restart");
    frames(3);
    seconds(5.5f);
    EXPECT_FALSE(nitroNotice());
    EXPECT_FALSE(driveInto(hint));

    so()->Game_Dialouge("Home");
    frames(3);
    ASSERT_EQ(world.scenes().activeSceneName(), "Main_Menu");
    loadLevel(1); // played again from the map: a new attempt
    seconds(5.5f);
    EXPECT_TRUE(driveInto(hint));
    seconds(3.5f);
    EXPECT_TRUE(nitroNotice());
}

// After the finish the celebration camera circles the car, keeping it in the middle of the
// picture, with the HUD out of the way and bursts going off across the view; when the show
// ends the HUD comes back.
TEST_F(GameplayScene, CelebrationCirclesTheCarUnderBurstsThatFillTheView) {
    engine::random().setSeed(3);
    loadLevel(1);
    seconds(5.5f);
    auto* finish = world.findObjectOfType<LevelCompleteTrigger>();
    ASSERT_NE(finish, nullptr);
    car()->transform().setPosition(finish->transform().position());
    frames(3);
    ASSERT_TRUE(so()->finishReached);
    GameObject* show = world.findByPath("/Cameras/Fireworks Camera");
    ASSERT_TRUE(show && show->activeSelf());
    float t = 0;
    for (float at : {2.4f, 3.0f, 3.6f, 4.2f, 5.2f, 7.0f, 9.0f}) {
        seconds(at - t);
        t = at;
        SCOPED_TRACE(testing::Message() << at << " s into the show");
        Camera* cam = Camera::main(world);
        ASSERT_TRUE(cam && &cam->gameObject() == show);
        const Transform& view = cam->transform();
        const Vec3 toCar = car()->transform().position() - view.position();
        EXPECT_GT(toCar.length(), 6.0f);
        EXPECT_LT(toCar.length(), 12.0f);
        EXPECT_GT(dot(view.forward(), toCar.normalized()), 0.97f); // the car in the middle
        EXPECT_FALSE(world.findByPath("/Canvas/HUD")->activeSelf());
        EXPECT_FALSE(world.findByPath("/Canvas/Driving Controls")->activeSelf());
        // Where the particles are in the picture (a 16:9 view): many, and spread over it.
        std::vector<render::ParticleBatch> batches;
        fx::collectParticles(world, batches);
        const float tanV = std::tan(cam->fieldOfView * 0.5f * 3.14159265f / 180), tanH = tanV * 16 / 9;
        int inView = 0;
        float left = 1, right = -1, top = -1, bottom = 1;
        for (const auto& b : batches)
            for (const auto& p : b.particles) {
                const Vec3 d = p.position - view.position();
                const float z = dot(d, view.forward());
                if (z < 1) continue;
                const float x = dot(d, view.right()) / (z * tanH), y = dot(d, view.up()) / (z * tanV);
                if (std::abs(x) > 1 || std::abs(y) > 1) continue;
                ++inView;
                left = std::min(left, x), right = std::max(right, x);
                bottom = std::min(bottom, y), top = std::max(top, y);
            }
        EXPECT_GT(inView, 150);
        EXPECT_GT(right - left, 1.0f); // over half the width
        EXPECT_GT(top - bottom, 0.8f); // and the height
    }
    seconds(10.5f - t);
    EXPECT_FALSE(show->activeSelf());
    EXPECT_TRUE(world.findByPath("/Canvas/HUD")->activeSelf());
}

// The letterboxed fly-over shows no HUD; the HUD comes back with the car camera and the
// nitro button with the driving controls.
TEST_F(GameplayScene, IntroFlyOverHidesTheHudUntilTheCarCameraReturns) {
    loadLevel(1);
    auto drawn = [&](const char* path) {
        return world.findByPath(path)->getComponent<ui::Image>()->enabled();
    };
    // Whatever of the HUD would show (the ghost's label too), by path.
    auto hudShown = [&] {
        std::vector<std::string> shown;
        auto walk = [&](auto& self, GameObject& o, const std::string& path) -> void {
            if (!o.activeInHierarchy()) return;
            for (auto* g : o.getComponents<ui::Graphic>())
                if (g->enabled()) {
                    shown.push_back(path);
                    break;
                }
            for (size_t i = 0; i < o.childCount(); ++i)
                self(self, *o.child(i), path + "/" + o.child(i)->name());
        };
        walk(walk, *world.findByPath("/Canvas/HUD"), "/Canvas/HUD");
        return shown;
    };
    seconds(1.5f);
    EXPECT_EQ(hudShown(), std::vector<std::string>{});
    EXPECT_FALSE(drawn("/Canvas/HUD/Coins"));
    EXPECT_FALSE(drawn("/Canvas/HUD/Nitro"));
    seconds(2.4f); // 3.9 s: the car camera is back, the controls not yet
    EXPECT_TRUE(drawn("/Canvas/HUD/Coins"));
    EXPECT_FALSE(drawn("/Canvas/HUD/Nitro"));
    seconds(1.2f);
    EXPECT_TRUE(drawn("/Canvas/HUD/Nitro"));
    EXPECT_TRUE(drawn("/Canvas/HUD/Pause"));
    // The extra chance's reload counts down again with no fly-over: nothing of the HUD
    // (not the ghost's label either) shows over the countdown.
    ASSERT_TRUE(world.findByPath("/Canvas/HUD/Ghost/Label")->activeSelf()); // racing the pilot
    dropCar();
    seconds(3.0f);
    ASSERT_FALSE(Game_Controller::Instance()->isAvailableExtraChance);
    seconds(1.0f);
    EXPECT_EQ(hudShown(), std::vector<std::string>{});
    seconds(3.5f);
    EXPECT_TRUE(drawn("/Canvas/HUD/Ghost/Label"));
}

// The car's soft shadow lies on the deck under it and goes in flight high above it; while
// boosting a flame shows at the exhaust and the view widens; the speedometer reads km/h.
TEST_F(GameplayScene, ShadowFlameAndSpeedometerFollowTheCar) {
    loadLevel(1);
    seconds(5.0f);
    GameObject* shadow = world.findByPath("/Game/Car Shadow");
    auto* blob = shadow->child(0)->getComponent<MeshRenderer>();
    EXPECT_TRUE(blob->enabled());
    Vec3 under = car()->transform().position() - shadow->transform().position();
    EXPECT_LT(std::abs(under.x) + std::abs(under.z), 0.1f);
    EXPECT_GT(under.y, 0.0f);
    EXPECT_LT(under.y, 1.5f);

    auto* controller = car()->getComponent<vehicle::CarController>();
    auto* camera = world.findByPath("/Cameras/Car Camera")->getComponent<Camera>();
    const float fov = camera->fieldOfView;
    controller->throttleInput = 1;
    controller->boostInput = 2;
    seconds(1.0f);
    EXPECT_TRUE(world.findByPath("/Game/Boost Effects/Flame")->activeSelf());
    EXPECT_GT(camera->fieldOfView, fov + 5);
    EXPECT_EQ(textAt("/Canvas/HUD/Speedometer/Value"),
              std::to_string(int(std::lround(controller->speedKmh()))));
    controller->boostInput = 0;
    controller->throttleInput = 0;
    seconds(1.5f);
    EXPECT_FALSE(world.findByPath("/Game/Boost Effects/Flame")->activeSelf());
    EXPECT_NEAR(camera->fieldOfView, fov, 0.01f);

    car()->transform().setPosition(car()->transform().position() + Vec3{0, 40, 0});
    frames(2);
    EXPECT_FALSE(blob->enabled());
}

// Every frame of the intro shows the track ahead or the car, never a close-up of the deck:
// the road camera's flight ends looking along the road, not straight down into it. The
// countdown shows each numeral once (the small counter is the start lights).
TEST_F(GameplayScene, IntroShotsNeverFillTheViewWithTheRoad) {
    for (int level : {1, 2, 5, 8}) {
        loadLevel(level);
        GameObject* intro = world.findByPath("/Canvas/Intro");
        ASSERT_NE(intro, nullptr);
        for (int f = 0; f < 5 * 60; ++f) {
            frames(1);
            std::vector<std::string> shown;
            for (size_t i = 0; i < intro->childCount(); ++i)
                if (intro->child(i)->activeInHierarchy())
                    shown.push_back(intro->child(i)->getComponent<ui::Image>()->sprite);
            std::sort(shown.begin(), shown.end());
            EXPECT_EQ(std::adjacent_find(shown.begin(), shown.end()), shown.end()) << "frame " << f;
            Camera* cam = Camera::main(world);
            ASSERT_NE(cam, nullptr);
            const Vec3 eye = cam->transform().position(), ahead = cam->transform().forward();
            SCOPED_TRACE(testing::Message()
                         << "level " << level << " frame " << f << ": " << cam->gameObject().name());
            EXPECT_GT(ahead.y, -0.65f); // at most about 40 degrees down
            physics::RaycastHit hit;
            if (physics::raycast(world, eye, ahead, 12, hit))
                ADD_FAILURE() << "deck " << hit.distance << " m ahead";
        }
    }
}
