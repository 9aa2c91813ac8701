// Every text of every scene file, with the real fonts, at the reference screen and at 4:3:
// it fits its rectangle (shrunk at most to its minimum size) and its ink stays inside every
// box drawn behind it (pill, button, panel), clear of the nearest box's edges.
#include "game_setup.h"

#include <engine/core/log.h>
#include <engine/platform/sdl/platform.h>
#include <engine/render/render.h>
#include <engine/scene/assets.h>
#include <engine/scene/scene_file.h>
#include <engine/scene/scene_manager.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>
#include <engine/ui/ui.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>

using namespace engine;

namespace {

std::filesystem::path assets() { return std::filesystem::path(AEROLANE_SOURCE_DIR) / "assets"; }

// Shows every object under the canvases, so texts of panels that open later are laid out too.
void showAll(GameObject& o) {
    if (!o.activeSelf()) o.setActive(true);
    for (size_t i = 0; i < o.childCount(); ++i) showAll(*o.child(i));
}

// The part of a box that the player sees: a sprite is stretched over its rectangle, so its
// transparent rim (shadows, outlines' margins) shrinks the visible box in proportion.
ui::Rect visibleBox(const ui::Image& img, ui::Rect rect) {
    if (img.sprite.empty()) return rect;
    static std::map<std::string, std::array<float, 4>> bounds;  // left, top, right, bottom (0..1)
    auto it = bounds.find(img.sprite);
    if (it == bounds.end()) {
        std::array<float, 4> b{0, 0, 1, 1};
        auto path = std::filesystem::path(AEROLANE_BINARY_DIR) / "assets" / "sprites" / (img.sprite + ".png");
        if (auto pic = render::loadImage(path.string())) {
            int x0 = pic->width, y0 = pic->height, x1 = -1, y1 = -1;
            for (int y = 0; y < pic->height; ++y)
                for (int x = 0; x < pic->width; ++x)
                    if (pic->pixels[(size_t(y) * size_t(pic->width) + size_t(x)) * 4 + 3] >= 160) {
                        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                    }
            if (x1 >= 0)
                b = {float(x0) / float(pic->width), float(y0) / float(pic->height), float(x1 + 1) / float(pic->width),
                     float(y1 + 1) / float(pic->height)};
        }
        it = bounds.emplace(img.sprite, b).first;
    }
    const auto& b = it->second;
    return {rect.x + b[0] * rect.width, rect.y + b[1] * rect.height, (b[2] - b[0]) * rect.width,
            (b[3] - b[1]) * rect.height};
}

std::string pathOf(const GameObject& o) {
    return o.parent() ? pathOf(*o.parent()) + "/" + o.name() : "/" + o.name();
}

}  // namespace

TEST(SceneTexts, FitTheirBoxesAtEveryScreenShape) {
    StoreOpenResult store = KeyValueStore::openInMemory();
    setPrefs(store.store.get());
    log::setLevel(log::Level::Error);
    auto shaper = platform::createTextShaper();
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(assets() / "scenes")) {
        const std::string scene = entry.path().stem().string();
        if (entry.path().extension() != ".json" || scene == "build") continue;
        World world;
        JsonSceneLoader loader(assets());
        setupGameWorld(world, loader, assets(), std::filesystem::path(AEROLANE_BINARY_DIR) / "assets");
        world.assets().setRoot(assets());
        std::string error;
        ASSERT_TRUE(world.assets().loadManifest(error)) << error;
        world.scenes().setLoader(&loader);
        ASSERT_TRUE(world.scenes().loadSceneNow(scene, &error)) << scene << ": " << error;
        world.forEachObject(
            [&](GameObject& o) {
                if (o.getComponent<ui::Canvas>() && !o.parent()) showAll(o);
            },
            true);
        for (auto [w, h] : {std::pair{1280.0f, 720.0f}, std::pair{1024.0f, 768.0f}}) {
            ui::UiSystem ui(world);
            ui.setScreenSize(w, h);
            ui.layout();
            world.forEachObject(
                [&](GameObject& o) {
                    auto* t = o.getComponent<ui::Text>();
                    ui::Rect rect;
                    if (!t || t->text.empty() || !o.activeInHierarchy() || !ui.rectOf(o, rect)) return;
                    ++checked;
                    float scale = 1;
                    for (GameObject* p = &o; p; p = p->parent())
                        if (auto* c = p->getComponent<ui::Canvas>(); c && !p->parent()) scale = c->scaleFactor(w, h);
                    ui::FittedText fit = ui::fitText(*t, rect, scale, *shaper);
                    const std::string where = scene + " " + pathOf(o) + " \"" + t->text + "\" at " +
                                              std::to_string(int(w)) + "x" + std::to_string(int(h));
                    EXPECT_TRUE(fit.fits) << where << ": does not fit its rectangle even at its minimum size";
                    render::RasterText measured{nullptr, shaper->measure(t->text, fit.style)};
                    ui::Rect ink = render::makeTextItem(measured, fit.area, fit.style.align, fit.valign, {}).rect;
                    // Boxes behind the text: its own (a badge may overhang its parent by
                    // design), else every ancestor that draws an image.
                    bool nearest = true;
                    GameObject* first = o.getComponent<ui::Image>() ? &o : o.parent();
                    GameObject* last = first == &o ? o.parent() : nullptr;
                    for (GameObject* p = first; p != last; p = p->parent()) {
                        auto* img = p->getComponent<ui::Image>();
                        ui::Rect box;
                        if (!img || img->color.a <= 0 || !ui.rectOf(*p, box)) continue;
                        box = visibleBox(*img, box);
                        const float margin = nearest ? std::max(3.0f * scale, img->cornerRadius * scale * 0.3f) : 0;
                        nearest = false;
                        EXPECT_TRUE(ink.x >= box.x + margin - 1 && ink.y >= box.y + margin - 1 &&
                                    ink.x + ink.width <= box.x + box.width - margin + 1 &&
                                    ink.y + ink.height <= box.y + box.height - margin + 1)
                            << where << ": ink " << ink.x << "," << ink.y << " " << ink.width << "x" << ink.height
                            << " leaves (or touches) the box of " << pathOf(*p) << " " << box.x << "," << box.y << " "
                            << box.width << "x" << box.height;
                    }
                    EXPECT_TRUE(ink.x >= -1 && ink.y >= -1 && ink.x + ink.width <= w + 1 && ink.y + ink.height <= h + 1)
                        << where << ": off the screen";
                },
                true);
        }
    }
    EXPECT_GT(checked, 50);  // the scenes were read
    setPrefs(nullptr);
    log::setLevel(log::Level::Info);
}
