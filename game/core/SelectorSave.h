// The save record: the player's wallet and garage state and the per-level checkpoints,
// stored whole as one XML text under the key "SaveSelectorData" (see SelectorData.h).
//
// XML form, as the .NET-style object serialiser writes it:
//
//   <?xml version="1.0" encoding="utf-16"?>
//   <SelectorSave xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
//   xmlns:xsd="http://www.w3.org/2001/XMLSchema">
//     <Coins>500</Coins>
//     ...
//     <Locked>
//       <boolean>false</boolean>
//       <boolean>true</boolean>
//     </Locked>
//     <MaterialIndex />
//   </SelectorSave>
//
// One element per field in declaration order; integers in decimal, booleans "true"/"false";
// list entries named "int", "boolean" or "string"; an absent list is left out and an empty
// list is an empty element. The text itself is UTF-8 whatever the declaration says.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A list field: "no list at all" (nullopt, left out of the XML) differs from an empty list.
template <typename T> using SaveList = std::optional<std::vector<T>>;

// Every field takes part in the XML text, in this order. A record read from a text that
// lacks a field keeps the empty value given here (0, false, no list); the authored values
// come from the asset (assets/data/selector_data.json).
struct SelectorSave {
    int Coins = 0;
    int RestoreCoins = 0;
    int FocusedItem = 0;          // showroom index of the car in focus at the last update
    SaveList<int> Pos_Save_Index; // entry k: checkpoint index for level k+1; 0 = start point
    SaveList<bool> Locked;        // per showroom item: true while the car is locked
    SaveList<bool> RestoreLocked;
    SaveList<int> ItemsAmount; // per showroom item: how many the player holds
    SaveList<int> RestoreItemsAmount;
    SaveList<int> car1Color_Cost; // per colour index: coin price, car 1 (showroom item 0)
    SaveList<int> car2Color_Cost;
    SaveList<int> car3Color_Cost;
    SaveList<int> car4Color_Cost;
    SaveList<int> car5Color_Cost;
    SaveList<int> car6Color_Cost;
    SaveList<bool> car1Color_Locked; // per colour index: true while locked, car 1
    SaveList<bool> car2Color_Locked;
    SaveList<bool> car3Colorr_Locked; // double r, in the XML too
    SaveList<bool> car4Color_Locked;
    SaveList<bool> car5Color_Locked;
    SaveList<bool> car6Color_Locked;
    SaveList<int> selectedColor_Index; // per car: colour index applied in the gameplay scene
    int itemSelectedIndex = 0;         // showroom index of the car the player drives
    bool UseMaterialChanger = false;
    SaveList<std::string> MaterialIndex; // per item, only when UseMaterialChanger
    SaveList<std::string> RestoreMaterialIndex;
    bool UseActiveMesh = false;
    SaveList<std::string> ActiveMeshIndex; // per item, only when UseActiveMesh
    SaveList<std::string> RestoreActiveMeshIndex;

    bool operator==(const SelectorSave&) const = default;
};

// The record as XML text (UTF-8 bytes, "\n" line breaks, two-space indentation, no final
// line break). Strings are cut at an embedded NUL, which XML cannot hold.
std::string selectorSaveToXml(const SelectorSave& save);

// Reads what selectorSaveToXml (or the .NET-style serialiser) writes: any declaration, the
// namespace attributes, any indentation, elements in any order, missing elements and short
// lists. Unknown elements, list entries of another name, repeats of a field and text outside
// the root element are ignored.
// Nothing when the text is malformed XML, its root is not SelectorSave, or a present value is
// not an integer ("12", "-3", " +4 ") or a boolean ("true", "false", "1", "0").
// A record out of the ranges below (selectorSaveRangeError) is refused as well.
std::optional<SelectorSave> selectorSaveFromXml(std::string_view text);
// The same; on nothing, `why` says what is wrong ("Coins: -5 is below 0").
std::optional<SelectorSave> selectorSaveFromXml(std::string_view text, std::string& why);
// The ranges every record keeps, whoever reads it (the game, the store command, the authored
// asset): coins, amounts held and colour prices are never negative. Empty when `save` keeps
// them, else the first field out of range ("ItemsAmount[2]: -1 is below 0").
std::string selectorSaveRangeError(const SelectorSave& save);

// The record from authored JSON: an object of field name to value (lists as arrays, null or
// missing for no list). Unknown fields and wrong value types are errors; `error` names the
// field and entry ("Locked[2]: expected true or false, got 1").
std::optional<SelectorSave> selectorSaveFromJson(const nlohmann::json& json, std::string& error);
nlohmann::json selectorSaveToJson(const SelectorSave& save);
