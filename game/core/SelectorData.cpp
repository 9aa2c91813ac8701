/*
 * Moves the selector's save record between three places: the Save member in memory, the preference
 * store under VaultKey, and the items of a showroom. LoadDataVault() brings the stored text into
 * Save, UpdateItems() pushes Save into the showroom, UpdateData() pulls it back and stores it. The
 * Restore lists inside the record hold the defaults, written by SetDefaultData() and copied over
 * the live lists by RestoreData(). Storing is refused until one of the loading or resetting calls
 * has set mVaultRead. With useVault off, the record lives in memory only.
 */
#include "core/SelectorData.h"

#include <engine/core/context.h>
#include <engine/core/fault.h>
#include <engine/core/log.h>
#include <engine/store/prefs.h>

#include <engine/store/store.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <sstream>
#include <vector>

namespace {

// An absent list counts as having no entries. The sign is tested before the cast, because a
// negative index turned into size_t would become a huge number.
template <typename T> bool inRange(const SaveList<T>& list, int i) {
    return list && i >= 0 && size_t(i) < list->size();
}

// UpdateItems' step that pushes the record into the items, without the count check.
void pushIntoItems(const SelectorSave& s, SelectorShowroom& m) {
    if (!m.hasItemList()) return;
    int count = m.itemCount();
    for (int i = 0; i < count; ++i) {
        // Each list is checked on its own, so an item beyond the end of one list keeps its present
        // value for that field and still receives the others.
        if (inRange(s.Locked, i)) m.setItemLocked(i, (*s.Locked)[size_t(i)]);
        if (inRange(s.ItemsAmount, i)) m.setItemAmount(i, (*s.ItemsAmount)[size_t(i)]);
        if (s.UseMaterialChanger && m.hasMaterialChanger(i) && inRange(s.MaterialIndex, i))
            m.setMaterialIndex(i, (*s.MaterialIndex)[size_t(i)]);
        if (s.UseActiveMesh && m.hasActiveMesh(i) && inRange(s.ActiveMeshIndex, i))
            m.setActiveMeshIndex(i, (*s.ActiveMeshIndex)[size_t(i)]);
    }
}

// Keeps an unreadable record's text under a backup key before anything is written over it,
// so a record damaged by hand or by another tool can still be mended. The same text is
// backed up once.
void backUpUnreadable(const std::string& key, const std::string& text) {
    std::string backup = key + ".unreadable";
    // Tries the key with ".unreadable", then ".unreadable-2", ".unreadable-3" and so on. The loop
    // ends at the first free name, or returns early when an earlier backup already holds this very
    // text, so different damaged texts never overwrite each other.
    for (int n = 2; engine::prefs().hasKey(backup); ++n) {
        if (engine::prefs().getString(backup) == text) return;
        backup = key + ".unreadable-" + std::to_string(n);
    }
    bool kept = engine::prefs().setString(backup, text);
    engine::log::warn(
        "SelectorData: the record under '{}' cannot be read ({} bytes); {} '{}', playing with the "
        "record in memory",
        key, text.size(), kept ? "its text is kept under" : "could not keep its text under", backup);
}

// Pads `list` with `authored`'s entries up to its length; true when it changed.
template <typename T> bool padFrom(SaveList<T>& list, const SaveList<T>& authored) {
    // Only a missing or shorter list is touched; a longer one keeps its extra entries. With 3
    // stored and 5 authored entries, the stored three stay and authored entries 3 and 4 are
    // appended. An absent list is created even when the authored one is empty, and that counts as
    // a change.
    if (!authored || (list && list->size() >= authored->size())) return false;
    if (!list) list.emplace();
    for (size_t i = list->size(); i < authored->size(); ++i)
        list->push_back((*authored)[i]);
    return true;
}

// A stored record made fit for the game the asset describes: lists shorter than the
// authored ones (a record from an older build, or edited by hand) are completed from the
// authored record, a checkpoint index below 0 means the start, and a chosen car or focus
// outside the car list falls back to the authored choice. What changed is listed.
std::vector<std::string> fitToAuthored(SelectorSave& s, const SelectorSave& authored) {
    std::vector<std::string> changed;
    auto pad = [&](auto& list, const auto& from, const char* name) {
        if (padFrom(list, from))
            changed.push_back(fmt::format("{} completed to {} entries", name, list->size()));
    };
    pad(s.Pos_Save_Index, authored.Pos_Save_Index, "Pos_Save_Index");
    pad(s.Locked, authored.Locked, "Locked");
    pad(s.RestoreLocked, authored.RestoreLocked, "RestoreLocked");
    pad(s.ItemsAmount, authored.ItemsAmount, "ItemsAmount");
    pad(s.RestoreItemsAmount, authored.RestoreItemsAmount, "RestoreItemsAmount");
    pad(s.car1Color_Cost, authored.car1Color_Cost, "car1Color_Cost");
    pad(s.car2Color_Cost, authored.car2Color_Cost, "car2Color_Cost");
    pad(s.car3Color_Cost, authored.car3Color_Cost, "car3Color_Cost");
    pad(s.car4Color_Cost, authored.car4Color_Cost, "car4Color_Cost");
    pad(s.car5Color_Cost, authored.car5Color_Cost, "car5Color_Cost");
    pad(s.car6Color_Cost, authored.car6Color_Cost, "car6Color_Cost");
    pad(s.car1Color_Locked, authored.car1Color_Locked, "car1Color_Locked");
    pad(s.car2Color_Locked, authored.car2Color_Locked, "car2Color_Locked");
    pad(s.car3Colorr_Locked, authored.car3Colorr_Locked, "car3Colorr_Locked");
    pad(s.car4Color_Locked, authored.car4Color_Locked, "car4Color_Locked");
    pad(s.car5Color_Locked, authored.car5Color_Locked, "car5Color_Locked");
    pad(s.car6Color_Locked, authored.car6Color_Locked, "car6Color_Locked");
    pad(s.selectedColor_Index, authored.selectedColor_Index, "selectedColor_Index");
    if (s.Pos_Save_Index)
        for (int& k : *s.Pos_Save_Index)
            if (k < 0) {
                // The message is built before k is overwritten, so it reports the value found in
                // the record.
                changed.push_back(fmt::format("Pos_Save_Index entry {} set to 0 (the start)", k));
                k = 0;
            }
    // The authored lock list defines how many cars there are. Without one there is no range to
    // check against, and both indices are left as stored.
    if (authored.Locked && !authored.Locked->empty()) {
        const int cars = int(authored.Locked->size());
        // The authored choice is checked as well: with 6 cars, a stored 7 becomes the authored
        // index if that lies in 0 to 5, otherwise 0.
        auto fallback = [&](int v) { return v >= 0 && v < cars ? v : 0; };
        if (s.itemSelectedIndex < 0 || s.itemSelectedIndex >= cars) {
            changed.push_back(
                fmt::format("itemSelectedIndex {} is not one of the {} cars", s.itemSelectedIndex, cars));
            s.itemSelectedIndex = fallback(authored.itemSelectedIndex);
        }
        if (s.FocusedItem < 0 || s.FocusedItem >= cars) {
            changed.push_back(fmt::format("FocusedItem {} is not one of the {} cars", s.FocusedItem, cars));
            s.FocusedItem = fallback(authored.FocusedItem);
        }
    }
    return changed;
}

// The stored record, when the store holds one that can be read.
std::optional<SelectorSave> readStored(const std::string& key) {
    if (!engine::prefs().hasKey(key)) return std::nullopt;
    std::string text = engine::prefs().getString(key);
    std::optional<SelectorSave> parsed = selectorSaveFromXml(text);
    // The backup is made at the moment of reading, since the callers go on to allow storing, and
    // the next SetData() writes over this text.
    if (!parsed) backUpUnreadable(key, text);
    return parsed;
}

template <typename T> void appendEntry(const SaveList<T>& from, SaveList<T>& to, int i) {
    // A live list that is absent is not created; the entry is simply dropped.
    if (inRange(from, i) && to) to->push_back((*from)[size_t(i)]);
}

} // namespace

