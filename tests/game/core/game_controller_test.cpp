/*
 * Checks the mission and level unlock rules of Game_Controller, and the shared host object its
 * single instance lives on. Each test gets a new world and an empty in-memory store installed as
 * the global prefs. The keys "UnlockedMissions", "LevelArrow" and one level count per mission,
 * such as "Mission1Levels", carry the progress: a test writes them, sets the selection fields,
 * calls the controller and reads the keys back. The last test steps the world to time a routine.
 */
#include "core/Game_Controller.h"

#include <engine/scene/registration.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>

#include <gtest/gtest.h>

#include <optional>

using engine::prefs;

namespace {

class Progression : public ::testing::Test {
  protected:
    Progression() {
        // The body runs after the members are built, so the world already exists here; the types
        // only have to be registered before a test first adds a component.
        engine::registerEngineTypes();
        store = engine::KeyValueStore::openInMemory();
        engine::setPrefs(store.store.get());
    }
    // This body runs before the members are destroyed, so the global prefs let go of the store
    // while it is still alive.
    ~Progression() override { engine::setPrefs(nullptr); }
    engine::World world;
    engine::StoreOpenResult store;
};

// An empty value means the key is absent, which the unlock rules tell apart from a stored number.
struct Keys {
    std::optional<int> unlockedMissions, levels, arrow; // of the played mission
};

// Asks hasKey first, because getInt alone returns a number and could not show that a key was never
// written.
std::optional<int> read(const std::string& key) {
    if (!prefs().hasKey(key)) return std::nullopt;
    return prefs().getInt(key);
}

} // namespace

TEST_F(Progression, UnlockNextLevelFollowsItsRulesInOrder) {
    struct Case {
        const char* what;
        int totalMissions, mission, level, calls;
        Keys before, after;
    };
    const std::nullopt_t none = std::nullopt;
    // Rows starting with "..." repeat the row above with a second call. For level 5 of mission 1,
    // call one stores UnlockedMissions 2; mission 1 is then no longer the newest, so call two
    // raises the level count from 5 to 6 and sets the arrow to 6.
    const Case cases[] = {
        {"fresh install, win level 1", 3, 1, 1, 1, {none, none, none}, {none, 2, 2}},
        {"replaying level 3 with 5 open changes nothing", 3, 1, 3, 1, {none, 5, 5}, {none, 5, 5}},
        {"level 5 of the newest mission opens the next (key absent stores 2)",
         3,
         1,
         5,
         1,
         {none, 5, none},
         {2, 5, none}},
        {"...and the panel's second call then opens level 6", 3, 1, 5, 2, {none, 5, none}, {2, 6, 6}},
        {"level 5 of an older mission opens level 6", 3, 1, 5, 1, {2, 5, none}, {2, 6, 6}},
        {"level 5 of the newest mission ignores a higher count", 3, 2, 5, 1, {2, 8, none}, {3, 8, none}},
        {"level 10 of the newest mission below the last", 3, 1, 10, 1, {1, 10, none}, {2, 10, none}},
        {"...second call stores 10 again and arrow 11", 3, 1, 10, 2, {1, 10, none}, {2, 10, 11}},
        {"level 10 of the last mission", 3, 3, 10, 1, {3, 10, none}, {3, 10, 11}},
        {"a level above totalLevels unlocks nothing", 3, 1, 11, 1, {none, 10, none}, {none, 10, none}},
        {"without the mission selection no mission opens", 0, 1, 5, 1, {none, 5, none}, {none, 6, 6}},
        {"the unlocked count never exceeds the listed missions", 2, 2, 5, 1, {2, 5, none}, {2, 6, 6}},
    };
    for (const Case& c : cases) {
        // The rows share one store, so it is emptied first; a key left from the previous row would
        // turn an expected "none" into a number.
        prefs().deleteAll();
        std::string levelsKey = Game_Controller::missionLevelsKey(c.mission);
        if (c.before.unlockedMissions) prefs().setInt("UnlockedMissions", *c.before.unlockedMissions);
        if (c.before.levels) prefs().setInt(levelsKey, *c.before.levels);
        if (c.before.arrow) prefs().setInt("LevelArrow", *c.before.arrow);
        // The world lives through the whole loop and so does the controller, so each row sets all
        // three fields again.
        Game_Controller* gc = Game_Controller::Instance();
        gc->totalMissions = c.totalMissions;
        gc->selected_Mission = c.mission;
        gc->selected_Level = c.level;
        for (int i = 0; i < c.calls; ++i)
            gc->unlockNextLevel();
        EXPECT_EQ(read("UnlockedMissions"), c.after.unlockedMissions) << c.what;
        EXPECT_EQ(read(levelsKey), c.after.levels) << c.what;
        EXPECT_EQ(read("LevelArrow"), c.after.arrow) << c.what;
    }
}

