#include <engine/core/log.h>
#include <engine/render/procedural.h>
#include <engine/render/render.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using namespace engine;
using namespace engine::render;

// ---------------------------------------------------------------------------------------
// Materials

TEST(MaterialSlot, OwnInstanceIsPrivateWhileSharedEditsReachEveryOtherUser) {
    auto day = Texture::create(Image::filled(2, 2, Color::white()), {}, "day");
    auto night = Texture::create(Image::filled(2, 2, Color::black()), {}, "night");
    auto shared = std::make_shared<Material>();
    shared->texture = day;
    MaterialSlot sign(shared), wall(shared), roof(shared);

    // A scrolling sign changes its own instance only.
    sign.instance().textureOffset = {0.25f, 0};
    EXPECT_TRUE(sign.hasInstance());
    EXPECT_EQ(sign.current()->textureOffset, Vec2(0.25f, 0));
    EXPECT_EQ(wall.current()->textureOffset, Vec2(0, 0));
    EXPECT_EQ(shared->textureOffset, Vec2(0, 0));
    EXPECT_EQ(wall.current(), roof.current());

    // Swapping the shared material's texture reaches every slot without an instance.
    shared->texture = night;
    EXPECT_EQ(wall.current()->texture, night);
    EXPECT_EQ(roof.current()->texture, night);
    EXPECT_EQ(sign.current()->texture, day);

    // Going back to a shared material drops the instance.
    sign.setShared(shared);
    EXPECT_FALSE(sign.hasInstance());
    EXPECT_EQ(sign.current()->texture, night);

    // A slot without any material still yields an editable instance.
    MaterialSlot empty;
    EXPECT_EQ(empty.current(), nullptr);
    empty.instance().color = Color::red();
    EXPECT_EQ(empty.current()->color, Color::red());
}

// ---------------------------------------------------------------------------------------
// Cameras and projection

TEST(Projection, RightIsRightAndUpIsUpOnScreen) {
    const float w = 1280, h = 720;
    Camera cam; // at the origin, looking along +z
    auto centre = worldToScreen(cam, {0, 0, 10}, w, h);
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x, w / 2, 1e-3f);
    EXPECT_NEAR(centre->y, h / 2, 1e-3f);
    EXPECT_NEAR(centre->z, 10, 1e-4f);
    EXPECT_GT(worldToScreen(cam, {1, 0, 10}, w, h)->x, w / 2);
    EXPECT_LT(worldToScreen(cam, {0, 1, 10}, w, h)->y, h / 2);
    EXPECT_FALSE(worldToScreen(cam, {0, 0, -5}, w, h));

    // Turned to look along +x, the camera's right is -z.
    Camera turned;
    turned.rotation = Quat::euler(0, 90, 0);
    EXPECT_GT(worldToScreen(turned, {10, 0, -2}, w, h)->x, w / 2);
    EXPECT_LT(worldToScreen(turned, {10, 0, 2}, w, h)->x, w / 2);

    // A car driving toward +z, seen from behind: its right side lands right on screen.
    Camera chase = Camera::lookAt({0, 3, -8}, {0, 1, 4});
    EXPECT_GT(worldToScreen(chase, {1, 1, 0}, w, h)->x, worldToScreen(chase, {-1, 1, 0}, w, h)->x);

    // A viewport on the right half centres the view there.
    Camera half;
    half.viewport = {0.5f, 0, 0.5f, 1};
    EXPECT_NEAR(worldToScreen(half, {0, 0, 10}, w, h)->x, w * 0.75f, 1e-3f);
}

TEST(Projection, ScreenRaysPassThroughWhatProjectsThere) {
    Camera cam = Camera::lookAt({3, 4, -10}, {0, 0, 0}, 50);
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{2, -1, 5}, Vec3{-4, 3, 1}}) {
        auto s = worldToScreen(cam, p, 800, 600);
        ASSERT_TRUE(s);
        Ray r = screenToRay(cam, {s->x, s->y}, 800, 600);
        Vec3 toP = p - r.origin;
        Vec3 closest = r.origin + r.direction * dot(toP, r.direction);
        EXPECT_NEAR(distance(closest, p), 0, 1e-2f);
    }
}

