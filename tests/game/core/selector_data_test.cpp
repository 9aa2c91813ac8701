/*
 * Checks SelectorData, whose record passes between three places: the authored JSON asset, XML text
 * stored under "SaveSelectorData", and a showroom of items. LoadDataVault reads the stored text
 * into Save and SetData writes it back; UpdateData copies the showroom into the record and stores
 * it, and UpdateItems pushes the record out to the showroom. SetDefaultData takes a snapshot into
 * the Restore fields, which RestoreData brings back. SetData and UpdateData refuse to store a
 * record whose stored version was not read first. Most tests run on an empty in-memory store, with
 * a fake showroom standing for the items.
 */
#include "core/SelectorData.h"

#include "game_types.h"

#include <engine/core/fault.h>
#include <engine/core/log.h>
#include <engine/scene/assets.h>
#include <engine/scene/world.h>
#include <engine/store/prefs.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <engine/store/store.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// A showroom of plain items; every call is answered from `items`.
struct FakeShowroom : SelectorShowroom {
    // An empty optional stands for an item without that part, which differs from a part whose
    // index is an empty string.
    struct Item {
        bool locked = false;
        int amount = 0;
        std::optional<std::string> material; // set: the item has a material changer
        std::optional<std::string> mesh;     // set: the item has an active-mesh set
    };
    bool hasList = true;
    std::vector<Item> items;
    int focus = 0;

    bool hasItemList() const override { return hasList; }
    int itemCount() const override { return int(items.size()); }
    // The accessors use at(), which throws on a bad index, so a loop running past the items fails
    // the test.
    bool isItemLocked(int i) const override { return items.at(size_t(i)).locked; }
    void setItemLocked(int i, bool v) override { items.at(size_t(i)).locked = v; }
    int itemAmount(int i) const override { return items.at(size_t(i)).amount; }
    void setItemAmount(int i, int v) override { items.at(size_t(i)).amount = v; }
    bool hasMaterialChanger(int i) const override { return items.at(size_t(i)).material.has_value(); }
    // Dereferences the optional, so the caller must have asked hasMaterialChanger first; the mesh
    // getter below has the same condition.
    std::string materialIndex(int i) const override { return *items.at(size_t(i)).material; }
    // Writing to an item without a changer would give it one, which is how a test can notice a
    // missing check in the code that pushes values.
    void setMaterialIndex(int i, const std::string& v) override { items.at(size_t(i)).material = v; }
    bool hasActiveMesh(int i) const override { return items.at(size_t(i)).mesh.has_value(); }
    std::string activeMeshIndex(int i) const override { return *items.at(size_t(i)).mesh; }
    void setActiveMeshIndex(int i, const std::string& v) override { items.at(size_t(i)).mesh = v; }
    int focusedIndex() const override { return focus; }
    void setFocusedIndex(int i) override { focus = i; }
};

// The items are uneven on purpose: item 0 has both parts, item 1 no mesh set, and item 2 no
// material changer. Item 0 is open, the other two are locked, and the focus is on item 1.
FakeShowroom threeCars() {
    FakeShowroom m;
    m.items = {{false, 1, "m0", "a0"}, {true, 0, "m1", std::nullopt}, {true, 0, std::nullopt, "a2"}};
    m.focus = 1;
    return m;
}

// The authored record from the asset file.
SelectorData authored() {
    std::ifstream in(std::string(AEROLANE_SOURCE_DIR) + "/assets/data/selector_data.json");
    SelectorData d;
    std::string error;
    EXPECT_TRUE(selectorDataFromJson(nlohmann::json::parse(in), d, error)) << error;
    return d;
}

// Each test runs on its own empty in-memory store.
class SelectorDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mStore = std::move(engine::KeyValueStore::openInMemory().store);
        // The prefs only borrow the pointer; the fixture owns the store, so TearDown takes the
        // pointer back before the store is freed.
        engine::setPrefs(mStore.get());
    }
    void TearDown() override { engine::setPrefs(nullptr); }
    engine::KeyValueStore& store() { return *mStore; }
    // Parses what is really in the store, so a comparison with Save covers both the writing and
    // the reading of the XML. It is empty if the text is no record.
    std::optional<SelectorSave> stored() {
        return selectorSaveFromXml(store().getString("SaveSelectorData"));
    }

  private:
    std::unique_ptr<engine::KeyValueStore> mStore;
};

} // namespace

