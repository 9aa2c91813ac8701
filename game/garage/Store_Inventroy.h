// The player's stock of consumables and the store's balance, kept key by key in the
// persistent store: "Gold", "Gems", "Armor", repair kits under "Madikit", owned weapon
// slots "Weapon_Sub_Item<n>" and any other counted item. Nothing is cached, so every read
// is current and several instances (or none) agree.
//
// Two balances: the save record's Coins (earned in levels, shown in the top bar, spent on
// missions, cars and paint) and "Gold", which only the store keeps. Set_Total_Gold feeds
// both; the coin operations below work on Coins alone.
//
// Every "add" clamps a negative amount to 0 first; sums saturate at the int range instead
// of wrapping. After each change the top bar is told to refresh and the kit count is shown
// in ref_Madikit_Text.
#pragma once

#include <engine/scene/world.h>
#include <engine/ui/ui.h>

#include <string>

class SelectorData;

class Store_Inventroy : public engine::Component {
  public:
    static engine::Ref<Store_Inventroy> _instance; // the newest enabled one

    SelectorData* data = nullptr; // the save record whose Coins Set_Total_Gold raises
    engine::Ref<engine::ui::Text> ref_Armor_Text;
    engine::Ref<engine::ui::Text> ref_Madikit_Text;
    int Parent_Index = 0;

    // Registers as the game controller's ref_Store_Inventory.
    void onEnable() override;

    int Get_Total_Gold();
    int Get_Total_Gems();
    int Get_Armor();
    int Get_Madikit();

    // Adds max(GoldValue, 0) to the record's Coins (stored at once) and to "Gold".
    void Set_Total_Gold(int GoldValue);
    // "Gold" -= max(GoldValue, 0), without a lower bound: callers check first.
    void Consume_Total_Gold(int GoldValue);
    // price <= "Gold".
    bool Is_Gold_Enough(int price);

    // The balance the player sees: price <= the record's Coins (false without a record).
    bool Is_Coins_Enough(int price);
    // Takes max(price, 0) from Coins and stores the record; false (nothing changed) when
    // there is no record or too few coins.
    bool Spend_Coins(int price);
    int Get_Coins();

    void Set_Total_Gems(int GemsValue);
    void Set_Armor(int value);
    void Set_Madikit(int value);
    // Uses one kit: true while kits remain afterwards, so using the last one (or having
    // none) returns false and leaves 0.
    bool Consume_Madikit();

    // key += quantity (either sign). An empty key writes nothing.
    void Set_Inventory(std::string key, int quantity);
    // That key := 1.
    void unlockWeapon(std::string unlockedWeaponString);
    void Set_WeaponsList(int c_Index);
    int Get_Weapon_Status(int i);
    bool Is_Weapons_Already_Purchased(int c_Index);

    // Tells the top bar to refresh and shows the kit count.
    void UpdateUI();

    static std::string weaponKey(int index) { return "Weapon_Sub_Item" + std::to_string(index); }
};
