// The user-interface toolkit: canvases, anchored rectangles, images with fill amounts,
// texts, buttons and sliders, and pointer input (mouse and touches as taps).
//
// Layout. A Canvas is the root of a widget tree. Its size in canvas units is the screen
// scaled from a reference resolution (1280x720). By default (`Expand`) the scale is the
// smaller of the width and height ratios, so the canvas is never smaller than the reference
// in either direction: a layout made for the reference holds on every window shape, 4:3,
// 21:9 and tall phone shapes alike, and the extra room goes where the anchors send it.
// `MatchWidthOrHeight` blends the two ratios by `match` (0 width, 1 height) on a log scale
// instead. Each widget's RectTransform places it in its parent's
// rectangle with anchors (0..1, origin top-left, y down), a pivot, an anchored position and
// a size delta. An object without a RectTransform fills its parent.
//
// Drawing order is tree order (parents before children, earlier siblings first), canvases
// by sortingOrder (a nested canvas with overrideSorting counts as a canvas of its own); later
// is on top. Touches go to the top-most active Graphic whose
// raycastTarget is set ("receives touches") under the pointer; the first PointerHandler on
// it or its parents gets down/up/drag, and a click when released over the same handler.
// A Button runs its authored onClick listeners on that click while interactable.
#pragma once

#include <engine/core/event.h>
#include <engine/input/input.h>
#include <engine/render/render.h>
#include <engine/scene/authored_event.h>
#include <engine/scene/world.h>
#include <engine/ui/rich_text.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine::ui {

using render::FillMethod;
using render::FillOrigin;
using render::Rect;

class RectTransform : public Component {
  public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;    // canvas units from the anchor reference point
    Vec2 sizeDelta{100, 100}; // canvas units added to the anchor box

    // Stretches over the whole parent (anchors 0..1, no size delta).
    void stretch();
};

enum class CanvasScale {
    Expand,             // the smaller ratio: the whole reference area always fits
    MatchWidthOrHeight, // the ratios blended by `match`
};

class Canvas : public Component {
  public:
    Vec2 referenceResolution{1280, 720};
    CanvasScale scaleMode = CanvasScale::Expand;
    float match = 0.5f; // MatchWidthOrHeight only; 0: match width, 1: match height
    int sortingOrder = 0;
    // On a canvas nested in another canvas's tree: draw this subtree (laid out in its parent's
    // rectangle as usual) by its own sortingOrder among the root canvases instead of in tree
    // order, e.g. to keep a dialog above panels authored after it.
    bool overrideSorting = false;

    // Canvas units → pixels for a screen of this size.
    float scaleFactor(float screenWidth, float screenHeight) const;
};

class Graphic : public Component {
  public:
    Color color = Color::white();
    bool raycastTarget = true; // receives touches (and blocks those below)
};

class Image : public Graphic {
  public:
    std::string sprite; // name of a generated sprite; empty draws the colour alone
    FillMethod fillMethod = FillMethod::None;
    FillOrigin fillOrigin = FillOrigin::Left;
    bool fillClockwise = true;
    float cornerRadius = 0; // canvas units
    // 0..1 of the image shown (by fillMethod). Set it through setFillAmount, which holds it
    // within 0..1 as an image fill is.
    float fillAmount = 1;
    void setFillAmount(float amount) { fillAmount = clamp01(amount); }
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

class Text : public Graphic {
  public:
    Text() { raycastTarget = false; }
    std::string text;
    float fontSize = 28; // canvas units
    bool bold = false;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = true;
    // Shrinks the font (down to minFontSize) until the text fits its rectangle: wrapped at its
    // width without splitting a word when `wrap` is set, on one line otherwise. Translations
    // and changing numbers stay inside their box.
    bool bestFit = true;
    float minFontSize = 12; // canvas units
    Vec2 padding;           // canvas units kept clear inside the rectangle, on each side

