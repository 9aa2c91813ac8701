/*
 * Changes counted stock by reading, adding to and rewriting one integer key, then calling
 * UpdateUI, while weapon ownership is a flag of 1 written without a refresh. Spending gold needs
 * Is_Gold_Enough first, but Spend_Coins checks the save record itself. Without data the coin
 * operations report 0 or false.
 */
#include "garage/Store_Inventroy.h"

#include "common/ScreenRequests.h"
#include "core/Coins.h"
#include "core/Game_Controller.h"
#include "core/SelectorData.h"

#include <engine/store/prefs.h>

#include <algorithm>

using engine::prefs;

engine::Ref<Store_Inventroy> Store_Inventroy::_instance;

namespace {

// A missing key counts as 0, so the first addition of 3 stores 3.
void addToKey(const std::string& key, int amount) {
    prefs().setInt(key, addCoins(prefs().getInt(key, 0), amount));
}

} // namespace

void Store_Inventroy::onEnable() {
    // Both references are overwritten, so the instance enabled last is the one other code finds.
    _instance = this;
    Game_Controller::Instance()->ref_Store_Inventory = this;
}

int Store_Inventroy::Get_Total_Gold() {
    return prefs().getInt("Gold", 0);
}
int Store_Inventroy::Get_Total_Gems() {
    return prefs().getInt("Gems", 0);
}
int Store_Inventroy::Get_Armor() {
    return prefs().getInt("Armor", 0);
}
int Store_Inventroy::Get_Madikit() {
    return prefs().getInt("Madikit", 0);
}

void Store_Inventroy::Set_Total_Gold(int GoldValue) {
    const int v = std::max(GoldValue, 0);
    engine::StoreBatch both(prefs()); // the record's coins and "Gold" together
    if (data) {
        data->Save.Coins = addCoins(data->Save.Coins, v);
        data->SetData();
    }
    addToKey("Gold", v);
    UpdateUI();
}

void Store_Inventroy::Consume_Total_Gold(int GoldValue) {
    // Clamping before the minus sign keeps the negation in range even for the smallest int. With
    // 100 gold, consuming 150 leaves -50.
    addToKey("Gold", -std::max(GoldValue, 0));
    UpdateUI();
}

bool Store_Inventroy::Is_Gold_Enough(int price) {
    return price <= Get_Total_Gold();
}

int Store_Inventroy::Get_Coins() {
    return data ? data->Save.Coins : 0;
}

bool Store_Inventroy::Is_Coins_Enough(int price) {
    return data && price <= data->Save.Coins;
}

bool Store_Inventroy::Spend_Coins(int price) {
    // A negative price is treated as 0, so it succeeds whenever there is a record with a balance
    // of at least 0, and it cannot add coins.
    const int p = std::max(price, 0);
    if (!data || data->Save.Coins < p) return false;
    data->Save.Coins -= p;
    data->SetData();
    UpdateUI();
    return true;
}

void Store_Inventroy::Set_Total_Gems(int GemsValue) {
    addToKey("Gems", std::max(GemsValue, 0));
    UpdateUI();
}

void Store_Inventroy::Set_Armor(int value) {
    addToKey("Armor", std::max(value, 0));
    UpdateUI();
}

void Store_Inventroy::Set_Madikit(int value) {
    addToKey("Madikit", std::max(value, 0));
    UpdateUI();
}

bool Store_Inventroy::Consume_Madikit() {
    // m is what remains after this use: 2 kits store 1 and return true, 1 kit stores 0 and returns
    // false.
    const int m = Get_Madikit() - 1;
    prefs().setInt("Madikit", m >= 1 ? m : 0);
    UpdateUI();
    return m >= 1;
}

void Store_Inventroy::Set_Inventory(std::string key, int quantity) {
    if (key.empty()) return; // no item is named by the empty key
    addToKey(key, quantity);
    UpdateUI();
}

void Store_Inventroy::unlockWeapon(std::string unlockedWeaponString) {
    if (!unlockedWeaponString.empty()) prefs().setInt(unlockedWeaponString, 1);
}

void Store_Inventroy::Set_WeaponsList(int c_Index) {
    prefs().setInt(weaponKey(c_Index), 1);
}

int Store_Inventroy::Get_Weapon_Status(int i) {
    return prefs().getInt(weaponKey(i), 0);
}

bool Store_Inventroy::Is_Weapons_Already_Purchased(int c_Index) {
    return Get_Weapon_Status(c_Index) != 0;
}

void Store_Inventroy::UpdateUI() {
    screens::balanceChanged();
    if (ref_Madikit_Text) ref_Madikit_Text->text = std::to_string(Get_Madikit());
}
