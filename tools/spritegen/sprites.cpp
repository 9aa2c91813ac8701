// The sprites, in a flat mobile style: soft drop shadows, a darker lip under raised shapes,
// a top-lit gradient and a glossy highlight on the upper half.
//
// Sections: palette; shared looks (raised boxes, glyphs); glyph shapes; coloured icons;
// controls and HUD; cards, panels and bars; lettering. The list of sprites is in
// sprite_list.cpp.
#include "sprites.h"

#include "looks.h"

#include <algorithm>
#include <map>
#include <numbers>

namespace spritegen {

namespace looks {

constexpr float kPi = std::numbers::pi_v<float>;
// The sine, cosine, arc and rotate calls below take radians, while the shapes are laid out in
// degrees.
float deg(float d) {
    return d * kPi / 180.0f;
}

// ---- Palette -------------------------------------------------------------------------

const std::map<std::string, Theme>& themes() {
    // Built on the first call and kept, so the returned reference stays valid. The colours in a
    // row are light, base and lip, in that order.
    static const std::map<std::string, Theme> kThemes = {
        {"green", {rgb(0x8BF07A), rgb(0x34C759), rgb(0x218A3D)}},
        {"blue", {rgb(0x7CC4FF), rgb(0x2D8CFF), rgb(0x1B5FC2)}},
        {"orange", {rgb(0xFFC46B), rgb(0xFF9500), rgb(0xC76A00)}},
        {"red", {rgb(0xFF8A8A), rgb(0xFF3B4E), rgb(0xB8243A)}},
        {"purple", {rgb(0xC6A2FF), rgb(0x8E5CFF), rgb(0x5E36C4)}},
        {"yellow", {rgb(0xFFF08A), rgb(0xFFCC00), rgb(0xC99700)}},
        {"grey", {rgb(0xD5DCE6), rgb(0xA3AEBF), rgb(0x737F92)}},
    };
    return kThemes;
}

// Throws std::out_of_range for a name that is not in the table. The result is a copy, so a caller
// may change it without touching the palette.
Theme theme(const std::string& name) {
    return themes().at(name);
}

// The colour washed out towards grey: the disabled look of a themed control.
Theme faded(const Theme& t) {
    Color grey = rgb(0xB4BCC8);
    // Grey is lightened for the light tone and darkened for the lip, so the three tones stay apart
    // and the box still looks raised after fading.
    return {mix(t.light, lighten(grey, 0.3f), 0.7f), mix(t.base, grey, 0.75f),
            mix(t.lip, darken(grey, 0.3f), 0.75f)};
}

const Color kInk = rgb(0x1E2A44); // outlines and dark text
const Color kShadow = rgba(0x0B1426, 0.32f);
const Color kWhite = rgb(0xFFFFFF);

// ---- Shared looks --------------------------------------------------------------------

// A raised rounded box: shadow, lip, lit face, gloss. pressed sinks the face onto the lip.
void raisedBox(Canvas& c, V2 centre, V2 half, float radius, const Theme& t, float lip, bool pressed) {
    V2 lipCentre = centre + V2{0, lip};
    // A lip of 8 sinks the face by 6 and leaves 2 pixels of lip showing.
    float sink = pressed ? lip * 0.75f : 0.0f;
    V2 face = centre + V2{0, sink};
    c.shadow(sdf::box(lipCentre, half, radius), {0, pressed ? 1.5f : 3.0f}, 4.0f, kShadow);
    c.fill(sdf::box(lipCentre, half, radius), t.lip);
    Color top = pressed ? darken(t.light, 0.08f) : t.light;
    Color bottom = pressed ? darken(t.base, 0.08f) : t.base;
    Sdf faceShape = sdf::box(face, half, radius);
    // The gradient ends at 0.6 of the lower half, which is 80 per cent of the way down the face.
    c.fill(faceShape, vertical(top, bottom, face.y - half.y, face.y + half.y * 0.6f));
    // Gloss on the upper part, inset from the rim.
    Sdf gloss = sdf::intersect(sdf::offset(faceShape, -std::max(3.0f, half.y * 0.08f)),
                               sdf::box(face - V2{0, half.y * 0.5f}, {half.x, half.y * 0.5f}, 0));
    c.fill(gloss, vertical(rgba(0xFFFFFF, 0.38f), rgba(0xFFFFFF, 0.06f), face.y - half.y, face.y));
    // A thin bright rim along the top edge.
    c.fill(sdf::intersect(sdf::annulus(sdf::offset(faceShape, -1.5f), 1.0f),
                          sdf::box(face - V2{0, half.y}, {half.x, half.y * 0.5f}, 0)),
           rgba(0xFFFFFF, 0.35f));
}

// A box whose half extents equal its corner radius is a circle, so buttons of both kinds share one
// look.
void raisedCircle(Canvas& c, V2 centre, float r, const Theme& t, float lip, bool pressed) {
    raisedBox(c, centre, {r, r}, r, t, lip, pressed);
}

// A white (or given colour) glyph with a soft shadow, as drawn on buttons.
void glyph(Canvas& c, const Sdf& shape, float size, Color color) {
    c.shadow(shape, {0, size * 0.05f}, size * 0.05f, rgba(0x0B1426, 0.28f));
    c.fill(shape, color);
}

// ---- Glyph shapes (unit frame: the glyph fills about -0.8..0.8) ---------------------

Sdf pauseShape(Frame f) {
    // The bars reach from 0.17 to 0.51 on either side of the middle, so the gap of 0.34 is as wide
    // as a bar.
    return sdf::unite(sdf::box(f(-0.34f, 0), {0.17f * f.s, 0.6f * f.s}, 0.08f * f.s),
                      sdf::box(f(0.34f, 0), {0.17f * f.s, 0.6f * f.s}, 0.08f * f.s));
}
Sdf playShape(Frame f) {
    // The corners' x values average about -0.01, so the triangle is balanced on the centre
    // although its tip reaches further than its back.
    return sdf::offset(sdf::polygon({f(-0.32f, -0.52f), f(0.6f, 0), f(-0.32f, 0.52f)}), 0.1f * f.s);
}
Sdf homeShape(Frame f) {
    Sdf roof = sdf::offset(sdf::polygon({f(0, -0.72f), f(0.76f, 0.0f), f(-0.76f, 0.0f)}), 0.07f * f.s);
    Sdf body = sdf::box(f(0, 0.32f), {0.52f * f.s, 0.4f * f.s}, 0.08f * f.s);
    Sdf chimney = sdf::box(f(0.44f, -0.42f), {0.09f * f.s, 0.2f * f.s}, 0.03f * f.s);
    // The door runs down to 0.78 while the body ends at 0.72, so the cut is open at the bottom
    // instead of leaving a sill.
    Sdf door = sdf::box(f(0, 0.5f), {0.15f * f.s, 0.28f * f.s}, 0.07f * f.s);
    return sdf::subtract(sdf::unite({roof, body, chimney}), door);
}
// The ring leaves a gap of 70 degrees, from 340 round to 50, and the head at the 50 degree end
// points clockwise into it. r and w are in frame units. A thicker line makes a longer head, so a
// large w with a small r would close the gap.
Sdf circularArrow(Frame f, float r, float w) {
    float a0 = deg(50), a1 = deg(340);
    Sdf ring = sdf::arc(f.c, r * f.s, w * f.s, a0, a1);
    // Angles run counter-clockwise from the right but canvas y grows downwards, hence the minus on
    // the sine.
    V2 p = {f.c.x + r * f.s * std::cos(a0), f.c.y - r * f.s * std::sin(a0)};
    V2 along = {std::sin(a0), std::cos(a0)}; // clockwise tangent on screen
    V2 out = {std::cos(a0), -std::sin(a0)};  // away from the centre
    float head = (w * 2.4f) * f.s;
    // The tip lies 1.1 heads ahead of the ring's end and the two base corners 0.2 behind it, so
    // the base overlaps the ring and no seam shows.
    Sdf tip = sdf::offset(sdf::polygon({p + along * (head * 1.1f), p + out * head - along * (head * 0.2f),
                                        p - out * head - along * (head * 0.2f)}),
                          0.03f * f.s);
    return sdf::unite(ring, tip);
}
Sdf restartShape(Frame f) {
    return circularArrow(f, 0.55f, 0.13f);
}
Sdf nextShape(Frame f) {
    return sdf::stroke({f(-0.22f, -0.56f), f(0.32f, 0), f(-0.22f, 0.56f)}, 0.16f * f.s);
}
Sdf backShape(Frame f) {
    return sdf::unite(sdf::capsule(f(-0.55f, 0), f(0.6f, 0), 0.14f * f.s),
                      sdf::stroke({f(-0.08f, -0.5f), f(-0.6f, 0), f(-0.08f, 0.5f)}, 0.14f * f.s));
}
Sdf gearShape(Frame f) {
    // The teeth start at 0.49 from the centre, just inside the disc's radius of 0.52, so they join
    // it. Moving them out by more than 0.03 would detach them.
    std::vector<Sdf> parts = {sdf::circle(f.c, 0.52f * f.s)};
    for (int k = 0; k < 8; ++k)
        parts.push_back(sdf::rotate(sdf::box(f(0, -0.66f), {0.14f * f.s, 0.17f * f.s}, 0.05f * f.s), f.c,
                                    deg(45.0f * float(k))));
    // The hole is cut after the union, so it goes through whatever part lies over the centre.
    return sdf::subtract(sdf::unite(std::move(parts)), sdf::circle(f.c, 0.21f * f.s));
}
Sdf speakerShape(Frame f) {
    // Shared by the on and off glyphs, so the speaker does not shift when a button swaps between
    // them.
    return sdf::offset(sdf::polygon({f(-0.66f, -0.2f), f(-0.36f, -0.2f), f(-0.02f, -0.52f), f(-0.02f, 0.52f),
                                     f(-0.36f, 0.2f), f(-0.66f, 0.2f)}),
                       0.06f * f.s);
}
Sdf soundOnShape(Frame f) {
    // The waves are centred on the speaker's mouth at x -0.02, and the negative start angle makes
    // them straddle the horizontal. The outer one ends at x 0.68.
    return sdf::unite({speakerShape(f), sdf::arc(f(-0.02f, 0), 0.34f * f.s, 0.08f * f.s, deg(-48), deg(48)),
                       sdf::arc(f(-0.02f, 0), 0.62f * f.s, 0.08f * f.s, deg(-48), deg(48))});
}
Sdf soundOffShape(Frame f) {
    return sdf::unite({speakerShape(f), sdf::capsule(f(0.22f, -0.26f), f(0.7f, 0.26f), 0.1f * f.s),
                       sdf::capsule(f(0.22f, 0.26f), f(0.7f, -0.26f), 0.1f * f.s)});
}
Sdf noteShape(Frame f) {
    // The heads turn about their own centres, which tilts them without moving them away from the
    // stems.
    Sdf head1 =
        sdf::rotate(sdf::ellipse(f(-0.36f, 0.46f), {0.24f * f.s, 0.18f * f.s}), f(-0.36f, 0.46f), deg(20));
    Sdf head2 =
        sdf::rotate(sdf::ellipse(f(0.42f, 0.3f), {0.24f * f.s, 0.18f * f.s}), f(0.42f, 0.3f), deg(20));
    Sdf stem1 = sdf::capsule(f(-0.15f, 0.4f), f(-0.15f, -0.5f), 0.07f * f.s);
    Sdf stem2 = sdf::capsule(f(0.63f, 0.24f), f(0.63f, -0.66f), 0.07f * f.s);
    Sdf beam = sdf::offset(
        sdf::polygon({f(-0.15f, -0.5f), f(0.63f, -0.74f), f(0.63f, -0.5f), f(-0.15f, -0.26f)}), 0.04f * f.s);
    return sdf::unite({head1, head2, stem1, stem2, beam});
}
Sdf musicOnShape(Frame f) {
    // The note spans roughly -0.6 to 0.7 across, so moving it left by 0.06 centres it.
    return noteShape(Frame{f.c - V2{0.06f * f.s, 0}, f.s});
}
Sdf musicOffShape(Frame f) {
    Sdf slash = sdf::capsule(f(-0.72f, -0.72f), f(0.72f, 0.72f), 0.09f * f.s);
    // The gap is 0.2 to either side and the slash 0.09, which leaves a clear band of 0.11 along
    // both sides of the slash. The gap has to be cut before the slash is added, or it would erase
    // the slash.
    Sdf gap = sdf::capsule(f(-0.8f, -0.8f), f(0.8f, 0.8f), 0.2f * f.s);
    return sdf::unite(sdf::subtract(musicOnShape(f), gap), slash);
}
Sdf checkShape(Frame f) {
    return sdf::stroke({f(-0.55f, 0.02f), f(-0.15f, 0.42f), f(0.58f, -0.42f)}, 0.15f * f.s);
}
Sdf closeShape(Frame f) {
    return sdf::unite(sdf::capsule(f(-0.45f, -0.45f), f(0.45f, 0.45f), 0.14f * f.s),
                      sdf::capsule(f(-0.45f, 0.45f), f(0.45f, -0.45f), 0.14f * f.s));
}
Sdf plusShape(Frame f) {
    return sdf::unite(sdf::capsule(f(-0.5f, 0), f(0.5f, 0), 0.15f * f.s),
                      sdf::capsule(f(0, -0.5f), f(0, 0.5f), 0.15f * f.s));
}
Sdf videoShape(Frame f) {
    Sdf body = sdf::box(f(-0.16f, 0), {0.5f * f.s, 0.4f * f.s}, 0.12f * f.s);
    Sdf lens = sdf::offset(sdf::polygon({f(0.36f, -0.12f), f(0.78f, -0.4f), f(0.78f, 0.4f), f(0.36f, 0.12f)}),
                           0.04f * f.s);
    Sdf play = sdf::offset(sdf::polygon({f(-0.3f, -0.2f), f(0.06f, 0), f(-0.3f, 0.2f)}), 0.03f * f.s);
    // The play mark is a hole, so it shows whatever lies behind the glyph.
    return sdf::subtract(sdf::unite(body, lens), play);
}
Sdf smallCar(Frame f) {
    Sdf body = sdf::box(f(0, 0.06f), {0.34f * f.s, 0.11f * f.s}, 0.06f * f.s);
    Sdf cabin = sdf::offset(
        sdf::polygon({f(-0.2f, -0.04f), f(-0.1f, -0.2f), f(0.12f, -0.2f), f(0.22f, -0.04f)}), 0.03f * f.s);
    Sdf wheels =
        sdf::unite(sdf::circle(f(-0.19f, 0.18f), 0.08f * f.s), sdf::circle(f(0.19f, 0.18f), 0.08f * f.s));
    return sdf::unite({body, cabin, wheels});
}
Sdf resetCarShape(Frame f) {
    // The thinner, wider ring leaves a free radius of 0.56, enough for the car, whose body is 0.34
    // to either side.
    return sdf::unite(circularArrow(f, 0.66f, 0.1f), smallCar(f));
}
Sdf cartShape(Frame f) {
    Sdf handle =
        sdf::stroke({f(-0.8f, -0.55f), f(-0.55f, -0.55f), f(-0.32f, 0.25f), f(0.5f, 0.25f)}, 0.08f * f.s);
    Sdf basket = sdf::offset(
        sdf::polygon({f(-0.48f, -0.35f), f(0.72f, -0.35f), f(0.56f, 0.08f), f(-0.36f, 0.08f)}), 0.05f * f.s);
    Sdf wheels =
        sdf::unite(sdf::circle(f(-0.26f, 0.55f), 0.13f * f.s), sdf::circle(f(0.42f, 0.55f), 0.13f * f.s));
    return sdf::unite({handle, basket, wheels});
}
Sdf flameShape(Frame f) {
    Sdf bulb = sdf::circle(f(0, 0.28f), 0.42f * f.s);
    Sdf tip = sdf::polygon({f(-0.34f, 0.1f), f(0.05f, -0.82f), f(0.36f, 0.1f)});
    Sdf lick = sdf::polygon({f(0.2f, 0.0f), f(0.52f, -0.42f), f(0.42f, 0.2f)});
    // The joining distances scale with f.s, so the flame keeps its outline at any size; drawNitro
    // draws it at two.
    return sdf::blend(sdf::blend(bulb, tip, 0.3f * f.s), lick, 0.2f * f.s);
}

// Drive modes: the two steering buttons, a steering wheel, a device tilted to the right.
Sdf modeButtonsShape(Frame f) {
    // d is -1 or 1 and mirrors the triangle. Mirroring also reverses the order of the corners, so
    // sdf::polygon has to accept both windings.
    auto arrow = [&](float d) {
        return sdf::offset(sdf::polygon({f(0.78f * d, 0), f(0.18f * d, -0.46f), f(0.18f * d, 0.46f)}),
                           0.06f * f.s);
    };
    return sdf::unite(arrow(-1), arrow(1));
}
Sdf wheelShape(Frame f) {
    // Used as a button glyph and again, much smaller, on the hub of the on-screen wheel in
    // drawWheel.
    Sdf rim = sdf::annulus(sdf::circle(f.c, 0.64f * f.s), 0.13f * f.s);
    Sdf hub = sdf::circle(f.c, 0.2f * f.s);
    Sdf spokes = sdf::unite({sdf::capsule(f(-0.62f, 0.05f), f(0.62f, 0.05f), 0.09f * f.s),
                             sdf::capsule(f.c, f(0, 0.62f), 0.09f * f.s)});
    return sdf::unite({rim, hub, spokes});
}
Sdf modeTiltShape(Frame f) {
    Sdf body = sdf::box(f.c, {0.3f * f.s, 0.56f * f.s}, 0.1f * f.s);
    Sdf screen = sdf::box(f(0, -0.04f), {0.2f * f.s, 0.38f * f.s}, 0.04f * f.s);
    // The screen is cut out before the turn, so body and screen tilt as one. The two swing marks
    // below lie 180 degrees apart on the same circle.
    Sdf phone = sdf::rotate(sdf::subtract(body, screen), f.c, deg(-28));
    Sdf swing = sdf::arc(f.c, 0.78f * f.s, 0.07f * f.s, deg(40), deg(80));
    Sdf swing2 = sdf::arc(f.c, 0.78f * f.s, 0.07f * f.s, deg(220), deg(260));
    return sdf::unite({phone, swing, swing2});
}

// Rows hold a name, a shape function and a theme name. The theme must be a key of themes(), since
// theme() throws for other names. The list is built once and the reference stays valid.
const std::vector<GlyphEntry>& glyphList() {
    static const std::vector<GlyphEntry> kGlyphs = {
        {"pause", pauseShape, "blue"},       {"play", playShape, "green"},
        {"home", homeShape, "blue"},         {"restart", restartShape, "orange"},
        {"next", nextShape, "green"},        {"back", backShape, "blue"},
        {"settings", gearShape, "purple"},   {"sound_on", soundOnShape, "blue"},
        {"sound_off", soundOffShape, "red"}, {"music_on", musicOnShape, "blue"},
        {"music_off", musicOffShape, "red"}, {"reset_car", resetCarShape, "orange"},
        {"check", checkShape, "green"},      {"close", closeShape, "red"},
        {"video", videoShape, "purple"},     {"cart", cartShape, "orange"},
        {"plus", plusShape, "green"},        {"mode_buttons", modeButtonsShape, "blue"},
        {"mode_wheel", wheelShape, "blue"},  {"mode_tilt", modeTiltShape, "blue"},
    };
    return kGlyphs;
}

// ---- Coloured icons --------------------------------------------------------------------

void drawCoin(Canvas& c, V2 centre, float r) {
    c.shadow(sdf::circle(centre, r), {0, r * 0.08f}, r * 0.08f, kShadow);
    c.fill(sdf::circle(centre, r), vertical(rgb(0xF7B500), rgb(0xC27800), centre.y - r, centre.y + r));
    // The face is 0.82 of the radius and sits 0.04 higher, so the darker rim is 0.14 r thick at
    // the top and 0.22 r at the bottom, which reads as thickness.
    c.fill(sdf::circle(centre - V2{0, r * 0.04f}, r * 0.82f),
           vertical(rgb(0xFFEA80), rgb(0xFFC21A), centre.y - r, centre.y + r));
    c.fill(sdf::annulus(sdf::circle(centre, r * 0.66f), r * 0.035f), rgba(0xD99500, 0.7f));
    Sdf emblem = sdf::offset(sdf::star(centre + V2{0, r * 0.02f}, r * 0.4f, r * 0.18f), r * 0.03f);
    // The pale copy goes down first, slightly lower, so a light edge remains under the emblem and
    // makes it look stamped in.
    c.fill(sdf::translate(emblem, {0, r * 0.04f}), rgba(0xFFF6C8, 0.9f));
    c.fill(emblem, rgb(0xF0A400));
    c.fill(sdf::arc(centre, r * 0.74f, r * 0.05f, deg(105), deg(160)), rgba(0xFFFFFF, 0.75f));
}

void drawGem(Canvas& c, Frame f) {
    std::vector<V2> outline = {f(-0.45f, -0.55f), f(0.45f, -0.55f), f(0.82f, -0.12f), f(0, 0.76f),
                               f(-0.82f, -0.12f)};
    Sdf gem = sdf::polygon(outline);
    c.shadow(gem, {0, f.s * 0.08f}, f.s * 0.08f, kShadow);
    // This fill is the lower right facet too, as no polygon below covers that triangle. It also
    // lies under the seams between the other facets, where soft edges would otherwise let the
    // background through.
    c.fill(gem, rgb(0x137AB3));
    c.fill(sdf::polygon({f(-0.45f, -0.55f), f(0.45f, -0.55f), f(0.25f, -0.12f), f(-0.25f, -0.12f)}),
           rgb(0xA8ECFF));
    c.fill(sdf::polygon({f(-0.45f, -0.55f), f(-0.25f, -0.12f), f(-0.82f, -0.12f)}), rgb(0x6FD8FF));
    c.fill(sdf::polygon({f(0.45f, -0.55f), f(0.82f, -0.12f), f(0.25f, -0.12f)}), rgb(0x4FC3F0));
    c.fill(sdf::polygon({f(-0.82f, -0.12f), f(-0.25f, -0.12f), f(0, 0.76f)}), rgb(0x2FA8E0));
    c.fill(sdf::polygon({f(-0.25f, -0.12f), f(0.25f, -0.12f), f(0, 0.76f)}), rgb(0x53C8F5));
    // Drawn after the facets to hide their outer edges; the band is centred on the outline, so
    // half of it lies outside the gem.
    c.fill(sdf::annulus(gem, f.s * 0.025f), rgba(0x0E5A8A, 0.8f));
    Sdf sparkle = sdf::offset(sdf::star(f(-0.3f, -0.38f), f.s * 0.2f, f.s * 0.04f, 4), f.s * 0.01f);
    c.fill(sparkle, rgba(0xFFFFFF, 0.9f));
}

void drawLock(Canvas& c, Frame f) {
    // The legs run down to y 0 while the body starts at -0.12, so their round ends are hidden once
    // the body is painted over them.
    Sdf shackle = sdf::unite({sdf::arc(f(0, -0.28f), 0.36f * f.s, 0.11f * f.s, 0, kPi),
                              sdf::capsule(f(-0.36f, -0.28f), f(-0.36f, 0.0f), 0.11f * f.s),
                              sdf::capsule(f(0.36f, -0.28f), f(0.36f, 0.0f), 0.11f * f.s)});
    Sdf body = sdf::box(f(0, 0.32f), {0.6f * f.s, 0.44f * f.s}, 0.14f * f.s);
    c.shadow(sdf::unite(shackle, body), {0, f.s * 0.07f}, f.s * 0.07f, kShadow);
    // A copy grown by 0.03 goes under the shackle and leaves a thin dark outline.
    c.fill(sdf::offset(shackle, f.s * 0.03f), rgb(0x55627A));
    c.fill(shackle, vertical(rgb(0xEEF2F7), rgb(0x98A6BC), f.s * -0.2f + f.c.y - f.s * 0.5f, f.c.y));
    // The same body, 0.07 lower and darker, acts as the lip and must come before the body itself.
    c.fill(sdf::translate(body, {0, f.s * 0.07f}), rgb(0xC27800));
    c.fill(body, vertical(rgb(0xFFD35C), rgb(0xF5A000), f.c.y - f.s * 0.1f, f.c.y + f.s * 0.76f));
    c.fill(
        sdf::intersect(sdf::offset(body, -f.s * 0.06f), sdf::box(f(0, 0.05f), {0.6f * f.s, 0.17f * f.s}, 0)),
        rgba(0xFFFFFF, 0.25f));
    Sdf hole = sdf::unite(
        sdf::circle(f(0, 0.24f), 0.12f * f.s),
        sdf::offset(sdf::polygon({f(-0.05f, 0.26f), f(0.05f, 0.26f), f(0.08f, 0.52f), f(-0.08f, 0.52f)}),
                    0.02f * f.s));
    c.fill(hole, rgb(0x7A4A00));
}

void drawStar(Canvas& c, V2 centre, float r, bool filled) {
    // The points reach 0.9 r and the offset adds 0.09 r, so the outline comes to about r. The gold
    // rim of a filled star adds another 0.05 r, which the canvas must have room for.
    Sdf shape = sdf::offset(sdf::star(centre, r * 0.9f, r * 0.43f), r * 0.09f);
    c.shadow(shape, {0, r * 0.07f}, r * 0.07f, kShadow);
    // An empty star uses the same outline as a filled one, so a filled star at the same place and
    // size covers it completely.
    if (!filled) {
        c.fill(shape, rgba(0x2B3A5C, 0.75f));
        c.fill(sdf::annulus(shape, r * 0.04f), rgba(0x10182B, 0.8f));
        c.fill(sdf::offset(sdf::star(centre + V2{0, r * 0.05f}, r * 0.5f, r * 0.24f), r * 0.05f),
               rgba(0x10182B, 0.35f));
        return;
    }
    c.fill(sdf::offset(shape, r * 0.05f), rgb(0xD97A00));
    c.fill(shape, vertical(rgb(0xFFEE70), rgb(0xFFAE00), centre.y - r, centre.y + r * 0.8f));
    Sdf inner = sdf::offset(sdf::star(centre + V2{0, r * 0.04f}, r * 0.52f, r * 0.25f), r * 0.05f);
    c.fill(inner, rgba(0xFFFFFF, 0.28f));
    c.fill(sdf::intersect(sdf::offset(shape, -r * 0.08f),
                          sdf::box(centre - V2{0, r * 0.55f}, {r, r * 0.35f}, 0)),
           rgba(0xFFFFFF, 0.22f));
}

// A repair kit: a white case with a handle and a red cross.
void drawMedikit(Canvas& c, Frame f) {
    // The loop's lower bar lies between y -0.42 and -0.30, below the body's top edge at -0.44, so
    // the body painted later covers it.
    Sdf handle = sdf::annulus(sdf::box(f(0, -0.52f), {0.26f * f.s, 0.16f * f.s}, 0.1f * f.s), 0.06f * f.s);
    Sdf body = sdf::box(f(0, 0.12f), {0.78f * f.s, 0.56f * f.s}, 0.16f * f.s);
    c.shadow(sdf::unite(handle, body), {0, f.s * 0.07f}, f.s * 0.07f, kShadow);
    c.fill(handle, rgb(0x8A94A6));
    c.fill(body, vertical(rgb(0xFFFFFF), rgb(0xD9DFE8), f.c.y - 0.44f * f.s, f.c.y + 0.68f * f.s));
    c.fill(sdf::annulus(body, 0.025f * f.s), rgb(0xB8C2D0));
    // One bar with its half extents swapped gives arms of equal length.
    Sdf cross = sdf::unite(sdf::box(f(0, 0.12f), {0.13f * f.s, 0.36f * f.s}, 0.04f * f.s),
                           sdf::box(f(0, 0.12f), {0.36f * f.s, 0.13f * f.s}, 0.04f * f.s));
    c.fill(cross, vertical(rgb(0xFF5A64), rgb(0xD62839), f.c.y - 0.24f * f.s, f.c.y + 0.48f * f.s));
}

void drawGift(Canvas& c, Frame f) {
    Sdf body = sdf::box(f(0, 0.3f), {0.6f * f.s, 0.44f * f.s}, 0.08f * f.s);
    Sdf lid = sdf::box(f(0, -0.22f), {0.72f * f.s, 0.16f * f.s}, 0.08f * f.s);
    Sdf bow = sdf::unite(
        {sdf::rotate(sdf::ellipse(f(-0.26f, -0.52f), {0.26f * f.s, 0.15f * f.s}), f(-0.26f, -0.52f),
                     deg(-25)),
         sdf::rotate(sdf::ellipse(f(0.26f, -0.52f), {0.26f * f.s, 0.15f * f.s}), f(0.26f, -0.52f), deg(25))});
    c.shadow(sdf::unite({body, lid, bow}), {0, f.s * 0.07f}, f.s * 0.07f, kShadow);
    c.fill(body, vertical(rgb(0xFF6B72), rgb(0xD9304A), f.c.y - 0.14f * f.s, f.c.y + 0.74f * f.s));
    c.fill(sdf::box(f(0, -0.04f), {0.6f * f.s, 0.04f * f.s}, 0),
           rgba(0x8C1A2E, 0.35f)); // the lid's shadow on the box
    c.fill(lid, vertical(rgb(0xFF8D92), rgb(0xF04A5E), f.c.y - 0.38f * f.s, f.c.y - 0.06f * f.s));
    Color ribbon = rgb(0xFFD23F);
    // One strip from y -0.36 to 0.76 crosses both lid and box, so it has to come after both of
    // them.
    c.fill(sdf::box(f(0, 0.2f), {0.12f * f.s, 0.56f * f.s}, 0),
           vertical(rgb(0xFFE27A), rgb(0xF2B600), f.c.y - 0.4f * f.s, f.c.y + 0.8f * f.s));
    // Half of this band lies inside the bow and is covered by the next fill, leaving a darker
    // outline of 0.05.
    c.fill(sdf::annulus(bow, 0.05f * f.s), rgb(0xE0A800));
    c.fill(bow, ribbon);
    // Shrinking the bow by 0.09 leaves a lighter border round a darker middle, which suggests
    // loops.
    c.fill(sdf::offset(bow, -0.09f * f.s), rgb(0xF2B600));
    c.fill(sdf::circle(f(0, -0.44f), 0.12f * f.s), rgb(0xFFE27A));
}

// ---- Controls and HUD ----------------------------------------------------------------

void drawNitro(Canvas& c) {
    float w = float(c.width());
    // The layout takes the width for both directions, so the canvas must be at least about as tall
    // as it is wide. The button sits 6 pixels high to make room for its lip and shadow.
    V2 centre{w / 2, w / 2 - 6};
    raisedCircle(c, centre, w * 0.42f, theme("blue"), 8, false);
    c.fill(sdf::annulus(sdf::circle(centre, w * 0.36f), 2.5f), rgba(0xFFFFFF, 0.35f));
    Frame f{centre + V2{0, w * 0.03f}, w * 0.34f};
    Sdf outer = flameShape(f);
    c.shadow(outer, {0, 3}, 4, rgba(0x0B1426, 0.35f));
    c.fill(outer, vertical(rgb(0xFFE066), rgb(0xFF5A1F), f.c.y - f.s * 0.8f, f.c.y + f.s * 0.7f));
    // The inner flame is 0.55 the size and moved down by 0.3, which puts its base at 0.685 of f.s
    // against 0.70 for the outer one, so both seem to burn from the same spot.
    Frame inner{f.c + V2{0, f.s * 0.3f}, f.s * 0.55f};
    c.fill(flameShape(inner),
           vertical(rgb(0xFFFFFF), rgb(0xFFE066), inner.c.y - inner.s, inner.c.y + inner.s * 0.7f));
}

void drawGaugeRing(Canvas& c, bool fill) {
    float w = float(c.width());
    V2 centre{w / 2, w / 2};
    // The long ticks end at 0.48 w plus a cap of 2 pixels from the centre, so they fit only on
    // canvases wider than 100 pixels.
    float r = w * 0.36f, half = w * 0.045f;
    Sdf ring = sdf::annulus(sdf::circle(centre, r), half);
    // The fill has the ring's exact geometry and nothing else, so it lines up when laid over the
    // other picture at the same size.
    if (fill) {
        c.fill(ring, kWhite);
        return;
    }
    c.shadow(ring, {0, 3}, 5, kShadow);
    c.fill(ring, rgba(0x10182B, 0.55f));
    c.fill(sdf::annulus(sdf::circle(centre, r + half), 1.5f), rgba(0xFFFFFF, 0.6f));
    c.fill(sdf::annulus(sdf::circle(centre, r - half), 1.5f), rgba(0xFFFFFF, 0.3f));
    for (int k = 0; k < 24; ++k) {
        float a = deg(15.0f * float(k));
        // Ticks are 15 degrees apart and the long ones, at even k, 30 degrees apart.
        float len = k % 2 == 0 ? 0.055f : 0.03f;
        V2 dir{std::cos(a), std::sin(a)};
        c.fill(sdf::capsule(centre + dir * (r + half + w * 0.02f),
                            centre + dir * (r + half + w * (0.02f + len)), 2.0f),
               rgba(0xFFFFFF, 0.7f));
    }
}

void drawPedal(Canvas& c, const Theme& accent) {
    float w = float(c.width()), h = float(c.height());
    V2 centre{w / 2, h / 2 - 4};
    // The pedal spans y 10 to h - 18; the extra space below holds the 6 pixel base and its shadow.
    V2 half{w / 2 - 10, h / 2 - 14};
    float radius = std::min(w, h) * 0.18f;
    Sdf outer = sdf::box(centre, half, radius);
    c.shadow(outer, {0, 6}, 7, kShadow);
    c.fill(sdf::translate(outer, {0, 6}), rgb(0x151B27));
    c.fill(outer, vertical(rgb(0x4A5670), rgb(0x2A3244), centre.y - half.y, centre.y + half.y));
    Sdf plate = sdf::offset(outer, -8);
    c.fill(plate, vertical(rgb(0x6D7B94), rgb(0x46526A), centre.y - half.y, centre.y + half.y));
    // At least three ridges, which also keeps the division by ridges - 1 below away from zero.
    // With h 200, half.y is 86 and 172 / 26 gives 6.
    int ridges = std::max(3, int(half.y * 2 / 26));
    for (int i = 0; i < ridges; ++i) {
        // Spreads the ridges evenly from 22 pixels below the top to 22 above the bottom; with six
        // of them on a 200 pixel pedal they are 25.6 apart.
        float y = centre.y - half.y + 22 + (half.y * 2 - 44) * float(i) / float(ridges - 1);
        // The dark copy lies 2 pixels lower and goes first, so it shows as a shadow under the
        // bright ridge.
        c.fill(sdf::capsule({centre.x - half.x + 22, y + 2}, {centre.x + half.x - 22, y + 2}, 4),
               rgba(0x1E2533, 0.8f));
        c.fill(sdf::capsule({centre.x - half.x + 22, y}, {centre.x + half.x - 22, y}, 4),
               rgba(0x9AA8C0, 0.95f));
    }
    c.fill(sdf::annulus(outer, 2.5f), accent.base);
    c.fill(sdf::intersect(sdf::offset(outer, -3), sdf::box(centre - V2{0, half.y}, {half.x, 10}, 0)),
           rgba(0xFFFFFF, 0.15f));
}

void drawSteer(Canvas& c, bool left) {
    float w = float(c.width());
    V2 centre{w / 2, w / 2};
    float r = w * 0.43f;
    c.shadow(sdf::circle(centre, r), {0, 3}, 6, rgba(0x0B1426, 0.25f));
    c.fill(sdf::circle(centre, r), rgba(0xFFFFFF, 0.22f));
    c.fill(sdf::annulus(sdf::circle(centre, r - 2.5f), 2.5f), rgba(0xFFFFFF, 0.75f));
    Frame f{centre, r * 0.62f};
    // Mirrors the arrow, so left and right come out as exact reflections.
    float d = left ? -1.0f : 1.0f;
    Sdf arrow =
        sdf::offset(sdf::polygon({f(0.62f * d, 0), f(-0.42f * d, -0.66f), f(-0.42f * d, 0.66f)}), 0.1f * f.s);
    glyph(c, arrow, w);
}

// The on-screen steering wheel: a padded rim with grips and a hub, seen through (the road
// shows inside). No spokes: the wheel does not turn on screen; its knob goes round the rim.
void drawWheel(Canvas& c) {
    float w = float(c.width());
    V2 centre{w / 2, w / 2};
    float r = w * 0.42f, half = w * 0.065f;
    Sdf rim = sdf::annulus(sdf::circle(centre, r), half);
    c.shadow(rim, {0, 4}, 6, kShadow);
    // Stops at the rim's inner edge, so the faint veil does not tint the rim.
    c.fill(sdf::circle(centre, r - half), rgba(0xFFFFFF, 0.12f));
    c.fill(rim, vertical(rgb(0x4A5670), rgb(0x1E2533), centre.y - r, centre.y + r));
    // Both highlights are moved into the rim by their own half thickness, so they touch its edges
    // without widening it.
    c.fill(sdf::annulus(sdf::circle(centre, r + half - 1.5f), 1.5f), rgba(0xFFFFFF, 0.55f));
    c.fill(sdf::annulus(sdf::circle(centre, r - half + 1.5f), 1.5f), rgba(0xFFFFFF, 0.25f));
    for (int k = 0; k < 16; ++k) { // finger grips round the rim
        float a = deg(22.5f * float(k));
        V2 dir{std::cos(a), std::sin(a)};
        // The grips cover 55 per cent of the rim's half thickness either way from its middle line,
        // so they stay clear of the two highlights.
        c.fill(sdf::capsule(centre + dir * (r - half * 0.55f), centre + dir * (r + half * 0.55f), 2.0f),
               rgba(0x0B1426, 0.35f));
    }
    c.shadow(sdf::circle(centre, w * 0.12f), {0, 3}, 4, kShadow);
    c.fill(sdf::circle(centre, w * 0.12f),
           vertical(rgb(0x6D7B94), rgb(0x2A3244), centre.y - w * 0.12f, centre.y + w * 0.12f));
    // The size passed here sets the shadow alone, 0.01 w; the glyph's own scale comes from the
    // frame.
    glyph(c, wheelShape(Frame{centre, w * 0.09f}), w * 0.2f, rgba(0xFFFFFF, 0.85f));
}

// The wheel's knob: an orange grip that marks twelve o'clock of the wheel.
void drawWheelKnob(Canvas& c) {
    float w = float(c.width());
    V2 centre{w / 2, w / 2};
    raisedCircle(c, centre - V2{0, 2}, w * 0.4f, theme("orange"), 3, false);
}

// The dotted path between two level buttons, pointing right (0), left (1) or down (2).
void drawPathArrow(Canvas& c, int direction) {
    // The shape is laid out once, in distances along and across the path, and at() turns these
    // into canvas points. Dots and head have fixed pixel sizes: the head ends at 121 along and
    // reaches 17 to either side of the middle, so the canvas needs at least that much room and a
    // longer one leaves empty space at the end.
    const float across = float(direction == 2 ? c.width() : c.height());
    const float along = float(direction == 2 ? c.height() : c.width());
    const float mid = across / 2;
    auto at = [&](float a, float b) -> V2 {
        // On a path 128 long, a dot at 14 lands at x 114 when pointing left. Pointing down swaps
        // the two axes instead.
        if (direction == 1) return {along - a, b};
        if (direction == 2) return {b, a};
        return {a, b};
    };
    std::vector<Sdf> parts;
    for (int i = 0; i < 4; ++i)
        parts.push_back(sdf::circle(at(14.0f + 20.0f * float(i), mid), 5.5f));
    parts.push_back(sdf::offset(sdf::polygon({at(96, mid - 14), at(118, mid), at(96, mid + 14)}), 3));
    glyph(c, sdf::unite(std::move(parts)), across * 2);
}

void drawLevelArrow(Canvas& c) {
    drawPathArrow(c, 0);
}

// ---- Cards, panels and bars ---------------------------------------------------------

void drawPanel(Canvas& c, bool dark) {
    float w = float(c.width()), h = float(c.height());
    // The panel spans 12 to w - 12 and 12 to h - 18, which the gradients below repeat. The corner
    // arcs end 48 pixels from the left, right and top edges and 54 from the bottom, so narrower
    // stretch borders would distort them.
    Sdf shape = sdf::box({w / 2, h / 2 - 3}, {w / 2 - 12, h / 2 - 15}, 36);
    c.shadow(shape, {0, 6}, 8, rgba(0x0B1426, 0.35f));
    if (dark) {
        c.fill(shape, vertical(rgba(0x24305A, 0.94f), rgba(0x151C36, 0.94f), 12, h - 18));
        c.fill(sdf::annulus(sdf::offset(shape, -2), 1.5f), rgba(0xFFFFFF, 0.16f));
    } else {
        c.fill(shape, vertical(rgb(0xFFFFFF), rgb(0xE8EDF5), 12, h - 18));
        c.fill(sdf::annulus(shape, 1.5f), rgb(0xC5CFDE));
        c.fill(sdf::annulus(sdf::offset(shape, -3), 1.0f), rgba(0xFFFFFF, 0.9f));
    }
}

void drawHeader(Canvas& c) {
    float w = float(c.width()), h = float(c.height());
    Theme t = theme("orange");
    // Ribbon tails behind the band.
    for (float side : {-1.0f, 1.0f}) {
        // The tails reach to 8 pixels from the canvas edges while the band starts at 40, so about
        // 32 pixels of each tail stay visible. They must be drawn before the band.
        float x = w / 2 + side * (w / 2 - 44);
        Sdf tail = sdf::polygon({{x - 28, h * 0.35f},
                                 {x + 28, h * 0.35f},
                                 {x + 28 + side * 8, h * 0.8f},
                                 {x, h * 0.66f},
                                 {x - 28 + side * 8, h * 0.8f}});
        c.fill(tail, darken(t.lip, 0.1f));
    }
    raisedBox(c, {w / 2, h / 2 - 6}, {w / 2 - 40, h / 2 - 22}, 24, t, 7, false);
}

void drawBar(Canvas& c, int kind) { // 0 track, 1 white fill, 2 green fill
    float w = float(c.width()), h = float(c.height());
    float r = h / 2 - 6;
    // The pill runs from 6 to w - 6. The canvas must be at least as wide as it is high, or the two
    // end points would change places. Track and fills share this shape, so a fill covers its track
    // exactly.
    Sdf shape = sdf::capsule({r + 6, h / 2}, {w - r - 6, h / 2}, r);
    if (kind == 0) {
        c.fill(shape, rgba(0x10182B, 0.55f));
        // The clip box is centred on the top edge, which keeps the dark line to the upper part and
        // makes the track look sunken.
        c.fill(sdf::intersect(sdf::annulus(shape, 2), sdf::box({w / 2, h / 2 - r}, {w, r * 0.7f}, 0)),
               rgba(0x000000, 0.25f));
        c.fill(sdf::annulus(sdf::offset(shape, 1.5f), 1.5f), rgba(0xFFFFFF, 0.35f));
        return;
    }
    Color top = kind == 1 ? rgb(0xFFFFFF) : rgb(0x9BF27E);
    Color bottom = kind == 1 ? rgb(0xD6DDE8) : rgb(0x2FB350);
    c.fill(shape, vertical(top, bottom, h / 2 - r, h / 2 + r));
    c.fill(sdf::intersect(sdf::offset(shape, -3), sdf::box({w / 2, h / 2 - r * 0.55f}, {w, r * 0.35f}, 0)),
           rgba(0xFFFFFF, 0.4f));
}

void drawDayCard(Canvas& c, int state) { // 0 waiting, 1 today, 2 claimed
    float w = float(c.width()), h = float(c.height());
    V2 centre{w / 2, h / 2 - 4};
    V2 half{w / 2 - 14, h / 2 - 16};
    Sdf card = sdf::box(centre, half, 22);
    // Without an offset the golden glow spreads evenly round the card; it goes under the drop
    // shadow and the card.
    if (state == 1) c.shadow(card, {0, 0}, 12, rgba(0xFFC83D, 0.8f));
    c.shadow(card, {0, 5}, 6, kShadow);
    c.fill(card, vertical(rgb(0xFFFFFF), rgb(0xE6ECF5), centre.y - half.y, centre.y + half.y));
    Theme t = state == 1 ? theme("orange") : theme("blue");
    // The box is centred on the card's top edge, so half of it falls outside and the visible band
    // is 0.17 h high. Intersecting with the card keeps the rounded corners.
    Sdf band = sdf::intersect(card, sdf::box({centre.x, centre.y - half.y}, {half.x, h * 0.17f}, 0));
    c.fill(band, vertical(t.light, t.base, centre.y - half.y, centre.y - half.y + h * 0.17f));
    c.fill(sdf::intersect(card, sdf::box({centre.x, centre.y - half.y + h * 0.17f}, {half.x, 1.5f}, 0)),
           withAlpha(t.lip, 0.8f));
    c.fill(sdf::annulus(card, 1.5f), rgba(0xB8C4D6, 1.0f));
    if (state == 1) c.fill(sdf::annulus(sdf::offset(card, 2), 3.5f), rgb(0xFFC83D));
    if (state == 2) {
        // The dimming covers the whole card and comes before the badge, so the green check stays
        // bright.
        c.fill(card, rgba(0x1E2A44, 0.35f));
        Frame f{centre + V2{0, h * 0.08f}, w * 0.26f};
        c.shadow(sdf::circle(f.c, f.s), {0, 3}, 4, kShadow);
        c.fill(sdf::circle(f.c, f.s), vertical(rgb(0x8BF07A), rgb(0x34C759), f.c.y - f.s, f.c.y + f.s));
        glyph(c, checkShape(Frame{f.c, f.s * 0.7f}), f.s * 2);
    }
}

void drawCarSilhouette(Canvas& c) {
    // The coordinates are for a 320 by 160 picture. Points scale separately in x and y, but radii
    // use sx alone, so the wheels stay round on a canvas of other proportions.
    float sx = float(c.width()) / 320.0f, sy = float(c.height()) / 160.0f;
    auto P = [&](float x, float y) { return V2{x * sx, y * sy}; };
    Sdf body = sdf::offset(
        sdf::polygon({P(20, 110), P(18, 88), P(30, 78), P(72, 70), P(114, 46), P(150, 38), P(198, 40),
                      P(236, 62), P(284, 71), P(300, 84), P(302, 106), P(290, 114), P(30, 114)}),
        4 * sx);
    // The thin box cuts a pillar out of the window, which leaves two panes.
    Sdf window = sdf::subtract(
        sdf::offset(sdf::polygon({P(124, 52), P(152, 45), P(194, 47), P(220, 64), P(128, 66)}), 2 * sx),
        sdf::box(P(174, 56), {4 * sx, 16 * sy}, 0));
    // The arches have radius 30 and the tyres 24, so a ring 6 wide stays clear between body and
    // tyre.
    Sdf arches = sdf::unite(sdf::circle(P(76, 114), 30 * sx), sdf::circle(P(248, 114), 30 * sx));
    // A signed distance written by hand: a tyre between radii 11 and 24 and a hub of radius 6,
    // with an open ring between them. At scale 1, a point 20 from the centre gives max(-4, -9) =
    // -4, inside; one at 8 gives 2, outside. The lambda copies P, but P still refers to the local
    // sx and sy, so this shape must not outlive the function.
    Sdf wheel = [=](V2 p) {
        float d = 1e9f;
        for (V2 w : {P(76, 114), P(248, 114)})
            d = std::min(d, std::max((p - w).length() - 24 * sx, -((p - w).length() - 11 * sx)));
        for (V2 w : {P(76, 114), P(248, 114)})
            d = std::min(d, (p - w).length() - 6 * sx);
        return d;
    };
    // Window and arches are cut from the body before the wheels are added; the other way round the
    // arches would remove the wheels.
    Sdf car = sdf::unite(sdf::subtract(sdf::subtract(body, window), arches), wheel);
    c.shadow(car, {0, 4}, 5, rgba(0x0B1426, 0.25f));
    c.fill(car, kWhite);
}

void drawCarCard(Canvas& c, bool selected) {
    float w = float(c.width()), h = float(c.height());
    V2 centre{w / 2, h / 2 - 3};
    V2 half{w / 2 - 14, h / 2 - 16};
    Sdf card = sdf::box(centre, half, 26);
    if (selected) c.shadow(card, {0, 0}, 12, rgba(0xFFC83D, 0.85f));
    c.shadow(card, {0, 6}, 7, kShadow);
    c.fill(card, vertical(rgb(0x3A6FD8), rgb(0x1D2F6B), centre.y - half.y, centre.y + half.y));
    // A soft spotlight where the car stands.
    c.fill(card, radial(rgba(0x9AD4FF, 0.4f), rgba(0x9AD4FF, 0.0f), {centre.x, centre.y + half.y * 0.3f},
                        half.x * 1.1f));
    // The clip box and the gradient both end at half.y * 0.5 above the centre, where the white has
    // faded to nothing, so no edge shows.
    c.fill(
        sdf::intersect(sdf::offset(card, -4),
                       sdf::box({centre.x, centre.y - half.y * 0.75f}, {half.x, half.y * 0.25f}, 0)),
        vertical(rgba(0xFFFFFF, 0.22f), rgba(0xFFFFFF, 0.0f), centre.y - half.y, centre.y - half.y * 0.5f));
    // The thickness is given to either side of the line, so the selected frame is 8 pixels wide
    // and reaches 2.5 beyond the card.
    c.fill(sdf::annulus(sdf::offset(card, -1.5f), selected ? 4.0f : 1.5f),
           selected ? rgb(0xFFC83D) : rgba(0xFFFFFF, 0.35f));
}

// ---- Lettering -------------------------------------------------------------------------

// Big game lettering: shadow, a thick dark outline, a gradient face and a gloss band.
void drawTitle(Canvas& c, const std::string& s, float em, float stroke, float outline, Color top,
               Color bottom, V2 centre) {
    float width = textWidth(s, em, stroke);
    // The em box is centred on the given point. Strokes reach past it above and below, which is
    // why the face gradient is longer than em by a stroke at both ends.
    V2 origin{centre.x - width / 2, centre.y - em / 2};
    Sdf letters = text(s, origin, em, stroke);
    // Growing the letters and painting them first leaves a border of the outline's width once the
    // face covers the middle.
    Sdf rim = sdf::offset(letters, outline);
    c.shadow(rim, {0, em * 0.06f}, em * 0.05f, rgba(0x0B1426, 0.45f));
    c.fill(rim, kInk);
    c.fill(letters, vertical(top, bottom, origin.y - stroke, origin.y + em + stroke));
    // The clip box reaches 0.3 em below the top of the em box, and shrinking the letters keeps the
    // gloss off their edges.
    Sdf gloss = sdf::intersect(sdf::offset(letters, -stroke * 0.3f),
                               sdf::box({centre.x, origin.y}, {width, em * 0.3f}, 0));
    c.fill(gloss, rgba(0xFFFFFF, 0.3f));
}

void drawCountdown(Canvas& c, const std::string& s) {
    float w = float(c.width()), h = float(c.height());
    bool go = s == "GO";
    // As big as fits: the outline and shadow need a margin inside the canvas.
    float em = h * 0.62f;
    // Shrinks by 3 per cent at a time until the text, its outline on both sides and 16 spare
    // pixels fit the width; a height of 200 starts at 124 and tries 120.28 next. The stop at 8
    // guarantees an end on a very narrow canvas. The factors 0.137 and 0.073 must match the
    // drawTitle call below, or the measured size is not the drawn one.
    while (em > 8 && textWidth(s, em, em * 0.137f) + 2 * em * 0.073f + 16 > w)
        em *= 0.97f;
    drawTitle(c, s, em, em * 0.137f, em * 0.073f, go ? rgb(0xC8FF7A) : rgb(0xFFF38A),
              go ? rgb(0x22B845) : rgb(0xFFA200), {w / 2, h / 2 - h * 0.03f});
}

// lit from 1 to 3 lights that many red lamps from the left, while 0 means go and turns all three
// green. There is no value for all lamps off.
void drawStartLights(Canvas& c, int lit) {
    float w = float(c.width()), h = float(c.height());
    V2 centre{w / 2, h / 2 - 2};
    V2 half{w / 2 - 8, h / 2 - 10};
    Sdf bar = sdf::box(centre, half, half.y);
    c.shadow(bar, {0, 4}, 5, kShadow);
    c.fill(bar, vertical(rgb(0x2B3A55), rgb(0x141D2E), centre.y - half.y, centre.y + half.y));
    c.fill(sdf::annulus(sdf::box(centre, half - V2{3, 3}, half.y - 3), 1.5f), rgba(0xFFFFFF, 0.18f));
    const float r = half.y * 0.68f;
    for (int i = 0; i < 3; ++i) {
        // The middle lamp is at the centre; with half.x 100 the others are 62 pixels to either
        // side.
        V2 lamp{centre.x + (float(i) - 1) * half.x * 0.62f, centre.y};
        const bool on = lit == 0 || i < lit;
        const Color glow = lit == 0 ? rgb(0x3BFF6E) : rgb(0xFF3B3B);
        const Color core = lit == 0 ? rgb(0xD8FFE0) : rgb(0xFFD6D0);
        c.fill(sdf::circle(lamp, r + 3), rgb(0x0A0F1A));
        if (on) {
            // The bright core lies up and to the left of the lamp's middle, on the same side as
            // the reflection drawn next.
            c.fill(sdf::circle(lamp, r), radial(core, glow, lamp - V2{r * 0.25f, r * 0.3f}, r * 1.1f));
            c.fill(sdf::ellipse(lamp - V2{r * 0.3f, r * 0.4f}, {r * 0.35f, r * 0.22f}),
                   rgba(0xFFFFFF, 0.55f));
        } else {
            c.fill(sdf::circle(lamp, r), radial(rgb(0x4A5468), rgb(0x262D3B), lamp - V2{0, r * 0.3f}, r));
        }
    }
}

void drawLogo(Canvas& c, const Theme& t) {
    float w = float(c.width()), h = float(c.height());
    V2 centre{w / 2, h / 2};
    // Swallow-tail ends behind the banner.
    for (float side : {-1.0f, 1.0f}) {
        // side mirrors the tails. Their inner ends reach 40 pixels under the banner's edge, so no
        // gap opens once the banner is drawn over them.
        float x = centre.x + side * (w * 0.43f);
        float y0 = centre.y - h * 0.12f, y1 = centre.y + h * 0.3f;
        Sdf tail = sdf::polygon({{x - side * 40, y0},
                                 {x + side * 60, y0},
                                 {x + side * 36, (y0 + y1) / 2},
                                 {x + side * 60, y1},
                                 {x - side * 40, y1}});
        c.shadow(tail, {0, 5}, 6, kShadow);
        c.fill(tail, vertical(t.base, t.lip, y0, y1));
        c.fill(sdf::polygon({{x - side * 40, y1}, {x - side * 8, y1 + 14}, {x - side * 8, y1}}),
               darken(t.lip, 0.3f));
    }
    raisedBox(c, centre + V2{0, 6}, {w * 0.43f, h * 0.26f}, 36, t, 10, false);
    // A dotted flight path swooping over the letters.
    for (int i = 0; i < 9; ++i) {
        float u = float(i) / 8.0f;
        // u runs from 0 to 1, so the sine lifts the middle dot by 0.08 h and leaves the ends where
        // they are. The same sine grows the dots from radius 4 to 6 and back.
        V2 p{centre.x - w * 0.36f + u * w * 0.72f, centre.y - h * 0.36f - std::sin(u * kPi) * h * 0.08f};
        c.fill(sdf::circle(p, 4.0f + 2.0f * std::sin(u * kPi)), rgba(0xFFFFFF, 0.85f));
    }
    drawTitle(c, "AEROLANE", h * 0.31f, h * 0.046f, h * 0.028f, rgb(0xFFFFFF), rgb(0xFFE27A),
              centre + V2{0, 4});
    for (V2 p : {V2{centre.x - w * 0.4f, centre.y - h * 0.3f}, V2{centre.x + w * 0.41f, centre.y - h * 0.27f},
                 V2{centre.x + w * 0.37f, centre.y + h * 0.3f}}) {
        c.fill(sdf::offset(sdf::star(p, h * 0.075f, h * 0.015f, 4), 1.0f), rgba(0xFFFFFF, 0.95f));
    }
}

// The program's icon (the window's, and the desktop's at raster sizes): the picture of
// dist/aerolane.svg, drawn on a canvas of any square size. Keep the two alike.
void drawAppIcon(Canvas& c) {
    // Scales all coordinates, so 48 pixels gives k = 0.1875. Only the width is read, hence the
    // need for a square canvas.
    const float k = float(c.width()) / 256.0f; // the SVG's 256 units
    auto at = [k](float x, float y) { return V2{x * k, y * k}; };
    Sdf tile = sdf::box(at(128, 128), at(120, 120), 44 * k);
    c.fill(tile, vertical(rgb(0x2F7FD8), rgb(0x9FD3FF), 8 * k, 248 * k));
    // The clouds are clipped to the tile, because their ellipses run past its edges.
    c.fill(sdf::intersect(sdf::ellipse(at(70, 200), at(60, 22)), tile), rgba(0xFFFFFF, 0.9f));
    c.fill(sdf::intersect(sdf::ellipse(at(190, 210), at(70, 24)), tile), rgba(0xFFFFFF, 0.9f));
    c.fill(sdf::polygon({at(20, 170), at(150, 120), at(236, 120), at(236, 136), at(150, 136), at(20, 186)}),
           rgb(0x4A4F5A));
    // Dashes start at 150, 174, 198 and 222 and are 14 units long, so the last one ends at 236
    // together with the road.
    for (float x = 150; x < 236; x += 24)
        c.fill(sdf::box(at(std::min(x + 7, 229.0f), 120), at(std::min(7.0f, (236 - x) / 2), 2), 0),
               rgb(0xFFD23F));
    // The car: translate(96 62) rotate(-14) in the SVG.
    const float a = deg(-14), ca = std::cos(a), sa = std::sin(a);
    // Turns first and then moves, in SVG units, with at() scaling last. The negative angle lifts
    // the nose, as y grows downwards: the point (100, 0) lands near (193, 38).
    auto car = [&](float x, float y) { return at(96 + ca * x - sa * y, 62 + sa * x + ca * y); };
    // Quadratic curve from p0 over p1 to p2, as points for a polygon.
    auto quad = [&](std::vector<V2>& pts, V2 p0, V2 p1, V2 p2) {
        // Starts at 1 because the caller has already pushed p0; pushing it again would double the
        // corner. For the first curve of the roof, i = 4 gives t = 0.5 and the point (24, 16.5),
        // before car() places it.
        for (int i = 1; i <= 8; ++i) {
            float t = float(i) / 8, u = 1 - t;
            V2 q{u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
                 u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y};
            pts.push_back(car(q.x, q.y));
        }
    };
    std::vector<V2> roof{car(6, 44), car(16, 24)};
    quad(roof, {16, 24}, {22, 14}, {36, 14});
    roof.push_back(car(80, 14));
    quad(roof, {80, 14}, {92, 14}, {100, 26});
    roof.push_back(car(112, 44));
    Color red = rgb(0xE8402F);
    c.fill(sdf::polygon(roof), red);
    // car() places only the centre and the box itself is upright, so it needs its own turn by the
    // same angle.
    c.fill(sdf::rotate(sdf::box(car(62, 51), at(62, 11), 9 * k), car(62, 51), a), red);
    Color glass = rgb(0xBFE6FF);
    c.fill(sdf::polygon({car(26, 26), car(36, 18), car(58, 18), car(58, 36), car(22, 36)}), glass);
    std::vector<V2> rear{car(64, 18), car(80, 18)};
    quad(rear, {80, 18}, {88, 18}, {94, 28});
    rear.push_back(car(98, 36));
    rear.push_back(car(64, 36));
    c.fill(sdf::polygon(rear), glass);
    // The wheels go over the body; being circles, they need only their centres transformed.
    for (float wx : {28.0f, 96.0f}) {
        c.fill(sdf::circle(car(wx, 64), 13 * k), rgb(0x1D1F24));
        c.fill(sdf::circle(car(wx, 64), 5 * k), rgb(0xC9CCD3));
    }
    // Negative x lies behind the car's tail, so the flame trails it and tilts with it.
    c.fill(sdf::polygon({car(-30, 48), car(-6, 44), car(-6, 56), car(-30, 54)}), rgb(0xFFB43A));
}

// An on/off switch: a pill with a knob, green with the knob right when on.
void drawToggle(Canvas& c, bool on) {
    float w = float(c.width()), h = float(c.height());
    V2 centre{w / 2, h / 2 - 2};
    V2 half{w / 2 - 8, h / 2 - 12};
    Theme t = on ? theme("green") : theme("grey");
    c.shadow(sdf::box(centre + V2{0, 4}, half, half.y), {0, 3}, 4, kShadow);
    // The lip is the same pill 4 pixels lower, so the face painted next leaves a strip of it at
    // the bottom.
    c.fill(sdf::box(centre + V2{0, 4}, half, half.y), t.lip);
    c.fill(sdf::box(centre, half, half.y), vertical(t.light, t.base, centre.y - half.y, centre.y + half.y));
    float r = half.y - 6;
    // The knob sits at the centre of the pill's round end, half.y from the tip. Its radius is 6
    // less than half.y, so the margin is 6 pixels all round that end.
    V2 knob{on ? centre.x + half.x - half.y : centre.x - half.x + half.y, centre.y};
    c.shadow(sdf::circle(knob, r), {0, 2}, 3, kShadow);
    c.fill(sdf::circle(knob, r), vertical(kWhite, rgb(0xDCE3EC), knob.y - r, knob.y + r));
}

// The keyboard / gamepad focus: a glowing rounded frame, stretched over the focused widget.
void drawFocusRing(Canvas& c) {
    float w = float(c.width()), h = float(c.height());
    V2 centre{w / 2, h / 2};
    V2 half{w / 2 - 10, h / 2 - 10};
    Sdf frame = sdf::annulus(sdf::box(centre, half, 34), 4.5f);
    // Three bands on one outline, widest first: the glow, the white frame and a thin gold line
    // along its middle. Another order would bury the narrower ones.
    c.fill(sdf::annulus(sdf::box(centre, half, 34), 9.0f), rgba(0xFFE27A, 0.35f), 4.0f);
    c.fill(frame, rgb(0xFFFFFF));
    c.fill(sdf::annulus(sdf::box(centre, half, 34), 1.5f), rgb(0xFFC400));
}

// A house ad's picture for one of our other games (the ad writes the game's name over it):
// its sky over the clouds, a ramp and a car in flight. motif 0 rally flags, 1 a parking
// bay, 2 snowflakes.
void drawHouseAd(Canvas& c, int motif, Color skyTop, Color skyBottom) {
    float w = float(c.width()), h = float(c.height());
    V2 centre{w / 2, h / 2};
    Sdf card = sdf::box(centre, {w / 2 - 4, h / 2 - 4}, 28);
    c.fill(card, vertical(skyTop, skyBottom, 0, h));
    for (int i = 0; i < 7; ++i) {
        // Position and size follow from the index alone, so every run draws the same clouds. The
        // radius cycles through 0.12, 0.15 and 0.18 of the height.
        float x = w * (0.08f + 0.14f * float(i)), y = h * (0.78f + 0.06f * std::sin(float(i) * 1.7f));
        c.fill(sdf::intersect(card, sdf::circle({x, y}, h * (0.12f + 0.03f * float(i % 3)))),
               rgba(0xFFFFFF, 0.85f));
    }
    Sdf ramp = sdf::intersect(
        card, sdf::polygon({{w * 0.05f, h * 0.74f}, {w * 0.42f, h * 0.74f}, {w * 0.42f, h * 0.6f}}));
    c.fill(ramp, rgb(0x2B2D42));
    // The car is drawn on its own canvas at its design size and then scaled in. The factor follows
    // the width, so the car always takes about 0.35 of it: at w 400 the scale is 0.44 and the car
    // canvas 141 pixels wide.
    Canvas car(320, 160);
    drawCarSilhouette(car);
    c.draw(car, w * 0.42f, h * 0.18f, w * 0.0011f);
    // Any value other than 0 and 1 gets the snowflakes.
    if (motif == 0) {
        for (int i = 0; i < 3; ++i) {
            float x = w * (0.12f + 0.1f * float(i)), y = h * 0.3f;
            c.fill(sdf::box({x, y + h * 0.1f}, {2.5f, h * 0.12f}, 1), rgb(0x2B2D42));
            c.fill(sdf::polygon({{x, y - h * 0.02f}, {x + w * 0.06f, y + h * 0.03f}, {x, y + h * 0.08f}}),
                   i % 2 ? rgb(0xE63946) : rgb(0xFFC83D));
        }
    } else if (motif == 1) {
        Sdf bay = sdf::box({w * 0.8f, h * 0.66f}, {w * 0.12f, h * 0.07f}, 6);
        c.fill(sdf::annulus(bay, 3), rgb(0xFFFFFF));
        c.fill(sdf::offset(bay, -6), rgba(0x2BB673, 0.55f));
    } else {
        for (int i = 0; i < 6; ++i) {
            V2 p{w * (0.1f + 0.16f * float(i)), h * (0.12f + 0.1f * float(i % 3))};
            c.fill(sdf::star(p, h * 0.045f, h * 0.012f, 6), rgba(0xFFFFFF, 0.95f));
        }
    }
    // The rim goes last, over the clouds and the ramp, which reach the card's edge.
    c.fill(sdf::annulus(sdf::offset(card, -2), 2.5f), rgba(0xFFFFFF, 0.6f));
}

} // namespace looks

// The draw functions read their size from the canvas, so the recipe's width and height decide the
// layout as well as the file size.
Canvas render(const SpriteRecipe& sprite) {
    Canvas c(sprite.width, sprite.height);
    sprite.draw(c);
    return c;
}

// recipes sets the number of rows and pictures supplies the images, so both must be in the same
// order for a cell to match its recipe.
Canvas contactSheet(const std::vector<SpriteRecipe>& recipes, const std::vector<Canvas>& pictures, int cell) {
    int columns = 10;
    // Rounds up, so 41 recipes give 5 rows and an empty list gives none.
    int rows = int((recipes.size() + std::size_t(columns) - 1) / std::size_t(columns));
    Canvas sheet(columns * cell, rows * cell);
    // A constant distance of -1 counts as inside everywhere, so the paint covers the whole sheet.
    // The checks are 16 pixels wide and make transparent parts visible: (20, 5) gives 1 + 0, which
    // is odd and therefore light.
    sheet.fill([](V2) { return -1.0f; },
               [](V2 p) {
                   bool dark = (int(p.x) / 16 + int(p.y) / 16) % 2 == 0;
                   return dark ? rgb(0x8896AB) : rgb(0xA9B5C6);
               });
    // Stops at the shorter list, which leaves the remaining cells empty.
    for (std::size_t i = 0; i < recipes.size() && i < pictures.size(); ++i) {
        // Fills row by row: with cells of 100, index 23 goes to column 3 of row 2, at (300, 200).
        float x = float(int(i) % columns * cell), y = float(int(i) / columns * cell);
        const Canvas& p = pictures[i];
        // Shrinks large pictures but does not enlarge small ones. At least 4 pixels stay free on
        // all sides, so cell must be greater than 8. A 240 by 120 picture in a cell of 128 gets
        // scale 0.5 and then margins of 4 and 34.
        float scale = std::min(1.0f, float(cell - 8) / float(std::max(p.width(), p.height())));
        sheet.draw(p, x + (float(cell) - float(p.width()) * scale) / 2,
                   y + (float(cell) - float(p.height()) * scale) / 2, scale);
    }
    return sheet;
}

} // namespace spritegen
