// The GL back-end in a real (offscreen) window: what lands where on screen.
#include "test_window.h"

#include <engine/core/log.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace engine;
using namespace engine::render;

namespace {

Image renderAndRead(const Frame& frame) {
    testWindow()->renderer().render(frame);
    auto img = testWindow()->renderer().readPixels();
    testWindow()->present();
    return img ? *img : Image{};
}

Frame blackFrame() {
    Frame f;
    Camera cam;
    cam.clear = ClearMode::Color;
    cam.clearColor = Color::black();
    f.cameras.push_back(cam);
    f.environment.fog = false;
    return f;
}

std::shared_ptr<Material> unlit(Color c) {
    auto m = std::make_shared<Material>();
    m->color = c;
    m->unlit = true;
    return m;
}

// Mean colour of a block of pixels.
Color mean(const Image& img, int x0, int y0, int w, int h) {
    float r = 0, g = 0, b = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            Color c = img.pixel(x, y);
            r += c.r, g += c.g, b += c.b;
        }
    float n = float(w * h);
    return {r / n, g / n, b / n, 1};
}

} // namespace

class GlBackEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testWindow()) GTEST_SKIP() << "no GL context available";
    }
};

TEST_F(GlBackEnd, ObjectsToTheCameraRightAppearOnTheRightAndFrontFacesSurviveCulling) {
    auto box = Mesh::create(makeBox({1, 1, 1}));
    auto red = unlit(Color::red()), green = unlit(Color::green());
    Frame f = blackFrame();
    // The camera looks along +z: +x is to its right, +y up.
    f.items.push_back({box.get(), red.get(), Mat4::translation({2, 0, 8})});
    f.items.push_back({box.get(), green.get(), Mat4::translation({0, 2, 8})});
    Image img = renderAndRead(f);
    ASSERT_EQ(img.width, 320);
    ASSERT_EQ(img.height, 240);
    auto find = [&](auto pred) {
        float sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (pred(img.pixel(x, y))) sx += float(x), sy += float(y), ++n;
        return std::tuple{n, sx / float(std::max(n, 1)), sy / float(std::max(n, 1))};
    };
    auto [nRed, rx, ry] = find([](Color c) { return c.r > 0.9f && c.g < 0.1f; });
    auto [nGreen, gx, gy] = find([](Color c) { return c.g > 0.9f && c.r < 0.1f; });
    ASSERT_GT(nRed, 100) << "the box's faces toward the camera were culled";
    ASSERT_GT(nGreen, 100);
    EXPECT_GT(rx, 190); // right half
    EXPECT_NEAR(ry, 120, 4);
    EXPECT_NEAR(gx, 160, 4);
    EXPECT_LT(gy, 80); // top
    // Where projection says it would be.
    auto expected = worldToScreen(f.cameras[0], {2, 0, 8}, 320, 240);
    EXPECT_NEAR(rx, expected->x, 2);

    // Mirrored transforms keep their outsides: lit from behind the camera, the faces toward it
    // are bright, the inside would be dark. Both a small (batched) and a large mesh.
    auto ball = Mesh::create(makeSphere(1, 40, 20));
    auto lit = std::make_shared<Material>();
    for (const Mesh* mesh : {box.get(), ball.get()}) {
        Frame m = blackFrame();
        m.environment.sunDirection = {0, 0, -1};
        m.environment.sunColor = Color(0.8f, 0.8f, 0.8f);
        m.environment.ambientSky = m.environment.ambientGround = Color(0.1f, 0.1f, 0.1f);
        m.items.push_back({mesh, lit.get(), Mat4::trs({0, 0, 8}, Quat::euler(0, 20, 0), {-1, 1, 1})});
        Color centre = mean(renderAndRead(m), 155, 115, 10, 10);
        EXPECT_GT(centre.r, 0.6f) << mesh->data().vertexCount() << " vertices: drawn inside out";
    }
}

