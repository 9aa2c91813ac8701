/*
 * Checks the drawing code by measuring pixels instead of comparing against stored pictures. The
 * canvas and lettering tests draw known shapes and compare summed coverage or extents with values
 * worked out by hand. The sprite tests first look at the in-memory catalogue, then at the PNG
 * files and manifest that an earlier build step wrote, so the last test needs the game_sprites
 * target to have run. The tests share no state, apart from the catalogue that sprites() returns.
 */
#include "canvas.h"
#include "sprites.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb/stb_image.h>

#include <fstream>
#include <numbers>
#include <set>

using namespace spritegen;

namespace {

// With an opaque fill, alpha equals the covered share of a pixel, so the sum is the shape's area
// in pixels. This holds for a single fill; overlapping or translucent fills would break the
// equality.
double totalAlpha(const Canvas& c) {
    double sum = 0;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            sum += c.alpha(x, y);
    return sum;
}

TEST(Canvas, ShapesCoverTheirAreaWithSoftEdges) {
    Canvas c(64, 64);
    c.fill(sdf::circle({32, 32}, 20.4f), rgb(0xFF0000));
    // The exact area is about 1307.4, and the fractional radius makes the edge pixels contribute
    // partly.
    EXPECT_NEAR(totalAlpha(c), std::numbers::pi * 20.4 * 20.4, 4.0);
    EXPECT_FLOAT_EQ(c.alpha(32, 32), 1.0f);
    EXPECT_FLOAT_EQ(c.alpha(2, 2), 0.0f);
    int partial = 0;
    for (int x = 0; x < 64; ++x)
        partial += (c.alpha(x, 32) > 0.02f && c.alpha(x, 32) < 0.98f) ? 1 : 0;
    EXPECT_GE(partial, 2); // anti-aliased on both sides
    std::vector<std::uint8_t> px = c.rgba8();
    EXPECT_EQ(px[(32 * 64 + 32) * 4 + 0], 255); // straight alpha out: full red at the centre
    EXPECT_EQ(px[(32 * 64 + 32) * 4 + 1], 0);

    struct Case {
        const char* what;
        Sdf shape;
        double area;
    };
    // Box sizes are half extents, so {20, 10} is 40 by 20, or 800. Rounding with radius 10 removes
    // (4 - pi) * 100, about 86. The capsule is a 24 by 10 middle plus a full circle of radius 5,
    // about 319.
    std::vector<Case> cases = {
        {"box", sdf::box({32, 32}, {20, 10}), 800},
        {"rounded box", sdf::box({32, 32}, {20, 10}, 10), 800 - (4 - std::numbers::pi) * 100},
        {"polygon", sdf::polygon({{10, 10}, {50, 10}, {10, 50}}), 800},
        {"subtract", sdf::subtract(sdf::box({32, 32}, {20, 20}), sdf::box({32, 32}, {10, 10})), 1600 - 400},
        {"capsule", sdf::capsule({20, 32}, {44, 32}, 5), 24 * 10 + std::numbers::pi * 25},
    };
    for (const Case& k : cases) {
        Canvas d(64, 64);
        d.fill(k.shape, rgb(0xFFFFFF));
        // The slack is one per cent plus two pixels: 10 for the 800 box.
        EXPECT_NEAR(totalAlpha(d), k.area, k.area * 0.01 + 2) << k.what;
    }
}

TEST(Canvas, ArcCoversOnlyItsAngles) {
    Canvas c(64, 64);
    // The upper half of a ring (0 to 180 degrees, counter-clockwise from the right).
    c.fill(sdf::arc({32, 32}, 20, 3, 0, std::numbers::pi_v<float>), rgb(0xFFFFFF));
    // Canvas y grows downwards, so the top of a ring of radius 20 around y 32 is at y 12.
    EXPECT_GT(c.alpha(32, 12), 0.9f);  // top
    EXPECT_LT(c.alpha(32, 52), 0.01f); // bottom stays empty
    EXPECT_GT(c.alpha(52, 32), 0.4f);  // the round caps reach the ends
}

TEST(Lettering, TextIsAsWideAsMeasuredAndEveryGlyphDraws) {
    for (const std::string s : {"AEROLANE", "GO", "3", "2", "1", "0123456789"}) {
        float em = 40, stroke = 5;
        float width = textWidth(s, em, stroke);
        // The text starts at x 20, which leaves about 20 pixels free on its right as well.
        Canvas c(int(width) + 40, 80);
        c.fill(text(s, {20, 20}, em, stroke), rgb(0xFFFFFF));
        // The extents start inverted, so lettering that draws nothing leaves right at -1 and fails
        // the checks below.
        int left = c.width(), right = -1, top = c.height(), bottom = -1;
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x)
                if (c.alpha(x, y) > 0.5f) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        EXPECT_NEAR(left, 20, 1.5) << s;
        // right is the last covered pixel, so one is added to get the outer edge.
        EXPECT_NEAR(right + 1, 20 + width, 1.5) << s;
        // Horizontally the measured width includes the stroke, but vertically the stroke reaches
        // beyond the em box: here from 15 to 65 for an em of 40.
        EXPECT_NEAR(top, 20 - stroke, 1.5) << s;
        EXPECT_NEAR(bottom + 1, 20 + em + stroke, 1.5) << s;
    }
    for (char ch : std::string("AEGLNOR0123456789")) {
        Canvas c(60, 60);
        c.fill(text(std::string(1, ch), {10, 10}, 40, 4), rgb(0xFFFFFF));
        EXPECT_GT(totalAlpha(c), 150) << ch;
    }
    EXPECT_EQ(textWidth("?", 40, 4), 0.0f);
}