TEST_F(Progression, VideoUnlockStopsAtTheLastLevelAndReadsAreBounded) {
    Game_Controller* gc = Game_Controller::Instance();
    gc->selected_Mission = 1;
    gc->unlock_Level_Via_video();
    // Nothing was stored before the call: an absent count is taken as one open level, and the
    // video makes it 2.
    EXPECT_EQ(prefs().getInt("Mission1Levels"), 2);
    struct Case {
        int stored, after;
    } cases[] = {{9, 10}, {10, 10}, {19, 19}}; // a count past the last entry is left alone
    for (const Case& c : cases) {
        prefs().setInt("Mission1Levels", c.stored);
        gc->unlock_Level_Via_video();
        EXPECT_EQ(prefs().getInt("Mission1Levels"), c.after) << c.stored;
    }
    // The store still holds 19 from the last row, yet the getter answers 10: the limit is applied
    // on reading, not by rewriting the key.
    EXPECT_EQ(gc->getAvailableLevels(), 10);
    EXPECT_EQ(gc->getAailableMissions(), 1);
    // Unlike unlockNextLevel, the video route leaves the arrow key alone.
    EXPECT_FALSE(prefs().hasKey("LevelArrow"));
}

TEST_F(Progression, ALevelIsOpenOnlyInAnOpenMissionUpToItsCount) {
    prefs().setInt("UnlockedMissions", 2);
    prefs().setInt("Mission1Levels", 4);
    prefs().setInt("Mission3Levels", 5);  // a count of a mission still locked
    prefs().setInt("Mission2Levels", 12); // past the last level entry
    // With two missions open, mission 2 stores 12 but is cut to 10, so level 10 is open and 11 is
    // not. Mission 3 stays shut in spite of its count of 5, and mission 0 and level 0 are refused.
    struct Case {
        int mission, level;
        bool open;
    } cases[] = {{1, 1, true},  {1, 4, true},   {1, 5, false}, {1, 0, false}, {2, 1, true},
                 {2, 10, true}, {2, 11, false}, {3, 1, false}, {0, 1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(Game_Controller::Instance()->isLevelOpen(c.mission, c.level), c.open)
            << "mission " << c.mission << " level " << c.level;
    prefs().deleteAll(); // a fresh install: level 1 of mission 1 only
    EXPECT_TRUE(Game_Controller::Instance()->isLevelOpen(1, 1));
    EXPECT_FALSE(Game_Controller::Instance()->isLevelOpen(1, 2));
    EXPECT_FALSE(Game_Controller::Instance()->isLevelOpen(2, 1));
}

TEST_F(Progression, SingleInstancesShareOneHostThatSurvivesAndIsRebuilt) {
    Game_Controller* a = Game_Controller::Instance();
    EXPECT_EQ(Game_Controller::Instance(), a);
    GamePlay_Handler* h = GamePlay_Handler::Instance();
    engine::GameObject* host = world.findByPath("/-SingletonManager");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(&a->gameObject(), host);
    EXPECT_EQ(&h->gameObject(), host);
    // The host is not a scene object, so unloading the scene must leave it and its components in
    // place.
    world.unloadSceneObjects();
    EXPECT_EQ(Game_Controller::Instance(), a);

    // A scene-placed instance takes the slot; once it is destroyed a new one lives on the host.
    engine::GameObject* placed = world.createObject("placed");
    auto* scenePlaced = placed->addComponent<Game_Controller>();
    EXPECT_EQ(Game_Controller::Instance(), scenePlaced);
    world.destroy(placed);
    // No flush comes between the destroy and this call: a destroyed instance has to give up the
    // slot at once.
    Game_Controller* again = Game_Controller::Instance();
    EXPECT_NE(again, scenePlaced);
    EXPECT_EQ(&again->gameObject(), world.findByPath("/-SingletonManager"));

    // Destroyed from outside, the host is made again on next use.
    world.destroy(world.findByPath("/-SingletonManager"));
    world.flushDestroyed();
    EXPECT_NE(GamePlay_Handler::Instance(), nullptr);
    EXPECT_NE(world.findByPath("/-SingletonManager"), nullptr);
}

namespace {
class Waiter : public Singleton<Waiter> {
  public:
    engine::Routine twoSeconds() { co_await engine::seconds(2); }
};
} // namespace

TEST_F(Progression, ActionRunsAfterTheRoutineFinishes) {
    Waiter* w = Waiter::Instance();
    bool done = false;
    // The action holds a reference to the local flag, which is valid because the world is only
    // stepped inside this function.
    w->ExcecuteAfterCoroutine(w->twoSeconds(), [&] { done = true; });
    // 119 steps of 1/60 s make about 1.98 s, just short of the two seconds.
    for (int i = 0; i < 119; ++i)
        world.step(1.0f / 60);
    EXPECT_FALSE(done);
    // The 120th step brings the sum to about 2 s, which rounding may leave slightly under; the
    // 121st takes it clearly past.
    world.step(1.0f / 60);
    world.step(1.0f / 60);
    EXPECT_TRUE(done);
}
