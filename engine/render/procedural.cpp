/*
 * Maps texture names to generator calls with fixed sizes and colours. The name list and the chain
 * of comparisons are separate, so a new texture must be entered in both; a name that is just
 * listed yields nullopt.
 */
#include <engine/render/procedural.h>

namespace engine::render {

const std::vector<std::string_view>& proceduralTextureNames() {
    // Built on the first call and kept until the program ends; the views point at string literals,
    // so they stay valid too.
    static const std::vector<std::string_view> names{"asphalt", "kerb",   "hazard", "checker",
                                                     "stripes", "arrows", "clouds"};
    return names;
}

std::optional<Image> makeProceduralImage(std::string_view name) {
    if (name == "asphalt") return makeAsphaltImage(256, 2, Color::hex(0x4a4f57), Color::hex(0xf1f1f1));
    if (name == "kerb") return makeCheckerImage(64, 2, Color::hex(0xe63946), Color::hex(0xf8f9fa));
    if (name == "hazard") return makeStripesImage(64, 4, Color::hex(0xffd23f), Color::hex(0x2b2d42));
    if (name == "checker") return makeCheckerImage(64, 4, Color::hex(0x111111), Color::hex(0xf8f9fa));
    if (name == "stripes") return makeStripesImage(64, 4, Color::hex(0xffffff), Color::hex(0x1d3557));
    if (name == "arrows") return makeArrowsImage(256, 64, 4, Color::hex(0xffd23f), Color::hex(0x1d3557));
    if (name == "clouds") return makeCloudNoiseImage(256);
    return std::nullopt;
}

} // namespace engine::render