  private:
    friend struct TextFitter;
    std::string mFitKey; // what the cached fit was computed for
    float mFitPixels = 0;
};

// How a text is drawn inside `rect` (pixels) at canvas scale `scale`.
struct FittedText {
    Rect area; // the rectangle less the padding: where the text is placed
    render::TextStyle style;
    render::VerticalAlign valign = render::VerticalAlign::Middle;
    bool fits = true; // false when even the smallest allowed size overflows the rectangle
};
FittedText fitText(Text& text, Rect rect, float scale, render::TextShaper& shaper);

// What a component implements to receive pointer input on its object (or its children).
struct PointerEventData {
    int pointerId = 0;
    Vec2 position; // pixels
    Rect rect;     // the receiving object's rectangle, pixels
};
class PointerHandler {
  public:
    virtual ~PointerHandler() = default;
    virtual void onPointerDown(const PointerEventData&) {}
    virtual void onPointerUp(const PointerEventData&) {}
    virtual void onPointerClick(const PointerEventData&) {}
    virtual void onDrag(const PointerEventData&) {}
};

// Something the player presses: interactable flag and the pressed / disabled looks.
class Selectable : public Component, public PointerHandler {
  public:
    bool interactable = true;
    Color pressedTint{0.78f, 0.78f, 0.78f, 1};
    Color disabledTint{0.62f, 0.62f, 0.62f, 0.55f};
    bool isPressed() const { return mPressed; }
    // Multiplies the colour of graphics on this object.
    Color tint() const;

    void onPointerDown(const PointerEventData&) override { mPressed = interactable; }
    void onPointerUp(const PointerEventData&) override { mPressed = false; }
    void onDisable() override { mPressed = false; }

  protected:
    bool mPressed = false;
};

class Button : public Selectable {
  public:
    AuthoredEvent onClick;
    void onPointerClick(const PointerEventData&) override;
};

// Held while a finger is on it (the on-screen driving controls).
class HoldButton : public Selectable {
  public:
    bool pressed = false; // also set by code (a script may press the button)
    void onPointerDown(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
    void onDisable() override;
};

class Slider : public Selectable {
  public:
    float minValue = 0, maxValue = 1;
    // The values at the two ends of the track when they are not minValue and maxValue: a
    // bar that reads as a gauge from 0 % while the value stops at 50 % (the part of the
    // track outside the range cannot be reached). Equal (the default): the range.
    float trackMinValue = 0, trackMaxValue = 0;
    bool wholeNumbers = false;
    Ref<Image> fill;           // shows the value as a horizontal fill
    Ref<RectTransform> handle; // moved along the slider
    AuthoredEvent onValueChanged;

    float value = 0;
    // Clamped (and rounded for whole numbers); runs onValueChanged when it changes.
    void setValue(float v);
    // 0..1 along the track.
    float normalizedValue() const;

    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;

  private:
    void fromPointer(Vec2 px);
    Rect mRect;
};

// A text widget with inline pictures and tagged links; its markup is described in
// engine/ui/rich_text.h.
class RichText : public Graphic, public PointerHandler {
  public:
    RichText() { raycastTarget = true; }
    std::string text;
    float fontSize = 28;
    bool bold = false;
    Color linkColor = Color::hex(0x8fd3ff);
    // Shrinks the font (down to minFontSize) until the whole text fits the rectangle's height.
    bool bestFit = false;
    float minFontSize = 12; // canvas units

    // Raised with the tag of the link tapped.
    Event<const std::string&> onLinkClick;

    // As a tap on the link `tag` (scripts and tests): raises onLinkClick when the text has
    // that link. False when it has not.
    bool clickLink(const std::string& tag);

    void onPointerClick(const PointerEventData& e) override;

    // Filled when drawn: each link's pixel rectangles, by tag.
    struct LinkArea {
        std::string tag;
        Rect rect;
    };
    std::vector<LinkArea> linkAreas;

