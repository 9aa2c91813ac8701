// Seedable random numbers for game code. The whole game draws from one stream
// (engine::random()), seeded by --seed, so a headless run is repeatable.
#pragma once

#include <engine/math/math.h>

#include <cstdint>

namespace engine {

class Random {
  public:
    explicit Random(uint64_t seed = 1) { setSeed(seed); }
    void setSeed(uint64_t seed);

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
