/*
 * Lays out trees of UI objects in pixels, routes pointer events to them and turns them into draw
 * items. UiSystem::layout rebuilds mNodes in drawing order; draw walks that list forwards, hitTest
 * walks it backwards, and rectOf looks up one entry, so all of them see the rectangles of the last
 * layout. Pointer events reach components as PointerHandler calls, and the buttons and slider here
 * turn those into state and events. Text sizes are fitted during drawing and cached on the
 * component, and drawing a RichText also records the link rectangles that its later clicks are
 * tested against.
 */
#include <engine/core/log.h>
#include <engine/scene/registration.h>
#include <engine/ui/rich_text.h>
#include <engine/ui/ui.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace engine::ui {

// ---------------------------------------------------------------- components

void RectTransform::stretch() {
    // With the anchors on the parent's corners and no offset, the pivot terms in layoutTree cancel
    // out, so the object gets its parent's rectangle whatever its pivot.
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
}

float Canvas::scaleFactor(float w, float h) const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || w <= 0 || h <= 0) return 1;
    if (scaleMode == CanvasScale::Expand)
        return std::min(w / referenceResolution.x, h / referenceResolution.y);
    float lw = std::log2(w / referenceResolution.x), lh = std::log2(h / referenceResolution.y);
    return std::exp2(lw + (lh - lw) * clamp01(match));
}

// The disabled look wins over the pressed one. draw multiplies colors by this, so white leaves
// them as they are.
Color Selectable::tint() const {
    if (!interactable) return disabledTint;
    if (mPressed) return pressedTint;
    return Color::white();
}

// Checked again at the click because UiSystem sends events to a component without looking at its
// enabled state, and the button may have been switched off since the press.
void Button::onPointerClick(const PointerEventData&) {
    if (interactable && isActiveAndEnabled()) onClick.invoke();
}

void HoldButton::onPointerDown(const PointerEventData& e) {
    Selectable::onPointerDown(e);
    if (interactable) pressed = true;
}

// Clears the flag without asking for interactable, so a button made non-interactable while held
// does not stay pressed.
void HoldButton::onPointerUp(const PointerEventData& e) {
    Selectable::onPointerUp(e);
    pressed = false;
}

// Disabling a held button ends the hold at once; `pressed` does not wait for the pointer to be
// released.
void HoldButton::onDisable() {
    Selectable::onDisable();
    pressed = false;
}

namespace {
// The values at the ends of a slider's track.
std::pair<float, float> trackOf(const Slider& s) {
    // Track ends that differ let the track span more than the allowed values; equal ends mean the
    // track is the value range. With values 0 to 10 on a track of 0 to 20, the value 10 sits at
    // the middle, and a pointer at three quarters asks for 15, which setValue cuts to 10.
    if (s.trackMaxValue != s.trackMinValue) return {s.trackMinValue, s.trackMaxValue};
    return {s.minValue, s.maxValue};
}
} // namespace

// An empty or reversed track gives 0, which also keeps the division away from zero.
float Slider::normalizedValue() const {
    auto [lo, hi] = trackOf(*this);
    return hi > lo ? clamp01((value - lo) / (hi - lo)) : 0;
}

// The limits are sorted first because std::clamp needs them in order. The fill is refreshed even
// when the value stays the same, since the track may have changed. The event comes last and only
// on a change, so listeners read the new value, and one that sets the same value again does not
// start a loop.
void Slider::setValue(float v) {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    bool changed = v != value;
    value = v;
    if (fill) fill->setFillAmount(normalizedValue());
    if (changed) onValueChanged.invoke();
}

void Slider::onPointerDown(const PointerEventData& e) {
    Selectable::onPointerDown(e);
    // The slider keeps no layout of its own: each event brings its rectangle as of the last
    // layout, so a slider that moves under the finger is followed.
    mRect = e.rect;
    if (interactable) fromPointer(e.position);
}

void Slider::onDrag(const PointerEventData& e) {
    mRect = e.rect;
    // mPressed is required, so a drag on a slider that is not held leaves its value alone.
    if (interactable && mPressed) fromPointer(e.position);
}

// A pointer beyond either end counts as being at that end. With a rectangle at x = 100, 200 wide,
// and a track of 0 to 8, a pointer at 150 gives t = 0.25 and the value 2. A rectangle without
// width is ignored, as it would divide by zero.
void Slider::fromPointer(Vec2 px) {
    if (mRect.width <= 0) return;
    float t = clamp01((px.x - mRect.x) / mRect.width);
    auto [lo, hi] = trackOf(*this);
    setValue(lo + (hi - lo) * t);
}

