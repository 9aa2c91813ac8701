/*
 * Turns marked-up text into runs and runs into rectangles, and keeps the named pictures made while
 * the program runs. parseRichText goes once over the bytes and cuts the text wherever a line may
 * break. layoutRichText then places those runs without looking at the markup, and its placements
 * refer back to them by index, so the two vectors must be kept together. The pictures belong to
 * the current Context and are independent of the text code.
 */
#include <engine/ui/rich_text.h>

#include <engine/core/context.h>

#include <algorithm>
#include <map>

namespace engine::ui {

namespace {

// Reads `key="value"` right after '<' at `i`; the position after '>' or npos.
size_t readTag(const std::string& s, size_t i, const char* key, std::string& value) {
    // For the key img and the value coin, the opening is 6 bytes, the closing quote is at i + 10
    // and the result is i + 12. `value` is written only on success.
    std::string open = std::string("<") + key + "=\"";
    if (s.compare(i, open.size(), open) != 0) return std::string::npos;
    size_t start = i + open.size();
    size_t quote = s.find('"', start);
    if (quote == std::string::npos || quote + 1 >= s.size() || s[quote + 1] != '>') return std::string::npos;
    value = s.substr(start, quote - start);
    return quote + 2;
}

} // namespace

namespace {

// The code point that starts at byte i of UTF-8 text, and its length in bytes (1 for a
// malformed byte).
char32_t codePointAt(const std::string& s, size_t i, size_t& length) {
    auto byte = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    unsigned char b = byte(i);
    // The lead byte tells how many continuation bytes follow. C3 A9 gives more = 1 and c = 3, then
    // 3 << 6 | 0x29 = 0xE9 with length 2.
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = more == 3 ? b & 0x07 : more == 2 ? b & 0x0F : more == 1 ? b & 0x1F : b;
    for (int k = 1; k <= more; ++k) {
        // Bytes past the end read as 0, which is no continuation byte, so a character cut off by
        // the end of the text counts as malformed.
        if ((byte(i + size_t(k)) & 0xC0) != 0x80) {
            length = 1;
            return b;
        }
        c = (c << 6) | (byte(i + size_t(k)) & 0x3F);
    }
    length = size_t(more) + 1;
    return c;
}

// Punctuation that may not begin a line: it stays with the character before it.
bool closesWide(char32_t c) {
    switch (c) {
    case U'、':
    case U'。':
    case U'，':
    case U'．':
    case U'！':
    case U'？':
    case U'：':
    case U'；':
    case U'）':
    case U'」':
    case U'』':
    case U'】':
    case U'〉':
    case U'》':
    case U'ー':
        return true;
    default:
        return false;
    }
}

} // namespace

std::vector<RichRun> parseRichText(const std::string& s) {
    std::vector<RichRun> runs;
    std::string link;
    std::string word;
    bool afterWide = false; // the last run is a wide character (with what joined it)
    // Ends the current word under the link in force. It has to run before `link` changes or
    // another run is pushed, or the word would get the wrong tag or place.
    auto flush = [&] {
        if (!word.empty()) runs.push_back({word, "", link});
        word.clear();
    };
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '\n') {
            flush();
            runs.push_back({"", "", link, true});
            afterWide = false;
            ++i;
            continue;
        }
        if (static_cast<unsigned char>(s[i]) >= 0x80) {
            size_t length = 1;
            char32_t c = codePointAt(s, i, length);
            if (render::isWideChar(c)) {
                // A character of its own, where a line may break; closing punctuation joins
                // what comes before it, as do spaces after a wide character.
                if (closesWide(c) && !word.empty()) {
                    word += s.substr(i, length); // "aerolane）": the word keeps its bracket
                    flush();
                } else if (closesWide(c) && !runs.empty() && !runs.back().text.empty() &&
                           runs.back().link == link) {
                    runs.back().text += s.substr(i, length);
                } else {
                    // Closing punctuation also lands here when it has nothing to join: at the
                    // start, after a line break or picture (both have empty text), or just after
                    // the link changed.
                    flush();
                    runs.push_back({s.substr(i, length), "", link});
                }
                afterWide = true;
                i += length;
                continue;
            }
        }
        std::string value;
        if (s[i] == '<') {
            if (size_t next = readTag(s, i, "link", value); next != std::string::npos) {
                flush();
                link = value;
                i = next;
                continue;
            }
            if (s.compare(i, 7, "</link>") == 0) {
                flush();
                link.clear();
                i += 7;
                continue;
            }
            if (size_t next = readTag(s, i, "img", value); next != std::string::npos) {
                flush();
                runs.push_back({"", value, link});
                afterWide = false;
                i = next;
                continue;
            }
        }
        // The '<' goes straight into the word and i moves past the escape, so it is not tried as a
        // tag.
        if (s.compare(i, 4, "&lt;") == 0) {
            word += '<';
            i += 4;
            continue;
        }
        // afterWide is set only once a run exists, so runs.back() is valid here.
        if (s[i] == ' ' && afterWide && word.empty() && runs.back().link == link) {
            runs.back().text += ' '; // a space after a wide character belongs to it
            ++i;
            continue;
        }
        afterWide = false;
        word += s[i];
        if (s[i] == ' ') flush();
        ++i;
    }
    flush();
    return runs;
}