void SelectorData::SetData() {
    if (!useVault) return;
    // mVaultRead is set by LoadDataVault(), RestoreData() and SetDefaultData(). Any new path that
    // stores the record must go through one of them first, or it ends in this fault.
    if (!mVaultRead) {
        engine::reportFault(fmt::format("SelectorData: refused to store the save record under '{}': it was "
                                        "never read from the store, so it could replace the player's",
                                        VaultKey));
        return;
    }
    engine::prefs().setString(VaultKey, selectorSaveToXml(Save));
}

void SelectorData::LoadDataVault() {
    if (!useVault) return;
    std::optional<SelectorSave> stored = readStored(VaultKey);
    // Read, even when there was nothing (the authored record stands) or the text could not be
    // read (it is kept aside under a backup key first).
    mVaultRead = true;
    // With nothing usable in the store, Save keeps its present contents and the fitting is
    // skipped.
    if (!stored) return;
    // Save holds the authored record here (or the one read earlier, which fits it).
    std::vector<std::string> changed = fitToAuthored(*stored, Save);
    // The same stored text is reported once a run.
    struct Warned {
        std::string text;
    };
    std::string& warnedFor = engine::Context::current().get<Warned>().text;
    // The adjusted record is not written back here, so loading the same text again finds the same
    // changes; comparing with the last text reported keeps the log from repeating itself. The
    // remembered text lives in the engine context, shared by all SelectorData objects of the run.
    if (!changed.empty() && warnedFor != engine::prefs().getString(VaultKey)) {
        warnedFor = engine::prefs().getString(VaultKey);
        std::string list;
        for (const std::string& c : changed)
            list += (list.empty() ? "" : "; ") + c;
        engine::log::warn("SelectorData: the stored record did not fit the game and was adjusted: {}", list);
    }
    // The fitted copy replaces Save as a whole, after fitToAuthored() has finished using the old
    // Save as its source of defaults.
    Save = std::move(*stored);
}

