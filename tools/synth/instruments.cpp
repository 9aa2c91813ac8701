/*
 * Synthesises one mono note or drum hit per call, sample by sample. An instrument sets up its
 * oscillators, filters and envelope as locals, then hands render a lambda that captures them by
 * reference and runs once per frame in time order. Phases and filter memory therefore live for one
 * note and depend on that order. Random start phases and noise come from a generator made by
 * seeded, so equal arguments give equal samples. The drums ignore pitch and key-down time and have
 * fixed lengths.
 */
#include "instruments.h"

#include <algorithm>
#include <array>

namespace synth {
namespace {

// f receives the frame index, used for work done every few samples, and the time in seconds. The
// calls must stay in ascending order, because the lambdas advance phases, filters and noise as
// they run.
template <typename F> Signal render(double seconds, F&& f) {
    Signal out(toFrames(seconds));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = f(i, double(i) / kRate);
    return out;
}

// Turns a pitch offset into a frequency ratio, 1200 cents being an octave: cents(-9) is about
// 0.9948 and cents(8) about 1.0046.
double cents(double c) {
    return std::pow(2.0, c / 1200.0);
}
double sine(double hz, double t) {
    return std::sin(kTwoPi * hz * t);
}
// Filters are retuned every kRetune samples: tan() per sample buys nothing audible.
constexpr std::size_t kRetune = 16;

// The salt differs between instruments so that one seed does not give two of them the same random
// stream; the two hats share salt 13 through hat. The unsigned products wrap at 64 bits, which is
// well defined.
Rng seeded(std::uint64_t seed, std::uint64_t salt) {
    return Rng(seed * 0x9e3779b97f4a7c15ull + salt * 0x632be59bd9b4e019ull + 1);
}

// Six detuned square waves, the classic recipe for a cymbal's inharmonic shimmer.
struct Metal {
    std::array<Osc, 6> osc{Osc(Wave::Square), Osc(Wave::Square), Osc(Wave::Square),
                           Osc(Wave::Square), Osc(Wave::Square), Osc(Wave::Square)};
    // Scaling all six frequencies by one factor keeps their ratios, so the timbre moves as a
    // block. Dividing by six keeps the sum within the range of one oscillator.
    float next(double scale) {
        // These values are in hertz, like the frequencies the tonal instruments pass to their
        // oscillators.
        static constexpr std::array<double, 6> kHz = {263.0, 400.0, 421.0, 474.0, 587.0, 845.0};
        float sum = 0;
        for (std::size_t k = 0; k < osc.size(); ++k)
            sum += osc[k].next(kHz[k] * scale);
        return sum / 6.0f;
    }
};

} // namespace

// ---- Tonal ---------------------------------------------------------------------------

Signal pad(double midi, double held, float vel, std::uint64_t seed) {
    Rng rng = seeded(seed, 1);
    Adsr env{0.35, 0.9, 0.7, 1.4};
    double f = noteHz(midi);
    // The order of the random draws is part of the sound: adding or moving one changes the later
    // values for the same seed.
    Osc a(Wave::Saw, rng.uniform()), b(Wave::Saw, rng.uniform()), c(Wave::Saw, rng.uniform());
    Osc sub(Wave::Triangle, rng.uniform());
    double lfoRate = 0.25 + 0.2 * rng.uniform(), lfoPhase = rng.uniform();
    Svf lp;
    double fa = f * cents(-9), fc = f * cents(8);
    return render(env.length(held), [&](std::size_t i, double t) {
        float e = env.at(t, held);
        // Index 0 passes the test, so the filter is tuned before its first sample. With e at 1 and
        // f at 440 the cutoff drifts between 2540 and 3140 Hz.
        if (i % kRetune == 0)
            lp.set(900 + 1500 * e + 300 * std::sin(kTwoPi * (lfoRate * t + lfoPhase)) + f, 0.7);
        float x = (a.next(fa) + b.next(f) + c.next(fc)) / 3.0f + 0.3f * sub.next(f * 0.5);
        return lp.low(x) * e * vel * 0.5f;
    });
}

Signal pluck(double midi, double held, float vel, std::uint64_t seed) {
    Rng rng = seeded(seed, 2);
    Adsr env{0.002, 0.18, 0.3, 0.12};
    double f = noteHz(midi);
    Osc a(Wave::Saw, rng.uniform()), b(Wave::Square, rng.uniform());
    Svf lp;
    double fb = f * cents(5);
    return render(env.length(held), [&](std::size_t i, double t) {
        // Velocity sets how far the filter opens as well as the loudness: the cutoff starts at f +
        // 4800 for vel 1 and at f + 3675 for vel 0.5, then falls towards f + 300.
        if (i % kRetune == 0) lp.set(300 + f + 4500 * std::exp(-t / 0.12) * (0.5 + 0.5 * vel), 1.4);
        float x = 0.6f * a.next(f) + 0.4f * b.next(fb, 0.35);
        return lp.low(x) * env.at(t, held) * vel * 0.45f;
    });
}

Signal lead(double midi, double held, float vel, std::uint64_t seed) {
    Rng rng = seeded(seed, 3);
    Adsr env{0.008, 0.25, 0.75, 0.18};
    double f = noteHz(midi);
    Osc a(Wave::Saw, rng.uniform()), b(Wave::Saw, rng.uniform()), c(Wave::Square, rng.uniform());
    Svf lp;
    const double down = cents(-7), up = cents(7);
    return render(env.length(held), [&](std::size_t i, double t) {
        // Vibrato of up to 0.2 semitone either way. The clamp holds its depth at zero for the
        // first 0.2 s and brings it to full by 0.5 s, so short notes stay steady.
        double vib =
            std::pow(2.0, 0.2 / 12.0 * std::clamp((t - 0.2) / 0.3, 0.0, 1.0) * std::sin(kTwoPi * 5.5 * t));
        if (i % kRetune == 0) lp.set(2200 + f + 2500 * std::exp(-t / 0.2), 1.1);
        double g = f * vib;
        float x = 0.4f * a.next(g * down) + 0.4f * b.next(g * up) + 0.25f * c.next(g * 0.5);
        return lp.low(x) * env.at(t, held) * vel * 0.4f;
    });
}

Signal flute(double midi, double held, float vel, std::uint64_t seed) {
    Rng rng = seeded(seed, 4);
    Adsr env{0.04, 0.2, 0.85, 0.22};
    double f = noteHz(midi);
    Osc tri(Wave::Triangle, 0.25), over(Wave::Sine);
    Svf breath, lp;
    // Both filters keep one tuning for the whole note, so they are set here and not inside the
    // loop. The breath band sits an octave above the note.
    breath.set(f * 2.0, 4.0);
    lp.set(3500, 0.7);
    return render(env.length(held), [&](std::size_t, double t) {
        double vib =
            std::pow(2.0, 0.15 / 12.0 * std::clamp((t - 0.25) / 0.3, 0.0, 1.0) * std::sin(kTwoPi * 5.0 * t));
        float e = env.at(t, held);
        // The breath is scaled by e here and again on return, so it follows the envelope squared:
        // at e = 0.5 the tone is halved but the breath is quartered.
        float x =
            tri.next(f * vib) + 0.15f * over.next(2.0 * f * vib) + 0.5f * breath.band(rng.bipolar()) * e;
        return lp.low(x) * e * vel * 0.55f;
    });
}

Signal bass(double midi, double held, float vel, std::uint64_t seed) {
    Rng rng = seeded(seed, 5);
    Adsr env{0.003, 0.25, 0.65, 0.05};
    double f = noteHz(midi);
    Osc saw(Wave::Saw, rng.uniform()), sub(Wave::Sine);
    Svf lp;
    return render(env.length(held), [&](std::size_t i, double t) {
        // For f = 55 and vel 1 the cutoff falls from 1660 Hz towards 260 Hz with a 60 ms time
        // constant, which makes the plucked start.
        if (i % kRetune == 0) lp.set(150 + 2 * f + 1400 * std::exp(-t / 0.06) * vel, 1.6);
        // The sub skips the filter, so the low end stays steady while the saw's cutoff sweeps.
        float x = lp.low(saw.next(f)) + 0.7f * sub.next(f);
        // Saturating before the envelope keeps the amount of distortion from fading along with the
        // note.
        return std::tanh(1.3f * x) * env.at(t, held) * vel * 0.6f;
    });
}

Signal subBass(double midi, double held, float vel, std::uint64_t) {
    Adsr env{0.008, 0.3, 0.7, 0.08};
    double f = noteHz(midi);
    double phase = 0;
    return render(env.length(held), [&](std::size_t, double t) {
        // The pitch starts 3% sharp and settles, so phase is summed step by step; f * t would be
        // right only for a constant pitch. It counts cycles, and the harmonics below reuse it to
        // stay locked together.
        phase += f * (1.0 + 0.03 * std::exp(-t / 0.015)) / kRate;
        double x = std::sin(kTwoPi * phase) + 0.18 * std::sin(2 * kTwoPi * phase) +
                   0.06 * std::sin(3 * kTwoPi * phase);
        return float(x * env.at(t, held) * std::exp(-t / 1.2) * vel * 0.7);
    });
}

Signal epiano(double midi, double held, float vel, std::uint64_t) {
    double f = noteHz(midi);
    // The decay time is 1.2 s from note 72 up, 1.65 s at note 60 and 2.1 s from note 48 down.
    double tau = 1.2 + 0.9 * std::clamp((72.0 - midi) / 24.0, 0.0, 1.0); // low notes ring longer
    double release = 0.25;
    return render(std::min(held, 4.0) + release, [&](std::size_t, double t) {
        // The modulation index sets the brightness. At vel 1 it starts at 1.92 and sinks towards
        // 0.12, so hard notes begin bright and mellow as they ring.
        double index = (1.6 * vel + 0.2) * std::exp(-t / 0.45) + 0.12;
        double body = std::sin(kTwoPi * f * t + index * std::sin(kTwoPi * f * t));
        double tine = std::sin(kTwoPi * f * t + 0.9 * std::exp(-t / 0.02) * std::sin(kTwoPi * 14.0 * f * t));
        // The 2 ms ramp starts the note from zero and avoids a click.
        double amp = std::min(1.0, t / 0.002) * std::exp(-t / tau);
        // A linear fade on top of the decay. With held = 2 the buffer lasts 2.25 s and the factor
        // reaches zero at its end.
        if (t > held) amp *= std::max(0.0, 1.0 - (t - held) / release);
        return float((0.75 * body + 0.25 * tine * std::exp(-t / 0.3)) * amp * vel * 0.35);
    });
}

Signal bell(double midi, double held, float vel, std::uint64_t) {
    double f = noteHz(midi);
    double release = 0.6;
    return render(std::min(held, 3.0) + release, [&](std::size_t, double t) {
        double index = 2.2 * std::exp(-t / 0.5) * vel + 0.1;
        // The modulator runs at 3.5 times the carrier; this ratio is not a whole number, so the
        // sidebands fall off the harmonic series and sound metallic.
        double x = std::sin(kTwoPi * f * t + index * std::sin(kTwoPi * 3.5 * f * t));
        x += 0.25 * std::sin(kTwoPi * 2.0 * f * t) * std::exp(-t / 0.35);
        double amp = std::min(1.0, t / 0.002) * std::exp(-t / 1.3);
        if (t > held) amp *= std::max(0.0, 1.0 - (t - held) / release);
        return float(x * amp * vel * 0.32);
    });
}

Signal brass(double midi, double held, float vel, std::uint64_t seed) {
    Rng rng = seeded(seed, 6);
    Adsr env{0.03, 0.4, 0.8, 0.22};
    double f = noteHz(midi);
    Osc a(Wave::Saw, rng.uniform()), b(Wave::Saw, rng.uniform()), c(Wave::Saw, rng.uniform());
    Osc d(Wave::Square, rng.uniform());
    Svf lp;
    const double down = cents(-9), up = cents(9);
    return render(env.length(held), [&](std::size_t i, double t) {
        double swell = std::min(1.0, t / 0.1);
        // The swell opens the filter over the first 0.1 s, from 400 + f upwards, so the brightness
        // arrives after the attack.
        if (i % kRetune == 0) lp.set(400 + f + 3200 * swell * (0.75 + 0.25 * std::exp(-t / 0.4)) * vel, 0.9);
        double vib =
            std::pow(2.0, 0.1 / 12.0 * std::clamp((t - 0.3) / 0.3, 0.0, 1.0) * std::sin(kTwoPi * 5.0 * t));
        // The note starts 1.5% flat, about 26 cents, and slides up to pitch with a 40 ms time
        // constant.
        double g = f * (1.0 - 0.015 * std::exp(-t / 0.04)) * vib;
        float x = (a.next(g * down) + b.next(g) + c.next(g * up)) / 3.0f + 0.2f * d.next(g);
        return lp.low(x) * env.at(t, held) * vel * 0.4f;
    });
}

Signal chip(double midi, double held, float vel, std::uint64_t) {
    Adsr env{0.002, 0.08, 0.5, 0.05};
    double f = noteHz(midi);
    Osc sq(Wave::Square);
    Svf lp;
    lp.set(6000, 0.7);
    return render(env.length(held), [&](std::size_t, double t) {
        return lp.low(sq.next(f, 0.25)) * env.at(t, held) * vel * 0.3f;
    });
}

// ---- Drums ---------------------------------------------------------------------------

Signal kick(double, double, float vel, std::uint64_t seed) {
    Rng rng = seeded(seed, 10);
    Svf hp;
    hp.set(3000, 0.7);
    double phase = 0;
    constexpr double kLength = 0.55;
    return render(kLength, [&](std::size_t, double t) {
        // The pitch drops from 168 Hz towards 48 Hz, so the phase is accumulated here too.
        phase += (48.0 + 120.0 * std::exp(-t / 0.035)) / kRate;
        double body = std::tanh(1.4 * std::sin(kTwoPi * phase)) * std::exp(-t / 0.28);
        double click = 0.25 * hp.high(rng.bipolar()) * std::exp(-t / 0.002);
        // The body is still at about 14% when the buffer ends; fading over the last 20 ms keeps
        // that cut from clicking.
        double tailFade = std::clamp((kLength - t) / 0.02, 0.0, 1.0);
        return float((body + click) * tailFade * vel * 0.9);
    });
}

Signal snare(double, double, float vel, std::uint64_t seed) {
    Rng rng = seeded(seed, 11);
    Svf bp, hp;
    bp.set(2500, 0.8);
    hp.set(1200, 0.7);
    return render(0.4, [&](std::size_t, double t) {
        // The lower tone begins near 209 Hz and settles at 190 Hz as the bend dies out.
        double tone = 0.5 * sine(190 * (1 + 0.1 * std::exp(-t / 0.01)), t) * std::exp(-t / 0.06) +
                      0.25 * sine(340, t) * std::exp(-t / 0.04);
        double noise = 0.7 * hp.high(bp.band(rng.bipolar()) * 2.0f) * std::exp(-t / 0.13);
        return float((tone + noise) * vel * 0.8);
    });
}

Signal clap(double, double, float vel, std::uint64_t seed) {
    Rng rng = seeded(seed, 12);
    Svf bp, hp;
    bp.set(1200, 1.2);
    hp.set(600, 0.7);
    return render(0.35, [&](std::size_t, double t) {
        double env = 0;
        // Three bursts start at 0, 10.5 and 21 ms. Each has fallen to about 7% when the next
        // begins, so they are heard as separate hands.
        for (int k = 0; k < 3; ++k) {
            double u = t - 0.0105 * k;
            if (u >= 0) env += std::exp(-u / 0.004);
        }
        // The longer tail joins after the last burst, at 0.8 of a burst's peak.
        if (t > 0.032) env += 0.8 * std::exp(-(t - 0.032) / 0.09);
        return float(hp.high(bp.band(rng.bipolar())) * 2.5 * std::min(env, 1.2) * vel * 0.7);
    });
}

namespace {
Signal hat(float vel, std::uint64_t seed, double tau, double length, float level) {
    Rng rng = seeded(seed, 13);
    Metal metal;
    Svf bp, hp, noiseHp;
    bp.set(9000, 1.0);
    hp.set(7000, 0.7);
    noiseHp.set(8000, 0.7);
    return render(length, [&](std::size_t, double t) {
        float x = hp.high(bp.band(metal.next(1.0))) + 0.4f * noiseHp.high(rng.bipolar());
        // With the open hat's settings about 4% of the level is left at the end, so the last 10 ms
        // are faded to zero.
        double fade = std::clamp((length - t) / 0.01, 0.0, 1.0);
        return float(x * std::exp(-t / tau) * fade * vel * level);
    });
}
} // namespace

Signal closedHat(double, double, float vel, std::uint64_t seed) {
    return hat(vel, seed, 0.03, 0.15, 0.5f);
}
Signal openHat(double, double, float vel, std::uint64_t seed) {
    return hat(vel, seed, 0.22, 0.7, 0.4f);
}

Signal shaker(double, double, float vel, std::uint64_t seed) {
    Rng rng = seeded(seed, 14);
    Svf bp;
    bp.set(7000, 1.5);
    return render(0.15, [&](std::size_t, double t) {
        // Both branches give 1 at 12 ms, so the rise meets the decay without a step.
        double env = t < 0.012 ? t / 0.012 : std::exp(-(t - 0.012) / 0.045);
        return float(bp.band(rng.bipolar()) * env * vel * 0.45);
    });
}

Signal rim(double, double, float vel, std::uint64_t seed) {
    Rng rng = seeded(seed, 15);
    Svf bp;
    bp.set(3000, 1.0);
    return render(0.1, [&](std::size_t, double t) {
        // The slowest part decays with a 15 ms constant and is near 0.1% by the end of the 0.1 s
        // buffer, so no closing fade is needed.
        double x = 0.6 * sine(1750, t) * std::exp(-t / 0.008) + 0.4 * sine(520, t) * std::exp(-t / 0.015) +
                   0.4 * bp.band(rng.bipolar()) * std::exp(-t / 0.005);
        return float(x * vel * 0.5);
    });
}

Signal cymbal(double, double, float vel, std::uint64_t seed) {
    Rng rng = seeded(seed, 16);
    Metal low, high;
    Svf hp, bp;
    hp.set(5000, 0.7);
    bp.set(8000, 0.6);
    constexpr double kLength = 3.0;
    return render(kLength, [&](std::size_t, double t) {
        // The second bank runs at 1.47 times the first, giving twelve frequencies and a denser
        // wash than the hats have.
        float x = bp.band(low.next(1.0) + high.next(1.47)) + 0.6f * hp.high(rng.bipolar());
        double env =
            std::min(1.0, t / 0.002) * std::exp(-t / 0.9) * std::clamp((kLength - t) / 0.05, 0.0, 1.0);
        return float(x * env * vel * 0.35);
    });
}

} // namespace synth
