// Text with real fonts: sizes, scripts, right-to-left runs, wrapping and the cache.
#include <engine/core/log.h>
#include <engine/platform/sdl/platform.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using namespace engine::render;

namespace {

const char* kArabicStart = "\xD8\xA7\xD8\xA8\xD8\xAF\xD8\xA3"; // "start"

TextStyle style(float px, Script script = Script::Auto, FontWeight w = FontWeight::Regular) {
    TextStyle s;
    s.pixelSize = px;
    s.script = script;
    s.weight = w;
    return s;
}

// Ink per column (the sum of alpha down each column), blurred over three columns so that a
// glyph placed a pixel differently inside a longer run still matches.
std::vector<float> columns(const Image& img) {
    std::vector<float> c(size_t(img.width), 0), blurred(c.size(), 0);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            c[size_t(x)] += img.pixel(x, y).a;
    for (size_t i = 0; i < c.size(); ++i)
        blurred[i] = (c[i] + (i > 0 ? c[i - 1] : 0) + (i + 1 < c.size() ? c[i + 1] : 0)) / 3;
    return blurred;
}

// How well `part` matches the columns of `whole` near `offset` (1 = identical), allowing the
// glyphs to sit a couple of pixels off.
float match(const std::vector<float>& whole, long offset, const std::vector<float>& part) {
    float best = -1;
    for (long shift = -2; shift <= 2; ++shift) {
        float diff = 0, total = 0;
        for (size_t i = 0; i < part.size(); ++i) {
            long j = offset + shift + long(i);
            float w = j >= 0 && j < long(whole.size()) ? whole[size_t(j)] : 0;
            diff += std::fabs(w - part[i]);
            total += part[i];
        }
        if (total > 0) best = std::max(best, 1 - diff / total);
    }
    return best;
}

float inkFraction(const Image& img) {
    int inked = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            inked += img.pixel(x, y).a > 0.5f;
    return float(inked) / float(std::max(img.width * img.height, 1));
}

} // namespace

class SdlText : public ::testing::Test {
  protected:
    void SetUp() override { shaper = platform::createTextShaper(); }
    std::unique_ptr<render::TextShaper> shaper;
};

TEST_F(SdlText, LatinSizesFollowFontSizeWeightAndCache) {
    RasterText play = shaper->rasterize("Play", style(32));
    ASSERT_TRUE(play.texture);
    EXPECT_EQ(play.texture->width(), int(play.metrics.width));
    EXPECT_EQ(play.texture->height(), int(play.metrics.height));
    EXPECT_EQ(play.metrics.lines, 1);
    EXPECT_GT(play.metrics.width, 40);
    EXPECT_LT(play.metrics.width, 120);
    EXPECT_NEAR(play.metrics.height, 38, 6);
    EXPECT_GT(inkFraction(play.texture->image()), 0.08f);
    EXPECT_EQ(play.texture->image().pixel(0, 0).r, 1.0f) << "white glyphs, tinted by the UI item";
    // Once a renderer has uploaded it, the full-colour copy goes and the same pixels come back.
    const std::vector<uint8_t> pixels = play.texture->image().pixels;
    play.texture->releasePixels();
    EXPECT_TRUE(play.texture->pixelsReleased());
    EXPECT_EQ(play.texture->image().pixels, pixels);

    EXPECT_GT(shaper->measure("Play", style(64)).height, play.metrics.height * 1.8f);
    EXPECT_GT(shaper->measure("Play", style(32, Script::Auto, FontWeight::Bold)).width, play.metrics.width);
    EXPECT_EQ(shaper->measure("Play", style(32)).width, play.metrics.width);
    // The same string and style come back from the cache as the same texture.
    EXPECT_EQ(shaper->rasterize("Play", style(32)).texture, play.texture);
    EXPECT_EQ(shaper->rasterize("", style(32)).texture, nullptr);
    EXPECT_EQ(shaper->measure("", style(32)).lines, 0);

    // A string far too long for one texture is cut, not failed.
    log::Capture capture;
    log::setStderrEnabled(false);
    RasterText huge = shaper->rasterize(std::string(3000, 'W'), style(40));
    log::setStderrEnabled(true);
    ASSERT_TRUE(huge.texture);
    EXPECT_LE(huge.texture->width(), 4096);
    EXPECT_EQ(huge.metrics.width, float(huge.texture->width()));
}

