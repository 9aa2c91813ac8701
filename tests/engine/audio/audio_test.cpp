/*
 * Drives an AudioDevice whose back-end plays nothing and only writes down what it was told. Time
 * moves only through update(), so the tests can step to exact moments and compare two views: what
 * the device says of a source, and which voices the back-end was asked to start, change, pause or
 * stop. The later tests load files through the null device and check the WAV and Ogg readers,
 * partly with headers built byte by byte.
 */
#include <engine/audio/audio.h>
#include <engine/core/log.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

using namespace engine;
using namespace engine::audio;

namespace {

// A 440 Hz sine in interleaved samples, the same value in each channel. `samples` holds frames
// times channels: 0.25 s at 44100 Hz gives 11025 frames, so 22050 samples in stereo.
Pcm tone(double seconds, int channels = 1, int rate = 44100) {
    Pcm pcm{rate, channels, {}};
    std::size_t frames = std::size_t(seconds * rate);
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm.samples.push_back(std::int16_t(12000 * std::sin(2 * 3.14159265 * 440 * double(i) / rate)));
    return pcm;
}

// Remembers what the device told it, so tests can check what a real mixer would be asked.
struct RecordingBackend : AudioBackend {
    // A stopped voice keeps its entry, so its last parameters can still be read.
    struct Voice {
        VoiceParams params;
        bool paused = false;
        bool stopped = false;
        std::string clip;
    };
    // Points into the fixture's map, since the device owns the back-end and the tests need the
    // records. The map must outlive the device.
    std::map<VoiceId, Voice>* voices;
    explicit RecordingBackend(std::map<VoiceId, Voice>* v) : voices(v) {}
    const char* name() const override { return "recording"; }
    // Reads only the format, not the samples: the clip gets a name and a length, enough for a
    // device that counts time. Bytes that cannot be probed give a null clip and the reason.
    ClipResult decode(const std::string& name, std::span<const std::uint8_t> bytes) override {
        std::string error;
        auto f = probeClip(bytes, &error);
        if (!f) return {nullptr, error};
        return {std::make_shared<AudioClip>(name, *f), {}};
    }
    // Replaces the whole entry, so an id used again starts neither paused nor stopped.
    void startVoice(VoiceId id, const AudioClip& c, const VoiceParams& p) override {
        (*voices)[id] = {p, false, false, c.name()};
    }
    // For an id that was never started, operator[] would add an entry, and sounding() would count
    // it as a playing voice.
    void changeVoice(VoiceId id, const VoiceParams& p) override { (*voices)[id].params = p; }
    void pauseVoice(VoiceId id, bool paused) override { (*voices)[id].paused = paused; }
    void stopVoice(VoiceId id) override { (*voices)[id].stopped = true; }
};

class AudioDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        log::setStderrEnabled(false);
        device = std::make_unique<AudioDevice>(std::make_unique<RecordingBackend>(&voices));
        oneSecond = device->createClip("one", tone(1.0)).clip;
        quarter = device->createClip("quarter", tone(0.25)).clip;
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use both
        // clips without checking them.
        ASSERT_TRUE(oneSecond && quarter);
    }
    void TearDown() override { log::setStderrEnabled(true); }

    // Voices the back-end was told to start and has not been told to stop.
    int sounding() const {
        int n = 0;
        for (auto& [id, v] : voices)
            n += v.stopped ? 0 : 1;
        return n;
    }

    // Declared before `device` and so destroyed after it: the back-end inside the device holds a
    // pointer to this map. It is sorted by id, and tests take rbegin() as the voice started last,
    // which relies on ids that rise.
    std::map<VoiceId, RecordingBackend::Voice> voices;
    std::unique_ptr<AudioDevice> device;
    ClipPtr oneSecond, quarter;
};

TEST_F(AudioDeviceTest, ClipPlaysForItsLengthThenEnds) {
    SourceId s = device->createSource({.clip = oneSecond});
    EXPECT_FALSE(device->isPlaying(s));
    ASSERT_TRUE(device->play(s));
    EXPECT_TRUE(device->isPlaying(s));
    device->update(0.6);
    EXPECT_NEAR(device->time(s), 0.6, 1e-9);
    EXPECT_TRUE(device->isPlaying(s));
    // 0.6 + 0.5 = 1.1 s passes the end of the one-second clip. The source falls back to time 0,
    // and both the device and the back-end have let go of the voice.
    device->update(0.5);
    EXPECT_FALSE(device->isPlaying(s));
    EXPECT_EQ(device->time(s), 0.0);
    EXPECT_EQ(sounding(), 0);
    EXPECT_EQ(device->voiceCount(), 0u);
}

