// The list of sprites: each one's name, size, 9-slice border, group and how it is drawn
// with the helpers of looks.h.
#include "looks.h"
#include "sprites.h"

#include <string>
#include <vector>

namespace spritegen {

namespace {

using namespace looks;

std::vector<SpriteRecipe> build() {
    std::vector<SpriteRecipe> list;
    auto add = [&](std::string name, int w, int h, Border b, std::string group,
                   std::function<void(Canvas&)> draw) {
        list.push_back({std::move(name), w, h, b, std::move(group), std::move(draw)});
    };

    // Rectangular buttons: the face is 88 px tall with an 8 px lip; 40 px corners stay put.
    for (const char* colour : {"green", "blue", "orange", "red", "purple", "yellow"}) {
        Theme t = theme(colour);
        const char* states[] = {"normal", "pressed", "disabled"};
        for (int s = 0; s < 3; ++s) {
            Theme look = s == 2 ? faded(t) : t;
            bool pressed = s == 1;
            add(std::string("button_") + colour + "_" + states[s], 256, 112, {40, 36, 40, 48}, "button",
                [look, pressed](Canvas& c) {
                    raisedBox(c, {128, 50}, {118, 44}, 30, look, 8, pressed);
                });
        }
    }
    // Round bases for icon buttons.
    for (const char* colour : {"green", "blue", "orange", "red", "purple", "grey"}) {
        Theme t = theme(colour);
        for (bool pressed : {false, true})
            add(std::string("button_round_") + colour + (pressed ? "_pressed" : ""), 128, 128, {}, "button",
                [t, pressed](Canvas& c) {
                    raisedCircle(c, {64, 58}, 54, t, 7, pressed);
                });
    }
    // Icons: bare white glyphs to put on any button, and ready-made round buttons.
    for (const GlyphEntry& g : glyphList()) {
        Sdf (*shape)(Frame) = g.shape;
        add(std::string("icon_") + g.name, 128, 128, {}, "icon", [shape](Canvas& c) {
            glyph(c, shape(Frame{{64, 64}, 50}), 128);
        });
        Theme t = theme(g.button);
        add(std::string("btn_") + g.name, 128, 128, {}, "icon", [shape, t](Canvas& c) {
            raisedCircle(c, {64, 58}, 54, t, 7, false);
            glyph(c, shape(Frame{{64, 58}, 31}), 90);
        });
    }
    // Coloured icons.
    add("coin", 128, 128, {}, "item", [](Canvas& c) { drawCoin(c, {64, 60}, 54); });
    add("gem", 128, 128, {}, "item", [](Canvas& c) { drawGem(c, Frame{{64, 62}, 60}); });
    add("lock", 128, 128, {}, "item", [](Canvas& c) { drawLock(c, Frame{{64, 62}, 56}); });
    add("star", 128, 128, {}, "item", [](Canvas& c) { drawStar(c, {64, 64}, 58, true); });
    add("star_empty", 128, 128, {}, "item", [](Canvas& c) { drawStar(c, {64, 64}, 58, false); });
    add("gift", 128, 128, {}, "item", [](Canvas& c) { drawGift(c, Frame{{64, 66}, 56}); });
    add("medikit", 128, 128, {}, "item", [](Canvas& c) { drawMedikit(c, Frame{{64, 62}, 56}); });
    // Driving controls and HUD.
    add("nitro_button", 192, 192, {}, "hud", drawNitro);
    add("gauge_ring", 256, 256, {}, "hud", [](Canvas& c) { drawGaugeRing(c, false); });
    add("gauge_fill", 256, 256, {}, "hud", [](Canvas& c) { drawGaugeRing(c, true); });
    add("pedal_gas", 128, 224, {}, "hud", [](Canvas& c) { drawPedal(c, theme("green")); });
    add("pedal_brake", 192, 160, {}, "hud", [](Canvas& c) { drawPedal(c, theme("red")); });
    add("steer_left", 192, 192, {}, "hud", [](Canvas& c) { drawSteer(c, true); });
    add("steer_right", 192, 192, {}, "hud", [](Canvas& c) { drawSteer(c, false); });
    add("steer_wheel", 256, 256, {}, "hud", drawWheel);
    add("steer_knob", 64, 64, {}, "hud", drawWheelKnob);
    add("countdown_3", 256, 256, {}, "hud", [](Canvas& c) { drawCountdown(c, "3"); });
    add("countdown_2", 256, 256, {}, "hud", [](Canvas& c) { drawCountdown(c, "2"); });
    add("countdown_1", 256, 256, {}, "hud", [](Canvas& c) { drawCountdown(c, "1"); });
    add("countdown_go", 384, 256, {}, "hud", [](Canvas& c) { drawCountdown(c, "GO"); });
    // The start lights under the big numeral: one red lamp at "3", two at "2", three at "1".
    for (int step = 3; step >= 1; --step)
        add("start_lights_" + std::to_string(step), 240, 96, {}, "hud",
            [step](Canvas& c) { drawStartLights(c, 4 - step); });
    add("start_lights_go", 240, 96, {}, "hud", [](Canvas& c) { drawStartLights(c, 0); });
    // Level selection.
    add("level_button", 160, 160, {}, "level", [](Canvas& c) {
        raisedBox(c, {80, 74}, {66, 64}, 28, theme("blue"), 8, false);
    });
    add("level_button_clicked", 160, 160, {}, "level", [](Canvas& c) {
        raisedBox(c, {80, 74}, {66, 64}, 28, theme("green"), 8, false);
    });
    // The garage's chosen-paint highlight: a gold square that fills its rectangle almost to the
    // corners, so the swatch laid on it keeps clear of its rounded edge.
    add("swatch_frame", 128, 128, {}, "garage", [](Canvas& c) {
        Sdf box = sdf::box({64, 64}, {62, 62}, 14);
        c.fill(box, vertical(rgb(0xFFE27A), rgb(0xFFB703), 2, 126));
        c.fill(sdf::annulus(sdf::box({64, 64}, {58, 58}, 11), 1.5f), rgba(0xFFFFFF, 0.8f));
    });
    add("level_button_locked", 160, 160, {}, "level", [](Canvas& c) {
        raisedBox(c, {80, 74}, {66, 64}, 28, theme("grey"), 8, false);
        drawLock(c, Frame{{80, 72}, 40});
    });
    add("level_path_arrow", 128, 48, {}, "level", drawLevelArrow);
    add("level_path_arrow_left", 128, 48, {}, "level", [](Canvas& c) { drawPathArrow(c, 1); });
    add("level_path_arrow_down", 48, 128, {}, "level", [](Canvas& c) { drawPathArrow(c, 2); });
    // Daily reward.
    add("day_card", 192, 232, {}, "card", [](Canvas& c) { drawDayCard(c, 0); });
    add("day_card_today", 192, 232, {}, "card", [](Canvas& c) { drawDayCard(c, 1); });
    add("day_card_claimed", 192, 232, {}, "card", [](Canvas& c) { drawDayCard(c, 2); });
    // Garage.
    add("car_silhouette", 320, 160, {}, "card", drawCarSilhouette);
    add("car_card", 256, 320, {48, 48, 48, 48}, "card", [](Canvas& c) { drawCarCard(c, false); });
    add("car_card_selected", 256, 320, {48, 48, 48, 48}, "card", [](Canvas& c) { drawCarCard(c, true); });
    // Panels and bars.
    add("panel", 256, 256, {60, 56, 60, 64}, "panel", [](Canvas& c) { drawPanel(c, false); });
    add("panel_dark", 256, 256, {60, 56, 60, 64}, "panel", [](Canvas& c) { drawPanel(c, true); });
    add("panel_header", 512, 128, {96, 0, 96, 0}, "panel", drawHeader);
    add("bar_track", 256, 48, {24, 0, 24, 0}, "panel", [](Canvas& c) { drawBar(c, 0); });
    add("bar_fill", 256, 48, {24, 0, 24, 0}, "panel", [](Canvas& c) { drawBar(c, 1); });
    add("bar_fill_green", 256, 48, {24, 0, 24, 0}, "panel", [](Canvas& c) { drawBar(c, 2); });
    // Title.
    add("logo", 1024, 320, {}, "title", [](Canvas& c) { drawLogo(c, theme("blue")); });
    // Title pictures, one look per language (by title-picture index).
    const Theme titleThemes[] = {theme("blue"),
                                 theme("red"),
                                 theme("orange"),
                                 theme("purple"),
                                 theme("green"),
                                 {rgb(0x9DA8FF), rgb(0x4F5BFF), rgb(0x2F39B8)},
                                 {rgb(0x7EF0E0), rgb(0x14B8A6), rgb(0x0E7F73)}};
    for (int i = 0; i < 7; ++i) {
        Theme t = titleThemes[i];
        add("title_" + std::to_string(i), 1024, 320, {}, "title", [t](Canvas& c) { drawLogo(c, t); });
    }
    // Settings switches and the menus' focus frame.
    add("toggle_on", 160, 88, {}, "button", [](Canvas& c) { drawToggle(c, true); });
    add("toggle_off", 160, 88, {}, "button", [](Canvas& c) { drawToggle(c, false); });
    add("focus_ring", 128, 128, {44, 44, 44, 44}, "panel", drawFocusRing);
    // The program's icon: the window's, and the installed desktop icon at raster sizes.
    add("app_icon", 128, 128, {}, "title", drawAppIcon);
    add("app_icon_256", 256, 256, {}, "title", drawAppIcon);
    // House ads of the simulated ad network and the cross-promotion pictures.
    add("house_cloud_rally", 768, 384, {}, "promo",
        [](Canvas& c) { drawHouseAd(c, 0, rgb(0x4FA3FF), rgb(0xCFE9FF)); });
    add("house_sky_parking", 768, 384, {}, "promo",
        [](Canvas& c) { drawHouseAd(c, 1, rgb(0xFF9A5C), rgb(0xFFE3B3)); });
    add("house_winter_drop", 768, 384, {}, "promo",
        [](Canvas& c) { drawHouseAd(c, 2, rgb(0x5B6CD8), rgb(0xE7ECFF)); });
    return list;
}

} // namespace

const std::vector<SpriteRecipe>& sprites() {
    static const std::vector<SpriteRecipe> kSprites = build();
    return kSprites;
}

} // namespace spritegen
