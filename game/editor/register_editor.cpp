/*
 * Registers the editor's camera and the level editor as component types under fixed names: the
 * camera with its two speeds as fields, the level editor with its commands as methods. The strings
 * are separate from the C++ names, so renaming a member does not change its registered name.
 */
#include "editor/register_editor.h"

#include "editor/EditorCamera.h"
#include "editor/LevelEditor.h"

#include <engine/scene/registration.h>

using engine::registerComponent;

void register_editor_types() {
    registerComponent<EditorCamera>("EditorCamera")
        .field<&EditorCamera::moveSpeed>("moveSpeed")
        .field<&EditorCamera::turnSpeed>("turnSpeed");
    registerComponent<LevelEditor>("LevelEditor")
        .method<&LevelEditor::addPiece>("addPiece")
        .method<&LevelEditor::removePiece>("removePiece")
        .method<&LevelEditor::moveUp>("moveUp")
        .method<&LevelEditor::moveDown>("moveDown")
        .method<&LevelEditor::undo>("undo")
        .method<&LevelEditor::redo>("redo")
        .method<&LevelEditor::toggleCamera>("toggleCamera")
        .method<&LevelEditor::drive>("drive")
        .method<&LevelEditor::autopilotDrive>("autopilotDrive")
        .method<&LevelEditor::save>("save")
        .method<&LevelEditor::select>("select");
}
