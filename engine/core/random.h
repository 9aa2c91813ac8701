// Seedable random numbers for game code. The whole game draws from one stream
// (engine::random()), seeded by --seed, so a headless run is repeatable.
#pragma once

#include <engine/math/math.h>

#include <array>
#include <cstdint>

namespace engine {

class Random {
  public:
    explicit Random(uint64_t seed = 1) { setSeed(seed); }
    void setSeed(uint64_t seed);
    // The whole generator state: a stream set back to a state draws what it drew from there.
    using State = std::array<uint64_t, 4>;
    State state() const { return {mState[0], mState[1], mState[2], mState[3]}; }
    void setState(const State& s) {
        for (size_t i = 0; i < 4; ++i)
            mState[i] = s[i];
    }

    uint64_t next();
    // Whole number in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int range(int minInclusive, int maxExclusive);
    // Real number in [minInclusive, maxInclusive].
    float range(float minInclusive, float maxInclusive);
    // Uniform in [0, 1].
    float value();
    // Uniform point inside the unit sphere.
    Vec3 insideUnitSphere();

  private:
    uint64_t mState[4] = {};
};

// The game's shared stream.
Random& random();

} // namespace engine
