// Every generated picture: its name, size, 9-slice border and how it is drawn.
#pragma once

#include "canvas.h"

#include <string>
#include <vector>

namespace spritegen {

// Pixels kept unstretched at each edge when the sprite is drawn larger (all 0: not sliced).
struct Border {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool any() const { return left || top || right || bottom; }
};

struct SpriteRecipe {
    std::string name; // the key in sprites.json; the file is <name>.png
    int width = 0;
    int height = 0;
    Border border;
    std::string group; // for the contact sheet and the manifest: "button", "icon", ...
    std::function<void(Canvas&)> draw;
};

const std::vector<SpriteRecipe>& sprites();

// Draws one sprite on a fresh canvas of its size.
Canvas render(const SpriteRecipe& sprite);

// All sprites on one sheet over a checkerboard, labelled by position, for a quick look.
Canvas contactSheet(const std::vector<SpriteRecipe>& recipes, const std::vector<Canvas>& pictures,
                    int cell = 160);

} // namespace spritegen