TEST_F(SelectorDataTest, NothingStoredKeepsTheAuthoredRecordAndTheFirstSetDataCreatesTheKey) {
    SelectorData d = authored();
    EXPECT_TRUE(d.useVault);
    EXPECT_EQ(d.VaultKey, "SaveSelectorData");
    const SelectorSave original = d.Save;
    d.LoadDataVault();
    EXPECT_EQ(d.Save, original);
    // Loading from an empty store must not create the key; only the first SetData does.
    EXPECT_FALSE(store().hasKey("SaveSelectorData"));

    d.Save.Coins += 250;
    d.SetData();
    ASSERT_TRUE(stored());
    EXPECT_EQ(*stored(), d.Save);

    SelectorData next = authored(); // the next run: authored record, then the stored one
    next.LoadDataVault();
    // The authored 500 coins plus the 250 added above.
    EXPECT_EQ(next.Save.Coins, 750);
    EXPECT_EQ(next.Save, d.Save);
}

// The record the player has stored is never replaced by one this run has not read: every
// route to the record goes through the asset, which reads the store as soon as it exists,
// and a container that skipped the read refuses to store (a fault, which fails a test).
TEST_F(SelectorDataTest, ARecordNeverReadIsNotStoredAndTheAssetReadsTheStoreWhenItIsMade) {
    // Plays the earlier run: it loads first, which is what allows its SetData to store.
    SelectorData player = authored();
    player.LoadDataVault();
    player.Save.Coins = 100;
    (*player.Save.Locked)[1] = false;
    player.SetData();
    const std::string players = store().getString("SaveSelectorData");

    std::vector<std::string> faults;
    // Collects the faults instead of letting them fail the test; the handler writes into the local
    // vector, so it is removed once they have been counted.
    engine::setFaultHandler([&](const std::string& m) { faults.push_back(m); });
    SelectorData unread = authored();
    EXPECT_FALSE(unread.vaultRead());
    unread.Save.Coins += 500; // a daily reward paid into the defaults
    unread.SetData();
    FakeShowroom m = threeCars();
    unread.UpdateData(&m);
    EXPECT_EQ(store().getString("SaveSelectorData"), players);
    // One fault from SetData and one from UpdateData: both routes refuse, and the stored text
    // above is still the player's.
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_NE(faults[0].find("never read from the store"), std::string::npos) << faults[0];
    engine::setFaultHandler(nullptr);

    // Through the asset registry, as every scene and the program reach it.
    registerGameTypes();
    engine::World world;
    world.assets().setRoot(std::string(AEROLANE_SOURCE_DIR) + "/assets");
    std::string error;
    ASSERT_TRUE(world.assets().loadManifest(error)) << error;
    // No LoadDataVault is called on this one; the 100 coins below, rather than the authored 500,
    // show that the registry's asset has read the store by itself.
    SelectorData* asset = world.assets().find<SelectorData>("SelectorData");
    ASSERT_NE(asset, nullptr);
    EXPECT_TRUE(asset->vaultRead());
    EXPECT_EQ(asset->Save.Coins, 100);
    EXPECT_EQ((*asset->Save.Locked)[1], false);
    asset->Save.Coins += 50;
    asset->SetData();
    // The asset has read the record, so it may store: 100 plus 50.
    EXPECT_EQ(stored()->Coins, 150);
}

TEST_F(SelectorDataTest, UnreadableStoredTextLeavesTheRecordUnchanged) {
    SelectorData d = authored();
    const SelectorSave original = d.Save;
    // The first text is well-formed XML with a bad number, the others are no record at all; none
    // may change even a single field.
    for (const char* bad : {"<SelectorSave><Coins>lots</Coins></SelectorSave>", "garbage", ""}) {
        store().setString("SaveSelectorData", bad);
        d.LoadDataVault();
        EXPECT_EQ(d.Save, original) << bad;
    }
    store().setInt("SaveSelectorData", 5); // another type under the key reads as no text
    d.LoadDataVault();
    EXPECT_EQ(d.Save, original);
}

