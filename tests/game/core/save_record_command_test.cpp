// The `store` command checks the save record's key as the record, with the ranges the game
// reads it with, whichever way a value arrives (set, import).
#include "core/SelectorData.h"
#include "core/SelectorSave.h"

#include <engine/core/log.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// The exit code and error text of one command; its normal output is dropped.
struct Outcome {
    int rc;
    std::string err;
};

class SaveRecordCommand : public testing::Test {
  protected:
    void SetUp() override { registerSaveRecordFormat(); }
    // The format is registered for the whole process, so it is taken off again with an empty one;
    // otherwise later tests storing plain text under this key would be checked too.
    void TearDown() override { engine::setStoreValueFormat("SaveSelectorData", {}); }

    Outcome run(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        // Only the log's copy on stderr is silenced, because refusals are expected here; the
        // command's own messages go to the `err` stream.
        engine::log::setStderrEnabled(false);
        int rc = engine::runStoreCommand(args, engine::prefs(), out, err);
        engine::log::setStderrEnabled(true);
        return {rc, err.str()};
    }

    // `import` of one entry for the record key.
    Outcome import(const std::string& type, const std::string& jsonValue) {
        // The process id keeps test processes running side by side from sharing one file.
        std::string file = testing::TempDir() + "/aerolane-record-" + std::to_string(::getpid()) + ".json";
        // The value is pasted in as raw JSON: a number goes in bare, and a string must bring its
        // own quotes.
        std::ofstream(file)
            << R"({"format": "aerolane-store", "version": 1, "entries": [{"key": "SaveSelectorData", "type": ")"
            << type << R"(", "value": )" << jsonValue << "}]}";
        Outcome r = run({"import", file});
        std::remove(file.c_str());
        return r;
    }
};

const std::string kGood = "<SelectorSave><Coins>12</Coins></SelectorSave>";

} // namespace

TEST_F(SaveRecordCommand, RefusesWhatTheGameCouldNotReadAndChangesNothing) {
    // A good record is stored first, so that a refused value has something it could wrongly
    // replace.
    ASSERT_TRUE(engine::prefs().setString("SaveSelectorData", kGood));
    // Holds every entry, so an extra key written by a refused command would show as well as a
    // changed record.
    const auto before = engine::prefs().entries();
    struct Case {
        const char* name;
        std::vector<std::string> set; // `store set ...` words
        std::string importType, importValue;
        const char* why; // in the message
    };
    // Each row gives the same bad value twice, as command words and as JSON, and both routes must
    // fail for the same reason. The index in a message counts from 0: in the prices 5 and -300 the
    // bad one is [1].
    const Case cases[] = {
        {"an int", {"set", "int", "SaveSelectorData", "5"}, "int", "5", "must be of type string"},
        {"a float", {"set", "float", "SaveSelectorData", "0.5"}, "float", "0.5", "must be of type string"},
        {"not a record",
         {"set", "string", "SaveSelectorData", "<Other/>"},
         "string",
         R"("<Other/>")",
         "root element is not <SelectorSave>"},
        {"negative coins",
         {"set", "string", "SaveSelectorData", "<SelectorSave><Coins>-1</Coins></SelectorSave>"},
         "string",
         R"("<SelectorSave><Coins>-1</Coins></SelectorSave>")",
         "Coins: -1 is below 0"},
        {"a negative price",
         {"set", "string", "SaveSelectorData",
          "<SelectorSave><car2Color_Cost><int>5</int><int>-300</int></car2Color_Cost></SelectorSave>"},
         "string",
         R"("<SelectorSave><car2Color_Cost><int>5</int><int>-300</int></car2Color_Cost></SelectorSave>")",
         "car2Color_Cost[1]: -300 is below 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome set = run(c.set);
        EXPECT_EQ(set.rc, 1);
        EXPECT_NE(set.err.find(c.why), std::string::npos) << set.err;
        Outcome imported = import(c.importType, c.importValue);
        EXPECT_EQ(imported.rc, 1);
        EXPECT_NE(imported.err.find(c.why), std::string::npos) << imported.err;
        EXPECT_EQ(engine::prefs().entries(), before);
    }
    // A record at the edge of the ranges goes in both ways.
    const std::string zero =
        "<SelectorSave><Coins>0</Coins><ItemsAmount><int>0</int></ItemsAmount></SelectorSave>";
    // Zero is the lowest value accepted for these fields; the row above with -1 coins is one step
    // below it.
    EXPECT_EQ(run({"set", "string", "SaveSelectorData", zero}).rc, 0);
    EXPECT_EQ(engine::prefs().getString("SaveSelectorData"), zero);
    // The import also replaces the record stored just before, so an existing key does not block
    // it.
    EXPECT_EQ(import("string", "\"" + kGood + "\"").rc, 0);
    EXPECT_EQ(engine::prefs().getString("SaveSelectorData"), kGood);
}

TEST(SelectorSaveRanges, TheGameReadsTheSameRanges) {
    std::string why;
    EXPECT_FALSE(selectorSaveFromXml("<SelectorSave><RestoreItemsAmount><int>1</int><int>-2</int>"
                                     "</RestoreItemsAmount></SelectorSave>",
                                     why));
    EXPECT_EQ(why, "RestoreItemsAmount[1]: -2 is below 0");
    // The authored asset is held to them too.
    EXPECT_FALSE(selectorSaveFromJson(nlohmann::json{{"RestoreCoins", -3}}, why));
    EXPECT_EQ(why, "RestoreCoins: -3 is below 0");
    // The largest 32-bit int is accepted for coins, and FocusedItem may be -1, so the lower limit
    // of 0 does not hold for every field.
    EXPECT_TRUE(selectorSaveFromXml("<SelectorSave><Coins>2147483647</Coins><FocusedItem>-1</FocusedItem>"
                                    "</SelectorSave>"));
}