void SelectorData::UpdateItems(SelectorShowroom* manager) {
    if (!manager || !manager->hasItemList()) return;
    size_t locks = Save.Locked ? Save.Locked->size() : 0;
    // An absent lock list counts as zero items. On a mismatch nothing is pushed, not even the
    // focus, so the showroom stays exactly as it was.
    if (size_t(manager->itemCount()) != locks) {
        engine::log::warn(
            "{}", "Please, on the Selector Manager Press 'Save initial Data'\n"
                  "You have add or remove items and the current Items ammount and the Items amount in the "
                  "Data File are not the same");
        return;
    }
    pushIntoItems(Save, *manager);
    manager->setFocusedIndex(Save.FocusedItem);
}

void SelectorData::UpdateData(SelectorShowroom* manager) {
    if (!manager) return;
    // A showroom without an item list still has its focus copied below and the record stored; only
    // the per-item loop is skipped.
    int count = manager->hasItemList() ? manager->itemCount() : 0;
    for (int i = 0; i < count; ++i) {
        // Entries are overwritten in place and lists never grow here: with 6 recorded locks and 7
        // items, the seventh item's lock is not recorded.
        if (inRange(Save.Locked, i)) (*Save.Locked)[size_t(i)] = manager->isItemLocked(i);
        if (inRange(Save.ItemsAmount, i)) (*Save.ItemsAmount)[size_t(i)] = manager->itemAmount(i);
        if (Save.UseMaterialChanger && manager->hasMaterialChanger(i) && inRange(Save.MaterialIndex, i))
            (*Save.MaterialIndex)[size_t(i)] = manager->materialIndex(i);
        if (Save.UseActiveMesh && manager->hasActiveMesh(i) && inRange(Save.ActiveMeshIndex, i))
            (*Save.ActiveMeshIndex)[size_t(i)] = manager->activeMeshIndex(i);
    }
    Save.FocusedItem = manager->focusedIndex();
    if (useVault) SetData();
}

