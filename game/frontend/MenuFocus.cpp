/*
 * Steers one focused widget through the menu by input actions. Each frame onUpdate turns the
 * actions into edges, applies them as a move, a slider step, a press or a back, and places the
 * ring last so that it shows the result. The common test is whether a hit at a widget's centre
 * leads back to that widget; it is repeated when the focus is used, because a dialog can cover the
 * widget in the meantime. Visibility is kept apart from the focus, so hiding the ring does not
 * lose the player's place.
 */
#include "frontend/MenuFocus.h"

#include <engine/input/global.h>

#include <cmath>
#include <limits>

using engine::GameObject;
using engine::input::Action;
using engine::ui::Rect;
using engine::ui::Selectable;
using engine::ui::Slider;
using engine::ui::UiSystem;

namespace {

engine::Vec2 centre(const Rect& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

// Whether a tap at the widget's centre reaches it (not covered, shown, interactable).
bool reachableNow(UiSystem& ui, GameObject& o) {
    if (!o.activeInHierarchy()) return false;
    auto* sel = o.getComponent<Selectable>();
    if (!sel || !sel->enabled() || !sel->interactable) return false;
    Rect r;
    if (!ui.rectOf(o, r) || r.width <= 0 || r.height <= 0) return false;
    // The topmost hit may be a child such as a label, so the walk climbs its parents until it
    // meets the widget or another selectable that would take the tap instead.
    for (GameObject* hit = ui.hitTest(centre(r)); hit; hit = hit->parent()) {
        if (hit == &o) return true;
        if (hit->getComponent<Selectable>()) return false; // another button's
    }
    return false;
}

} // namespace

std::vector<GameObject*> MenuFocus::reachable() const {
    std::vector<GameObject*> out;
    UiSystem* ui = UiSystem::current();
    if (!ui) return out;
    // Layout runs first because the test below reads rectangles and hit-tests against them.
    ui->layout();
    world().forEachObject(
        [&](GameObject& o) {
            // Hold buttons are left out, so move() does not land on one.
            if (o.getComponent<Selectable>() && !o.getComponent<engine::ui::HoldButton>() &&
                reachableNow(*ui, o))
                out.push_back(&o);
        },
        false);
    return out;
}

bool MenuFocus::move(int dx, int dy) {
    UiSystem* ui = UiSystem::current();
    if (!ui) return false;
    std::vector<GameObject*> all = reachable();
    if (all.empty()) {
        mFocused = nullptr;
        return false;
    }
    mVisible = true;
    GameObject* current = mFocused.get();
    Rect from;
    // A focus that is gone or covered gives no starting point, so the first reachable widget takes
    // over whatever the direction.
    if (!current || !reachableNow(*ui, *current) || !ui->rectOf(*current, from)) {
        mFocused = all.front();
        return true;
    }
    engine::Vec2 c = centre(from);
    GameObject* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (GameObject* o : all) {
        if (o == current) continue;
        Rect r;
        ui->rectOf(*o, r);
        engine::Vec2 d = centre(r) - c;
        // Splits the offset into distance along the press and distance to its side. Pressing
        // right, a widget 100 right and 20 down scores 100 + 20 * 2.5 = 150 and loses to one 140
        // straight ahead.
        float along = d.x * float(dx) + d.y * float(dy);
        float across = std::fabs(d.x * float(dy) - d.y * float(dx));
        // Drops widgets behind or level with the current one. With a direction of (0, 0) this
        // drops all of them, so such a move leaves a reachable focus where it is.
        if (along <= 1.0f) continue;
        // Straight ahead first: a widget off to the side counts as much further away.
        float score = along + across * 2.5f;
        if (score < bestScore) {
            bestScore = score;
            best = o;
        }
    }
    if (!best) return false;
    mFocused = best;
    return true;
}

bool MenuFocus::press() {
    UiSystem* ui = UiSystem::current();
    GameObject* o = mFocused.get();
    if (!ui || !o || !reachableNow(*ui, *o)) return false;
    std::string error;
    return ui->tap(*o, error);
}

bool MenuFocus::back() {
    UiSystem* ui = UiSystem::current();
    if (!ui) return false;
    ui->layout();
    for (auto& ref : backButtons) {
        GameObject* o = ref.get();
        if (!o || !reachableNow(*ui, *o)) continue;
        std::string error;
        // The first reachable entry decides the result even if its tap fails, so the order of
        // backButtons is their priority.
        return ui->tap(*o, error);
    }
    return false;
}

void MenuFocus::onDisable() {
    // The ring is otherwise updated only from onUpdate, so it has to be hidden here.
    if (ring) ring->gameObject().setActive(false);
}

void MenuFocus::onUpdate() {
    engine::input::InputState& in = engine::input::global();
    if (!in.pointerEvents().empty()) mVisible = false;
    GameObject* f = mFocused.get();
    auto* slider = f ? f->getComponent<Slider>() : nullptr;
    auto step = [&](int dx, int dy) {
        if (slider && dy == 0 && mVisible) {
            float span = slider->maxValue - slider->minValue;
            // A press moves a tenth of the range, and whole-number sliders at least 1: a range of
            // 50 steps by 5, while a range of 4 would round to 0 and is raised to 1.
            float delta = slider->wholeNumbers ? std::max(1.0f, std::round(span / 10)) : span / 10;
            slider->setValue(slider->value + delta * float(dx));
            return;
        }
        if (!mVisible && mFocused && UiSystem::current() && reachableNow(*UiSystem::current(), *mFocused)) {
            mVisible = true; // the first press shows where the focus is
            return;
        }
        move(dx, dy);
    };
    // A press is a frame's down edge, or a hold that began since the last frame (scripts hold
    // between frames, after the input frame has turned over).
    auto pressedNow = [&](Action a, int slot) {
        bool held = in.held(a);
        bool edge = in.pressed(a) || (held && !mHeld[slot]);
        mHeld[slot] = held;
        return edge;
    };
    // All six actions are read before any is acted on, which keeps every mHeld slot current for
    // the next frame.
    bool up = pressedNow(Action::MenuUp, 0), down = pressedNow(Action::MenuDown, 1);
    bool left = pressedNow(Action::MenuLeft, 2), right = pressedNow(Action::MenuRight, 3);
    bool confirm = pressedNow(Action::Confirm, 4), back = pressedNow(Action::Back, 5);
    if (up) step(0, -1);
    if (down) step(0, 1);
    if (left) step(-1, 0);
    if (right) step(1, 0);
    if (confirm) {
        // When nothing can be pressed, move(0, 0) gives the focus to the first reachable widget,
        // and a later confirm presses it.
        if (!mFocused || !press()) {
            move(0, 0);
        }
        mVisible = true;
    }
    if (back) this->back();
    placeRing();
}

void MenuFocus::placeRing() {
    if (!ring) return;
    UiSystem* ui = UiSystem::current();
    GameObject* f = mFocused.get();
    Rect r;
    // rectOf comes last in the chain, so r is filled whenever show is true.
    bool show = mVisible && ui && f && reachableNow(*ui, *f) && ui->rectOf(*f, r);
    if (!show) {
        // The focus left with its dialog: the next arrow press picks a widget again.
        if (f && ui && !reachableNow(*ui, *f)) mFocused = nullptr;
        ring->gameObject().setActive(false);
        return;
    }
    // Canvas units: the ring's canvas scale.
    float scale = 1;
    for (GameObject* p = &ring->gameObject(); p; p = p->parent())
        if (auto* canvas = p->getComponent<engine::ui::Canvas>()) {
            scale = canvas->scaleFactor(ui->screenWidth(), ui->screenHeight());
            break;
        }
    if (scale <= 0) scale = 1;
    // Zero anchors and pivot make the position a plain offset from the parent's origin corner.
    ring->anchorMin = {0, 0};
    ring->anchorMax = {0, 0};
    ring->pivot = {0, 0};
    // With scale 2 and padding 8, a widget at x 200 and 300 wide gets a ring at 92 that is 166
    // wide, 8 units beyond it on each side.
    ring->anchoredPosition = {r.x / scale - ringPadding, r.y / scale - ringPadding};
    ring->sizeDelta = {r.width / scale + 2 * ringPadding, r.height / scale + 2 * ringPadding};
    ring->gameObject().setActive(true);
}
