/*
 * Holds one level description as a JSON document and turns each edit into a whole new document. An
 * edit copies mDoc, alters the copy and hands it to change(), which files the old document for
 * undo, raises the revision and runs check(). Undo and redo shift whole documents between two
 * stacks and check again. check() has the level builder try the document and keeps its complaint
 * as the current problem; an edit that makes the level invalid still stands. load() must succeed
 * first, since piece() and the piece edits rely on a "track" list.
 */
#include "editor/LevelModel.h"

#include "track/LevelBuilder.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace editor {

namespace {

// Edits kept for undo; older ones are forgotten.
constexpr size_t kHistory = 500;

// Splits "arcs.1.apex" into its steps.
std::vector<std::string> steps(std::string_view path) {
    std::vector<std::string> out;
    // For "arcs.1.apex" `from` goes 0, 5, 7, 12 and stops past the length of 11. An empty path
    // still gives one empty step, and "a." gives "a" and an empty step.
    size_t from = 0;
    while (from <= path.size()) {
        size_t dot = std::min(path.find('.', from), path.size());
        out.emplace_back(path.substr(from, dot - from));
        from = dot + 1;
    }
    return out;
}

// The whole text must be digits: "1" passes, while "", "-1", "1a" and a number too large for
// size_t fail. `out` counts only when this returns true, since "1a" has already written 1 to it.
bool asIndex(const std::string& s, size_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// The value at `path` inside `object`; with `create`, a missing last step is made (its parent
// must exist).
Json* walk(Json& object, std::string_view path, bool create) {
    Json* at = &object;
    std::vector<std::string> parts = steps(path);
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& s = parts[i];
        size_t index = 0;
        if (at->is_array()) {
            // List elements are not created, even with `create`: in a ramp with two arcs,
            // "arcs.2.apex" gives null.
            if (!asIndex(s, index) || index >= at->size()) return nullptr;
            at = &(*at)[index];
        } else if (at->is_object()) {
            if (!at->contains(s)) {
                // Only the last step is made: a field not yet given.
                if (!create || i + 1 < parts.size()) return nullptr;
                (*at)[s] = Json();
            }
            at = &(*at)[s];
        } else {
            return nullptr;
        }
    }
    return at;
}

std::string number(const Json& v) {
    if (!v.is_number()) return v.is_string() ? v.get<std::string>() : v.dump();
    return fmt::format("{:g}", v.get<double>());
}

} // namespace

// Casting const away holds only because `create` is false: walk() then inserts nothing, and uses
// the non-const operator[] only on keys it has found.
const Json* findPath(const Json& object, std::string_view path) {
    return walk(const_cast<Json&>(object), path, false);
}

// Follows the schema, not a document, so it also answers for fields a piece has not been given. In
// "arcs.1.apex" the list field "arcs" supplies the rules of its objects, "1" is skipped and "apex"
// is looked up in those rules. A path ending in an index returns the rule of the list or vector
// itself.
const level::FieldRule* ruleOfPath(const level::ObjectRules& kind, std::string_view path) {
    const level::ObjectRules* rules = &kind;
    const level::FieldRule* field = nullptr;
    for (const std::string& s : steps(path)) {
        size_t index = 0;
        if (field && (field->type == level::FieldType::List || field->type == level::FieldType::Vec3) &&
            asIndex(s, index))
            continue; // an element: the list's own objects, or one coordinate
        if (!rules) return nullptr;
        field = rules->field(s);
        if (!field) return nullptr;
        rules = field->object;
    }
    return field;
}

// A refused description leaves the document, history and revision as they were. On success the
// revision goes up instead of restarting, so a view that compares numbers notices the load.
bool LevelModel::load(const Json& description, std::string& error) {
    if (!description.is_object() || !description.contains("track") || !description["track"].is_array()) {
        error = "a level description is an object with a \"track\" list";
        return false;
    }
    mDoc = mSaved = description;
    mUndo.clear();
    mRedo.clear();
    ++mRevision;
    check();
    return true;
}

int LevelModel::levelNumber() const {
    const Json* n = findPath(mDoc, "level");
    return n && n->is_number_integer() ? n->get<int>() : 0;
}

// A model that has loaded nothing holds a null document and counts 0 pieces.
int LevelModel::pieceCount() const {
    return mDoc.is_object() && mDoc.contains("track") ? int(mDoc["track"].size()) : 0;
}

// `i` must be from 0 to pieceCount() - 1; nothing checks it here. The reference points into mDoc,
// so don't keep it across an edit, undo or redo.
const Json& LevelModel::piece(int i) const {
    return mDoc["track"][size_t(i)];
}