void SelectorData::SetDefaultData(SelectorShowroom* manager) {
    if (!manager) return;
    // The coins held now become the amount a later RestoreData() returns to.
    Save.RestoreCoins = Save.Coins;
    // Both the live and the restore lists start out empty. The loop below fills only the restore
    // side, and Update_Current_Data_from_Restore() then copies it across, so the two begin
    // identical.
    Save.RestoreLocked.emplace();
    Save.Locked.emplace();
    Save.RestoreItemsAmount.emplace();
    Save.ItemsAmount.emplace();
    Save.UseActiveMesh = false;
    Save.UseMaterialChanger = false;

    Save.FocusedItem = manager->focusedIndex();
    // Absent rather than empty: these lists exist only if the checks on item 0 below turn the
    // matching feature on.
    Save.MaterialIndex.reset();
    Save.RestoreMaterialIndex.reset();
    Save.ActiveMeshIndex.reset();
    Save.RestoreActiveMeshIndex.reset();

    int count = manager->hasItemList() ? manager->itemCount() : 0;
    // Item 0 decides for the whole list whether materials and meshes are recorded. With a single
    // item or none, both flags stay off.
    if (count > 1) {
        if (manager->hasMaterialChanger(0)) {
            Save.UseMaterialChanger = true;
            Save.RestoreMaterialIndex.emplace();
            Save.MaterialIndex.emplace();
        }
        if (manager->hasActiveMesh(0)) {
            Save.UseActiveMesh = true;
            Save.RestoreActiveMeshIndex.emplace();
            Save.ActiveMeshIndex.emplace();
        }
    }
    for (int i = 0; i < count; ++i) {
        Save.RestoreLocked->push_back(manager->isItemLocked(i));
        Save.RestoreItemsAmount->push_back(manager->itemAmount(i));
        if (Save.UseMaterialChanger && manager->hasMaterialChanger(i))
            Save.RestoreMaterialIndex->push_back(manager->materialIndex(i));
        if (Save.UseActiveMesh && manager->hasActiveMesh(i))
            Save.RestoreActiveMeshIndex->push_back(manager->activeMeshIndex(i));
    }
    // Must follow the loop, because it copies the restore lists as they stand at the time of the
    // call.
    Update_Current_Data_from_Restore();

    if (useVault) {
        mVaultRead = true; // the authoring command replaces the stored record on purpose
        engine::prefs().deleteKey(VaultKey);
        SetData();
        engine::log::debug("SelectorData: stored the default data under '{}': {}", VaultKey,
                           engine::prefs().getString(VaultKey));
    }
}

void SelectorData::RestoreData(SelectorShowroom* manager) {
    if (!manager) return;
    if (useVault) {
        // The stored record is taken first so that its own restore values are the ones applied. If
        // there is none, or it cannot be read, the restore values already in memory are used.
        if (std::optional<SelectorSave> stored = readStored(VaultKey)) Save = std::move(*stored);
        // Set whatever the read found; otherwise the SetData() below would be refused after the
        // key had been deleted.
        mVaultRead = true;
    }
    Update_Current_Data_from_Restore();
    // Pushed without comparing counts, so the items get their defaults even where UpdateItems() at
    // the end would stop at a mismatch. When the counts agree, that last call also sets the
    // focused item, which this step does not.
    pushIntoItems(Save, *manager);
    if (useVault) {
        engine::prefs().deleteKey(VaultKey);
        SetData();
    }
    UpdateItems(manager);
}

