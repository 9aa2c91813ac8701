/*
 * Draws the editor's panels and 3D view from the shared session and turns clicks, keys and taps
 * into calls on its level model. Clicks queue a function in mPending; onUpdate runs the queue,
 * then the keys, the taps and the save in progress, and then looks for changes. It compares the
 * model's revision, the selection and the scroll row with copies from the last drawing, while
 * mDirty covers the rest, and builds the panels anew. Saving copies the level, lets the gate play
 * it over several frames and commits it with the gate's report.
 */
#include "editor/LevelEditor.h"

#include "common/Strings.h"
#include "core/Game_Controller.h"
#include "core/LevelCatalogue.h"
#include "editor/EditorCamera.h"
#include "editor/EditorSession.h"
#include "track/LevelBuilder.h"

#include <engine/core/log.h>
#include <engine/input/global.h>
#include <engine/render/components.h>
#include <engine/render/render.h>
#include <engine/scene/assets.h>
#include <engine/scene/data_file.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

using engine::Color;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using nlohmann::json;
namespace ui = engine::ui;
using level::FieldRule;
using level::FieldType;

namespace {

// Looks: a dark translucent panel, light text, the loader's errors in red.
const Color kPanel{0.07f, 0.09f, 0.13f, 0.86f};
const Color kRow{0.13f, 0.16f, 0.22f, 0.9f};
const Color kRowSelected{0.18f, 0.42f, 0.78f, 0.95f};
const Color kButton{0.22f, 0.27f, 0.36f, 1};
const Color kText{0.93f, 0.95f, 0.98f, 1};
const Color kDim{0.62f, 0.68f, 0.78f, 1};
const Color kError{1.0f, 0.42f, 0.38f, 1};
const Color kGood{0.45f, 0.9f, 0.55f, 1};
const Color kClear{0, 0, 0, 0}; // a box that only places what is in it

constexpr float kBarHeight = 48;
constexpr float kListWidth = 340, kFieldsWidth = 380;
constexpr float kRowHeight = 28, kFieldRowHeight = 40;
// The list starts its rows at 44, after the header: the settings row and 19 pieces of 28 each end
// at 604, inside the 616 a canvas 720 high leaves between the bars. A change here or to the row
// height has to keep that sum.
constexpr int kListRows = 19;

// Missions count from 1, so the name is at mission - 1; refreshSave prints the bare number for a
// mission past the third.
const char* kMissionNames[] = {"day", "night", "storm"};

// The step of a [-] / [+] press for a number of range `r`.
double stepFor(level::Range r) {
    // A range of 0 to 12 is 12 wide and steps by 0.5. The limits themselves belong to the finer
    // step: a width of exactly 40 still gives 0.5, and 1000 gives 5.
    double w = r.hi - r.lo;
    return w > 1000 ? 10 : w > 200 ? 5 : w > 40 ? 1 : w > 4 ? 0.5 : 0.1;
}

// Rounds to three decimals first, so 0.1 + 0.2 reads "0.3" and 2.0004 reads "2". The 1e12 limit
// keeps the cast to int64_t within its range; larger numbers go through {:g}.
std::string shown(double v) {
    double r = std::round(v * 1000) / 1000;
    if (r == std::floor(r) && std::fabs(r) < 1e12) return fmt::format("{}", int64_t(r));
    return fmt::format("{:g}", r);
}

// For "a|b" the first bar is at 1 and the next search starts at 2; finding none, it takes the end
// of the string. An empty string gives an empty list, and a bar at the very end adds no empty
// entry.
std::vector<std::string> split(const char* choices) {
    std::vector<std::string> out;
    std::string_view s(choices);
    size_t from = 0;
    while (from < s.size()) {
        size_t bar = std::min(s.find('|', from), s.size());
        out.emplace_back(s.substr(from, bar - from));
        from = bar + 1;
    }
    return out;
}

// The editor's view of a built level: its meshes only (no triggers, cameras or gameplay),
// prefabs replaced by their own meshes, so nothing in it plays.
json viewNode(const json& n, const std::filesystem::path& assets, std::map<std::string, json>& prefabs,
              int depth) {
    json src = n;
    // The depth limit ends the recursion for a prefab that contains itself: from level 16 on, a
    // reference is no longer followed and the node is read as it stands.
    if (n.contains("prefab") && n["prefab"].is_string() && depth < 16) {
        std::string name = n["prefab"].get<std::string>();
        auto it = prefabs.find(name);
        if (it == prefabs.end()) {
            json p;
            std::string error;
            if (!engine::readDataFile(assets / "prefabs" / (name + ".json"), "prefabs/" + name + ".json", p,
                                      error))
                p = json::object();
            // A prefab that cannot be read is stored as an empty object, so the next node that
            // names it does not try the file again.
            it = prefabs.emplace(name, p).first;
        }
        // The prefab's content takes the place of the node's. Of the node itself just the
        // placement keys below survive, and they win over the prefab's own, so that two uses of
        // one prefab can stand in different places.
        src = it->second;
        for (const char* k : {"name", "position", "rotation", "scale", "active"})
            if (n.contains(k)) src[k] = n[k];
    }
    // Built up from a list of accepted keys rather than by removing unwanted ones: a key or
    // component type unknown here cannot slip into the view.
    json out = json::object();
    for (const char* k : {"name", "position", "rotation", "scale", "active"})
        if (src.contains(k)) out[k] = src[k];
    json comps = json::array();
    if (src.contains("components") && src["components"].is_array())
        for (const json& c : src["components"])
            if (c.is_object() && c.value("type", "") == "MeshRenderer") comps.push_back(c);
    if (!comps.empty()) out["components"] = comps;
    json kids = json::array();
    // Children go through the same filter, so prefabs nested inside a prefab are replaced as well.
    // A node without meshes is kept, since its position still moves the children below it.
    if (src.contains("children") && src["children"].is_array())
        for (const json& c : src["children"])
            if (c.is_object()) kids.push_back(viewNode(c, assets, prefabs, depth + 1));
    if (!kids.empty()) out["children"] = kids;
    return out;
}

// The names of the assets of `type` in assets.json whose names start with `prefix`.
std::vector<std::string> assetNames(const std::filesystem::path& assets, const char* type,
                                    const char* prefix) {
    json manifest;
    std::string error;
    std::vector<std::string> out;
    // A manifest that cannot be read gives an empty list, and fieldRow then shows the field's
    // value without the arrows to change it.
    if (!engine::readDataFile(assets / "assets.json", "assets.json", manifest, error) ||
        !manifest.is_object())
        return out;
    for (auto it = manifest.begin(); it != manifest.end(); ++it)
        if (it->is_object() && it->value("type", "") == type && it.key().rfind(prefix, 0) == 0)
            out.push_back(it.key());
    return out;
}

// The pointers are gathered first, so that destroying an object cannot disturb the walk over the
// child indices.
void clearChildren(GameObject* o) {
    std::vector<GameObject*> kids;
    for (size_t i = 0; i < o->childCount(); ++i)
        kids.push_back(o->child(i));
    for (GameObject* k : kids)
        o->world().destroy(k);
}

} // namespace