const level::ObjectRules* LevelModel::kindOf(int i) const {
    return i >= 0 && i < pieceCount() ? level::kindOf(piece(i)) : nullptr;
}

std::string LevelModel::label(int i) const {
    const level::ObjectRules* kind = kindOf(i);
    if (!kind) return "unknown piece";
    const Json& p = piece(i);
    // The unit printed after the piece's value is read from the first field rule, so the naming
    // key's rule has to come first in the table.
    const level::FieldRule& head = kind->fields.front();
    std::string out = kind->kind;
    const Json& v = p[kind->kind];
    if (v.is_number() || v.is_string())
        out += " " + number(v) + (*head.unit ? " " + std::string(head.unit) : "");
    if (std::string_view(kind->kind) == "turn" && p.contains("radius"))
        out += ", radius " + number(p["radius"]) + " m";
    if (std::string_view(kind->kind) == "straight" && p.contains("rise"))
        out += ", rise " + number(p["rise"]) + " m";
    // A ramp's value is an object, so the number-or-string branch above added nothing. The ramp
    // from newPiece() reads "ramp 16 x 4 m, 1 arc"; 14 and 3.5 fill in for a length or height not
    // given.
    if (std::string_view(kind->kind) == "ramp" && v.is_object()) {
        out += fmt::format(" {} x {} m", number(v.value("length", Json(14))),
                           number(v.value("height", Json(3.5))));
        if (p.contains("arcs") && p["arcs"].is_array())
            out += fmt::format(", {} arc{}", p["arcs"].size(), p["arcs"].size() == 1 ? "" : "s");
        if (p.contains("loop")) out += ", loop";
    }
    if (p.contains("at")) out += " at " + number(p["at"]) + " m";
    if (p.contains("offset")) out += ", offset " + number(p["offset"]);
    return out;
}

// The table is parsed once, on the first call, and callers get a copy, so editing a new piece
// cannot alter its template.
Json LevelModel::newPiece(std::string_view kind) {
    static const Json templates = Json::parse(R"({
        "straight": {"straight": 60},
        "turn": {"turn": 45, "radius": 60},
        "ramp": {"ramp": {"length": 16, "height": 4}, "arcs": [{"distance": 40, "apex": 8}], "landing": 40},
        "gap": {"gap": 10},
        "checkpoint": {"checkpoint": true, "at": 6},
        "nitro": {"nitro": true, "at": 10},
        "hint": {"hint": "hint.knock", "at": 10, "seconds": 3},
        "finish": {"finish": true, "at": 20},
        "nitroZone": {"nitroZone": 100},
        "obstacle": {"obstacle": "block", "at": 20, "offset": 3},
        "ring": {"ring": true, "at": 20},
        "spinner": {"spinner": "ship", "at": 20, "offset": 30},
        "arrows": {"arrows": 30, "at": 10},
        "crate": {"crate": true, "at": 20},
        "drum": {"drum": true, "at": 20},
        "barrel": {"barrel": true, "at": 20, "offset": 3},
        "passenger": {"passenger": {"bonus": 10, "cash": 50}, "at": 20, "offset": 5},
        "dropoff": {"dropoff": true, "at": 20, "offset": 5},
        "parking": {"parking": true, "at": 20},
        "traffic": {"traffic": 80, "offset": -3.5},
        "pedestrian": {"pedestrian": 40, "offset": 5},
        "animal": {"animal": "dog", "at": 20, "offset": 5},
        "turret": {"turret": true, "at": 20, "offset": -14},
        "launcher": {"launcher": true, "at": 20, "offset": 16},
        "speed": {"speed": 70}
    })");
    auto it = templates.find(std::string(kind));
    return it == templates.end() ? Json() : *it;
}

bool LevelModel::change(Json next) {
    // Setting a field to the value it already has ends here: no undo step is spent and the redo
    // stack survives.
    if (next == mDoc) return false;
    mUndo.push_back(std::move(mDoc));
    // The 501st entry pushes out the oldest. redo() needs no such limit, because it only brings
    // back documents undo() took from here, so both stacks together stay within 500.
    if (mUndo.size() > kHistory) mUndo.erase(mUndo.begin());
    mRedo.clear();
    mDoc = std::move(next);
    ++mRevision;
    check();
    return true;
}

bool LevelModel::add(int at, std::string_view kind) {
    Json p = newPiece(kind);
    if (p.is_null() || at < 0 || at > pieceCount()) return false;
    Json next = mDoc;
    next["track"].insert(next["track"].begin() + at, p);
    return change(std::move(next));
}

