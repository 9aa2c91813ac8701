#include <engine/scene/registration.h>
#include <engine/ui/ui.h>

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::ui;

namespace {

class Counter : public Component {
  public:
    int value = 0;
    void add(int n) { value += n; }
};

class UiTest : public ::testing::Test {
  protected:
    UiTest() : ui(world) {
        registerEngineTypes();
        registerUiTypes();
        registerComponent<Counter>("Counter").method<&Counter::add>("add");
        canvas = world.createObject("Canvas");
        canvas->addComponent<Canvas>();
        ui.setScreenSize(1280, 720);
    }
    // A widget at (x, y) (top-left, canvas units) of size (w, h).
    GameObject* widget(const std::string& name, GameObject* parent, float x, float y, float w, float h) {
        GameObject* o = world.createObject(name, parent ? parent : canvas);
        auto* rt = o->addComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->pivot = {0, 0};
        rt->anchoredPosition = {x, y};
        rt->sizeDelta = {w, h};
        o->addComponent<Image>();
        return o;
    }
    World world;
    UiSystem ui;
    GameObject* canvas;
};

} // namespace

TEST_F(UiTest, CanvasScalesFromItsReferenceResolution) {
    struct Case {
        float w, h;
        CanvasScale mode;
        float match, scale;
    };
    const CanvasScale expand = CanvasScale::Expand, blend = CanvasScale::MatchWidthOrHeight;
    for (Case c :
         {Case{1280, 720, blend, 0.5f, 1}, Case{2560, 1440, blend, 0.5f, 2}, Case{1024, 768, blend, 0, 0.8f},
          Case{1024, 768, blend, 1, 768.0f / 720}, Case{720, 1560, blend, 0.5f, 1.1048f},
          // The whole reference area fits: 4:3, 21:9 and a phone held upright.
          Case{1280, 720, expand, 0, 1}, Case{1024, 768, expand, 0, 0.8f}, Case{2520, 1080, expand, 0, 1.5f},
          Case{720, 1280, expand, 0, 0.5625f}}) {
        Canvas cv;
        cv.scaleMode = c.mode;
        cv.match = c.match;
        EXPECT_NEAR(cv.scaleFactor(c.w, c.h), c.scale, 1e-3) << c.w << "x" << c.h;
    }
    // A right-anchored 100-unit box keeps to the right edge on a 4:3 screen.
    GameObject* box = widget("Box", nullptr, -100, 0, 100, 50);
    auto* rt = box->getComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {1, 0};
    ui.setScreenSize(1024, 768);
    ui.layout();
    Rect r;
    ASSERT_TRUE(ui.rectOf(*box, r));
    EXPECT_NEAR(r.x + r.width, 1024, 1e-3);
}

TEST_F(UiTest, TouchesGoToTheTopMostTargetAndButtonsClickOnRelease) {
    GameObject* below = widget("Below", nullptr, 0, 0, 200, 100);
    auto* bb = below->addComponent<Button>();
    GameObject* counterObj = world.createObject("Counter");
    auto* counter = counterObj->addComponent<Counter>();
    bb->onClick.listeners.push_back({counterObj->handle(), "Counter", "add", 5});
    GameObject* above = widget("Above", nullptr, 0, 0, 100, 100); // later sibling: on top
    auto* ab = above->addComponent<Button>();
    ab->onClick.listeners.push_back({counterObj->handle(), "Counter", "add", 100});
    ui.layout();

    EXPECT_EQ(ui.hitTest({50, 50}), above);
    EXPECT_EQ(ui.hitTest({150, 50}), below);
    // Press, move off, release: no click. Press and release inside: one click.
    ui.handle({input::PointerPhase::Down, 1, {150, 50}});
    EXPECT_TRUE(bb->isPressed());
    ui.handle({input::PointerPhase::Up, 1, {500, 500}});
    EXPECT_EQ(counter->value, 0);
    ui.handle({input::PointerPhase::Down, 1, {150, 50}});
    ui.handle({input::PointerPhase::Up, 1, {160, 60}});
    EXPECT_EQ(counter->value, 5);

    // An image that does not receive touches lets them through.
    above->getComponent<Image>()->raycastTarget = false;
    ui.layout();
    EXPECT_EQ(ui.hitTest({50, 50}), below);
    // Not interactable: the tap is refused and nothing runs.
    bb->interactable = false;
    std::string error;
    EXPECT_FALSE(ui.tap(*below, error));
    EXPECT_NE(error.find("not interactable"), std::string::npos);
    bb->interactable = true;
    EXPECT_TRUE(ui.tap(*below, error)) << error;
    EXPECT_EQ(counter->value, 10);
    // A panel over the button takes the tap.
    widget("Overlay", nullptr, 0, 0, 400, 400);
    EXPECT_FALSE(ui.tap(*below, error));
    EXPECT_NE(error.find("lands on /Canvas/Overlay"), std::string::npos) << error;
}

