// A level's win, killed at every write the store makes: the cleared checkpoint, the next
// level opened, the best time, the stars and the reward reach the disk together or not at all.
#include "core/Game_Controller.h"
#include "core/SelectorData.h"
#include "gameplay_world.h"
#include "play/LevelRecords.h"
#include "support/write_kills.h"

#include <engine/store/prefs.h>

#include <gtest/gtest.h>

namespace {

class WinKills : public tests::GameplayWorld {};

} // namespace

TEST_F(WinKills, AWinIsStoredWhole) {
    Game_Controller::Instance()->selected_Level = 1;
    Game_Controller::Instance()->selected_Mission = 1;
    std::string error;
    ASSERT_TRUE(world.scenes().loadSceneNow("NewGame", &error)) << error;
    frames(2);
    auto* data = world.assets().find<SelectorData>("SelectorData");
    ASSERT_NE(data, nullptr);
    (*data->Save.Pos_Save_Index)[0] = 1; // a checkpoint the win clears
    data->SetData();
    seconds(4.0f); // the clock runs: the win has a time
    WriteKills::AllOrNothing r = WriteKills::allOrNothing([&] {
        Level_Records::markFinish();
        so()->gameovercalled();
    });
    ASSERT_TRUE(r.report.error.empty()) << r.report.error;
    // The best time and the run kept as the level's ghost go together.
    EXPECT_EQ(r.changed, (std::vector<std::string>{"Best_M1_L1", "Ghost_M1_L1", "LevelArrow",
                                                   "Mission1Levels", "SaveSelectorData", "Stars_M1_L1"}));
    EXPECT_GT(r.report.killed, 1);
    for (const std::string& m : r.mixed)
        ADD_FAILURE() << m;
}
