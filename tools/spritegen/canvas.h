// A small vector painter for the generated sprites: shapes are signed distance functions
// (pixels, negative inside), filled with anti-aliased edges onto a float RGBA canvas.
//
//   Canvas c(128, 128);
//   Sdf ring = sdf::annulus(sdf::circle({64, 64}, 40), 6);
//   c.shadow(ring, {0, 4}, 5, rgba(0x000000, 0.3f));
//   c.fill(ring, vertical(rgb(0xffe066), rgb(0xf2a900), 24, 104));
//
// Coordinates are pixels with y down; a pixel's centre is at (x + 0.5, y + 0.5).
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace spritegen {

struct V2 {
    float x = 0, y = 0;
    V2 operator+(V2 o) const { return {x + o.x, y + o.y}; }
    V2 operator-(V2 o) const { return {x - o.x, y - o.y}; }
    V2 operator*(float s) const { return {x * s, y * s}; }
    float length() const { return std::sqrt(x * x + y * y); }
};
inline float dot(V2 a, V2 b) {
    return a.x * b.x + a.y * b.y;
}

// Straight (not premultiplied) colour, 0..1.
struct Color {
    float r = 0, g = 0, b = 0, a = 0;
};
Color rgb(std::uint32_t hex);
Color rgba(std::uint32_t hex, float alpha);
Color mix(Color a, Color b, float t);
Color withAlpha(Color c, float a);
Color lighten(Color c, float amount); // towards white
Color darken(Color c, float amount);  // towards black

using Sdf = std::function<float(V2)>;
using Paint = std::function<Color(V2)>;

namespace sdf {
Sdf circle(V2 centre, float radius);
Sdf ellipse(V2 centre, V2 radii); // approximate distance, exact on the outline
// A rectangle of the given half size with rounded corners.
Sdf box(V2 centre, V2 half, float radius = 0);
Sdf capsule(V2 a, V2 b, float radius);
// A closed polygon (any winding, may be concave).
Sdf polygon(std::vector<V2> points);
// A polyline drawn with round caps and joins.
Sdf stroke(std::vector<V2> points, float radius);
// A star with `points` tips, outer and inner radius, first tip pointing up.
Sdf star(V2 centre, float outer, float inner, int points = 5);
// A ring segment: centre line of the given radius, from angle a0 to a1 (radians, 0 = right,
// counter-clockwise as seen on screen), round caps.
Sdf arc(V2 centre, float radius, float halfWidth, float a0, float a1);

Sdf unite(Sdf a, Sdf b);
Sdf unite(std::vector<Sdf> parts);
Sdf subtract(Sdf a, Sdf b); // a without b
Sdf intersect(Sdf a, Sdf b);
Sdf blend(Sdf a, Sdf b, float k);    // a union with a rounded seam k pixels wide
Sdf offset(Sdf a, float by);         // grows (by > 0) or shrinks the shape
Sdf annulus(Sdf a, float halfWidth); // the outline of a, as a band
Sdf translate(Sdf a, V2 by);
Sdf rotate(Sdf a, V2 pivot, float radians);
} // namespace sdf

Paint solid(Color c);
// Linear gradient from `top` at y0 to `bottom` at y1 (held beyond).
Paint vertical(Color top, Color bottom, float y0, float y1);
Paint radial(Color inner, Color outer, V2 centre, float radius);

class Canvas {
  public:
    Canvas(int width, int height);
    int width() const { return mW; }
    int height() const { return mH; }

    // Paints where the shape is, over what is there. soft is the edge width in pixels
    // (1 for a crisp anti-aliased edge). opacity scales the paint's alpha.
    void fill(const Sdf& shape, const Paint& paint, float soft = 1.0f, float opacity = 1.0f);
    void fill(const Sdf& shape, Color c, float soft = 1.0f) { fill(shape, solid(c), soft); }
    // A blurred copy of the shape, moved by offset, painted under what comes next.
    void shadow(const Sdf& shape, V2 offset, float blur, Color c);
    // Places another canvas with its top-left corner at (x, y), scaled by `scale`.
    void draw(const Canvas& other, float x, float y, float scale = 1.0f);

    // Straight-alpha 8-bit RGBA rows, top first.
    std::vector<std::uint8_t> rgba8() const;
    // The alpha of a pixel, 0..1.
    float alpha(int x, int y) const { return mPx[std::size_t(y) * std::size_t(mW) + std::size_t(x)].a; }

  private:
    int mW, mH;
    std::vector<Color> mPx; // premultiplied
};

// ---- Lettering -------------------------------------------------------------------------

// Bold rounded capitals and digits drawn from strokes: "AEGLNOR" and "0123456789", space.
// em is the cap height in pixels; stroke the half width of a line. The text starts at
// origin (top-left of the cap height). Unknown characters are skipped.
Sdf text(const std::string& s, V2 origin, float em, float stroke);
// The width in pixels of text(s, ..., em, stroke), from the first stroke's edge to the last.
float textWidth(const std::string& s, float em, float stroke);

} // namespace spritegen