// Each sound started is a debug line naming its clip, so a log shows what the player heard.
TEST_F(AudioDeviceTest, EverySoundStartedIsLoggedAtDebugLevel) {
    // The level is shared by the whole process, so it goes up just for these calls and is set to
    // Info again before the check.
    log::setLevel(log::Level::Debug);
    log::Capture capture;
    SourceId s = device->createSource({.clip = oneSecond, .loop = true});
    device->play(s);
    device->playOneShot(s, quarter);
    device->playClipAt(quarter, {1, 0, 0});
    log::setLevel(log::Level::Info);
    EXPECT_EQ(capture.text(),
              "audio: plays 'one' (looped)\naudio: plays 'quarter'\naudio: plays 'quarter'\n");
}

TEST_F(AudioDeviceTest, PlayWhilePlayingRestartsFromTheBeginning) {
    SourceId s = device->createSource({.clip = oneSecond});
    device->play(s);
    device->update(0.7);
    device->play(s);
    EXPECT_EQ(device->time(s), 0.0);
    // One voice, not two: the restart stopped the old one.
    EXPECT_EQ(sounding(), 1);
    // 1.4 s have passed since the first play, but only 0.7 s since the restart, so the clip is
    // still running.
    device->update(0.7);
    EXPECT_TRUE(device->isPlaying(s));
}

TEST_F(AudioDeviceTest, LoopWrapsAndTurningItOffEndsAtThePassEnd) {
    SourceId s = device->createSource({.clip = quarter, .loop = true});
    device->play(s);
    device->update(0.3);
    EXPECT_TRUE(device->isPlaying(s));
    // 0.3 s into a 0.25 s loop is 0.05 s into the second pass.
    EXPECT_NEAR(device->time(s), 0.05, 1e-9);
    // Looping can be switched on after play, as the level's counting sound does.
    SourceId t = device->createSource({.clip = quarter});
    device->play(t);
    device->setLoop(t, true);
    device->update(1.0);
    EXPECT_TRUE(device->isPlaying(t));
    // `t` was played last, so rbegin() is its voice. The loop flag was set after play and still
    // has to reach the back-end.
    EXPECT_TRUE(voices.rbegin()->second.params.loop);

    // update(1.0) also moved `s` on by four whole passes, leaving it at 0.05 s. With the loop off,
    // 0.1 s more brings it to 0.15 s, still inside the pass; another 0.2 s goes beyond 0.25 s and
    // ends it.
    device->setLoop(s, false);
    device->update(0.1);
    EXPECT_TRUE(device->isPlaying(s));
    device->update(0.2);
    EXPECT_FALSE(device->isPlaying(s));
}

TEST_F(AudioDeviceTest, OneShotsOverlapWithEachOtherAndTheClip) {
    SourceId s = device->createSource({.clip = oneSecond});
    device->play(s);
    EXPECT_TRUE(device->playOneShot(s, quarter));
    device->update(0.1);
    EXPECT_TRUE(device->playOneShot(s, quarter, 0.5f));
    // oneShotCount leaves out the source's own clip, while voiceCount takes in all three voices.
    EXPECT_EQ(device->oneShotCount(s), 2);
    EXPECT_EQ(device->voiceCount(), 3u);
    EXPECT_TRUE(device->isPlaying(s));
    EXPECT_FLOAT_EQ(voices.rbegin()->second.params.gain, 0.5f);
    device->update(0.2); // the first one-shot is done at 0.25 s
    EXPECT_EQ(device->oneShotCount(s), 1);
    // The second one-shot began at 0.1 s and has now run for 0.3 s, longer than its 0.25 s. The
    // clip stands at 0.4 s and plays on.
    device->update(0.1);
    EXPECT_EQ(device->oneShotCount(s), 0);
    EXPECT_TRUE(device->isPlaying(s));
    EXPECT_FALSE(device->playOneShot(s, nullptr));
}

