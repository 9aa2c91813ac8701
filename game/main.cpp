// aerolane: the game's program. Wires the engine's application, the store, the game's
// types and (when there is a display) the desktop back-end.
#include "game_types.h"

#include <engine/app/app.h>
#include <engine/core/log.h>
#include <engine/physics/components.h>
#include <engine/platform/sdl_audio/sdl_audio.h>
#include <engine/qa/scenario.h>
#include <engine/sound/sound.h>
#include <engine/ui/ui.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>
#include <engine/vehicle/components.h>

#include <iostream>

int main(int argc, char** argv) {
    // Declared before the application: the world's sources and systems refer to them
    // until the application (and its world) is gone.
    std::unique_ptr<engine::audio::AudioDevice> audioDevice;
    engine::SoundSystem soundSystem;
    engine::Application app("aerolane");
    // Declared after the application: the physics system goes before the world it mirrors.
    std::unique_ptr<engine::PhysicsSystem> physicsSystem;
    app.addCommand("store", "list | get KEY | set int|float|string KEY VALUE | delete KEY | export FILE | import FILE",
                   [&app](const std::vector<std::string>& args) {
                       return engine::runStoreCommand(args, app.options().dataDir, std::cout, std::cerr);
                   });
    if (auto code = app.parse(argc, argv)) return *code;
    if (app.hasCommand()) return app.runCommand();

    // Saves live in the data directory; without it the game still runs, remembering nothing.
    auto opened = engine::KeyValueStore::open(app.options().dataDir);
    if (opened) {
        engine::setPrefs(opened.store.get());
    } else {
        engine::log::error("{}; progress will not be saved this run", opened.error);
    }

    // Sound: the silent device headless, the sound card otherwise (silence if there is none).
    audioDevice = app.options().headless ? engine::audio::createNullAudioDevice() : engine::platform::openSdlAudio();
    engine::sound::setDevice(audioDevice.get());
    app.onStartup([&](engine::Application& a, std::string&) {
        engine::ui::registerUiTypes();
        engine::registerPhysicsTypes();
        engine::vehicle::registerVehicleTypes();
        physicsSystem = std::make_unique<engine::PhysicsSystem>(a.world());
        engine::vehicle::installVehicleScenarioHooks();
        engine::sound::registerSoundTypes(a.world().assets(), a.generatedDir() / "audio");
        a.world().addSystem(&soundSystem);
        return true;
    });

    registerGameTypes();
    app.setScriptRunner(&engine::qa::runScript);
    engine::qa::hooks().singleton = [](engine::World&, const engine::reflect::TypeDesc& type) {
        return createSingleton(type);
    };
    int code = app.run();
    engine::setPrefs(nullptr);
    return code;
}
