// Interface sounds and game effects.
#include "catalogue.h"
#include "music.h"

#include <algorithm>
#include <array>

namespace synth {

namespace {

// Calls f once per frame in ascending order, so the lambdas can carry phases, filter states and
// random draws from one sample to the next. A length of 0.06 s gives 2646 frames; right stays
// empty, which keeps the sound mono.
template <typename F> Sound mono(double seconds, F&& f) {
    Sound s;
    s.left.resize(toFrames(seconds));
    for (std::size_t i = 0; i < s.left.size(); ++i)
        s.left[i] = f(i, double(i) / kRate);
    return s;
}

// Stateless: the phase comes from absolute time, which suits a steady pitch. The sweeps below add
// up their own phase instead, because hz * t with a moving hz does not sound at hz.
double sine(double hz, double t) {
    return std::sin(kTwoPi * hz * t);
}

// Places notes of an instrument on a timeline in seconds.
struct Timeline {
    Signal out;
    // Renders the note and sums it in, so overlapping notes simply add and the order of calls does
    // not matter. A negative time lands on frame 0, because toFrames clamps it.
    void add(Instrument inst, double at, double midi, double held, float vel, std::uint64_t seed = 1) {
        mixInto(out, inst(midi, held, vel, seed), toFrames(at));
    }
    void add(const Signal& sig, double at, float g = 1.0f) { mixInto(out, sig, toFrames(at), g); }
    // Gives exactly the requested length: a shorter timeline is padded with silence, and whatever
    // still rings past the end is cut off.
    Sound sound(double seconds) {
        out.resize(toFrames(seconds), 0.0f);
        return Sound{out, {}};
    }
};

// One struck object: a few decaying partials (Hz, time constant s, level) and a noise knock.
struct Mode {
    double hz, tau, level;
};
// The partials all start at phase zero and ring independently, while filtered noise supplies the
// contact sound. The same seed gives the same knock on every run.
Sound modal(std::vector<Mode> modes, double knockCutoff, double knockTau, double length, std::uint64_t seed) {
    Rng rng(seed);
    Svf knock;
    knock.set(knockCutoff, 0.9);
    return mono(length, [&](std::size_t, double t) {
        double x = 0;
        for (const Mode& m : modes)
            x += m.level * sine(m.hz, t) * std::exp(-t / m.tau);
        x += 0.8 * knock.low(rng.bipolar()) * std::exp(-t / knockTau);
        // A ramp over the first 0.5 ms, about 22 frames. The noise would otherwise enter at full
        // level on the first sample and click.
        return float(x * std::min(1.0, t / 0.0005));
    });
}

// The order matters. Subtracting the mean after the fades would lift the silent ends off zero, and
// fading after the scaling could lower the peak that was just set. Meant for one-shots only: on a
// loop the edge fades would be heard as a dip at every repeat.
Sound finish(Sound s, float peakLevel, double fadeIn = 0.001, double fadeOut = 0.02) {
    removeOffset(s);
    fadeEdges(s, fadeIn, fadeOut);
    normalize(s, peakLevel);
    return s;
}

} // namespace

// ---- Interface -----------------------------------------------------------------------

Sound click() {
    Rng rng(11);
    Svf hp;
    hp.set(4000, 0.7);
    double phase = 0;
    return finish(mono(0.06,
                       [&](std::size_t, double t) {
                           // Phase counted in cycles, advanced by the current frequency over the
                           // rate, so the glide has no jumps. It starts at 2200 Hz and falls
                           // towards 1500 Hz; after 10 ms it is near 1757 Hz.
                           phase += (1500 + 700 * std::exp(-t / 0.01)) / kRate;
                           double tone = std::sin(kTwoPi * phase) * std::exp(-t / 0.009);
                           double tick = hp.high(rng.bipolar()) * std::exp(-t / 0.0015);
                           return float(0.8 * tone + 0.5 * tick);
                       }),
                  0.6f, 0.0005, 0.01);
}

// The pitch climbs from 420 Hz towards 940 Hz and has covered about 63 percent of the way after 18
// ms, while the level is already decaying. The short rise is what makes it a pop rather than a
// beep.
Sound buttonTap() {
    double phase = 0;
    return finish(mono(0.12,
                       [&](std::size_t, double t) {
                           // A rising "pop" with a soft second harmonic.
                           phase += (420 + 520 * (1 - std::exp(-t / 0.018))) / kRate;
                           double x = std::sin(kTwoPi * phase) + 0.2 * std::sin(2 * kTwoPi * phase);
                           return float(x * std::min(1.0, t / 0.002) * std::exp(-t / 0.03));
                       }),
                  0.6f, 0.0005, 0.02);
}

Sound rewardJingle() {
    Timeline tl;
    const std::array<const char*, 6> notes = {"c6", "e6", "g6", "c7", "e7", "g7"};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // The six notes start 55 ms apart, the last at 0.275 s, so the held chord at 0.36 s lands
        // just after the run.
        double at = 0.055 * double(i);
        tl.add(bell, at, parseNote(notes[i]), 0.3, 0.9f, i + 1);
        tl.add(chip, at, parseNote(notes[i]), 0.05, 0.6f);
    }
    for (const char* n : {"c6", "e6", "g6", "c7"})
        tl.add(bell, 0.36, parseNote(n), 0.6, 0.6f);
    // Glitter: quick random high pings after the run.
    Rng rng(5);
    for (int i = 0; i < 14; ++i) {
        double at = 0.32 + 0.05 * i + 0.02 * rng.uniform();
        // uniform() stays below 1, so the floor gives 0..11 and the notes 96..107. The level falls
        // from 0.25 to about 0.05 at the last ping, which starts a little before 1 s.
        tl.add(bell, at, 96 + std::floor(rng.uniform() * 12), 0.05, 0.25f * (1.0f - i / 16.0f), 100 + i);
    }
    Sound s = tl.sound(1.7);
    // The echo runs while the sound is still mono; the reverb after it creates the second channel
    // and also spreads the repeats.
    echo(s, 0.12, 0.3f, 0.35f, 6000);
    reverb(s, 0.6f, 0.4f, 0.6f);
    return finish(s, 0.8f, 0.001, 0.1);
}

