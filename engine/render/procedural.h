// The game's procedural textures by name ("asphalt", "kerb", "hazard", "checker", "stripes",
// "arrows", "clouds"). They are drawn at build time into <generated>/textures/NAME.png by
// tools/texgen, so that starting the game only decodes small PNGs (the cloud noise alone
// takes tens of milliseconds to compute); without those files they are made on first use.
#pragma once

#include <engine/render/render.h>

#include <optional>
#include <string_view>
#include <vector>

namespace engine::render {

// Every procedural texture's name, in a fixed order.
const std::vector<std::string_view>& proceduralTextureNames();
// Computes the named texture; nullopt for a name that is not procedural.
std::optional<Image> makeProceduralImage(std::string_view name);

} // namespace engine::render
