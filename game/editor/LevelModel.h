// The level editor's document: one level description (the format of track/LevelBuilder.h)
// with its pieces as an ordered list, edits that can be undone and redone, and the loader's
// verdict on it after every change, placed on the piece it belongs to.
//
// Fields are named by a path inside a piece (or inside the level for setLevel): "radius",
// "ramp.length", "arcs.1.apex", "passenger.cash", "start.position.1". Setting a value never
// checks it against its range: the level builder does, and its message is the piece's
// problem (the editor's controls keep to the ranges of track/LevelSchema.h anyway).
#pragma once

#include "track/LevelSchema.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace editor {

using Json = nlohmann::json;

// What the loader says about the level: the piece at fault (-1: the level's own fields or
// the track as a whole) and its message ("track[3]: \"radius\" is 5000; it must be from ...").
struct Problem {
    int piece = -1;
    std::string message;
};

class LevelModel {
  public:
    // Takes a description (it must be an object with a "track" list); clears the history.
    bool load(const Json& description, std::string& error);
    const Json& description() const { return mDoc; }
    int levelNumber() const;

    int pieceCount() const;
    const Json& piece(int i) const;
    // The kind of piece i (its naming key), or null for one the table does not know.
    const level::ObjectRules* kindOf(int i) const;
    // A short line for the list: "turn 45 deg, radius 60 m", "checkpoint at 8 m".
    std::string label(int i) const;

    // ---- Edits. Each changes the level (or does nothing and returns false) and can be undone.
    // A new piece of `kind` (one of level::pieceKinds()) with typical values, before index `at`
    // (pieceCount() appends).
    bool add(int at, std::string_view kind);
    bool remove(int i);
    // Moves piece `from` to index `to` (in the list as it is after taking it out).
    bool move(int from, int to);
    // Sets the field at `path` of piece i; a null value removes an optional field. False when
    // the path leads nowhere (an arc that does not exist).
    bool set(int i, std::string_view path, const Json& value);
    bool setLevel(std::string_view path, const Json& value);
    // A ramp's arcs: one more after the last (a copy of it), or arc k gone (a ramp keeps one).
    bool addArc(int i);
    bool removeArc(int i, int arc);

    bool undo();
    bool redo();
    bool canUndo() const { return !mUndo.empty(); }
    bool canRedo() const { return !mRedo.empty(); }
    // Moves with every change, undo and redo: the 3D view rebuilds when it does.
    int revision() const { return mRevision; }
    // Whether the level differs from what was loaded or last marked saved.
    bool modified() const { return mDoc != mSaved; }
    void markSaved() { mSaved = mDoc; }

    // The loader's verdict on the level as it is now (hints against the strings table loaded).
    const std::optional<Problem>& problem() const { return mProblem; }

    // A new piece of `kind` as add() makes it; null for an unknown kind.
    static Json newPiece(std::string_view kind);

  private:
    bool change(Json next);
    void check();

    Json mDoc, mSaved;
    std::vector<Json> mUndo, mRedo;
    int mRevision = 0;
    std::optional<Problem> mProblem;
};

// The value at `path` ("ramp.length", "arcs.0.apex") inside `object`, or null when absent.
const Json* findPath(const Json& object, std::string_view path);
// The field rule of `path` inside a piece of `kind` (or inside the level, for levelRules()).
const level::FieldRule* ruleOfPath(const level::ObjectRules& kind, std::string_view path);

} // namespace editor