Sound coinCountLoop() {
    // Four tings per half second, high and low alternating; tails wrap onto the start.
    std::size_t loop = toFrames(0.5);
    Signal out(loop, 0.0f);
    for (int i = 0; i < 4; ++i) {
        double midi = (i % 2 == 0) ? parseNote("b6") : parseNote("e7");
        Signal ting = bell(midi, 0.02, 0.8f, std::uint64_t(i + 1));
        // An extra 60 ms decay on top of the bell's own. It takes each ting down to about 12
        // percent by the time the next one starts 125 ms later, so the strokes stay distinct.
        for (std::size_t k = 0; k < ting.size(); ++k)
            ting[k] *= float(std::exp(-double(k) / kRate / 0.06));
        // Starts are rounded to whole frames: 0, 5513, 11025 and 16538 in a loop of 22050. The
        // gaps differ by one frame at most, also across the repeat.
        mixWrapped(out, ting, toFrames(0.125 * i));
    }
    Sound s{out, {}};
    // Loops do the offset and peak steps themselves and skip finish(), whose fades would break the
    // join. Subtracting a constant and scaling leave the join intact.
    removeOffset(s);
    normalize(s, 0.6f);
    return s;
}

Sound countdownBeep() {
    Osc sq(Wave::Square);
    Svf lp;
    lp.set(2500, 0.7);
    // Held for 0.24 s plus 0.08 s release, the envelope reaches zero at 0.32 s. The default 20 ms
    // fade-out of a 0.34 s sound then covers silence only.
    Adsr env{0.004, 0.05, 0.85, 0.08};
    double f = noteHz(parseNote("a5"));
    return finish(mono(0.34,
                       [&](std::size_t, double t) {
                           double x = 0.7 * sine(f, t) + 0.3 * lp.low(sq.next(f, 0.3));
                           return float(x * env.at(t, 0.24));
                       }),
                  0.7f);
}

Sound countdownGo() {
    // Two oscillators because each keeps its own phase: the second runs at 1.5 times the pitch, a
    // fifth above the first.
    Osc sq(Wave::Square), sq5(Wave::Square);
    Svf lp;
    lp.set(3500, 0.7);
    // With 0.55 s held, the note is over at 0.85 s, which leaves 0.1 s of silence in the dry sound
    // for the reverb to ring into.
    Adsr env{0.004, 0.1, 0.8, 0.3};
    double f = noteHz(parseNote("a6"));
    Sound s = mono(0.95, [&](std::size_t, double t) {
        double vib = 1.0 + 0.004 * std::sin(kTwoPi * 6 * t) * std::min(1.0, t / 0.2);
        double x = 0.6 * sine(f * vib, t) + 0.3 * lp.low(sq.next(f * vib, 0.3)) +
                   0.15 * lp.low(sq5.next(f * 1.5 * vib, 0.3));
        return float(x * env.at(t, 0.55));
    });
    reverb(s, 0.5f, 0.5f, 0.35f);
    return finish(s, 0.75f);
}