// Makes the enums and components known by name to the reflection code. The strings and enum
// numbers here are separate from the C++ declarations, so renaming a member does not rename its
// registered field.
void registerUiTypes() {
    reflect::enumeration<FillMethod>("FillMethod",
                                     {{"None", 0}, {"Horizontal", 1}, {"Vertical", 2}, {"Radial360", 3}});
    reflect::enumeration<FillOrigin>("FillOrigin", {{"Left", 0}, {"Right", 1}, {"Bottom", 2}, {"Top", 3}});
    reflect::enumeration<CanvasScale>("CanvasScale", {{"Expand", 0}, {"MatchWidthOrHeight", 1}});
    // The numbers form a grid, row * 3 + column, and TextFitter::fit takes them apart again with /
    // and %. Changing one number changes the alignment it stands for.
    reflect::enumeration<TextAnchor>("TextAnchor", {{"UpperLeft", 0},
                                                    {"UpperCenter", 1},
                                                    {"UpperRight", 2},
                                                    {"MiddleLeft", 3},
                                                    {"MiddleCenter", 4},
                                                    {"MiddleRight", 5},
                                                    {"LowerLeft", 6},
                                                    {"LowerCenter", 7},
                                                    {"LowerRight", 8}});
    registerComponent<RectTransform>("RectTransform")
        .field<&RectTransform::anchorMin>("anchorMin")
        .field<&RectTransform::anchorMax>("anchorMax")
        .field<&RectTransform::pivot>("pivot")
        .field<&RectTransform::anchoredPosition>("anchoredPosition")
        .field<&RectTransform::sizeDelta>("sizeDelta");
    registerComponent<Canvas>("Canvas")
        .field<&Canvas::referenceResolution>("referenceResolution")
        .field<&Canvas::scaleMode>("scaleMode")
        .field<&Canvas::match>("match")
        .field<&Canvas::sortingOrder>("sortingOrder")
        .field<&Canvas::overrideSorting>("overrideSorting");
    registerComponent<Graphic>("Graphic").field<&Graphic::color>("color").field<&Graphic::raycastTarget>(
        "raycastTarget");
    registerComponent<Image>("Image")
        .base<Graphic>()
        .field<&Image::sprite>("sprite")
        .field<&Image::fillMethod>("fillMethod")
        .field<&Image::fillOrigin>("fillOrigin")
        .field<&Image::fillClockwise>("fillClockwise")
        .field<&Image::cornerRadius>("cornerRadius")
        .field<&Image::fillAmount>("fillAmount");
    registerComponent<RichText>("RichText")
        .base<Graphic>()
        .field<&RichText::text>("text")
        .field<&RichText::fontSize>("fontSize")
        .field<&RichText::bold>("bold")
        .field<&RichText::linkColor>("linkColor")
        .field<&RichText::bestFit>("bestFit")
        .field<&RichText::minFontSize>("minFontSize")
        .method<&RichText::clickLink>("clickLink");
    registerComponent<Text>("Text")
        .base<Graphic>()
        .field<&Text::text>("text")
        .field<&Text::fontSize>("fontSize")
        .field<&Text::bold>("bold")
        .field<&Text::alignment>("alignment")
        .field<&Text::wrap>("wrap")
        .field<&Text::bestFit>("bestFit")
        .field<&Text::minFontSize>("minFontSize")
        .field<&Text::padding>("padding");
    registerComponent<Selectable>("Selectable")
        .field<&Selectable::interactable>("interactable")
        .field<&Selectable::pressedTint>("pressedTint")
        .field<&Selectable::disabledTint>("disabledTint");
    registerComponent<Button>("Button").base<Selectable>().field<&Button::onClick>("onClick");
    registerComponent<HoldButton>("HoldButton").base<Selectable>().field<&HoldButton::pressed>("pressed");
    // `value` is registered as the plain member, while the setValue method is the way that clamps,
    // updates the fill and raises onValueChanged.
    registerComponent<Slider>("Slider")
        .base<Selectable>()
        .field<&Slider::minValue>("minValue")
        .field<&Slider::maxValue>("maxValue")
        .field<&Slider::trackMinValue>("trackMinValue")
        .field<&Slider::trackMaxValue>("trackMaxValue")
        .field<&Slider::wholeNumbers>("wholeNumbers")
        .field<&Slider::fill>("fill")
        .field<&Slider::handle>("handle")
        .field<&Slider::onValueChanged>("onValueChanged")
        .field<&Slider::value>("value")
        .method<&Slider::setValue>("setValue");
}

// ---------------------------------------------------------------- layout

void UiSystem::setScreenSize(float w, float h) {
    // At least one pixel each way, so a window without size does not give the canvases an empty
    // rectangle.
    mWidth = std::max(1.0f, w);
    mHeight = std::max(1.0f, h);
}

