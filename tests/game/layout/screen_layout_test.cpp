// Every screen and panel of the game, reached as a player reaches it (the real components
// run in a headless world), laid out in every language at the window shapes players use:
// 16:9, 3:2, 4:3, 21:9 and held upright 9:16 and 3:4. At each shape nothing a player reads
// or presses leaves the window or overflows its box, no two of them overlap, and nothing
// outside an open pop-up is drawn over the pop-up's dimmed background.
#include "common/Strings.h"
#include "core/Game_Controller.h"
#include "core/SelectorData.h"
#include "game_setup.h"
#include "play/Scene_Organiser.h"
#include "sprite_masks.h"

#include <engine/ads/ads.h>
#include <engine/core/clock.h>
#include <engine/core/log.h>
#include <engine/input/global.h>
#include <engine/physics/components.h>
#include <engine/platform/sdl/platform.h>
#include <engine/render/render.h>
#include <engine/scene/assets.h>
#include <engine/scene/scene_file.h>
#include <engine/scene/scene_manager.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>
#include <engine/ui/ui.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

struct Shape {
    const char* name;
    float width, height;
};
const Shape kShapes[] = {{"16:9", 1280, 720},  {"3:2", 900, 600},   {"4:3", 1024, 768},
                         {"21:9", 2520, 1080}, {"9:16", 720, 1280}, {"3:4", 768, 1024}};

std::string pathOf(const GameObject& o) {
    return o.parent() ? pathOf(*o.parent()) + "/" + o.name() : "/" + o.name();
}

bool isAncestor(const GameObject* a, const GameObject* of) {
    for (const GameObject* p = of->parent(); p; p = p->parent())
        if (p == a) return true;
    return false;
}

bool contains(const ui::Rect& outer, const ui::Rect& r, float slack) {
    return r.x >= outer.x - slack && r.y >= outer.y - slack &&
           r.x + r.width <= outer.x + outer.width + slack && r.y + r.height <= outer.y + outer.height + slack;
}

// Where the glyphs of a fitted text land: the covered pixels of its raster, not its line
// boxes (their leading may overlap a neighbour's without any ink touching).
ui::Rect inkOf(const std::string& text, const ui::FittedText& fit, render::TextShaper& shaper) {
    render::RasterText raster = shaper.rasterize(text, fit.style);
    ui::Rect box = render::makeTextItem(raster, fit.area, fit.style.align, fit.valign, {}).rect;
    if (!raster.texture) return box;
    const render::Image& img = raster.texture->image();
    int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.pixels[(size_t(y) * size_t(img.width) + size_t(x)) * 4 + 3] >= 64)
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    if (x1 < 0) return box;
    const float sx = box.width / float(img.width), sy = box.height / float(img.height);
    return {box.x + float(x0) * sx, box.y + float(y0) * sy, float(x1 + 1 - x0) * sx, float(y1 + 1 - y0) * sy};
}

// What a player reads or presses, as drawn.
struct Element {
    GameObject* object; // the widget: an object without a rectangle of its own is its parent's part
    ui::Rect rect;      // the ink of a text, the visible picture of a button
    size_t order;       // drawing order
    std::string what;
};

