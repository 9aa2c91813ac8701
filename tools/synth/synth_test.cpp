/*
 * Checks the synth from the bottom up: oscillator, filter, envelope, looping and output on
 * generated signals, then the text notation, then finished clips. Test signals come from sineAt or
 * a seeded Rng, so results repeat from run to run. expectHealthy is the shared check for a
 * finished clip: effects reach it rendered in memory from catalogue(), while music is decoded from
 * the built WAV files first. That last test stops at once unless the game_audio target has written
 * its manifest.
 */
#include "catalogue.h"
#include "dsp.h"
#include "music.h"

#include <engine/audio/pcm.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <set>

using namespace synth;

namespace {

// An empty signal gives zero instead of a division by zero.
double mean(const Signal& x) {
    double s = 0;
    for (float v : x)
        s += v;
    return x.empty() ? 0 : s / double(x.size());
}

// The yardstick for loop seams: a jump from last to first sample no larger than those already
// inside does not stand out. The wrap itself is not included.
float largestStep(const Signal& x) {
    float m = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        m = std::max(m, std::fabs(x[i] - x[i - 1]));
    return m;
}

// Phase is worked out from the sample index, not added up step by step, so rounding errors do not
// build up over long signals.
Signal sineAt(double hz, double seconds) {
    Signal x(toFrames(seconds));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = float(std::sin(kTwoPi * hz * double(i) / kRate));
    return x;
}

// ---- Building blocks -----------------------------------------------------------------

TEST(Oscillator, EveryWaveIsFullScaleCentredAndAtItsPitch) {
    struct Case {
        Wave wave;
        double pw;
    };
    for (Case c : {Case{Wave::Sine, 0.5}, Case{Wave::Triangle, 0.5}, Case{Wave::Saw, 0.5},
                   Case{Wave::Square, 0.5}, Case{Wave::Square, 0.25}}) {
        Osc osc(c.wave);
        Signal x(kRate); // one second of 441 Hz: exactly 441 cycles
        for (float& v : x)
            v = osc.next(441, c.pw);
        Sound s{x, {}};
        EXPECT_NEAR(mean(x), 0.0, 0.01) << int(c.wave) << " pw " << c.pw;
        EXPECT_GT(peak(s), 0.9f) << int(c.wave);
        // The limit is above 1 because of the narrow pulse. If it swings by 2 and is high for a
        // quarter of the time, a zero mean puts its levels at 1.5 and -0.5.
        EXPECT_LT(peak(s), 1.7f) << int(c.wave);
        // Each cycle crosses zero upwards once, so the count is the pitch in hertz. The slack of 2
        // covers a crossing lost at either end.
        int rising = 0;
        for (std::size_t i = 1; i < x.size(); ++i)
            rising += (x[i - 1] < 0 && x[i] >= 0) ? 1 : 0;
        EXPECT_NEAR(rising, 441, 2) << int(c.wave);
    }
}

TEST(Filter, PassesAndStopsTheRightBands) {
    auto through = [](double hz, bool low) {
        Svf f;
        f.set(1000, 0.707);
        Signal x = sineAt(hz, 0.2);
        for (float& v : x)
            v = low ? f.low(v) : f.high(v);
        // The first half is dropped so the filter's start-up does not count. The remaining 0.1
        // seconds matches the length of the reference tone.
        return rms(Signal(x.begin() + x.size() / 2, x.end())) / rms(sineAt(hz, 0.1));
    };
    EXPECT_NEAR(through(100, true), 1.0, 0.05);
    // A two-pole slope falls a hundredfold per decade, so a tone ten times the cutoff is left near
    // 0.01.
    EXPECT_LT(through(10000, true), 0.02);
    EXPECT_NEAR(through(10000, false), 1.0, 0.05);
    EXPECT_LT(through(100, false), 0.02);
    EXPECT_NEAR(through(1000, true), 0.707, 0.05); // -3 dB at the cutoff
}

TEST(Envelope, RisesHoldsAndReleasesToSilence) {
    // Attack 0.01, decay 0.1, sustain level 0.5, release 0.2. The second argument of at() is how
    // long the key is held: with 1 second, the release runs from 1.0 to 1.2, which is also
    // length(1).
    Adsr env{0.01, 0.1, 0.5, 0.2};
    EXPECT_EQ(env.at(-1, 1), 0.0f);
    EXPECT_EQ(env.at(0, 1), 0.0f);
    EXPECT_NEAR(env.at(0.01, 1), 1.0f, 1e-3);
    EXPECT_NEAR(env.at(0.9, 1), 0.5f, 0.01);
    EXPECT_NEAR(env.at(1.0, 1), env.at(0.99999, 1), 1e-3); // no jump at the key release
    EXPECT_NEAR(env.at(1.2, 1), 0.0f, 1e-6);
    EXPECT_EQ(env.at(5, 1), 0.0f);
    EXPECT_DOUBLE_EQ(env.length(1), 1.2);
}

// A loop folded after an echo must equal the steady state of that echo fed the loop over
// and over: that is what makes the music repeat without a seam.
TEST(Loop, FoldingEqualsTheRepeatedSteadyState) {
    std::size_t loop = 5000;
    Signal once(loop, 0.0f);
    Rng rng(3);
    for (std::size_t i = 0; i < 400; ++i)
        once[i] = rng.bipolar();
    once[loop - 10] = 1.0f; // a hit right before the end, ringing past it

    Sound folded{once, {}};
    // Room for the echo to die away before folding. 50000 frames hold about 22 repeats of 2205
    // frames; even at 0.6 each, they fade to about 0.00001, below the tolerance used at the end.
    folded.left.resize(loop * 10, 0.0f);
    echo(folded, 0.05, 0.5f, 0.6f, 3000, false);
    foldLoop(folded, loop);
    ASSERT_EQ(folded.frames(), loop);

    Sound repeated;
    for (int r = 0; r < 12; ++r)
        repeated.left.insert(repeated.left.end(), once.begin(), once.end());
    echo(repeated, 0.05, 0.5f, 0.6f, 3000, false);
    // Only the twelfth pass is compared. The 55000 frames before it let the echo build up to its
    // steady state; the first pass would lack the tails of earlier ones.
    for (std::size_t i = 0; i < loop; ++i)
        ASSERT_NEAR(folded.left[i], repeated.left[11 * loop + i], 1e-4) << "frame " << i;
}

TEST(Loop, CrossfadeAndPeriodicRenderJoinSmoothly) {
    // A tone whose period does not divide the loop: cut plainly, it would jump at the seam.
    std::size_t loop = 10000;
    Signal x = sineAt(123.4, 1.0);
    crossfadeLoop(x, loop, 2000);
    ASSERT_EQ(x.size(), loop);
    // Steps are measured past the first 2000 frames to keep the fade out of the yardstick. The
    // factor of 2.5 allows for the two overlapping tones being out of step.
    EXPECT_LT(std::fabs(x[0] - x[loop - 1]), 2.5f * largestStep(Signal(x.begin() + 2000, x.end())));

    Rng rng(9);
    Signal noise(loop);
    for (float& v : noise)
        v = rng.bipolar();
    Svf lp;
    lp.set(300, 0.7);
    // The modulo keeps the input periodic even for an index beyond the loop.
    Signal smooth = renderPeriodic(loop, [&](std::size_t i) { return lp.low(noise[i % loop]); });
    EXPECT_LE(std::fabs(smooth[0] - smooth[loop - 1]), largestStep(smooth) + 1e-6f);
    // A fresh filter is needed, since the first one still holds state from its render and the
    // comparison below is exact.
    Svf check;
    check.set(300, 0.7);
    Signal again = renderPeriodic(loop, [&](std::size_t i) { return check.low(noise[i % loop]); });
    EXPECT_EQ(again, smooth); // deterministic
}

TEST(Output, ToPcmRoundsClampsAndInterleaves) {
    Sound s{{0.5f, -2.0f, 1e-6f}, {1.0f, 2.0f, -0.25f}};
    engine::audio::Pcm pcm = toPcm(s);
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_EQ(pcm.sampleRate, 44100);
    // Left and right alternate, scaled by 32767: 0.5 gives 16383.5 and rounds to 16384, and -0.25
    // gives -8192. Clamping is symmetric, so -2 becomes -32767, not -32768.
    std::vector<std::int16_t> expected = {16384, 32767, -32767, 32767, 0, -8192};
    EXPECT_EQ(pcm.samples, expected);
    Sound loud{{3.0f, -3.0f, 0.1f}, {}};
    softLimit(loud, 0.95f);
    EXPECT_LT(peak(loud), 0.95f);
    EXPECT_NEAR(loud.left[2], 0.1f, 1e-3);
}

// ---- Notes as text -------------------------------------------------------------------

TEST(Notation, NoteNames) {
    struct Case {
        const char* name;
        int midi;
    };
    // The number is 12 times (octave + 1) plus the semitone, so f#5 is 72 + 6 = 78. The valid
    // range is 0 to 127: g9 just fits, while a9 would be 129 and is refused with -1.
    for (Case c :
         {Case{"c4", 60}, Case{"a4", 69}, Case{"f#5", 78}, Case{"bb3", 58}, Case{"B3", 59}, Case{"c-1", 0},
          Case{"g9", 127}, Case{"h4", -1}, Case{"c", -1}, Case{"c#", -1}, Case{"c4x", -1}, Case{"a9", -1}})
        EXPECT_EQ(parseNote(c.name), c.midi) << c.name;
}

TEST(Notation, MelodyHoldsRestsAndBars) {
    // Steps are half a beat, starting at beat 4. The bar line takes no time and does not end a
    // note, so the hold after it stretches e5 to a full beat.
    std::vector<Note> notes = melody("c5 - - . e5 | - g5 x9 - g5", 0.5, 0.7f, 4);
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_DOUBLE_EQ(notes[0].beat, 4.0);
    EXPECT_DOUBLE_EQ(notes[0].length, 1.5);
    EXPECT_DOUBLE_EQ(notes[1].beat, 6.0);
    EXPECT_DOUBLE_EQ(notes[1].length, 1.0);
    EXPECT_DOUBLE_EQ(notes[2].midi, 79);
    EXPECT_DOUBLE_EQ(notes[2].length, 0.5); // an unknown token is a rest: the '-' after it holds nothing
    EXPECT_FLOAT_EQ(notes[2].vel, 0.7f);
    EXPECT_DOUBLE_EQ(notes[3].beat, 8.5);
}

TEST(Notation, ChordsVoicingsAndBass) {
    // The unknown word is dropped without taking up time. Roots count semitones from C, so A is 9.
    std::vector<Chord> chords = progression("Am:2 F C7 Bbmaj7 nonsense");
    ASSERT_EQ(chords.size(), 4u);
    EXPECT_EQ(chords[0].root, 9);
    EXPECT_DOUBLE_EQ(chords[0].beats, 8);
    EXPECT_DOUBLE_EQ(chords[1].beat, 8);
    EXPECT_EQ(chords[2].intervals, (std::vector<int>{0, 4, 7, 10}));
    EXPECT_EQ(chords[3].root, 10);
    for (const Chord& c : chords) {
        std::vector<int> v = voicing(c, 60);
        EXPECT_EQ(v.size(), c.intervals.size());
        for (int m : v) {
            // The window from 53 to 64 spans twelve semitones, so each chord tone has exactly one
            // place in it and voicings stay close together.
            EXPECT_GE(m, 53);
            EXPECT_LT(m, 65);
            EXPECT_TRUE(std::any_of(c.intervals.begin(), c.intervals.end(),
                                    [&](int i) { return (c.root + i) % 12 == m % 12; }));
        }
    }
    std::vector<Note> line = bassLine(progression("C F"), 36, "r f - a", 1.0, 1.0f);
    ASSERT_EQ(line.size(), 6u);
    EXPECT_DOUBLE_EQ(line[0].midi, 36);
    EXPECT_DOUBLE_EQ(line[1].midi, 43);
    EXPECT_DOUBLE_EQ(line[1].length, 2.0);
    EXPECT_DOUBLE_EQ(line[2].midi, 40); // approaching F from below
    EXPECT_DOUBLE_EQ(line[3].midi, 41);
    // The pattern lasts one beat and repeats to fill two, giving two hits each time.
    std::vector<Note> hits = rhythm("x.o.", 0.25, 2, 0.1);
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_DOUBLE_EQ(hits[1].beat, 0.6); // the off-beat eighth, swung
}

// ---- Every clip ------------------------------------------------------------------------

void expectHealthy(const engine::audio::Pcm& pcm, const std::string& name, bool loop) {
    // Stops here on a very short clip, since the divisions and the last-frame index below need
    // samples.
    ASSERT_GT(pcm.frames(), 1000u) << name;
    int full = 0;
    double sum = 0;
    for (std::int16_t v : pcm.samples) {
        // Counts -32767 as well, because that is where toPcm clamps negative samples.
        full += std::abs(int(v)) >= 32767 ? 1 : 0;
        sum += double(v) * v;
    }
    double rmsLevel = std::sqrt(sum / double(pcm.samples.size())) / 32768.0;
    EXPECT_EQ(full, 0) << name << " clips";
    EXPECT_GT(rmsLevel, 0.03) << name << " is (nearly) silent";
    if (!loop) return;
    // The wrap from the last frame to the first is no larger than the largest step inside.
    for (int c = 0; c < pcm.channels; ++c) {
        int biggest = 0;
        std::size_t n = pcm.frames();
        for (std::size_t i = 1; i < n; ++i)
            biggest = std::max(biggest, std::abs(pcm.samples[i * pcm.channels + c] -
                                                 pcm.samples[(i - 1) * pcm.channels + c]));
        int wrap = std::abs(pcm.samples[c] - pcm.samples[(n - 1) * pcm.channels + c]);
        EXPECT_LE(wrap, biggest) << name << " seam on channel " << c;
    }
}

TEST(Clips, EveryEffectRendersCleanAndTheSameTwice) {
    for (const ClipSpec& c : catalogue()) {
        if (c.name.starts_with("music")) continue; // long: checked from the built files below
        engine::audio::Pcm pcm = toPcm(c.render());
        expectHealthy(pcm, c.name, c.loop);
        // Exact equality shows up random state carried over from one render to the next.
        if (c.name == "click" || c.name == "rain_loop") {
            EXPECT_EQ(toPcm(c.render()).samples, pcm.samples) << c.name;
        }
    }
}

TEST(Clips, BuiltFilesMatchTheManifest) {
    std::string dir = std::string(AEROLANE_BINARY_DIR) + "/assets/audio/";
    std::ifstream in(dir + "clips.json");
    ASSERT_TRUE(in) << "run the game_audio target first";
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
    // checks.
    nlohmann::json manifest = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(manifest.is_discarded());
    const nlohmann::json& clips = manifest["clips"];
    for (const char* name : {"click", "reward", "countdown_0", "countdown_3", "coin_count_loop", "checkpoint",
                             "nitro_pickup", "barrel_blast", "prop_hit_wood", "rain_loop", "music_menu",
                             "music_drive_1", "music_drive_2", "music_showroom"})
        EXPECT_TRUE(clips.contains(name)) << name;
    // Every name is also a file of its own, so a clip can be found by name alone.
    for (auto& [name, entry] : clips.items())
        EXPECT_EQ(entry["file"].get<std::string>(), name + ".wav");
    std::set<std::string> checked;
    for (auto& [name, entry] : clips.items()) {
        std::string file = entry["file"];
        // Entries may share a file; each file is decoded once.
        if (!checked.insert(file).second) continue;
        std::ifstream wav(dir + file, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(wav)),
                                        std::istreambuf_iterator<char>());
        // A file that could not be opened gives no bytes and fails here, before byte 34 is read.
        ASSERT_GE(bytes.size(), 44u) << file;
        EXPECT_EQ(bytes[34], 16) << file << ": 16-bit"; // canonical header: bits per sample
        std::string error;
        std::optional<engine::audio::Pcm> pcm = engine::audio::decodeWav(bytes, &error);
        ASSERT_TRUE(pcm) << file << ": " << error;
        EXPECT_EQ(pcm->sampleRate, 44100) << file;
        EXPECT_EQ(pcm->channels, entry["channels"].get<int>()) << file;
        EXPECT_NEAR(pcm->seconds(), entry["seconds"].get<double>(), 1e-3) << file;
        // These are the clips the effects test skips, so their level and seam are checked here.
        if (name.starts_with("music")) {
            EXPECT_EQ(pcm->channels, 2) << file;
            EXPECT_GE(pcm->seconds(), 15.0) << file;
            EXPECT_LE(pcm->seconds(), 30.0) << file;
            expectHealthy(*pcm, file, true);
        }
    }
}

} // namespace