// Starts from nothing each time: finds the active root canvases, then lays out their trees in
// sorting order, so the order of mNodes is the drawing order. Objects that are inactive or outside
// those trees get no node, and so are neither drawn nor hit.
void UiSystem::layout() {
    ++mLayouts;
    mNodes.clear();
    mIndex.clear();
    std::vector<std::pair<int, GameObject*>> canvases;
    mWorld.forEachObject(
        [&](GameObject& o) {
            auto* c = o.getComponent<Canvas>();
            if (!c || !c->isActiveAndEnabled()) return;
            // A canvas nested in another canvas's tree is laid out by its parent.
            for (GameObject* p = o.parent(); p; p = p->parent())
                if (p->getComponent<Canvas>()) return;
            canvases.emplace_back(c->sortingOrder, &o);
        },
        false);
    // Root canvases and nested canvases that override sorting, drawn by order (stable: tree
    // order among equals); a deferred subtree is laid out in its parent's rectangle.
    std::vector<Deferred> pending;
    // A root canvas starts from the whole screen and its own scale factor; the scale is then
    // handed down the tree.
    for (auto& [order, o] : canvases)
        pending.push_back(
            {order, o, Rect{0, 0, mWidth, mHeight}, o->getComponent<Canvas>()->scaleFactor(mWidth, mHeight)});
    while (!pending.empty()) {
        // min_element returns the first of equals, which keeps the order stable. With roots of
        // order 0 and 10 and an overriding canvas of order 20 inside the first, the drawing goes
        // 0, 10, 20. A nested canvas joins the list only when its parent is laid out, so even a
        // lower order leaves it above that parent.
        auto next = std::min_element(pending.begin(), pending.end(),
                                     [](const Deferred& a, const Deferred& b) { return a.order < b.order; });
        // Copied and erased before the call, because layoutTree may push to `pending` and
        // invalidate the iterator.
        Deferred d = *next;
        pending.erase(next);
        layoutTree(*d.object, d.parent, d.scale, pending, true);
    }
}

// Adds the object and then its children, depth first, so children are drawn over their parent and
// later siblings over earlier ones. `root` marks an entry taken from the pending list; without it,
// an overriding canvas would be put back there for ever.
void UiSystem::layoutTree(GameObject& o, Rect parent, float scale, std::vector<Deferred>& deferred,
                          bool root) {
    if (!o.activeInHierarchy()) return;
    auto* canvas = o.getComponent<Canvas>();
    if (!root && canvas && canvas->overrideSorting && canvas->isActiveAndEnabled()) {
        // Keeps the parent's rectangle and scale, so the canvas later gets the place it would have
        // had here; only its turn in the drawing changes. Its children wait with it.
        deferred.push_back({canvas->sortingOrder, &o, parent, scale});
        return;
    }
    // A canvas that does not override sorting keeps the parent's rectangle and its RectTransform
    // is ignored. An overriding one that has a parent is placed like an ordinary object.
    Rect r = parent;
    if (auto* rt = o.getComponent<RectTransform>();
        rt && (!canvas || (canvas->overrideSorting && o.parent()))) {
        // Anchors are fractions of the parent, with y growing downwards; sizes and offsets are in
        // canvas units, hence * scale. Example: parent at 0, 200 wide, both anchors and pivot 0.5,
        // sizeDelta 50, anchoredPosition 10, scale 2. The anchors meet at 100, w = 100, refX = 120
        // and x = 70. When the anchors lie apart, sizeDelta is added to the distance between them.
        float ax0 = parent.x + rt->anchorMin.x * parent.width,
              ax1 = parent.x + rt->anchorMax.x * parent.width;
        float ay0 = parent.y + rt->anchorMin.y * parent.height,
              ay1 = parent.y + rt->anchorMax.y * parent.height;
        float w = (ax1 - ax0) + rt->sizeDelta.x * scale;
        float h = (ay1 - ay0) + rt->sizeDelta.y * scale;
        float refX = ax0 + (ax1 - ax0) * rt->pivot.x + rt->anchoredPosition.x * scale;
        float refY = ay0 + (ay1 - ay0) * rt->pivot.y + rt->anchoredPosition.y * scale;
        r = Rect{refX - rt->pivot.x * w, refY - rt->pivot.y * h, w, h};
    }
    // The object's own scale grows or shrinks its rectangle about the pivot (pop-in animations).
    Vec3 ls = o.transform().localScale();
    if (ls.x != 1 || ls.y != 1) {
        Vec2 pivot =
            o.getComponent<RectTransform>() ? o.getComponent<RectTransform>()->pivot : Vec2{0.5f, 0.5f};
        // The pivot point stays where it is: x = 100, width 50, pivot 0.5 and scale 2 give px =
        // 125, width 100 and x = 75.
        float px = r.x + pivot.x * r.width, py = r.y + pivot.y * r.height;
        r.width *= ls.x;
        r.height *= ls.y;
        r.x = px - pivot.x * r.width;
        r.y = py - pivot.y * r.height;
        // Descendants and fonts have a single scale, which follows the vertical one. A negative
        // scale becomes 0 here, so sizes below never turn negative through it.
        scale *= std::max(0.0f, ls.y);
    }
    // Must come before the push: the size now is the index the new node will get.
    mIndex[o.handle()] = mNodes.size();
    mNodes.push_back({o.handle(), r, scale});
    for (size_t i = 0; i < o.childCount(); ++i)
        layoutTree(*o.child(i), r, scale, deferred, false);
}

