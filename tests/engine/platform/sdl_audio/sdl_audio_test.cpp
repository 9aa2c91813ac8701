#include <engine/core/log.h>
#include <engine/platform/sdl_audio/sdl_audio.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace engine;
using namespace engine::audio;
using engine::platform::openSdlAudio;
using engine::platform::SdlAudioConfig;

namespace {

// Builds a mono 16-bit WAV in memory; 0.1 s gives 4,410 samples. At the default amplitude the sine
// peaks near 16,383, well above the 2,000 that loudSamples counts as loud.
std::vector<std::uint8_t> toneWav(double seconds, double amplitude = 0.5) {
    Pcm pcm{44100, 1, {}};
    for (int i = 0; i < int(seconds * 44100); ++i)
        pcm.samples.push_back(
            std::int16_t(amplitude * 32767 * std::sin(2 * 3.14159265 * 523.25 * i / 44100)));
    return encodeWav(pcm);
}

// Lets the mixer run in real time while the device's clock follows.
void run(AudioDevice& device, double seconds) {
    // sleep_for waits at least the 10 ms asked for, so the mixer gets no less real time than the
    // device's clock is told has passed.
    for (double t = 0; t < seconds; t += 0.01) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        device.update(0.01);
    }
}

class SdlAudioTest : public ::testing::Test {
  protected:
    // The driver is set again before each test because some tests below switch it to another one
    // and leave it so.
    void SetUp() override {
        log::setStderrEnabled(false);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override { log::setStderrEnabled(true); }
};

TEST_F(SdlAudioTest, DummyDriverOpensPlaysAndCloses) {
    auto device = openSdlAudio();
    ASSERT_STREQ(device->backendName(), "sdl_mixer");
    ClipResult clip = device->loadClipFromMemory("tone", toneWav(0.05));
    ASSERT_TRUE(clip) << clip.error;
    EXPECT_NEAR(clip.clip->seconds(), 0.05, 1e-3);
    EXPECT_EQ(clip.clip->channels(), 1); // the file's layout, not the mixer's

    SourceId s = device->createSource({.clip = clip.clip});
    EXPECT_TRUE(device->play(s));
    // One-shots beyond the voice limit must be absorbed without an error, and s is still expected
    // to be playing after them.
    for (int i = 0; i < 40; ++i)
        device->playOneShot(s, clip.clip, 0.3f); // more than the mixer's 32 voices
    // The clip lasts 0.05 s and the run below 0.08 s, so s can only still be playing there because
    // it loops.
    device->setLoop(s, true);
    device->setMuted(Bus::Effects, true);
    device->setListener({0, 0, 0}, {0, 0, 1});
    device->setSpatial(s, true);
    device->setPosition(s, {-5, 0, 0});
    run(*device, 0.08);
    EXPECT_TRUE(device->isPlaying(s));
    device->pause(s);
    device->play(s);
    // With looping off, the pass under way is the last. Another 0.08 s is longer than the whole
    // clip, so s ends wherever in the clip it was paused.
    device->setLoop(s, false);
    run(*device, 0.08);
    EXPECT_FALSE(device->isPlaying(s));

    // A second device while this one is open is the silent one.
    auto second = openSdlAudio();
    EXPECT_STREQ(second->backendName(), "null");
    // A clip of another device plays silently rather than crashing.
    ClipResult foreign = second->createClip("foreign", Pcm{44100, 1, std::vector<std::int16_t>(100, 1000)});
    ASSERT_TRUE(foreign);
    EXPECT_TRUE(device->playOneShot(s, foreign.clip));
    device->update(0.01);
}

TEST_F(SdlAudioTest, BadFilesGiveAClearErrorNotACrash) {
    auto device = openSdlAudio();
    ASSERT_STREQ(device->backendName(), "sdl_mixer");
    std::string missing = (std::filesystem::temp_directory_path() / "aerolane_missing_sound.wav").string();
    ClipResult a = device->loadClip(missing);
    EXPECT_FALSE(a);
    EXPECT_NE(a.error.find(missing), std::string::npos);
    std::vector<std::uint8_t> junk(300, 0x5a);
    ClipResult b = device->loadClipFromMemory("junk", junk);
    EXPECT_FALSE(b);
    EXPECT_NE(b.error.find("junk"), std::string::npos);
    EXPECT_FALSE(device->loadClipFromMemory("empty", {}));
    std::vector<std::uint8_t> cut = toneWav(0.1);
    cut.resize(30);
    EXPECT_FALSE(device->loadClipFromMemory("cut", cut));

    // An effect is read from its file when it plays: a file gone by then is reported, and
    // the sound stays silent.
    std::string dirPattern = (std::filesystem::temp_directory_path() / "aerolane-gone-audio-XXXXXX").string();
    ASSERT_NE(mkdtemp(dirPattern.data()), nullptr);
    const std::filesystem::path file = std::filesystem::path(dirPattern) / "gone.wav";
    std::vector<std::uint8_t> wav = toneWav(0.2);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    ClipResult gone = device->loadClip(file.string());
    ASSERT_TRUE(gone) << gone.error;
    EXPECT_NEAR(gone.clip->seconds(), 0.2, 1e-3);
    std::filesystem::remove_all(dirPattern);
    log::Capture capture;
    SourceId s = device->createSource({.clip = gone.clip});
    EXPECT_TRUE(device->play(s));
    device->update(0.01);
    EXPECT_NE(capture.text().find("cannot play 'gone'"), std::string::npos) << capture.text();
}

TEST_F(SdlAudioTest, FallsBackToDummyThenToSilence) {
    // The default config names a fallback driver that works, so the first device still reports the
    // mixer backend.
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    {
        // The block closes this device before the next one is opened. A second device opened
        // beside a live one is the silent one, and the "null" check below would then pass without
        // testing the fallback.
        auto device = openSdlAudio();
        EXPECT_STREQ(device->backendName(), "sdl_mixer");
    }
    SdlAudioConfig config;
    config.fallbackDriver = "another_missing_driver";
    auto device = openSdlAudio(config);
    EXPECT_STREQ(device->backendName(), "null");
    // The silent device still decodes clips and keeps time: after an update of 0.05 s the 0.1 s
    // tone is half done and counts as playing. No sleep is needed, as only the device's clock
    // matters here.
    ClipResult clip = device->loadClipFromMemory("tone", toneWav(0.1));
    ASSERT_TRUE(clip);
    SourceId s = device->createSource({.clip = clip.clip});
    device->play(s);
    device->update(0.05);
    EXPECT_TRUE(device->isPlaying(s));
}

// Reads the disk driver's output (signed 16-bit, as opened) and counts loud samples.
int loudSamples(const std::string& path) {
    // A file that cannot be opened reads as empty and gives a count of 0.
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int loud = 0;
    // Each channel's sample counts on its own, so a stereo frame can add two. The i + 1 bound
    // leaves out an odd last byte.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::int16_t s;
        // memcpy avoids reading a 16-bit value through a char pointer. Widening to int before abs
        // matters for -32768, whose absolute value does not fit in 16 bits.
        std::memcpy(&s, bytes.data() + i, 2);
        loud += std::abs(int(s)) > 2000 ? 1 : 0;
    }
    return loud;
}

