// Registers the component and record types of game/garage/.
#include "game_types.h"

#include "core/SelectorData.h"
#include "garage/Store_Inventroy.h"

#include <engine/scene/registration.h>

using engine::registerComponent;

void register_garage_types() {
    registerComponent<Store_Inventroy>("Store_Inventroy")
        .field<&Store_Inventroy::data>("data")
        .field<&Store_Inventroy::ref_Armor_Text>("ref_Armor_Text")
        .field<&Store_Inventroy::ref_Madikit_Text>("ref_Madikit_Text")
        .field<&Store_Inventroy::Parent_Index>("Parent_Index")
        .method<&Store_Inventroy::Set_Total_Gold>("Set_Total_Gold")
        .method<&Store_Inventroy::Consume_Total_Gold>("Consume_Total_Gold")
        .method<&Store_Inventroy::Set_Total_Gems>("Set_Total_Gems")
        .method<&Store_Inventroy::Set_Armor>("Set_Armor")
        .method<&Store_Inventroy::Set_Madikit>("Set_Madikit")
        .method<&Store_Inventroy::Consume_Madikit>("Consume_Madikit")
        .method<&Store_Inventroy::unlockWeapon>("unlockWeapon")
        .method<&Store_Inventroy::Set_WeaponsList>("Set_WeaponsList")
        .method<&Store_Inventroy::UpdateUI>("UpdateUI");
}
