#include "frontend/MenuFocus.h"

#include <engine/ads/ads.h>
#include <engine/core/context.h>
#include <engine/input/global.h>

#include <algorithm>
#include <cmath>
#include <limits>

using engine::GameObject;
using engine::input::Action;
using engine::ui::Rect;
using engine::ui::Selectable;
using engine::ui::Slider;
using engine::ui::UiSystem;

namespace {

// Whether the keys or a pad were used after the last tap or click of this run: a menu scene
// that loads then shows its focus at once, as a screen that changes does.
struct KeysInUse {
    bool value = false;
};
bool& keysInUse() {
    return engine::Context::current().get<KeysInUse>().value;
}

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

struct ReadingEntry {
    GameObject* o;
    Rect r;
};

// Top to bottom; widgets whose centres are level within half a widget form a row, read
// left to right.
std::vector<ReadingEntry> inReadingOrder(UiSystem& ui, const std::vector<GameObject*>& widgets) {
    std::vector<ReadingEntry> entries;
    for (GameObject* o : widgets) {
        Rect r;
        ui.rectOf(*o, r);
        entries.push_back({o, r});
    }
    std::sort(entries.begin(), entries.end(),
              [](const ReadingEntry& a, const ReadingEntry& b) { return centre(a.r).y < centre(b.r).y; });
    for (size_t start = 0; start < entries.size();) {
        size_t end = start + 1;
        float rowY = centre(entries[start].r).y;
        float tolerance = entries[start].r.height / 2;
        while (end < entries.size() && centre(entries[end].r).y - rowY <= tolerance)
            ++end;
        std::sort(entries.begin() + long(start), entries.begin() + long(end),
                  [](const ReadingEntry& a, const ReadingEntry& b) { return centre(a.r).x < centre(b.r).x; });
        start = end;
    }
    return entries;
}

} // namespace

bool MenuFocus::inPanel(GameObject& o) const {
    if (panels.empty()) return true;
    for (GameObject* p = &o; p; p = p->parent()) {
        if (p->getComponent<engine::ads::AdOverlay>()) return true;
        for (const auto& panel : panels)
            if (panel.get() == p) return true;
    }
    return false;
}

std::vector<GameObject*> MenuFocus::reachable() const {
    std::vector<GameObject*> out;
    UiSystem* ui = UiSystem::current();
    if (!ui) return out;
    ui->layout();
    world().forEachObject(
        [&](GameObject& o) {
            if (o.getComponent<Selectable>() && !o.getComponent<engine::ui::HoldButton>() && inPanel(o) &&
                reachableNow(*ui, o))
                out.push_back(&o);
        },
        false);
    return out;
}

bool MenuFocus::shortcut(const std::string& action) {
    UiSystem* ui = UiSystem::current();
    if (!ui) return false;
    ui->layout();
    for (const FocusShortcut& s : shortcuts) {
        if (s.action != action) continue;
        for (const auto& ref : s.buttons) {
            GameObject* o = ref.get();
            if (!o || !reachableNow(*ui, *o)) continue;
            std::string error;
            return ui->tap(*o, error);
        }
    }
    return false;
}

bool MenuFocus::horizontalTaken() const {
    UiSystem* ui = UiSystem::current();
    bool any = std::any_of(shortcuts.begin(), shortcuts.end(), [](const FocusShortcut& s) {
        return s.action == "menu_left" || s.action == "menu_right";
    });
    if (!ui || !any) return false;
    ui->layout();
    for (const FocusShortcut& s : shortcuts) {
        if (s.action != "menu_left" && s.action != "menu_right") continue;
        for (const auto& ref : s.buttons)
            if (GameObject* o = ref.get(); o && reachableNow(*ui, *o)) return true;
    }
    return false;
}

bool MenuFocus::stepInReadingOrder(int dy) {
    UiSystem* ui = UiSystem::current();
    if (!ui) return false;
    std::vector<GameObject*> all = reachable();
    std::erase_if(all, [&](GameObject* o) {
        for (const FocusShortcut& s : shortcuts)
            for (const auto& ref : s.buttons)
                if (ref.get() == o) return true;
        return false;
    });
    if (all.empty()) return false;
    std::vector<ReadingEntry> entries = inReadingOrder(*ui, all);
    mVisible = true;
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const ReadingEntry& e) { return e.o == current.get(); });
    if (it == entries.end()) {
        current = dy > 0 ? entries.front().o : entries.back().o;
        return true;
    }
    long at = long(it - entries.begin()) + dy;
    if (at < 0 || at >= long(entries.size())) return false;
    current = entries[size_t(at)].o;
    return true;
}

