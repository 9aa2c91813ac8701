/*
 * Generates pseudo-random numbers from four 64-bit words of state. setSeed fills the state from
 * one seed, next advances it, and the other draws are built on next, so the sequence of calls
 * fixes the results.
 */
#include <engine/core/random.h>

namespace engine {
namespace {

uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

} // namespace

void Random::setSeed(uint64_t seed) {
    for (auto& s : mState)
        s = splitmix(seed);
}

// xoshiro256**
uint64_t Random::next() {
    uint64_t* s = mState;
    uint64_t result = rotl(s[1] * 5, 7) * 9;
    uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
}

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    // Widening to 64 bits keeps hi - lo from overflowing when the bounds span the whole int range.
    uint64_t span = uint64_t(int64_t(hi) - int64_t(lo));
    return int(int64_t(lo) + int64_t(next() % span));
}

float Random::value() {
    // The top 24 bits fit a float exactly, and dividing by 2^24 - 1 lets the result reach 1.
    return float(next() >> 40) / float((1ull << 24) - 1);
}

float Random::range(float lo, float hi) {
    return lo + (hi - lo) * value();
}

Vec3 Random::insideUnitSphere() {
    for (;;) {
        // Points of the cube outside the sphere are redrawn, so the number of draws varies.
        Vec3 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        if (p.lengthSquared() <= 1.0f) return p;
    }
}

Random& random() {
    static Random r(1);
    return r;
}

} // namespace engine