TEST_F(AudioDeviceTest, StopEndsClipAndOneShotsPauseHoldsThem) {
    SourceId s = device->createSource({.clip = oneSecond});
    device->play(s);
    device->playOneShot(s, quarter);
    device->update(0.1);
    // Pausing holds the clip and the one-shot together. A paused source does not count as playing,
    // so callers need isPaused to tell it from one that has ended.
    device->pause(s);
    EXPECT_TRUE(device->isPaused(s));
    EXPECT_FALSE(device->isPlaying(s));
    device->update(5.0); // nothing advances while paused
    EXPECT_NEAR(device->time(s), 0.1, 1e-9);
    EXPECT_EQ(device->oneShotCount(s), 1);
    for (auto& [id, v] : voices)
        EXPECT_TRUE(v.paused);

    device->play(s); // resumes where it was
    EXPECT_TRUE(device->isPlaying(s));
    EXPECT_NEAR(device->time(s), 0.1, 1e-9);
    // The one-shot had played 0.1 s before the pause; with 0.2 s more it passes its 0.25 s. The
    // five paused seconds did not count.
    device->update(0.2);
    EXPECT_EQ(device->oneShotCount(s), 0);

    // A new one-shot, so that stop has both kinds of voice to end.
    device->playOneShot(s, quarter);
    device->stop(s);
    EXPECT_FALSE(device->isPlaying(s));
    EXPECT_EQ(device->oneShotCount(s), 0);
    EXPECT_EQ(sounding(), 0);
    device->play(s); // after stop, from the start
    EXPECT_EQ(device->time(s), 0.0);
}

TEST_F(AudioDeviceTest, MuteSilencesItsBusOnlyAndKeepsTime) {
    SourceId music = device->musicSource();
    SourceId sfx = device->createSource({.clip = oneSecond, .volume = 0.8f});
    device->setClip(music, oneSecond);
    device->play(music);
    device->play(sfx);
    // Music was played first, so it has the lowest id and the effect the highest. Both ids are
    // kept now, because a later one-shot becomes the new rbegin().
    VoiceId musicVoice = voices.begin()->first, sfxVoice = voices.rbegin()->first;

    device->setMuted(Bus::Music, true);
    EXPECT_EQ(voices[musicVoice].params.gain, 0.0f);
    EXPECT_FLOAT_EQ(voices[sfxVoice].params.gain, 0.8f);
    // A mute sets the gain to 0 and does not pause: the track moves on to 0.4 s and is heard from
    // there once unmuted.
    device->update(0.4);
    EXPECT_NEAR(device->time(music), 0.4, 1e-9);
    EXPECT_TRUE(device->isPlaying(music));
    device->setMuted(Bus::Music, false);
    EXPECT_FLOAT_EQ(voices[musicVoice].params.gain, 1.0f);

    device->setMuted(Bus::Effects, true);
    // Started under the mute, the voice gets gain 0 from its first moment, and it is not dropped.
    device->playOneShot(sfx, quarter);
    EXPECT_EQ(voices.rbegin()->second.params.gain, 0.0f);
    EXPECT_EQ(device->oneShotCount(sfx), 1); // still tracked, only silent
    EXPECT_TRUE(device->muted(Bus::Effects));
    EXPECT_FALSE(device->muted(Bus::Music));
}

TEST_F(AudioDeviceTest, BusVolumeScalesItsVoicesPlayingOrNewAndUnderTheMute) {
    SourceId music = device->musicSource();
    SourceId sfx = device->createSource({.clip = oneSecond, .volume = 0.8f});
    device->setClip(music, oneSecond);
    device->play(music);
    device->play(sfx);
    VoiceId musicVoice = voices.begin()->first, sfxVoice = voices.rbegin()->first;

    device->setBusVolume(Bus::Music, 0.25f);
    EXPECT_FLOAT_EQ(voices[musicVoice].params.gain, 0.25f) << "a playing voice follows at once";
    EXPECT_FLOAT_EQ(voices[sfxVoice].params.gain, 0.8f) << "the other bus keeps its volume";
    device->setBusVolume(Bus::Effects, 0.5f);
    // 0.8 for the source, 0.5 for the shot and 0.5 for the bus multiply to 0.2.
    device->playOneShot(sfx, quarter, 0.5f);
    EXPECT_FLOAT_EQ(voices.rbegin()->second.params.gain, 0.8f * 0.5f * 0.5f) << "source x shot x bus";
    // The mute is held apart from the bus volume: taking it off brings back 0.25, not full gain.
    device->setMuted(Bus::Music, true);
    EXPECT_EQ(voices[musicVoice].params.gain, 0.0f);
    device->setMuted(Bus::Music, false);
    EXPECT_FLOAT_EQ(voices[musicVoice].params.gain, 0.25f);
    // Each turn overwrites the one before, so the check after the loop sees the result for NaN,
    // which fails every comparison and would slip through a plain clamp. -1 gets its own check
    // below.
    for (float odd : {-1.0f, 7.0f, std::nanf("")})
        device->setBusVolume(Bus::Music, odd);
    EXPECT_FLOAT_EQ(device->busVolume(Bus::Music), 1.0f) << "out of range is clamped; not a number is full";
    device->setBusVolume(Bus::Music, -1.0f);
    EXPECT_EQ(device->busVolume(Bus::Music), 0.0f);
}

