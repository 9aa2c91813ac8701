/*
 * Computes positions along a flight path made of arcs. Each Parabola3D moves in a straight line
 * from its first to its last point and adds a sideways offset whose size comes from a Parabola2D
 * profile. ParabolaFly turns a time into an arc and a fraction of it. Call build first, as it
 * sizes the arrays, then RefreshTransforms, which fills them and must be repeated when the points
 * or the speed change.
 */
#include "track/Parabola.h"

#include <cctype>
#include <cmath>

using engine::Vec3;

// Solves for the coefficients directly. The points (0,0), (1,1), (2,0) give D = 2, a = -1, b = 2,
// c = 0 and the vertex (1,1).
Parabola2D::Parabola2D(float x1, float y1, float x2, float y2, float x3, float y3) {
    float D = (x3 - x2) * (x1 - x2) * (x1 - x3);
    if (D == 0) {
        // Coincident x values: nudge them apart rather than divide by zero.
        x1 += 0.00001f;
        x2 += 0.00002f;
        x3 += 0.00003f;
        D = (x3 - x2) * (x1 - x2) * (x1 - x3);
    }
    a = ((y1 - y2) * x3 + (y3 - y1) * x2 + (y2 - y3) * x1) / D;
    b = -((y1 - y2) * x3 * x3 + (y3 - y1) * x2 * x2 + (y2 - y3) * x1 * x1) / D;
    c = ((x2 - x3) * y1 * x2 * x3 + x1 * x1 * (y3 * x2 - y2 * x3) + x1 * (y2 * x3 * x3 - y3 * x2 * x2)) / D;
    // Points on one line give a = 0 and a vertex that is not finite, though f still follows the
    // line.
    E.x = b / (-2 * a);
    E.y = c + b * E.x + a * E.x * E.x;
    Length = std::sqrt((x3 - x1) * (x3 - x1) + (y3 - y1) * (y3 - y1));
}

namespace {
float horizontal(Vec3 p, Vec3 q) {
    return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.z - q.z) * (p.z - q.z));
}

// The unit vector; the zero vector for a zero, tiny or undefined (NaN) vector.
Vec3 unitOrZero(Vec3 v) {
    float l = v.length();
    // Written as a negated comparison so that NaN, which fails every comparison, also returns
    // zero.
    if (!(l > 1e-6f) || !std::isfinite(l)) return {};
    return v / l;
}
} // namespace

Parabola3D::Parabola3D(Vec3 a, Vec3 b, Vec3 c) : A(a), B(b), C(c) {
    tooClose = horizontal(A, B) < 0.1f && horizontal(B, C) < 0.1f;
    Length = (A - B).length() + (B - C).length();
    if (!tooClose) {
        Vec3 d = (C - A).normalized();
        // F is the foot of the perpendicular from B onto the line A-C. For A (0,0,0), B (5,3,0), C
        // (10,0,0) it is (5,0,0), so the profile passes through (0,0), (5,3), (10,0) and the arc
        // meets B at its middle.
        Vec3 F = A + d * dot(B - A, d);
        parabola2D = Parabola2D(0, 0, (A - F).length(), (B - F).length(), (A - C).length(), 0);
        float fb = (F - B).length();
        h = (B - F) / fb * parabola2D.E.y; // NaN when B lies on A-C: treated as no offset
    } else {
        // Stacked points give no useful chord, so the profile runs over x from 0 to 2 and the
        // offset is vertical. Heights 0, 5 and 0 give (0,0), (1,5), (2,0).
        float s1 = A.y <= B.y ? 1.0f : -1.0f;
        float s2 = A.y <= C.y ? 1.0f : -1.0f;
        Vec3 M = (A + C) / 2;
        parabola2D = Parabola2D(0, 0, 1, s1 * (M - B).length(), 2, s2 * (A - C).length());
        h = Vec3::up();
    }
}

Vec3 Parabola3D::GetPositionAtFraction(float p) const {
    float x = tooClose ? p * 2 : p * (C - A).length();
    Vec3 pos = A * (1 - p) + C * p + unitOrZero(h) * parabola2D.f(x);
    if (tooClose) {
        // Holds the path on one vertical line through A.
        pos.x = A.x;
        pos.z = A.z;
    }
    return pos;
}

bool ParabolaFly::build(size_t count, ParabolaFly& out, std::string& error) {
    // This also rejects zero, so count - 1 below cannot wrap around. One point passes and makes no
    // arcs.
    if (count % 2 == 0) {
        error = "ParabolaRoot needs odd number of points";
        return false;
    }
    size_t n = (count - 1) / 2;
    out.parabolas.assign(n, Parabola3D());
    out.partDuration.assign(n, 0);
    out.Points.assign(count, Vec3());
    out.completeDuration = 0;
    return true;
}

void ParabolaFly::RefreshTransforms(const std::vector<Vec3>& positions, float speed) {
    if (speed <= 0) speed = 1;
    completeDuration = 0;
    Points = positions;
    // Arc 1 uses points 2, 3 and 4, sharing point 2 with arc 0. Arcs without enough points keep
    // their old values and are left out of the total.
    for (size_t i = 0; i < parabolas.size() && 2 * i + 2 < Points.size(); ++i) {
        parabolas[i] = Parabola3D(Points[2 * i], Points[2 * i + 1], Points[2 * i + 2]);
        partDuration[i] = parabolas[i].Length / speed;
        completeDuration += partDuration[i];
    }
}

void ParabolaFly::GetParabolaIndexAtTime(float time, int& index, float& timeInArc) const {
    index = 0;
    float remaining = time;
    int n = int(partDuration.size());
    // With durations 2 and 3, time 2 gives arc 0 at 2, time 2.5 gives arc 1 at 0.5, and time 7
    // gives arc 1 at 5.
    while (index < n - 1 && remaining > partDuration[size_t(index)]) {
        remaining -= partDuration[size_t(index)];
        ++index;
    }
    timeInArc = remaining;
}

Vec3 ParabolaFly::GetPositionAtTime(float time) const {
    if (parabolas.empty()) return Points.empty() ? Vec3() : Points.front();
    int index;
    float t;
    GetParabolaIndexAtTime(time, index, t);
    float dur = partDuration[size_t(index)];
    // An arc without length has no duration; its end is used instead of dividing by zero.
    float p = dur > 0 ? t / dur : 1.0f;
    return parabolas[size_t(index)].GetPositionAtFraction(p);
}

bool cultureLess(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // The cast is needed because tolower is undefined for negative char values.
        int ca = std::tolower((unsigned char)a[i]), cb = std::tolower((unsigned char)b[i]);
        if (ca != cb) return ca < cb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    // Equal but for case: lower case first, as the usual collation does.
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return std::islower((unsigned char)a[i]) && !std::islower((unsigned char)b[i]);
    return false;
}
