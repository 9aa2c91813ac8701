// The menu's changes of several keys, killed at every write the store makes: a daily claim
// (the next date, the next day and the reward) and a mission purchase (the coins and the
// open count) each reach the disk whole or not at all.
#include "core/SelectorData.h"
#include "frontend/DateText.h"
#include "game_setup.h"
#include "menu_world.h"
#include "support/write_kills.h"

#include <engine/ads/ads.h>
#include <engine/core/clock.h>
#include <engine/core/log.h>
#include <engine/input/global.h>
#include <engine/scene/assets.h>
#include <engine/scene/scene_file.h>
#include <engine/scene/scene_manager.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>
#include <engine/ui/ui.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace engine;

namespace {

class MenuKills : public tests::MenuWorld {
  protected:
    MenuKills() : MenuWorld(log::Level::Error) {}
    // In the killed child: a tap and the frames its button waits.
    void tap(const char* path) {
        std::string error;
        GameObject* o = world.findByPath(path);
        if (!o || !ui->tap(*o, error)) std::_Exit(20);
        frames(12);
    }
};

// Two dates a second apart are the same claim (the rounds do not all run in one second).
bool sameValue(const StoreEntry& a, const StoreEntry& b) {
    if (a.key != "FutureDate") return a == b;
    auto ta = datetext::parse(a.stringValue), tb = datetext::parse(b.stringValue);
    return ta && tb ? std::abs(double(*ta - *tb)) <= 5 : a == b;
}

} // namespace

TEST_F(MenuKills, ADailyClaimIsAllOrNothing) {
    struct Case {
        int day; // 1-7
        std::vector<std::string> changed;
    };
    // Day 1 pays coins into the save record; day 3 pays gems into their own key.
    for (const Case& c : {Case{1, {"CurrentItem", "FutureDate", "SaveSelectorData"}},
                          Case{3, {"CurrentItem", "FutureDate", "Gems"}}}) {
        SCOPED_TRACE("day " + std::to_string(c.day));
        prefs().setInt("CurrentItem", c.day - 1);
        prefs().setString("FutureDate", "");
        prefs().setInt("ShowDailyReward", 0); // the panel opens by itself
        load();
        const std::string button = "/Canvas/Daily/Panel/Card/Days/Day " + std::to_string(c.day);
        WriteKills::AllOrNothing r = WriteKills::allOrNothing([&] { tap(button.c_str()); }, sameValue);
        ASSERT_TRUE(r.report.error.empty()) << r.report.error;
        EXPECT_EQ(r.changed, c.changed);
        EXPECT_GT(r.report.killed, 1);
        for (const std::string& m : r.mixed)
            ADD_FAILURE() << m;
    }
}

TEST_F(MenuKills, AMissionPurchaseIsAllOrNothing) {
    prefs().setInt("ShowDailyReward", 1);
    load();
    data()->Save.Coins = 5000;
    tap("/Canvas/Screens/Main Menu/Play");
    tap("/Canvas/Screens/Levels/Missions/Pages/Next");
    WriteKills::AllOrNothing r =
        WriteKills::allOrNothing([&] { tap("/Canvas/Screens/Levels/Missions/Pages/Mission 2/Play"); });
    ASSERT_TRUE(r.report.error.empty()) << r.report.error;
    EXPECT_EQ(r.changed, (std::vector<std::string>{"SaveSelectorData", "UnlockedMissions"}));
    for (const std::string& m : r.mixed)
        ADD_FAILURE() << m;
}
