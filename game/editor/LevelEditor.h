// The level editor's screen (scene "Editor"): the level in 3D under the editor camera, the
// pieces as a list on the left, the selected piece's fields as controls on the right (each
// with the loader's range), the loader's error on the piece it belongs to, and a tool bar:
// add, remove, move up and down, undo, redo, camera, test drive (by hand or by the
// autopilot, from the selected piece) and Save, which runs the save gate (editor/LevelGate.h)
// with a progress bar and the result of each car.
//
// Keys: Up/Down select a piece, Ctrl+Z / Ctrl+Y undo and redo, Ctrl+S saves, Return drives
// from the selected piece and Ctrl+Return lets the autopilot drive, F frames the selected
// piece, T switches the camera (see EditorCamera.h for the flying keys); F5 in a test drive
// comes back. A click on the view selects the piece nearest to it; a drag turns the camera.
#pragma once

#include "editor/LevelGate.h"
#include "track/LevelSchema.h"

#include <nlohmann/json.hpp>

#include <engine/ui/ui.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class EditorCamera;

class LevelEditor : public engine::Component {
  public:
    void onStart() override;
    void onUpdate() override;
    void onDestroy() override;

    // As the tool bar's buttons (scripts and tests call them by name too).
    void addPiece();
    void removePiece();
    void moveUp();
    void moveDown();
    void undo();
    void redo();
    void toggleCamera();
    void drive();
    void autopilotDrive();
    void save();
    void select(int piece);

  private:
    // Widgets.
    engine::GameObject* box(engine::GameObject* parent, const char* name, engine::Vec2 anchorMin,
                            engine::Vec2 anchorMax, engine::Vec2 pivot, engine::Vec2 position,
                            engine::Vec2 size, engine::Color color);
    engine::ui::Text* text(engine::GameObject* parent, const std::string& s, float size, engine::Color color,
                           engine::ui::TextAnchor align = engine::ui::TextAnchor::MiddleLeft,
                           bool bold = false);
    engine::GameObject* button(engine::GameObject* parent, const std::string& caption, engine::Vec2 position,
                               engine::Vec2 size, std::function<void()> onClick, bool enabled = true,
                               engine::Vec2 anchor = {0, 0});
    void buildUi();
    void refreshList();
    void refreshFields();
    void refreshBars();
    void refreshSave();
    // One control row of the field panel; returns the next row's y.
    float fieldRow(float y, const std::string& path, const std::string& label, const level::FieldRule& rule,
                   const nlohmann::json* value);
    void changeField(const std::string& path, const nlohmann::json& value);
    // Whether the next row of the field panel, at `y`, is drawn (see mFieldsFirst).
    bool showRow(float y);
    void rebuildView();
    void placeMarker();
    // Where each piece stands in the view: its start, moved "at" metres along and "offset" to
    // the right for what is placed on the deck (as far as the level loads).
    struct Place {
        engine::Vec3 at;
        float heading;
    };
    std::vector<Place> places() const;
    // A tap on the view selects the piece drawn nearest to it (again: the next one there).
    void pick(engine::Vec2 pixel);
    void frameSelected();
    void handleKeys();
    void startSave();
    void pollSave();

    engine::Ref<engine::GameObject> mCanvas, mList, mFields, mTop, mBottom, mSaveBox, mView, mMarker;
    engine::Ref<EditorCamera> mCamera;
    int mViewRevision = -1, mUiRevision = -1, mUiSelected = -2, mUiFirstRow = -1;
    bool mDirty = true;
    // The field panel's scroll position (its first row shown), the piece it belongs to, and
    // while drawing: the row counted and how many did not fit below.
    int mFieldsFirst = 0, mFieldsFor = -2, mFieldRow = 0, mFieldsHidden = 0;
    size_t mAddKind = 0;
    std::vector<std::function<void()>> mPending; // button presses, run in onUpdate
    std::vector<std::string> mSkies, mDecks, mHints;
    // The save gate while it runs, and its outcome.
    std::unique_ptr<editor::Gate> mGate;
    nlohmann::json mSaving;
    std::optional<editor::SaveResult> mSaved;
    bool mShowSave = false;
};
