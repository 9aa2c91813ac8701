/*
 * Opens a level into the run's session and takes it through a test drive and back. openLevel fills
 * the session from a catalogue file or the template; startTestDrive cuts the level with driveFrom,
 * checks that it builds, puts it in place of the catalogue's level and loads the gameplay scene.
 * From then on watchTestDrive decides, frame by frame, when to load the editor's scene again. The
 * session lives in the engine's context rather than in a scene, so it outlasts both scene changes.
 */
#include "editor/EditorSession.h"

#include "core/Game_Controller.h"
#include "core/LevelCatalogue.h"
#include "core/SelectorData.h"
#include "editor/LevelGate.h"
#include "play/Level_Organiser.h"
#include "play/Scene_Organiser.h"
#include "track/LevelBuilder.h"

#include <engine/core/context.h>
#include <engine/core/log.h>
#include <engine/input/global.h>
#include <engine/scene/assets.h>
#include <engine/scene/data_file.h>
#include <engine/scene/world.h>

#include <fmt/format.h>

#include <algorithm>

namespace editor {

namespace {

// A new level: a start, a straight to the finish and the run-out after it.
Json newLevel(int n) {
    Json d = Json::parse(R"({"countdown": 60, "reward": 500, "sky": "SkyMorning",
        "start": {"position": [0, 220, 0], "heading": 0}, "width": 12, "cruise": 95,
        "track": [{"straight": 120}, {"finish": true, "at": 20}, {"straight": 80}]})");
    d["level"] = n;
    return d;
}

// Seconds a decided test drive stays on screen before the editor comes back.
constexpr float kDecidedSeconds = 3;

// Kept in the context beside the session: startTestDrive sets it back to zero and watchTestDrive
// adds to it.
struct DriveWatch {
    float decidedFor = 0;
};

} // namespace

Session& session() {
    return engine::Context::current().get<Session>();
}

bool openLevel(const std::filesystem::path& assetsDir, int n, std::string& error) {
    levels::Catalogue catalogue;
    if (!levels::read(assetsDir, catalogue, error)) return false;
    // With 12 levels in the catalogue, 1 to 12 open a file and 13 starts a new level. `files`
    // counts from zero, so level 4 is files[3].
    if (n < 1 || n > catalogue.count() + 1) {
        error = fmt::format("level {} is neither in the catalogue nor the next one (1 to {})", n,
                            catalogue.count() + 1);
        return false;
    }
    Session& s = session();
    Json description;
    bool isNew = n == catalogue.count() + 1;
    std::string file = isNew ? fmt::format("levels/level{}.json", n) : catalogue.files[size_t(n - 1)];
    if (isNew) {
        description = newLevel(n);
    } else if (!engine::readDataFile(assetsDir / file, file, description, error)) {
        return false;
    }
    if (!s.model.load(description, error)) {
        error = file + ": " + error;
        return false;
    }
    // Reached once the model has loaded, so a failed open leaves the fields below as they were.
    // Clearing cameraPlaced makes the editor frame the level's start.
    s.open = true;
    s.level = n;
    s.assetsDir = assetsDir;
    s.levelFile = assetsDir / file;
    s.isNew = isNew;
    s.selected = -1;
    s.firstRow = 0;
    s.cameraPlaced = false;
    s.noticeIsError = false;
    s.notice = isNew ? fmt::format("A new level {}: save it to add it to the catalogue", n)
                     : fmt::format("Editing {}", file);
    // A draft the gate refused earlier is left alone (it is not what the level file holds).
    if (std::error_code ec; std::filesystem::exists(draftFile(s.levelFile), ec))
        s.notice +=
            fmt::format(" (an earlier draft is kept as {})", draftFile(s.levelFile).filename().string());
    return true;
}