TEST(Sprites, CatalogueIsConsistent) {
    std::set<std::string> names;
    for (const SpriteRecipe& s : sprites()) {
        EXPECT_TRUE(names.insert(s.name).second) << "duplicate " << s.name;
        EXPECT_GT(s.width, 0) << s.name;
        EXPECT_GT(s.height, 0) << s.name;
        // A strict comparison leaves at least one column between the borders to stretch.
        EXPECT_LT(s.border.left + s.border.right, s.width) << s.name;
        EXPECT_LT(s.border.top + s.border.bottom, s.height) << s.name;
    }
    for (const char* needed : {"button_green_normal",
                               "button_green_pressed",
                               "button_green_disabled",
                               "panel",
                               "coin",
                               "gem",
                               "lock",
                               "star",
                               "nitro_button",
                               "gauge_ring",
                               "pedal_gas",
                               "pedal_brake",
                               "steer_left",
                               "steer_right",
                               "btn_pause",
                               "btn_settings",
                               "btn_sound_off",
                               "btn_music_on",
                               "btn_reset_car",
                               "countdown_3",
                               "countdown_2",
                               "countdown_1",
                               "countdown_go",
                               "level_button",
                               "level_button_clicked",
                               "level_path_arrow",
                               "day_card",
                               "car_silhouette",
                               "logo",
                               "icon_video",
                               "gift",
                               "icon_check",
                               "icon_close"})
        EXPECT_TRUE(names.count(needed)) << needed;
}

// Reads what the build wrote: every sprite decodes at its listed size, has something in
// it, and nothing is cut off at its edges.
TEST(Sprites, BuiltFilesDecodeAtTheirSizesAndFitTheirCanvas) {
    std::string dir = std::string(AEROLANE_BINARY_DIR) + "/assets/sprites/";
    std::ifstream in(dir + "sprites.json");
    ASSERT_TRUE(in) << "run the game_sprites target first";
    // With exceptions turned off, bad JSON gives a discarded value, which the next assertion
    // catches.
    nlohmann::json manifest = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(manifest.is_discarded());
    const nlohmann::json& list = manifest["sprites"];
    EXPECT_EQ(list.size(), sprites().size());
    for (auto& [name, entry] : list.items()) {
        int w = 0, h = 0, n = 0;
        std::string path = dir + entry["file"].get<std::string>();
        // Asking for four channels makes the alpha index below valid whatever the file holds; n
        // gets the file's own channel count.
        stbi_uc* px = stbi_load(path.c_str(), &w, &h, &n, 4);
        ASSERT_NE(px, nullptr) << path;
        EXPECT_EQ(w, entry["width"].get<int>()) << name;
        EXPECT_EQ(h, entry["height"].get<int>()) << name;
        int covered = 0, edge = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int a = px[(y * w + x) * 4 + 3];
                covered += a > 128 ? 1 : 0;
                // Faint shadow may touch the border, so edge pixels count only above alpha 150.
                if ((x == 0 || y == 0 || x == w - 1 || y == h - 1) && a > 150) ++edge;
            }
        stbi_image_free(px);
        // At least two per cent must be covered: more than 327 pixels of a 128 by 128 sprite.
        EXPECT_GT(covered, w * h / 50) << name << " is (nearly) empty";
        EXPECT_EQ(edge, 0) << name << " is cut off at its edge";
        if (entry.contains("border")) {
            ASSERT_EQ(entry["border"].size(), 4u) << name;
            EXPECT_LT(entry["border"][0].get<int>() + entry["border"][2].get<int>(), w) << name;
        }
    }
}

} // namespace