// False, with `out` left untouched, for an object that the last layout did not reach.
bool UiSystem::rectOf(const GameObject& o, Rect& out) const {
    auto it = mIndex.find(o.handle());
    if (it == mIndex.end()) return false;
    out = mNodes[it->second].rect;
    return true;
}

std::vector<UiSystem::Placed> UiSystem::placed() const {
    std::vector<Placed> out;
    out.reserve(mNodes.size());
    // Nodes hold handles, not pointers, so an object that has gone since the layout is left out
    // here.
    for (const Node& n : mNodes)
        if (auto* o = static_cast<GameObject*>(handles::resolve(n.object)))
            out.push_back({o, n.rect, n.scale});
    return out;
}

// ---------------------------------------------------------------- input

GameObject* UiSystem::hitTest(Vec2 p) const {
    // Backwards through the drawing order, so the topmost object wins. Only an object with an
    // active raycastTarget graphic can be hit. It need not handle pointers: a plain panel still
    // blocks what lies beneath it.
    for (size_t i = mNodes.size(); i-- > 0;) {
        auto* o = static_cast<GameObject*>(handles::resolve(mNodes[i].object));
        if (!o || !o->activeInHierarchy() || !mNodes[i].rect.contains(p)) continue;
        for (Graphic* g : o->getComponents<Graphic>())
            if (g->raycastTarget && g->isActiveAndEnabled()) return o;
    }
    return nullptr;
}

// Climbs from the hit object to the nearest one with an active handler, so a tap on a label inside
// a button reaches the button. `owner` is written only when a handler is found.
PointerHandler* UiSystem::handlerFor(GameObject* o, GameObject** owner) const {
    for (; o; o = o->parent()) {
        for (size_t i = 0; i < o->componentCount(); ++i) {
            Component* c = o->component(i);
            if (c->isReleased() || !c->isActiveAndEnabled()) continue;
            if (auto* h = dynamic_cast<PointerHandler*>(c)) {
                if (owner) *owner = o;
                return h;
            }
        }
    }
    return nullptr;
}

// A press captures its pointer: Down remembers the owner under the pointer's id, and later moves
// and the release go to that owner wherever the pointer is. Pointers with different ids are
// tracked apart, so several fingers can press at once. A Down that finds no handler is not
// recorded, and its later events are dropped.
void UiSystem::handle(const input::PointerEvent& e) {
    // The observer gets every event first, including those that hit nothing.
    if (mObserver) mObserver(e, {mWidth, mHeight});
    auto eventFor = [&](GameObject* owner) {
        PointerEventData d{e.id, e.position, {}};
        if (owner) rectOf(*owner, d.rect);
        return d;
    };
    auto send = [&](GameObject* owner, auto fn) {
        if (!owner) return;
        PointerEventData d = eventFor(owner);
        // Reaches every handler on the owner, not just the one that handlerFor found. The count is
        // read anew each round because a handler may change the components.
        for (size_t i = 0; i < owner->componentCount(); ++i) {
            Component* c = owner->component(i);
            if (c->isReleased()) continue;
            if (auto* h = dynamic_cast<PointerHandler*>(c)) mWorld.guarded(c, "pointer", [&] { fn(*h, d); });
        }
    };
    switch (e.phase) {
    case input::PointerPhase::Down: {
        GameObject* owner = nullptr;
        if (!handlerFor(hitTest(e.position), &owner)) return;
        // Stored as a handle, since the owner may be destroyed while the pointer is still down.
        mPressed[e.id] = owner->handle();
        send(owner, [](PointerHandler& h, const PointerEventData& d) { h.onPointerDown(d); });
        break;
    }
    case input::PointerPhase::Move: {
        auto it = mPressed.find(e.id);
        if (it == mPressed.end()) return;
        send(static_cast<GameObject*>(handles::resolve(it->second)),
             [](PointerHandler& h, const PointerEventData& d) { h.onDrag(d); });
        break;
    }
    case input::PointerPhase::Up:
    case input::PointerPhase::Cancel: {
        auto it = mPressed.find(e.id);
        if (it == mPressed.end()) return;
        auto* owner = static_cast<GameObject*>(handles::resolve(it->second));
        // Forgotten before any handler runs: a handler that causes further pointer events may
        // change the map, and a vanished owner must not leave its entry behind.
        mPressed.erase(it);
        if (!owner) return;
        send(owner, [](PointerHandler& h, const PointerEventData& d) { h.onPointerUp(d); });
        // A cancelled press gets its pointer-up, so held state is cleared, but no click. The
        // pointer-up handler may itself have destroyed the owner.
        if (e.phase == input::PointerPhase::Cancel || owner->isDestroyed()) return;
        GameObject* over = nullptr;
        // Owners are compared, not hit objects: pressing on a button's label and releasing on its
        // background is still a click, while releasing elsewhere is not.
        handlerFor(hitTest(e.position), &over);
        if (over == owner)
            send(owner, [](PointerHandler& h, const PointerEventData& d) { h.onPointerClick(d); });
        break;
    }
    }
}