// The faults of the layout on screen now, at the UI system's screen size.
std::vector<std::string> layoutFaults(ui::UiSystem& ui, render::TextShaper& shaper) {
    const float w = ui.screenWidth(), h = ui.screenHeight();
    const ui::Rect screen{0, 0, w, h};
    std::vector<std::string> faults;
    std::vector<Element> elements;
    struct Blocker {
        GameObject* object;
        ui::Rect rect;
        size_t order;
    };
    std::vector<Blocker> blockers, backdrops;
    const std::vector<ui::UiSystem::Placed> placed = ui.placed();
    for (size_t i = 0; i < placed.size(); ++i) {
        GameObject* o = placed[i].object;
        const ui::Rect rect = placed[i].rect;
        if (!o->activeInHierarchy() || rect.width <= 0 || rect.height <= 0) continue;
        auto* img = o->getComponent<ui::Image>();
        const bool image = img && img->isActiveAndEnabled() && img->color.a > 0;
        // Something that catches touches blocks what is below it.
        bool catches = false;
        for (ui::Graphic* g : o->getComponents<ui::Graphic>())
            catches |= g->raycastTarget && g->isActiveAndEnabled();
        if (catches) {
            blockers.push_back({o, rect, i});
            // A touch catcher over the whole window is a pop-up's backdrop.
            if (contains(rect, screen, 0) && img && img->isActiveAndEnabled())
                backdrops.push_back({o, rect, i});
        }
        // Pressable: a button, slider, pedal or wheel; not a whole surface (a swipe area).
        bool presses = false;
        for (size_t c = 0; c < o->componentCount(); ++c) {
            Component* comp = o->component(c);
            if (!comp->isReleased() && comp->isActiveAndEnabled() &&
                dynamic_cast<ui::PointerHandler*>(comp) && !dynamic_cast<ui::RichText*>(comp))
                presses = true;
        }
        GameObject* widget = o;
        while (!widget->getComponent<ui::RectTransform>() && widget->parent() &&
               !widget->getComponent<ui::Canvas>())
            widget = widget->parent();
        if (presses && rect.width * rect.height < 0.25f * w * h)
            elements.push_back({widget, image ? layout::visibleExtent(*img, rect) : rect, i, "button"});
        if (auto* t = o->getComponent<ui::Text>();
            t && t->isActiveAndEnabled() && !t->text.empty() && t->color.a > 0) {
            ui::FittedText fit = ui::fitText(*t, rect, placed[i].scale, shaper);
            ui::Rect ink = inkOf(t->text, fit, shaper);
            const std::string what = "\"" + t->text + "\"";
            if (!fit.fits) faults.push_back(pathOf(*o) + " " + what + " does not fit its box");
            elements.push_back({widget, ink, i, what});
        }
        if (auto* rich = o->getComponent<ui::RichText>(); rich && rich->isActiveAndEnabled())
            elements.push_back({widget, rect, i, "rich text"});
    }
    // What a later touch catcher hides entirely is not on screen; what is drawn over a
    // pop-up's backdrop belongs to the pop-up.
    std::vector<const Element*> shown;
    for (const Element& e : elements) {
        // The part on the window (what leaves it is a fault of its own).
        ui::Rect on = e.rect;
        on.width = std::min(on.x + on.width, w) - std::max(on.x, 0.0f);
        on.height = std::min(on.y + on.height, h) - std::max(on.y, 0.0f);
        on.x = std::max(on.x, 0.0f), on.y = std::max(on.y, 0.0f);
        bool hidden = false;
        for (const Blocker& b : blockers)
            if (b.order > e.order && b.object != e.object && !isAncestor(b.object, e.object) &&
                contains(b.rect, on, 1)) {
                hidden = true;
                break;
            }
        if (hidden) continue;
        for (const Blocker& b : backdrops) {
            GameObject* popup = b.object->childCount() > 0 ? b.object : b.object->parent();
            if (b.order < e.order && popup && e.object != popup && !isAncestor(popup, e.object))
                faults.push_back(fmt::format("{} {} is drawn over the backdrop of the pop-up {}",
                                             pathOf(*e.object), e.what, pathOf(*popup)));
        }
        shown.push_back(&e);
    }
    for (const Element* e : shown)
        if (!contains(screen, e->rect, 1))
            faults.push_back(fmt::format("{} {} leaves the window: {:.0f},{:.0f} {:.0f}x{:.0f}",
                                         pathOf(*e->object), e->what, e->rect.x, e->rect.y, e->rect.width,
                                         e->rect.height));
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const Element &a = *shown[i], &b = *shown[j];
            if (a.object == b.object || isAncestor(a.object, b.object) || isAncestor(b.object, a.object))
                continue;
            float ox =
                std::min(a.rect.x + a.rect.width, b.rect.x + b.rect.width) - std::max(a.rect.x, b.rect.x);
            float oy =
                std::min(a.rect.y + a.rect.height, b.rect.y + b.rect.height) - std::max(a.rect.y, b.rect.y);
            if (ox > 1 && oy > 1)
                faults.push_back(fmt::format("{} {} overlaps {} {}", pathOf(*a.object), a.what,
                                             pathOf(*b.object), b.what));
        }
    return faults;
}

class ScreenLayout : public ::testing::Test {
  protected:
    ScreenLayout() : loader(assets()) {
        store = KeyValueStore::openInMemory();
        setPrefs(store.store.get());
        log::setLevel(log::Level::Error);
        clock::resetOffset();
        setupGameWorld(world, loader, assets(), std::filesystem::path(AEROLANE_BINARY_DIR) / "assets");
        world.assets().setRoot(assets());
        std::string error;
        EXPECT_TRUE(world.assets().loadManifest(error)) << error;
        world.scenes().setLoader(&loader);
        std::vector<std::string> build;
        EXPECT_TRUE(loader.loadBuildList(build, error)) << error;
        world.scenes().setBuildList(build);
        physics = std::make_unique<PhysicsSystem>(world);
        ui = std::make_unique<ui::UiSystem>(world);
        ui->setScreenSize(1280, 720);
        shaper = platform::createTextShaper();
    }
    ~ScreenLayout() override {
        ui.reset();
        physics.reset();
        ads::shutdown();
        strings::setLanguage("");
        setPrefs(nullptr);
        log::setLevel(log::Level::Info);
    }
    static std::filesystem::path assets() { return std::filesystem::path(AEROLANE_SOURCE_DIR) / "assets"; }