Sound checkpointChime() {
    Timeline tl;
    tl.add(bell, 0.0, parseNote("e6"), 0.3, 0.9f);
    tl.add(bell, 0.11, parseNote("b6"), 0.6, 1.0f);
    tl.add(bell, 0.11, parseNote("e7"), 0.4, 0.35f);
    tl.add(pad, 0.0, parseNote("e5"), 0.3, 0.25f);
    tl.add(pad, 0.0, parseNote("b5"), 0.3, 0.25f);
    Sound s = tl.sound(1.5);
    reverb(s, 0.7f, 0.4f, 0.5f);
    return finish(s, 0.8f, 0.001, 0.15);
}

Sound nitroPickup() {
    Rng rng(21);
    Svf bp;
    Sound whoosh = mono(0.8, [&](std::size_t i, double t) {
        // Retuned every 16 frames, about 0.36 ms, instead of on every sample. Index 0 qualifies,
        // so the filter is set before its first use. The square makes the sweep start slowly: from
        // 400 Hz it reaches 1650 Hz at 0.225 s and 5400 Hz at 0.45 s.
        if (i % 16 == 0) bp.set(400 + 5000 * std::pow(std::min(1.0, t / 0.45), 2.0), 2.5);
        // Rises over 50 ms, holds until 0.35 s, then decays to about 2 percent by the end at 0.8
        // s.
        double env = std::min(1.0, t / 0.05) * std::exp(-std::max(0.0, t - 0.35) / 0.12);
        return float(bp.band(rng.bipolar()) * env * 1.2);
    });
    Timeline tl;
    // The whoosh becomes the start of the timeline and the notes are added on top, both counted
    // from time zero.
    tl.out = whoosh.left;
    const std::array<const char*, 4> notes = {"c5", "g5", "c6", "e6"};
    for (std::size_t i = 0; i < notes.size(); ++i)
        tl.add(chip, 0.04 * double(i), parseNote(notes[i]), 0.05, 0.9f);
    tl.add(bell, 0.18, parseNote("g6"), 0.2, 0.8f);
    tl.add(bell, 0.18, parseNote("c7"), 0.2, 0.5f);
    Sound s = tl.sound(0.9);
    echo(s, 0.09, 0.3f, 0.3f, 6000);
    return finish(s, 0.8f, 0.001, 0.08);
}

Sound nitroLoop() {
    // A jet of gas: band-passed noise whose centre breathes with whole cycles per loop, over
    // a low roar. Periodic by construction, so the loop has no seam.
    std::size_t loop = toFrames(2.0);
    Rng rng(31);
    // The noise is drawn once into a table, because both passes of renderPeriodic must see the
    // same input. Drawing from rng inside the lambda would feed the kept pass new values and open
    // a seam.
    Signal noise(loop);
    for (float& v : noise)
        v = rng.bipolar();
    Svf bp, roar, hiss;
    hiss.set(6000, 0.7);
    roar.set(220, 0.8);
    Signal out = renderPeriodic(loop, [&](std::size_t i) {
        std::size_t k = i % loop;
        double t = double(k) / kRate;
        // The two sines complete 2 and 6 cycles in the 2 s loop, so the centre ends where it
        // began. It stays between 650 and 2150 Hz. Other rates need whole cycles per loop too.
        if (i % 16 == 0)
            bp.set(1400 + 500 * std::sin(kTwoPi * 1.0 * t) + 250 * std::sin(kTwoPi * 3.0 * t + 1.0), 1.6);
        float n = noise[k];
        // The roar walks the same table in steps of 7, so it does not follow the hiss sample by
        // sample. The index depends on k alone, which keeps it periodic.
        return 0.9f * bp.band(n) + 0.25f * hiss.high(n) + 1.4f * roar.low(noise[(k * 7 + 13) % loop]);
    });
    Sound s{out, {}};
    removeOffset(s);
    normalize(s, 0.7f);
    return s;
}