TEST_F(GlBackEnd, LightingFogTransparencyAndMaterialOffsets) {
    auto plane = Mesh::create(makePlane({40, 40}));
    auto quad = Mesh::create(makeBox({2, 2, 0.01f}));
    Frame f = blackFrame();
    f.cameras[0] = Camera::lookAt({0, 10, -10}, {0, 0, 0}, 60);
    f.cameras[0].clear = ClearMode::Color;
    // Lit: a white floor under a sun straight above is brighter than under a low sun.
    auto white = std::make_shared<Material>();
    f.items.push_back({plane.get(), white.get(), Mat4::identity()});
    f.environment.sunDirection = {0, 1, 0};
    f.environment.sunColor = Color(0.8f, 0.8f, 0.8f);
    f.environment.ambientSky = f.environment.ambientGround = Color(0.1f, 0.1f, 0.1f);
    Color high = mean(renderAndRead(f), 150, 110, 20, 20);
    f.environment.sunDirection = Vec3{1, 0.2f, 0}.normalized();
    Color low = mean(renderAndRead(f), 150, 110, 20, 20);
    EXPECT_GT(high.r, 0.8f);
    EXPECT_LT(low.r, 0.35f);

    // Fog pulls distant surfaces to the fog colour.
    f.environment.sunDirection = {0, 1, 0};
    f.environment.fog = true;
    f.environment.fogColor = Color(0, 0, 1);
    f.environment.fogStart = 1;
    f.environment.fogEnd = 5;
    Color fogged = mean(renderAndRead(f), 150, 110, 20, 20);
    EXPECT_GT(fogged.b, 0.9f);
    EXPECT_LT(fogged.r, 0.1f);
    f.environment.fog = false;

    // A half-transparent red quad over the floor blends with it.
    auto glass = unlit(Color(1, 0, 0, 0.5f));
    glass->transparent = true;
    f.items.push_back(
        {quad.get(), glass.get(), Mat4::trs({0, 1, 0}, Quat::lookRotation({0, -10, 10}), Vec3::one())});
    Color blended = mean(renderAndRead(f), 155, 115, 10, 10);
    EXPECT_GT(blended.r, 0.85f);
    EXPECT_GT(blended.g, 0.3f);
    EXPECT_LT(blended.g, 0.6f);
}

TEST_F(GlBackEnd, TextureOffsetAndSharedTextureSwapsShowOnScreen) {
    // A two-colour texture: left half red, right half blue.
    Image img = Image::filled(2, 1, Color::red());
    img.setPixel(1, 0, Color(0, 0, 1));
    auto tex = Texture::create(img, {TextureFilter::Nearest, TextureWrap::Repeat, false});
    auto shared = std::make_shared<Material>();
    shared->texture = tex;
    shared->unlit = true;
    MaterialSlot a(shared), b(shared);
    auto quad = Mesh::create(makeBox({4, 4, 0.01f}));
    Frame f = blackFrame();
    auto draw = [&]() {
        f.items.clear();
        f.items.push_back({quad.get(), a.current(), Mat4::translation({-2.5f, 0, 10})});
        f.items.push_back({quad.get(), b.current(), Mat4::translation({2.5f, 0, 10})});
        return renderAndRead(f);
    };
    // The -z face shows the image upright: u runs along +x, so its left half is red.
    Image first = draw();
    Color aLeft = mean(first, 100, 118, 4, 4), aRight = mean(first, 130, 118, 4, 4);
    EXPECT_GT(aLeft.r, 0.9f);
    EXPECT_GT(aRight.b, 0.9f);
    // Slot a scrolls its own instance by half the texture: its colours swap, b's do not.
    a.instance().textureOffset = {0.5f, 0};
    Image second = draw();
    EXPECT_GT(mean(second, 100, 118, 4, 4).b, 0.9f);
    EXPECT_GT(mean(second, 190, 118, 4, 4).r, 0.9f);
    // Replacing the shared texture changes b, not a's instance (which holds the old one).
    shared->texture = Texture::create(Image::filled(1, 1, Color::green()));
    Image third = draw();
    EXPECT_GT(mean(third, 200, 118, 4, 4).g, 0.9f);
    EXPECT_LT(mean(third, 100, 118, 4, 4).g, 0.1f);
}

TEST_F(GlBackEnd, UiQuadsFillAndClipInPixels) {
    Frame f = blackFrame();
    UiItem bar;
    bar.rect = {20, 20, 200, 20};
    bar.color = Color::white();
    bar.fill = FillMethod::Horizontal;
    bar.fillAmount = 0.25f;
    f.ui.push_back(bar);
    UiItem gauge;
    gauge.rect = {100, 100, 100, 100};
    gauge.color = Color::green();
    gauge.fill = FillMethod::Radial360;
    gauge.fillOrigin = FillOrigin::Top;
    gauge.fillAmount = 0.25f; // the quarter from twelve to three o'clock
    f.ui.push_back(gauge);
    UiItem clipped;
    clipped.rect = {250, 100, 60, 60};
    clipped.color = Color::red();
    clipped.clip = true;
    clipped.clipRect = {250, 100, 30, 60};
    f.ui.push_back(clipped);
    Image img = renderAndRead(f);
    EXPECT_GT(img.pixel(30, 30).r, 0.9f);
    EXPECT_LT(img.pixel(90, 30).r, 0.1f);   // past 25 % of the bar
    EXPECT_GT(img.pixel(175, 125).g, 0.9f); // top-right quarter
    EXPECT_LT(img.pixel(125, 125).g, 0.1f);
    EXPECT_LT(img.pixel(175, 175).g, 0.1f);
    EXPECT_GT(img.pixel(260, 130).r, 0.9f);
    EXPECT_LT(img.pixel(295, 130).r, 0.1f); // outside the clip
}