TEST_F(UiTest, FillIsHeldWithinRangeAndSliderFollowsThePointer) {
    Image img;
    img.setFillAmount(4.0f / 3.0f);
    EXPECT_EQ(img.fillAmount, 1.0f);
    img.setFillAmount(-2);
    EXPECT_EQ(img.fillAmount, 0.0f);

    GameObject* s = widget("Slider", nullptr, 100, 0, 400, 40);
    auto* slider = s->addComponent<Slider>();
    slider->maxValue = 4;
    GameObject* counterObj = world.createObject("Counter");
    auto* counter = counterObj->addComponent<Counter>();
    slider->onValueChanged.listeners.push_back({counterObj->handle(), "Counter", "add", 1});
    ui.layout();
    ui.handle({input::PointerPhase::Down, 1, {300, 20}});
    EXPECT_FLOAT_EQ(slider->value, 2);
    ui.handle({input::PointerPhase::Move, 1, {900, 20}});
    EXPECT_FLOAT_EQ(slider->value, 4);
    ui.handle({input::PointerPhase::Up, 1, {900, 20}});
    EXPECT_EQ(counter->value, 2);
    slider->setValue(4); // unchanged: no event
    EXPECT_EQ(counter->value, 2);

    // A gauge from 0 to 100 whose value stops at 50: the fill shows the value on the whole
    // track, and the track's left half cannot be reached.
    auto* fill = world.createObject("Fill", s)->addComponent<Image>();
    slider->fill = fill;
    slider->minValue = 50, slider->maxValue = 100;
    slider->trackMinValue = 0, slider->trackMaxValue = 100;
    slider->setValue(70);
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.7f);
    ui.handle({input::PointerPhase::Down, 1, {200, 20}}); // a quarter along
    EXPECT_FLOAT_EQ(slider->value, 50);
    ui.handle({input::PointerPhase::Move, 1, {400, 20}});
    EXPECT_FLOAT_EQ(slider->value, 75);
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.75f);
    ui.handle({input::PointerPhase::Up, 1, {400, 20}});
}

TEST_F(UiTest, DrawListFollowsTreeOrderAndSkipsHiddenWidgets) {
    GameObject* a = widget("A", nullptr, 0, 0, 10, 10);
    GameObject* b = widget("B", a, 0, 0, 5, 5);
    GameObject* c = widget("C", nullptr, 0, 0, 10, 10);
    c->getComponent<Image>()->color = Color::red();
    auto* t = world.createObject("Label", c)->addComponent<Text>();
    t->text = "GO";
    b->setActive(false);
    ui.layout();
    std::vector<render::UiItem> items;
    render::NullTextShaper shaper;
    ui.draw(items, shaper, nullptr);
    ASSERT_EQ(items.size(), 3u); // A, C, and the label (no texture from the null shaper)
    EXPECT_EQ(items[1].color, Color::red());
}