// Firing pulses at `hz` (whole cycles in one second) with an uneven lope at 3 Hz and a
// little mechanical noise; the game fades from the idle hum into the higher one with speed.
Sound engineLoopAt(double hz, double cutoff) {
    std::size_t loop = toFrames(1.0);
    Rng rng(41);
    Signal noise(loop);
    for (float& v : noise)
        v = rng.bipolar();
    // These phases run on through both passes and are never reset, so each must complete whole
    // cycles in the 1 s loop. The square runs at hz / 2, therefore hz has to be an even whole
    // number: 60 gives 30 cycles, 132 gives 66.
    Osc saw(Wave::Saw), half(Wave::Square), sub(Wave::Sine);
    Svf lp, mech;
    lp.set(cutoff, 1.3);
    mech.set(1800, 2.0);
    Signal out = renderPeriodic(loop, [&](std::size_t i) {
        double t = double(i % loop) / kRate;
        // The 7 Hz part is what makes the lope uneven. It is applied after the low-pass, so it
        // changes the loudness of the engine tone but not of the mechanical noise.
        double lope = 1.0 + 0.12 * std::sin(kTwoPi * 3.0 * t) + 0.05 * std::sin(kTwoPi * 7.0 * t);
        float x = 0.6f * saw.next(hz) + 0.35f * half.next(hz / 2, 0.4) + 0.5f * sub.next(hz);
        return float(lp.low(x) * lope + 0.05 * mech.band(noise[i % loop]));
    });
    Sound s{out, {}};
    removeOffset(s);
    normalize(s, 0.7f);
    return s;
}

Sound engineLoop() {
    return engineLoopAt(60, 700);
}
// Pitch and cutoff both rise a little more than twofold over the low loop, so the tone colour
// stays related. Length, noise seed and peak are the same in both.
Sound engineLoopHigh() {
    return engineLoopAt(132, 1500);
}

Sound tyreScreech() {
    Rng rng(51);
    Svf squeal, hiss;
    hiss.set(2500, 2.0);
    Osc saw(Wave::Saw);
    OnePole wobble;
    wobble.set(12);
    Adsr env{0.05, 0.2, 0.8, 0.35};
    return finish(mono(1.4,
                       [&](std::size_t i, double t) {
                           // Smoothing white noise at 12 Hz leaves only about 3 percent of its
                           // level, so it is boosted by 8 first to give an audible drift in pitch.
                           double jitter = wobble.low(rng.bipolar() * 8.0f);
                           // Around 1050 Hz: a 7 Hz wobble of 60 Hz either way, the random drift,
                           // and a slow sag that reaches 84 Hz at the end. The oscillator takes a
                           // new frequency per sample and keeps its phase.
                           double f = 1050 + 60 * std::sin(kTwoPi * 7 * t) + 90 * jitter - 60 * t;
                           if (i % 16 == 0) squeal.set(f * 1.2, 6.0);
                           double tone = squeal.band(saw.next(f));
                           double noise = hiss.band(rng.bipolar());
                           double tremolo = 0.8 + 0.2 * std::sin(kTwoPi * 13 * t);
                           return float((1.2 * tone + 0.4 * noise) * tremolo * env.at(t, 1.0));
                       }),
                  0.7f, 0.005, 0.05);
}

Sound crash() {
    Rng rng(61);
    Svf body, glass;
    body.set(700, 0.8);
    glass.set(5000, 0.7);
    double phase = 0;
    Sound s = mono(1.1, [&](std::size_t, double t) {
        phase += (35 + 30 * std::exp(-t / 0.05)) / kRate;
        double thump = std::sin(kTwoPi * phase) * std::exp(-t / 0.2);
        double noise = body.low(rng.bipolar()) * std::exp(-t / 0.08) * 1.5;
        // The frequencies are not multiples of the lowest one (1187 / 523 is about 2.27), so the
        // ear hears struck metal instead of a note.
        double clank = 0.35 *
                       (sine(523, t) + 0.8 * sine(1187, t) + 0.6 * sine(1711, t) + 0.4 * sine(2570, t)) *
                       std::exp(-t / 0.15);
        double shards = 0.25 * glass.high(rng.bipolar()) * std::exp(-t / 0.2);
        // tanh keeps the sum within -1..1 however the layers coincide, and adds grit: a sum of 1
        // comes out near 0.91, a sum of 2 near 0.995.
        return float(std::tanh(1.5 * (thump + noise + clank + shards)));
    });
    reverb(s, 0.4f, 0.6f, 0.25f);
    return finish(s, 0.85f, 0.0005, 0.1);
}

