// Rich-text markup: parsing, line layout and the run-time pictures an inline <img> may
// name. The RichText widget that shows it is in engine/ui/ui.h.
//
//   {"type": "RichText", "text": "More games: <link=\"rally\">Cloud Rally</link> <img=\"coin\">",
//    "fontSize": 26, "color": "#FFFFFF", "linkColor": "#8FD3FF"}
//
// Markup: <link="TAG">words</link> makes the words a link; a tap on them raises
// onLinkClick(TAG) (listeners added by code: the game's link handler). <img="SPRITE"> puts a
// generated sprite inline, one line high. A line break ("\n") starts a new line, two of them
// a paragraph. Anything else is text; "&lt;" writes '<'. An unclosed link runs to the end of
// the text; a malformed tag is shown as written.
//
// The words are wrapped at spaces, and between Chinese and Japanese characters (closing
// punctuation stays with the character before it), within the object's rectangle each time
// the UI is drawn: left to right, or right to left (lines flush right) for a text in Arabic.
// With bestFit the font shrinks until the whole text fits the rectangle's height. The link
// rectangles of the last drawing are what taps hit.
#pragma once

#include <engine/render/render.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine::ui {

using render::Rect;

// One piece of parsed markup: a word run (text, possibly a link) or an inline picture.
struct RichRun {
    std::string text;       // a word with its trailing space, or empty for a picture
    std::string sprite;     // an inline picture
    std::string link;       // the link tag, empty outside links
    bool lineBreak = false; // a "\n": no text, the next run starts a line
    bool operator==(const RichRun&) const = default;
};
std::vector<RichRun> parseRichText(const std::string& markup);

// A laid-out run: where it goes inside the widget (pixels from its top left).
struct RichPlacement {
    size_t run = 0;
    Rect rect;
};
// Places `runs` in lines at most `width` wide (`measure` gives a word's width in pixels;
// a picture is `lineHeight` square). A word wider than the line gets a line of its own. Line
// breaks get no placement. Right to left, each line runs from the right edge leftwards.
std::vector<RichPlacement> layoutRichText(const std::vector<RichRun>& runs, float width, float lineHeight,
                                          const std::function<float(const std::string&)>& measure,
                                          bool rightToLeft = false);
// The height the placements take (their lowest bottom edge), 0 for none.
float richTextHeight(const std::vector<RichPlacement>& placed);

// Pictures made at run time (a downloaded promotion): an Image shows one when its sprite
// names it. Names are never reused for another picture (the renderer keeps what it made).
void setRuntimePicture(const std::string& name, std::shared_ptr<const render::Image> picture);
std::shared_ptr<const render::Image> runtimePicture(const std::string& name);
// A fresh name for a run-time picture ("runtime:N").
std::string newRuntimePictureName();

} // namespace engine::ui
