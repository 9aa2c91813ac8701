// The GL renderer's UI pass: every UI item as triangles in one stream, drawn in order in one
// call per texture and clip rectangle; rounded and feathered edges are worked out only on the
// border cells.
#include <engine/platform/sdl/detail/gl_shaders.h>
#include <engine/platform/sdl/detail/gl_state.h>

#include <engine/core/log.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace engine::platform::detail {

using namespace engine::render;

namespace {

// Appends the triangles of one UI item. `solid` (window pixels) is where a plain textured
// item is known to be opaque: the quad is cut along it, so that each triangle lies inside or
// outside of it.
void buildUiItem(const UiItem& it, std::vector<UiVertex>& out, const Rect& solid) {
    Rect r = it.rect;
    float hx = r.width * 0.5f, hy = r.height * 0.5f;
    Vec2 centre{r.x + hx, r.y + hy};
    float soft = std::max(it.softness, 0.0f);
    float sx = std::max(hx - soft * 0.5f, 0.0f), sy = std::max(hy - soft * 0.5f, 0.0f);
    float radius = std::clamp(it.cornerRadius, 0.0f, std::min(sx, sy));
    uint8_t col[4];
    packColor(col, it.color);
    bool shaped = radius > 0 || soft > 0;
    auto vertex = [&](Vec2 p, bool edge = true) {
        UiVertex v;
        v.p[0] = p.x, v.p[1] = p.y;
        float u = r.width > 0 ? (p.x - r.x) / r.width : 0, w = r.height > 0 ? (p.y - r.y) / r.height : 0;
        v.uv[0] = it.uv.x + u * it.uv.width;
        v.uv[1] = it.uv.y + w * it.uv.height;
        std::memcpy(v.c, col, 4);
        v.local[0] = p.x - centre.x, v.local[1] = p.y - centre.y;
        bool sdf = shaped && edge;
        v.shape[0] = sdf ? sx : 0, v.shape[1] = sdf ? sy : 0, v.shape[2] = sdf ? radius : 0,
        v.shape[3] = sdf ? soft : 0;
        out.push_back(v);
    };
    float amount = clamp01(it.fillAmount);
    if (it.fill == FillMethod::None) amount = 1;
    if (amount <= 0) return;
    if (it.fill == FillMethod::Radial360 && amount < 1) {
        float start = it.fillOrigin == FillOrigin::Top      ? -kPi / 2
                      : it.fillOrigin == FillOrigin::Right  ? 0
                      : it.fillOrigin == FillOrigin::Bottom ? kPi / 2
                                                            : kPi;
        float sweep = amount * 2 * kPi * (it.fillClockwise ? 1.0f : -1.0f);
        float end = start + sweep;
        float lo = std::min(start, end), hi = std::max(start, end);
        std::vector<float> angles{start};
        float a = std::atan2(hy, hx);
        float corners[4] = {a, kPi - a, kPi + a, 2 * kPi - a};
        std::vector<float> inner;
        for (int turn = -2; turn <= 2; ++turn)
            for (float c : corners) {
                float x = c + float(turn) * 2 * kPi;
                if (x > lo && x < hi) inner.push_back(x);
            }
        std::sort(inner.begin(), inner.end());
        if (!it.fillClockwise) std::reverse(inner.begin(), inner.end());
        angles.insert(angles.end(), inner.begin(), inner.end());
        angles.push_back(end);
        auto boundary = [&](float ang) {
            float c = std::cos(ang), s = std::sin(ang);
            float t = std::min(std::fabs(c) > 1e-6f ? hx / std::fabs(c) : 1e30f,
                               std::fabs(s) > 1e-6f ? hy / std::fabs(s) : 1e30f);
            return Vec2{centre.x + c * t, centre.y + s * t};
        };
        for (size_t i = 0; i + 1 < angles.size(); ++i) {
            vertex(centre);
            vertex(boundary(angles[i]));
            vertex(boundary(angles[i + 1]));
        }
        return;
    }
    Rect f = r;
    if (it.fill == FillMethod::Horizontal) {
        f.width = r.width * amount;
        if (it.fillOrigin == FillOrigin::Right) f.x = r.x + r.width - f.width;
    } else if (it.fill == FillMethod::Vertical) {
        f.height = r.height * amount;
        if (it.fillOrigin != FillOrigin::Top) f.y = r.y + r.height - f.height;
    }
    auto quad = [&](float x0, float y0, float x1, float y1, bool edge) {
        Vec2 a{x0, y0}, b{x1, y0}, c{x1, y1}, d{x0, y1};
        vertex(a, edge), vertex(b, edge), vertex(c, edge), vertex(a, edge), vertex(c, edge), vertex(d, edge);
    };
    if (!shaped) {
        if (solid.width <= 0 || solid.height <= 0 || it.fill != FillMethod::None) {
            quad(f.x, f.y, f.x + f.width, f.y + f.height, false);
            return;
        }
        float xs[4] = {f.x, solid.x, solid.x + solid.width, f.x + f.width};
        float ys[4] = {f.y, solid.y, solid.y + solid.height, f.y + f.height};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j]) quad(xs[i], ys[j], xs[i + 1], ys[j + 1], false);
        return;
    }
    // Rounded or feathered: only the border needs the edge maths. Inside the inner rectangle
    // the shape is fully opaque, so it is cut into up to nine cells and the middle one drawn
    // plainly (most of a panel's pixels).
    float e = std::max(radius, std::max(soft, 1.0f) * 0.5f);
    float ix = std::max(sx - e, 0.0f), iy = std::max(sy - e, 0.0f);
    float xs[4] = {f.x, std::clamp(centre.x - ix, f.x, f.x + f.width),
                   std::clamp(centre.x + ix, f.x, f.x + f.width), f.x + f.width};
    float ys[4] = {f.y, std::clamp(centre.y - iy, f.y, f.y + f.height),
                   std::clamp(centre.y + iy, f.y, f.y + f.height), f.y + f.height};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
                quad(xs[i], ys[j], xs[i + 1], ys[j + 1], i != 1 || j != 1);
}

} // namespace