Sound barrelBlast() {
    Rng rng(71);
    Svf body, crack, crackle, rumble;
    crack.set(2000, 0.7);
    crackle.set(2200, 2.0);
    rumble.set(120, 0.7);
    double phase = 0;
    Sound s = mono(2.6, [&](std::size_t i, double t) {
        if (i % 16 == 0) body.set(150 + 2800 * std::exp(-t / 0.25), 0.8);
        // One draw feeds the blast, the snap and the rumble, so they are different bands of the
        // same noise and hit as one event.
        float n = rng.bipolar();
        phase += (30 + 40 * std::exp(-t / 0.12)) / kRate;
        double boom = 1.2 * std::sin(kTwoPi * phase) * std::exp(-t / 0.5) * std::min(1.0, t / 0.004);
        double blast = 1.6 * body.low(n) * std::exp(-t / 0.6);
        double snap = 0.8 * crack.high(n) * std::exp(-t / 0.012);
        // Sparse pops of debris, thinning out.
        double density = 0.004 * std::exp(-t / 0.5);
        // The density is a chance per sample: 0.004 means about 176 pops a second at the start and
        // 65 after half a second. The second draw happens only on a pop, so changing the density
        // also changes all the noise that follows.
        double pop = rng.uniform() < density ? (rng.bipolar() * 6.0) : 0.0;
        double debris = 0.6 * crackle.band(float(pop)) * (t < 1.8 ? 1.0 : 0.0);
        double tail = 1.5 * rumble.low(n) * std::exp(-t / 1.1);
        return float(std::tanh(1.3 * (boom + blast + snap + debris + tail)));
    });
    reverb(s, 0.75f, 0.5f, 0.45f);
    return finish(s, 0.9f, 0.0005, 0.3);
}

// Higher partials die sooner, from 90 ms at 180 Hz to 20 ms at 1150 Hz, which gives the dry, dull
// character of wood.
Sound propHitWood() {
    return finish(
        modal({{180, 0.09, 1.0}, {410, 0.05, 0.6}, {730, 0.03, 0.4}, {1150, 0.02, 0.3}}, 900, 0.01, 0.45, 81),
        0.8f);
}
// Time constants of up to 0.45 s let the unevenly spaced partials ring on, while the bright knock
// lasts only a few milliseconds.
Sound propHitMetal() {
    return finish(
        modal({{320, 0.45, 0.7}, {857, 0.35, 0.6}, {1563, 0.25, 0.45}, {2411, 0.18, 0.3}, {3307, 0.12, 0.2}},
              3000, 0.004, 0.9, 82),
        0.75f);
}
Sound propHitCrate() {
    // Here the knock is low and lasts nearly as long as the deepest partial, 50 ms against 60 ms,
    // so noise makes up much of the sound.
    return finish(modal({{120, 0.06, 1.0}, {265, 0.04, 0.5}, {610, 0.025, 0.3}}, 500, 0.05, 0.4, 83), 0.85f);
}