// ---- Widgets.

GameObject* LevelEditor::box(GameObject* parent, const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                             Vec2 position, Vec2 size, Color color) {
    // Anchors are fractions of the parent with y running down, so the tool bar sits at y 0 and the
    // status bar at y 1. Where the two anchors differ, `size` is added to the span between them: a
    // width of -16 between 0 and 1 is the parent's width less 16.
    GameObject* o = world().createObject(name, parent);
    auto* rt = o->addComponent<ui::RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    // A fully transparent colour (kClear) makes no image, so such a box places its content and
    // draws nothing.
    if (color.a > 0) {
        auto* img = o->addComponent<ui::Image>();
        img->color = color;
        img->cornerRadius = 4;
    }
    return o;
}

ui::Text* LevelEditor::text(GameObject* parent, const std::string& s, float size, Color color,
                            ui::TextAnchor align, bool bold) {
    GameObject* o = world().createObject("Text", parent);
    // The text fills its parent, which is why callers that need it at a certain place first make a
    // box for it. Wrapping is off by default; a caller that wants several lines turns it on
    // through the returned pointer.
    o->addComponent<ui::RectTransform>()->stretch();
    auto* t = o->addComponent<ui::Text>();
    t->text = s;
    t->fontSize = size;
    t->color = color;
    t->alignment = align;
    t->bold = bold;
    t->wrap = false;
    t->minFontSize = 9;
    t->padding = {6, 0};
    return t;
}

GameObject* LevelEditor::button(GameObject* parent, const std::string& caption, Vec2 position, Vec2 size,
                                std::function<void()> onClick, bool enabled, Vec2 anchor) {
    GameObject* b = box(parent, "Button", anchor, anchor, {0, 0}, position, size, kButton);
    auto* btn = b->addComponent<ui::Button>();
    btn->interactable = enabled;
    // The action waits in mPending for onUpdate. Several actions empty the panel their own button
    // is on (Close does, through refreshSave), and run from here they would destroy the button in
    // the middle of its own click.
    btn->onClick.addListener(this, [this, onClick] { mPending.push_back(onClick); });
    text(b, caption, 17, enabled ? kText : kDim, ui::TextAnchor::MiddleCenter);
    return b;
}

// ---- Life.

void LevelEditor::onStart() {
    editor::Session& s = editor::session();
    mCamera = world().findObjectOfType<EditorCamera>();
    // After a test drive the session is still open and is taken up as it was; this branch serves
    // an editor entered with a known assets folder but no open level.
    if (!s.open && !s.assetsDir.empty()) { // from the level map: the level chosen there
        std::string error;
        if (!editor::openLevel(s.assetsDir, Game_Controller::Instance()->selected_Level, error)) {
            s.notice = error;
            s.noticeIsError = true;
        }
    }
    if (s.open) {
        // Choices for the "sky", "deck" and "hint" fields, gathered once per editor scene;
        // fieldRow steps through them with its arrows.
        mSkies = assetNames(s.assetsDir, "SkyMaterial", "Sky");
        mDecks = assetNames(s.assetsDir, "Material", "TrackDeck");
        for (const std::string& k : strings::keys())
            if (k.rfind("hint.", 0) == 0) mHints.push_back(k);
    }
    buildUi();
    rebuildView();
    if (EditorCamera* cam = mCamera.get()) {
        // The camera is framed on the start just for a freshly opened level. Later returns to the
        // editor keep the place stored in the session, and apply() is called in both cases.
        if (!s.cameraPlaced) {
            const json& start = s.model.description()["start"];
            Vec3 at{0, 220, 0};
            if (const json* p = editor::findPath(start, "position"); p && p->is_array() && p->size() == 3)
                at = {(*p)[0].get<float>(), (*p)[1].get<float>(), (*p)[2].get<float>()};
            float heading = start.is_object() ? start.value("heading", 0.0f) : 0.0f;
            float h = heading * engine::kDegToRad;
            // Heading 0 points along +z and 90 along +x: sin and cos give (0, 0, 1) and (1, 0, 0).
            // The camera aims 40 m ahead of the start, so that the first stretch of track is in
            // view and not just the start itself.
            cam->frame(at + Vec3{std::sin(h), 0, std::cos(h)} * 40, heading, 60);
        }
        cam->apply();
    }
}

void LevelEditor::onDestroy() {
    // Drops a save still in progress. pollSave is what commits a gate's result, so nothing is
    // written for it.
    mGate.reset();
}

void LevelEditor::onUpdate() {
    std::vector<std::function<void()>> pending;
    // The queue is swapped out before it runs: an action that queues another one adds to the empty
    // mPending and is run in the next frame, without changing the vector being walked.
    pending.swap(mPending);
    for (auto& f : pending)
        f();
    handleKeys();
    for (const engine::input::Tap& tap : engine::input::global().taps())
        pick(tap.position);
    // Still ahead of the comparisons below, so that whatever the actions, keys, taps or a finished
    // save changed is drawn in this same frame.
    pollSave();
    editor::Session& s = editor::session();
    if (s.model.revision() != mViewRevision) rebuildView();
    // Notices, the camera mode, the kind to add and the fields' scroll position are not among the
    // compared values. Code that changes one of them has to set mDirty, or the panels keep showing
    // the old state.
    if (mDirty || s.model.revision() != mUiRevision || s.selected != mUiSelected ||
        s.firstRow != mUiFirstRow) {
        mDirty = false;
        mUiRevision = s.model.revision();
        // Has to be copied before refreshFields runs, which compares mUiSelected with mFieldsFor
        // to notice that another piece is shown.
        mUiSelected = s.selected;
        mUiFirstRow = s.firstRow;
        refreshList();
        refreshFields();
        refreshBars();
        placeMarker();
    }
}

