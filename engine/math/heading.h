// Headings on the ground plane (cars, cameras, movers).
#pragma once

#include <engine/math/math.h>

#include <cmath>

namespace engine {

// Yaw in degrees of a body's nose projected onto the ground plane (0 = +z, 90 = +x).
// When the nose points straight up or down the roof or the floor stands in for it, so a
// car stood on its nose still gets the heading it was driving along.
inline float headingYawDeg(Quat rotation) {
    Vec3 f = rotation * Vec3::forward();
    f.y = 0;
    if (f.lengthSquared() < 0.01f) {
        f = rotation * Vec3::up();
        f.y = 0;
        if ((rotation * Vec3::forward()).y > 0) f = -f;
    }
    if (f.lengthSquared() < 1e-6f) return 0;
    return std::atan2(f.x, f.z) * kRadToDeg;
}

// a - b wrapped to [-180, 180).
inline float angleDelta(float a, float b) {
    float d = std::fmod(a - b + 180.0f, 360.0f);
    if (d < 0) d += 360.0f;
    return d - 180.0f;
}

} // namespace engine