Sound rainLoop() {
    // Steady hiss, a soft low bed and hundreds of droplets; noise tables and droplet times
    // are laid out on the loop itself, so the end flows into the start.
    std::size_t loop = toFrames(4.0);
    Rng rng(91);
    Sound s{Signal(loop), Signal(loop)};
    // Both sides draw from the same running generator, so they get different noise and droplets,
    // and the rain sounds wide.
    for (int side = 0; side < 2; ++side) {
        Signal noise(loop);
        for (float& v : noise)
            v = rng.bipolar();
        Svf lp, hp, bed;
        lp.set(5000, 0.6);
        hp.set(400, 0.6);
        bed.set(180, 0.6);
        Signal& out = side == 0 ? s.left : s.right;
        out = renderPeriodic(loop, [&](std::size_t i) {
            float n = noise[i % loop];
            // In the second pass i is larger by loop, which shifts i * 3 + 7 by a multiple of
            // loop, so both passes read the same entries.
            return 0.35f * hp.high(lp.low(n)) + 0.6f * bed.low(noise[(i * 3 + 7) % loop]);
        });
        for (int d = 0; d < 260; ++d) {
            double hz = 1800 + 4000 * rng.uniform();
            double tau = 0.002 + 0.004 * rng.uniform();
            float level = 0.15f + 0.35f * rng.uniform();
            // 30 ms is enough: even the longest time constant, just under 6 ms, has decayed below
            // 1 percent by then, so the cut is not heard.
            Signal drop(toFrames(0.03));
            for (std::size_t k = 0; k < drop.size(); ++k) {
                double t = double(k) / kRate;
                // Since the frequency is multiplied by t again, the pitch falls twice as fast as
                // the factor suggests, as hz * (1 - 4t): a 3000 Hz drop ends near 2640 Hz.
                drop[k] = float(level * sine(hz * (1 - 2 * t), t) * std::exp(-t / tau));
            }
            // Must follow the assignment to out above, which would replace the droplets. The start
            // is always inside the loop, and a drop near the end wraps round.
            mixWrapped(out, drop, std::size_t(rng.uniform() * double(loop)));
        }
    }
    removeOffset(s);
    normalize(s, 0.6f);
    return s;
}

Sound levelComplete() {
    Timeline tl;
    // 150 beats a minute, so a beat is 0.4 s and a triplet step about 0.133 s.
    double beat = 60.0 / 150.0;
    double t3 = beat / 3;
    // Triplet pick-up, a big C, a quick IV - V, then the final C with a cymbal.
    const std::array<const char*, 3> pickup = {"g4", "c5", "e5"};
    for (std::size_t i = 0; i < pickup.size(); ++i) {
        tl.add(brass, t3 * double(i), parseNote(pickup[i]), t3 * 0.9, 0.8f, i);
        tl.add(bell, t3 * double(i), parseNote(pickup[i]) + 12, t3, 0.4f, i);
    }
    // The first note listed is also the bass, two octaves down, so put the root first and never
    // pass an empty list.
    auto chordAt = [&](double at, std::initializer_list<const char*> notes, double held, float vel) {
        std::uint64_t seed = 10;
        for (const char* n : notes)
            tl.add(brass, at, parseNote(n), held, vel, seed++);
        tl.add(bass, at, parseNote(*notes.begin()) - 24, held, 0.9f);
        tl.add(kick, at, 0, 0, 0.8f);
    };
    // The chords start at 0.4, 1.0, 1.2 and 1.4 s. The first three are held just short of the next
    // start (0.4 + 0.56 = 0.96 s), so every change is a fresh attack.
    chordAt(beat, {"c5", "e5", "g5", "c6"}, beat * 1.4, 0.9f);
    chordAt(beat * 2.5, {"f4", "a4", "c5", "f5"}, beat * 0.4, 0.8f);
    chordAt(beat * 3.0, {"g4", "b4", "d5", "g5"}, beat * 0.4, 0.85f);
    chordAt(beat * 3.5, {"c5", "e5", "g5", "c6"}, beat * 2.8, 1.0f);
    tl.add(cymbal, beat * 3.5, 0, 0, 0.9f);
    for (const char* n : {"c7", "e7", "g7"})
        tl.add(bell, beat * 3.5, parseNote(n), 1.0, 0.4f);
    Sound s = tl.sound(4.0);
    reverb(s, 0.75f, 0.4f, 0.5f);
    return finish(s, 0.85f, 0.001, 0.4);
}

Sound levelFailed() {
    // A descending "wah-wah": a muted horn stepping down a semitone at a time.
    Timeline tl;
    const std::array<const char*, 4> notes = {"g4", "f#4", "f4", "e4"};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        double at = 0.42 * double(i);
        // Notes start 0.42 s apart, so 0.32 s leaves a short gap; the last one has nothing after
        // it and can be drawn out.
        double held = i + 1 == notes.size() ? 1.0 : 0.32;
        Signal horn = brass(parseNote(notes[i]), held, 0.8f, i + 1);
        // The mute: a band-pass that opens and closes on every note, and wobbles on the last.
        Svf wah;
        for (std::size_t k = 0; k < horn.size(); ++k) {
            double t = double(k) / kRate;
            // Half a sine over the held time: the filter goes from 400 Hz up to 1800 Hz and back,
            // then rests there during the release, because the min stops the sine at pi.
            double open = std::sin(std::numbers::pi * std::min(1.0, t / std::max(held, 0.3)));
            // The last note swings between 0.1 and 1.0 instead, about 500 to 1800 Hz, 4.5 times a
            // second.
            if (i + 1 == notes.size()) open = 0.55 + 0.45 * std::sin(kTwoPi * 4.5 * t);
            if (k % 16 == 0) wah.set(400 + 1400 * open, 2.5);
            horn[k] = wah.band(horn[k]) * 1.8f;
        }
        tl.add(horn, at);
        tl.add(bass, at, parseNote(notes[i]) - 24, held, 0.6f);
    }
    Sound s = tl.sound(2.8);
    reverb(s, 0.6f, 0.5f, 0.35f);
    return finish(s, 0.8f, 0.001, 0.3);
}