TEST_F(SelectorDataTest, UnreadableTextIsKeptUnderABackupKeyBeforeItIsWrittenOver) {
    SelectorData d = authored();
    // Cut off in the middle of a list. The coins before the break look readable, but the text is
    // refused as a whole.
    const std::string damaged = "<SelectorSave><Coins>9999</Coins><Locked><boolean>maybe";
    store().setString("SaveSelectorData", damaged);
    // The capture still receives the log while stderr is off, so the warning can be checked
    // without cluttering the test output.
    engine::log::Capture capture;
    engine::log::setStderrEnabled(false);
    d.LoadDataVault();
    d.LoadDataVault(); // the same text is backed up once
    engine::log::setStderrEnabled(true);
    EXPECT_EQ(store().getString("SaveSelectorData.unreadable"), damaged);
    EXPECT_FALSE(store().hasKey("SaveSelectorData.unreadable-2"));
    EXPECT_NE(capture.text().find("SaveSelectorData.unreadable"), std::string::npos) << capture.text();
    d.SetData(); // defaults over the damaged text; the backup stays
    EXPECT_TRUE(stored());
    EXPECT_EQ(store().getString("SaveSelectorData.unreadable"), damaged);
    // A different damaged text later gets its own backup.
    store().setString("SaveSelectorData", "garbage");
    d.LoadDataVault();
    // The first backup key is taken by a different text, so this one gets a numbered key and
    // neither is lost.
    EXPECT_EQ(store().getString("SaveSelectorData.unreadable-2"), "garbage");
}

TEST_F(SelectorDataTest, StoredValuesOutsideWhatTheGameHasAreFittedAndReportedOnce) {
    SelectorData d = authored();
    const SelectorSave original = d.Save;
    ASSERT_TRUE(original.Locked && original.Pos_Save_Index);
    // Starts from the authored record and spoils one thing at a time: a list with a negative
    // entry, a list too short, a list missing, and two indices outside the items. All of it is
    // still readable XML, so it passes the parser and has to be fitted afterwards.
    SelectorSave odd = original;
    odd.Coins = 321;
    odd.Pos_Save_Index = std::vector<int>{2, -5};
    odd.Locked = std::vector<bool>{false};
    odd.car2Color_Cost.reset();
    odd.itemSelectedIndex = 99;
    odd.FocusedItem = -1;
    store().setString("SaveSelectorData", selectorSaveToXml(odd));
    engine::log::Capture capture;
    engine::log::setStderrEnabled(false);
    d.LoadDataVault();
    // The second load meets the same stored text and must not warn again.
    d.LoadDataVault();
    engine::log::setStderrEnabled(true);
    EXPECT_EQ(d.Save.Coins, 321); // what fits is kept
    // The authored record sets the list lengths; the stored entries fill the front and the rest
    // comes from the authored list.
    ASSERT_EQ(d.Save.Pos_Save_Index->size(), original.Pos_Save_Index->size());
    EXPECT_EQ((*d.Save.Pos_Save_Index)[0], 2);
    // The stored -5 is no usable index and comes back as 0, while its neighbour 2 is kept.
    EXPECT_EQ((*d.Save.Pos_Save_Index)[1], 0);
    ASSERT_EQ(d.Save.Locked->size(), original.Locked->size());
    EXPECT_FALSE((*d.Save.Locked)[0]);
    EXPECT_EQ((*d.Save.Locked)[1], (*original.Locked)[1]);
    EXPECT_EQ(d.Save.car2Color_Cost, original.car2Color_Cost);
    EXPECT_EQ(d.Save.itemSelectedIndex, original.itemSelectedIndex);
    EXPECT_EQ(d.Save.FocusedItem, original.FocusedItem);
    size_t warnings = 0;
    // Moving one past each match lets the search go on; without it the same match would be found
    // forever.
    for (size_t at = 0; (at = capture.text().find("did not fit", at)) != std::string::npos; ++at)
        ++warnings;
    EXPECT_EQ(warnings, 1u) << capture.text();
    EXPECT_NE(capture.text().find("itemSelectedIndex 99"), std::string::npos) << capture.text();
}