// Taps an object from code through the same path as a finger. It lays out afresh first, so the
// checks and events use current rectangles. On refusal it returns false with the reason in
// `error`; true means that the press and release were sent, not that a listener reacted.
bool UiSystem::tap(GameObject& object, std::string& error) {
    layout();
    Rect r;
    if (!object.activeInHierarchy() || !rectOf(object, r)) {
        error = fmt::format("{} is not shown", object.path());
        return false;
    }
    // An object without a Selectable is refused even if it handles pointers; for the links of a
    // RichText there is clickLink.
    auto* sel = object.getComponent<Selectable>();
    if (!sel) {
        error = fmt::format("{} has no button", object.path());
        return false;
    }
    if (!sel->interactable) {
        error = fmt::format("{} is not interactable", object.path());
        return false;
    }
    Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    GameObject* owner = nullptr;
    // Finds what a real tap at the centre would reach, so an object covered by a panel is refused
    // and the error names what lies on top.
    GameObject* hit = hitTest(centre);
    handlerFor(hit, &owner);
    if (owner != &object) {
        error =
            fmt::format("a tap on {} lands on {}", object.path(), hit ? hit->path() : std::string("nothing"));
        return false;
    }
    const int id = 1000; // a pointer no real finger uses
    handle({input::PointerPhase::Down, id, centre, true});
    handle({input::PointerPhase::Up, id, centre, true});
    return true;
}

// ---------------------------------------------------------------- text fitting

struct TextFitter {
    // Tells whether the text fits at the size in `style`. Without wrapping both measures must fit;
    // with wrapping the shaper keeps to the width, so the height and the single words decide.
    // `words` is empty where lines may break between any characters.
    static bool fitsAt(const std::string& text, render::TextStyle style, Rect rect,
                       render::TextShaper& shaper, const std::vector<std::string>& words) {
        const float slack = 0.5f; // pixel rounding
        render::TextMetrics m = shaper.measure(text, style);
        if (m.height > rect.height + slack) return false;
        if (style.wrapWidth <= 0) return m.width <= rect.width + slack;
        // Wrapping must not split a word: each word on its own fits the width.
        render::TextStyle one = style;
        // Measured without wrapping, so a long word shows its full width and is not broken to fit.
        one.wrapWidth = 0;
        for (const std::string& w : words)
            if (shaper.measure(w, one).width > rect.width + slack) return false;
        return true;
    }

