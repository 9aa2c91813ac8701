// The generated sprites as alpha masks, to see which part of an image's rectangle the player
// sees (shadows, rims and rounded corners are not the box; transparent margins are not the
// button). Shared by the layout tests.
#pragma once

#include <engine/render/render.h>
#include <engine/ui/ui.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace layout {

struct Mask {
    int width = 0, height = 0;
    std::vector<uint8_t> alpha;
};

// The mask of a generated sprite, or null when there is no such picture (a picture made at
// run time has a name with a colon).
inline const Mask* maskOf(const std::string& sprite) {
    if (sprite.find(':') != std::string::npos) return nullptr;
    static std::map<std::string, Mask> masks;
    auto it = masks.find(sprite);
    if (it == masks.end()) {
        Mask m;
        auto path = std::filesystem::path(AEROLANE_BINARY_DIR) / "assets" / "sprites" / (sprite + ".png");
        if (auto pic = engine::render::loadImage(path.string())) {
            m.width = pic->width, m.height = pic->height;
            for (size_t i = 3; i < pic->pixels.size(); i += 4)
                m.alpha.push_back(pic->pixels[i]);
        }
        it = masks.emplace(sprite, std::move(m)).first;
    }
    return it->second.width > 0 ? &it->second : nullptr;
}

// The visible extent of an image's own picture within its rectangle.
inline engine::ui::Rect visibleExtent(const engine::ui::Image& img, engine::ui::Rect rect) {
    const Mask* m = img.sprite.empty() ? nullptr : maskOf(img.sprite);
    if (!m) return rect;
    int x0 = m->width, y0 = m->height, x1 = -1, y1 = -1;
    for (int y = 0; y < m->height; ++y)
        for (int x = 0; x < m->width; ++x)
            if (m->alpha[size_t(y) * size_t(m->width) + size_t(x)] >= 128)
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    if (x1 < 0) return rect;
    float sx = rect.width / float(m->width), sy = rect.height / float(m->height);
    return {rect.x + float(x0) * sx, rect.y + float(y0) * sy, float(x1 + 1 - x0) * sx,
            float(y1 + 1 - y0) * sy};
}

} // namespace layout