TEST_F(SdlAudioTest, DiskDriverRecordsTheMixedClipAndMuteSilencesIt) {
    // A folder of this run's own: two checkouts testing at once must not share the file.
    std::string dirPattern = (std::filesystem::temp_directory_path() / "aerolane-disk-audio-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so dir has to be taken from dirPattern after
    // this call.
    ASSERT_NE(mkdtemp(dirPattern.data()), nullptr);
    const std::filesystem::path dir = dirPattern;
    std::string path = (dir / "mixed.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    SdlAudioConfig config;
    config.bufferFrames = 512;
    // Without a fallback, a disk driver that fails to open gives the silent device and the backend
    // check catches it, instead of a dummy run that records nothing.
    config.fallbackDriver.clear();
    for (bool mute : {false, true}) {
        {
            // The inner block destroys the device before the file is counted, so the recording is
            // complete. The second round starts the file over; otherwise the loud samples of the
            // first would spoil the expected 0.
            auto device = openSdlAudio(config);
            ASSERT_STREQ(device->backendName(), "sdl_mixer");
            device->setMuted(Bus::Effects, mute);
            ClipResult clip = device->loadClipFromMemory("tone", toneWav(0.15));
            ASSERT_TRUE(clip) << clip.error;
            device->playOneShot(device->createSource(), clip.clip);
            run(*device, 0.25);
        }
        int loud = loudSamples(path);
        if (mute)
            EXPECT_EQ(loud, 0);
        else
            EXPECT_GT(loud, 2000); // 0.15 s of tone is ~13,000 stereo samples
    }
    std::filesystem::remove_all(dir);
}

std::vector<std::uint8_t> toneWavAt(int rate, double seconds) {
    Pcm pcm{rate, 1, {}};
    for (int i = 0; i < int(seconds * rate); ++i)
        pcm.samples.push_back(std::int16_t(0.5 * 32767 * std::sin(2 * 3.14159265 * 440.0 * i / rate)));
    return encodeWav(pcm);
}

// The device opens in the background once the game runs (not inside openSdlAudio, which
// the first frame waits for); what was asked for meanwhile is heard once it is open, and a
// clip keeps its own rate and channels.
TEST_F(SdlAudioTest, OpensAfterTheFirstUpdateAndPlaysWhatWasAskedForMeanwhile) {
    std::string dirPattern = (std::filesystem::temp_directory_path() / "aerolane-late-audio-XXXXXX").string();
    ASSERT_NE(mkdtemp(dirPattern.data()), nullptr);
    const std::filesystem::path dir = dirPattern;
    const std::string path = (dir / "mixed.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    SdlAudioConfig config;
    config.bufferFrames = 512;
    struct Case {
        const char* what;
        bool loop;
        double before; // seconds of updates between asking and the device's opening
        bool heard;
    };
    for (const Case& c :
         {Case{"a loop", true, 0.6, true}, Case{"a one-shot asked just now", false, 0.01, true},
          Case{"a one-shot asked long before", false, 0.6, false}}) {
        SCOPED_TRACE(c.what);
        {
            log::Capture capture;
            auto device = openSdlAudio(config);
            // 0.2 s at 22.05 kHz, mono: a clip of the file's own layout, not the mixer's.
            ClipResult clip = device->loadClipFromMemory("tone", toneWavAt(22050, c.loop ? 0.2 : 1.0));
            ASSERT_TRUE(clip) << clip.error;
            EXPECT_EQ(clip.clip->sampleRate(), 22050);
            EXPECT_EQ(clip.clip->channels(), 1);
            SourceId s = device->createSource({.clip = clip.clip, .loop = c.loop});
            device->play(s);
            EXPECT_EQ(capture.text().find("audio:"), std::string::npos) << "nothing opened yet";
            device->update(c.before); // starts the opening
            for (int i = 0; i < 200 && capture.text().find("audio:") == std::string::npos; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                device->update(0.0);
            }
            EXPECT_NE(capture.text().find("audio: SDL_mixer on the 'disk' driver"), std::string::npos)
                << capture.text();
            run(*device, 0.3);
            if (c.loop) device->stop(s);
        }
        int loud = loudSamples(path);
        if (c.heard)
            EXPECT_GT(loud, 8000) << "0.3 s of tone is ~26,000 loud stereo samples at 44.1 kHz";
        else
            EXPECT_EQ(loud, 0);
    }
    std::filesystem::remove_all(dir);
}

// Long clips play from their file; with a low threshold every clip of a file streams.
TEST_F(SdlAudioTest, StreamedClipsSoundLikeDecodedOnesAndShareTheOneStream) {
    std::string dirPattern =
        (std::filesystem::temp_directory_path() / "aerolane-stream-audio-XXXXXX").string();
    ASSERT_NE(mkdtemp(dirPattern.data()), nullptr);
    const std::filesystem::path dir = dirPattern;
    // The temporary stream is destroyed at the end of its statement, so the file is flushed and
    // closed before its path is returned.
    auto writeTone = [&](const std::string& name, double seconds) {
        std::vector<std::uint8_t> wav = toneWav(seconds);
        std::ofstream((dir / name).string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
        return (dir / name).string();
    };
    const std::string shortTone = writeTone("short.wav", 0.1), longTone = writeTone("long.wav", 0.3);
    std::string mixed = (dir / "mixed.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", mixed.c_str(), 1);

    struct Case {
        const char* what;
        // Size threshold for playing a clip from its file: 0 turns streaming off, while 1 makes
        // each of these files stream.
        std::uint64_t streamBytes;
        bool both; // the short clip on the music source, the long one at once on another
        bool muteMusic;
    };
    // Plays one case into the disk file and returns its loud sample count, or -1 if a clip did not
    // load. The checks inside are EXPECT, since gtest's ASSERT macros need a function that returns
    // void.
    auto play = [&](const Case& c) {
        SdlAudioConfig config;
        config.bufferFrames = 512;
        config.fallbackDriver.clear();
        config.streamBytes = c.streamBytes;
        {
            auto device = openSdlAudio(config);
            EXPECT_STREQ(device->backendName(), "sdl_mixer");
            ClipResult a = device->loadClip(shortTone), b = device->loadClip(longTone);
            EXPECT_TRUE(a && b);
            if (!a || !b) return -1;
            EXPECT_NEAR(b.clip->seconds(), 0.3, 0.01) << c.what;
            EXPECT_EQ(b.clip->channels(), 1) << c.what;
            device->setMuted(Bus::Music, c.muteMusic);
            // The counts are compared on the basis of a single play, and the music source has to
            // have stopped by the end of the run.
            device->setLoop(device->musicSource(), false);
            device->setClip(device->musicSource(), c.both ? a.clip : b.clip);
            device->play(device->musicSource());
            // Both start together with the same tone, so the 0.1 s clip lies within the 0.3 s one.
            // It makes samples louder but adds no further loud ones, which is why the count should
            // match the long clip alone.
            if (c.both) device->play(device->createSource({.clip = b.clip}));
            // Twice the length of the long tone, which leaves room for start-up delay before the
            // source must have finished.
            run(*device, 0.6);
            EXPECT_FALSE(device->isPlaying(device->musicSource())) << c.what;
        }
        return loudSamples(mixed);
    };
    // This count is the yardstick for the streamed cases. At 44,100 Hz, 0.3 s of stereo is 26,460
    // samples, and a sine peaking at 16,383 is above 2,000 about 92% of the time, hence roughly
    // 24,000.
    const int decoded = play({"decoded whole", 0, false, false});
    EXPECT_GT(decoded, 20000) << "0.3 s of tone is ~24,000 loud stereo samples";
    const int streamed = play({"streamed", 1, false, false});
    EXPECT_NEAR(streamed, decoded, decoded * 0.1) << "played once, as loud and as long";
    // The second long clip cannot have the stream: it is decoded whole and still sounds as long.
    EXPECT_NEAR(play({"two at once", 1, true, false}), decoded, decoded * 0.1);
    EXPECT_EQ(play({"muted music", 1, false, true}), 0);

    // A damaged long file fails the way a short one does, naming the file.
    const std::string junk = (dir / "junk.wav").string();
    std::ofstream(junk, std::ios::binary) << std::string(4000, 'x');
    SdlAudioConfig config;
    config.fallbackDriver.clear();
    // The low threshold sends the junk file down the streaming path, where loading itself must
    // report the damage instead of leaving it to playback.
    config.streamBytes = 1;
    auto device = openSdlAudio(config);
    ClipResult bad = device->loadClip(junk);
    EXPECT_FALSE(bad);
    EXPECT_NE(bad.error.find(junk), std::string::npos) << bad.error;
    // The device is closed before its folder is removed, because the disk driver is still
    // recording into it.
    device.reset();
    std::filesystem::remove_all(dir);
}

} // namespace