// Narrower windows than 16:9 see as far to the sides as 16:9 does (up to a vertical limit);
// wider ones keep the vertical field.
TEST(Projection, NarrowWindowsKeepTheWidthOfTheView) {
    Camera cam = Camera::lookAt({0, 0, 0}, {0, 0, 1});
    auto clip = [&](Vec3 p, float aspect) {
        Vec4 c = cam.projection(aspect) * cam.view() * Vec4{p.x, p.y, p.z, 1};
        return Vec2{c.x / c.w, c.y / c.w};
    };
    const float side = std::tan(30 * kDegToRad) * 16 / 9; // the edge of the 16:9 view at 1 m
    for (float aspect : {16.0f / 9, 4.0f / 3, 1.0f})
        EXPECT_NEAR(clip({side, 0, 1}, aspect).x, 1, 1e-3) << aspect;
    // A phone held upright reaches the vertical limit: the top edge is at 50 degrees.
    EXPECT_NEAR(clip({0, std::tan(50 * kDegToRad), 1}, 9.0f / 16).y, 1, 1e-3);
    EXPECT_GT(clip({side, 0, 1}, 9.0f / 16).x, 1);
    EXPECT_NEAR(clip({0, std::tan(30 * kDegToRad), 1}, 21.0f / 9).y, 1, 1e-3);
    cam.fitAspect = 0;
    EXPECT_NEAR(clip({0, std::tan(30 * kDegToRad), 1}, 1).y, 1, 1e-3);
}

TEST(Projection, FrontFacesRunClockwiseOnScreen) {
    // The back-end culls counter-clockwise triangles; the faces of a box that look at the
    // camera must be the clockwise ones.
    Camera cam = Camera::lookAt({2, 3, -6}, {0, 0, 0});
    MeshData box = makeBox({2, 2, 2});
    Mat4 vp = cam.projection(16.0f / 9) * cam.view();
    int front = 0, back = 0;
    for (size_t t = 0; t < box.indices.size(); t += 3) {
        Vec2 s[3];
        for (int k = 0; k < 3; ++k) {
            Vec3 p = box.positions[box.indices[t + size_t(k)]];
            Vec4 c = vp * Vec4{p.x, p.y, p.z, 1};
            s[k] = {c.x / c.w, c.y / c.w}; // y up
        }
        float area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
        Vec3 n = box.normals[box.indices[t]];
        bool facing = dot(n, cam.position - box.positions[box.indices[t]]) > 0;
        if (facing) {
            EXPECT_LT(area, 0) << "front face " << t / 3 << " should be clockwise";
            ++front;
        } else {
            EXPECT_GT(area, 0);
            ++back;
        }
    }
    EXPECT_EQ(front, 6); // three faces, two triangles each
    EXPECT_EQ(back, 6);
}

// ---------------------------------------------------------------------------------------
// Frames and the null renderer

TEST(NullRenderer, CountsWhatEachCameraDrawsAndSkipsBadItems) {
    auto mesh = Mesh::create(makeBox({1, 1, 1}));
    Material mat;
    Frame frame;
    Camera main, overlay;
    overlay.layerMask = 2;
    frame.cameras = {main, overlay};
    frame.items.push_back({mesh.get(), &mat, Mat4::identity(), 1});
    frame.items.push_back({mesh.get(), &mat, Mat4::identity(), 2});
    frame.items.push_back({nullptr, &mat, Mat4::identity(), 1});
    frame.items.push_back({mesh.get(), nullptr, Mat4::identity(), 1});
    frame.particles.push_back({ParticleShape::Square, false, {Particle{}, Particle{}}});
    frame.ui.resize(3);

    NullRenderer renderer(640, 480);
    log::Capture capture;
    renderer.render(frame);
    renderer.render(frame);
    const RenderStats& s = renderer.stats();
    EXPECT_EQ(s.cameras, 2);
    EXPECT_EQ(s.items, 4);
    EXPECT_EQ(s.rejected, 2);
    EXPECT_EQ(s.itemsDrawn, 3); // layer 1 by the main camera, layer 2 by both
    EXPECT_EQ(s.triangles, 36);
    EXPECT_EQ(s.particles, 2);
    EXPECT_EQ(s.uiItems, 3);
    EXPECT_EQ(renderer.framesRendered(), 2);
    EXPECT_FALSE(renderer.readPixels());
    // The skipped items are reported once, not every frame.
    size_t first = capture.text().find("skipped");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(capture.text().find("skipped", first + 1), std::string::npos);

    frame.clear();
    EXPECT_TRUE(frame.items.empty() && frame.cameras.empty() && frame.ui.empty());
}

