/*
 * Builds the save notice from three nested objects: a root with its own canvas, a coloured strip
 * and a text label. Showing a line first destroys the root found under the fixed name, then builds
 * a new one that outlives scene loads and is destroyed on a timer. Shortening a store reason is a
 * separate text step that touches no world state.
 */
#include "core/SaveNotice.h"

#include <engine/scene/object.h>
#include <engine/scene/world.h>
#include <engine/ui/ui.h>

namespace {

constexpr const char* kNoticeName = "-Save Notice";
constexpr float kNoticeSeconds = 8;
constexpr int kNoticeSortingOrder = 31000; // above the game's canvases and any ad

} // namespace

// "disk full (12 bytes)" gives "disk full"; a reason without " (" comes back whole.
std::string shortSaveReason(const std::string& reason) {
    size_t cut = reason.find(" (");
    return cut == std::string::npos ? reason : reason.substr(0, cut);
}

void showSaveNotice(engine::World& world, const std::string& line) {
    using namespace engine;
    // The lookup relies on the root keeping this name and having no parent.
    if (GameObject* old = world.findByPath(std::string("/") + kNoticeName)) world.destroy(old);
    GameObject* root = world.createObject(kNoticeName);
    world.dontDestroyOnLoad(root);
    root->addComponent<ui::Canvas>()->sortingOrder = kNoticeSortingOrder;

    GameObject* strip = world.createObject("Strip", root);
    auto* rt = strip->addComponent<ui::RectTransform>();
    rt->anchorMin = {0.5f, 0};
    rt->anchorMax = {0.5f, 0};
    rt->pivot = {0.5f, 0};
    rt->anchoredPosition = {0, 8};
    rt->sizeDelta = {1100, 44};
    auto* back = strip->addComponent<ui::Image>();
    back->color = Color(0.55f, 0.12f, 0.1f, 0.92f);
    back->cornerRadius = 12;
    back->raycastTarget = false; // the game stays playable underneath

    GameObject* label = world.createObject("Text", strip);
    auto* lrt = label->addComponent<ui::RectTransform>();
    lrt->anchorMin = {0, 0};
    lrt->anchorMax = {1, 1};
    lrt->sizeDelta = {-32, -8};
    auto* text = label->addComponent<ui::Text>();
    text->text = line;
    text->fontSize = 20;
    text->color = Color(1, 1, 1, 1);
    world.destroy(root, kNoticeSeconds);
}
