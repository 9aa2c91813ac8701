/*
 * Works on float samples in two stages. The oscillator, envelope and filter give one value per
 * call, and the free functions then rework a whole Signal or Sound in place. The oscillator and
 * filter carry state from call to call, so samples have to be asked for in order, while the
 * envelope depends on its arguments alone. Echo and reverb turn a mono Sound into stereo by
 * copying left to right. Both keep the length, so a tail that should be heard needs silent frames
 * appended beforehand. Conversion to 16 bits comes last, as it clips whatever is still too loud.
 */
#include "dsp.h"

#include <algorithm>
#include <array>

namespace synth {

namespace {
// polyBLEP residual for a discontinuity at phase 0 (dt = phase increment).
double blep(double t, double dt) {
    // Just after the jump the residual runs from -1 to 0, just before it from 0 to 1. Subtracted
    // from the saw, it brings both sides to 0 at the wrap. With dt 0 neither branch is taken, so
    // nothing is divided by zero.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}
} // namespace

float Osc::next(double freq, double pw) {
    // The cap of half a cycle per sample means a single subtraction is enough to wrap the phase
    // below. A negative frequency holds the phase still.
    double dt = std::clamp(freq / kRate, 0.0, 0.5);
    double p = mPhase;
    double out = 0;
    switch (mWave) {
    case Wave::Sine:
        out = std::sin(kTwoPi * p);
        break;
    case Wave::Saw:
        out = 2.0 * p - 1.0 - blep(p, dt);
        break;
    // Centred: a narrow pulse would otherwise carry an offset of 2 * pw - 1.
    case Wave::Square:
        // The second residual is shifted to the falling edge at p = pw and has the opposite sign.
        // With pw 0.25 the mean is -0.5, so the levels become 1.5 and -0.5.
        out = (p < pw ? 1.0 : -1.0) + blep(p, dt) - blep(std::fmod(p + 1.0 - pw, 1.0), dt) - (2.0 * pw - 1.0);
        break;
    // Its harmonics fall off as 1/n^2: aliasing stays far below hearing without correction.
    case Wave::Triangle:
        out = 4.0 * std::fabs(p - 0.5) - 1.0;
        break;
    }
    mPhase += dt;
    if (mPhase >= 1.0) mPhase -= 1.0;
    return float(out);
}

float Adsr::at(double t, double held) const {
    if (t < 0) return 0;
    auto level = [&](double u) {
        if (u < attack) return u / std::max(attack, 1e-6);
        double d = (u - attack) / std::max(decay, 1e-6);
        // After one decay time about 2% of the way down to sustain is left (exp(-4)), and the
        // curve keeps closing in.
        return sustain + (1.0 - sustain) * std::exp(-4.0 * d);
    };
    if (t < held) return float(level(t));
    double r = (t - held) / std::max(release, 1e-6);
    if (r >= 1.0) return 0;
    // Exponential-looking release that still reaches exactly zero at its end.
    double shape = (std::exp(-5.0 * r) - std::exp(-5.0)) / (1.0 - std::exp(-5.0));
    // Release starts from the level reached at that moment, so a note let go early doesn't jump:
    // attack 0.1 and held 0.05 release from 0.5.
    return float(level(held) * shape);
}

void Svf::set(double cutoff, double q) {
    // The tangent below grows without bound towards half the sample rate, hence the upper limit.
    // Only coefficients change here, so the cutoff can be swept mid-sound without resetting the
    // integrators.
    cutoff = std::clamp(cutoff, 10.0, kRate * 0.45);
    mG = std::tan(std::numbers::pi * cutoff / kRate);
    mK = 1.0 / std::max(q, 0.05);
    mA1 = 1.0 / (1.0 + mG * (mG + mK));
    mA2 = mG * mA1;
    mA3 = mG * mA2;
}

Svf::Out Svf::process(float x) {
    double v3 = x - mIc2;
    double v1 = mA1 * mIc1 + mA2 * v3;
    double v2 = mIc2 + mA2 * mIc1 + mA3 * v3;
    mIc1 = 2.0 * v1 - mIc1;
    mIc2 = 2.0 * v2 - mIc2;
    // The three outputs satisfy x = low + mK * band + high. At the cutoff, band has a gain of q.
    double low = v2, band = v1, high = x - mK * v1 - v2;
    return {float(low), float(band), float(high)};
}

// ---- Effects -------------------------------------------------------------------------

void echo(Sound& s, double time, float feedback, float mix, double damp, bool pingPong, float dry) {
    if (!s.stereo()) s.right = s.left;
    std::size_t d = std::max<std::size_t>(1, toFrames(time));
    std::vector<float> bufL(d, 0.0f), bufR(d, 0.0f);
    OnePole toneL, toneR;
    toneL.set(damp);
    toneR.set(damp);
    for (std::size_t i = 0, k = 0; i < s.frames(); ++i, k = (k + 1 == d ? 0 : k + 1)) {
        float inL = s.left[i], inR = s.right[i];
        // Slot k was written d frames ago, so it has to be read before it is overwritten. The tone
        // filters sit inside the feedback path and act on every repeat anew.
        float outL = bufL[k], outR = bufR[k];
        if (pingPong) {
            // Mono input enters on the left; each repeat crosses to the other side.
            bufL[k] = toneL.low(0.5f * (inL + inR) + feedback * outR);
            // With time 0.25 and feedback 0.5, a hit is heard left at 0.25 s, right at 0.5 s at
            // half level and left at 0.75 s at a quarter, before mix and damping.
            bufR[k] = toneR.low(feedback * outL);
        } else {
            bufL[k] = toneL.low(inL + feedback * outL);
            bufR[k] = toneR.low(inR + feedback * outR);
        }
        s.left[i] = dry * inL + mix * outL;
        s.right[i] = dry * inR + mix * outR;
    }
}

namespace {
// A delay line that feeds itself through a one-pole low-pass: the higher damp is, the faster the
// highs die away. Nothing comes out for the first n frames.
class Comb {
  public:
    explicit Comb(std::size_t n) : mBuf(n, 0.0f) {}
    float process(float x, float feedback, float damp) {
        float y = mBuf[mIdx];
        mStore = y * (1.0f - damp) + mStore * damp;
        mBuf[mIdx] = x + mStore * feedback;
        if (++mIdx == mBuf.size()) mIdx = 0;
        return y;
    }