TEST_F(SelectorDataTest, StoreCommandSummarisesShowsAndChecksTheRecord) {
    registerSaveRecordFormat();
    SelectorData d = authored();
    d.LoadDataVault();
    d.Save.Coins = 4321;
    d.SetData();
    std::string xml = store().getString("SaveSelectorData");
    // Joins both output streams, so one string serves for the listing as well as for error
    // messages.
    auto run = [&](const std::vector<std::string>& args) {
        std::ostringstream out, err;
        int rc = engine::runStoreCommand(args, store(), out, err);
        return std::make_pair(rc, out.str() + err.str());
    };
    auto [listRc, list] = run({"list"});
    EXPECT_EQ(listRc, 0);
    // The listing sums up the record by its size and coins instead of printing the XML.
    EXPECT_NE(list.find("string\t\"SaveSelectorData\"\tsave record, " + std::to_string(xml.size()) +
                        " bytes, 4321 coins\n"),
              std::string::npos)
        << list;
    // Stored compact, shown indented.
    store().setString(
        "SaveSelectorData",
        "<SelectorSave><Coins>7</Coins><Locked><boolean>true</boolean></Locked></SelectorSave>");
    // Only the display is indented; the stored text stays as it was written.
    auto [getRc, shown] = run({"get", "SaveSelectorData"});
    EXPECT_EQ(getRc, 0);
    EXPECT_NE(shown.find("<SelectorSave>\n  <Coins>7</Coins>\n  <Locked>\n    <boolean>true</boolean>"),
              std::string::npos)
        << shown;

    // An import whose record cannot be read changes nothing.
    std::string file = testing::TempDir() + "/aerolane-import-" + std::to_string(::getpid()) + ".json";
    std::ofstream(file)
        << R"({"format": "aerolane-store", "version": 1, "entries": [)"
           R"({"key": "SaveSelectorData", "type": "string", "value": "<SelectorSave><Coins>x</Coins></SelectorSave>"}]})";
    // Taken after the compact record was stored, so the comparison below also shows that this
    // record survived the failed import.
    auto before = store().entries();
    engine::log::setStderrEnabled(false);
    auto [importRc, importErr] = run({"import", file});
    engine::log::setStderrEnabled(true);
    std::remove(file.c_str());
    EXPECT_EQ(importRc, 1);
    EXPECT_NE(importErr.find("not a save record"), std::string::npos) << importErr;
    EXPECT_EQ(store().entries(), before);
    // The format belongs to the process, not to the store, so the fixture's TearDown does not
    // remove it.
    engine::setStoreValueFormat("SaveSelectorData", {});
}

TEST_F(SelectorDataTest, WithoutTheVaultNoOperationTouchesTheStore) {
    // Puts a record with 99 coins in the store, so that a stray read by the container below would
    // be visible.
    SelectorData other;
    other.LoadDataVault();
    other.Save.Coins = 99;
    other.SetData();
    const auto before = store().entries();

    SelectorData d = authored();
    d.useVault = false;
    FakeShowroom m = threeCars();
    d.LoadDataVault();
    EXPECT_EQ(d.Save.Coins, 500); // the stored 99 was not read
    d.SetDefaultData(&m);
    d.Save.Coins = 42;
    d.SetData();
    d.UpdateData(&m);
    d.RestoreData(&m);
    d.UpdateItems(&m);
    // After all six operations the store must match entry for entry; they may change only the
    // record and the showroom.
    EXPECT_EQ(store().entries(), before);
    EXPECT_EQ(d.Save.RestoreLocked, (std::vector<bool>{false, true, true})); // the record still changed
}