void MenuFocus::focusOpenedPanel() {
    UiSystem* ui = UiSystem::current();
    bool open =
        std::any_of(panels.begin(), panels.end(), [](const auto& p) { return p && p->activeInHierarchy(); });
    if (!open || !ui) return;
    ui->layout();
    if (current && reachableNow(*ui, *current) && inPanel(*current)) return;
    // The first button of an open panel (never a full-screen ad's: the arrows reach those).
    for (GameObject* o : reachable()) {
        bool ad = false;
        for (GameObject* p = o; p && !ad; p = p->parent())
            ad = p->getComponent<engine::ads::AdOverlay>() != nullptr;
        if (ad) continue;
        current = o;
        mVisible = !mPointerLast;
        return;
    }
}

bool MenuFocus::move(int dx, int dy) {
    UiSystem* ui = UiSystem::current();
    if (!ui) return false;
    std::vector<GameObject*> all = reachable();
    if (all.empty()) {
        current = nullptr;
        return false;
    }
    mVisible = true;
    GameObject* was = current.get();
    Rect from;
    if (!was || !reachableNow(*ui, *was) || !ui->rectOf(*was, from)) {
        current = all.front();
        return true;
    }
    engine::Vec2 c = centre(from);
    GameObject* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (GameObject* o : all) {
        if (o == was) continue;
        Rect r;
        ui->rectOf(*o, r);
        engine::Vec2 d = centre(r) - c;
        float along = d.x * float(dx) + d.y * float(dy);
        float across = std::fabs(d.x * float(dy) - d.y * float(dx));
        if (along <= 1.0f) continue;
        // Straight ahead first: a widget off to the side counts as much further away.
        float score = along + across * 2.5f;
        if (score < bestScore) {
            bestScore = score;
            best = o;
        }
    }
    if (!best) return false;
    current = best;
    return true;
}

GameObject* MenuFocus::successor() const {
    UiSystem* ui = UiSystem::current();
    std::vector<GameObject*> all = reachable();
    if (!ui || all.empty()) return nullptr;
    auto listed = [](const std::vector<engine::Ref<GameObject>>& list, GameObject* o) {
        return std::any_of(list.begin(), list.end(),
                           [o](const engine::Ref<GameObject>& r) { return r.get() == o; });
    };
    // What came into reach since the last key (a dialog, the widgets behind a closed one,
    // the next screen): its first choice, else the first of it in reading order.
    // Never a turntable arrow: Left and Right press those, and Up and Down step past them.
    auto turns = [&](GameObject* o) {
        for (const FocusShortcut& s : shortcuts)
            if ((s.action == "menu_left" || s.action == "menu_right") && listed(s.buttons, o)) return true;
        return false;
    };
    std::vector<GameObject*> appeared;
    for (GameObject* o : all)
        if (!listed(mReachableBefore, o) && !turns(o)) appeared.push_back(o);
    if (appeared.empty()) return nullptr;
    for (const auto& first : firstChoices)
        if (GameObject* o = first.get();
            o && std::find(appeared.begin(), appeared.end(), o) != appeared.end())
            return o;
    // A screen's own buttons before its way back (Escape presses that one anyway).
    std::vector<ReadingEntry> order = inReadingOrder(*ui, appeared);
    for (const ReadingEntry& e : order)
        if (!listed(backButtons, e.o)) return e.o;
    return order.front().o;
}

