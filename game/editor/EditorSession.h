// The level editor's state for one run of the program: the level being edited (its
// document, the file it came from, the selected piece, the camera), kept while a test drive
// replaces the editor's scene and picked up again when the editor comes back.
//
//   aerolane --edit 4      opens level 4 of the catalogue (the level after the last one: a new level)
//
// The program gives the editor what it needs of itself: a way to build scene nodes under an
// object (the scene loader) and the scene to drive in.
#pragma once

#include "editor/LevelModel.h"

#include <engine/math/math.h>

#include <filesystem>
#include <functional>
#include <string>

namespace engine {
class GameObject;
class World;
} // namespace engine

namespace editor {

// The editor's own scene, and the gameplay scene a test drive loads.
inline constexpr const char* kEditorScene = "Editor";
inline constexpr const char* kDriveScene = "NewGame";

struct TestDrive {
    bool active = false;    // the gameplay scene runs for the editor
    bool autopilot = false; // the autopilot drives (else the keys)
    int fromPiece = 0;
};

struct Session {
    LevelModel model;
    bool open = false;
    int level = 0;                   // the level's number in the catalogue
    std::filesystem::path assetsDir; // where the catalogue and the level files are
    std::filesystem::path levelFile; // assetsDir / "levels/levelN.json"
    bool isNew = false;              // not yet in the catalogue
    int selected = -1;               // the piece shown in the field panel (-1: the level's fields)
    int firstRow = 0;                // the list's scroll position
    bool topDown = false;            // the camera looks straight down
    engine::Vec3 cameraPosition{0, 0, 0};
    engine::Vec2 cameraAngles{0, 0}; // pitch, yaw (degrees)
    bool cameraPlaced = false;
    TestDrive drive;
    std::string notice; // a line for the status bar (what the last action did)
    bool noticeIsError = false;

    // Builds scene nodes (the format of engine/scene/scene_file.h) under `parent`.
    std::function<bool(const nlohmann::json& nodes, engine::GameObject* parent, std::string& error)>
        buildNodes;
};

// The run's editor session.
Session& session();

// Opens level `n` of the catalogue of `assetsDir` (n = count + 1 starts a new level from a
// short template). False with a message.
bool openLevel(const std::filesystem::path& assetsDir, int n, std::string& error);

// The level as a test drive from piece `from` plays it: the whole level from 0, else a level
// that starts where that piece begins and holds the pieces from there on. False (with the
// loader's message) when the pieces before it do not load.
bool driveFrom(const nlohmann::json& description, int from, nlohmann::json& out, std::string& error);

// Starts a test drive of the session's level from piece `from`: the level stands in for its
// number this run and the gameplay scene loads. False with a message.
bool startTestDrive(engine::World& world, int from, bool autopilot, std::string& error);

// Called every frame by the program while a test drive runs: F5, leaving the level for the
// menus, or the level decided (after a few seconds) brings the editor back.
void watchTestDrive(engine::World& world);

} // namespace editor
