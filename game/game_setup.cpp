/*
 * Prepares a world in three steps: it registers the engine's types and then the game's, loads the
 * links, texts and levels from the assets folder, and gives the scene loader two generators that
 * build levels on request. Failures to load texts or levels are logged and the setup goes on, so a
 * caller gets no error back.
 */
#include "game_setup.h"

#include "common/Links.h"
#include "common/Strings.h"
#include "core/LevelCatalogue.h"
#include "game_types.h"
#include "play/Ghosts.h"
#include "track/LevelBuilder.h"

#include <engine/anim/anim.h>
#include <engine/audio/components.h>
#include <engine/camera/components.h>
#include <engine/carousel/carousel.h>
#include <engine/controls/controls.h>
#include <engine/core/log.h>
#include <engine/fx/fx.h>
#include <engine/nav/components.h>
#include <engine/physics/components.h>
#include <engine/render/components.h>
#include <engine/scene/registration.h>
#include <engine/scene/scene_file.h>
#include <engine/ui/ui.h>
#include <engine/vehicle/components.h>

void setupGameWorld(engine::World& world, engine::JsonSceneLoader& loader,
                    const std::filesystem::path& assetsDir, const std::filesystem::path& generatedDir) {
    engine::registerEngineTypes();
    engine::ui::registerUiTypes();
    engine::registerPhysicsTypes();
    engine::vehicle::registerVehicleTypes();
    engine::camera::registerCameraTypes();
    engine::nav::registerNavTypes();
    engine::controls::registerControlsTypes();
    engine::sound::registerSoundTypes(world.assets(), generatedDir / "audio");
    // Ghosts, like the sounds above, are looked for under the generated folder, while the
    // animations come from the authored assets.
    GhostRace::setPilotFolder(generatedDir / "ghosts");
    engine::registerGraphicsTypes();
    engine::anim::registerAnimTypes(world.assets(), assetsDir / "data" / "animations");
    engine::fx::registerFxTypes();
    engine::registerCarouselTypes();
    registerGameTypes();
    // The prefabs the build writes (the garage's) beside the authored ones.
    loader.addSearchRoot(generatedDir);
    links::load(assetsDir);
    std::string stringsError;
    // A failed load does not stop the start-up: the error is logged and the next steps still run.
    if (!strings::load(assetsDir, stringsError))
        engine::log::error("{}; texts show their keys", stringsError);
    std::string levelsError;
    if (!levels::load(assetsDir, levelsError)) engine::log::error("{}; the game has no levels", levelsError);
    std::string root = assetsDir.string();
    // The lambdas hold their own copy of the root path, because they can be called after this
    // function has returned and its assetsDir reference is gone.
    loader.addGenerator("Level",
                        [root](const engine::reflect::Json& request, engine::reflect::Json& out,
                               std::string& error) { return level::generate(root, request, out, error); });
    loader.addGenerator("Levels",
                        [root](const engine::reflect::Json& request, engine::reflect::Json& out,
                               std::string& error) { return level::generateAll(root, request, out, error); });
}
