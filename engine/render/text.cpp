// UTF-8, script detection, line breaking, the null text shaper and text placement.
#include <engine/render/render.h>

#include <cmath>

namespace engine::render {

namespace {

// Covers the main Arabic blocks and the two presentation-form ranges, so text that already holds
// shaped glyph codes is recognised too.
bool isArabic(char32_t c) {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
           (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// Hiragana and katakana, the katakana extensions at 31F0 and the half-width forms from FF66.
// isWide calls this, so half-width kana also count as a full em.
bool isKana(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F);
}

bool isHan(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x2FFFF);
}

// Characters set one em wide that may break a line on either side.
bool isWide(char32_t c) {
    // U+3000, the ideographic space, is wide here and also a space in isSpace, so breakLines gives
    // it a token but still trims it at a line's end. The last range is Hangul, which detectScript
    // does not look for.
    return isHan(c) || isKana(c) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFEF) || (c >= 0xAC00 && c <= 0xD7AF);
}

// A newline is left out because breakLines splits on it before it looks at spaces.
bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

std::u32string_view trimRight(std::u32string_view s) {
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Sums a fixed share of an em per character. "Hi 漢" at 16 pixels is (0.55 + 0.55 + 0.3 + 1) * 16 =
// 38.4.
float estimateWidth(std::u32string_view s, float em) {
    float w = 0;
    for (char32_t c : s)
        w += em * (isWide(c) ? 1.0f : isArabic(c) ? 0.5f : c == U' ' ? 0.3f : 0.55f);
    return w;
}

} // namespace

// Malformed input never fails: each byte that cannot start a valid sequence becomes one U+FFFD,
// and decoding resumes at the next byte. C3 A9 gives (3 << 6) | 0x29 = U+00E9, while the overlong
// C0 80 gives two U+FFFD.
std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length. 0 marks a stray continuation byte or
        // an invalid lead.
        int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + size_t(len) > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto cb = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cb & 0xC0) != 0x80) ok = false;
            c = (c << 6) | (cb & 0x3F);
        }
        // Reject overlong forms, surrogates and values past Unicode.
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(0xFFFD);
            // Steps over the lead byte only, so a valid character right after a broken sequence is
            // not swallowed.
            ++i;
            continue;
        }
        out.push_back(c);
        i += size_t(len);
    }
    return out;
}

std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // Surrogates and values past Unicode are replaced first, so the output is well-formed
        // UTF-8 that decodeUtf8 accepts.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool isWideChar(char32_t c) {
    return isWide(c);
}

// The first Arabic or kana character decides at once. Han is only remembered, because Japanese
// mixes it with kana: "漢字かな" is Japanese, "漢字" alone Chinese. Empty text is Latin.
Script detectScript(std::string_view utf8) {
    bool han = false;
    for (char32_t c : decodeUtf8(utf8)) {
        if (isArabic(c)) return Script::Arabic;
        if (isKana(c)) return Script::Japanese;
        han = han || isHan(c);
    }
    return han ? Script::Chinese : Script::Latin;
}