  private:
    std::vector<float> mBuf;
    std::size_t mIdx = 0;
    float mStore = 0;
};

// An impulse of 1 comes out at once as -1, then as 1, 0.5, 0.25 and so on every n frames, which
// thickens the echoes from the combs.
class Allpass {
  public:
    explicit Allpass(std::size_t n) : mBuf(n, 0.0f) {}
    float process(float x) {
        float b = mBuf[mIdx];
        mBuf[mIdx] = x + b * 0.5f;
        if (++mIdx == mBuf.size()) mIdx = 0;
        return b - x;
    }

  private:
    std::vector<float> mBuf;
    std::size_t mIdx = 0;
};
} // namespace

void reverb(Sound& s, float size, float damping, float mix, float dry) {
    if (!s.stereo()) s.right = s.left;
    // Mutually prime delay lengths (at 44.1 kHz); the right channel is offset for width.
    static constexpr std::array<int, 8> kComb = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr std::array<int, 4> kAllpass = {556, 441, 341, 225};
    constexpr int kSpread = 23;
    std::vector<Comb> combL, combR;
    std::vector<Allpass> apL, apR;
    for (int n : kComb) {
        combL.emplace_back(std::size_t(n));
        combR.emplace_back(std::size_t(n + kSpread));
    }
    for (int n : kAllpass) {
        apL.emplace_back(std::size_t(n));
        apR.emplace_back(std::size_t(n + kSpread));
    }
    // Stays between 0.7 and 0.98. At 1 or above the combs would never die away.
    float feedback = 0.7f + 0.28f * std::clamp(size, 0.0f, 1.0f);
    float damp = 0.4f * std::clamp(damping, 0.0f, 1.0f);
    // Eight combs are summed, and each can build a steady input up to 50 times at feedback 0.98,
    // so the input is scaled down first.
    constexpr float kInput = 0.015f;
    for (std::size_t i = 0; i < s.frames(); ++i) {
        float in = (s.left[i] + s.right[i]) * kInput;
        float l = 0, r = 0;
        for (std::size_t c = 0; c < kComb.size(); ++c) {
            l += combL[c].process(in, feedback, damp);
            r += combR[c].process(in, feedback, damp);
        }
        for (std::size_t a = 0; a < kAllpass.size(); ++a) {
            l = apL[a].process(l);
            r = apR[a].process(r);
        }
        s.left[i] = dry * s.left[i] + mix * l;
        s.right[i] = dry * s.right[i] + mix * r;
    }
}

// ---- Loops and output ----------------------------------------------------------------

void foldLoop(Signal& x, std::size_t loopFrames) {
    // Also keeps the modulo below from dividing by zero. A signal that is too short is padded with
    // silence.
    if (loopFrames == 0 || x.size() <= loopFrames) {
        x.resize(loopFrames, 0.0f);
        return;
    }
    // Lets notes ring on across the seam: with a loop of 4 frames, frames 8 and 9 are added to 0
    // and 1.
    for (std::size_t i = loopFrames; i < x.size(); ++i)
        x[i % loopFrames] += x[i];
    x.resize(loopFrames);
}

void foldLoop(Sound& s, std::size_t loopFrames) {
    foldLoop(s.left, loopFrames);
    if (s.stereo()) foldLoop(s.right, loopFrames);
}

void crossfadeLoop(Signal& x, std::size_t loopFrames, std::size_t fade) {
    fade = std::min(fade, loopFrames);
    if (x.size() < loopFrames + fade) x.resize(loopFrames + fade, 0.0f);
    for (std::size_t i = 0; i < fade; ++i) {
        double w = (double(i) + 0.5) / double(fade) * std::numbers::pi / 2;
        // Frame 0 becomes nearly x[loopFrames], the natural successor of the loop's last frame, so
        // the repeat joins up. Squared weights add up to 1, which holds the loudness of unrelated
        // material. The input needs fade frames beyond the loop; padded silence would only make
        // the start fade in.
        x[i] = float(x[i] * std::sin(w) + x[loopFrames + i] * std::cos(w));
    }
    x.resize(loopFrames);
}

void crossfadeLoop(Sound& s, std::size_t loopFrames, std::size_t fade) {
    crossfadeLoop(s.left, loopFrames, fade);
    if (s.stereo()) crossfadeLoop(s.right, loopFrames, fade);
}

float peak(const Sound& s) {
    float p = 0;
    for (float v : s.left)
        p = std::max(p, std::fabs(v));
    for (float v : s.right)
        p = std::max(p, std::fabs(v));
    return p;
}

float rms(const Signal& x) {
    if (x.empty()) return 0;
    double sum = 0;
    for (float v : x)
        sum += double(v) * v;
    return float(std::sqrt(sum / double(x.size())));
}

void removeOffset(Sound& s) {
    auto centre = [](Signal& x) {
        if (x.empty()) return;
        double sum = 0;
        for (float v : x)
            sum += v;
        float mean = float(sum / double(x.size()));
        for (float& v : x)
            v -= mean;
    };
    centre(s.left);
    centre(s.right);
}

void gain(Sound& s, float g) {
    for (float& v : s.left)
        v *= g;
    for (float& v : s.right)
        v *= g;
}

void normalize(Sound& s, float target) {
    float p = peak(s);
    // Silence is left alone instead of being divided by zero. One gain for both channels keeps the
    // stereo balance.
    if (p > 1e-9f) gain(s, target / p);
}

void softLimit(Sound& s, float ceiling) {
    // Quiet samples pass almost unchanged, while one right at the ceiling comes out at about 0.76
    // of it. The ceiling must not be 0.
    auto f = [ceiling](float& v) { v = ceiling * std::tanh(v / ceiling); };
    std::for_each(s.left.begin(), s.left.end(), f);
    std::for_each(s.right.begin(), s.right.end(), f);
}

void fadeEdges(Sound& s, double inSeconds, double outSeconds) {
    auto apply = [&](Signal& x) {
        std::size_t in = std::min(toFrames(inSeconds), x.size());
        std::size_t out = std::min(toFrames(outSeconds), x.size());
        // The outermost sample becomes exactly 0. Where the two fades overlap in a short sound,
        // both apply.
        for (std::size_t i = 0; i < in; ++i)
            x[i] *= float(i) / float(in);
        for (std::size_t i = 0; i < out; ++i)
            x[x.size() - 1 - i] *= float(i) / float(out);
    };
    apply(s.left);
    if (s.stereo()) apply(s.right);
}

engine::audio::Pcm toPcm(const Sound& s) {
    engine::audio::Pcm pcm;
    pcm.sampleRate = kRate;
    pcm.channels = s.stereo() ? 2 : 1;
    pcm.samples.reserve(s.frames() * std::size_t(pcm.channels));
    auto quantise = [](float v) {
        // 1.0 maps to 32767 and the range is symmetric, so -32768 is never produced.
        return std::int16_t(std::clamp(std::lround(v * 32767.0f), -32767l, 32767l));
    };
    for (std::size_t i = 0; i < s.frames(); ++i) {
        pcm.samples.push_back(quantise(s.left[i]));
        if (s.stereo()) pcm.samples.push_back(quantise(i < s.right.size() ? s.right[i] : 0.0f));
    }
    return pcm;
}

void mixInto(Signal& dst, const Signal& src, std::size_t at, float g) {
    if (dst.size() < at + src.size()) dst.resize(at + src.size(), 0.0f);
    for (std::size_t i = 0; i < src.size(); ++i)
        dst[at + i] += g * src[i];
}

// Unlike mixInto, this never grows dst, so its loop length has to be set first. In a loop of 100
// frames, 20 frames placed at 90 end on frames 0 to 9.
void mixWrapped(Signal& dst, const Signal& src, std::size_t at, float g) {
    if (dst.empty()) return;
    for (std::size_t i = 0; i < src.size(); ++i)
        dst[(at + i) % dst.size()] += g * src[i];
}

} // namespace synth