std::vector<RichPlacement> layoutRichText(const std::vector<RichRun>& runs, float width, float lineHeight,
                                          const std::function<float(const std::string&)>& measure,
                                          bool rightToLeft) {
    std::vector<RichPlacement> out;
    float x = 0, y = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const RichRun& r = runs[i];
        if (r.lineBreak) {
            x = 0;
            y += lineHeight;
            continue;
        }
        float w = r.sprite.empty() ? measure(r.text) : lineHeight;
        // Trailing spaces may hang past the edge.
        std::string trimmed = r.text;
        while (!trimmed.empty() && trimmed.back() == ' ')
            trimmed.pop_back();
        float fit = r.sprite.empty() ? measure(trimmed) : w;
        // x > 0 keeps an over-wide run from leaving an empty line behind. At width 100 and x = 60,
        // a word 40 wide with a space of 5 stays; x becomes 105 and the next run wraps.
        if (x > 0 && x + fit > width) {
            x = 0;
            y += lineHeight;
        }
        out.push_back({i, Rect{x, y, w, lineHeight}});
        x += w;
    }
    // Mirrored only after wrapping, so lines break alike in both directions: a run 30 wide at x =
    // 0 in a width of 100 moves to x = 70.
    if (rightToLeft)
        for (RichPlacement& p : out)
            p.rect.x = width - p.rect.x - p.rect.width;
    return out;
}

float richTextHeight(const std::vector<RichPlacement>& placed) {
    // Line breaks have no placement, so blank lines at the end add no height.
    float h = 0;
    for (const RichPlacement& p : placed)
        h = std::max(h, p.rect.y + p.rect.height);
    return h;
}

namespace {
// The run's pictures (downloads); their names stay unique across runs.
struct RuntimePictures {
    std::map<std::string, std::shared_ptr<const render::Image>> byName;
};
std::map<std::string, std::shared_ptr<const render::Image>>& pictures() {
    return Context::current().get<RuntimePictures>().byName;
}
} // namespace

void setRuntimePicture(const std::string& name, std::shared_ptr<const render::Image> picture) {
    pictures()[name] = std::move(picture);
}

std::shared_ptr<const render::Image> runtimePicture(const std::string& name) {
    auto it = pictures().find(name);
    return it == pictures().end() ? nullptr : it->second;
}

std::string newRuntimePictureName() {
    // One counter serves the whole process while the pictures belong to a Context, so names differ
    // between contexts too.
    static int next = 1;
    return "runtime:" + std::to_string(next++);
}

} // namespace engine::ui
