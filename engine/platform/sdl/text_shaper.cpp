// Text with SDL_ttf (HarfBuzz shaping) and FriBidi (bidirectional runs).
//
// Layout of one string: break it into lines (render::breakLines, measuring with the fonts),
// split each line into runs of one embedding level and one font, order the runs visually
// (rule L2 of the bidirectional algorithm), then draw each run with SDL_ttf at the line's
// shared baseline. Arabic runs are shaped right to left by HarfBuzz; runs at an odd level in
// other fonts (neutral marks inside Arabic) are reversed and mirrored here.
#include <engine/platform/sdl/platform.h>

#include <engine/core/log.h>

#include <SDL.h>
#include <SDL_ttf.h>
#include <fribidi.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

namespace engine::platform {

using namespace engine::render;

namespace {

// The font a run is drawn with. The numeric values matter: layout() uses them to index a vector of
// four and to loop over it, and font() puts them in the high bits of its key, so a new face has to
// be added there as well as in faceName().
enum class Face { Latin, Arabic, Japanese, Chinese };

bool isArabicChar(char32_t c) {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
           (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

bool isCjkChar(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x2FFFF) || (c >= 0xAC00 && c <= 0xD7AF);
}

constexpr size_t kCacheBudgetBytes = 16u << 20;
constexpr int kMaxImageSide = 4096;          // longer strings are cut (wrap them instead)
constexpr uint64_t kForgetAfterFrames = 600; // about 10 s at 60 fps

// Both queries go through entry(), which caches by style and text; a miss runs layout() and, for
// images, draw(). The same buildLine() serves wrapping, measuring and drawing, so the three agree
// on widths. When no font opens, the metrics come from mFallback and there is no texture.
// endFrame() is the clock by which cached strings age, so it has to be called once a frame.
class SdlTextShaper final : public TextShaper {
  public:
    explicit SdlTextShaper(FontPaths paths) : mPaths(std::move(paths)) {
        if (!TTF_WasInit() && TTF_Init() != 0) {
            log::error("text: SDL_ttf failed to start: {}", TTF_GetError());
            mBroken = true;
        }
        mOwnsTtf = !mBroken;
    }
    ~SdlTextShaper() override {
        for (TTF_Font* f : mOwned)
            TTF_CloseFont(f);
        if (mOwnsTtf) TTF_Quit();
    }

    TextMetrics measure(std::string_view utf8, const TextStyle& style) override {
        return entry(utf8, style, false).text.metrics;
    }

    RasterText rasterize(std::string_view utf8, const TextStyle& style) override {
        return entry(utf8, style, true).text;
    }

    void endFrame() override {
        ++mFrame;
        // Sorting the cache is skipped on ordinary frames: it runs on every 60th, or at once when
        // the images exceed the budget. A string can therefore outlive its 600 frames by up to 59
        // more.
        if (mBytes <= kCacheBudgetBytes && mFrame % 60 != 0) return;
        // Forget the least recently used strings (never those asked for this frame or the last).
        std::vector<std::pair<uint64_t, std::string>> order;
        for (auto& [key, e] : mCache)
            order.emplace_back(e.lastUse, key);
        std::sort(order.begin(), order.end());
        for (auto& [lastUse, key] : order) {
            // mFrame has already moved on, so a string used in the frame just ended has lastUse ==
            // mFrame - 1 and escapes eviction for space. At mFrame 720 a string last used at 119
            // is stale (719 < 720) and goes whatever the budget, while one last used at 120 goes
            // only if space is needed. The order is oldest first and mBytes shrinks on the way, so
            // eviction for space stops once the budget is met.
            bool stale = lastUse + kForgetAfterFrames < mFrame;
            if (!stale && (mBytes <= kCacheBudgetBytes || lastUse + 1 >= mFrame)) continue;
            auto it = mCache.find(key);
            mBytes -= it->second.bytes;
            mCache.erase(it);
        }
    }

  private:
    // An entry may hold metrics alone: measure() fills it without an image, and a later
    // rasterize() replaces the text with the drawn one. `bytes` is what was added to mBytes, so
    // endFrame() can take exactly that back.
    struct Entry {
        RasterText text;
        bool rasterized = false;
        uint64_t lastUse = 0;
        size_t bytes = 0;
    };
    struct Run {
        Face face;
        std::u32string text; // logical order
        bool rtl;            // odd embedding level
        int width = 0;
    };
    struct Line {
        std::vector<Run> runs; // visual order
        int width = 0;
    };

    Entry& entry(std::string_view utf8, const TextStyle& style, bool raster) {
        // The key holds the style fields that layout() and draw() read, with the text last so that
        // a '|' inside it cannot pass for a separator. A new field that affects the result must be
        // added here, or strings differing in it alone would share an entry.
        std::string key = fmt::format("{}|{}|{}|{}|{}|", int(style.weight), int(std::lround(style.pixelSize)),
                                      int(std::lround(style.wrapWidth)), int(style.align), int(style.script));
        key.append(utf8);
        auto [it, fresh] = mCache.try_emplace(std::move(key));
        Entry& e = it->second;
        e.lastUse = mFrame;
        if (raster && !e.rasterized) {
            e.rasterized = true;
            e.text = draw(utf8, style);
            e.bytes =
                e.text.texture ? size_t(e.text.texture->width()) * size_t(e.text.texture->height()) * 4 : 0;
            mBytes += e.bytes;
        } else if (fresh) {
            e.text.metrics = layoutOnly(utf8, style);
        }
        return e;
    }

    static const char* faceName(Face f) {
        switch (f) {
        case Face::Latin:
            return "Latin";
        case Face::Arabic:
            return "Arabic";
        case Face::Japanese:
            return "Japanese";
        case Face::Chinese:
            return "Chinese";
        }
        return "?";
    }

    // The font for a face, weight and pixel size; Latin when the face's file is missing, null
    // when no font opens at all.
    TTF_Font* font(Face face, FontWeight weight, int px) {
        // The size fits in the low 20 bits because layout() and draw() clamp it to 512. Fallbacks
        // and null results are stored under the key that was asked for, so a missing file is not
        // tried again at each lookup.
        int key = (int(face) << 24) | (int(weight) << 20) | px;
        auto it = mFonts.find(key);
        if (it != mFonts.end()) return it->second;
        bool bold = weight == FontWeight::Bold;
        const std::string* path = nullptr;
        long index = 0;
        switch (face) {
        case Face::Latin:
            path = bold ? &mPaths.latinBold : &mPaths.latin;
            break;
        case Face::Arabic:
            path = bold ? &mPaths.arabicBold : &mPaths.arabic;
            break;
        case Face::Japanese:
            path = bold ? &mPaths.cjkBold : &mPaths.cjk;
            break;
        case Face::Chinese:
            path = bold ? &mPaths.cjkBold : &mPaths.cjk;
            index = 2;
            break;
        }
        TTF_Font* f = mBroken ? nullptr : TTF_OpenFontIndex(path->c_str(), px, index);
        // The fallbacks recurse: bold tries the regular weight, regular tries Latin, and regular
        // Latin gives null, which ends the chain. A missing bold Arabic file thus ends as regular
        // Arabic, or as regular Latin if that is missing too. The regular step is the one that
        // logs.
        if (!f && bold) {
            f = font(face, FontWeight::Regular, px);
        } else if (!f) {
            if (!mBroken && mWarned.insert(int(face)).second)
                log::error("text: cannot open the {} font '{}': {}", faceName(face), *path, TTF_GetError());
            if (face != Face::Latin) f = font(Face::Latin, weight, px);
        } else {
            TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
            if (face == Face::Arabic) {
                TTF_SetFontScriptName(f, "Arab");
                TTF_SetFontDirection(f, TTF_DIRECTION_RTL);
            }
            // Lists just the fonts opened here: mFonts can hold one pointer under several keys,
            // and closing through it would free a font twice.
            mOwned.push_back(f);
        }
        mFonts[key] = f;
        return f;
    }

    Face primaryFace(Script s) const {
        switch (s) {
        case Script::Arabic:
            return Face::Arabic;
        case Script::Japanese:
            return Face::Japanese;
        case Script::Chinese:
            return Face::Chinese;
        default:
            return Face::Latin;
        }
    }

    Face faceFor(char32_t c, Face primary, FontWeight w, int px) {
        if (isArabicChar(c)) return Face::Arabic;
        // Chinese and Japanese share the Han code points, so the string's primary face decides.
        // Kana in a string whose primary face is Latin or Arabic also go to the Chinese face.
        if (isCjkChar(c)) return primary == Face::Japanese ? Face::Japanese : Face::Chinese;
        if (primary == Face::Latin) return Face::Latin;
        TTF_Font* f = font(primary, w, px);
        return f && TTF_GlyphIsProvided32(f, Uint32(c)) ? primary : Face::Latin;
    }

    bool provides(Face face, char32_t c, FontWeight w, int px) {
        TTF_Font* f = font(face, w, px);
        return f && TTF_GlyphIsProvided32(f, Uint32(c));
    }

    int runWidth(const Run& r, FontWeight w, int px) {
        TTF_Font* f = font(r.face, w, px);
        if (!f || r.text.empty()) return 0;
        std::string s = encodeUtf8(shapedText(r));
        // Direction is state on the shared TTF_Font, and the Arabic face also draws runs at even
        // levels, such as digits inside Arabic text. It is therefore set before sizing here and
        // again before rendering in draw().
        if (r.face == Face::Arabic) TTF_SetFontDirection(f, r.rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
        int tw = 0, th = 0;
        TTF_SizeUTF8(f, s.c_str(), &tw, &th);
        return tw;
    }

    // What goes to SDL_ttf: Arabic-font runs as they are (HarfBuzz orders them), other runs at
    // an odd level reversed with mirrored brackets.
    static std::u32string shapedText(const Run& r) {
        // Fonts other than the Arabic one are laid out left to right, so an odd-level run is
        // turned round by hand: "(-" in logical order becomes "-(" and then, mirrored, "-)".
        // runWidth() and draw() both use this result, which keeps the advance and the image in
        // step.
        if (!r.rtl || r.face == Face::Arabic) return r.text;
        std::u32string s(r.text.rbegin(), r.text.rend());
        for (char32_t& c : s) {
            FriBidiChar m = 0;
            if (fribidi_get_mirror_char(FriBidiChar(c), &m)) c = char32_t(m);
        }
        return s;
    }

    // Splits one line into runs and puts them in visual order.
    Line buildLine(const std::u32string& text, FriBidiParType base, Face primary, FontWeight w, int px) {
        Line line;
        if (text.empty()) return line;
        auto n = FriBidiStrIndex(text.size());
        std::vector<FriBidiChar> chars(text.begin(), text.end());
        std::vector<FriBidiCharType> types(text.size());
        std::vector<FriBidiBracketType> brackets(text.size());
        std::vector<FriBidiLevel> levels(text.size(), 0);
        fribidi_get_bidi_types(chars.data(), n, types.data());
        fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
        // FriBidi writes the resolved direction back through this pointer, so it gets a copy.
        // Using the string's base direction, not one found per line, keeps wrapped lines
        // consistent: a line of digits in an Arabic paragraph is still laid out as part of
        // right-to-left text.
        FriBidiParType dir = base;
        if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &dir, levels.data()))
            std::fill(levels.begin(), levels.end(), 0);
        std::vector<Run> runs;
        std::vector<int> runLevels;
        for (size_t i = 0; i < text.size(); ++i) {
            Face f = faceFor(text[i], primary, w, px);
            // Spaces and marks keep the font of the run they sit in, when that font has them
            // (the Arabic face has no slash or brackets).
            bool neutral =
                text[i] == U' ' || (types[i] & FRIBIDI_MASK_NEUTRAL) || (types[i] & FRIBIDI_MASK_WEAK);
            // A run keeps to one level, since its direction comes from it. In a string whose
            // primary face is Latin, a space between two Arabic words joins the Arabic run if that
            // font has a space; its own Latin face would split the phrase into three runs. Digits
            // are weak types and follow the same rule.
            if (!runs.empty() && runLevels.back() == levels[i] &&
                (runs.back().face == f || (neutral && f != Face::Arabic && !isCjkChar(text[i]) &&
                                           provides(runs.back().face, text[i], w, px)))) {
                runs.back().text.push_back(text[i]);
                continue;
            }
            runs.push_back({f, std::u32string(1, text[i]), (levels[i] & 1) != 0});
            runLevels.push_back(levels[i]);
        }
        // Rule L2: from the highest level down to the lowest odd one, reverse every stretch of
        // runs at that level or above.
        int maxLevel = *std::max_element(runLevels.begin(), runLevels.end());
        int minOdd = 1000;
        for (int l : runLevels)
            if (l & 1) minOdd = std::min(minOdd, l);
        // Take runs A, B, C, D at levels 0, 1, 2, 1: level 2 reverses C alone, level 1 reverses B
        // to D, and the result is A, D, C, B. With no odd level, minOdd stays at 1000 and nothing
        // moves. Characters inside a run are left to HarfBuzz or shapedText().
        for (int level = maxLevel; level >= minOdd && level > 0; --level) {
            size_t i = 0;
            while (i < runs.size()) {
                if (runLevels[i] < level) {
                    ++i;
                    continue;
                }
                size_t j = i;
                while (j < runs.size() && runLevels[j] >= level)
                    ++j;
                std::reverse(runs.begin() + long(i), runs.begin() + long(j));
                // The levels move with their runs, as the next lower level is tested on the
                // reordered list.
                std::reverse(runLevels.begin() + long(i), runLevels.begin() + long(j));
                i = j;
            }
        }
        for (Run& r : runs) {
            r.width = runWidth(r, w, px);
            line.width += r.width;
        }
        line.runs = std::move(runs);
        return line;
    }

    struct Layout {
        std::vector<Line> lines;
        std::vector<Face> faces; // used, for vertical metrics
        TextMetrics metrics;
        int ascent = 0; // of the tallest font used: the baseline's distance below a line's top
        bool ok = false;
    };

    Layout layout(std::string_view utf8, const TextStyle& style) {
        Layout out;
        int px = std::clamp(int(std::lround(style.pixelSize)), 4, 512);
        Script script = style.script == Script::Auto ? detectScript(utf8) : style.script;
        Face primary = primaryFace(script);
        out.metrics.script = script;
        // Either font is enough to go on. If Latin is missing but the primary face opens, Latin
        // runs get width 0 and are not drawn; if both are null, `ok` stays false and the callers
        // use mFallback.
        if (!font(Face::Latin, style.weight, px) && !font(primary, style.weight, px)) return out;
        std::u32string text = decodeUtf8(utf8);
        for (char32_t& c : text)
            if (c == U'\t' || c == U'\r') c = U' ';
        std::vector<FriBidiChar> chars(text.begin(), text.end());
        std::vector<FriBidiCharType> types(text.size());
        fribidi_get_bidi_types(chars.data(), FriBidiStrIndex(chars.size()), types.data());
        FriBidiParType base = fribidi_get_par_direction(types.data(), FriBidiStrIndex(types.size()));
        // A string with no strong letters, such as "12:30", has no direction of its own and is
        // taken as left to right.
        if (base != FRIBIDI_PAR_RTL) base = FRIBIDI_PAR_LTR;
        out.metrics.rightToLeft = base == FRIBIDI_PAR_RTL;

        FontWeight weight = style.weight;
        auto width = [&](std::u32string_view s) {
            return float(buildLine(std::u32string(s), base, primary, weight, px).width);
        };
        auto lines = breakLines(text, style.wrapWidth, width);
        std::vector<bool> used(4, false);
        // The primary face counts even when no run uses it, so an empty string still reports a
        // line height.
        used[size_t(primary)] = true;
        for (const auto& l : lines) {
            out.lines.push_back(buildLine(l, base, primary, weight, px));
            for (const Run& r : out.lines.back().runs)
                used[size_t(r.face)] = true;
        }
        int ascent = 0, descent = 0;
        for (int f = 0; f < 4; ++f) {
            if (!used[size_t(f)]) continue;
            TTF_Font* tf = font(Face(f), weight, px);
            if (!tf) continue;
            out.faces.push_back(Face(f));
            ascent = std::max(ascent, TTF_FontAscent(tf));
            descent = std::min(descent, TTF_FontDescent(tf));
        }
        int lineHeight = std::max(ascent - descent, 1);
        out.metrics.lineHeight = float(lineHeight);
        out.metrics.lines = text.empty() ? 0 : int(out.lines.size());
        int maxWidth = 0;
        for (const Line& l : out.lines)
            maxWidth = std::max(maxWidth, l.width);
        out.metrics.width = float(maxWidth);
        out.metrics.height = float(lineHeight * out.metrics.lines);
        out.ok = true;
        out.ascent = ascent;
        return out;
    }

    TextMetrics layoutOnly(std::string_view utf8, const TextStyle& style) {
        Layout l = layout(utf8, style);
        if (!l.ok) return mFallback.measure(utf8, style);
        return l.metrics;
    }

    RasterText draw(std::string_view utf8, const TextStyle& style) {
        RasterText out;
        Layout l = layout(utf8, style);
        if (!l.ok) {
            out.metrics = mFallback.measure(utf8, style);
            return out;
        }
        out.metrics = l.metrics;
        int w = int(l.metrics.width), h = int(l.metrics.height);
        if (w <= 0 || h <= 0) return out;
        if (w > kMaxImageSide || h > kMaxImageSide) {
            log::warn("text: a {}x{} pixel string is cut to {} pixels a side", w, h, kMaxImageSide);
            w = std::min(w, kMaxImageSide);
            h = std::min(h, kMaxImageSide);
            out.metrics.width = float(w);
            out.metrics.height = float(h);
        }
        // Must match the clamp in layout(): another size here would pick other fonts than those
        // the widths and the ascent came from.
        int px = std::clamp(int(std::lround(style.pixelSize)), 4, 512);
        Image img = Image::filled(w, h, Color(1, 1, 1, 0));
        int lineHeight = int(l.metrics.lineHeight);
        int ascent = l.ascent;
        for (size_t li = 0; li < l.lines.size(); ++li) {
            const Line& line = l.lines[li];
            int x = style.align == TextAlign::Center  ? (w - line.width) / 2
                    : style.align == TextAlign::Right ? w - line.width
                                                      : 0;
            int top = int(li) * lineHeight;
            for (const Run& r : line.runs) {
                TTF_Font* f = font(r.face, style.weight, px);
                if (!f || r.text.empty()) continue;
                if (r.face == Face::Arabic)
                    TTF_SetFontDirection(f, r.rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
                std::string s = encodeUtf8(shapedText(r));
                SDL_Surface* surf = TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255});
                if (surf) {
                    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_RGBA32, 0);
                    SDL_FreeSurface(surf);
                    if (rgba) {
                        // Runs share the baseline of the tallest font: when that ascent is 30, a
                        // run whose font has ascent 22 is drawn 8 pixels lower.
                        blit(img, rgba, x, top + ascent - TTF_FontAscent(f));
                        SDL_FreeSurface(rgba);
                    }
                }
                x += r.width;
            }
        }
        // White with coverage in the alpha: the renderer keeps the alpha alone once it has
        // uploaded the text, and the texture keeps only that much to give the image back.
        std::vector<uint8_t> alpha(size_t(w) * size_t(h));
        // The coverage has to be read before the image is moved into the texture. The closure
        // below then holds it by value, since it can be called after draw() has returned.
        for (size_t i = 0; i < alpha.size(); ++i)
            alpha[i] = img.pixels[i * 4 + 3];
        out.texture = Texture::create(std::move(img), {TextureFilter::Linear, TextureWrap::Clamp, false},
                                      std::string(utf8.substr(0, 32)));
        out.texture->setSource([w, h, alpha = std::move(alpha)]() -> std::optional<Image> {
            Image again = Image::filled(w, h, Color(1, 1, 1, 0));
            for (size_t i = 0; i < alpha.size(); ++i)
                again.pixels[i * 4 + 3] = alpha[i];
            return again;
        });
        return out;
    }