// With `from` 2 in a track of five pieces, the result starts at starts[2] and holds pieces 2, 3
// and 4, renumbered from 0. The other settings are copied unchanged.
bool driveFrom(const Json& description, int from, Json& out, std::string& error) {
    out = description;
    if (from <= 0) return true;
    std::vector<level::PieceStart> starts;
    level::pieceStarts(description, starts, error);
    // pieceStarts may report an error and still have filled in the start asked for; then the drive
    // goes ahead and the message is dropped below.
    if (from >= int(starts.size())) {
        if (error.empty()) error = fmt::format("there is no piece {}", from);
        return false;
    }
    const level::PieceStart& at = starts[size_t(from)];
    out["start"] =
        Json{{"position", {at.position[0], at.position[1], at.position[2]}}, {"heading", at.heading}};
    Json rest = Json::array();
    for (size_t i = size_t(from); i < description["track"].size(); ++i)
        rest.push_back(description["track"][i]);
    out["track"] = rest;
    error.clear();
    return true;
}

bool startTestDrive(engine::World& world, int from, bool autopilot, std::string& error) {
    Session& s = session();
    Json level;
    if (!driveFrom(s.model.description(), from, level, error)) return false;
    Json node;
    // The node is thrown away: this build is a check, so that a level that does not load is
    // refused while the editor is still on screen.
    if (!level::build(level, node, error)) {
        if (from > 0) error = fmt::format("driving from piece {}: {}", from, error);
        return false;
    }
    if (!levels::setStandIn(s.level, level, error)) return false;
    Game_Controller* gc = Game_Controller::Instance();
    gc->selected_Level = s.level;
    gc->selected_Mission = 1;
    if (auto* data = world.assets().find<SelectorData>("SelectorData")) {
        data->LoadDataVault();
        // Always from the start of the drive: never at a checkpoint a previous drive saved.
        auto& saved = data->Save.Pos_Save_Index;
        // Slot level - 1 belongs to this level; a new level past the end of the saved list has no
        // slot to clear.
        if (saved && size_t(s.level) <= saved->size()) (*saved)[size_t(s.level - 1)] = 0;
    }
    s.drive = {true, autopilot, from};
    engine::Context::current().get<DriveWatch>() = {};
    world.scenes().loadScene(kDriveScene);
    return true;
}

void watchTestDrive(engine::World& world) {
    Session& s = session();
    // Until the gameplay scene has replaced the editor's there is nothing to watch; without this
    // test the next line would take the editor's own scene for the menus.
    if (!s.drive.active || world.scenes().activeSceneName() == kEditorScene) return;
    bool back = world.scenes().activeSceneName() != kDriveScene; // left for the menus
    for (engine::input::Key k : engine::input::global().keysWentDown())
        back = back || k == engine::input::Key::F5;
    DriveWatch& watch = engine::Context::current().get<DriveWatch>();
    std::string outcome = "left before the end";
    if (Scene_Organiser* so = Game_Controller::Instance()->ref_Scene_Organiser.get();
        so && (so->is_game_completed || so->is_game_failed)) {
        // Unscaled time, so that a slowed or stopped game clock does not hold the editor back.
        watch.decidedFor += world.time().unscaledDeltaTime();
        back = back || watch.decidedFor >= kDecidedSeconds;
        outcome = so->is_game_failed ? "lost" : "won";
        if (Level_Meta* meta = so->ref_selected_level_Meta.get(); meta && !so->is_game_failed)
            outcome += fmt::format(" with {:.1f} of {:g} s left", meta->ref_level_Info.ref_basic_Time,
                                   meta->countdownTotal);
    }
    if (!back) return;
    s.drive.active = false;
    s.noticeIsError = outcome.rfind("lost", 0) == 0;
    s.notice = fmt::format("Test drive from piece {}{}: {}", s.drive.fromPiece,
                           s.drive.autopilot ? " (autopilot)" : "", outcome);
    engine::log::info("level editor: {}", s.notice);
    world.scenes().loadScene(kEditorScene);
}

} // namespace editor