TEST_F(SdlText, ArabicRunsRightToLeftWithDigitsLeftToRight) {
    // "start 12": in a right-to-left line the Arabic word is on the right and the number, still
    // reading 1-2, on the left.
    std::string mixed = std::string(kArabicStart) + " 12";
    RasterText line = shaper->rasterize(mixed, style(40));
    ASSERT_TRUE(line.texture);
    EXPECT_TRUE(line.metrics.rightToLeft);
    EXPECT_EQ(line.metrics.script, Script::Arabic);
    RasterText word = shaper->rasterize(kArabicStart, style(40));
    RasterText twelve = shaper->rasterize("12", style(40, Script::Arabic));
    RasterText twentyOne = shaper->rasterize("21", style(40, Script::Arabic));
    ASSERT_TRUE(word.texture && twelve.texture && twentyOne.texture);
    auto all = columns(line.texture->image());
    auto wordCols = columns(word.texture->image());
    float wordRight = match(all, long(all.size()) - long(wordCols.size()), wordCols);
    float wordLeft = match(all, 0, wordCols);
    EXPECT_GT(wordRight, 0.7f);
    EXPECT_GT(wordRight, wordLeft + 0.3f);
    float as12 = match(all, 0, columns(twelve.texture->image()));
    float as21 = match(all, 0, columns(twentyOne.texture->image()));
    EXPECT_GT(as12, 0.9f);
    EXPECT_GT(as12, as21 + 0.3f);
}

TEST_F(SdlText, MarksTheArabicFontLacksAreDrawnFromTheLatinFont) {
    // "start/start": the Arabic face has no slash (nor brackets); a slash between Arabic words
    // comes from the Latin face, in the middle of the line, not as a missing-glyph box.
    std::string line = std::string(kArabicStart) + "/" + kArabicStart;
    RasterText text = shaper->rasterize(line, style(40));
    RasterText word = shaper->rasterize(kArabicStart, style(40));
    RasterText slash = shaper->rasterize("/", style(40, Script::Arabic));
    ASSERT_TRUE(text.texture && word.texture && slash.texture);
    auto all = columns(text.texture->image());
    auto slashCols = columns(slash.texture->image());
    EXPECT_NEAR(text.metrics.width, 2 * word.metrics.width + slash.metrics.width, 3);
    EXPECT_GT(match(all, long(word.metrics.width), slashCols), 0.8f);
}

TEST_F(SdlText, ChineseAndJapaneseUseTheCjkFont) {
    // Two ideographs are about two em wide and carry real glyphs (no missing-glyph boxes, which
    // would be as wide but nearly empty inside).
    RasterText zh = shaper->rasterize("\xE5\xBC\x80\xE5\xA7\x8B", style(40));
    RasterText ja = shaper->rasterize("\xE3\x82\xB9\xE3\x82\xBF\xE3\x83\xBC\xE3\x83\x88", style(40));
    ASSERT_TRUE(zh.texture && ja.texture);
    EXPECT_EQ(zh.metrics.script, Script::Chinese);
    EXPECT_EQ(ja.metrics.script, Script::Japanese);
    EXPECT_NEAR(zh.metrics.width, 80, 8);
    EXPECT_NEAR(ja.metrics.width, 160, 16);
    EXPECT_GT(inkFraction(zh.texture->image()), 0.12f);
    EXPECT_GT(inkFraction(ja.texture->image()), 0.06f);
}

TEST_F(SdlText, WrapsToTheWidthAndAlignsLines) {
    TextStyle s = style(24);
    s.wrapWidth = 200;
    s.align = TextAlign::Center;
    RasterText text = shaper->rasterize("Reach the finish before the countdown runs out", s);
    ASSERT_TRUE(text.texture);
    EXPECT_GE(text.metrics.lines, 2);
    EXPECT_LE(text.metrics.width, 200);
    EXPECT_NEAR(text.metrics.height, text.metrics.lineHeight * float(text.metrics.lines), 0.5f);
    // CJK text wraps between characters.
    s.wrapWidth = 100;
    EXPECT_GE(
        shaper->measure("\xE5\xBC\x80\xE5\xA7\x8B\xE6\xAF\x94\xE8\xB5\x9B\xE5\xBC\x80\xE5\xA7\x8B", s).lines,
        2);
}

TEST_F(SdlText, MissingFontsFallBackWithoutFailing) {
    log::Capture capture;
    log::setStderrEnabled(false);
    platform::FontPaths none;
    none.latin = none.latinBold = none.arabic = none.arabicBold = none.cjk = none.cjkBold =
        "/nonexistent.ttf";
    auto broken = platform::createTextShaper(none);
    TextMetrics m = broken->measure("Play", style(20));
    EXPECT_GT(m.width, 0);
    EXPECT_EQ(m.lines, 1);
    EXPECT_EQ(broken->rasterize("Play", style(20)).texture, nullptr);
    broken->measure("Play again", style(20));
    log::setStderrEnabled(true);
    size_t first = capture.text().find("/nonexistent.ttf");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(capture.text().find("Latin font", capture.text().find("Latin font") + 1), std::string::npos)
        << "each missing font is reported once";

    // Only the Arabic font missing: Arabic text still lays out (in the Latin font).
    platform::FontPaths noArabic;
    noArabic.arabic = noArabic.arabicBold = "/nonexistent.ttf";
    auto partial = platform::createTextShaper(noArabic);
    EXPECT_GT(partial->measure(kArabicStart, style(20)).width, 0);
}
