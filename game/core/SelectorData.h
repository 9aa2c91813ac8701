// The data asset that holds the save record for the whole run, and its save operations.
//
// One SelectorData exists per run; every component that needs the record holds a pointer to
// that same instance, so a change made in one scene is in memory in the next. The record is
// read from the store as soon as the asset exists (its loader calls LoadDataVault before
// any scene or component can reach it), read again when the car showroom starts (then
// UpdateItems), and written back whole with SetData right after every change. All store
// traffic goes through engine::prefs(); with useVault false nothing touches the store.
//
// A record that was never read from the store is never stored: SetData (and UpdateData)
// refuse it and report a fault (engine/core/fault.h), since writing the authored defaults
// over the player's record is the one way this container could lose a save. It counts as
// read once LoadDataVault or RestoreData looked at the store (whether or not it held a
// record, and also when the stored text was unreadable and was kept aside), or once the
// authoring command SetDefaultData replaced the record on purpose.
#pragma once

#include "core/SelectorSave.h"

#include <string>

// The car showroom as the save operations see it: an ordered item list (one item per car),
// each with a locked flag, an amount and optional appearance indices, and a focused item.
// Indices passed in are always in 0 .. itemCount()-1.
class SelectorShowroom {
  public:
    virtual ~SelectorShowroom() = default;

    // False when the showroom has no item list at all (then itemCount() is not asked).
    virtual bool hasItemList() const = 0;
    virtual int itemCount() const = 0;

    virtual bool isItemLocked(int item) const = 0;
    virtual void setItemLocked(int item, bool locked) = 0;
    virtual int itemAmount(int item) const = 0;
    virtual void setItemAmount(int item, int amount) = 0;

    // Material-variant index text, for items that carry a material changer.
    virtual bool hasMaterialChanger(int item) const = 0;
    virtual std::string materialIndex(int item) const = 0;
    virtual void setMaterialIndex(int item, const std::string& index) = 0;

    // Active-mesh index text, for items that carry an active-mesh set.
    virtual bool hasActiveMesh(int item) const = 0;
    virtual std::string activeMeshIndex(int item) const = 0;
    virtual void setActiveMeshIndex(int item, const std::string& index) = 0;

    virtual int focusedIndex() const = 0;
    virtual void setFocusedIndex(int item) = 0;
};

// Operations that take a showroom do nothing when it is null. A list shorter than the item
// being handled leaves that entry alone (no entry is added or read out of range).
class SelectorData {
  public:
    bool useVault = true;                      // false: the record lives in memory only
    std::string VaultKey = "SaveSelectorData"; // store key of the record's XML text
    SelectorSave Save;                         // the authored record until LoadDataVault

    virtual ~SelectorData() = default;

    // Authoring command: takes the showroom's current state as the default snapshot, makes
    // it the current state too, and stores the record afresh.
    virtual void SetDefaultData(SelectorShowroom* manager);
    // Authoring command: resets the garage to the default snapshot (read from the stored
    // record when there is one), pushes it into the showroom and stores it.
    virtual void RestoreData(SelectorShowroom* manager);
    // Copies the showroom's item states and focus into the record and stores it.
    virtual void UpdateData(SelectorShowroom* manager);
    // Replaces Save with the stored record, when one is stored and it can be read.
    virtual void LoadDataVault();
    // Pushes locks, amounts, appearance indices and focus into the showroom. When the item
    // count differs from the entries of Locked, warns and changes nothing.
    virtual void UpdateItems(SelectorShowroom* manager);

    // Writes Save to the store as XML text under VaultKey; refused (a fault) until read.
    void SetData();
    // True once the record was read from the store (or deliberately replaced), so storing it
    // cannot overwrite a record this run has not seen.
    bool vaultRead() const { return mVaultRead; }
    // Current coins, locks, amounts and index texts := copies of the default snapshot. A
    // snapshot list that is absent leaves its current list as it is.
    void Update_Current_Data_from_Restore();
    // Appends entry i of each snapshot list to its current list (index texts when in use).
    void UpdateData_from_Restore1(int i);

  private:
    bool mVaultRead = false;
};

// Fills `data` from the authored asset file (assets/data/selector_data.json):
//   {"useVault": true, "VaultKey": "SaveSelectorData", "Save": {<selectorSaveFromJson>}}
// Members left out keep their values. False with `error` naming the field on bad data
// ("Save.Locked[2]: expected true or false, got 1"); `data` is then unchanged.
bool selectorDataFromJson(const nlohmann::json& json, SelectorData& data, std::string& error);

// Teaches the `store` command the save record under `key`: `list` summarises it (length and
// coins), `get` prints it indented, and `import` refuses a record that cannot be read.
void registerSaveRecordFormat(const std::string& key = "SaveSelectorData");
