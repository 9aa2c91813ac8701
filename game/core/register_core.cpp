// Registers the save record, its asset and the game controller.
#include "core/register_core.h"

#include "core/Game_Controller.h"
#include "core/LevelPlayHost.h"
#include "core/SelectorData.h"

#include <engine/scene/registration.h>

using engine::registerComponent;

// Describes the record first, then the asset that contains it, then the components. The
// SelectorSave names repeat the strings of forEachField in SelectorSave.cpp, the double r of
// car3Colorr_Locked included. A new record field therefore needs an entry in both lists, plus a
// higher kFieldCount there; nothing at compile time compares the two lists.
void register_core_types() {
    // The save record, field by field in its serialised order.
    engine::reflect::record<SelectorSave>("SelectorSave")
        .field<&SelectorSave::Coins>("Coins")
        .field<&SelectorSave::RestoreCoins>("RestoreCoins")
        .field<&SelectorSave::FocusedItem>("FocusedItem")
        .field<&SelectorSave::Pos_Save_Index>("Pos_Save_Index")
        .field<&SelectorSave::Locked>("Locked")
        .field<&SelectorSave::RestoreLocked>("RestoreLocked")
        .field<&SelectorSave::ItemsAmount>("ItemsAmount")
        .field<&SelectorSave::RestoreItemsAmount>("RestoreItemsAmount")
        .field<&SelectorSave::car1Color_Cost>("car1Color_Cost")
        .field<&SelectorSave::car2Color_Cost>("car2Color_Cost")
        .field<&SelectorSave::car3Color_Cost>("car3Color_Cost")
        .field<&SelectorSave::car4Color_Cost>("car4Color_Cost")
        .field<&SelectorSave::car5Color_Cost>("car5Color_Cost")
        .field<&SelectorSave::car6Color_Cost>("car6Color_Cost")
        .field<&SelectorSave::car1Color_Locked>("car1Color_Locked")
        .field<&SelectorSave::car2Color_Locked>("car2Color_Locked")
        .field<&SelectorSave::car3Colorr_Locked>("car3Colorr_Locked")
        .field<&SelectorSave::car4Color_Locked>("car4Color_Locked")
        .field<&SelectorSave::car5Color_Locked>("car5Color_Locked")
        .field<&SelectorSave::car6Color_Locked>("car6Color_Locked")
        .field<&SelectorSave::selectedColor_Index>("selectedColor_Index")
        .field<&SelectorSave::itemSelectedIndex>("itemSelectedIndex")
        .field<&SelectorSave::UseMaterialChanger>("UseMaterialChanger")
        .field<&SelectorSave::MaterialIndex>("MaterialIndex")
        .field<&SelectorSave::RestoreMaterialIndex>("RestoreMaterialIndex")
        .field<&SelectorSave::UseActiveMesh>("UseActiveMesh")
        .field<&SelectorSave::ActiveMeshIndex>("ActiveMeshIndex")
        .field<&SelectorSave::RestoreActiveMeshIndex>("RestoreActiveMeshIndex");
    // The afterLoad hook does more than fetch the record: SetData refuses to store until the store
    // has been looked at, so without this hook later changes would be refused unless something
    // else loaded or replaced the record first. VaultKey and useVault are asset fields because
    // they decide where, and whether, that read happens. The operations that take a
    // SelectorShowroom pointer are not exposed by name; the registered ones take no argument or a
    // plain int.
    engine::registerAsset<SelectorData>("SelectorData")
        .field<&SelectorData::useVault>("useVault")
        .field<&SelectorData::VaultKey>("VaultKey")
        .field<&SelectorData::Save>("Save")
        // Read from the store before any scene or component can reach it.
        .afterLoad<&SelectorData::LoadDataVault>()
        .method<&SelectorData::SetData>("SetData")
        .method<&SelectorData::LoadDataVault>("LoadDataVault")
        .method<&SelectorData::Update_Current_Data_from_Restore>("Update_Current_Data_from_Restore")
        .method<&SelectorData::UpdateData_from_Restore1>("UpdateData_from_Restore1");
    // The compiler checks the member pointers but not the strings beside them. Renaming a member
    // breaks the build here, while a changed string compiles and simply registers the member under
    // another name, so data that uses the old name has to change with it.
    registerComponent<Game_Controller>("Game_Controller")
        .field<&Game_Controller::totalLevels>("totalLevels")
        .field<&Game_Controller::totalMissions>("totalMissions")
        .field<&Game_Controller::selected_Mission>("selected_Mission")
        .field<&Game_Controller::selected_Level>("selected_Level")
        .field<&Game_Controller::player_selected_Car>("player_selected_Car")
        .field<&Game_Controller::active_Car_no>("active_Car_no")
        .field<&Game_Controller::total_Guns>("total_Guns")
        .field<&Game_Controller::default_gun>("default_gun")
        .field<&Game_Controller::active_weapon_no>("active_weapon_no")
        .field<&Game_Controller::showLevelScreen>("showLevelScreen")
        .field<&Game_Controller::showStoreScreen>("showStoreScreen")
        .field<&Game_Controller::isAvailableExtraChance>("isAvailableExtraChance")
        .method<&Game_Controller::unlockNextMission>("unlockNextMission")
        .method<&Game_Controller::unlockMissionNO>("unlockMissionNO")
        .method<&Game_Controller::unlockNextLevel>("unlockNextLevel")
        .method<&Game_Controller::unlock_Level_Via_video>("unlock_Level_Via_video");
    // Registered by name alone, with no fields or methods exposed. No header of that name is
    // included here, so the declaration arrives through one of the core headers above; trimming
    // their includes can break this line.
    registerComponent<GamePlay_Handler>("GamePlay_Handler");
    // Abstract: scene data names the gameplay scene's play controller by it (orvel's `me`).
    registerComponent<LevelPlayHost>("LevelPlayHost");
}