TEST_F(AudioDeviceTest, MusicSourceLoopsSwapsClipAndSurvivesDestroy) {
    SourceId music = device->musicSource();
    EXPECT_TRUE(device->loop(music));
    device->setClip(music, quarter);
    device->play(music);
    // Four passes of the quarter-second clip: without looping the source would have ended long
    // ago.
    device->update(1.0);
    EXPECT_TRUE(device->isPlaying(music));
    device->setClip(music, oneSecond); // swapping stops the old track
    EXPECT_FALSE(device->isPlaying(music));
    device->play(music);
    EXPECT_EQ(device->clip(music), oneSecond);
    device->setVolume(music, 0.1f);
    EXPECT_FLOAT_EQ(voices.rbegin()->second.params.gain, 0.1f);
    // The music source belongs to the device. Destroying it stops the track but leaves the id
    // valid, unlike an ordinary source, whose id goes stale.
    device->destroySource(music);
    EXPECT_TRUE(device->isValid(music));
    EXPECT_FALSE(device->isPlaying(music));
}

TEST_F(AudioDeviceTest, StaleAndNullIdsAreIgnored) {
    SourceId s = device->createSource({.clip = oneSecond});
    device->play(s);
    device->destroySource(s);
    EXPECT_EQ(sounding(), 0);
    EXPECT_FALSE(device->isValid(s));
    EXPECT_FALSE(device->play(s));
    EXPECT_FALSE(device->playOneShot(s, quarter));
    EXPECT_FALSE(device->setVolume(SourceId{}, 1));
    SourceId reused = device->createSource();
    // The slot is used again, so the index alone cannot tell the old id from the new one. The old
    // id must stay invalid, or its holder would control a stranger's sound.
    EXPECT_EQ(reused.index, s.index);
    EXPECT_FALSE(device->isValid(s));
    EXPECT_TRUE(device->isValid(reused));
    EXPECT_FALSE(device->play(reused)); // no clip
}

TEST_F(AudioDeviceTest, SpatialSourcesFadeAndPan) {
    // No listener has been set yet. A source at x = 10 is heard fully to the right, pan 1, at
    // distance 10.
    SourceId right =
        device->createSource({.spatial = true, .position = {10, 0, 0}, .minDistance = 2, .maxDistance = 50});
    device->playOneShot(right, oneSecond);
    const VoiceParams& p = voices.rbegin()->second.params;
    EXPECT_NEAR(p.gain, distanceGain(10, 2, 50), 1e-6);
    EXPECT_NEAR(p.pan, 1.0f, 1e-5);
    // Seen from the new place the source lies at (0, 0, 5): distance 5, pan 0. The playing voice
    // has to follow at once, without an update().
    device->setListener({10, 0, -5}, {0, 0, 1}); // the source is straight ahead
    EXPECT_NEAR(voices.rbegin()->second.params.pan, 0.0f, 1e-5);
    EXPECT_NEAR(voices.rbegin()->second.params.gain, 1.0f * distanceGain(5, 2, 50), 1e-6);
    // The distance is now 105, past the maximum of 50. The voice falls silent but still counts in
    // voiceCount below.
    device->setPosition(right, {10, 0, 100});
    EXPECT_EQ(voices.rbegin()->second.params.gain, 0.0f);

    device->playClipAt(quarter, {0, 0, 0});
    EXPECT_EQ(device->voiceCount(), 2u);
    // Half a second ends the quarter-second clip, which needed no source from the caller, and
    // leaves the one-second shot running.
    device->update(0.5);
    EXPECT_EQ(device->voiceCount(), 1u);
}

TEST(DistanceGain, Table) {
    struct Case {
        float d, min, max, gain;
    };
    // Full gain up to the minimum distance, none from the maximum on. In between, at distance 4,
    // it is 0.5 * (1 - 2/48), about 0.479. A distance that is not a number counts as full gain.
    for (Case c : {Case{0, 2, 50, 1}, Case{2, 2, 50, 1}, Case{4, 2, 50, 0.5f * (1 - 2.0f / 48)},
                   Case{50, 2, 50, 0}, Case{500, 2, 50, 0}, Case{NAN, 2, 50, 1}})
        EXPECT_NEAR(distanceGain(c.d, c.min, c.max), c.gain, 1e-6) << "distance " << c.d;
}

