/*
 * Shapes and paints are built as closures over a pixel position, and nothing is drawn until a
 * canvas samples them. Shape functions return a signed distance, so they can be nested freely
 * before use. Filling and shadowing walk the canvas through one tile-skipping loop, turn distance
 * into coverage and blend over a shared premultiplied pixel buffer, so later calls cover earlier
 * ones. Lettering turns a string into one more such shape, made of polylines. Export divides alpha
 * back out, because the output rows hold straight colour.
 */
#include "canvas.h"

#include <algorithm>
#include <map>
#include <memory>
#include <numbers>

namespace spritegen {

constexpr float kPi = std::numbers::pi_v<float>;

// ---- Colours -------------------------------------------------------------------------

Color rgb(std::uint32_t hex) {
    return rgba(hex, 1.0f);
}
// Reads hex as red, green, blue from the high byte down and ignores bits above the lower 24:
// 0xffe066 gives 1.0, 0.878, 0.4.
Color rgba(std::uint32_t hex, float alpha) {
    return {float((hex >> 16) & 0xff) / 255.0f, float((hex >> 8) & 0xff) / 255.0f, float(hex & 0xff) / 255.0f,
            alpha};
}
// t is not clamped here, so values outside 0..1 extrapolate; the gradient paints clamp before they
// call it.
Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Color withAlpha(Color c, float a) {
    return {c.r, c.g, c.b, a};
}
Color lighten(Color c, float amount) {
    // The white end carries c's own alpha, so only the colour channels move.
    return mix(c, {1, 1, 1, c.a}, amount);
}
Color darken(Color c, float amount) {
    return mix(c, {0, 0, 0, c.a}, amount);
}

// ---- Shapes --------------------------------------------------------------------------

namespace {
float segmentDistance(V2 p, V2 a, V2 b) {
    V2 pa = p - a, ba = b - a;
    float len = dot(ba, ba);
    // h is where p projects onto the segment, held to 0..1 so that positions past an end measure
    // to that end. With a equal to b the length is 0, and h = 0 makes it the distance to a point.
    float h = len > 0 ? std::clamp(dot(pa, ba) / len, 0.0f, 1.0f) : 0.0f;
    return (pa - ba * h).length();
}
} // namespace

namespace sdf {

Sdf circle(V2 c, float r) {
    return [=](V2 p) { return (p - c).length() - r; };
}

Sdf ellipse(V2 c, V2 r) {
    return [=](V2 p) {
        V2 q = p - c;
        // k0 is 1 on the outline, and dividing by k1 scales the result to about pixels. With radii
        // 20 and 10, a point 25 right of the centre has k0 = 1.25 and k1 = 0.0625, giving 1.25 *
        // 0.25 / 0.0625 = 5.
        float k0 = V2{q.x / r.x, q.y / r.y}.length();
        float k1 = V2{q.x / (r.x * r.x), q.y / (r.y * r.y)}.length();
        // k1 falls to 0 at the centre, where the division would fail; the nearest outline is the
        // smaller radius away.
        if (k1 < 1e-6f) return -std::min(r.x, r.y);
        return k0 * (k0 - 1.0f) / k1;
    };
}

Sdf box(V2 c, V2 half, float radius) {
    // A corner radius larger than the half size would turn the inner rectangle inside out;
    // clamped, the shape ends as a pill or a circle.
    radius = std::min({radius, half.x, half.y});
    return [=](V2 p) {
        // Distance is taken to a rectangle shrunk by radius, then radius is subtracted again,
        // which rounds the corners. Half size 10 by 6 with radius 2, at 13 right of the centre: qx
        // = 5, qy = -4, so 5 + 0 - 2 = 3.
        float qx = std::fabs(p.x - c.x) - half.x + radius;
        float qy = std::fabs(p.y - c.y) - half.y + radius;
        float outside = V2{std::max(qx, 0.0f), std::max(qy, 0.0f)}.length();
        return outside + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

Sdf capsule(V2 a, V2 b, float radius) {
    return [=](V2 p) { return segmentDistance(p, a, b) - radius; };
}

Sdf polygon(std::vector<V2> v) {
    // The points sit behind a shared pointer, so copying the shape, as the combining functions do,
    // does not copy the vector.
    auto pts = std::make_shared<std::vector<V2>>(std::move(v));
    return [pts](V2 p) {
        const std::vector<V2>& v = *pts;
        std::size_t n = v.size();
        // Fewer than three points enclose nothing; the huge distance makes the shape empty.
        if (n < 3) return 1e9f;
        // d stays a squared distance through the loop, with one square root at the end.
        float d = dot(p - v[0], p - v[0]);
        float s = 1.0f;
        for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
            V2 e = v[j] - v[i];
            V2 w = p - v[i];
            V2 b = w - e * std::clamp(dot(w, e) / dot(e, e), 0.0f, 1.0f);
            d = std::min(d, dot(b, b));
            // Together these test whether the edge crosses the horizontal ray from p on one side.
            // The >= paired with < makes the height range half-open, so a vertex shared by two
            // edges is not counted twice and a level edge never counts. An odd number of flips
            // leaves s negative, meaning inside.
            bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
        }
        return s * std::sqrt(d);
    };
}

Sdf stroke(std::vector<V2> v, float radius) {
    auto pts = std::make_shared<std::vector<V2>>(std::move(v));
    return [pts, radius](V2 p) {
        const std::vector<V2>& v = *pts;
        float d = 1e9f;
        for (std::size_t i = 1; i < v.size(); ++i)
            d = std::min(d, segmentDistance(p, v[i - 1], v[i]));
        // A single point has no segment, so it is drawn as a round dot; an empty list keeps the
        // huge distance.
        if (v.size() == 1) d = (p - v[0]).length();
        return d - radius;
    };
}

Sdf star(V2 c, float outer, float inner, int points) {
    std::vector<V2> v;
    for (int i = 0; i < points * 2; ++i) {
        // Angles start at -90 degrees, which is up because y points down. Outer and inner corners
        // alternate, so 5 tips give 10 corners 36 degrees apart.
        float a = -kPi / 2 + float(i) * kPi / float(points);
        float r = (i % 2 == 0) ? outer : inner;
        v.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return polygon(std::move(v));
}

Sdf arc(V2 c, float radius, float halfWidth, float a0, float a1) {
    V2 e0{c.x + radius * std::cos(a0), c.y - radius * std::sin(a0)};
    V2 e1{c.x + radius * std::cos(a1), c.y - radius * std::sin(a1)};
    float span = a1 - a0;
    return [=](V2 p) {
        V2 q = p - c;
        float ang = std::atan2(-q.y, q.x);
        // Adding two full turns keeps the value positive for ordinary start angles, since fmod
        // keeps the sign of its input. t is then the counter-clockwise angle from a0. For an arc
        // from 0 to pi/2, a point straight below has ang = -pi/2 and t = 3pi/2, past the span, so
        // the nearer end cap decides.
        float t = std::fmod(ang - a0 + 4 * kPi, 2 * kPi);
        if (t <= span) return std::fabs(q.length() - radius) - halfWidth;
        return std::min((p - e0).length(), (p - e1).length()) - halfWidth;
    };
}

Sdf unite(Sdf a, Sdf b) {
    return [=](V2 p) { return std::min(a(p), b(p)); };
}
Sdf unite(std::vector<Sdf> parts) {
    // An empty list yields an empty shape, as d keeps its starting value.
    auto all = std::make_shared<std::vector<Sdf>>(std::move(parts));
    return [all](V2 p) {
        float d = 1e9f;
        for (const Sdf& s : *all)
            d = std::min(d, s(p));
        return d;
    };
}
Sdf subtract(Sdf a, Sdf b) {
    // Negating b's distance swaps its inside and outside, so this is a intersected with everything
    // but b.
    return [=](V2 p) { return std::max(a(p), -b(p)); };
}
Sdf intersect(Sdf a, Sdf b) {
    return [=](V2 p) { return std::max(a(p), b(p)); };
}
Sdf blend(Sdf a, Sdf b, float k) {
    return [=](V2 p) {
        float da = a(p), db = b(p);
        // h is 1 where both shapes are equally far and 0 once the distances differ by k or more,
        // where this is a plain union. With k = 4 and both distances 1 the result is 1 - 4 / 4 =
        // 0, so the seam bulges out by one pixel there. k must be above 0.
        float h = std::max(k - std::fabs(da - db), 0.0f) / k;
        return std::min(da, db) - h * h * k * 0.25f;
    };
}
Sdf offset(Sdf a, float by) {
    return [=](V2 p) { return a(p) - by; };
}
Sdf annulus(Sdf a, float halfWidth) {
    return [=](V2 p) { return std::fabs(a(p)) - halfWidth; };
}
Sdf translate(Sdf a, V2 by) {
    return [=](V2 p) { return a(p - by); };
}
Sdf rotate(Sdf a, V2 pivot, float radians) {
    float c = std::cos(radians), s = std::sin(radians);
    return [=](V2 p) {
        V2 q = p - pivot;
        // The sample point is turned backwards, which turns the shape forwards; with y down,
        // positive radians look clockwise on screen.
        return a(V2{pivot.x + c * q.x + s * q.y, pivot.y - s * q.x + c * q.y});
    };
}

} // namespace sdf

Paint solid(Color c) {
    return [c](V2) { return c; };
}
Paint vertical(Color top, Color bottom, float y0, float y1) {
    // The minimum height avoids a division by zero; when y1 is not below y0 on screen, the
    // gradient becomes a nearly hard step at y0.
    return
        [=](V2 p) { return mix(top, bottom, std::clamp((p.y - y0) / std::max(y1 - y0, 1e-3f), 0.0f, 1.0f)); };
}
Paint radial(Color inner, Color outer, V2 centre, float radius) {
    return [=](V2 p) { return mix(inner, outer, std::clamp((p - centre).length() / radius, 0.0f, 1.0f)); };
}

// ---- Canvas --------------------------------------------------------------------------

Canvas::Canvas(int width, int height)
    : mW(std::max(width, 1)), mH(std::max(height, 1)), mPx(std::size_t(mW) * std::size_t(mH)) {}

namespace {
// The weight a must already include the paint's alpha, coverage and opacity, because src.a is not
// read here.
void blend(Color& dst, Color src, float a) {
    // src is straight; dst premultiplied.
    dst.r = src.r * a + dst.r * (1 - a);
    dst.g = src.g * a + dst.g * (1 - a);
    dst.b = src.b * a + dst.b * (1 - a);
    dst.a = a + dst.a * (1 - a);
}
float smoothstep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
} // namespace

// Pixels are visited in tiles: one distance at a tile's centre tells whether the shape can
// reach it at all (distances here never overstate, so a far tile is truly empty).
template <typename F> void forEachNear(int w, int h, const Sdf& shape, V2 shift, float reach, F&& f) {
    constexpr int kTile = 8;
    // Half of 8 times the square root of 2 is 5.657; the factor is rounded up so that a tile's
    // corner pixels stay within the bound.
    const float halfDiagonal = kTile * 0.7072f;
    for (int ty = 0; ty < h; ty += kTile)
        for (int tx = 0; tx < w; tx += kTile) {
            int x1 = std::min(tx + kTile, w), y1 = std::min(ty + kTile, h);
            // Subtracting shift moves the sample into the shape's own coordinates, so a shifted
            // shape needs no wrapper. Tiles cut off by the canvas edge use the centre of what
            // remains.
            V2 centre{float(tx + x1) * 0.5f - shift.x, float(ty + y1) * 0.5f - shift.y};
            if (shape(centre) > halfDiagonal + reach) continue;
            for (int y = ty; y < y1; ++y)
                for (int x = tx; x < x1; ++x)
                    f(x, y, V2{float(x) + 0.5f - shift.x, float(y) + 0.5f - shift.y});
        }
}

void Canvas::fill(const Sdf& shape, const Paint& paint, float soft, float opacity) {
    soft = std::max(soft, 0.25f);
    forEachNear(mW, mH, shape, {0, 0}, soft, [&](int x, int y, V2 p) {
        // The edge ramp is centred on the outline: with soft = 1, coverage is 1 at distance -0.5,
        // 0.5 at 0 and 0 at 0.5. The lower limit on soft keeps this division finite.
        float cover = std::clamp(0.5f - shape(p) / soft, 0.0f, 1.0f);
        if (cover <= 0) return;
        Color c = paint(p);
        blend(mPx[std::size_t(y) * std::size_t(mW) + std::size_t(x)], c, c.a * cover * opacity);
    });
}

void Canvas::shadow(const Sdf& shape, V2 offset, float blur, Color c) {
    blur = std::max(blur, 0.5f);
    forEachNear(mW, mH, shape, offset, blur, [&](int x, int y, V2 p) {
        // Coverage is one half on the outline and fades over blur pixels to either side, so the
        // reach passed above has to be at least blur.
        float cover = 1.0f - smoothstep(-blur, blur, shape(p));
        if (cover <= 0) return;
        blend(mPx[std::size_t(y) * std::size_t(mW) + std::size_t(x)], c, c.a * cover);
    });
}

void Canvas::draw(const Canvas& o, float ox, float oy, float scale) {
    int x0 = std::max(0, int(std::floor(ox))), y0 = std::max(0, int(std::floor(oy)));
    int x1 = std::min(mW, int(std::ceil(ox + float(o.mW) * scale)));
    int y1 = std::min(mH, int(std::ceil(oy + float(o.mH) * scale)));
    constexpr int kSub = 4; // samples per axis: a box filter when shrinking
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Color sum;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    // Maps a sub-sample back to the nearest source pixel. At scale 0.25 the four
                    // samples of column 0 land on source columns 0, 1, 2 and 3, so 16 source
                    // pixels are averaged; much smaller scales start skipping some.
                    int u = int((float(x) + (float(sx) + 0.5f) / kSub - ox) / scale);
                    int v = int((float(y) + (float(sy) + 0.5f) / kSub - oy) / scale);
                    if (u < 0 || v < 0 || u >= o.mW || v >= o.mH) continue;
                    const Color& c = o.mPx[std::size_t(v) * std::size_t(o.mW) + std::size_t(u)];
                    sum.r += c.r, sum.g += c.g, sum.b += c.b, sum.a += c.a;
                }
            // Skipped samples still count in the divisor, so they act as transparent and the
            // placed canvas gets soft borders. Averaging premultiplied values keeps transparent
            // pixels from tinting the result.
            float n = kSub * kSub;
            Color& d = mPx[std::size_t(y) * std::size_t(mW) + std::size_t(x)];
            float a = sum.a / n;
            d.r = sum.r / n + d.r * (1 - a);
            d.g = sum.g / n + d.g * (1 - a);
            d.b = sum.b / n + d.b * (1 - a);
            d.a = a + d.a * (1 - a);
        }
}

std::vector<std::uint8_t> Canvas::rgba8() const {
    std::vector<std::uint8_t> out(mPx.size() * 4);
    auto q = [](float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (std::size_t i = 0; i < mPx.size(); ++i) {
        const Color& c = mPx[i];
        // Undoes the premultiplication; nearly transparent pixels would divide by almost zero, so
        // their colour is written as black.
        float inv = c.a > 1e-6f ? 1.0f / c.a : 0.0f;
        out[i * 4 + 0] = q(c.r * inv);
        out[i * 4 + 1] = q(c.g * inv);
        out[i * 4 + 2] = q(c.b * inv);
        out[i * 4 + 3] = q(c.a);
    }
    return out;
}

// ---- Lettering -------------------------------------------------------------------------

namespace {

struct Glyph {
    float width;                          // in em
    std::vector<std::vector<V2>> strokes; // polylines in em, y down, cap height 0..1
};

// Points of an elliptical arc; angles in degrees, counter-clockwise on screen.
std::vector<V2> arcPoints(V2 c, V2 r, float from, float to, std::vector<V2> before = {}) {
    // About one segment per 7.5 degrees, and at least 4: a full circle gets 48.
    int n = std::max(4, int(std::fabs(to - from) / 7.5f));
    for (int i = 0; i <= n; ++i) {
        float a = (from + (to - from) * float(i) / float(n)) * kPi / 180.0f;
        // The points follow those already in before, so a straight lead-in and the curve form one
        // polyline with no gap.
        before.push_back({c.x + r.x * std::cos(a), c.y - r.y * std::sin(a)});
    }
    return before;
}

std::vector<V2> then(std::vector<V2> a, std::initializer_list<V2> more) {
    a.insert(a.end(), more);
    return a;
}

const std::map<char, Glyph>& glyphs() {
    // Built once, on the first call. A glyph's width sets the advance to the next letter; a space
    // has width but no strokes.
    static const std::map<char, Glyph> kGlyphs = {
        {'A', {0.74f, {{{0, 1}, {0.37f, 0}, {0.74f, 1}}, {{0.16f, 0.64f}, {0.58f, 0.64f}}}}},
        {'E', {0.56f, {{{0.56f, 0}, {0, 0}, {0, 1}, {0.56f, 1}}, {{0, 0.5f}, {0.46f, 0.5f}}}}},
        {'G', {0.84f, {then(arcPoints({0.42f, 0.5f}, {0.42f, 0.5f}, 50, 360), {{0.5f, 0.5f}})}}},
        {'L', {0.52f, {{{0, 0}, {0, 1}, {0.52f, 1}}}}},
        {'N', {0.64f, {{{0, 1}, {0, 0}, {0.64f, 1}, {0.64f, 0}}}}},
        {'O', {0.84f, {arcPoints({0.42f, 0.5f}, {0.42f, 0.5f}, 0, 360)}}},
        {'R',
         {0.6f,
          {then(arcPoints({0.3f, 0.26f}, {0.28f, 0.26f}, 90, -90, {{0, 1}, {0, 0}, {0.3f, 0}}), {{0, 0.52f}}),
           {{0.28f, 0.52f}, {0.6f, 1}}}}},
        {'0', {0.64f, {arcPoints({0.32f, 0.5f}, {0.32f, 0.5f}, 0, 360)}}},
        {'1', {0.26f, {{{0, 0.2f}, {0.26f, 0}, {0.26f, 1}}}}},
        {'2', {0.62f, {then(arcPoints({0.3f, 0.3f}, {0.3f, 0.3f}, 160, -35), {{0, 1}, {0.62f, 1}})}}},
        {'3',
         {0.6f,
          {arcPoints({0.28f, 0.25f}, {0.27f, 0.25f}, 150, -90),
           arcPoints({0.28f, 0.75f}, {0.32f, 0.25f}, 90, -150)}}},
        {'4', {0.64f, {{{0.46f, 1}, {0.46f, 0}, {0, 0.68f}, {0.64f, 0.68f}}}}},
        {'5',
         {0.6f,
          {arcPoints({0.3f, 0.68f}, {0.3f, 0.32f}, 140, -150, {{0.56f, 0}, {0.06f, 0}, {0.02f, 0.46f}})}}},
        {'6', {0.62f, {arcPoints({0.31f, 0.68f}, {0.31f, 0.32f}, 0, 360), {{0.52f, 0}, {0.08f, 0.5f}}}}},
        {'7', {0.6f, {{{0, 0}, {0.6f, 0}, {0.18f, 1}}}}},
        {'8',
         {0.6f,
          {arcPoints({0.3f, 0.25f}, {0.25f, 0.25f}, 0, 360),
           arcPoints({0.3f, 0.74f}, {0.3f, 0.26f}, 0, 360)}}},
        {'9', {0.62f, {arcPoints({0.31f, 0.32f}, {0.31f, 0.32f}, 0, 360), {{0.54f, 0.5f}, {0.1f, 1}}}}},
        {' ', {0.4f, {}}},
    };
    return kGlyphs;
}

float gapFor(float em, float stroke) {
    // Two half widths cover the ink of the neighbouring strokes, leaving 0.12 em clear between
    // them.
    return 2 * stroke + 0.12f * em;
}

} // namespace

float textWidth(const std::string& s, float em, float stroke) {
    float w = 0;
    int n = 0;
    for (char ch : s) {
        auto it = glyphs().find(ch);
        if (it == glyphs().end()) continue;
        w += it->second.width * em;
        ++n;
    }
    // Gaps fall only between known characters, and the last term adds the outer halves of the end
    // strokes. "10" at em 100 and stroke 10 is 26 + 64 + 32 + 20 = 142. The advances must match
    // those in text().
    return n == 0 ? 0 : w + float(n - 1) * gapFor(em, stroke) + 2 * stroke;
}

Sdf text(const std::string& s, V2 origin, float em, float stroke) {
    // All strokes in one shape; a stroke whose bounding box is farther than the nearest line
    // found so far is skipped.
    struct Line {
        std::vector<V2> points;
        V2 lo, hi;
    };
    auto lines = std::make_shared<std::vector<Line>>();
    // Moves the centre lines in by stroke so that the ink, not the centre line, starts at
    // origin.x. Vertically the ink does extend stroke above origin.y.
    float x = origin.x + stroke;
    for (char ch : s) {
        auto it = glyphs().find(ch);
        if (it == glyphs().end()) continue;
        for (const std::vector<V2>& line : it->second.strokes) {
            Line l{{}, {1e9f, 1e9f}, {-1e9f, -1e9f}};
            for (V2 p : line) {
                V2 q{x + p.x * em, origin.y + p.y * em};
                l.points.push_back(q);
                l.lo = {std::min(l.lo.x, q.x), std::min(l.lo.y, q.y)};
                l.hi = {std::max(l.hi.x, q.x), std::max(l.hi.y, q.y)};
            }
            lines->push_back(std::move(l));
        }
        x += it->second.width * em + gapFor(em, stroke);
    }
    return [lines, stroke](V2 p) {
        float best = 1e9f;
        for (const Line& l : *lines) {
            float dx = std::max({l.lo.x - p.x, 0.0f, p.x - l.hi.x});
            float dy = std::max({l.lo.y - p.y, 0.0f, p.y - l.hi.y});
            // The distance to the bounding box is never more than the distance to the line inside
            // it, so skipping cannot change the result. Squares are compared to avoid a root.
            if (dx * dx + dy * dy >= best * best) continue;
            for (std::size_t i = 1; i < l.points.size(); ++i)
                best = std::min(best, segmentDistance(p, l.points[i - 1], l.points[i]));
        }
        return best - stroke;
    };
}

} // namespace spritegen
