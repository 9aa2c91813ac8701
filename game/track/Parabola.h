// The path maths of scripted ramp flights: a chain of parabolic arcs through marker
// points, each arc through three points (start, a point it passes through, end), timed
// by its chord length over a speed.
#pragma once

#include <engine/math/math.h>

#include <string>
#include <vector>

// y = a x^2 + b x + c through three plane points.
class Parabola2D {
  public:
    float a = 0, b = 0, c = 0;
    engine::Vec2 E;   // vertex
    float Length = 0; // straight distance from the first to the third defining point

    Parabola2D() = default;
    Parabola2D(float x1, float y1, float x2, float y2, float x3, float y3);
    float f(float x) const { return a * x * x + b * x + c; }
};

// One arc in world space.
class Parabola3D {
  public:
    float Length = 0; // |A - B| + |B - C|: chords, not the true curve length
    engine::Vec3 A, B, C;
    Parabola2D parabola2D;
    engine::Vec3 h;        // offset direction, scaled by the profile's vertex height
    bool tooClose = false; // A, B and C nearly stacked vertically

    Parabola3D() = default;
    Parabola3D(engine::Vec3 A, engine::Vec3 B, engine::Vec3 C);
    // Position at fraction p of the arc (not clamped: p above 1 continues past C).
    engine::Vec3 GetPositionAtFraction(float p) const;
};

// A chain of arcs: 2n + 1 points make n arcs, consecutive arcs sharing their joining point.
class ParabolaFly {
  public:
    std::vector<engine::Vec3> Points;
    std::vector<Parabola3D> parabolas;
    std::vector<float> partDuration;
    float completeDuration = 0;

    ParabolaFly() = default;
    // An even number of points (zero included) cannot make arcs: `error` says so.
    static bool build(size_t pointCount, ParabolaFly& out, std::string& error);
    // Rebuilds the arcs from the points' current positions; speed <= 0 counts as 1.
    void RefreshTransforms(const std::vector<engine::Vec3>& positions, float speed);
    engine::Vec3 GetPositionAtTime(float time) const;
    // The arc at path time `time` and the time spent on it; a time exactly at an arc's
    // end stays on that arc, times past the end land on the last arc.
    void GetParabolaIndexAtTime(float time, int& index, float& timeInArc) const;
    int arcCount() const { return int(parabolas.size()); }
};

// Orders marker names as a person reading them would with the usual text collation:
// case-insensitively first, character by character ("P10" sorts before "P2").
bool cultureLess(const std::string& a, const std::string& b);