Sound splashSting() {
    Timeline tl;
    for (const char* n : {"c4", "g4", "e5", "b5"})
        tl.add(pad, 0.0, parseNote(n), 0.8, 0.6f);
    const std::array<const char*, 4> run = {"g5", "c6", "e6", "b6"};
    for (std::size_t i = 0; i < run.size(); ++i)
        tl.add(bell, 0.25 + 0.09 * double(i), parseNote(run[i]), 0.5, 0.6f, i);
    Sound s = tl.sound(2.2);
    echo(s, 0.18, 0.3f, 0.3f, 5000);
    reverb(s, 0.8f, 0.4f, 0.6f);
    return finish(s, 0.8f, 0.01, 0.3);
}

// ---- The list the game reads -----------------------------------------------------------

const std::vector<ClipSpec>& catalogue() {
    // Built on the first call and never changed, so pointers from findClip stay valid. The entries
    // hold the generator functions themselves; reading the list renders nothing.
    static const std::vector<ClipSpec> kClips = {
        {"click", false, click, {}, "button press in every menu"},
        {"button_tap", false, buttonTap, {}, "soft tap for toggles and cards"},
        {"reward", false, rewardJingle, {}, "coins granted: daily reward, videos, purchases"},
        {"coin_count_loop", true, coinCountLoop, {}, "loops while the completion panel counts up"},
        {"countdown_beep", false, countdownBeep, {"countdown_0", "countdown_1", "countdown_2"}, "3, 2, 1"},
        {"countdown_go", false, countdownGo, {"countdown_3"}, "GO"},
        {"checkpoint", false, checkpointChime, {}, "checkpoint reached"},
        {"nitro_pickup", false, nitroPickup, {}, "nitro bottle collected"},
        {"nitro_loop", true, nitroLoop, {}, "while nitro burns"},
        {"engine_loop", true, engineLoop, {}, "engine hum"},
        {"engine_loop_high", true, engineLoopHigh, {}, "engine at speed (faded in with speed)"},
        {"tyre_screech", false, tyreScreech, {}, "skids and hard turns"},
        {"crash", false, crash, {}, "hard landing or collision"},
        {"barrel_blast", false, barrelBlast, {}, "exploding barrel or drum"},
        {"prop_hit_wood", false, propHitWood, {}, "breakable prop hit"},
        {"prop_hit_metal", false, propHitMetal, {}, "breakable prop hit"},
        {"prop_hit_crate", false, propHitCrate, {}, "breakable prop hit"},
        {"rain_loop", true, rainLoop, {}, "rain weather"},
        {"level_complete", false, levelComplete, {}, "level won"},
        {"level_failed", false, levelFailed, {}, "level lost"},
        {"splash", false, splashSting, {}, "splash screen"},
        {"music_menu", true, musicMenu, {}, "main menu music"},
        {"music_drive_1", true, musicDriveA, {}, "gameplay music"},
        {"music_drive_2", true, musicDriveB, {}, "gameplay music"},
        {"music_showroom", true, musicShowroom, {}, "car showroom music"},
    };
    return kClips;
}

// Exact, case-sensitive match; null when nothing fits. Each entry's name and aliases are tried
// before the next entry, so the earlier entry wins if a name is used twice. "countdown_1" returns
// the countdown_beep entry.
const ClipSpec* findClip(const std::string& name) {
    for (const ClipSpec& c : catalogue()) {
        if (c.name == name) return &c;
        for (const std::string& a : c.aliases)
            if (a == name) return &c;
    }
    return nullptr;
}

} // namespace synth