// Fully opaque UI over opaque texels is drawn without blending: it must look as blended UI
// does, transparent texels (a sprite's rounded border) and all.
TEST_F(GlBackEnd, OpaqueUiPartsLookAsBlendedOnes) {
    // A panel sprite: a transparent 6-texel border, a soft one-texel rim, an opaque inside.
    Image panel = Image::filled(40, 30, Color(0.2f, 0.4f, 0.9f, 1));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            int d = std::min(std::min(x, 39 - x), std::min(y, 29 - y));
            if (d < 6) panel.setPixel(x, y, Color(0, 0, 0, 0));
            if (d == 6) panel.setPixel(x, y, Color(1, 1, 1, 0.5f));
        }
    auto sprite = Texture::create(panel, {TextureFilter::Linear, TextureWrap::Clamp, false}, "panel");
    auto draw = [&](float alpha) {
        Frame f = blackFrame();
        f.cameras[0].clearColor = Color::red();
        UiItem plain; // untextured and opaque: the whole quad
        plain.rect = {10, 10, 80, 50};
        plain.color = Color::green();
        f.ui.push_back(plain);
        UiItem stretched; // the sprite three times its size, over the plain quad's corner
        stretched.rect = {40, 30, 120, 90};
        stretched.texture = sprite.get();
        stretched.color = Color(1, 1, 1, alpha);
        f.ui.push_back(stretched);
        UiItem part = stretched; // a part of the sprite: its opaque texels only, and the rim
        part.rect = {180, 20, 100, 100};
        part.uv = {0.1f, 0.1f, 0.8f, 0.8f};
        f.ui.push_back(part);
        return renderAndRead(f);
    };
    Image opaque = draw(1.0f);
    EXPECT_GE(testWindow()->renderer().stats().uiOpaqueCalls, 2);
    Image blended = draw(0.99f); // the sprites blended: within a few levels of the above
    EXPECT_EQ(testWindow()->renderer().stats().uiOpaqueCalls, 1) << "the plain quad alone";
    int worst = 0;
    for (int y = 0; y < opaque.height; ++y)
        for (int x = 0; x < opaque.width; ++x)
            for (int c = 0; c < 3; ++c)
                worst =
                    std::max(worst, std::abs(int(opaque.pixels[(size_t(y) * opaque.width + x) * 4 + c]) -
                                             int(blended.pixels[(size_t(y) * opaque.width + x) * 4 + c])));
    EXPECT_LE(worst, 4);
    EXPECT_GT(opaque.pixel(45, 35).g, 0.9f) << "the plain quad shows through the sprite's border";
    EXPECT_GT(opaque.pixel(100, 75).b, 0.8f) << "the sprite's inside";
    EXPECT_GT(opaque.pixel(150, 110).r, 0.9f) << "the clear colour through the far border";
}

