/*
 * Turns link and picture markup into a flat list of runs, then places them in lines. parseRichText
 * scans the text once, carrying the open link and the unfinished word. layoutRichText returns one
 * placement per run, in order, whose index points into that same list, so a caller must keep the
 * two together. Run-time pictures live apart, in a map held by the current Context, while their
 * name counter belongs to the process.
 */
#include <engine/ui/rich_text.h>

#include <engine/core/context.h>

#include <algorithm>
#include <map>

namespace engine::ui {

namespace {

// Reads `key="value"` right after '<' at `i`; the position after '>' or npos.
size_t readTag(const std::string& s, size_t i, const char* key, std::string& value) {
    std::string open = std::string("<") + key + "=\"";
    if (s.compare(i, open.size(), open) != 0) return std::string::npos;
    size_t start = i + open.size();
    size_t quote = s.find('"', start);
    // The size check must come before s[quote + 1] is read. `value` is written only once the whole
    // tag has matched.
    if (quote == std::string::npos || quote + 1 >= s.size() || s[quote + 1] != '>') return std::string::npos;
    value = s.substr(start, quote - start);
    return quote + 2;
}

} // namespace

std::vector<RichRun> parseRichText(const std::string& s) {
    std::vector<RichRun> runs;
    std::string link;
    std::string word;
    // A run copies the link in force at this moment, so flush must come before any change to
    // `link`.
    auto flush = [&] {
        if (!word.empty()) runs.push_back({word, "", link});
        word.clear();
    };
    for (size_t i = 0; i < s.size();) {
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
                i = next;
                continue;
            }
        }
        // The '<' written here goes straight into the word, so it never starts a tag.
        if (s.compare(i, 4, "&lt;") == 0) {
            word += '<';
            i += 4;
            continue;
        }
        word += s[i];
        // The space stays with its word: "a b" gives "a " and "b".
        if (s[i] == ' ') flush();
        ++i;
    }
    flush();
    return runs;
}

std::vector<RichPlacement> layoutRichText(const std::vector<RichRun>& runs, float width, float lineHeight,
                                          const std::function<float(const std::string&)>& measure) {
    std::vector<RichPlacement> out;
    float x = 0, y = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const RichRun& r = runs[i];
        float w = r.sprite.empty() ? measure(r.text) : lineHeight;
        // Trailing spaces may hang past the edge.
        std::string trimmed = r.text;
        while (!trimmed.empty() && trimmed.back() == ' ')
            trimmed.pop_back();
        float fit = r.sprite.empty() ? measure(trimmed) : w;
        // With width 100 and x 60, "word " measuring 45 but 40 when bare stays on the line; x
        // becomes 105 and the next run wraps. The x > 0 test stops a too-wide run from leaving an
        // empty line above it.
        if (x > 0 && x + fit > width) {
            x = 0;
            y += lineHeight;
        }
        out.push_back({i, Rect{x, y, w, lineHeight}});
        x += w;
    }
    return out;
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
    // find, unlike [], adds no empty entry for an unknown name.
    auto it = pictures().find(name);
    return it == pictures().end() ? nullptr : it->second;
}

std::string newRuntimePictureName() {
    static int next = 1;
    return "runtime:" + std::to_string(next++);
}

} // namespace engine::ui