    void load(const char* scene) {
        std::string error;
        ASSERT_TRUE(world.scenes().loadSceneNow(scene, &error)) << error;
        frames(2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            input::global().beginFrame();
            world.step(1.0f / 60);
            ui->layout();
        }
    }
    void seconds(float s) { frames(int(s * 60 + 0.5f)); }
    // Steps until the object at `path` is shown (at most `limit` seconds).
    void untilShown(const std::string& path, float limit) {
        for (int i = 0; i < int(limit * 60) && !(at(path) && at(path)->activeInHierarchy()); ++i)
            frames(1);
    }
    GameObject* at(const std::string& path) { return world.findByPath(path); }
    void tap(const std::string& path) {
        std::string error;
        GameObject* o = at(path);
        ASSERT_TRUE(o) << path;
        ASSERT_TRUE(ui->tap(*o, error)) << error;
        seconds(0.3f);
    }
    // The screen on show now, laid out at every shape.
    void expectLaidOut(const std::string& what, const std::string& shownPath) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(at(shownPath) && at(shownPath)->activeInHierarchy()) << shownPath << " is not shown";
        const std::string was = strings::currentLanguage();
        for (const std::string& language : strings::languageNames()) {
            strings::setLanguage(language);
            frames(1);
            for (const Shape& s : kShapes) {
                ui->setScreenSize(s.width, s.height);
                ui->layout();
                for (const std::string& f : layoutFaults(*ui, *shaper))
                    ADD_FAILURE() << what << " in " << language << " at " << s.name << " (" << s.width << "x"
                                  << s.height << "): " << f;
            }
        }
        strings::setLanguage(was);
        frames(1);
        ++screensChecked;
        ui->setScreenSize(1280, 720);
        ui->layout();
    }

    World world;
    JsonSceneLoader loader;
    StoreOpenResult store;
    std::unique_ptr<PhysicsSystem> physics;
    std::unique_ptr<ui::UiSystem> ui;
    std::unique_ptr<render::TextShaper> shaper;
    int screensChecked = 0;
};

} // namespace

TEST_F(ScreenLayout, StartQuestionAtEveryShape) {
    load("Start");
    expectLaidOut("the privacy question", "/Canvas/Consent/Terms Panel");
}

TEST_F(ScreenLayout, EveryMenuScreenAndDialogAtEveryShape) {
    prefs().setInt("TermsShown", 1);
    load("Main_Menu");
    // The first run opens the daily reward by itself.
    expectLaidOut("daily reward", "/Canvas/Daily/Panel");
    tap("/Canvas/Daily/Panel/Card/Days/Day 1");
    expectLaidOut("daily reward claimed", "/Canvas/Daily/Panel/Result");
    tap("/Canvas/Daily/Panel/Result/Box/OK");
    expectLaidOut("main menu", "/Canvas/Screens/Main Menu");
    tap("/Canvas/Screens/Main Menu/Settings");
    expectLaidOut("settings", "/Canvas/Settings");
    tap("/Canvas/Settings/Panel/OK");
    tap("/Canvas/Top Bar/Exit");
    expectLaidOut("exit dialog", "/Canvas/Exit");
    tap("/Canvas/Exit/Panel/NO");
    tap("/Canvas/Screens/Main Menu/Ad Privacy");
    expectLaidOut("privacy question from the menu", "/Canvas/Consent/Terms Panel");
    tap("/Canvas/Consent/Terms Panel/Panel/Yes");
    tap("/Canvas/Screens/Main Menu/Language");
    expectLaidOut("language screen", "/Canvas/Screens/Language");
    tap("/Canvas/Top Bar/Back");
    tap("/Canvas/Top Bar/Store");
    expectLaidOut("garage from the top bar", "/Canvas/Screens/Garage");
    tap("/Canvas/Top Bar/Back");
    // The map, its not-enough-coins pop-up, and the store it leads to.
    tap("/Canvas/Screens/Main Menu/Play");
    expectLaidOut("mission and level map", "/Canvas/Screens/Levels");
    tap("/Canvas/Screens/Levels/Missions/Pages/Next");
    tap("/Canvas/Screens/Levels/Missions/Pages/Mission 2/Play");
    expectLaidOut("not enough coins for a mission", "/Canvas/Screens/Levels/Popup");
    tap("/Canvas/Screens/Levels/Popup/Panel/To Store");
    expectLaidOut("store: coins", "/Canvas/Screens/Store/Panel/Coins");
    tap("/Canvas/Screens/Store/Panel/Tab 2");
    expectLaidOut("store: repair kits", "/Canvas/Screens/Store/Panel/Repair Kits");
    tap("/Canvas/Screens/Store/Panel/Repair Kits/Detail/Buy");
    expectLaidOut("store: repair kit bought", "/Canvas/Screens/Store/Panel/Repair Kits/Result");
    tap("/Canvas/Screens/Store/Panel/Repair Kits/Result/Panel/OK");
    tap("/Canvas/Screens/Store/Panel/Tab 3");
    expectLaidOut("store: weapons", "/Canvas/Screens/Store/Panel/Weapons");
    tap("/Canvas/Screens/Store/Panel/Weapons/Weapon 1/Buy");
    expectLaidOut("store: weapon answer", "/Canvas/Screens/Store/Panel/Weapons/Dialog");
    tap("/Canvas/Screens/Store/Panel/Weapons/Dialog/Panel/OK");
    // On to the garage of the play flow, its paints, and the loading screen.
    tap("/Canvas/Screens/Store/Continue");
    expectLaidOut("garage on the way to a level", "/Canvas/Screens/Garage");
    tap("/Canvas/Screens/Garage/Next");
    expectLaidOut("garage: a locked car", "/Canvas/Screens/Garage/Panel/Buy");
    tap("/Canvas/Screens/Garage/Previous");
    tap("/Canvas/Screens/Garage/Panel/Paint");
    expectLaidOut("garage: paints", "/Canvas/Screens/Garage/Colours");
    tap("/Canvas/Screens/Garage/Colours/Close");
    std::string error;
    ASSERT_TRUE(ui->tap(*at("/Canvas/Screens/Garage/Play"), error)) << error;
    frames(3); // half-way through the load
    expectLaidOut("loading a level", "/Canvas/Loading");
    EXPECT_EQ(screensChecked, 19);
}