// Greedy wrapping, one paragraph per newline. A maxWidth of zero or less breaks at newlines only.
// Empty text gives one empty line, and a trailing newline adds another.
std::vector<std::u32string> breakLines(std::u32string_view text, float maxWidth,
                                       const std::function<float(std::u32string_view)>& width) {
    std::vector<std::u32string> lines;
    size_t start = 0;
    while (true) {
        size_t end = text.find(U'\n', start);
        std::u32string_view para =
            text.substr(start, end == std::u32string_view::npos ? text.npos : end - start);
        if (maxWidth <= 0) {
            lines.emplace_back(trimRight(para));
        } else {
            // Tokens: a word with its trailing spaces, or one wide character.
            std::vector<std::u32string_view> tokens;
            size_t i = 0;
            while (i < para.size()) {
                size_t j = i;
                if (isWide(para[j])) {
                    ++j;
                } else {
                    while (j < para.size() && !isSpace(para[j]) && !isWide(para[j]))
                        ++j;
                }
                // Spaces stay with the token before them; leading spaces of a paragraph form a
                // token of their own. "ab cd" becomes "ab " and "cd".
                while (j < para.size() && isSpace(para[j]))
                    ++j;
                if (j == i) ++j;
                tokens.push_back(para.substr(i, j - i));
                i = j;
            }
            std::u32string cur;
            auto flush = [&]() {
                lines.emplace_back(trimRight(cur));
                cur.clear();
            };
            for (std::u32string_view tok : tokens) {
                std::u32string trial = cur + std::u32string(tok);
                // Trailing spaces are not measured, so they may hang past the limit without
                // forcing a break.
                if (width(trimRight(trial)) <= maxWidth) {
                    cur = std::move(trial);
                    continue;
                }
                // A line holding only spaces is dropped here rather than emitted as a blank one.
                if (!trimRight(cur).empty()) flush();
                cur.clear();
                if (width(trimRight(tok)) <= maxWidth) {
                    cur = std::u32string(tok);
                    continue;
                }
                // A token too wide for a whole line is cut between characters, and its tail stays
                // in `cur` for the next token to join. At one unit per character and a limit of 5,
                // "to abcdefg" gives "to", "abcde", "fg".
                for (char32_t c : tok) {
                    std::u32string more = cur + c;
                    // A line takes at least one visible character even if that alone exceeds
                    // maxWidth, so narrow limits still make progress.
                    if (!trimRight(cur).empty() && width(trimRight(more)) > maxWidth) {
                        flush();
                        if (isSpace(c)) continue;
                        more = std::u32string(1, c);
                    }
                    cur = std::move(more);
                }
            }
            // Also runs for a paragraph without tokens, which keeps blank lines in the result.
            lines.emplace_back(trimRight(cur));
        }
        if (end == std::u32string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

TextMetrics NullTextShaper::measure(std::string_view utf8, const TextStyle& style) {
    TextMetrics m;
    m.script = style.script == Script::Auto ? detectScript(utf8) : style.script;
    m.rightToLeft = m.script == Script::Arabic;
    float em = std::max(style.pixelSize, 1.0f);
    m.lineHeight = std::ceil(em * 1.25f);
    // The line height is already set, but the width, height and line count keep their defaults,
    // although breakLines would report one line for empty text.
    if (utf8.empty()) return m;
    auto lines = breakLines(decodeUtf8(utf8), style.wrapWidth,
                            [em](std::u32string_view s) { return estimateWidth(s, em); });
    for (const auto& l : lines)
        m.width = std::max(m.width, std::ceil(estimateWidth(l, em)));
    m.lines = int(lines.size());
    m.height = m.lineHeight * float(m.lines);
    return m;
}

// Returns metrics without a texture, so layout still works; makeTextItem turns such a result into
// an invisible item.
RasterText NullTextShaper::rasterize(std::string_view utf8, const TextStyle& style) {
    return {nullptr, measure(utf8, style)};
}

// Left and top are the cases without an offset. Text 40 wide centred in a box at x 10, width 100,
// starts at 10 + 30 = 40. Text larger than the box gets a negative offset and sticks out.
UiItem makeTextItem(const RasterText& text, Rect box, TextAlign align, VerticalAlign valign, Color color) {
    UiItem item;
    float w = text.metrics.width, h = text.metrics.height;
    float x = box.x, y = box.y;
    if (align == TextAlign::Center) x += (box.width - w) * 0.5f;
    if (align == TextAlign::Right) x += box.width - w;
    if (valign == VerticalAlign::Middle) y += (box.height - h) * 0.5f;
    if (valign == VerticalAlign::Bottom) y += box.height - h;
    item.rect = {std::round(x), std::round(y), w, h};
    // A plain pointer: the texture's owner must outlive the item.
    item.texture = text.texture.get();
    item.color = color;
    // Zero alpha keeps an item without a texture from showing as a filled rectangle.
    if (!item.texture) item.color.a = 0;
    return item;
}

} // namespace engine::render