TEST_F(SelectorDataTest, UpdateCurrentFromRestoreCopiesTheSnapshot) {
    SelectorData d = authored();
    d.Save.Coins = 10;
    d.Save.RestoreCoins = 300;
    // The current list has one entry and the snapshot two: the copy replaces the whole list
    // instead of filling in entry by entry.
    d.Save.Locked = std::vector<bool>{true};
    d.Save.RestoreLocked = std::vector<bool>{false, false};
    d.Save.RestoreItemsAmount = std::vector<int>{4, 5};
    d.Save.itemSelectedIndex = 1;
    d.Save.Pos_Save_Index = std::vector<int>{3};
    d.Save.MaterialIndex = std::vector<std::string>{"cur"};
    d.Save.RestoreMaterialIndex = std::vector<std::string>{"snap"}; // not in use: not copied
    d.Save.UseActiveMesh = true;
    d.Save.ActiveMeshIndex = std::vector<std::string>{"cur"};
    d.Save.RestoreActiveMeshIndex = std::vector<std::string>{"snap"};
    // The colour locks have no part in the copy, so they are compared with this value afterwards.
    const auto colours = d.Save.car2Color_Locked;

    d.Update_Current_Data_from_Restore();
    EXPECT_EQ(d.Save.Coins, 300);
    EXPECT_EQ(d.Save.Locked, (std::vector<bool>{false, false}));
    EXPECT_EQ(d.Save.ItemsAmount, (std::vector<int>{4, 5}));
    EXPECT_EQ(d.Save.MaterialIndex, std::vector<std::string>{"cur"});
    EXPECT_EQ(d.Save.ActiveMeshIndex, std::vector<std::string>{"snap"});
    // The selected index and the saved positions are not part of the snapshot and keep their
    // values.
    EXPECT_EQ(d.Save.itemSelectedIndex, 1);
    EXPECT_EQ(d.Save.Pos_Save_Index, std::vector<int>{3});
    EXPECT_EQ(d.Save.car2Color_Locked, colours);

    (*d.Save.Locked)[0] = true; // a copy: the snapshot stays
    EXPECT_EQ(d.Save.RestoreLocked, (std::vector<bool>{false, false}));

    d.Save.RestoreItemsAmount.reset(); // an absent snapshot list leaves the current one
    d.Update_Current_Data_from_Restore();
    EXPECT_EQ(d.Save.ItemsAmount, (std::vector<int>{4, 5}));
}

TEST_F(SelectorDataTest, UpdateItemsCountMismatchWarnsAndChangesNothing) {
    // Six entries against three items: the counts differ, so nothing is pushed, not even for the
    // three items both have.
    SelectorData d = authored(); // six entries in Locked
    FakeShowroom m = threeCars();
    // A full copy, because a partial push would show only in single items.
    const FakeShowroom before = m;
    engine::log::Capture capture;
    engine::log::setStderrEnabled(false);
    d.UpdateItems(&m);
    EXPECT_EQ(
        capture.text(),
        "Please, on the Selector Manager Press 'Save initial Data'\n"
        "You have add or remove items and the current Items ammount and the Items amount in the Data File "
        "are not the same\n");
    EXPECT_EQ(m.focus, before.focus);
    for (size_t i = 0; i < m.items.size(); ++i) {
        EXPECT_EQ(m.items[i].locked, before.items[i].locked);
        EXPECT_EQ(m.items[i].amount, before.items[i].amount);
    }

    d.Save.Locked.reset(); // no list at all counts as no entries
    d.UpdateItems(&m);
    engine::log::setStderrEnabled(true);
    EXPECT_EQ(m.focus, before.focus);
}

