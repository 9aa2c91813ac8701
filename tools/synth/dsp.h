// Building blocks of the sound generator: oscillators, envelopes, filters, effects and the
// helpers that make loops seamless. Signals are float, nominally -1..1, at kRate.
// Everything is deterministic: noise comes from a seeded generator, never from the clock.
#pragma once

#include <engine/audio/pcm.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace synth {

inline constexpr int kRate = 44100;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

using Signal = std::vector<float>;

// One mono or stereo sound being built. Mono sounds leave right empty.
struct Sound {
    Signal left;
    Signal right;
    bool stereo() const { return !right.empty(); }
    std::size_t frames() const { return left.size(); }
};

// Frequency in Hz of a MIDI note number (69 = A4 = 440 Hz).
inline double noteHz(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}
inline std::size_t toFrames(double seconds) {
    return std::size_t(std::llround(std::max(seconds, 0.0) * kRate));
}

// xorshift64*: cheap, seedable, identical on every machine.
class Rng {
  public:
    explicit Rng(std::uint64_t seed = 0x9e3779b97f4a7c15ull) : mState(seed ? seed : 1) {}
    std::uint64_t next() {
        mState ^= mState >> 12;
        mState ^= mState << 25;
        mState ^= mState >> 27;
        return mState * 0x2545f4914f6cdd1dull;
    }
    float uniform() { return float(next() >> 40) / float(1 << 24); } // 0..1
    float bipolar() { return uniform() * 2.0f - 1.0f; }              // -1..1

  private:
    std::uint64_t mState;
};

// ---- Oscillators ---------------------------------------------------------------------

enum class Wave { Sine, Triangle, Saw, Square };

// A band-limited oscillator (polyBLEP edges on saw and square), phase 0..1.
class Osc {
  public:
    explicit Osc(Wave wave = Wave::Sine, double phase = 0) : mWave(wave), mPhase(phase) {}
    // One sample at freq Hz; pw is the square's duty cycle.
    float next(double freq, double pw = 0.5);

  private:
    Wave mWave;
    double mPhase;
};

// ---- Envelopes -----------------------------------------------------------------------

// Attack-decay-sustain-release level at time t (s) of a note held for `held` seconds.
// Linear attack, exponential-shaped decay and release; 0 once the release is over.
struct Adsr {
    double attack = 0.005, decay = 0.1, sustain = 0.7, release = 0.2;
    float at(double t, double held) const;
    double length(double held) const { return held + release; }
};

// exp(-t / tau), the usual percussive decay.
inline float decayExp(double t, double tau) {
    return float(std::exp(-t / tau));
}

// ---- Filters -------------------------------------------------------------------------

// State-variable filter (topology-preserving): low, band and high outputs at once.
// cutoff in Hz (clamped below Nyquist), q about 0.5 (soft) .. 10 (ringing).
class Svf {
  public:
    struct Out {
        float low, band, high;
    };
    void set(double cutoff, double q);
    Out process(float x);
    float low(float x) { return process(x).low; }
    float band(float x) { return process(x).band; }
    float high(float x) { return process(x).high; }

  private:
    double mG = 0, mK = 1, mA1 = 0, mA2 = 0, mA3 = 0;
    double mIc1 = 0, mIc2 = 0;
};

// One-pole low-pass for smoothing and gentle tone shaping.
class OnePole {
  public:
    void set(double cutoff) { mA = 1.0 - std::exp(-kTwoPi * cutoff / kRate); }
    float low(float x) { return mY += float(mA * (x - mY)); }
    float high(float x) { return x - low(x); }

  private:
    double mA = 1;
    float mY = 0;
};

// ---- Effects (all linear and time-invariant, so loops can be folded after them) -------

// A feedback echo: time in seconds, feedback 0..0.9, damp = low-pass cutoff in the loop.
// Stereo ping-pong when given two channels.
// dry scales the input left in the output (0 for a pure send bus).
void echo(Sound& sound, double time, float feedback, float mix, double damp = 5000, bool pingPong = true,
          float dry = 1.0f);

// A small hall: parallel damped combs and serial all-passes, spread between channels.
// size 0..1 (room length), damping 0..1, mix = wet level. Makes the sound stereo.
void reverb(Sound& sound, float size, float damping, float mix, float dry = 1.0f);

// ---- Loops and output ----------------------------------------------------------------

// Wraps everything past loopFrames onto the start and cuts there: the tails of notes and
// echoes that run over the loop's end sound at its start, as they would on repeat.
void foldLoop(Signal& x, std::size_t loopFrames);
void foldLoop(Sound& s, std::size_t loopFrames);
// Blends the material past loopFrames into the first fade frames (equal power) and cuts:
// for noise-like loops whose tail does not simply add up.
void crossfadeLoop(Signal& x, std::size_t loopFrames, std::size_t fade);
void crossfadeLoop(Sound& s, std::size_t loopFrames, std::size_t fade);

float peak(const Sound& s);
float rms(const Signal& x);
void gain(Sound& s, float g);
// Subtracts each channel's mean: no offset, and a loop stays seamless.
void removeOffset(Sound& s);
// Scales to the given peak.
void normalize(Sound& s, float target = 0.85f);
// Smooth saturation that never reaches ±ceiling; nearly linear below ceiling / 2.
void softLimit(Sound& s, float ceiling = 0.95f);
// Short fades at both ends so a one-shot starts and stops without a click.
void fadeEdges(Sound& s, double inSeconds, double outSeconds);

// 16-bit interleaved samples, rounded, clamped.
engine::audio::Pcm toPcm(const Sound& s);

// Adds src into dst from frame `at`, growing dst as needed, scaled by g.
void mixInto(Signal& dst, const Signal& src, std::size_t at, float g = 1.0f);
// Adds src into a loop of dst.size() frames from frame `at`, wrapping past the end.
void mixWrapped(Signal& dst, const Signal& src, std::size_t at, float g = 1.0f);

// A loop of exactly loopFrames frames from a generator with state (filters, phases):
// sample(i) is asked for i = 0 .. 2 * loopFrames - 1 and must draw its inputs from
// i % loopFrames (noise tables, modulations with whole cycles per loop). The first pass
// only settles the state, the second is kept, so the end flows into the start.
template <typename F> Signal renderPeriodic(std::size_t loopFrames, F&& sample) {
    Signal out(loopFrames, 0.0f);
    for (std::size_t i = 0; i < 2 * loopFrames; ++i) {
        float v = sample(i);
        if (i >= loopFrames) out[i - loopFrames] = v;
    }
    return out;
}

} // namespace synth