// A UI that stays the same is drawn once into a layer and laid over the scene from there:
// the picture is the one drawing it every frame gives, over whatever the scene does, and a
// change to the UI shows in the very frame it is made.
TEST_F(GlBackEnd, AStillUiComesFromItsLayerAndLooksTheSame) {
    auto sprite =
        Texture::create(makeRingImage(64, 0.3f), {TextureFilter::Linear, TextureWrap::Clamp, false}, "ring");
    auto frameWith = [&](Color sky, Color panel) {
        Frame f = blackFrame();
        f.cameras[0].clearColor = sky;
        UiItem dim; // translucent over everything
        dim.rect = {0, 0, 320, 240};
        dim.color = Color(0, 0, 0.2f, 0.5f);
        f.ui.push_back(dim);
        UiItem window; // a dialog's window over most of it
        window.rect = {10, 10, 300, 220};
        window.color = Color(1, 1, 1, 0.3f);
        f.ui.push_back(window);
        UiItem box;
        box.rect = {30, 30, 120, 80};
        box.color = panel;
        box.cornerRadius = 10;
        f.ui.push_back(box);
        UiItem ring;
        ring.rect = {100, 60, 150, 150};
        ring.texture = sprite.get();
        f.ui.push_back(ring);
        return f;
    };
    auto near = [](const Image& a, const Image& b) {
        int worst = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            if (i % 4 != 3) worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
        return worst;
    };
    Renderer& r = testWindow()->renderer();
    Frame still = frameWith(Color::red(), Color::green());
    Image direct = renderAndRead(still);
    EXPECT_FALSE(r.stats().uiFromLayer) << "a UI seen for the first time is drawn";
    for (int i = 0; i < 40 && !r.stats().uiFromLayer; ++i)
        renderAndRead(still);
    Image layered = renderAndRead(still);
    EXPECT_TRUE(r.stats().uiFromLayer);
    EXPECT_LE(near(direct, layered), 2);

    // Another scene under the same UI: still from the layer, as if drawn over it.
    Frame other = frameWith(Color(0, 0, 1), Color::green());
    Image overOther = renderAndRead(other);
    EXPECT_TRUE(r.stats().uiFromLayer);
    other.ui.push_back(UiItem{}); // a change (of nothing visible): drawn directly this frame
    Image otherDirect = renderAndRead(other);
    EXPECT_FALSE(r.stats().uiFromLayer);
    EXPECT_LE(near(overOther, otherDirect), 2);

    // A change shows at once.
    Image changed = renderAndRead(frameWith(Color(0, 0, 1), Color::red()));
    EXPECT_FALSE(r.stats().uiFromLayer);
    EXPECT_GT(changed.pixel(60, 50).r, 0.9f);
    EXPECT_LT(changed.pixel(60, 50).g, 0.1f);

    // A few small pieces (a HUD) are drawn directly however long they stay: laying a layer
    // over all they span would cost more than they do.
    Frame hud = blackFrame();
    for (float x : {4.0f, 280.0f}) {
        UiItem corner;
        corner.rect = {x, 4, 36, 20};
        corner.color = Color(1, 1, 1, 0.8f);
        hud.ui.push_back(corner);
    }
    for (int i = 0; i < 40; ++i)
        renderAndRead(hud);
    EXPECT_FALSE(r.stats().uiFromLayer);
}

TEST_F(GlBackEnd, SkyCloudsAndScreenshotFile) {
    Frame f;
    f.cameras.push_back(Camera::lookAt({0, 0, 0}, {0, -0.3f, 1}, 90));
    f.environment.clouds.coverage = 0.8f;
    Image cloudy = renderAndRead(f);
    f.environment.clouds.enabled = false;
    Image clear = renderAndRead(f);
    Color top = cloudy.pixel(160, 2);
    EXPECT_GT(top.b, top.r); // blue sky above
    Color below = mean(cloudy, 0, 200, 320, 40), belowClear = mean(clear, 0, 200, 320, 40);
    EXPECT_GT(below.r + below.g + below.b, belowClear.r + belowClear.g + belowClear.b + 0.2f)
        << "the cloud layer whitens the view down";
    std::string path = std::string(AEROLANE_BINARY_DIR) + "/gl_renderer_test.png";
    testWindow()->renderer().render(f);
    EXPECT_TRUE(testWindow()->saveScreenshot(path));
    testWindow()->present();
    auto back = loadImage(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 320);
    EXPECT_EQ(back->pixels, clear.pixels);
    std::remove(path.c_str());
}