    // Works out the area inside the padding, the alignment and, with bestFit, the font size. The
    // search measures the text many times, so its result is kept on the Text and reused until
    // something that affects the size changes.
    static FittedText fit(Text& t, Rect rect, float scale, render::TextShaper& shaper) {
        FittedText f;
        // Padding stops at half the rectangle, so the area never turns negative: 20 on each side
        // of a width of 30 becomes 15, which leaves 0.
        const float px = std::min(t.padding.x * scale, rect.width / 2),
                    py = std::min(t.padding.y * scale, rect.height / 2);
        rect = Rect{rect.x + px, rect.y + py, rect.width - 2 * px, rect.height - 2 * py};
        f.area = rect;
        render::TextStyle& style = f.style;
        style.pixelSize = t.fontSize * scale;
        style.weight = t.bold ? render::FontWeight::Bold : render::FontWeight::Regular;
        // The column gives the horizontal and the row the vertical alignment: MiddleRight is 5, 5
        // % 3 = 2 is right and 5 / 3 = 1 is middle.
        int a = int(t.alignment);
        style.align = a % 3 == 0   ? render::TextAlign::Left
                      : a % 3 == 1 ? render::TextAlign::Center
                                   : render::TextAlign::Right;
        style.wrapWidth = t.wrap ? rect.width : 0;
        f.valign = a / 3 == 0   ? render::VerticalAlign::Top
                   : a / 3 == 1 ? render::VerticalAlign::Middle
                                : render::VerticalAlign::Bottom;
        if (!t.bestFit || t.text.empty()) return f;
        // Holds what the size depends on; color and alignment are left out. The rectangle is
        // rounded to whole pixels, so tiny movements do not repeat the search. The text comes
        // last, so a '|' in it cannot be taken for another field.
        std::string key =
            fmt::format("{}|{}|{}|{}|{}|{}|{}|", int(std::lround(rect.width)), int(std::lround(rect.height)),
                        style.pixelSize, t.minFontSize * scale, int(t.bold), int(t.wrap), t.text);
        if (key == t.mFitKey) {
            // The sign carries the verdict: 18 means that it fits at 18 pixels, -12 that even the
            // smallest size, 12, was too large.
            f.fits = t.mFitPixels > 0;
            style.pixelSize = std::abs(t.mFitPixels);
            return f;
        }
        // Words, for the no-split rule (scripts without spaces break between characters).
        std::vector<std::string> words;
        if (t.wrap) {
            render::Script script = render::detectScript(t.text);
            if (script != render::Script::Chinese && script != render::Script::Japanese) {
                size_t i = 0;
                while (i < t.text.size()) {
                    size_t j = t.text.find_first_of(" \n", i);
                    if (j == std::string::npos) j = t.text.size();
                    // j == i happens between two separators in a row; there is no word there to
                    // add.
                    if (j > i) words.push_back(t.text.substr(i, j - i));
                    i = j + 1;
                }
            }
        }
        const int full = std::max(1, int(std::floor(style.pixelSize)));
        // Kept between 1 and `full`, so a minimum above the font size does not make the text
        // larger.
        const int smallest = std::clamp(int(std::ceil(t.minFontSize * scale)), 1, full);
        auto fitsAtSize = [&](int px) {
            render::TextStyle s = style;
            s.pixelSize = float(px);
            return fitsAt(t.text, s, rect, shaper, words);
        };
        // The wanted size is tried first as it is, fractions included; whole sizes come in only
        // when it is too large.
        float chosen = style.pixelSize;
        if (!fitsAt(t.text, style, rect, shaper, words)) {
            // The largest whole pixel size that fits, by bisection.
            int lo = smallest, hi = full - 1;
            // The bisection assumes that `lo` fits, so this is tested first. When smallest equals
            // full, this test decides alone and the loop does not run.
            if (!fitsAtSize(lo)) {
                f.fits = false;
                chosen = float(lo);
            } else {
                while (lo < hi) {
                    // Rounded up so that lo = mid always moves on; rounded down, lo = 10 and hi =
                    // 11 would repeat for ever. If 13 is the largest size that fits, 10 to 19
                    // tries 15 (no), 12 (yes), 13 (yes) and 14 (no), and ends at 13.
                    int mid = (lo + hi + 1) / 2;
                    if (fitsAtSize(mid))
                        lo = mid;
                    else
                        hi = mid - 1;
                }
                chosen = float(lo);
            }
        }
        style.pixelSize = chosen;
        t.mFitKey = std::move(key);
        t.mFitPixels = f.fits ? chosen : -chosen;
        return f;
    }
};

// Takes the Text as non-const because a bestFit search leaves its result there.
FittedText fitText(Text& text, Rect rect, float scale, render::TextShaper& shaper) {
    return TextFitter::fit(text, rect, scale, shaper);
}

// ---------------------------------------------------------------- rich text

bool RichText::clickLink(const std::string& tag) {
    // Searches the parsed text, not the link rectangles, so it works before the text has been
    // drawn. A tag is raised once, however many words carry it, and an empty tag never matches.
    for (const RichRun& r : parseRichText(text))
        if (r.link == tag && !tag.empty()) {
            onLinkClick.raise(tag);
            return true;
        }
    return false;
}

void RichText::onPointerClick(const PointerEventData& e) {
    // The right and bottom edges are left out, so a point on the border of two neighboring words
    // belongs to one of them only.
    for (const LinkArea& a : linkAreas)
        if (e.position.x >= a.rect.x && e.position.x < a.rect.x + a.rect.width && e.position.y >= a.rect.y &&
            e.position.y < a.rect.y + a.rect.height) {
            std::string tag = a.tag; // a handler may change the text
            onLinkClick.raise(tag);
            // Leaves the loop at once, since the handler may have changed linkAreas.
            return;
        }
}

