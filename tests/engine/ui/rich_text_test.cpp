/*
 * Checks rich text from markup to tap. Markup is first cut into runs, and the layout then places
 * those runs as rectangles within a given width. Widths come from a callback or from the headless
 * shaper, so the expected positions can be worked out by hand. The tap test skips parsing and
 * layout: it fills in the link areas itself and checks which tags reach the listener.
 */
#include <engine/ui/rich_text.h>
#include <engine/ui/ui.h>

#include <gtest/gtest.h>

using engine::ui::RichRun;

TEST(RichText, ParsesLinksPicturesAndPlainText) {
    struct Case {
        const char* markup;
        std::vector<RichRun> runs;
    };
    // Expected runs list text, picture and link tag. A run ends after a space, so a two-word link
    // becomes two runs with the same tag. Malformed tags stay visible as text: the unquoted link
    // and the picture tag with no closing bracket. A link left open still tags the text up to the
    // end.
    const Case cases[] = {
        {"Play <link=\"rally\">Cloud Rally</link> now",
         {{"Play ", "", ""},
          {"Cloud ", "", "rally"},
          {"Rally", "", "rally"},
          {" ", "", ""},
          {"now", "", ""}}},
        {"<img=\"coin\">500", {{"", "coin", ""}, {"500", "", ""}}},
        {"a &lt;b> <link=\"x\">open", {{"a ", "", ""}, {"<b> ", "", ""}, {"open", "", "x"}}},
        {"<link=x>bad</link> <img=\"y\"", {{"<link=x>bad", "", ""}, {" ", "", ""}, {"<img=\"y\"", "", ""}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::ui::parseRichText(c.markup), c.runs) << c.markup;
}

TEST(RichText, WrapsWordsAndPlacesPicturesOneLineHigh) {
    auto runs = engine::ui::parseRichText("aaa bbb <img=\"p\">cccccccccccc dd");
    // Ten units per byte, not per character, so the expected positions hold for ASCII words only.
    auto measure = [](const std::string& w) { return 10.0f * float(w.size()); };
    auto placed = engine::ui::layoutRichText(runs, 80, 20, measure);
    ASSERT_EQ(placed.size(), 5u);
    // "aaa " (40) "bbb" fits on 80 with its space hanging; the picture wraps.
    EXPECT_EQ(placed[0].rect.x, 0);
    EXPECT_EQ(placed[1].rect.x, 40);
    // The first two words use up the 80 units, so the picture starts the second line. It is as
    // wide as the line is high, 20.
    EXPECT_EQ(placed[2].rect.y, 20);
    EXPECT_EQ(placed[2].rect.width, 20);
    // A word wider than the line gets a line of its own.
    EXPECT_EQ(placed[3].rect.y, 40);
    EXPECT_EQ(placed[3].rect.x, 0);
    // The long word is at least 120 wide on a line of 80, so nothing can follow it and "dd" opens
    // a fourth line.
    EXPECT_EQ(placed[4].rect.y, 60);
}

TEST(RichText, TapOnALinkRaisesItsTag) {
    engine::ui::RichText rich;
    rich.text = "x <link=\"a\">one</link> <link=\"b\">two</link>";
    std::vector<std::string> clicked;
    rich.onLinkClick.add(&clicked, [&](const std::string& tag) { clicked.push_back(tag); });
    // Areas are set by hand: "a" spans x 10 to 40 and "b" 50 to 80, so 60 hits "b" and 45 hits
    // neither.
    rich.linkAreas = {{"a", {10, 0, 30, 20}}, {"b", {50, 0, 30, 20}}};
    engine::ui::PointerEventData e;
    e.position = {60, 10};
    rich.onPointerClick(e);
    e.position = {45, 10}; // between the links
    rich.onPointerClick(e);
    EXPECT_TRUE(rich.clickLink("a"));
    EXPECT_FALSE(rich.clickLink("c"));
    // The tap on "b" came first, then the direct call for "a"; the miss and the unknown tag added
    // nothing.
    EXPECT_EQ(clicked, (std::vector<std::string>{"b", "a"}));
}

TEST(RichText, LineBreaksAndChineseAndJapaneseCharactersBreakLines) {
    using engine::ui::parseRichText;
    // The fourth field marks a line break. Each newline gives its own run with empty text, so a
    // blank line is two breaks in a row.
    EXPECT_EQ(
        parseRichText("one\n\ntwo"),
        (std::vector<RichRun>{{"one", "", ""}, {"", "", "", true}, {"", "", "", true}, {"two", "", ""}}));
    // Each wide character is a run of its own; closing punctuation and a following space
    // stay with the character before, Latin words inside stay whole.
    EXPECT_EQ(parseRichText("游戏。好 Aerolane 的"),
              (std::vector<RichRun>{
                  {"游", "", ""}, {"戏。", "", ""}, {"好 ", "", ""}, {"Aerolane ", "", ""}, {"的", "", ""}}));
    EXPECT_EQ(parseRichText("<link=\"p\">読む</link>"),
              (std::vector<RichRun>{{"読", "", "p"}, {"む", "", "p"}}));
    // An opening bracket stands alone, while closing punctuation joins the Latin word before it.
    EXPECT_EQ(parseRichText("（store.db）。"),
              (std::vector<RichRun>{{"（", "", ""}, {"store.db）。", "", ""}}));

    auto measure = [](const std::string& w) { return 10.0f * float(w.size()); };
    auto placed = engine::ui::layoutRichText(parseRichText("aa\nbb cc"), 100, 20, measure);
    ASSERT_EQ(placed.size(), 3u) << "a line break is not placed";
    EXPECT_EQ(placed[1].rect.x, 0);
    EXPECT_EQ(placed[1].rect.y, 20);
    EXPECT_EQ(engine::ui::richTextHeight(placed), 40);
}

TEST(RichText, RightToLeftLinesRunFromTheRightEdge) {
    auto measure = [](const std::string& w) { return 10.0f * float(w.size()); };
    // "aaa " (40) and "bb " (30) on the first line, "cccc" on the second.
    auto placed = engine::ui::layoutRichText(engine::ui::parseRichText("aaa bb cccc"), 80, 20, measure, true);
    ASSERT_EQ(placed.size(), 3u);
    // Positions count back from 80 and include the trailing space: 80 - 40 = 40, then 40 - 30 =
    // 10.
    EXPECT_EQ(placed[0].rect.x, 40) << "the first word ends at the right edge";
    EXPECT_EQ(placed[1].rect.x, 10);
    EXPECT_EQ(placed[2].rect.x, 40);
    EXPECT_EQ(placed[2].rect.y, 20);
}

TEST(RichText, BestFitShrinksTheFontUntilTheTextFitsItsHeight) {
    engine::render::NullTextShaper shaper; // Latin letters 0.55 em, lines 1.25 em
    engine::ui::RichText rich;
    rich.text = "one two three four five six seven eight nine ten eleven twelve";
    rich.fontSize = 20;
    engine::ui::Rect box{0, 0, 200, 50};
    engine::ui::FittedRichText at20 = engine::ui::fitRichText(rich, box, 1.0f, shaper);
    // At 20 pixels the 51 letters alone take 561 units, so at least three lines of 25 are needed
    // in a height of 50.
    EXPECT_FALSE(at20.fits);
    EXPECT_EQ(at20.style.pixelSize, 20.0f) << "without bestFit the size stays";
    rich.bestFit = true;
    engine::ui::FittedRichText fitted = engine::ui::fitRichText(rich, box, 1.0f, shaper);
    EXPECT_TRUE(fitted.fits);
    EXPECT_LT(fitted.style.pixelSize, 20.0f);
    EXPECT_GT(fitted.style.pixelSize, 10.0f);
    EXPECT_LE(engine::ui::richTextHeight(fitted.placed), 50.5f);
    rich.minFontSize = 18; // too big to fit: the smallest allowed, reported as not fitting
    engine::ui::FittedRichText floor = engine::ui::fitRichText(rich, box, 1.0f, shaper);
    EXPECT_FALSE(floor.fits);
    EXPECT_EQ(floor.style.pixelSize, 18.0f);
    rich.text = "نص عربي قصير";
    // The direction comes from the Arabic text itself; no flag is passed here.
    EXPECT_TRUE(engine::ui::fitRichText(rich, box, 1.0f, shaper).rightToLeft);
}
