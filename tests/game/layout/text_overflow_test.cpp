// Every text and button of every scene file, with the real fonts, at the reference screen
// and at 4:3: a text fits its rectangle (shrunk at most to its minimum size) and its ink,
// like a button's picture, stays on the visible part of the nearest box drawn behind it (pill,
// button, panel: not on its shadow or past a rounded corner), clear of its edge.
#include "game_setup.h"
#include "sprite_masks.h"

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
#include <fstream>
#include <map>

using namespace engine;

namespace {

std::filesystem::path assets() {
    return std::filesystem::path(AEROLANE_SOURCE_DIR) / "assets";
}

// Shows every object under the canvases, so texts of panels that open later are laid out too.
void showAll(GameObject& o) {
    if (!o.activeSelf()) o.setActive(true);
    for (size_t i = 0; i < o.childCount(); ++i)
        showAll(*o.child(i));
}

using layout::Mask;
using layout::maskOf;
using layout::visibleExtent;

// Whether a point (pixels) lies on the visible part of an image drawn over `box`.
bool onBox(const ui::Image& img, ui::Rect box, float x, float y) {
    if (x < box.x || y < box.y || x > box.x + box.width || y > box.y + box.height) return false;
    const Mask* m = img.sprite.empty() ? nullptr : maskOf(img.sprite);
    if (!m) return true;
    int px = std::clamp(int((x - box.x) / box.width * float(m->width)), 0, m->width - 1);
    int py = std::clamp(int((y - box.y) / box.height * float(m->height)), 0, m->height - 1);
    return m->alpha[size_t(py) * size_t(m->width) + size_t(px)] >= 128;
}

// Whether `r`, grown by `margin`, lies on the visible box: its outline, sampled.
bool inside(const ui::Image& img, ui::Rect box, ui::Rect r, float margin) {
    r = {r.x - margin, r.y - margin, r.width + 2 * margin, r.height + 2 * margin};
    for (int i = 0; i <= 8; ++i) {
        float f = float(i) / 8;
        for (auto [x, y] : {std::pair{r.x + f * r.width, r.y}, std::pair{r.x + f * r.width, r.y + r.height},
                            std::pair{r.x, r.y + f * r.height}, std::pair{r.x + r.width, r.y + f * r.height}})
            if (!onBox(img, box, x, y)) return false;
    }
    return true;
}

std::string pathOf(const GameObject& o) {
    return o.parent() ? pathOf(*o.parent()) + "/" + o.name() : "/" + o.name();
}

} // namespace

