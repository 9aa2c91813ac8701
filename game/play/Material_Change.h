// The gameplay scene's painter of the driven car: each painted part of a car carries its
// paint schemes and takes the one the save record chose for that car when it is made.
#pragma once

#include "core/SelectorData.h"

#include <engine/render/components.h>
#include <engine/scene/component.h>

#include <vector>

// Paints the driven car with its chosen scheme when the gameplay scene starts.
class Material_Change : public engine::Component {
  public:
    std::vector<engine::Material*> carMat; // the car's paint per scheme
    int index = 0;                         // car number
    SelectorData* data = nullptr;          // empty: the play controller's

    void onCreate() override;
};