// ---- Loading -------------------------------------------------------------------------

TEST(AudioLoading, NullDeviceLoadsWavFilesAndReportsBadOnes) {
    // Begins before the first load, so the messages about bad files land in it although stderr is
    // switched off.
    log::Capture capture;
    log::setStderrEnabled(false);
    auto device = createNullAudioDevice();
    EXPECT_STREQ(device->backendName(), "null");
    auto dir = std::filesystem::temp_directory_path() / "aerolane_audio_test";
    std::filesystem::create_directories(dir);
    // Returns the path so that a call can stand inside loadClip. The file is closed first, as
    // buffered bytes might otherwise be missing when it is read.
    auto write = [&](const char* name, std::vector<std::uint8_t> bytes) {
        std::string path = (dir / name).string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    };
    ClipResult good = device->loadClip(write("beep.wav", encodeWav(tone(0.5, 2))));
    ASSERT_TRUE(good) << good.error;
    // The clip is named after its file, without folder and extension.
    EXPECT_EQ(good.clip->name(), "beep");
    EXPECT_NEAR(good.clip->seconds(), 0.5, 1e-4);
    EXPECT_EQ(good.clip->channels(), 2);

    ClipResult missing = device->loadClip((dir / "nothere.wav").string());
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.error.find("nothere.wav"), std::string::npos);
    EXPECT_NE(missing.error.find("No such file"), std::string::npos);

    ClipResult junk = device->loadClip(write("junk.wav", {'h', 'e', 'l', 'l', 'o'}));
    EXPECT_FALSE(junk);
    EXPECT_NE(junk.error.find("junk.wav"), std::string::npos);
    // The failure is told twice: in the result for the caller and in the log.
    EXPECT_NE(capture.text().find("junk.wav"), std::string::npos);

    EXPECT_FALSE(device->createClip("bad", Pcm{44100, 0, {}}));
    std::filesystem::remove_all(dir);
    log::setStderrEnabled(true);
}

// ---- WAV and Ogg headers -------------------------------------------------------------

TEST(Wav, RoundTripKeepsEverySample) {
    // Two channels at 22050 Hz differ from the defaults of tone(), so a header field left at a
    // fixed value would show. The first two samples are set to the ends of the 16-bit range.
    Pcm pcm = tone(0.1, 2, 22050);
    pcm.samples[0] = -32768;
    pcm.samples[1] = 32767;
    std::vector<std::uint8_t> bytes = encodeWav(pcm);
    // 44 bytes of header, then two bytes for each sample.
    ASSERT_EQ(bytes.size(), 44 + pcm.samples.size() * 2);
    std::optional<Pcm> back = decodeWav(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sampleRate, 22050);
    EXPECT_EQ(back->channels, 2);
    EXPECT_EQ(back->samples, pcm.samples);
}