TEST(SceneLayout, TextsAndButtonsStayInsideTheBoxesBehindThem) {
    StoreOpenResult store = KeyValueStore::openInMemory();
    setPrefs(store.store.get());
    log::setLevel(log::Level::Error);
    auto shaper = platform::createTextShaper();
    int checked = 0;
    // The tutorial hints of every level, shown in the scene's hint panel.
    std::vector<std::pair<std::string, std::string>> levelTexts;
    for (const auto& level : std::filesystem::directory_iterator(assets() / "levels")) {
        std::ifstream in(level.path());
        std::string line;
        const std::string key = "\"hint\":";
        while (std::getline(in, line))
            for (size_t at = line.find(key); at != std::string::npos; at = line.find(key, at + 1)) {
                size_t open = line.find('"', at + key.size()), close = line.find('"', open + 1);
                if (open != std::string::npos && close != std::string::npos)
                    levelTexts.emplace_back("/Canvas/Tutorial/Hint", line.substr(open + 1, close - open - 1));
            }
    }
    // The game's scenes and the test scenes the build puts beside its generated assets.
    std::vector<std::filesystem::path> sceneFiles;
    for (const auto& dir :
         {assets() / "scenes", std::filesystem::path(AEROLANE_BINARY_DIR) / "assets" / "scenes"})
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            sceneFiles.push_back(entry.path());
    for (const std::filesystem::path& file : sceneFiles) {
        const std::string scene = file.stem().string();
        if (file.extension() != ".json" || scene == "build") continue;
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
        for (auto [w, h] : {std::pair{1280.0f, 720.0f}, std::pair{1024.0f, 768.0f},
                            std::pair{2520.0f, 1080.0f}, std::pair{720.0f, 1280.0f}}) {
            ui::UiSystem ui(world);
            ui.setScreenSize(w, h);
            ui.layout();
            auto scaleOf = [&](const GameObject& o) {
                for (const GameObject* p = &o; p; p = p->parent())
                    if (auto* c = p->getComponent<ui::Canvas>(); c && !p->parent())
                        return c->scaleFactor(w, h);
                return 1.0f;
            };
            // `r` of `o` stays on every box drawn behind it (from `first` up), clear of the
            // nearest box's edge by a few units, and on the screen.
            auto check = [&](const GameObject& o, GameObject* first, ui::Rect r, const std::string& what) {
                const float scale = scaleOf(o);
                const std::string where = scene + " " + pathOf(o) + " " + what + " at " +
                                          std::to_string(int(w)) + "x" + std::to_string(int(h));
                // The nearest box only: a ribbon or badge may straddle the panel it sits on by
                // design; what sits on it stays on it.
                for (GameObject* p = first; p; p = p->parent()) {
                    auto* img = p->getComponent<ui::Image>();
                    ui::Rect box;
                    if (!img || img->color.a <= 0 || !img->isActiveAndEnabled() || !ui.rectOf(*p, box))
                        continue;
                    // A frame or ring (a selection mark) is not a box behind its content.
                    if (!onBox(*img, box, box.x + box.width / 2, box.y + box.height / 2)) continue;
                    const float margin = std::min(3 * scale, std::min(box.width, box.height) * 0.06f);
                    EXPECT_TRUE(inside(*img, box, r, margin))
                        << where << ": " << r.x << "," << r.y << " " << r.width << "x" << r.height
                        << " leaves (or touches the edge of) the box of " << pathOf(*p) << " at " << box.x
                        << "," << box.y << " " << box.width << "x" << box.height;
                    break;
                }
                EXPECT_TRUE(r.x >= -1 && r.y >= -1 && r.x + r.width <= w + 1 && r.y + r.height <= h + 1)
                    << where << ": off the screen";
            };
            auto checkText = [&](GameObject& o, ui::Rect rect) {
                auto* t = o.getComponent<ui::Text>();
                auto* img = o.getComponent<ui::Image>();
                if (!t || t->text.empty()) return;
                ++checked;
                ui::FittedText fit = ui::fitText(*t, rect, scaleOf(o), *shaper);
                EXPECT_TRUE(fit.fits) << scene << " " << pathOf(o) << " \"" << t->text
                                      << "\": does not fit its rectangle even at its minimum size";
                render::RasterText measured{nullptr, shaper->measure(t->text, fit.style)};
                ui::Rect ink = render::makeTextItem(measured, fit.area, fit.style.align, fit.valign, {}).rect;
                // On its own box if it has one (a badge may overhang its parent by design),
                // else on every box behind it.
                if (img && img->isActiveAndEnabled()) {
                    EXPECT_TRUE(inside(*img, rect, ink,
                                       std::min(3 * scaleOf(o), std::min(rect.width, rect.height) * 0.06f)))
                        << scene << " " << pathOf(o) << " \"" << t->text
                        << "\" leaves (or touches) its own box";
                } else {
                    check(o, o.parent(), ink, "\"" + t->text + "\"");
                }
            };
            world.forEachObject(
                [&](GameObject& o) {
                    ui::Rect rect;
                    if (!o.activeInHierarchy() || !ui.rectOf(o, rect)) return;
                    auto* img = o.getComponent<ui::Image>();
                    // A button's picture stays on its panel.
                    if (o.getComponent<ui::Button>() && img && img->isActiveAndEnabled())
                        check(o, o.parent(), visibleExtent(*img, rect), "button");
                    checkText(o, rect);
                },
                true);
            // Texts the levels put on the scene's widgets at run time.
            for (const auto& [path, text] : levelTexts) {
                GameObject* o = world.findByPath(path);
                ui::Rect rect;
                if (!o || !ui.rectOf(*o, rect)) continue;
                o->getComponent<ui::Text>()->text = text;
                checkText(*o, rect);
            }
        }
    }
    EXPECT_GT(checked, 50); // the scenes were read
    setPrefs(nullptr);
    log::setLevel(log::Level::Info);
}
