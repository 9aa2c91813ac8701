// Everything one run of the game program owns, made and torn down in one order written
// down here (not in the order of declarations in main). First made, last gone: the engine
// context (engine/core/context.h) holding the run's services (prefs(), the input state, the
// scenario hooks, the sound device, analytics, the ad network...). Then, torn down in this
// order in ~GameRun: what mirrors the world (the UI and physics systems), the store under
// prefs() (taken out first: what the world writes while it goes is not saved, and no save
// failure reaches a world half gone), the application with its world and scenes, what the
// world's sounds play on (the sound system, the audio device), the store's file, and last
// the context. The hooks that point into these objects (the scenario
// runner's, the sound device, the window-close handler) are cleared with them, so nothing
// outlives what it refers to.
//
// What stays process-wide, and why, is listed under "Process-wide state" in README.md.
#pragma once

#include <engine/app/app.h>
#include <engine/audio/audio.h>
#include <engine/audio/components.h>
#include <engine/core/context.h>
#include <engine/physics/components.h>
#include <engine/store/store.h>
#include <engine/ui/ui.h>

#include <filesystem>
#include <memory>

class GameRun {
  public:
    explicit GameRun(std::string programName);
    ~GameRun();
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    engine::Application& app() { return *mApp; }
    engine::SoundSystem& sound() { return *mSound; }

    // Opens the save store in `dataDir` and installs it as prefs() (when it opened).
    engine::StoreOpenResult& openStore(const std::filesystem::path& dataDir);
    // Sound: the silent device headless, the sound card otherwise (silence if there is none).
    void openAudio(bool headless);
    // The systems over the application's world, once it exists (from its start-up hook).
    engine::PhysicsSystem& startPhysics();
    engine::ui::UiSystem& startUi();
    engine::ui::UiSystem* ui() { return mUi.get(); }

  private:
    std::unique_ptr<engine::Context> mContext; // made first: the members below use it
    engine::StoreOpenResult mStore;
    std::unique_ptr<engine::audio::AudioDevice> mAudio;
    std::unique_ptr<engine::SoundSystem> mSound;
    std::unique_ptr<engine::Application> mApp;
    std::unique_ptr<engine::PhysicsSystem> mPhysics;
    std::unique_ptr<engine::ui::UiSystem> mUi;
};