// A dialog authored before a later panel is kept above it by a nested canvas that overrides
// sorting: drawn after it and hit first, while laid out inside its parent as before.
TEST_F(UiTest, NestedCanvasWithOverrideSortingDrawsAndHitsAboveLaterSiblings) {
    GameObject* group = widget("Group", nullptr, 100, 100, 400, 300);
    GameObject* dialog = widget("Dialog", group, 10, 10, 200, 100);
    auto* own = dialog->addComponent<Canvas>();
    own->overrideSorting = true;
    own->sortingOrder = 1;
    GameObject* later = widget("Later", nullptr, 0, 0, 1280, 720);
    ui.layout();
    Rect r;
    ASSERT_TRUE(ui.rectOf(*dialog, r));
    EXPECT_FLOAT_EQ(r.x, 110);
    EXPECT_FLOAT_EQ(r.width, 200);
    EXPECT_EQ(ui.hitTest({150, 150}), dialog);
    own->overrideSorting = false;
    ui.layout();
    EXPECT_EQ(ui.hitTest({150, 150}), later);
}

// Text fitting, measured with the headless shaper (Latin 0.55 em wide, lines 1.25 em high).
TEST(TextFit, ShrinksToTheRectangleWithoutSplittingWords) {
    struct Case {
        const char* name;
        std::string text;
        float w, h;
        bool wrap, bestFit;
        float expectPx; // 0: smaller than 28 and fitting
        bool fits;
    };
    const std::string sentence = "Tap the nitro button to boost"; // 29 characters
    for (const Case& c : {
             Case{"fits as authored", "GO", 200, 50, true, true, 28, true},
             Case{"one line shrinks to the width", "WATCH VIDEO +500", 160, 50, false, true, 0, true},
             Case{"wraps at full size in a tall box", sentence, 200, 200, true, true, 28, true},
             Case{"wrapped lines shrink to the height", sentence, 200, 60, true, true, 0, true},
             Case{"a long word shrinks instead of splitting", "Congratulations", 120, 200, true, true, 0,
                  true},
             Case{"reports what cannot fit at the minimum", sentence, 40, 20, true, true, 12, false},
             Case{"left as authored without best fit", "WATCH VIDEO +500", 160, 50, false, false, 28, true},
         }) {
        SCOPED_TRACE(c.name);
        render::NullTextShaper shaper;
        Text t;
        t.text = c.text;
        t.wrap = c.wrap;
        t.bestFit = c.bestFit;
        Rect rect{0, 0, c.w, c.h};
        FittedText f = fitText(t, rect, 1.0f, shaper);
        EXPECT_EQ(f.fits, c.fits);
        if (c.expectPx > 0)
            EXPECT_FLOAT_EQ(f.style.pixelSize, c.expectPx);
        else
            EXPECT_LT(f.style.pixelSize, 28);
        if (!c.fits || !c.bestFit) continue;
        render::TextMetrics m = shaper.measure(t.text, f.style);
        EXPECT_LE(m.width, c.w + 0.5f);
        EXPECT_LE(m.height, c.h + 0.5f);
        // The largest size that fits: one pixel more overflows (or splits the long word).
        if (c.expectPx == 0) {
            render::TextStyle bigger = f.style;
            bigger.pixelSize += 1;
            render::TextMetrics mb = shaper.measure(t.text, bigger);
            bigger.wrapWidth = 0;
            bool wordSplit = c.wrap && shaper.measure("Congratulations", bigger).width > c.w;
            EXPECT_TRUE(mb.width > c.w + 0.5f || mb.height > c.h + 0.5f ||
                        (wordSplit && t.text == "Congratulations"));
        }
        // The same text in the same box is served from the fit cache.
        EXPECT_FLOAT_EQ(fitText(t, rect, 1.0f, shaper).style.pixelSize, f.style.pixelSize);
    }
}
