// Private to engine/fx: the preset record read from assets/data/particles.json.
#pragma once

#include <engine/fx/fx.h>

namespace engine::fx::detail {

// What a preset sets on a ParticleSystem; the file's fields are these names.
struct Preset {
    float duration = 1;
    bool loop = false;
    bool prewarm = false;
    SimulationSpace space = SimulationSpace::World;
    std::vector<ParticleEmitter> emitters;
};

// Registers Preset as "ParticlePreset" (registerFxTypes does, after ParticleEmitter).
void registerPresetType();

} // namespace engine::fx::detail