void SelectorData::Update_Current_Data_from_Restore() {
    Save.Coins = Save.RestoreCoins;
    // A restore list that is absent leaves the live list alone instead of clearing it. Coins have
    // no such test and are always reset. The chosen and focused items are not touched.
    if (Save.RestoreLocked) Save.Locked = Save.RestoreLocked;
    if (Save.RestoreItemsAmount) Save.ItemsAmount = Save.RestoreItemsAmount;
    if (Save.UseMaterialChanger && Save.RestoreMaterialIndex) Save.MaterialIndex = Save.RestoreMaterialIndex;
    if (Save.UseActiveMesh && Save.RestoreActiveMeshIndex) Save.ActiveMeshIndex = Save.RestoreActiveMeshIndex;
}

void SelectorData::UpdateData_from_Restore1(int i) {
    // Here i picks the entry in the restore lists, while the copy goes to the end of the live
    // ones. With 7 restore entries, 6 live ones and i = 6, the new entry lands at live index 6.
    // Calling it twice for the same i appends twice.
    appendEntry(Save.RestoreLocked, Save.Locked, i);
    appendEntry(Save.RestoreItemsAmount, Save.ItemsAmount, i);
    if (Save.UseMaterialChanger) appendEntry(Save.RestoreMaterialIndex, Save.MaterialIndex, i);
    if (Save.UseActiveMesh) appendEntry(Save.RestoreActiveMeshIndex, Save.ActiveMeshIndex, i);
}

bool selectorDataFromJson(const nlohmann::json& json, SelectorData& data, std::string& error) {
    if (!json.is_object()) {
        error = "selector data must be an object with useVault, VaultKey and Save";
        return false;
    }
    // Starts from the present data, so a key missing from the JSON keeps its value. All changes go
    // into this copy, and any error returns before it is moved back, leaving the caller's data
    // whole.
    SelectorData next = data;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::string& key = it.key();
        if (key == "useVault") {
            if (!it->is_boolean()) {
                error = "useVault: expected true or false, got " + it->dump();
                return false;
            }
            next.useVault = it->get<bool>();
        } else if (key == "VaultKey") {
            if (!it->is_string()) {
                error = "VaultKey: expected a string, got " + it->dump();
                return false;
            }
            next.VaultKey = it->get<std::string>();
        } else if (key == "Save") {
            std::string why;
            std::optional<SelectorSave> save = selectorSaveFromJson(*it, why);
            if (!save) {
                // For an object the reader's message is joined with a dot, so it reads as a path
                // below Save; for any other value a colon separates the two.
                error = std::string("Save") + (it->is_object() ? "." : ": ") + why;
                return false;
            }
            next.Save = std::move(*save);
        } else {
            error = key + ": unknown field of the selector data";
            return false;
        }
    }
    data = std::move(next);
    return true;
}

void registerSaveRecordFormat(const std::string& key) {
    engine::StoreValueFormat f;
    // Parses the whole record just to show its coin count. The size is that of the stored text in
    // bytes, and text that fails to parse still gets a line.
    f.summary = [](const std::string& text) {
        std::optional<SelectorSave> save = selectorSaveFromXml(text);
        return save ? fmt::format("save record, {} bytes, {} coins", text.size(), save->Coins)
                    : fmt::format("save record, {} bytes, unreadable", text.size());
    };
    // The text as stored, re-indented (an unparsable one is shown as it is).
    f.pretty = [](const std::string& text) {
        pugi::xml_document doc;
        // parse_default drops the XML declaration, so parse_declaration is added to keep the one
        // in the stored text on display.
        if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_declaration,
                             pugi::encoding_utf8))
            return text;
        std::ostringstream out;
        doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
        std::string shown = out.str();
        // The printed document ends in a line break, which is removed so the caller gets no blank
        // last line.
        while (!shown.empty() && shown.back() == '\n')
            shown.pop_back();
        return shown;
    };
    f.type = engine::StoreType::String;
    f.validate = [](const std::string& text, std::string& why) {
        std::string what;
        // Uses the same parser as loading does, so text accepted here is text readStored() can
        // read. The reason is filled in only on refusal.
        if (selectorSaveFromXml(text, what)) return true;
        why = "not a save record the game can read: " + what;
        return false;
    };
    engine::setStoreValueFormat(key, std::move(f));
}