// ---------------------------------------------------------------- drawing

void UiSystem::draw(std::vector<render::UiItem>& out, render::TextShaper& shaper,
                    const SpriteLookup& sprites) {
    // Needs a layout first; items are added from back to front. On one object the image comes
    // first, with its text on top.
    for (const Node& n : mNodes) {
        auto* o = static_cast<GameObject*>(handles::resolve(n.object));
        if (!o || !o->activeInHierarchy()) continue;
        Color tint = Color::white();
        // The tint comes from a Selectable on the same object and is not passed on to children, so
        // a label in a child object keeps its color.
        if (auto* sel = o->getComponent<Selectable>()) tint = sel->tint();
        if (auto* img = o->getComponent<Image>(); img && img->isActiveAndEnabled()) {
            render::UiItem item;
            item.rect = n.rect;
            item.color = img->color * tint;
            // Without a sprite or a lookup the texture is null and the item is still added, as a
            // plain colored shape.
            item.texture = img->sprite.empty() || !sprites ? nullptr : sprites(img->sprite);
            item.fill = img->fillMethod;
            item.fillAmount = clamp01(img->fillAmount);
            item.fillOrigin = img->fillOrigin;
            item.fillClockwise = img->fillClockwise;
            item.cornerRadius = img->cornerRadius * n.scale;
            if (item.color.a > 0) out.push_back(item);
        }
        if (auto* t = o->getComponent<Text>(); t && t->isActiveAndEnabled() && !t->text.empty()) {
            FittedText fit = fitText(*t, n.rect, n.scale, shaper);
            render::RasterText raster = shaper.rasterize(t->text, fit.style);
            out.push_back(
                render::makeTextItem(raster, fit.area, fit.style.align, fit.valign, t->color * tint));
        }
        if (auto* rich = o->getComponent<RichText>(); rich && rich->isActiveAndEnabled())
            drawRichText(*rich, n.rect, n.scale, tint, out, shaper, sprites);
    }
}

struct RichTextFitter {
    // Shapers may not count a trailing space: words are measured bare and a space added.
    static std::function<float(const std::string&)> measurer(render::TextShaper& shaper,
                                                             const render::TextStyle& style) {
        // The difference of the two widths is the space alone: 25 for "a a" and 20 for "aa" make
        // 5. The returned function refers to the shaper, which must outlive it, but has its own
        // copy of the style.
        float space = std::max(0.0f, shaper.measure("a a", style).width - shaper.measure("aa", style).width);
        return [&shaper, style, space](const std::string& word) {
            size_t end = word.find_last_not_of(' ');
            // A run of nothing but spaces; an empty string also comes here and measures 0.
            if (end == std::string::npos) return space * float(word.size());
            return shaper.measure(word.substr(0, end + 1), style).width +
                   space * float(word.size() - end - 1);
        };
    }

    // Fits: every line inside the height, and no word wider than a line (a long path).
    static void layout(FittedRichText& f, Rect rect, render::TextShaper& shaper) {
        // Taken at the current size, so lines get closer as bestFit shrinks the font, and inline
        // pictures shrink with them.
        f.lineHeight = std::max(1.0f, shaper.measure("Ag", f.style).lineHeight);
        auto measure = measurer(shaper, f.style);
        f.placed = layoutRichText(f.runs, rect.width, f.lineHeight, measure, f.rightToLeft);
        f.fits = richTextHeight(f.placed) <= rect.height + 0.5f;
        // Stops measuring after the first word that is too wide. Only the bare word counts, as its
        // trailing space may hang over the edge; a run of spaces becomes empty and fits.
        for (const RichRun& r : f.runs)
            if (f.fits && !r.text.empty())
                f.fits = measure(r.text.substr(0, r.text.find_last_not_of(' ') + 1)) <= rect.width + 0.5f;
    }