bool LevelModel::remove(int i) {
    if (i < 0 || i >= pieceCount()) return false;
    Json next = mDoc;
    next["track"].erase(size_t(i));
    return change(std::move(next));
}

// `to` counts in the list after the piece is taken out: with pieces a, b, c, d, moving 1 to 3
// gives a, c, d, b, and moving 3 to 1 gives a, d, b, c.
bool LevelModel::move(int from, int to) {
    if (from < 0 || from >= pieceCount() || to < 0 || to >= pieceCount() || from == to) return false;
    Json next = mDoc;
    Json& track = next["track"];
    Json p = track[size_t(from)];
    track.erase(size_t(from));
    track.insert(track.begin() + to, p);
    return change(std::move(next));
}

// Path "radius" of piece 2 becomes "track.2.radius", and setLevel() does the rest.
bool LevelModel::set(int i, std::string_view path, const Json& value) {
    if (i < 0 || i >= pieceCount() || path.empty()) return false;
    return setLevel(fmt::format("track.{}.{}", i, path), value);
}

bool LevelModel::setLevel(std::string_view path, const Json& value) {
    Json next = mDoc;
    if (value.is_null()) {
        // Removing: the parent must exist; a missing field is no change.
        size_t dot = path.rfind('.');
        // For "track.2.arcs.0.apex" the parent is "track.2.arcs.0" and the key "apex"; without a
        // dot the parent is the level itself.
        Json* parent = dot == std::string_view::npos ? &next : walk(next, path.substr(0, dot), false);
        std::string key(dot == std::string_view::npos ? path : path.substr(dot + 1));
        // A list as parent is refused, so a null value cannot take out a piece or an arc; remove()
        // and removeArc() do that.
        if (!parent || !parent->is_object()) return false;
        parent->erase(key);
        return change(std::move(next));
    }
    Json* at = walk(next, path, true);
    if (!at) return false;
    *at = value;
    return change(std::move(next));
}

bool LevelModel::addArc(int i) {
    if (i < 0 || i >= pieceCount() || !piece(i).contains("arcs") || !piece(i)["arcs"].is_array())
        return false;
    Json next = mDoc;
    Json& arcs = next["track"][size_t(i)]["arcs"];
    if (arcs.size() >= level::kMaxArcs) return false;
    // An empty list gets the same arc a new ramp starts with.
    arcs.push_back(arcs.empty() ? Json{{"distance", 40}, {"apex", 8}} : arcs.back());
    return change(std::move(next));
}

bool LevelModel::removeArc(int i, int arc) {
    if (i < 0 || i >= pieceCount() || !piece(i).contains("arcs")) return false;
    const Json& arcs = piece(i)["arcs"];
    if (!arcs.is_array() || arcs.size() < 2 || arc < 0 || size_t(arc) >= arcs.size()) return false;
    Json next = mDoc;
    next["track"][size_t(i)]["arcs"].erase(size_t(arc));
    return change(std::move(next));
}

// mSaved is left alone, so undoing back to the saved document makes modified() false again. The
// problem is not kept in the history, hence the new check().
bool LevelModel::undo() {
    if (mUndo.empty()) return false;
    mRedo.push_back(std::move(mDoc));
    mDoc = std::move(mUndo.back());
    mUndo.pop_back();
    ++mRevision;
    check();
    return true;
}

bool LevelModel::redo() {
    if (mRedo.empty()) return false;
    mUndo.push_back(std::move(mDoc));
    mDoc = std::move(mRedo.back());
    mRedo.pop_back();
    ++mRevision;
    check();
    return true;
}

void LevelModel::check() {
    Json node;
    std::string error;
    bool ok = false;
    try {
        ok = level::build(mDoc, node, error);
    } catch (const std::exception& e) {
        // An exception from the builder becomes an ordinary problem, so the edit that caused it
        // still completes and can be undone.
        error = std::string("unexpected error: ") + e.what();
    }
    if (ok) {
        mProblem.reset();
        return;
    }
    Problem p;
    p.message = error;
    // "track[3]: ..." and "track[3].ramp: ..." belong to piece 3.
    if (error.rfind("track[", 0) == 0) {
        size_t close = error.find(']');
        size_t index = 0;
        // In "track[12].ramp: ..." the bracket closes at 8, so the two characters from 6 give
        // piece 12. A message of another form leaves the piece at -1.
        if (close != std::string::npos && asIndex(error.substr(6, close - 6), index)) p.piece = int(index);
    }
    mProblem = p;
}

} // namespace editor