bool MenuFocus::press() {
    UiSystem* ui = UiSystem::current();
    GameObject* o = current.get();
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
    if (!mOpened) {
        mOpened = true;
        mOpeningWait = keysInUse() && !openingChoices.empty() ? kSuccessorWaitFrames : 0;
    }
    if (!in.pointerEvents().empty()) {
        mVisible = false;
        mPointerLast = true;
        keysInUse() = false;
        mOpeningWait = 0;
    }
    if (!in.keysWentDown().empty() || !in.buttonsWentDown().empty()) {
        mPointerLast = false;
        keysInUse() = true;
        mOpeningWait = 0;
    }
    if (mOpeningWait > 0 && UiSystem::current()) {
        --mOpeningWait;
        UiSystem::current()->layout();
        for (const auto& ref : openingChoices)
            if (GameObject* o = ref.get(); o && reachableNow(*UiSystem::current(), *o)) {
                current = o;
                mVisible = true;
                mOpeningWait = 0;
                break;
            }
    }
    GameObject* f = current.get();
    auto* slider = f ? f->getComponent<Slider>() : nullptr;
    auto step = [&](int dx, int dy) {
        if (slider && dy == 0 && mVisible) {
            float span = slider->maxValue - slider->minValue;
            float delta = slider->wholeNumbers ? std::max(1.0f, std::round(span / 10)) : span / 10;
            slider->setValue(slider->value + delta * float(dx));
            return;
        }
        if (!mVisible && current && UiSystem::current() && reachableNow(*UiSystem::current(), *current)) {
            mVisible = true; // the first press shows where the focus is
            return;
        }
        if (dx == 0 && horizontalTaken()) {
            stepInReadingOrder(dy);
            return;
        }
        move(dx, dy);
    };
    // A press is a frame's down edge, or a hold that began since the last frame (scripts hold
    // between frames, after the input frame has turned over).
    auto edge = [&](Action a, bool& last) {
        bool held = in.held(a);
        bool went = in.pressed(a) || (held && !last);
        last = held;
        return went;
    };
    bool up = edge(Action::MenuUp, mHeld[0]), down = edge(Action::MenuDown, mHeld[1]);
    bool left = edge(Action::MenuLeft, mHeld[2]), right = edge(Action::MenuRight, mHeld[3]);
    bool confirm = edge(Action::Confirm, mHeld[4]), back = edge(Action::Back, mHeld[5]);
    mShortcutHeld.resize(shortcuts.size(), false);
    std::vector<std::string> fired;
    for (size_t i = 0; i < shortcuts.size(); ++i) {
        auto action = engine::input::actionFromName(shortcuts[i].action);
        bool last = mShortcutHeld[i];
        if (action && edge(*action, last)) fired.push_back(shortcuts[i].action);
        mShortcutHeld[i] = last;
    }
    if (listening) {
        placeRing();
        return;
    }
    if (up || down || left || right || confirm) mPointerLast = false;
    if (up || down || left || right || confirm || back || !fired.empty()) {
        mReachableBefore.clear();
        for (GameObject* o : reachable())
            mReachableBefore.emplace_back(o);
    }
    // The turntable's arrows take left and right while they can be pressed.
    bool horizontal = (left || right) && horizontalTaken();
    for (const std::string& action : fired)
        shortcut(action);
    focusOpenedPanel();
    if (up) step(0, -1);
    if (down) step(0, 1);
    if (left && !horizontal) step(-1, 0);
    if (right && !horizontal) step(1, 0);
    if (confirm) {
        if (!current || !press()) {
            move(0, 0);
        }
        mVisible = true;
    }
    if (back) this->back();
    focusOpenedPanel();
    placeRing();
}

void MenuFocus::placeRing() {
    if (!ring) return;
    UiSystem* ui = UiSystem::current();
    GameObject* f = current.get();
    Rect r;
    if (f && ui && !reachableNow(*ui, *f)) {
        // The focused widget went (a dialog opened over it, or closed with it, or the screen
        // changed). With the keys in use the focus goes to what took its place (a dialog's
        // first button) as soon as it is in reach, shown at once, so Return presses it;
        // after a tap, the next arrow press picks one.
        f = nullptr;
        current = nullptr;
        mSuccessorWait = mVisible && !mPointerLast ? kSuccessorWaitFrames : 0;
    }
    if (!f && mSuccessorWait > 0 && ui) {
        --mSuccessorWait;
        f = successor();
        if (f) mSuccessorWait = 0;
        current = f;
    }
    bool show = mVisible && ui && f && ui->rectOf(*f, r);
    if (!show) {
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
    ring->anchorMin = {0, 0};
    ring->anchorMax = {0, 0};
    ring->pivot = {0, 0};
    ring->anchoredPosition = {r.x / scale - ringPadding, r.y / scale - ringPadding};
    ring->sizeDelta = {r.width / scale + 2 * ringPadding, r.height / scale + 2 * ringPadding};
    ring->gameObject().setActive(true);
}
