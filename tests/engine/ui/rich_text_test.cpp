/*
 * Follows rich text through its three stages: markup is parsed into runs, the runs are placed on
 * lines of a given width, and a tap is matched to a link area that reports its tag. Each stage is
 * tested with its own hand-made input.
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
    // A run lists its text, picture and link, in that order. Words are split after their trailing
    // space, so a link of two words gives two runs with the same tag. An unclosed link reaches the
    // end of the text, and malformed tags stay as literal text.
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
    // Every character is 10 units wide, so the twelve-letter word measures 120 against a line
    // width of 80.
    auto measure = [](const std::string& w) { return 10.0f * float(w.size()); };
    auto placed = engine::ui::layoutRichText(runs, 80, 20, measure);
    ASSERT_EQ(placed.size(), 5u);
    // "aaa " (40) "bbb" fits on 80 with its space hanging; the picture wraps.
    EXPECT_EQ(placed[0].rect.x, 0);
    EXPECT_EQ(placed[1].rect.x, 40);
    EXPECT_EQ(placed[2].rect.y, 20);
    EXPECT_EQ(placed[2].rect.width, 20);
    // A word wider than the line gets a line of its own.
    EXPECT_EQ(placed[3].rect.y, 40);
    EXPECT_EQ(placed[3].rect.x, 0);
    EXPECT_EQ(placed[4].rect.y, 60);
}

TEST(RichText, TapOnALinkRaisesItsTag) {
    engine::ui::RichText rich;
    rich.text = "x <link=\"a\">one</link> <link=\"b\">two</link>";
    std::vector<std::string> clicked;
    rich.onLinkClick.add(&clicked, [&](const std::string& tag) { clicked.push_back(tag); });
    // Areas are x, y, width, height: "a" spans x 10 to 40 and "b" 50 to 80, so x 60 hits "b" and
    // 45 hits neither.
    rich.linkAreas = {{"a", {10, 0, 30, 20}}, {"b", {50, 0, 30, 20}}};
    engine::ui::PointerEventData e;
    e.position = {60, 10};
    rich.onPointerClick(e);
    e.position = {45, 10}; // between the links
    rich.onPointerClick(e);
    EXPECT_TRUE(rich.clickLink("a"));
    EXPECT_FALSE(rich.clickLink("c"));
    EXPECT_EQ(clicked, (std::vector<std::string>{"b", "a"}));
}