    // Copies the surface's coverage into the image's alpha (the brighter wins where runs meet).
    static void blit(Image& img, SDL_Surface* s, int x0, int y0) {
        SDL_LockSurface(s);
        const auto* base = static_cast<const uint8_t*>(s->pixels);
        for (int y = 0; y < s->h; ++y) {
            int ty = y0 + y;
            if (ty < 0 || ty >= img.height) continue;
            const uint8_t* row = base + size_t(y) * size_t(s->pitch);
            for (int x = 0; x < s->w; ++x) {
                int tx = x0 + x;
                if (tx < 0 || tx >= img.width) continue;
                uint8_t& a = img.pixels[(size_t(ty) * size_t(img.width) + size_t(tx)) * 4 + 3];
                // A glyph may reach past its advance into the next run. Taking the larger coverage
                // keeps the empty pixels of a later surface from erasing what an earlier one drew.
                a = std::max(a, row[size_t(x) * 4 + 3]);
            }
        }
        SDL_UnlockSurface(s);
    }

    FontPaths mPaths;
    bool mBroken = false;
    bool mOwnsTtf = false;
    std::map<int, TTF_Font*> mFonts; // includes fallbacks that alias other entries
    std::vector<TTF_Font*> mOwned;
    std::set<int> mWarned;
    std::unordered_map<std::string, Entry> mCache;
    size_t mBytes = 0;
    uint64_t mFrame = 0;
    NullTextShaper mFallback;
};

} // namespace

std::unique_ptr<TextShaper> createTextShaper(const FontPaths& fonts) {
    return std::make_unique<SdlTextShaper>(fonts);
}

} // namespace engine::platform