  private:
    friend struct RichTextFitter;
    std::string mFitKey; // what the cached fit was computed for
    float mFitPixels = 0;
};

// How a rich text is laid out inside `rect` (pixels) at canvas scale `scale`: the font size
// (pixels, after bestFit), each run's place, whether it is right to left (Arabic), and
// whether the whole text fits the rectangle.
struct FittedRichText {
    render::TextStyle style;
    float lineHeight = 0;
    std::vector<RichRun> runs;
    std::vector<RichPlacement> placed; // relative to the rectangle's top left
    bool rightToLeft = false;
    bool fits = true;
};
FittedRichText fitRichText(RichText& rich, Rect rect, float scale, render::TextShaper& shaper);

// Registers the toolkit's component types.
void registerUiTypes();

// Lays out, draws and routes pointer input to every canvas of a world.
class UiSystem {
  public:
    explicit UiSystem(World& world) : mWorld(world) { sCurrent = this; }
    ~UiSystem() {
        if (sCurrent == this) sCurrent = nullptr;
    }
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;
    // The most recently created UI system still alive (the program has one), or null.
    // Lets game components ask where a widget is (keyboard focus) without owning the system.
    static UiSystem* current() { return sCurrent; }

    void setScreenSize(float width, float height);
    float screenWidth() const { return mWidth; }
    float screenHeight() const { return mHeight; }

    // Recomputes every widget's pixel rectangle (call after the frame's updates).
    void layout();
    // How many times layout() ran (a recorder notes which events found a fresh layout).
    uint64_t layoutCount() const { return mLayouts; }
    // The pixel rectangle of an object under a canvas (after layout); false when it has none.
    bool rectOf(const GameObject& object, Rect& out) const;
    // Every object laid out, in drawing order (later is on top), with its pixel rectangle and
    // its canvas scale (pixels per canvas unit). Valid until the next layout.
    struct Placed {
        GameObject* object;
        Rect rect;
        float scale;
    };
    std::vector<Placed> placed() const;

    // Routes one pointer event (window pixels).
    void handle(const input::PointerEvent& event);
    // Sees every event handle() is given, before it is routed, with the screen size it is
    // routed at (a recorder of the run keeps them; engine/replay). One observer; null removes.
    using PointerObserver = std::function<void(const input::PointerEvent&, Vec2 screenSize)>;
    void setPointerObserver(PointerObserver observer) { mObserver = std::move(observer); }
    // The top-most active raycast target under a point, or null.
    GameObject* hitTest(Vec2 pixel) const;
    // Presses and releases at the centre of `object` as a tap would; fails (saying what is
    // in the way) when the tap would not reach a button there.
    bool tap(GameObject& object, std::string& error);

    // Appends draw items for every visible widget, in drawing order.
    using SpriteLookup = std::function<const render::Texture*(const std::string& name)>;
    void draw(std::vector<render::UiItem>& out, render::TextShaper& text, const SpriteLookup& sprites);

  private:
    void drawRichText(RichText& rich, Rect box, float scale, Color tint, std::vector<render::UiItem>& out,
                      render::TextShaper& shaper, const SpriteLookup& sprites);
    struct Node {
        HandleId object;
        Rect rect;
        float scale = 1;
    };
    struct Deferred {
        int order;
        GameObject* object;
        Rect parent;
        float scale;
    };
    void layoutTree(GameObject& o, Rect parent, float scale, std::vector<Deferred>& deferred, bool root);
    PointerHandler* handlerFor(GameObject* o, GameObject** owner) const;

    World& mWorld;
    float mWidth = 1280, mHeight = 720;
    std::vector<Node> mNodes; // drawing order
    std::map<HandleId, size_t, bool (*)(const HandleId&, const HandleId&)> mIndex{
        [](const HandleId& a, const HandleId& b) {
            return a.index != b.index ? a.index < b.index : a.generation < b.generation;
        }};
    std::map<int, HandleId> mPressed; // pointer id -> object whose handler got the down
    PointerObserver mObserver;
    uint64_t mLayouts = 0;
    static inline UiSystem* sCurrent = nullptr;
};

} // namespace engine::ui
