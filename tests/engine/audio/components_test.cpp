/*
 * Follows a clip from a WAV file on disk to a playing source: the folder is registered with the
 * world's assets, the clip is looked up by its file name without the extension, and an AudioSource
 * plays it while the world is stepped.
 */
#include <engine/audio/components.h>
#include <engine/scene/assets.h>
#include <engine/scene/registration.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace engine;

TEST(AudioSource, PlaysLoopsAndStopsWithItsObject) {
    registerEngineTypes();
    World world;
    SoundSystem system;
    world.addSystem(&system);
    namespace fs = std::filesystem;
    // The process id keeps test processes that run side by side out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("aerolane-sound-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    audio::Pcm pcm{44100, 1, std::vector<std::int16_t>(44100 / 2, 1000)}; // half a second
    auto wav = audio::encodeWav(pcm);
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is looked up.
    std::ofstream(dir / "beep.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), long(wav.size()));
    sound::registerSoundTypes(world.assets(), dir);

    auto* beep = world.assets().find<SoundClip>("beep");
    ASSERT_NE(beep, nullptr);
    EXPECT_NEAR(beep->length(), 0.5, 1e-6);
    EXPECT_EQ(world.assets().find<SoundClip>("missing"), nullptr);

    GameObject* o = world.createObject("player");
    auto* ac = o->addComponent<AudioSource>();
    ac->clip = beep;
    ac->play();
    EXPECT_TRUE(ac->isPlaying());
    // 40 frames are 0.67 s, just past the clip's end.
    for (int i = 0; i < 40; ++i)
        world.step(1.0f / 60);
    EXPECT_FALSE(ac->isPlaying()); // a half-second clip has ended

    ac->loop = true;
    ac->play();
    // 2 s is four clip lengths, so only looping keeps it playing.
    for (int i = 0; i < 120; ++i)
        world.step(1.0f / 60);
    EXPECT_TRUE(ac->isPlaying());
    o->setActive(false); // a hidden source falls silent
    EXPECT_FALSE(ac->isPlaying());
    // The system is destroyed before the world, being declared after it, so it is taken out first.
    world.removeSystem(&system);
    fs::remove_all(dir);
}