// ---------------------------------------------------------------------------------------
// Images and textures

TEST(Images, PngRoundTripAndBadInput) {
    Image img = Image::filled(5, 3, Color::hex(0x336699));
    img.setPixel(4, 2, Color(1, 0, 0, 0.5f));
    img.setPixel(99, 99, Color::red()); // ignored
    auto path = (std::filesystem::temp_directory_path() / "aerolane_render_test.png").string();
    ASSERT_TRUE(writePng(path, img));
    auto back = loadImage(path);
    std::remove(path.c_str());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 5);
    EXPECT_EQ(back->height, 3);
    EXPECT_EQ(back->pixels, img.pixels);

    log::Capture capture;
    log::setStderrEnabled(false);
    std::string why;
    const uint8_t junk[] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(decodeImage(junk, sizeof junk, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(loadImage("/nonexistent/x.png"));
    EXPECT_FALSE(writePng(path, Image{}));
    Image broken;
    broken.width = 4;
    broken.height = 4; // no pixels
    EXPECT_TRUE(Texture::create(broken)->image().empty());
    log::setStderrEnabled(true);
    EXPECT_NE(capture.text().find("/nonexistent/x.png"), std::string::npos);
}

// Uploaded textures drop their CPU copy only when their source can give it back.
TEST(Images, TexturePixelsAreReleasedOnlyWhenTheirSourceCanGiveThemBack) {
    const Image checker = makeCheckerImage(8, 2, Color::white(), Color::black());
    int reads = 0;
    auto fromSource = Texture::create(checker);
    fromSource->setSource([&]() -> std::optional<Image> {
        ++reads;
        return checker;
    });
    fromSource->releasePixels();
    EXPECT_TRUE(fromSource->pixelsReleased());
    EXPECT_EQ(fromSource->width(), 8);
    EXPECT_FALSE(fromSource->empty());
    EXPECT_EQ(fromSource->image().pixels, checker.pixels);
    EXPECT_EQ(fromSource->image().pixels, checker.pixels);
    EXPECT_EQ(reads, 1) << "read again once, then kept until released again";

    auto noSource = Texture::create(checker);
    noSource->releasePixels();
    EXPECT_FALSE(noSource->pixelsReleased());
    EXPECT_EQ(noSource->image().pixels, checker.pixels);

    // setImage replaces what the source would give: the new pixels stay.
    fromSource->setImage(Image::filled(2, 2, Color::white()));
    fromSource->releasePixels();
    EXPECT_FALSE(fromSource->pixelsReleased());

    // A source that fails later (file gone) gives a transparent image of the same size.
    log::Capture capture;
    log::setStderrEnabled(false);
    auto gone = Texture::create(checker, {}, "gone");
    gone->setSource([] { return std::optional<Image>(Image::filled(3, 3, Color::white())); });
    gone->releasePixels();
    const Image& back = gone->image();
    log::setStderrEnabled(true);
    ASSERT_EQ(back.pixels.size(), checker.pixels.size());
    EXPECT_EQ(back.pixel(1, 1).a, 0.0f);
    EXPECT_NE(capture.text().find("'gone'"), std::string::npos);
}

TEST(Images, HalvingAveragesEachBlockDownToOnePixel) {
    // 3x2: a white/black column pair, then a lone grey column at the odd edge.
    Image img = Image::filled(3, 2, Color::black());
    for (int y = 0; y < 2; ++y) {
        img.setPixel(0, y, Color::white());
        img.setPixel(2, y, Color{0.5f, 0.5f, 0.5f, 1});
    }
    img.setPixel(1, 1, Color{0, 0, 0, 0});
    Image half = halveImage(img);
    ASSERT_EQ(half.width, 1);
    ASSERT_EQ(half.height, 1);
    EXPECT_EQ(half.pixels[0], 128) << "two white of four";
    EXPECT_EQ(half.pixels[3], 191) << "three opaque of four";

    struct Case {
        int w, h, w2, h2;
    };
    for (Case c : {Case{8, 8, 4, 4}, Case{5, 1, 2, 1}, Case{1, 7, 1, 3}, Case{2, 2, 1, 1}}) {
        Image grey = Image::filled(c.w, c.h, Color{0.5f, 0.5f, 0.5f, 1});
        Image h = halveImage(grey);
        EXPECT_EQ(h.width, c.w2);
        EXPECT_EQ(h.height, c.h2);
        EXPECT_EQ(h.pixels.size(), size_t(c.w2 * c.h2 * 4));
        EXPECT_EQ(h.pixels, Image::filled(c.w2, c.h2, Color{0.5f, 0.5f, 0.5f, 1}).pixels)
            << c.w << "x" << c.h;
    }
    EXPECT_TRUE(halveImage(Image{}).empty());
}

TEST(Images, ProceduralTexturesTileAndShowTheirMarks) {
    // Seamless: the step across the wrap is no bigger than steps inside the image.
    auto seamStep = [](const Image& img) {
        float seam = 0, inside = 0;
        for (int y = 0; y < img.height; ++y) {
            Color a = img.pixel(img.width - 1, y), b = img.pixel(0, y), c = img.pixel(img.width - 2, y);
            seam = std::max(seam, std::fabs(a.a - b.a) + std::fabs(a.r - b.r));
            inside = std::max(inside, std::fabs(a.a - c.a) + std::fabs(a.r - c.r));
        }
        return std::pair{seam, inside};
    };
    auto [cloudSeam, cloudInside] = seamStep(makeCloudNoiseImage(64));
    EXPECT_LE(cloudSeam, cloudInside * 1.5f + 0.02f);

    // Asphalt with two lanes: the centre column is painted on a dash and bare between dashes.
    Image road = makeAsphaltImage(128, 2, Color::hex(0x404040), Color::white());
    EXPECT_GT(road.pixel(64, 8).r, 0.8f);
    EXPECT_LT(road.pixel(64, 28).r, 0.5f);
    EXPECT_GT(road.pixel(6, 60).r, 0.8f); // edge line

    // Arrows point toward +u: along the middle row, the colour runs background, arrow,
    // background within one arrow, and the arrow's tip is its right-most painted pixel.
    Image arrows = makeArrowsImage(64, 32, 1, Color::white(), Color::black());
    EXPECT_GT(arrows.pixel(40, 16).r, 0.9f);
    EXPECT_LT(arrows.pixel(50, 16).r, 0.1f);
    EXPECT_LT(arrows.pixel(40, 4).r, 0.1f); // the chevron's arms are back at the top

    Image ring = makeRingImage(64, 0.2f);
    EXPECT_LT(ring.pixel(32, 32).a, 0.01f);
    EXPECT_GT(ring.pixel(32, 3).a, 0.9f);
    EXPECT_GT(makeSoftDiscImage(32).pixel(16, 16).a, 0.9f);
    EXPECT_LT(makeSoftDiscImage(32).pixel(0, 0).a, 0.01f);
}

// ---------------------------------------------------------------------------------------
// Text

TEST(Text, Utf8DecodingAndScripts) {
    EXPECT_EQ(decodeUtf8("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"),
              (std::u32string{U'a', 0xE9, 0x4E2D, 0x1F600}));
    EXPECT_EQ(decodeUtf8("\xC3"), std::u32string(1, 0xFFFD));                        // truncated
    EXPECT_EQ(decodeUtf8("\xC0\xAF"), std::u32string(1, 0xFFFD) + char32_t(0xFFFD)); // overlong
    EXPECT_EQ(decodeUtf8("\xED\xA0\x80")[0], char32_t(0xFFFD));                      // surrogate
    std::string mixed = "Level 12 \xD8\xA7\xD9\x84\xD9\x85 \xE3\x81\x82";
    EXPECT_EQ(encodeUtf8(decodeUtf8(mixed)), mixed);

    struct Case {
        const char* text;
        Script script;
    } cases[] = {
        {"Start race", Script::Latin},
        {"D\xC3\xA9marrer", Script::Latin},
        {"\xD8\xA7\xD8\xA8\xD8\xAF\xD8\xA3 12", Script::Arabic},                // Arabic with digits
        {"\xE5\xBC\x80\xE5\xA7\x8B", Script::Chinese},                          // Han only
        {"\xE3\x82\xB9\xE3\x82\xBF\xE3\x83\xBC\xE3\x83\x88", Script::Japanese}, // katakana
        {"\xE5\xA7\x8B\xE3\x82\x81\xE3\x82\x8B", Script::Japanese},             // kanji with kana
        {"", Script::Latin},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detectScript(c.text), c.script) << c.text;
}

TEST(Text, LinesBreakAtSpacesBetweenCjkCharactersAndInsideOverlongWords) {
    auto width = [](std::u32string_view s) { return float(s.size()); }; // one unit per character
    auto lines = [&](const char* text, float max) {
        std::vector<std::string> out;
        for (const auto& l : breakLines(decodeUtf8(text), max, width))
            out.push_back(encodeUtf8(l));
        return out;
    };
    EXPECT_EQ(lines("the quick brown fox", 10), (std::vector<std::string>{"the quick", "brown fox"}));
    EXPECT_EQ(lines("the quick brown fox", 0), (std::vector<std::string>{"the quick brown fox"}));
    EXPECT_EQ(lines("one\ntwo three", 0), (std::vector<std::string>{"one", "two three"}));
    EXPECT_EQ(lines("abcdefghij kl", 4), (std::vector<std::string>{"abcd", "efgh", "ij", "kl"}));
    // Four Han characters, two per line.
    EXPECT_EQ(lines("\xE5\xBC\x80\xE5\xA7\x8B\xE6\xB8\xB8\xE6\x88\x8F", 2),
              (std::vector<std::string>{"\xE5\xBC\x80\xE5\xA7\x8B", "\xE6\xB8\xB8\xE6\x88\x8F"}));
    EXPECT_EQ(lines("", 5), (std::vector<std::string>{""}));
}

TEST(Text, NullShaperEstimatesSizesForLayout) {
    NullTextShaper shaper;
    TextStyle style;
    style.pixelSize = 20;
    TextMetrics shortText = shaper.measure("Play", style),
                longText = shaper.measure("Play the next level", style);
    EXPECT_GT(longText.width, shortText.width);
    EXPECT_EQ(shortText.lines, 1);
    EXPECT_NEAR(shortText.height, 25, 1);
    style.wrapWidth = 80;
    TextMetrics wrapped = shaper.measure("Play the next level", style);
    EXPECT_GT(wrapped.lines, 1);
    EXPECT_LE(wrapped.width, 80);
    EXPECT_TRUE(shaper.measure("\xD8\xA7\xD8\xA8\xD8\xAF\xD8\xA3", style).rightToLeft);
    EXPECT_EQ(shaper.measure("", style).lines, 0);
    EXPECT_EQ(shaper.rasterize("Play", style).texture, nullptr);

    RasterText text{Texture::create(Image::filled(40, 20, Color::white())), {}};
    text.metrics.width = 40;
    text.metrics.height = 20;
    Rect box{100, 50, 201, 60};
    UiItem centred = makeTextItem(text, box, TextAlign::Center, VerticalAlign::Middle, Color::red());
    EXPECT_EQ(centred.rect.x, std::round(100 + 80.5f));
    EXPECT_EQ(centred.rect.y, 70);
    EXPECT_EQ(centred.texture, text.texture.get());
    UiItem right = makeTextItem(text, box, TextAlign::Right, VerticalAlign::Bottom, Color::red());
    EXPECT_EQ(right.rect.x, 261);
    EXPECT_EQ(right.rect.y, 90);
    EXPECT_EQ(makeTextItem(RasterText{}, box, TextAlign::Left, VerticalAlign::Top, Color::red()).color.a, 0);
}

// ---------------------------------------------------------------------------------------
// Procedural textures

TEST(ProceduralTextures, EveryNameIsMadeAndTheBuildsFilesAreTheSamePictures) {
    // The build draws them into <build>/assets/textures; a stale or partial set would show
    // different pictures from the code's.
    std::filesystem::path dir = std::filesystem::path(AEROLANE_BINARY_DIR) / "assets" / "textures";
    for (std::string_view name : proceduralTextureNames()) {
        SCOPED_TRACE(std::string(name));
        auto made = makeProceduralImage(name);
        ASSERT_TRUE(made && !made->empty());
        std::filesystem::path file = dir / (std::string(name) + ".png");
        if (!std::filesystem::exists(file)) continue; // not built (the game computes it then)
        auto loaded = loadImage(file.string());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->width, made->width);
        EXPECT_TRUE(loaded->pixels == made->pixels);
    }
    EXPECT_FALSE(makeProceduralImage("no such texture"));
}