TEST_F(GlBackEnd, LevelSkyMaterialAndViewportCameras) {
    // A level's sky panorama: red above the horizon, blue below.
    Image pano = Image::filled(8, 8, Color::red());
    for (int y = 4; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pano.setPixel(x, y, Color(0, 0, 1));
    Material sky;
    sky.texture = Texture::create(pano, {TextureFilter::Nearest, TextureWrap::Repeat, false});
    Frame f;
    f.environment.skyMaterial = &sky;
    f.environment.clouds.enabled = false;
    f.environment.sunDisc = false;
    f.cameras.push_back(Camera::lookAt({0, 0, 0}, {0, 0, 1}, 90));
    // A second camera draws into the right half only, over the first (a showroom view).
    Camera inset = f.cameras[0];
    inset.viewport = {0.5f, 0, 0.5f, 1};
    inset.clear = ClearMode::Color;
    inset.clearColor = Color::green();
    f.cameras.push_back(inset);
    Image img = renderAndRead(f);
    EXPECT_GT(img.pixel(80, 20).r, 0.9f);
    EXPECT_GT(img.pixel(80, 220).b, 0.9f);
    EXPECT_GT(img.pixel(240, 20).g, 0.9f);
    EXPECT_GT(img.pixel(240, 220).g, 0.9f);
}

TEST_F(GlBackEnd, BadItemsAreSkippedAndStatsCountBatches) {
    // The window is shared by the tests and reports skipped items only when their number
    // changes: a clean frame first, so a run of this test right before does not hide it.
    testWindow()->renderer().render(blackFrame());
    log::Capture capture;
    auto box = Mesh::create(makeBox({0.2f, 0.2f, 0.2f}));
    auto m = unlit(Color::white());
    Frame f = blackFrame();
    for (int i = 0; i < 200; ++i)
        f.items.push_back(
            {box.get(), m.get(), Mat4::translation({float(i % 20) - 10, float(i / 20) - 5, 20})});
    f.items.push_back({nullptr, m.get(), Mat4::identity()});
    f.items.push_back({box.get(), m.get(), Mat4::translation({0, 0, -20})}); // behind the camera
    // A texture past the GPU's size limit is reported and left out.
    auto wide = std::make_shared<Material>();
    wide->texture = Texture::create(Image::filled(40000, 1, Color::red()), {}, "too wide");
    f.items.push_back({box.get(), wide.get(), Mat4::translation({0, 0, 20})});
    testWindow()->renderer().render(f);
    const RenderStats& s = testWindow()->renderer().stats();
    EXPECT_EQ(s.rejected, 1);
    EXPECT_EQ(s.itemsDrawn, 201);
    EXPECT_LE(s.drawCalls, 3) << "small meshes of one material batch into one call";
    // Only the faces turned toward the camera are sent: one to three sides of each box.
    EXPECT_GE(s.triangles, 201 * 2);
    EXPECT_LE(s.triangles, 201 * 6);
    testWindow()->present();
    EXPECT_NE(capture.text().find("skipped"), std::string::npos);
    EXPECT_NE(capture.text().find("too wide"), std::string::npos);
}

TEST_F(GlBackEnd, SceneAtLowerScaleIsStretchedWhileTheUiStaysSharp) {
    auto box = Mesh::create(makeBox({2, 2, 2}));
    auto red = unlit(Color::red());
    Frame f = blackFrame();
    f.items.push_back({box.get(), red.get(), Mat4::translation({0, 0, 8})});
    UiItem line; // one pixel wide: blurred if it went through the scaled scene
    line.rect = {40, 0, 1, 240};
    line.color = Color::white();
    f.ui.push_back(line);
    UiItem panel; // rounded: its corners stay empty, its middle full
    panel.rect = {240, 20, 60, 40};
    panel.color = Color::green();
    panel.cornerRadius = 12;
    f.ui.push_back(panel);
    auto boxCentre = [](const Image& img) {
        float sx = 0, n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (img.pixel(x, y).r > 0.5f && img.pixel(x, y).g < 0.3f) sx += float(x), ++n;
        return std::pair{n, sx / std::max(n, 1.0f)};
    };
    Renderer& r = testWindow()->renderer();
    Image full = renderAndRead(f);
    EXPECT_FALSE(r.stats().sceneOffscreen) << "at full scale the scene goes straight to the window";
    EXPECT_EQ(r.stats().sceneWidth, full.width);
    r.setSceneScale(0.5f);
    EXPECT_EQ(r.sceneScale(), 0.5f);
    Image half = renderAndRead(f);
    EXPECT_TRUE(r.stats().sceneOffscreen);
    EXPECT_EQ(r.stats().sceneWidth, full.width / 2);
    EXPECT_EQ(r.stats().sceneHeight, full.height / 2);
    // Another scale: the off-screen target follows it (made anew at that size).
    r.setSceneScale(0.75f);
    Image threeQuarters = renderAndRead(f);
    EXPECT_EQ(r.stats().sceneWidth, full.width * 3 / 4);
    r.setSceneScale(1.0f);
    ASSERT_EQ(half.width, full.width);
    Image back = renderAndRead(f);
    EXPECT_FALSE(r.stats().sceneOffscreen);

    auto [nFull, xFull] = boxCentre(full);
    ASSERT_GT(nFull, 200);
    for (const Image* img : {&half, &threeQuarters, &back}) {
        auto [n, x] = boxCentre(*img);
        EXPECT_NEAR(n, nFull, nFull * 0.1f) << "the scene fills the same area";
        EXPECT_NEAR(x, xFull, 1.5f);
    }
    for (const Image* img : {&full, &half, &threeQuarters}) {
        EXPECT_GT(img->pixel(40, 120).r, 0.95f);
        EXPECT_LT(img->pixel(41, 120).r, 0.05f) << "the UI is drawn at full resolution";
        EXPECT_GT(img->pixel(270, 40).g, 0.95f);
        EXPECT_LT(img->pixel(240, 20).g, 0.05f) << "the rounded corner is cut";
    }
}