TEST_F(ScreenLayout, EveryLevelPanelAtEveryShape) {
    Game_Controller::Instance()->selected_Level = 1;
    world.time().setTimeScale(1);
    load("NewGame");
    seconds(0.5f);
    expectLaidOut("intro countdown", "/Canvas/Intro");
    ASSERT_TRUE(Game_Controller::Instance()->ref_Scene_Organiser);
    untilShown("/Canvas/Driving Controls/Buttons", 30);
    expectLaidOut("driving with the buttons", "/Canvas/Driving Controls/Buttons");
    // A few metres on, the first hint.
    auto* pedal = at("/Canvas/Driving Controls/Buttons/Accelerate")->getComponent<ui::HoldButton>();
    pedal->pressed = true;
    untilShown("/Canvas/Tutorial", 10);
    pedal->pressed = false;
    expectLaidOut("a tutorial hint", "/Canvas/Tutorial");
    seconds(4);
    // The other two steering modes of the drive-mode button, and back.
    tap("/Canvas/Driving Controls/Drive Mode");
    expectLaidOut("driving with the wheel", "/Canvas/Driving Controls/Wheel");
    tap("/Canvas/Driving Controls/Drive Mode");
    expectLaidOut("driving by tilt", "/Canvas/Driving Controls/Tilt Note");
    tap("/Canvas/Driving Controls/Drive Mode");
    tap("/Canvas/HUD/Pause");
    expectLaidOut("pause panel", "/Canvas/Pause Panel");
    tap("/Canvas/Pause Panel/Panel/Resume");
    // The extra chance of a first fall, the revive offer of a second, then the failed panel.
    auto dropCar = [&] {
        GameObject* car = Game_Controller::Instance()->ref_Scene_Organiser->activePlayer.get();
        ASSERT_TRUE(car);
        car->transform().setPosition(car->transform().position() - Vec3{0, 24, 0});
    };
    dropCar();
    untilShown("/Canvas/Extra Chance", 2);
    expectLaidOut("extra chance", "/Canvas/Extra Chance");
    seconds(3); // the level starts again from its checkpoint
    untilShown("/Canvas/Driving Controls/Buttons", 30);
    seconds(1);
    world.assets().find<SelectorData>("SelectorData")->Save.Coins = 1000;
    dropCar();
    untilShown("/Canvas/Revive Panel", 2);
    expectLaidOut("revive offer", "/Canvas/Revive Panel");
    tap("/Canvas/Revive Panel/Panel/Close");
    seconds(1);
    expectLaidOut("level failed", "/Canvas/Level Failed");
    // A won level once its buttons show.
    world.time().setTimeScale(1); // as every way into a level leaves it
    load("NewGame");
    seconds(4);
    Game_Controller::Instance()->ref_Scene_Organiser->gameovercalled();
    untilShown("/Canvas/Level Complete/Panel/Buttons", 30);
    expectLaidOut("level complete", "/Canvas/Level Complete/Panel/Buttons");
    EXPECT_EQ(screensChecked, 10);
}
