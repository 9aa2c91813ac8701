// The drawing helpers shared by the sprite list (sprite_list.cpp) and defined in
// sprites.cpp: themes, raised buttons, glyphs, icons, HUD pieces, cards and lettering.
// Private to the sprite generator.
#pragma once

#include "canvas.h"

#include <string>
#include <vector>

namespace spritegen::looks {

struct Theme {
    Color light, base, lip;
};

// Maps unit coordinates (-1..1) around a centre onto pixels.
struct Frame {
    V2 c;
    float s;
    V2 operator()(float ux, float uy) const { return {c.x + ux * s, c.y + uy * s}; }
};

struct GlyphEntry {
    const char* name;
    Sdf (*shape)(Frame);
    const char* button; // theme of its ready-made round button
};

// The program's icon: the picture of dist/aerolane.svg at the canvas's (square) size.
void drawAppIcon(Canvas& c);
void drawBar(Canvas& c, int kind); // 0 track, 1 white fill, 2 green fill
void drawCarCard(Canvas& c, bool selected);
void drawCarSilhouette(Canvas& c);
void drawCoin(Canvas& c, V2 centre, float r);
void drawCountdown(Canvas& c, const std::string& s);
// The start gantry under the big countdown: three lamps, `lit` of them red (1..3), or all
// three green for "go" (lit 0).
void drawStartLights(Canvas& c, int lit);
void drawDayCard(Canvas& c, int state); // 0 waiting, 1 today, 2 claimed
// The keyboard / gamepad focus: a glowing rounded frame, stretched over the focused widget.
void drawFocusRing(Canvas& c);
void drawGaugeRing(Canvas& c, bool fill);
void drawGem(Canvas& c, Frame f);
void drawGift(Canvas& c, Frame f);
void drawHeader(Canvas& c);
// A house ad's picture for one of our other games (the ad writes the game's name over it):
// its sky over the clouds, a ramp and a car in flight. motif 0 rally flags, 1 a parking
// bay, 2 snowflakes.
void drawHouseAd(Canvas& c, int motif, Color skyTop, Color skyBottom);
void drawLevelArrow(Canvas& c);
void drawLock(Canvas& c, Frame f);
void drawLogo(Canvas& c, const Theme& t);
// A repair kit: a white case with a handle and a red cross.
void drawMedikit(Canvas& c, Frame f);
void drawNitro(Canvas& c);
void drawPanel(Canvas& c, bool dark);
// The dotted path between two level buttons, pointing right (0), left (1) or down (2).
void drawPathArrow(Canvas& c, int direction);
void drawPedal(Canvas& c, const Theme& accent);
void drawStar(Canvas& c, V2 centre, float r, bool filled);
void drawSteer(Canvas& c, bool left);
// The on-screen steering wheel (a rim with grips and a hub) and the knob that goes round it.
void drawWheel(Canvas& c);
void drawWheelKnob(Canvas& c);
// An on/off switch: a pill with a knob, green with the knob right when on.
void drawToggle(Canvas& c, bool on);
// The colour washed out towards grey: the disabled look of a themed control.
Theme faded(const Theme& t);
// A white (or given colour) glyph with a soft shadow, as drawn on buttons.
void glyph(Canvas& c, const Sdf& shape, float size, Color color = rgb(0xFFFFFF));
const std::vector<GlyphEntry>& glyphList();
// A raised rounded box: shadow, lip, lit face, gloss. pressed sinks the face onto the lip.
void raisedBox(Canvas& c, V2 centre, V2 half, float radius, const Theme& t, float lip, bool pressed);
void raisedCircle(Canvas& c, V2 centre, float r, const Theme& t, float lip, bool pressed);
Theme theme(const std::string& name);

} // namespace spritegen::looks
