// The GL renderer's UI pass: every UI item as triangles in one stream, drawn in order in one
// call per texture and clip rectangle; rounded and feathered edges are worked out only on the
// border cells.
#include <engine/platform/sdl/detail/gl_state.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine::platform::detail {

using namespace engine::render;

namespace {

// Appends the triangles of one UI item.
void buildUiItem(const UiItem& it, std::vector<UiVertex>& out) {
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
        v.shape[0] = sdf ? sx : 0, v.shape[1] = sdf ? sy : 0, v.shape[2] = sdf ? radius : 0, v.shape[3] = sdf ? soft : 0;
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
        quad(f.x, f.y, f.x + f.width, f.y + f.height, false);
        return;
    }
    // Rounded or feathered: only the border needs the edge maths. Inside the inner rectangle
    // the shape is fully opaque, so it is cut into up to nine cells and the middle one drawn
    // plainly (most of a panel's pixels).
    float e = std::max(radius, std::max(soft, 1.0f) * 0.5f);
    float ix = std::max(sx - e, 0.0f), iy = std::max(sy - e, 0.0f);
    float xs[4] = {f.x, std::clamp(centre.x - ix, f.x, f.x + f.width), std::clamp(centre.x + ix, f.x, f.x + f.width),
                   f.x + f.width};
    float ys[4] = {f.y, std::clamp(centre.y - iy, f.y, f.y + f.height), std::clamp(centre.y + iy, f.y, f.y + f.height),
                   f.y + f.height};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j]) quad(xs[i], ys[j], xs[i + 1], ys[j + 1], i != 1 || j != 1);
}

}  // namespace

void GlRenderer::Impl::renderUi(const Frame& frame) {
    stats.uiItems = int(frame.ui.size());
    if (frame.ui.empty()) return;
    struct Range {
        size_t first, count;
        GLuint tex;
        bool clip;
        Rect clipRect;
    };
    std::vector<Range> ranges;
    uiVertices.clear();
    for (const UiItem& it : frame.ui) {
        if (it.color.a <= 0 || it.rect.width <= 0 || it.rect.height <= 0) continue;
        GLuint tex = textureFor(it.texture);
        size_t first = uiVertices.size();
        buildUiItem(it, uiVertices);
        size_t count = uiVertices.size() - first;
        if (!count) continue;
        bool same = !ranges.empty() && ranges.back().tex == tex && ranges.back().clip == it.clip &&
                    (!it.clip || (ranges.back().clipRect.x == it.clipRect.x && ranges.back().clipRect.y == it.clipRect.y &&
                                  ranges.back().clipRect.width == it.clipRect.width &&
                                  ranges.back().clipRect.height == it.clipRect.height));
        if (same) {
            ranges.back().count += count;
        } else {
            ranges.push_back({first, count, tex, it.clip, it.clipRect});
        }
    }
    if (ranges.empty()) return;
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    Mat4 proj = Mat4::orthographic(0, float(width), float(height), 0, -1, 1);
    for (GLuint p : {uiTexturedProgram, uiProgram}) {
        glUseProgram(p);
        glUniformMatrix4fv(glGetUniformLocation(p, "uProj"), 1, GL_FALSE, proj.m);
        glUniform1i(glGetUniformLocation(p, "uTex"), 0);
    }
    GLuint bound = uiProgram;
    StreamBuffer& sb = uiRing[uiSlot];
    uiSlot = (uiSlot + 1) % kStreamRing;
    glBindVertexArray(sb.vao);
    uploadStream(GL_ARRAY_BUFFER, sb.vbo, sb.vboCapacity, uiVertices.data(), uiVertices.size() * sizeof(UiVertex));
    glActiveTexture(GL_TEXTURE0);
    for (const Range& r : ranges) {
        if (r.clip) {
            glEnable(GL_SCISSOR_TEST);
            int x = int(std::floor(r.clipRect.x)), w = int(std::ceil(r.clipRect.width));
            int h = int(std::ceil(r.clipRect.height));
            int y = height - int(std::floor(r.clipRect.y)) - h;
            glScissor(x, y, std::max(w, 0), std::max(h, 0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        GLuint program = r.tex == whiteTex ? uiProgram : uiTexturedProgram;
        if (program != bound) glUseProgram(bound = program);
        glBindTexture(GL_TEXTURE_2D, r.tex);
        glDrawArrays(GL_TRIANGLES, GLint(r.first), GLsizei(r.count));
        ++stats.drawCalls;
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
}

}  // namespace engine::platform::detail