void LevelEditor::buildUi() {
    GameObject* canvas = world().createObject("Editor Canvas", &gameObject());
    auto* c = canvas->addComponent<ui::Canvas>();
    c->sortingOrder = 10;
    mCanvas = canvas;
    mTop = engine::Ref<GameObject>(
        box(canvas, "Tool Bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, kBarHeight}, kPanel));
    mBottom = engine::Ref<GameObject>(
        box(canvas, "Status Bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, kBarHeight}, kPanel));
    // The height of -2 * 48 - 8 makes the side panels 104 lower than the canvas. Centred by the
    // pivot of 0.5, that leaves 52 at each end: the bar and a gap of 4.
    mList = engine::Ref<GameObject>(
        box(canvas, "Pieces", {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {kListWidth, -2 * kBarHeight - 8}, kPanel));
    mFields = engine::Ref<GameObject>(box(canvas, "Fields", {1, 0}, {1, 1}, {1, 0.5f}, {0, 0},
                                          {kFieldsWidth, -2 * kBarHeight - 8}, kPanel));
    mSaveBox = engine::Ref<GameObject>(box(canvas, "Save", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
                                           {660, 440}, Color{0.05f, 0.07f, 0.1f, 0.96f}));
    mSaveBox->setActive(false);
    // The panels are still empty here; the flag has the first onUpdate fill them.
    mDirty = true;
}

void LevelEditor::refreshBars() {
    editor::Session& s = editor::session();
    for (GameObject* bar : {mTop.get(), mBottom.get()})
        if (bar) clearChildren(bar);
    GameObject* top = mTop.get();
    GameObject* bottom = mBottom.get();
    // The bars are emptied and built again as a whole, so whether a button is enabled is decided
    // here and holds until the next refresh.
    if (!top || !bottom) return;
    const editor::LevelModel& m = s.model;
    float x = 8;
    // Lays buttons from left to right by moving the shared x: Undo at 8 with width 70 puts Redo at
    // 84. The lambda holds references to locals and is used within this call; the actions handed
    // to it capture `this`, as they run later.
    auto add = [&](GameObject* bar, const std::string& caption, float w, std::function<void()> f,
                   bool on = true) {
        button(bar, caption, {x, 8}, {w, kBarHeight - 16}, std::move(f), on);
        x += w + 6;
    };
    add(
        top, "Undo", 70, [this] { undo(); }, m.canUndo());
    add(
        top, "Redo", 70, [this] { redo(); }, m.canRedo());
    add(top, s.topDown ? "Camera: top" : "Camera: free", 130, [this] { toggleCamera(); });
    add(top, "Frame", 70, [this] { frameSelected(); });
    x += 12;
    add(
        top, "Drive", 80, [this] { drive(); }, s.open);
    add(
        top, "Autopilot", 100, [this] { autopilotDrive(); }, s.open);
    x += 12;
    add(
        top, "Save", 80, [this] { save(); }, s.open && !mGate);
    // Takes the room left over: it begins at x + 8 and is x + 16 narrower than the bar, which ends
    // it 8 before the right edge.
    GameObject* title = box(top, "Title", {0, 0}, {1, 1}, {0, 0}, {x + 8, 0}, {-(x + 16), 0}, kClear);
    std::string file = s.open ? std::filesystem::relative(s.levelFile, s.assetsDir).string() : "no level";
    text(title,
         fmt::format("Level {}  {}{}{}", s.level, file, s.isNew ? " (new)" : "", m.modified() ? "  *" : ""),
         20, kText, ui::TextAnchor::MiddleRight, true);

    x = 8;
    const auto& kinds = level::pieceKinds();
    add(bottom, "<", 34, [this] {
        // Adding the size less one steps back without going below zero in unsigned arithmetic:
        // with 5 kinds, 0 becomes (0 + 5 - 1) % 5 = 4.
        mAddKind = (mAddKind + level::pieceKinds().size() - 1) % level::pieceKinds().size();
        mDirty = true;
    });
    GameObject* kind = box(bottom, "Kind", {0, 0}, {0, 0}, {0, 0}, {x, 8}, {120, kBarHeight - 16}, kRow);
    text(kind, kinds[mAddKind % kinds.size()].kind, 17, kText, ui::TextAnchor::MiddleCenter);
    x += 126;
    add(bottom, ">", 34, [this] {
        mAddKind = (mAddKind + 1) % level::pieceKinds().size();
        mDirty = true;
    });
    add(
        bottom, "Add", 64, [this] { addPiece(); }, s.open);
    add(
        bottom, "Remove", 84, [this] { removePiece(); }, s.selected >= 0);
    add(
        bottom, "Up", 50, [this] { moveUp(); }, s.selected > 0);
    add(
        bottom, "Down", 64, [this] { moveDown(); }, s.selected >= 0 && s.selected + 1 < m.pieceCount());
    GameObject* status = box(bottom, "Status", {0, 0}, {1, 1}, {0, 0}, {x + 8, 0}, {-(x + 16), 0}, kClear);
    // A level that does not load shows its problem here in place of the last notice, until the
    // model has no problem any more.
    if (m.problem())
        text(status, m.problem()->message, 17, kError, ui::TextAnchor::MiddleLeft)->bestFit = true;
    else
        text(status, s.notice.empty() ? "The level loads" : s.notice, 17, s.noticeIsError ? kError : kGood,
             ui::TextAnchor::MiddleLeft);
}

void LevelEditor::refreshList() {
    GameObject* list = mList.get();
    if (!list) return;
    clearChildren(list);
    editor::Session& s = editor::session();
    const editor::LevelModel& m = s.model;
    // -1 stands for the level's own settings and 0 upwards for pieces, so -2 matches no row when
    // there is no problem.
    int problem = m.problem() ? m.problem()->piece : -2;
    GameObject* head = box(list, "Header", {0, 0}, {1, 0}, {0, 0}, {8, 8}, {-16, 30}, kClear);
    text(head, fmt::format("{} pieces", m.pieceCount()), 18, kDim, ui::TextAnchor::MiddleLeft);
    button(list, "^", {kListWidth - 84, 8}, {34, 28},
           [] { editor::session().firstRow = std::max(0, editor::session().firstRow - kListRows / 2); });
    button(list, "v", {kListWidth - 44, 8}, {34, 28}, [] {
        editor::Session& se = editor::session();
        // Half a page is 9 rows. With 30 pieces the furthest first row is 30 - 19 + 1 = 12, which
        // shows pieces 12 to 29 and one free line after the last; a track shorter than the page
        // stays at 0.
        se.firstRow =
            std::clamp(se.firstRow + kListRows / 2, 0, std::max(0, se.model.pieceCount() - kListRows + 1));
    });
    float y = 44;
    auto row = [&](int index, const std::string& caption) {
        bool selected = index == s.selected;
        bool bad = index == problem;
        GameObject* r = box(list, "Row", {0, 0}, {1, 0}, {0, 0}, {8, y}, {-16, kRowHeight - 3},
                            selected ? kRowSelected : kRow);
        auto* b = r->addComponent<ui::Button>();
        // Queued like a button's action, because selecting a piece has the list rebuilt and this
        // row destroyed. The index is captured by value, as the loop variable is gone by then.
        b->onClick.addListener(this, [this, index] { mPending.push_back([this, index] { select(index); }); });
        text(r, caption, 16, bad ? kError : kText, ui::TextAnchor::MiddleLeft, selected);
        y += kRowHeight;
    };
    row(-1, std::string(problem == -1 ? "! " : "") + "Level settings");
    // firstRow can lie beyond the end after pieces were removed; the loop then draws no piece
    // rows.
    int last = std::min(m.pieceCount(), s.firstRow + kListRows);
    for (int i = s.firstRow; i < last; ++i)
        row(i, fmt::format("{}{:>3}  {}", i == problem ? "! " : "", i, m.label(i)));
}

void LevelEditor::refreshFields() {
    GameObject* panel = mFields.get();
    if (!panel) return;
    clearChildren(panel);
    editor::Session& s = editor::session();
    const editor::LevelModel& m = s.model;
    if (!s.open) {
        text(box(panel, "None", {0, 0}, {1, 0}, {0, 0}, {0, 8}, {0, 60}, kClear),
             "No level is open: start with --edit N", 18, kDim);
        return;
    }
    // Null for a piece of unknown kind. Such a piece still gets its title and problem text, and
    // the method returns before the fields.
    const level::ObjectRules* rules = s.selected >= 0 ? m.kindOf(s.selected) : &level::levelRules();
    const json& object = s.selected >= 0 ? m.piece(s.selected) : m.description();
    std::string title = s.selected >= 0
                            ? fmt::format("Piece {}: {}", s.selected, rules ? rules->kind : "unknown")
                            : "Level settings";
    text(box(panel, "Title", {0, 0}, {1, 0}, {0, 0}, {0, 6}, {0, 32}, kClear), title, 21, kText,
         ui::TextAnchor::MiddleLeft, true);
    float y = 42;
    // showRow counts in these two while the fields are laid out, so they have to be zero at the
    // start of a pass.
    mFieldRow = 0;
    mFieldsHidden = 0;
    if (mUiSelected != mFieldsFor) { // another piece: its fields from the top
        mFieldsFor = mUiSelected;
        mFieldsFirst = 0;
    }
    if (m.problem() && m.problem()->piece == s.selected) {
        GameObject* err = box(panel, "Problem", {0, 0}, {1, 0}, {0, 0}, {8, y}, {-16, 58},
                              Color{0.35f, 0.08f, 0.08f, 0.9f});
        ui::Text* t = text(err, m.problem()->message, 15, kError, ui::TextAnchor::MiddleLeft);
        t->wrap = true;
        t->bestFit = true;
        y += 64;
    }
    if (!rules) return;
    for (const FieldRule& f : rules->fields) {
        std::string key = f.key;
        if (f.type == FieldType::List && !f.object) continue; // the track itself, the star shares
        if (f.type == FieldType::Object && f.object) {
            // Nested fields are flattened into rows with a dotted path, which findPath reads and
            // changeField writes. The start's position becomes three rows, "start x", "start y"
            // and "start z", with the paths start.position.0 to start.position.2.
            for (const FieldRule& g : f.object->fields) {
                if (g.type == FieldType::Vec3) {
                    FieldRule coordinate = g; // each of x, y and z: a number in the range
                    coordinate.type = FieldType::Number;
                    coordinate.unit = "m";
                    for (int k = 0; k < 3; ++k) {
                        std::string path = fmt::format("{}.{}.{}", key, g.key, k);
                        y = fieldRow(y, path, fmt::format("{} {}", key, "xyz"[k]), coordinate,
                                     editor::findPath(object, path));
                    }
                    continue;
                }
                std::string path = key + "." + g.key;
                y = fieldRow(y, path, key + " " + g.key, g, editor::findPath(object, path));
            }
            continue;
        }
        if (f.type == FieldType::List) { // a ramp's arcs
            const json* arcs = editor::findPath(object, key);
            // An absent list counts as no arcs: no arc rows, but "+ arc" is still offered. Paths
            // count arcs from 0 and labels from 1, so the second arc is "arc 2" with index 1 in
            // its path.
            size_t n = arcs && arcs->is_array() ? arcs->size() : 0;
            for (size_t a = 0; a < n; ++a)
                for (const FieldRule& g : f.object->fields) {
                    std::string path = fmt::format("{}.{}.{}", key, a, g.key);
                    y = fieldRow(y, path, fmt::format("arc {} {}", a + 1, g.key), g,
                                 editor::findPath(object, path));
                }
            int piece = s.selected;
            // The two buttons count as one row of their own, so they scroll and drop out like the
            // fields do.
            if (showRow(y)) {
                button(
                    panel, "+ arc", {12, y + 4}, {90, 28}, [piece] { editor::session().model.addArc(piece); },
                    n < level::kMaxArcs);
                // Takes the last arc off, and is disabled at one arc so that a ramp keeps at least
                // that one.
                button(
                    panel, "- arc", {108, y + 4}, {90, 28},
                    [piece, n] { editor::session().model.removeArc(piece, int(n) - 1); }, n > 1);
                y += 38;
            }
            continue;
        }
        y = fieldRow(y, key, key, f, editor::findPath(object, key));
    }
    // Has to come after the fields, since mFieldsHidden is known only when they have been laid
    // out. A press moves by four rows and sets mDirty, because the scroll position is not compared
    // in onUpdate.
    if (mFieldsFirst > 0 || mFieldsHidden > 0) { // more fields than room: scroll them
        button(
            panel, "^", {kFieldsWidth - 84, 8}, {34, 28},
            [this] {
                mFieldsFirst = std::max(0, mFieldsFirst - 4);
                mDirty = true;
            },
            mFieldsFirst > 0);
        button(
            panel, "v", {kFieldsWidth - 44, 8}, {34, 28},
            [this] {
                mFieldsFirst += 4;
                mDirty = true;
            },
            mFieldsHidden > 0);
    }
}

bool LevelEditor::showRow(float y) {
    // Rows above the scroll position, and those that would run past the panel's foot, are left
    // out. The panel's height in canvas units, from the last layout (720 less the bars before).
    float height = 720 - 2 * kBarHeight - 8;
    // The layout's rectangle is in screen pixels and is divided by the canvas scale: 924 pixels at
    // a scale of 1.5 are 616 units. The lower bound on the scale keeps the division away from
    // zero.
    ui::UiSystem* uiSystem = ui::UiSystem::current();
    GameObject* canvas = mCanvas.get();
    GameObject* panel = mFields.get();
    ui::Rect r;
    if (uiSystem && canvas && panel && uiSystem->rectOf(*panel, r))
        if (auto* c = canvas->getComponent<ui::Canvas>())
            height =
                r.height / std::max(1e-3f, c->scaleFactor(uiSystem->screenWidth(), uiSystem->screenHeight()));
    // Counts the row whether it is shown or not, so this has to be called exactly once for a row.
    // A second call would shift the scroll position by one.
    int index = mFieldRow++;
    if (index < mFieldsFirst) return false;
    // In a panel of 616 units a row has to end by 612. Starting at 42, fourteen rows fit, the last
    // at 562; the next would end at 642 and is counted as hidden.
    if (y + kFieldRowHeight > height - 4) {
        ++mFieldsHidden;
        return false;
    }
    return true;
}

// Draws one field and gives back the y for the next. A row left out returns y unchanged, so the
// first visible field moves up to the top. `value` is null when the document lacks the field.
float LevelEditor::fieldRow(float y, const std::string& path, const std::string& label, const FieldRule& f,
                            const json* value) {
    if (!showRow(y)) return y;
    GameObject* panel = mFields.get();
    editor::Session& s = editor::session();
    GameObject* row = box(panel, "Field", {0, 0}, {1, 0}, {0, 0}, {8, y}, {-16, kFieldRowHeight - 4}, kRow);
    GameObject* name = box(row, "Name", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {130, 22}, kClear);
    text(name, label, 16, kText);
    GameObject* val = box(row, "Value", {0, 0}, {0, 0}, {0, 0}, {130, 0}, {96, 22}, kClear);
    GameObject* note = box(row, "Range", {0, 0}, {1, 0}, {0, 0}, {0, 20}, {-8, 16}, kClear);
    auto controls = [&](float x) { return Vec2{x, 4}; };
    std::string range;
    // A null in the document counts as absent, the same as no entry at all.
    bool present = value && !value->is_null();
    switch (f.type) {
    case FieldType::Number:
    case FieldType::Integer: {
        range = fmt::format("{} to {}{}{}", shown(f.range.lo), shown(f.range.hi), *f.unit ? " " : "", f.unit);
        if (f.bound == level::Bound::OnDeck) range += ", on the deck";
        if (f.bound == level::Bound::Beside) range += ", beside the deck";
        // A value in the document is shown as it is, a non-number as raw JSON. An absent one shows
        // its fallback in brackets, "-" if the field is required, and "auto" otherwise.
        std::string v = present      ? (value->is_number() ? shown(value->get<double>()) : value->dump())
                        : f.fallback ? "(" + shown(*f.fallback) + ")"
                        : f.required ? "-"
                                     : "auto";
        text(val, v, 17, present ? kText : kDim, ui::TextAnchor::MiddleRight, present);
        if (s.selected < 0 && path == "level") { // its place in the catalogue: not the editor's to change
            text(note, "the level's place in the catalogue", 12, kDim);
            return y + kFieldRowHeight;
        }
        // Where the buttons count from. With neither a value nor a fallback it is the level's
        // cruise held to the range: a cruise of 95 in a field of 0 to 80 starts from 80.
        double current =
            present && value->is_number() ? value->get<double>()
            : f.fallback                  ? *f.fallback
                         : std::clamp(s.model.description().value("cruise", 95.0), f.range.lo, f.range.hi);
        // A whole number moves by at least 1; a step of 0.5 or 0.1 could be rounded away below and
        // leave the button without effect.
        double step = f.type == FieldType::Integer ? std::max(1.0, stepFor(f.range)) : stepFor(f.range);
        // Works from the value captured when the row was drawn. Shift is read when the queued
        // action runs and makes the step ten times as large: from 95 with a step of 5, "+" gives
        // 100 and Shift with "+" 145, both then held to the range.
        auto nudge = [this, path, f, current, step](double sign) {
            const engine::input::InputState& in = engine::input::global();
            bool shift =
                in.keyHeld(engine::input::Key::LeftShift) || in.keyHeld(engine::input::Key::RightShift);
            double v = std::clamp(current + sign * step * (shift ? 10 : 1), f.range.lo, f.range.hi);
            // Rounding to three decimals keeps repeated steps of 0.1 from gathering binary
            // fractions. A whole result is written as an integer, 12 rather than 12.0.
            v = f.type == FieldType::Integer ? std::round(v) : std::round(v * 1000) / 1000;
            changeField(path, v == std::floor(v) && std::fabs(v) < 1e9 ? json(int64_t(v)) : json(v));
        };
        button(row, "-", controls(232), {32, 26}, [nudge] { nudge(-1); });
        button(row, "+", controls(268), {32, 26}, [nudge] { nudge(1); });
        // Offered for an optional field that has a value; null is what this row reads as absent.
        if (present && !f.required)
            button(row, "x", controls(304), {32, 26}, [this, path] { changeField(path, nullptr); });
        break;
    }
    case FieldType::Flag:
        // A required flag has no switch, since it could not be turned off. An optional one is
        // written as true or null, not as false.
        if (f.required) {
            text(val, "yes", 17, kText, ui::TextAnchor::MiddleRight);
        } else {
            bool on = present && value->is_boolean() && value->get<bool>();
            button(row, on ? "on" : "off", controls(232), {68, 26},
                   [this, path, on] { changeField(path, on ? json(nullptr) : json(true)); });
        }
        break;
    case FieldType::Choice:
    case FieldType::Text: {
        std::vector<std::string> choices = f.type == FieldType::Choice ? split(f.choices)
                                           : path == "sky"             ? mSkies
                                           : path == "deck"            ? mDecks
                                           : path == "hint"            ? mHints
                                                                       : std::vector<std::string>{};
        std::string v = present && value->is_string() ? value->get<std::string>()
                        : present                     ? value->dump()
                                                      : "";
        GameObject* wide = box(row, "Choice", {0, 0}, {0, 0}, {0, 0}, {130, 0}, {130, 22}, kClear);
        text(wide, v.empty() ? "(none)" : v, 16, present ? kText : kDim, ui::TextAnchor::MiddleLeft);
        if (!choices.empty()) {
            // With A, B, C and B current, the arrows lead to A and C; at the ends they wrap round.
            // A value outside the list, or none, gives the last entry for "<" and the first for
            // ">".
            auto at = std::find(choices.begin(), choices.end(), v);
            size_t i = at == choices.end() ? 0 : size_t(at - choices.begin());
            size_t n = choices.size();
            std::string prev = choices[(i + n - 1) % n],
                        next = choices[at == choices.end() ? 0 : (i + 1) % n];
            button(row, "<", controls(268), {32, 26}, [this, path, prev] { changeField(path, prev); });
            button(row, ">", controls(304), {32, 26}, [this, path, next] { changeField(path, next); });
            range = fmt::format("{} choices", n);
        } else {
            range = "text";
        }
        break;
    }
    default:
        break;
    }
    if (!f.required && f.type != FieldType::Flag) range += range.empty() ? "optional" : ", optional";
    text(note, range, 12, kDim);
    return y + kFieldRowHeight;
}

void LevelEditor::changeField(const std::string& path, const json& value) {
    // Both setters take the same dotted paths. No redraw is asked for here: onUpdate picks the
    // change up from the model's revision.
    editor::Session& s = editor::session();
    if (s.selected >= 0)
        s.model.set(s.selected, path, value);
    else
        s.model.setLevel(path, value);
}

// ---- The 3D view.

void LevelEditor::rebuildView() {
    editor::Session& s = editor::session();
    // Noted before the attempts below, so that a level that does not build is tried once per
    // revision and not in each frame.
    mViewRevision = s.model.revision();
    if (!s.open || !s.buildNodes) return;
    json node;
    std::string error;
    try {
        if (!level::build(s.model.description(), node, error)) return; // the last good view stays
    } catch (const std::exception&) {
        return;
    }
    std::map<std::string, json> prefabs;
    json view = viewNode(node, s.assetsDir, prefabs, 0);
    // The fixed name is how the new object is found after the build, whatever the level's root
    // node was called. The old view is destroyed first, so that two of that name are not built
    // side by side.
    view["name"] = "Level View";
    view["active"] = true;
    if (GameObject* old = mView.get()) world().destroy(old);
    if (!s.buildNodes(json::array({view}), nullptr, error)) {
        engine::log::error("level editor: the view does not build: {}", error);
        return;
    }
    mView = world().find("Level View");
    std::string sky = s.model.description().value("sky", "SkyMorning");
    if (auto* material = world().assets().find<engine::SkyMaterial>(sky))
        engine::RenderSettings::setSkybox(world(), material);
    // The edit may have moved the selected piece or changed its problem state, and the marker
    // shows both.
    placeMarker();
}

std::vector<LevelEditor::Place> LevelEditor::places() const {
    const editor::Session& s = editor::session();
    std::vector<level::PieceStart> starts;
    std::string error;
    // The error is not looked at: the starts found before a bad piece are still returned, so those
    // pieces can be picked and marked. The result can therefore be shorter than the track.
    level::pieceStarts(s.model.description(), starts, error);
    std::vector<Place> out;
    for (size_t i = 0; i < starts.size(); ++i) {
        const level::PieceStart& p = starts[i];
        Vec3 at{p.position[0], p.position[1], p.position[2]};
        const json& piece = s.model.piece(int(i));
        const level::ObjectRules* kind = level::kindOf(piece);
        // A piece outside the "track" family stands at a distance along and beside the deck
        // instead of at its start. With heading 0, an "at" of 20 and an "offset" of 3 move it 20
        // along z and 3 along x; an absent or non-numeric value counts as 0.
        if (kind && std::string_view(kind->family) != "track") {
            float h = p.heading * engine::kDegToRad;
            Vec3 ahead{std::sin(h), 0, std::cos(h)}, right{std::cos(h), 0, -std::sin(h)};
            auto number = [&](const char* key) {
                return piece.contains(key) && piece[key].is_number() ? piece[key].get<float>() : 0.0f;
            };
            at = at + ahead * number("at") + right * number("offset");
        }
        out.push_back({at, p.heading});
    }
    return out;
}

void LevelEditor::pick(Vec2 pixel) {
    editor::Session& s = editor::session();
    ui::UiSystem* uiSystem = ui::UiSystem::current();
    EditorCamera* cam = mCamera.get();
    // A tap on a panel belongs to the interface and must not select a piece behind it.
    if (!s.open || !uiSystem || !cam || uiSystem->hitTest(pixel)) return;
    const engine::Transform& t = cam->transform();
    // A view for the projection is made from the camera's position and direction. The 60 degrees
    // hold just until the camera component's own field of view replaces them.
    engine::render::Camera view =
        engine::render::Camera::lookAt(t.position(), t.position() + t.forward(), 60);
    if (auto* c = cam->gameObject().getComponent<engine::Camera>()) view.fovY = c->fieldOfView;
    std::vector<Place> all = places();
    // Within 40 pixels of the tap, nearest first; several at one spot take turns.
    std::vector<std::pair<float, int>> near;
    for (size_t i = 0; i < all.size(); ++i) {
        auto p =
            engine::render::worldToScreen(view, all[i].at, uiSystem->screenWidth(), uiSystem->screenHeight());
        // No screen position for this point, so it cannot have been tapped.
        if (!p) continue;
        float d = (Vec2{p->x, p->y} - pixel).length();
        // Distances are grouped in steps of 8 pixels: 3 pixels round to 0 and 5 to 1. Pieces at
        // nearly the same spot then tie, and the sort puts the lower index first.
        if (d < 40) near.push_back({std::round(d / 8), int(i)});
    }
    if (near.empty()) return;
    std::sort(near.begin(), near.end());
    int choice = near.front().second;
    // With pieces 4 and 7 both in the nearest group and nothing else near, the first tap selects
    // 4, the next one 7 and the one after 4 again, as the index wraps round.
    for (size_t i = 0; i < near.size(); ++i)
        if (near[i].second == s.selected && near[i].first == near.front().first)
            choice = near[(i + 1) % near.size()].second;
    select(choice);
}

void LevelEditor::placeMarker() {
    editor::Session& s = editor::session();
    if (GameObject* old = mMarker.get()) world().destroy(old);
    // Cleared at once, so that the returns below leave no reference to the destroyed marker.
    mMarker = {};
    if (!s.open || s.selected < 0 || !s.buildNodes) return;
    std::vector<Place> all = places();
    // A piece after the point where the track could be followed has no known place and gets no
    // marker.
    if (size_t(s.selected) >= all.size()) return;
    const Place& at = all[size_t(s.selected)];
    bool bad = s.model.problem() && s.model.problem()->piece == s.selected;
    std::string colour = bad ? "#FF5A4E" : "#FFD23F";
    // The post is 18 high with its middle at 9, so it stands on the piece's spot; the cone above
    // is turned over to point down at it. The line lies 14 wide across the heading, just above the
    // deck.
    json marker = {
        {"name", "Piece Marker"},
        {"position", {at.at.x, at.at.y, at.at.z}},
        {"rotation", {0, at.heading, 0}},
        {"children", json::array({json{{"name", "Post"},
                                       {"position", {0, 9, 0}},
                                       {"components", json::array({json{{"type", "MeshRenderer"},
                                                                        {"mesh", "cylinder"},
                                                                        {"meshSize", {0.5, 18, 0.5}},
                                                                        {"color", colour}}})}},
                                  json{{"name", "Head"},
                                       {"position", {0, 19, 0}},
                                       {"rotation", {180, 0, 0}},
                                       {"components", json::array({json{{"type", "MeshRenderer"},
                                                                        {"mesh", "cone"},
                                                                        {"meshSize", {2.4, 3, 2.4}},
                                                                        {"color", colour}}})}},
                                  json{{"name", "Line"},
                                       {"position", {0, 0.08, 0}},
                                       {"components", json::array({json{{"type", "MeshRenderer"},
                                                                        {"mesh", "box"},
                                                                        {"meshSize", {14, 0.1, 0.6}},
                                                                        {"color", colour},
                                                                        {"castShadows", false}}})}}})}};
    std::string why;
    if (!s.buildNodes(json::array({marker}), nullptr, why)) {
        engine::log::error("level editor: the piece marker does not build: {}", why);
        return;
    }
    mMarker = world().find("Piece Marker");
}

void LevelEditor::frameSelected() {
    editor::Session& s = editor::session();
    EditorCamera* cam = mCamera.get();
    if (!cam) return;
    std::vector<level::PieceStart> starts;
    std::string error;
    level::pieceStarts(s.model.description(), starts, error);
    if (starts.empty()) return;
    if (s.topDown) {
        // The corners start the wrong way round, so the first point sets both of them. There is at
        // least one, as an empty list has returned above.
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        auto grow = [&](Vec3 v) {
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        };
        for (const level::PieceStart& p : starts)
            grow({p.position[0], p.position[1], p.position[2]});
        // The racing line reaches the end of the last piece too (when the level loads).
        json node;
        if (std::string e; level::build(s.model.description(), node, e))
            for (const json& c : node["components"])
                if (c.value("type", "") == "AutopilotRoute")
                    for (const json& p : c["points"])
                        grow({p[0].get<float>(), p[1].get<float>(), p[2].get<float>()});
        cam->frameFromAbove(lo, hi);
        return;
    }
    // With nothing selected, -1 becomes 0 and the first piece is framed. A piece beyond the starts
    // that could be worked out gives the last known one.
    const level::PieceStart& at = starts[size_t(std::clamp(s.selected, 0, int(starts.size()) - 1))];
    cam->frame({at.position[0], at.position[1], at.position[2]}, at.heading, 40);
}

// ---- Actions.

void LevelEditor::select(int piece) {
    editor::Session& s = editor::session();
    // -1 selects the level's settings, and on an empty track it is the single value left. Callers
    // rely on this clamp and pass indices that may be out of range, as the arrow keys do at both
    // ends.
    s.selected = std::clamp(piece, -1, s.model.pieceCount() - 1);
    if (s.selected >= 0 && s.selected < s.firstRow) s.firstRow = s.selected;
    // Scrolls just far enough: selecting piece 25 from the top gives a first row of 25 - 19 + 1 =
    // 7, which puts it on the last of the 19 lines.
    if (s.selected >= s.firstRow + kListRows) s.firstRow = s.selected - kListRows + 1;
}

void LevelEditor::addPiece() {
    editor::Session& s = editor::session();
    const auto& kinds = level::pieceKinds();
    // After the selected piece, or at the end when the level's settings are selected. Selecting
    // the new piece means that further presses of Add build on in order.
    int at = s.selected >= 0 ? s.selected + 1 : s.model.pieceCount();
    if (s.model.add(at, kinds[mAddKind % kinds.size()].kind)) select(at);
}

void LevelEditor::removePiece() {
    editor::Session& s = editor::session();
    // The index stays, so the piece that followed is selected next. Removing the last piece
    // selects the new last one, and removing the only one leads to -1.
    if (s.model.remove(s.selected)) select(std::min(s.selected, s.model.pieceCount() - 1));
}

void LevelEditor::moveUp() {
    editor::Session& s = editor::session();
    // The selection follows the piece to its new index, so repeated presses carry the same piece
    // on; a refused move leaves it alone.
    if (s.model.move(s.selected, s.selected - 1)) select(s.selected - 1);
}

void LevelEditor::moveDown() {
    editor::Session& s = editor::session();
    if (s.model.move(s.selected, s.selected + 1)) select(s.selected + 1);
}

void LevelEditor::undo() {
    editor::Session& s = editor::session();
    s.model.undo();
    // The number of pieces may have changed, so the old selection is clamped to the track again.
    select(s.selected);
}

void LevelEditor::redo() {
    editor::Session& s = editor::session();
    s.model.redo();
    select(s.selected);
}

void LevelEditor::toggleCamera() {
    editor::Session& s = editor::session();
    s.topDown = !s.topDown;
    // The two modes look from different places, so the view is framed anew for the mode just set.
    frameSelected();
    mDirty = true;
}

void LevelEditor::drive() {
    std::string error;
    editor::Session& s = editor::session();
    // Drives from the selected piece; with the settings selected, -1 becomes 0 and the whole level
    // is driven. On failure the editor stays and the message goes to the status bar.
    if (!editor::startTestDrive(world(), std::max(0, s.selected), false, error)) {
        s.noticeIsError = true;
        s.notice = error;
        mDirty = true;
    }
}

void LevelEditor::autopilotDrive() {
    std::string error;
    editor::Session& s = editor::session();
    // The same start as drive(), with the autopilot flag set.
    if (!editor::startTestDrive(world(), std::max(0, s.selected), true, error)) {
        s.noticeIsError = true;
        s.notice = error;
        mDirty = true;
    }
}

void LevelEditor::handleKeys() {
    using engine::input::Key;
    const engine::input::InputState& in = engine::input::global();
    bool ctrl = in.keyHeld(Key::LeftCtrl) || in.keyHeld(Key::RightCtrl);
    editor::Session& s = editor::session();
    // The order of the tests matters: Ctrl with Return is asked for before Return alone, which
    // would otherwise start the drive by hand.
    for (Key k : in.keysWentDown()) {
        if (ctrl && k == Key::Z)
            undo();
        else if (ctrl && k == Key::Y)
            redo();
        else if (ctrl && k == Key::S)
            save();
        else if (ctrl && (k == Key::Return || k == Key::KeypadEnter))
            autopilotDrive();
        else if (k == Key::Return || k == Key::KeypadEnter)
            drive();
        else if (k == Key::Up)
            select(s.selected - 1);
        else if (k == Key::Down)
            select(s.selected + 1);
        else if (k == Key::T && !ctrl)
            toggleCamera();
        else if (k == Key::F && !ctrl)
            frameSelected();
        else if (k == Key::Escape && mShowSave && !mGate) {
            // Reached just when no gate is running, which matches the Close button: the box stays
            // open as long as the autopilot plays.
            mShowSave = false;
            refreshSave();
        }
    }
}

// ---- Saving.

void LevelEditor::save() {
    editor::Session& s = editor::session();
    if (!s.open || mGate) return;
    // A copy, so that what the gate plays and what is written afterwards are the same document
    // even if the level is edited in between.
    mSaving = s.model.description();
    mSaved.reset();
    mShowSave = true;
    if (s.model.problem()) {
        // A level that does not load is never played: it is kept as a draft at once.
        mSaved = editor::commitSave(mSaving, s.levelFile, {}, s.model.problem()->message);
        s.noticeIsError = true;
        s.notice = fmt::format("Not saved: the level does not load; kept as {}",
                               mSaved->written.filename().string());
        mDirty = true;
        refreshSave();
        return;
    }
    editor::GateOptions options;
    // At least one mission, so that a catalogue that gives none still has the level played.
    options.missions = std::max(1, levels::catalogue().missions);
    mGate = std::make_unique<editor::Gate>(mSaving, options);
    // Has the tool bar redrawn, where Save is disabled as long as mGate is set.
    mDirty = true;
    refreshSave();
}

void LevelEditor::pollSave() {
    if (!mGate) return;
    // The number of finished runs before polling. The save box is built anew just when it has
    // changed, not in each frame of a long gate.
    int before = mGate->report().done();
    bool done = mGate->poll();
    if (!done) {
        if (mGate->report().done() != before) refreshSave();
        return;
    }
    editor::Session& s = editor::session();
    // Report and error are handed over before the gate is dropped in the next line; from then on
    // refreshSave reads the report kept in mSaved.
    mSaved = editor::commitSave(mSaving, s.levelFile, mGate->report(), mGate->error());
    mGate.reset();
    if (mSaved->saved) {
        std::string error;
        // If the catalogue cannot be extended, isNew stays set and the next successful save tries
        // again. Otherwise the catalogue is loaded anew, so that the program knows the added
        // level.
        if (s.isNew && !editor::addToCatalogue(s.assetsDir, s.level, error)) {
            s.noticeIsError = true;
            s.notice = "Saved, but not added to the catalogue: " + error;
        } else {
            if (s.isNew) levels::load(s.assetsDir, error);
            s.isNew = false;
            s.noticeIsError = false;
            s.notice = fmt::format("Saved {}", mSaved->written.filename().string());
        }
        s.model.markSaved();
    } else {
        // The notice gives the commit's own error if there is one, else the gate's summary of the
        // runs.
        s.noticeIsError = true;
        s.notice = fmt::format("Not saved: {}; kept as {}",
                               mSaved->error.empty() ? mSaved->report.summary() : mSaved->error,
                               mSaved->written.filename().string());
    }
    mDirty = true;
    refreshSave();
}

void LevelEditor::refreshSave() {
    GameObject* panel = mSaveBox.get();
    if (!panel) return;
    panel->setActive(mShowSave);
    clearChildren(panel);
    if (!mShowSave) return;
    // The running gate comes first, then the last result, then an empty report. The last choice is
    // a temporary, so the expression yields an object of its own, which the const reference keeps
    // alive to the end of the method; the pointers gathered in byCar below depend on that.
    const editor::GateReport& report = mGate    ? mGate->report()
                                       : mSaved ? mSaved->report
                                                : editor::GateReport{};
    editor::Session& s = editor::session();
    text(box(panel, "Title", {0, 0}, {1, 0}, {0, 0}, {16, 12}, {-32, 32}, kClear),
         fmt::format("Save level {}: every car, every mission, {:g} % of the countdown left", s.level,
                     editor::kMinShareLeft * 100),
         19, kText, ui::TextAnchor::MiddleLeft, true);
    // The progress bar.
    int total = std::max(1, int(report.runs.size())), done = report.done();
    GameObject* bar = box(panel, "Progress", {0, 0}, {1, 0}, {0, 0}, {16, 52}, {-32, 18}, kRow);
    // 628 is the bar's full width, the box's 660 less the margins of 32: 9 of 36 runs fill 157.
    // `total` is at least 1, so an empty report divides by one. The bar turns red with the first
    // failed run.
    GameObject* fill = box(bar, "Fill", {0, 0}, {0, 1}, {0, 0}, {0, 0},
                           {628.0f * float(done) / float(total), 0}, report.failures() ? kError : kGood);
    (void)fill;
    text(box(panel, "Count", {0, 0}, {1, 0}, {0, 0}, {16, 72}, {-32, 22}, kClear),
         report.runs.empty() ? "" : fmt::format("{} of {} runs", done, int(report.runs.size())), 14, kDim);
    // One line per car: its three missions.
    float y = 100;
    // Groups the runs by car and, being a map, lists the cars in rising order; within a car the
    // runs keep the report's order.
    std::map<int, std::vector<const editor::GateRun*>> byCar;
    for (const editor::GateRun& r : report.runs)
        byCar[r.car].push_back(&r);
    for (auto& [car, runs] : byCar) {
        GameObject* row = box(panel, "Car", {0, 0}, {1, 0}, {0, 0}, {16, y}, {-32, 34}, kRow);
        text(box(row, "Name", {0, 0}, {0, 1}, {0, 0}, {0, 0}, {70, 0}, kClear), fmt::format("Car {}", car),
             16, kText, ui::TextAnchor::MiddleLeft, true);
        float x = 70;
        for (const editor::GateRun* r : runs) {
            // The order of the cases carries the meaning: a run that was won but did not pass
            // comes after the passed ones and shows its share of time without "won", in red. With
            // 18 of 60 seconds left it reads 30 %. The lower bound of 1 keeps a countdown of zero
            // from dividing.
            std::string what =
                !r->finished ? "..."
                : r->passed()
                    ? fmt::format("won, {:.0f} % left", 100.0 * r->left / std::max(1.0f, r->countdown))
                : r->won ? fmt::format("{:.0f} % left", 100.0 * r->left / std::max(1.0f, r->countdown))
                : r->countdown > 0 ? fmt::format("lost at track[{}]", r->piece)
                                   : "no result";
            GameObject* cell = box(row, "Run", {0, 0}, {0, 1}, {0, 0}, {x, 0}, {186, 0}, kClear);
            text(cell,
                 fmt::format("{}: {}",
                             r->mission <= 3 ? kMissionNames[r->mission - 1]
                                             : std::to_string(r->mission).c_str(),
                             what),
                 14,
                 !r->finished  ? kDim
                 : r->passed() ? kGood
                               : kError);
            // The name takes 70 and three cells of 186 take 558, together the row's 628. A fourth
            // mission would run past the edge.
            x += 186;
        }
        y += 38;
    }
    // After the gate the verdict repeats the session's notice, which save and pollSave therefore
    // have to set before they call this method.
    std::string verdict = mGate ? "The autopilot is playing..." : mSaved ? s.notice : "";
    ui::Text* v =
        text(box(panel, "Verdict", {0, 0}, {1, 0}, {0, 0}, {16, y + 4}, {-32, 40}, kClear), verdict, 16,
             mSaved && mSaved->saved ? kGood
             : mGate                 ? kText
                                     : kError);
    v->wrap = true;
    // Anchored to the box's lower right corner: 100 wide at -116 leaves 16 to the right, and 34
    // high at -48 leaves 14 below.
    if (!mGate)
        button(panel, "Close", {-116, -48}, {100, 34},
               [this] {
                   mShowSave = false;
                   refreshSave();
               },
               true, {1, 1});
}
