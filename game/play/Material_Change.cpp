/*
 * Gives a car part the material of the paint scheme saved for the selected car, or leaves it as it
 * is when the record, list or scheme is missing.
 */
#include "play/Material_Change.h"

#include "core/Game_Controller.h"
#include "play/Scene_Organiser.h"

#include <engine/scene/object.h>

void Material_Change::onCreate() {
    SelectorData* d = data;
    if (!d)
        if (Scene_Organiser* so = Game_Controller::Instance()->ref_Scene_Organiser.get()) d = so->data;
    if (!d) return;
    // Replaces any index set beforehand with the saved car.
    index = d->Save.itemSelectedIndex;
    if (!d->Save.selectedColor_Index) return;
    std::vector<int>& chosen = *d->Save.selectedColor_Index;
    if (index < 0 || index >= int(chosen.size())) return;
    int scheme = chosen[size_t(index)];
    if (scheme < 0 || scheme >= int(carMat.size())) return;
    if (auto* r = gameObject().getComponent<engine::MeshRenderer>())
        r->sharedMaterial = carMat[size_t(scheme)];
}
