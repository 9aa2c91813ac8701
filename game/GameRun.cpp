#include "GameRun.h"

#include <engine/os/os.h>
#include <engine/platform/sdl_audio/sdl_audio.h>
#include <engine/qa/scenario.h>
#include <engine/store/prefs.h>

GameRun::GameRun(std::string programName)
    : mContext(std::make_unique<engine::Context>()), mSound(std::make_unique<engine::SoundSystem>()),
      mApp(std::make_unique<engine::Application>(std::move(programName))) {}

GameRun::~GameRun() {
    mUi.reset();      // routes taps into the world's objects
    mPhysics.reset(); // mirrors the world's bodies: goes before the world
    engine::qa::hooks() = {};
    engine::os::setQuitHandler(nullptr);
    engine::setPrefs(nullptr);
    if (mStore) mStore.store->onUnsaved(nullptr);
    mApp.reset(); // the world, its scenes and their sound sources
    mSound.reset();
    engine::sound::setDevice(nullptr);
    mAudio.reset();
    mStore = {};
    mContext.reset(); // the run's services: store, input, analytics, ads...
}

engine::StoreOpenResult& GameRun::openStore(const std::filesystem::path& dataDir) {
    mStore = engine::KeyValueStore::open(dataDir);
    if (mStore) engine::setPrefs(mStore.store.get());
    return mStore;
}

void GameRun::openAudio(bool headless) {
    mAudio = headless ? engine::audio::createNullAudioDevice() : engine::platform::openSdlAudio();
    engine::sound::setDevice(mAudio.get());
}

engine::PhysicsSystem& GameRun::startPhysics() {
    mPhysics = std::make_unique<engine::PhysicsSystem>(mApp->world());
    return *mPhysics;
}

engine::ui::UiSystem& GameRun::startUi() {
    mUi = std::make_unique<engine::ui::UiSystem>(mApp->world());
    return *mUi;
}