    // Parses, picks the script and size, and places the runs. With bestFit the layout is repeated
    // at smaller sizes until it fits, and the size found is remembered on the RichText.
    static FittedRichText fit(RichText& rich, Rect rect, float scale, render::TextShaper& shaper) {
        FittedRichText f;
        f.runs = parseRichText(rich.text);
        // One script for every word, as for the text as a whole: a lone kanji of a Japanese
        // text takes the Japanese face, and an Arabic text runs right to left.
        f.style.script = render::detectScript(rich.text);
        f.rightToLeft = f.style.script == render::Script::Arabic;
        f.style.pixelSize = rich.fontSize * scale;
        f.style.weight = rich.bold ? render::FontWeight::Bold : render::FontWeight::Regular;
        if (!rich.bestFit) {
            layout(f, rect, shaper);
            return f;
        }
        // The script needs no place in the key, since it follows from the text.
        std::string key =
            fmt::format("{}|{}|{}|{}|{}|", int(std::lround(rect.width)), int(std::lround(rect.height)),
                        f.style.pixelSize, rich.minFontSize * scale, int(rich.bold)) +
            rich.text;
        // Only the size is cached; the placements and the verdict are worked out again, as the
        // caller needs them each time.
        if (key == rich.mFitKey) {
            f.style.pixelSize = rich.mFitPixels;
            layout(f, rect, shaper);
            return f;
        }
        // Down in steps of about 4 % to the smallest size allowed.
        const float smallest = std::max(1.0f, rich.minFontSize * scale);
        layout(f, rect, shaper);
        // From 30 pixels the steps are 28.8, then 27.648 and so on. max() makes the last step land
        // exactly on `smallest`, which ends the loop; if the text is still too large there, fits
        // stays false.
        while (!f.fits && f.style.pixelSize > smallest) {
            f.style.pixelSize = std::max(smallest, f.style.pixelSize * 0.96f);
            layout(f, rect, shaper);
        }
        rich.mFitKey = std::move(key);
        rich.mFitPixels = f.style.pixelSize;
        return f;
    }
};

// Non-const for the same reason as fitText: the fitted size is stored on the RichText.
FittedRichText fitRichText(RichText& rich, Rect rect, float scale, render::TextShaper& shaper) {
    return RichTextFitter::fit(rich, rect, scale, shaper);
}

void UiSystem::drawRichText(RichText& rich, Rect box, float scale, Color tint,
                            std::vector<render::UiItem>& out, render::TextShaper& shaper,
                            const SpriteLookup& sprites) {
    FittedRichText fit = fitRichText(rich, box, scale, shaper);
    const render::TextStyle& style = fit.style;
    const std::vector<RichRun>& runs = fit.runs;
    const std::vector<RichPlacement>& placed = fit.placed;
    // The same measure as in the layout, so the underlines match the placed words.
    auto measure = RichTextFitter::measurer(shaper, style);
    // Emptied on every drawing, so taps are tested against the words where they now stand.
    rich.linkAreas.clear();
    for (const RichPlacement& p : placed) {
        const RichRun& r = runs[p.run];
        Rect at{box.x + p.rect.x, box.y + p.rect.y, p.rect.width, p.rect.height};
        // Recorded before the sprite check, so a picture inside a link can be tapped too.
        if (!r.link.empty()) rich.linkAreas.push_back({r.link, at});
        if (!r.sprite.empty()) {
            render::UiItem item;
            item.rect = at;
            item.color = Color::white() * tint;
            item.texture = sprites ? sprites(r.sprite) : nullptr;
            // A picture without a texture is not drawn, but it keeps its place in the line and its
            // link area.
            if (item.texture) out.push_back(item);
            continue;
        }
        Color color = (r.link.empty() ? rich.color : rich.linkColor) * tint;
        // A word's trailing space falls on its far side: the left one right to left.
        out.push_back(
            render::makeTextItem(shaper.rasterize(r.text, style), at,
                                 fit.rightToLeft ? render::TextAlign::Right : render::TextAlign::Left,
                                 render::VerticalAlign::Middle, color));
        if (!r.link.empty()) {
            // Links are underlined, across the spaces between their words.
            render::UiItem line;
            // True when the next run has the same link and the next placement is on the same line.
            // The pointer comparison guards the last placement, which has no successor to read.
            bool continues = p.run + 1 < runs.size() && runs[p.run + 1].link == r.link &&
                             &p + 1 != placed.data() + placed.size() && (&p + 1)->rect.y == p.rect.y;
            // Between words of a link the line runs on under the space; at the link's end, or
            // where it wraps, it stops with the last letter.
            float w = continues ? p.rect.width : measure(r.text.substr(0, r.text.find_last_not_of(' ') + 1));
            // Right to left, the trailing space lies on the left, so the shorter line starts after
            // it: a box 45 wide with a bare word of 40 starts 5 further in.
            float x = fit.rightToLeft && !continues ? at.x + at.width - w : at.x;
            // The thickness follows the font, 1.8 at 30 pixels, but stays at least one pixel so
            // that small text keeps its line.
            line.rect = Rect{x, at.y + at.height * 0.86f, w, std::max(1.0f, style.pixelSize * 0.06f)};
            line.color = color;
            out.push_back(line);
        }
    }
}

} // namespace engine::ui