TEST_F(SelectorDataTest, UpdateItemsPushesTheRecordAndSkipsShortLists) {
    SelectorData d;
    // Its three entries match the three items, which is what lets the push go ahead; the other
    // lists are then checked entry by entry.
    d.Save.Locked = std::vector<bool>{true, false, false};
    d.Save.ItemsAmount = std::vector<int>{5, 6}; // short: item 2 keeps its amount
    d.Save.UseMaterialChanger = true;
    d.Save.MaterialIndex = std::vector<std::string>{"x0", "x1", "x2"};
    d.Save.UseActiveMesh = false;
    d.Save.ActiveMeshIndex = std::vector<std::string>{"y0", "y1", "y2"};
    d.Save.FocusedItem = 2;
    FakeShowroom m = threeCars();
    m.items[2].amount = 9;
    d.UpdateItems(&m);
    EXPECT_TRUE(m.items[0].locked);
    EXPECT_FALSE(m.items[1].locked);
    EXPECT_EQ(m.items[0].amount, 5);
    EXPECT_EQ(m.items[1].amount, 6);
    EXPECT_EQ(m.items[2].amount, 9);
    EXPECT_EQ(m.items[1].material, "x1");
    // The record holds "x2" for this item, but it is skipped and gains no changer.
    EXPECT_FALSE(m.items[2].material); // no material changer on that item
    EXPECT_EQ(m.items[0].mesh, "a0");  // active meshes not in use
    EXPECT_EQ(m.focus, 2);

    // A showroom without an item list is left alone, and a null showroom is accepted too.
    FakeShowroom none;
    none.hasList = false;
    d.UpdateItems(&none);
    EXPECT_EQ(none.focus, 0);
    d.UpdateItems(nullptr);
}

TEST_F(SelectorDataTest, UpdateDataCopiesTheShowroomInPlaceAndStores) {
    SelectorData d;
    // Loading from the empty store marks it as read; without this call UpdateData would refuse to
    // store.
    d.LoadDataVault();
    d.Save.Locked = std::vector<bool>{true, true}; // one entry short of the showroom
    d.Save.ItemsAmount = std::vector<int>{0, 0, 0};
    FakeShowroom m = threeCars();
    m.items[1].locked = false;
    m.items[2].amount = 3;
    d.UpdateData(&m);
    // The list keeps its two entries, now the locks of items 0 and 1. The lock of item 2 has no
    // entry to go to and is not appended.
    EXPECT_EQ(d.Save.Locked, (std::vector<bool>{false, false}));
    EXPECT_EQ(d.Save.ItemsAmount, (std::vector<int>{1, 0, 3}));
    EXPECT_EQ(d.Save.FocusedItem, 1);
    EXPECT_EQ(stored(), d.Save);
}