// A hand-written WAV with the given sample encoding and payload.
std::vector<std::uint8_t> wavWith(std::uint16_t format, std::uint16_t bits, std::vector<std::uint8_t> data) {
    // Patches the header of an empty WAV at fixed offsets: 20 is the format tag, 34 the bits per
    // sample, 40 the size of the data chunk. Only the low byte of that size is written, so `data`
    // must stay below 256 bytes. The other fields remain as encodeWav wrote them.
    Pcm empty{8000, 1, {}};
    std::vector<std::uint8_t> out = encodeWav(empty);
    out[20] = std::uint8_t(format);
    out[21] = std::uint8_t(format >> 8);
    out[34] = std::uint8_t(bits);
    out[40] = std::uint8_t(data.size());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TEST(Wav, DecodesOtherSampleEncodings) {
    struct Case {
        const char* what;
        std::uint16_t format, bits;
        std::vector<std::uint8_t> data;
        std::int16_t first;
    };
    // 8-bit samples are unsigned around 128, so 0xff is 127 steps up. The wider ones are
    // little-endian and keep their top 16 bits: 0x800000 becomes -32768 and 0x40000000 becomes
    // 16384. A float that is not a number becomes silence.
    std::vector<Case> cases = {
        {"8-bit", 1, 8, {0xff, 0x80}, 127 << 8},
        {"24-bit", 1, 24, {0x00, 0x00, 0x80, 0x00, 0x00, 0x40}, -32768},
        {"32-bit", 1, 32, {0x00, 0x00, 0x00, 0x40}, 16384},
        {"float", 3, 32, {0x00, 0x00, 0x00, 0x3f}, 16384}, // 0.5f
        {"float NaN", 3, 32, {0x00, 0x00, 0xc0, 0x7f}, 0},
    };
    for (const Case& c : cases) {
        std::string error;
        std::optional<Pcm> pcm = decodeWav(wavWith(c.format, c.bits, c.data), &error);
        ASSERT_TRUE(pcm) << c.what << ": " << error;
        // A tolerance of 1 leaves room for rounding when 0.5f is scaled to 16 bits.
        EXPECT_NEAR(pcm->samples.at(0), c.first, 1) << c.what;
    }
}

TEST(Wav, RejectsDamagedFilesWithAReason) {
    std::vector<std::uint8_t> good = encodeWav(tone(0.01));
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    // The first 36 bytes hold the RIFF header and the format chunk, so the second case ends just
    // where the data chunk would begin.
    std::vector<Case> cases = {
        {"empty", {}, "not a RIFF"},
        {"no data chunk", std::vector<std::uint8_t>(good.begin(), good.begin() + 36), "no data chunk"},
        {"adpcm", wavWith(2, 4, {0, 0}), "unsupported WAV encoding"},
        {"12-bit", wavWith(1, 12, {0, 0}), "unsupported"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(decodeWav(c.bytes, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    // A data chunk that claims more than the file holds is cut to what is there.
    std::vector<std::uint8_t> cut(good.begin(), good.end() - 100);
    std::optional<Pcm> pcm = decodeWav(cut);
    ASSERT_TRUE(pcm);
    // The 100 missing bytes are 50 mono samples of 16 bits, which leaves 391 of 441.
    EXPECT_EQ(pcm->samples.size(), tone(0.01).samples.size() - 50);
}

// An Ogg Vorbis file reduced to what the probe reads: the identification header on the first
// page and a last page carrying the stream length.
std::vector<std::uint8_t> tinyOgg(std::uint8_t channels, std::uint32_t rate, std::uint64_t frames) {
    // Byte 5 of a page holds its flags: 2 marks the first page of a stream, 4 the last. The page
    // header takes 28 bytes here, 26 fixed ones plus the segment count and one segment length, so
    // the packet starts at offset 28.
    std::vector<std::uint8_t> b = {'O', 'g', 'g', 'S', 0, 2};
    b.resize(26, 0);
    b.push_back(1);  // one segment
    b.push_back(30); // of 30 bytes
    std::vector<std::uint8_t> id = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, channels};
    for (int i = 0; i < 4; ++i)
        id.push_back(std::uint8_t(rate >> (8 * i)));
    id.resize(30, 0);
    b.insert(b.end(), id.begin(), id.end());
    // The eight bytes after the flags are the page's position, little-endian. On the last page
    // that is the length of the stream in frames.
    std::vector<std::uint8_t> last = {'O', 'g', 'g', 'S', 0, 4};
    for (int i = 0; i < 8; ++i)
        last.push_back(std::uint8_t(frames >> (8 * i)));
    last.resize(28, 0);
    b.insert(b.end(), last.begin(), last.end());
    return b;
}

TEST(ProbeClip, ReadsWavAndOggLengths) {
    std::optional<ClipFormat> wav = probeClip(encodeWav(tone(0.5, 2)));
    ASSERT_TRUE(wav);
    EXPECT_NEAR(wav->seconds(), 0.5, 1e-4);
    std::optional<ClipFormat> ogg = probeClip(tinyOgg(2, 48000, 96000));
    ASSERT_TRUE(ogg);
    EXPECT_EQ(ogg->channels, 2);
    // 96000 frames at 48000 Hz.
    EXPECT_DOUBLE_EQ(ogg->seconds(), 2.0);
    std::string error;
    std::vector<std::uint8_t> flac = {'f', 'L', 'a', 'C', 0, 0, 0, 0};
    EXPECT_FALSE(probeClip(flac, &error));
    EXPECT_NE(error.find("unknown sound format"), std::string::npos);
    std::vector<std::uint8_t> opus = tinyOgg(2, 48000, 1);
    // Offset 28 is the first byte of the packet, where Vorbis has a 1. The page around it stays a
    // proper Ogg page, so the error must be about the codec and not about an unknown format.
    opus[28] = 'O';
    EXPECT_FALSE(probeClip(opus, &error));
    EXPECT_NE(error.find("not Vorbis"), std::string::npos);
}

} // namespace