namespace {

// The rectangles count only when both sides clip; without clipping they may hold anything.
bool sameClip(bool clipA, const Rect& a, bool clipB, const Rect& b) {
    return clipA == clipB &&
           (!clipA || (a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height));
}

// Rectangles that merely touch do not overlap, so neighbours in a row can still share a draw call.
bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The result also covers the gap between the two, so later overlap tests may stop a join that was
// possible, but never allow a wrong one.
Rect unite(const Rect& a, const Rect& b) {
    float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool isEdge(const UiVertex& v) {
    return v.shape[2] > 0 || v.shape[3] > 0;
}

bool inside(const UiVertex& v, const Rect& r) {
    constexpr float e = 1e-3f;
    return v.p[0] >= r.x - e && v.p[0] <= r.x + r.width + e && v.p[1] >= r.y - e &&
           v.p[1] <= r.y + r.height + e;
}

// Where a textured item shows only opaque texels, in window pixels (empty when nowhere).
Rect solidPart(const UiItem& it, const Rect& opaqueUv) {
    if (opaqueUv.width <= 0 || opaqueUv.height <= 0 || it.uv.width <= 0 || it.uv.height <= 0) return {};
    const Rect& r = it.rect;
    auto sx = [&](float u) { return r.x + (u - it.uv.x) / it.uv.width * r.width; };
    auto sy = [&](float v) { return r.y + (v - it.uv.y) / it.uv.height * r.height; };
    float x0 = std::max(sx(opaqueUv.x), r.x), x1 = std::min(sx(opaqueUv.x + opaqueUv.width), r.x + r.width);
    float y0 = std::max(sy(opaqueUv.y), r.y), y1 = std::min(sy(opaqueUv.y + opaqueUv.height), r.y + r.height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// Frames a UI must stay the same before it is drawn once into a layer and laid over the
// scene (menus count down, fill bars and animate now and then: a few frames of stillness are
// enough to gain).
constexpr int kUiStaticFrames = 3;
// How many times over its items must cover the UI's bounds for the layer to be used.
constexpr float kLayerOverdraw = 1.5f;
// How many draw calls back a piece of UI may move to join one with the same state.
constexpr size_t kUiLookBack = 6;
// The smallest opaque part drawn without blending, as a share of the window: below it the
// draw call of its own costs the software renderer more than the blending it saves (about
// 37,000 pixels at 1280x720).
constexpr float kSolidMinShare = 0.04f;

} // namespace

bool GlRenderer::Impl::UiKey::operator==(const UiKey& o) const {
    auto same = [](const Rect& a, const Rect& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    return same(rect, o.rect) && same(uv, o.uv) && same(clipRect, o.clipRect) && color.r == o.color.r &&
           color.g == o.color.g && color.b == o.color.b && color.a == o.color.a && texture == o.texture &&
           revision == o.revision && fill == o.fill && fillAmount == o.fillAmount &&
           fillOrigin == o.fillOrigin && fillClockwise == o.fillClockwise && cornerRadius == o.cornerRadius &&
           softness == o.softness && clip == o.clip;
}

void GlRenderer::Impl::renderUi(const Frame& frame) {
    stats.uiItems = int(frame.ui.size());
    // A UI that stays the same is drawn once into a layer of its own and from then on laid
    // over the scene in one pass: on a software renderer the menus' panels, cards and text
    // cost several times the pixels of that pass.
    uiKeys.clear();
    Rect bounds;
    float covered = 0;
    for (const UiItem& it : frame.ui) {
        uiKeys.push_back({it.rect, it.uv, it.clipRect, it.color, it.texture ? it.texture->id() : 0,
                          it.texture ? it.texture->revision() : 0, it.fill, it.fillAmount, it.fillOrigin,
                          it.fillClockwise, it.cornerRadius, it.softness, it.clip});
        Rect r = it.clip ? Rect{std::max(it.rect.x, it.clipRect.x), std::max(it.rect.y, it.clipRect.y), 0, 0}
                         : it.rect;
        if (it.clip) {
            r.width = std::min(it.rect.x + it.rect.width, it.clipRect.x + it.clipRect.width) - r.x;
            r.height = std::min(it.rect.y + it.rect.height, it.clipRect.y + it.clipRect.height) - r.y;
        }
        if (r.width > 0 && r.height > 0) {
            bounds = bounds.width > 0 ? unite(bounds, r) : r;
            covered += r.width * r.height;
        }
    }
    // The layer pays where the UI's items, laid one over another, cover its bounds several
    // times (menus, panels over a dimmed screen), not for a few small pieces (a HUD).
    bool worthALayer = covered > kLayerOverdraw * bounds.width * bounds.height;
    bool same = uiKeys == uiLastKeys && width == uiLastW && height == uiLastH;
    std::swap(uiKeys, uiLastKeys);
    uiLastW = width, uiLastH = height;
    uiStaticFrames = same ? uiStaticFrames + 1 : 0;
    if (!same) uiLayerValid = false;
    if (frame.ui.empty()) return;
    if (uiLayerBroken || !worthALayer || uiStaticFrames < kUiStaticFrames || !layUiFromLayer(frame, bounds)) {
        // Back to drawing straight to the window for a while: give the layer's memory back.
        if (uiLayerFbo && ++uiLayerIdleFrames > 120) releaseUiLayer();
        drawUiItems(frame);
    }
}

bool GlRenderer::Impl::layUiFromLayer(const Frame& frame, const Rect& bounds) {
    uiLayerIdleFrames = 0;
    if (!compositeProgram) {
        std::string why;
        compositeProgram = linkProgram(glsl::kUpscaleVs, glsl::kLayerFs, &why);
        if (!compositeProgram) {
            log::warn("renderer: the UI is drawn every frame ({})", why);
            uiLayerBroken = true;
            return false;
        }
        glUseProgram(compositeProgram);
        glUniform1i(glGetUniformLocation(compositeProgram, "uLayer"), 0);
    }
    if (!uiLayerValid) {
        if (!uiLayerFbo || uiLayerW != width || uiLayerH != height) {
            releaseUiLayer();
            glGenTextures(1, &uiLayerTex);
            glBindTexture(GL_TEXTURE_2D, uiLayerTex);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glGenFramebuffers(1, &uiLayerFbo);
            glBindFramebuffer(GL_FRAMEBUFFER, uiLayerFbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, uiLayerTex, 0);
            uiLayerW = width, uiLayerH = height;
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                releaseUiLayer();
                log::warn("renderer: no off-screen target for the UI; it is drawn every frame");
                uiLayerBroken = true;
                return false;
            }
        }
        // Drawn as onto the window, but onto transparent black: the layer ends up holding the
        // UI's colours premultiplied by its coverage, which is what is laid over the scene.
        glBindFramebuffer(GL_FRAMEBUFFER, uiLayerFbo);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        drawUiItems(frame);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        uiLayerValid = true;
    }
    glViewport(0, 0, width, height);
    glEnable(GL_SCISSOR_TEST);
    int x0 = std::max(0, int(std::floor(bounds.x))),
        x1 = std::min(width, int(std::ceil(bounds.x + bounds.width)));
    int y0 = std::max(0, int(std::floor(bounds.y))),
        y1 = std::min(height, int(std::ceil(bounds.y + bounds.height)));
    glScissor(x0, height - y1, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(compositeProgram);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, uiLayerTex);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    stats.uiFromLayer = true;
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    return true;
}

void GlRenderer::Impl::releaseUiLayer() {
    if (uiLayerFbo) glDeleteFramebuffers(1, &uiLayerFbo);
    if (uiLayerTex) glDeleteTextures(1, &uiLayerTex);
    uiLayerFbo = uiLayerTex = 0;
    uiLayerW = uiLayerH = 0;
    uiLayerValid = false;
}

void GlRenderer::Impl::drawUiItems(const Frame& frame) {
    // Each item's triangles are built, then split into the plain part (drawn without the
    // edge maths) and the rounded or feathered border. A part joins an earlier draw call of
    // the same state when nothing drawn in between overlaps it, so the split costs few calls.
    uiBuilt.clear();
    uiRanges.clear();
    uiRuns.clear();
    auto addRun = [&](GLuint tex, const UiItem& it, bool shaped, bool opaque, size_t first, size_t count) {
        if (!count) return;
        size_t run = uiRuns.size();
        uiRuns.push_back({first, count, SIZE_MAX});
        size_t stop = uiRanges.size() > kUiLookBack ? uiRanges.size() - kUiLookBack : 0;
        for (size_t r = uiRanges.size(); r-- > stop;) {
            UiRange& g = uiRanges[r];
            if (g.tex == tex && g.shaped == shaped && g.opaque == opaque &&
                sameClip(g.clip, g.clipRect, it.clip, it.clipRect)) {
                uiRuns[g.lastRun].next = run;
                g.lastRun = run;
                g.area = unite(g.area, it.rect);
                return;
            }
            if (overlaps(g.area, it.rect)) break;
        }
        uiRanges.push_back({tex, it.clip, shaped, opaque, it.clipRect, it.rect, 0, 0, run, run});
    };
    // Moves the triangles in [from, end) that pass to the front; returns where they stop.
    auto partition = [&](size_t from, auto pass) {
        size_t split = from;
        for (size_t t = from; t + 2 < uiBuilt.size(); t += 3)
            if (pass(uiBuilt[t], uiBuilt[t + 1], uiBuilt[t + 2])) {
                if (t != split)
                    for (int k = 0; k < 3; ++k)
                        std::swap(uiBuilt[t + size_t(k)], uiBuilt[split + size_t(k)]);
                split += 3;
            }
        return split;
    };
    for (const UiItem& it : frame.ui) {
        if (it.color.a <= 0 || it.rect.width <= 0 || it.rect.height <= 0) continue;
        GLuint tex = textureFor(it.texture);
        // An item of full opacity over opaque texels looks the same drawn without blending,
        // which costs the software renderer less per pixel (7 instructions of about 50 for a
        // stretched sprite) but a draw call of its own: worth it for large parts only.
        bool solid = it.color.a >= 1.0f - 0.5f / 255.0f;
        Rect solidRect = it.rect;
        if (solid && tex != whiteTex) solidRect = solidPart(it, opaqueRegion(it.texture));
        solid = solid && solidRect.width * solidRect.height >= kSolidMinShare * float(width) * float(height);
        size_t first = uiBuilt.size();
        buildUiItem(it, uiBuilt, tex != whiteTex && solid ? solidRect : Rect{});
        // Opaque triangles first, then the other plain ones, then the border ones (each
        // triangle's vertices agree on the edge maths).
        size_t opaqueEnd = partition(first, [&](const UiVertex& a, const UiVertex& b, const UiVertex& c) {
            return solid && !isEdge(a) && inside(a, solidRect) && inside(b, solidRect) &&
                   inside(c, solidRect);
        });
        size_t plainEnd = partition(
            opaqueEnd, [](const UiVertex& a, const UiVertex&, const UiVertex&) { return !isEdge(a); });
        addRun(tex, it, false, true, first, opaqueEnd - first);
        addRun(tex, it, false, false, opaqueEnd, plainEnd - opaqueEnd);
        addRun(tex, it, true, false, plainEnd, uiBuilt.size() - plainEnd);
    }
    if (uiRanges.empty()) return;
    uiVertices.clear();
    for (UiRange& g : uiRanges) {
        g.first = uiVertices.size();
        for (size_t run = g.firstRun; run != SIZE_MAX; run = uiRuns[run].next) {
            const UiRun& u = uiRuns[run];
            uiVertices.insert(uiVertices.end(), uiBuilt.begin() + std::ptrdiff_t(u.first),
                              uiBuilt.begin() + std::ptrdiff_t(u.first + u.count));
        }
        g.count = uiVertices.size() - g.first;
    }
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    Mat4 proj = Mat4::orthographic(0, float(width), float(height), 0, -1, 1);
    for (GLuint p : {uiTexturedProgram, uiProgram, uiPlainTexturedProgram, uiPlainProgram}) {
        glUseProgram(p);
        glUniformMatrix4fv(glGetUniformLocation(p, "uProj"), 1, GL_FALSE, proj.m);
        glUniform1i(glGetUniformLocation(p, "uTex"), 0);
    }
    GLuint bound = uiProgram;
    bool blending = true;
    fillNextStream(uiRing, uiSlot, streamSlots, uiVertices);
    glActiveTexture(GL_TEXTURE0);
    for (const UiRange& r : uiRanges) {
        if (r.clip) {
            glEnable(GL_SCISSOR_TEST);
            int x = int(std::floor(r.clipRect.x)), w = int(std::ceil(r.clipRect.width));
            int h = int(std::ceil(r.clipRect.height));
            int y = height - int(std::floor(r.clipRect.y)) - h;
            glScissor(x, y, std::max(w, 0), std::max(h, 0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        GLuint program = r.tex == whiteTex ? (r.shaped ? uiProgram : uiPlainProgram)
                                           : (r.shaped ? uiTexturedProgram : uiPlainTexturedProgram);
        if (program != bound) glUseProgram(bound = program);
        if (r.opaque == blending) { // opaque ranges draw without blending
            r.opaque ? glDisable(GL_BLEND) : glEnable(GL_BLEND);
            blending = !r.opaque;
        }
        glBindTexture(GL_TEXTURE_2D, r.tex);
        glDrawArrays(GL_TRIANGLES, GLint(r.first), GLsizei(r.count));
        ++stats.drawCalls;
        if (r.opaque) ++stats.uiOpaqueCalls;
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
}

} // namespace engine::platform::detail