TEST_F(SelectorDataTest, SetDefaultDataTakesTheSnapshotFromTheShowroom) {
    SelectorData d = authored();
    d.Save.Coins = 800;
    // Text that is no record; SetDefaultData writes over it although this container never loaded
    // the store.
    store().setString("SaveSelectorData", "old text");
    FakeShowroom m = threeCars();
    d.SetDefaultData(&m);
    EXPECT_EQ(d.Save.RestoreCoins, 800);
    EXPECT_EQ(d.Save.RestoreLocked, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(d.Save.Locked, d.Save.RestoreLocked);
    EXPECT_EQ(d.Save.RestoreItemsAmount, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(d.Save.FocusedItem, 1);
    // The first item decides; items without the part add no entry.
    EXPECT_TRUE(d.Save.UseMaterialChanger);
    // Item 2 has no changer, so the list has two entries for three items. In the mesh list below,
    // entry 1 is "a2" from item 2, so a position in these lists is not an item number.
    EXPECT_EQ(d.Save.RestoreMaterialIndex, (std::vector<std::string>{"m0", "m1"}));
    EXPECT_EQ(d.Save.MaterialIndex, d.Save.RestoreMaterialIndex);
    EXPECT_TRUE(d.Save.UseActiveMesh);
    EXPECT_EQ(d.Save.RestoreActiveMeshIndex, (std::vector<std::string>{"a0", "a2"}));
    EXPECT_EQ(stored(), d.Save);

    FakeShowroom single; // one item: appearance indices are never used
    single.items = {{true, 2, "m", "a"}};
    d.SetDefaultData(&single);
    // The flags and lists set by the three cars are cleared again, although this item has both
    // parts.
    EXPECT_FALSE(d.Save.UseMaterialChanger);
    EXPECT_FALSE(d.Save.MaterialIndex);
    EXPECT_FALSE(d.Save.RestoreActiveMeshIndex);
    EXPECT_EQ(d.Save.Locked, std::vector<bool>{true});
}

TEST_F(SelectorDataTest, RestoreDataResetsToTheStoredSnapshot) {
    SelectorData d;
    FakeShowroom m = threeCars();
    // No LoadDataVault comes before this: after taking the defaults the container may store, so
    // the UpdateData further down goes through.
    d.SetDefaultData(&m); // snapshot: car 0 open, the others locked
    m.items[1].locked = false;
    m.items[1].amount = 1;
    m.items[0].material = "changed";
    d.Save.Coins = 5;
    // Stores the changed locks, amounts, material and coins, but leaves the Restore fields holding
    // the snapshot.
    d.UpdateData(&m);

    SelectorData fresh; // an authoring session that did not load the record yet
    FakeShowroom now = m;
    // RestoreData reads the store itself; the snapshot can only come from there, since this
    // container starts with an empty record.
    fresh.RestoreData(&now);
    // Back to the snapshot: car 1 is locked with amount 0 again, and car 0 shows "m0" instead of
    // "changed".
    EXPECT_TRUE(now.items[1].locked);
    EXPECT_EQ(now.items[1].amount, 0);
    EXPECT_EQ(now.items[0].material, "m0");
    EXPECT_EQ(now.focus, 1);
    // The 5 coins stored with the last update are replaced by the amount held in the snapshot.
    EXPECT_EQ(fresh.Save.Coins, fresh.Save.RestoreCoins);
    EXPECT_EQ(stored(), fresh.Save);
}

TEST_F(SelectorDataTest, UpdateDataFromRestore1AppendsOneSnapshotEntry) {
    SelectorData d;
    d.Save.RestoreLocked = std::vector<bool>{false, true};
    d.Save.Locked = std::vector<bool>{};
    d.Save.RestoreItemsAmount = std::vector<int>{7};
    d.Save.ItemsAmount = std::vector<int>{};
    // Index 1 appends the snapshot's second lock, true, to the empty list. The snapshot of amounts
    // has only entry 0, so that list stays empty.
    d.UpdateData_from_Restore1(1);
    EXPECT_EQ(d.Save.Locked, std::vector<bool>{true});
    EXPECT_EQ(d.Save.ItemsAmount, std::vector<int>{}); // the snapshot has no entry 1
    // A negative index is ignored; index 0 then appends false and 7. Entries land in the order of
    // the calls, not at their index.
    d.UpdateData_from_Restore1(-1);
    d.UpdateData_from_Restore1(0);
    EXPECT_EQ(d.Save.Locked, (std::vector<bool>{true, false}));
    EXPECT_EQ(d.Save.ItemsAmount, std::vector<int>{7});
    // This call changes only the record in memory; storing it is left to the caller.
    EXPECT_FALSE(store().hasKey("SaveSelectorData"));
}

TEST(SelectorDataJson, BadAssetNamesTheFieldAndChangesNothing) {
    SelectorData d;
    d.Save.Coins = 3;
    // In these braces a list made up only of pairs that start with a string becomes a JSON object,
    // and other lists become arrays, so the value of "Locked" is an array with a number at
    // position 1.
    const struct {
        nlohmann::json json;
        const char* error;
    } cases[] = {
        {{{"useVault", "yes"}}, "useVault: expected true or false"},
        {{{"VaultKey", 1}}, "VaultKey: expected a string"},
        {{{"Save", {{"Locked", {true, 2}}}}}, "Save.Locked[1]: expected true or false, got 2"},
        {{{"Save", 5}}, "Save: expected an object"},
        {{{"vault", true}}, "vault: unknown field"},
    };
    for (const auto& c : cases) {
        std::string error;
        // All rows share one container, so a field changed by a refused row would show in the
        // checks below or in a later row.
        EXPECT_FALSE(selectorDataFromJson(c.json, d, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(d.Save.Coins, 3);
        EXPECT_TRUE(d.useVault);
    }
}
