// The GL renderer's scene pass, once per camera: culling (view, fog, sub-pixel), CPU batching
// of small opaque meshes, large opaque meshes, the sky and the cloud layer, transparent
// meshes far to near, then particles.
#include <engine/platform/sdl/detail/gl_state.h>

#include <engine/core/log.h>
#include <engine/platform/sdl/detail/gl_shaders.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace engine::platform::detail {

using namespace engine::render;

namespace {

// Upper 3x3 of the inverse transpose, column-major, for normals.
void normalMatrix(const Mat4& m, float out[9]) {
    // Normals need the inverse transpose to stay perpendicular under uneven scale. With scale (2,
    // 1, 1) the edge (1, -1, 0) becomes (2, -1, 0) and its normal (1, 1, 0) becomes (0.5, 1, 0):
    // their dot product is still 0.
    Mat4 it = m.inverse().transposed();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out[c * 3 + r] = it.at(r, c);
}

// Points p with dot(n, p) + d >= 0 lie on the inner side. Once n has unit length, that sum is a
// distance in world units.
struct Plane {
    Vec3 n;
    float d;
};

// The six frustum planes of a view-projection matrix (pointing inward).
void frustumPlanes(const Mat4& vp, Plane out[6]) {
    // A clip coordinate is a matrix row dotted with (p, 1). A point is inside when -w <= x <= w,
    // so w + x >= 0 gives the plane row 3 + row 0 and w - x >= 0 gives row 3 - row 0; y and z work
    // alike.
    auto row = [&](int r) { return Vec4{vp.at(r, 0), vp.at(r, 1), vp.at(r, 2), vp.at(r, 3)}; };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Vec4 planes[6] = {{r3.x + r0.x, r3.y + r0.y, r3.z + r0.z, r3.w + r0.w},
                      {r3.x - r0.x, r3.y - r0.y, r3.z - r0.z, r3.w - r0.w},
                      {r3.x + r1.x, r3.y + r1.y, r3.z + r1.z, r3.w + r1.w},
                      {r3.x - r1.x, r3.y - r1.y, r3.z - r1.z, r3.w - r1.w},
                      {r3.x + r2.x, r3.y + r2.y, r3.z + r2.z, r3.w + r2.w},
                      {r3.x - r2.x, r3.y - r2.y, r3.z - r2.z, r3.w - r2.w}};
    for (int i = 0; i < 6; ++i) {
        Vec3 n{planes[i].x, planes[i].y, planes[i].z};
        float len = n.length();
        // A degenerate matrix can yield a plane without a direction; dividing by 1 instead keeps
        // infinities and NaNs out of the tests.
        if (len < 1e-12f) len = 1;
        // The offset is divided by the same length as the normal, otherwise sphereVisible could
        // not compare the result with a radius.
        out[i] = {n / len, planes[i].w / len};
    }
}

// A conservative test: a sphere is rejected only when it lies wholly behind one plane. One that
// sits outside near a corner of the frustum may still pass, which costs a draw but loses nothing
// visible.
bool sphereVisible(const Plane planes[6], Vec3 c, float r) {
    for (int i = 0; i < 6; ++i)
        if (dot(planes[i].n, c) + planes[i].d < -r) return false;
    return true;
}

// The columns are the images of the three axes, so their lengths are the scale factors. The
// largest is used so that the scaled bounding sphere still encloses an unevenly scaled mesh: scale
// (1, 3, 2) turns a radius of 0.5 into 1.5.
float maxScale(const Mat4& m) {
    float sx = Vec3{m.at(0, 0), m.at(1, 0), m.at(2, 0)}.length();
    float sy = Vec3{m.at(0, 1), m.at(1, 1), m.at(2, 1)}.length();
    float sz = Vec3{m.at(0, 2), m.at(1, 2), m.at(2, 2)}.length();
    return std::max(sx, std::max(sy, sz));
}

// Batch and sort key: texture name, then flags.
uint64_t stateKey(GLuint tex, const Material& m) {
    // Texture 5 with doubleSided and fog gives 5 * 256 + 2 + 4 = 1286. useMaterialState gets the
    // texture back with key >> 8, and drawBatched merges items of equal key, so any further
    // material flag that changes GL state has to be part of the key.
    return (uint64_t(tex) << 8) | (m.unlit ? 1u : 0u) | (m.doubleSided ? 2u : 0u) | (m.fog ? 4u : 0u);
}

// Whether a transform mirrors (a negative determinant): it reverses the triangles' winding.
bool mirrors(const Mat4& M) {
    // The determinant of the upper 3x3, expanded along the first row. A scale of (-1, 1, 1) gives
    // -1 and mirrors; (-1, -1, 1) gives 1 and is only a rotation.
    return M.at(0, 0) * (M.at(1, 1) * M.at(2, 2) - M.at(1, 2) * M.at(2, 1)) -
               M.at(0, 1) * (M.at(1, 0) * M.at(2, 2) - M.at(1, 2) * M.at(2, 0)) +
               M.at(0, 2) * (M.at(1, 0) * M.at(2, 1) - M.at(1, 1) * M.at(2, 0)) <
           0;
}

// Grouped by state, near to far within one.
bool nearFirstByState(const GlRenderer::Impl::Visible& a, const GlRenderer::Impl::Visible& b) {
    // The key has to come first: drawBatched opens a new range whenever the key changes, so equal
    // keys must be neighbours.
    return a.key != b.key ? a.key < b.key : a.depth < b.depth;
}

} // namespace

// Sets what stays constant for one camera. Uniform values belong to the program object, so
// renderCamera calls this for both mesh programs; useMaterialState and the draw functions add the
// values that vary by material and mesh.
void GlRenderer::Impl::setCameraUniforms(MeshProgram& p, const Mat4& vp, const Camera& cam,
                                         const Environment& env) {
    glUseProgram(p.id);
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, vp.m);
    Vec3 sun = env.sunDirection.normalized();
    glUniform3f(p.sunDir, sun.x, sun.y, sun.z);
    uniformColor3(p.sunColor, env.sunColor);
    uniformColor3(p.ambSky, env.ambientSky);
    uniformColor3(p.ambGround, env.ambientGround);
    glUniform3f(p.camPos, cam.position.x, cam.position.y, cam.position.z);
    uniformColor3(p.fogColor, env.fogColor);
    glUniform1i(p.tex, 0);
}

// Draws one camera into the target chosen by beginScene, which must have run first. The order of
// the passes matters: opaque meshes fill the depth buffer, the sky takes the pixels left over, and
// the blended passes then mix with both.
void GlRenderer::Impl::renderCamera(const Frame& frame, const Camera& cam) {
    const Environment& env = frame.environment;
    // The viewport is given in fractions of the scene with y running down from the top, while GL
    // counts rows from the bottom. With sceneH = 720, y = 0 and height = 0.5, vh is 360 and vy is
    // 720 - 0 - 360 = 360: the upper half.
    int vx = int(std::lround(cam.viewport.x * float(sceneW)));
    // At least one pixel, so the aspect ratio below never divides by zero.
    int vw = std::max(1, int(std::lround(cam.viewport.width * float(sceneW))));
    int vh = std::max(1, int(std::lround(cam.viewport.height * float(sceneH))));
    int vy = sceneH - int(std::lround(cam.viewport.y * float(sceneH))) - vh;
    Mat4 view = cam.view();
    Mat4 vp = cam.projection(float(vw) / float(vh)) * view;
    // The sky goes to its own small target first: switching targets makes the software
    // renderer flush, which is cheapest before this camera's clear and scene.
    if (cam.clear == ClearMode::Sky) {
        // Fills the sky vertices and indices that drawSky uses later. Indices beyond
        // skyGradientIndices belong to cells that need the shaded texture; without any, shadeSky
        // is skipped.
        buildSkyCells(cam, vp, env);
        if (skyIndices.size() > skyGradientIndices) shadeSky(cam, vp, env, vw, vh);
    }
    // Has to follow shadeSky, which leaves its own small viewport set and the scissor test off.
    clearCamera(cam, env, vx, vy, vw, vh);
    sortVisible(frame, cam, view, vp, vh);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    // Clockwise triangles are the front faces here. appendBatched and drawSingle both correct
    // mirrored meshes to match this.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    setCameraUniforms(meshPlain, vp, cam, env);
    setCameraUniforms(meshTextured, vp, cam, env);
    // The lower bound keeps the fog reciprocal finite when fogStart and fogEnd coincide.
    MeshState state{&env, std::max(env.fogEnd - env.fogStart, 1e-3f)};

    drawBatched(cam, state);
    // Large opaque meshes, one call each, grouped by state and mesh.
    std::sort(singles.begin(), singles.end(), nearFirstByState);
    for (const Visible& v : singles)
        drawSingle(v, state);
    // Hand the opaque work to the rasteriser threads now, so they draw it while this thread
    // prepares the rest of the frame (the software renderer otherwise starts at the swap).
    glFlush();

    // Must come before the transparent meshes: they write no depth, so a sky drawn after them
    // would paint over them.
    if (cam.clear == ClearMode::Sky) drawSky();

    // Transparent meshes, far to near, without depth writes.
    if (!transparent.empty()) {
        // Blending depends on order, so distance takes precedence over state here. The order is
        // that of whole meshes, by the centres of their bounding spheres.
        std::sort(transparent.begin(), transparent.end(),
                  [](const Visible& a, const Visible& b) { return a.depth > b.depth; });
        glEnable(GL_BLEND);
        // Alpha has its own factors so that an opaque target stays opaque: source alpha 0.5 over 1
        // gives 0.5 + 1 * 0.5 = 1, where GL_SRC_ALPHA for both would give 0.25 + 0.5 = 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        // drawSky may have bound a program of its own, so the remembered one is dropped and the
        // first drawSingle binds afresh.
        state.boundProgram = 0;
        for (const Visible& v : transparent)
            drawSingle(v, state);
        glDepthMask(GL_TRUE);
    }
    if (!state.cullOn) glEnable(GL_CULL_FACE);

    drawParticles(frame, cam, vp);
    // The index buffer binding is part of the vertex array, so leaving one bound would let later
    // buffer set-up alter it.
    glBindVertexArray(0);
}

void GlRenderer::Impl::clearCamera(const Camera& cam, const Environment& env, int vx, int vy, int vw,
                                   int vh) {
    glViewport(vx, vy, vw, vh);
    // glClear ignores the viewport but obeys the scissor box; without it this camera would wipe
    // the areas of the others.
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
    // glClear also obeys the depth mask: with depth writes off, the depth buffer would keep its
    // old values.
    glDepthMask(GL_TRUE);
    if (cam.clear == ClearMode::Color) {
        glClearColor(cam.clearColor.r, cam.clearColor.g, cam.clearColor.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam.clear == ClearMode::Sky) {
        glClearColor(env.skyHorizon.r, env.skyHorizon.g, env.skyHorizon.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        // Colours already in the target stay, so this camera draws over what earlier ones left,
        // with fresh depth.
        glClear(GL_DEPTH_BUFFER_BIT);
    }
}

// Fills the three lists that the rest of renderCamera draws from. They hold pointers into the
// frame and the mesh cache and are valid for this camera only.
void GlRenderer::Impl::sortVisible(const Frame& frame, const Camera& cam, const Mat4& view, const Mat4& vp,
                                   int vh) {
    const Environment& env = frame.environment;
    Plane planes[6];
    frustumPlanes(vp, planes);
    // A sphere of radius r at view depth z covers about r * this / z pixels (radius).
    float pixelsPerMetreAtUnitDepth =
        float(vh) * 0.5f / std::tan(std::clamp(cam.fovY, 1.0f, 179.0f) * kDegToRad * 0.5f);
    batched.clear();
    singles.clear();
    transparent.clear();
    for (const DrawItem& item : frame.items) {
        // Incomplete items were already counted and reported by render. An item whose layer shares
        // no bit with the camera's mask is left out, so layer 0 is drawn by no camera.
        if (!item.mesh || !item.material || !(item.layer & cam.layerMask)) continue;
        // The bounds needed for culling are stored with the cached mesh, so this lookup precedes
        // the tests. The texture lookup waits until the item has passed them.
        GpuMesh* g = meshFor(item.mesh);
        if (g->indexCount == 0) continue;
        Vec3 c = item.model.transformPoint(g->centre);
        float radius = g->radius * maxScale(item.model);
        if (!sphereVisible(planes, c, radius)) continue;
        const Material& m = *item.material;
        // Wholly inside the fog: it would show nothing but the fog colour.
        if (env.fog && m.fog && distance(c, cam.position) - radius > env.fogEnd) continue;
        // Depth along the view axis, positive in front of the camera. With a view height of 720
        // and fovY of 90 degrees, the factor above is 360: a radius of 0.1 at depth 80 compares 36
        // with 40 and is skipped, at depth 70 it compares 36 with 35 and stays. Spheres that reach
        // the camera's plane are exempt.
        float depth = view.transformPoint(c).z;
        // Smaller than a pixel on screen: a speck not worth its vertices.
        if (!cam.orthographic && depth > radius && radius * pixelsPerMetreAtUnitDepth < depth * 0.5f)
            continue;
        // Counted per camera: an item seen by two cameras adds two.
        ++stats.itemsDrawn;
        // Texture 0 stands for none, or an empty one, and makes useMaterialState choose the plain
        // program.
        GLuint tex = m.texture && !m.texture->empty() ? textureFor(m.texture.get()) : 0;
        Visible v{&item, g, stateKey(tex, m), depth};
        // Tested before batchable, since the batch is drawn by state without blending; even a
        // small transparent mesh must go through drawSingle in depth order.
        if (m.transparent) {
            transparent.push_back(v);
        } else if (g->batchable) {
            batched.push_back(v);
        } else {
            singles.push_back(v);
        }
    }
}

// Binds program, texture, culling and material uniforms for one draw. The program and culling are
// remembered in s to avoid repeated calls, so code in between that changes either must keep s in
// step. The material uniforms are set on each call, since they persist in the program from the
// previous draw.
MeshProgram& GlRenderer::Impl::useMaterialState(MeshState& s, uint64_t key, const Material& m) {
    GLuint tex = GLuint(key >> 8);
    MeshProgram& p = tex ? meshTextured : meshPlain;
    if (p.id != s.boundProgram) {
        glUseProgram(p.id);
        s.boundProgram = p.id;
    }
    if (tex) glBindTexture(GL_TEXTURE_2D, tex);
    bool wantCull = !m.doubleSided;
    if (wantCull != s.cullOn) {
        wantCull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        s.cullOn = wantCull;
    }
    const Environment& env = *s.env;
    glUniform1f(p.unlit, m.unlit ? 1.0f : 0.0f);
    // Fog is passed as start, reciprocal of the range and an on/off switch: from 50 to 150 it is
    // (50, 0.01, 1). Both the environment and the material have to ask for it.
    glUniform3f(p.fog, env.fogStart, 1.0f / s.fogRange, (env.fog && m.fog) ? 1.0f : 0.0f);
    return p;
}

// Batched opaque meshes: transformed here into one stream, drawn per state. Within one
// state, near to far: the depth test then rejects hidden pixels early.
void GlRenderer::Impl::drawBatched(const Camera& cam, MeshState& state) {
    std::sort(batched.begin(), batched.end(), nearFirstByState);
    batchVertices.clear();
    batchIndices.clear();
    // One draw call. first and count are in indices, not bytes. material is that of the first
    // item, so only properties contained in the key may be read from it; colour and texture
    // transform differ between items and are baked into the vertices.
    struct Range {
        uint64_t key;
        const Material* material;
        size_t first, count;
    };
    std::vector<Range> ranges;
    Vec3 viewDir = cam.rotation.normalized() * Vec3::forward();
    for (const Visible& v : batched) {
        // Comparing with the last range alone is enough because the list is sorted by key.
        if (ranges.empty() || ranges.back().key != v.key)
            ranges.push_back({v.key, v.item->material, batchIndices.size(), 0});
        size_t before = batchIndices.size();
        appendBatched(v, cam, viewDir);
        // Counted from what was really appended, since appendBatched drops faces. A mesh turned
        // away completely adds 0.
        ranges.back().count += batchIndices.size() - before;
    }
    if (ranges.empty()) return;
    // One upload for all ranges. The draws below bind no vertex array themselves and rely on the
    // one this call leaves bound.
    fillNextStream(batchRing, batchSlot, streamSlots, batchVertices, &batchIndices);
    // Transform, colour and texture transform are already in the vertices. The neutral values
    // still have to be set, because drawSingle leaves its own in the same programs.
    const float identity4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float identity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (const Range& r : ranges) {
        MeshProgram& p = useMaterialState(state, r.key, *r.material);
        glUniformMatrix4fv(p.model, 1, GL_FALSE, identity4);
        glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, identity3);
        glUniform4f(p.color, 1, 1, 1, 1);
        glUniform4f(p.uvST, 1, 1, 0, 0);
        // The last argument is a byte offset into the index buffer: first = 300 starts at byte
        // 1200.
        glDrawElements(GL_TRIANGLES, GLsizei(r.count), GL_UNSIGNED_INT, (void*)(r.first * sizeof(uint32_t)));
        ++stats.drawCalls;
        stats.triangles += int(r.count / 3);
    }
}

// Appends the camera-facing triangles of one mesh to the shared stream, in world space. Vertices
// are transformed only when a surviving face first uses them, so those of dropped faces cost
// nothing.
void GlRenderer::Impl::appendBatched(const Visible& v, const Camera& cam, Vec3 viewDir) {
    const Material& m = *v.item->material;
    const Mat4& M = v.item->model;
    Mat4 inv = M.inverse();
    float N[9];
    // The same values as normalMatrix gives, taken from the inverse that the culling below needs
    // anyway.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            N[c * 3 + r] = inv.at(c, r); // inverse transpose, upper 3x3
    bool mirrored = mirrors(M);
    // Faces turned away from the camera are dropped here, in the mesh's own space, so the
    // software rasteriser never sees them (half of every closed mesh).
    bool cull = !m.doubleSided;
    // Moving the camera into mesh space once is cheaper than moving each face out. The sign of the
    // test is the same in both spaces, even for uneven or mirroring scales, because normals use
    // the inverse transpose. An orthographic camera sees along one direction everywhere, so look
    // replaces the eye position.
    Vec3 eye = inv.transformPoint(cam.position), look = inv.transformVector(viewDir);
    Color tint = m.color;
    Vec2 s = m.textureScale, o = m.textureOffset;
    const std::vector<GpuVertex>& src = v.mesh->vertices;
    // Maps a source vertex to its place in the stream; UINT32_MAX marks one not copied yet. It is
    // reset for each item, since the same mesh under another transform needs new vertices.
    remap.assign(src.size(), UINT32_MAX);
    const std::vector<uint32_t>& idx = v.mesh->indices;
    // The bound ignores an incomplete triangle at the end of the index list.
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        if (cull) {
            // One corner is enough: the faces are flat, so its normal is that of the face, and the
            // dot product is the same for each point of the plane. Zero means edge-on, which
            // covers no pixels.
            const GpuVertex& a = src[idx[t]];
            Vec3 n{a.n[0], a.n[1], a.n[2]};
            Vec3 toEye = cam.orthographic ? -look : Vec3{eye.x - a.p[0], eye.y - a.p[1], eye.z - a.p[2]};
            if (dot(n, toEye) <= 0) continue;
        }
        uint32_t out[3];
        for (int k = 0; k < 3; ++k) {
            uint32_t i = idx[t + size_t(k)];
            // A quad 0, 1, 2, 0, 2, 3 appended at stream position 100 becomes 100, 101, 102, 100,
            // 102, 103 with four new vertices. The indices are absolute, so meshes of one state
            // can share a draw call.
            if (remap[i] == UINT32_MAX) {
                remap[i] = uint32_t(batchVertices.size());
                const GpuVertex& sv = src[i];
                GpuVertex d;
                float x = sv.p[0], y = sv.p[1], z = sv.p[2];
                // Column-major, so elements 12 to 14 hold the translation. It applies to positions
                // only; the normals below must not be shifted.
                d.p[0] = M.m[0] * x + M.m[4] * y + M.m[8] * z + M.m[12];
                d.p[1] = M.m[1] * x + M.m[5] * y + M.m[9] * z + M.m[13];
                d.p[2] = M.m[2] * x + M.m[6] * y + M.m[10] * z + M.m[14];
                float nx = sv.n[0], ny = sv.n[1], nz = sv.n[2];
                // Not brought back to unit length here: a uniform scale of 2 leaves length 0.5.
                // drawSingle hands its program the same matrix, so both paths agree.
                d.n[0] = N[0] * nx + N[3] * ny + N[6] * nz;
                d.n[1] = N[1] * nx + N[4] * ny + N[7] * nz;
                d.n[2] = N[2] * nx + N[5] * ny + N[8] * nz;
                d.uv[0] = sv.uv[0] * s.x + o.x;
                d.uv[1] = sv.uv[1] * s.y + o.y;
                // The clamp keeps the product within 255, as a larger value would not fit the
                // byte; adding 0.5 rounds to nearest, so 255 * 0.5 = 127.5 is stored as 128.
                d.c[0] = uint8_t(float(sv.c[0]) * clamp01(tint.r) + 0.5f);
                d.c[1] = uint8_t(float(sv.c[1]) * clamp01(tint.g) + 0.5f);
                d.c[2] = uint8_t(float(sv.c[2]) * clamp01(tint.b) + 0.5f);
                d.c[3] = uint8_t(float(sv.c[3]) * clamp01(tint.a) + 0.5f);
                batchVertices.push_back(d);
            }
            out[k] = remap[i];
        }
        // A mirroring transform reverses the winding; put it back for the culling state.
        if (mirrored) std::swap(out[1], out[2]);
        batchIndices.insert(batchIndices.end(), {out[0], out[1], out[2]});
    }
}

// Draws one mesh from its own buffers: the large opaque ones and the transparent ones of any size.
// Transform and colour go in as uniforms where appendBatched writes them into vertices.
void GlRenderer::Impl::drawSingle(const Visible& v, MeshState& state) {
    const Material& m = *v.item->material;
    MeshProgram& p = useMaterialState(state, v.key, m);
    float N[9];
    normalMatrix(v.item->model, N);
    glUniformMatrix4fv(p.model, 1, GL_FALSE, v.item->model.m);
    glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, N);
    bool mirrored = mirrors(v.item->model);
    // The index buffer is shared by all uses of the mesh, so the winding rule is flipped instead
    // of the indices. It has to be set back after the draw, since later draws expect clockwise
    // fronts.
    if (mirrored) glFrontFace(GL_CCW);
    glUniform4f(p.color, m.color.r, m.color.g, m.color.b, m.color.a);
    glUniform4f(p.uvST, m.textureScale.x, m.textureScale.y, m.textureOffset.x, m.textureOffset.y);
    // Buffers are made on first use. A batchable mesh gets here only with a transparent material.
    if (!v.mesh->vao) uploadMesh(*v.mesh);
    glBindVertexArray(v.mesh->vao);
    glDrawElements(GL_TRIANGLES, v.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
    if (mirrored) glFrontFace(GL_CW);
    ++stats.drawCalls;
    stats.triangles += int(v.mesh->indexCount / 3);
}

// Shades the sky and clouds into skyTex for drawSky. It replaces the framebuffer, viewport,
// scissor and program; the framebuffer is put back at the end, the viewport is left to
// clearCamera.
void GlRenderer::Impl::shadeSky(const Camera& cam, const Mat4& vp, const Environment& env, int vw, int vh) {
    // Rounded up so that the last pixels are covered too: 1280 gives 320, 1282 gives 321.
    int w = std::max(1, (vw + 3) / 4), h = std::max(1, (vh + 3) / 4);
    // The texture is replaced when the size changes, while the framebuffer object is kept and has
    // the new texture attached.
    if (!skyFbo || w != skyW || h != skyH) {
        if (!skyFbo) glGenFramebuffers(1, &skyFbo);
        if (skyTex) glDeleteTextures(1, &skyTex);
        glGenTextures(1, &skyTex);
        glBindTexture(GL_TEXTURE_2D, skyTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Needed as well as the magnifying filter: GL's default minifying filter expects mipmaps,
        // and without them the texture would count as incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindFramebuffer(GL_FRAMEBUFFER, skyFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, skyTex, 0);
        skyW = w, skyH = h;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, skyFbo);
    glViewport(0, 0, w, h);
    // Only the texels the shaded cells read (two more each side for the filtering).
    int x0 = std::max(0, int(std::floor(skyShadeRect.x * float(w))) - 2);
    // With h = 180 and cells from 0.25 to 0.75 of the height, rows 45 to 135 become 43 to 137.
    int y0 = std::max(0, int(std::floor(skyShadeRect.y * float(h))) - 2);
    int x1 = std::min(w, int(std::ceil((skyShadeRect.x + skyShadeRect.width) * float(w))) + 2);
    int y1 = std::min(h, int(std::ceil((skyShadeRect.y + skyShadeRect.height) * float(h))) + 2);
    glEnable(GL_SCISSOR_TEST);
    // GL rejects a negative scissor size, hence the lower bound of 0.
    glScissor(x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);

    glUseProgram(skyProgram);
    // A name the program does not use yields -1, which glUniform calls silently ignore.
    auto loc = [&](const char* n) { return glGetUniformLocation(skyProgram, n); };
    Mat4 inv = vp.inverse();
    glUniformMatrix4fv(loc("uInvViewProj"), 1, GL_FALSE, inv.m);
    uniformColor3(loc("uTop"), env.skyTop);
    uniformColor3(loc("uHorizon"), env.skyHorizon);
    uniformColor3(loc("uBelow"), env.skyBelow);
    Vec3 sun = env.sunDirection.normalized();
    glUniform3f(loc("uSunDir"), sun.x, sun.y, sun.z);
    uniformColor3(loc("uSunColor"), env.sunColor);
    glUniform1f(loc("uSunDisc"), env.sunDisc ? 1.0f : 0.0f);
    const Material* sky = env.skyMaterial;
    // Has to be the same test as in buildSkyCells, which marks every cell for shading when there
    // is a panorama.
    bool panorama = sky && sky->texture && !sky->texture->empty();
    glUniform1i(loc("uSkyMode"), panorama ? 1 : 0);
    glUniform1i(loc("uSkyTex"), 0);
    glUniform1i(loc("uCloudTex"), 1);
    glActiveTexture(GL_TEXTURE0);
    // Without a panorama a plain texture is bound, so the sampler on unit 0 still has something
    // valid behind it.
    glBindTexture(GL_TEXTURE_2D, panorama ? textureFor(sky->texture.get()) : whiteTex);
    if (panorama) {
        glUniform4f(loc("uSkyTint"), sky->color.r, sky->color.g, sky->color.b, sky->color.a);
        glUniform4f(loc("uSkyST"), sky->textureScale.x, sky->textureScale.y, sky->textureOffset.x,
                    sky->textureOffset.y);
    }
    const CloudLayer& cl = env.clouds;
    // The height is relative to the camera: a layer at 200 seen from 1500 gives -1300. The
    // negative sign is what buildSkyCells tests to find clouds below.
    glUniform4f(loc("uCloud"), cl.enabled ? 1.0f : 0.0f, cl.height - cam.position.y, cl.scale,
                clamp01(cl.coverage));
    glUniform2f(loc("uCamXZ"), cam.position.x, cam.position.z);
    // The drift wraps with the texture so long sessions keep their precision.
    float ox = std::fmod(-cl.wind.x * env.time * cl.scale, 1.0f),
          oz = std::fmod(-cl.wind.y * env.time * cl.scale, 1.0f);
    // A shift by a whole texture is invisible, so only the fraction counts: -2.25 becomes -0.25,
    // as fmod keeps the sign.
    glUniform2f(loc("uCloudOffset"), ox, oz);
    uniformColor3(loc("uCloudColor"), cl.color);
    uniformColor3(loc("uCloudShade"), cl.shade);
    glActiveTexture(GL_TEXTURE1);
    // Looked up while unit 1 is active, so any binding done on the way leaves the sky texture on
    // unit 0 alone.
    glBindTexture(GL_TEXTURE_2D, cloudTexture(cl.texture.get()));
    glActiveTexture(GL_TEXTURE0);
    // The core profile refuses to draw without a vertex array. This one supplies no attributes;
    // the vertex shader has only the vertex number to build the three corners from.
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glDisable(GL_SCISSOR_TEST);
    // Back to the target set by beginScene, where 0 is the window.
    glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
}

// Draws both kinds of sky cells from one stream: first those with interpolated corner colours,
// then those that read skyTex. Needs buildSkyCells, and shadeSky if there are cells of the second
// kind, to have run for this camera.
void GlRenderer::Impl::drawSky() {
    if (skyIndices.empty()) return;
    fillNextStream(skyRing, skySlot, streamSlots, skyVertices, &skyIndices);
    // The sky lies at the far plane, whose depth equals the cleared value; with GL_LESS it would
    // fail everywhere.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    // The cells are wound counter-clockwise, which counts as the back face here.
    glDisable(GL_CULL_FACE);
    if (skyGradientIndices) {
        glUseProgram(skyGradientProgram);
        glDrawElements(GL_TRIANGLES, GLsizei(skyGradientIndices), GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
    }
    // The second part starts where the gradient indices end, hence the byte offset in the draw.
    if (skyIndices.size() > skyGradientIndices) {
        glUseProgram(skyBlitProgram);
        glUniform1i(glGetUniformLocation(skyBlitProgram, "uSky"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, skyTex);
        glDrawElements(GL_TRIANGLES, GLsizei(skyIndices.size() - skyGradientIndices), GL_UNSIGNED_INT,
                       (void*)(skyGradientIndices * sizeof(uint32_t)));
        ++stats.drawCalls;
    }
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

// Divides the view into a grid and decides per cell whether corner colours suffice or the sky
// shader is needed. Its results, the indices split at skyGradientIndices and skyShadeRect, steer
// both shadeSky and drawSky.
void GlRenderer::Impl::buildSkyCells(const Camera& cam, const Mat4& vp, const Environment& env) {
    // Cells of about 32 x 30 pixels at 1280 x 720. Where the sky is a gradient its colour is
    // worked out at the corners, as the sky shader would, and interpolated: away from the
    // horizon and the sun the gradient is smooth enough for that to match to a level or two.
    constexpr int kCols = 40, kRows = 24;
    constexpr float kHorizonMargin = 0.03f; // |direction.y| below this: near the horizon
    // 0.97 is an angle of about 14 degrees.
    constexpr float kSunMargin = 0.97f;     // cos of the angle from the sun inside which it glows
    Mat4 inv = vp.inverse();
    Vec3 sun = env.sunDirection.normalized();
    const Material* sky = env.skyMaterial;
    bool panorama = sky && sky->texture && !sky->texture->empty();
    const CloudLayer& cl = env.clouds;
    // Clouds matter only when the layer is below the camera; then directions below the horizon
    // need the shader.
    bool clouds = cl.enabled && cl.height - cam.position.y < 0;
    skyVertices.clear();
    skyIndices.clear();
    std::vector<uint8_t>& plain = skyPlainCorner;
    // There is one more corner than cells each way: 41 * 25 = 1025 corners for 960 cells.
    plain.assign(size_t(kCols + 1) * size_t(kRows + 1), 0);
    auto mixC = [](Color a, Color b, float t) {
        return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
    };
    for (int gy = 0; gy <= kRows; ++gy)
        for (int gx = 0; gx <= kCols; ++gx) {
            // Grid positions become clip coordinates from -1 to 1, starting at the lower left: gx
            // = 10 of 40 gives -0.5.
            float x = float(gx) / float(kCols) * 2 - 1, y = float(gy) / float(kRows) * 2 - 1;
            // The direction runs from the near to the far point of this pixel, each after its own
            // division by w. This also holds for orthographic cameras, where a line from the
            // camera position would not.
            Vec4 nearP = inv * Vec4{x, y, -1, 1}, farP = inv * Vec4{x, y, 1, 1};
            Vec3 d = Vec3{farP.x / farP.w - nearP.x / nearP.w, farP.y / farP.w - nearP.y / nearP.w,
                          farP.z / farP.w - nearP.z / nearP.w}
                         .normalized();
            // The root makes the colour change fastest near the horizon: d.y = 0.25 is already
            // halfway to skyTop.
            Color c = d.y >= 0 ? mixC(env.skyHorizon, env.skyTop, std::pow(d.y, 0.5f))
                               : mixC(env.skyHorizon, env.skyBelow, std::pow(-d.y, 0.4f));
            // Without the clamp, the even power 48 would produce a second glow opposite the sun.
            float s = std::max(dot(d, sun), 0.0f);
            if (env.sunDisc) {
                // A narrow and a wide lobe: together 0.43 at the sun's centre and about 0.15 at
                // kSunMargin.
                float glow = std::pow(s, 48.0f) * 0.35f + std::pow(s, 5.0f) * 0.08f;
                c.r += env.sunColor.r * glow, c.g += env.sunColor.g * glow, c.b += env.sunColor.b * glow;
            }
            // Interpolation is allowed only away from the horizon band, the sun's surroundings, a
            // panorama and clouds below.
            bool smooth = !panorama && (d.y >= kHorizonMargin || (!clouds && d.y <= -kHorizonMargin)) &&
                          (!env.sunDisc || s < kSunMargin);
            plain[size_t(gy) * size_t(kCols + 1) + size_t(gx)] = smooth ? 1 : 0;
            SkyVertex v;
            v.p[0] = x, v.p[1] = y;
            packColor(v.c, c);
            skyVertices.push_back(v);
        }
    auto corner = [&](int gx, int gy) { return uint32_t(gy * (kCols + 1) + gx); };
    auto cellPlain = [&](int gx, int gy) {
        // All four corners have to qualify, since one in a detailed region would spread its colour
        // over the cell.
        return plain[corner(gx, gy)] && plain[corner(gx + 1, gy)] && plain[corner(gx, gy + 1)] &&
               plain[corner(gx + 1, gy + 1)];
    };
    auto addCell = [&](int gx, int gy) {
        uint32_t a = corner(gx, gy), b = corner(gx + 1, gy), c = corner(gx + 1, gy + 1),
                 d = corner(gx, gy + 1);
        skyIndices.insert(skyIndices.end(), {a, b, c, a, c, d});
    };
    // Two passes over the grid, so that each kind forms one unbroken index range and needs one
    // draw call.
    for (int gy = 0; gy < kRows; ++gy)
        for (int gx = 0; gx < kCols; ++gx)
            if (cellPlain(gx, gy)) addCell(gx, gy);
    skyGradientIndices = skyIndices.size();
    // Starting values that any cell replaces; maxX stays -1 if no cell needs shading.
    int minX = kCols, minY = kRows, maxX = -1, maxY = -1;
    for (int gy = 0; gy < kRows; ++gy)
        for (int gx = 0; gx < kCols; ++gx)
            if (!cellPlain(gx, gy)) {
                addCell(gx, gy);
                minX = std::min(minX, gx), maxX = std::max(maxX, gx);
                minY = std::min(minY, gy), maxY = std::max(maxY, gy);
            }
    // Fractions of the view, counted from the lower left. The + 1 includes the last cell: columns
    // 10 to 19 of 40 give x = 0.25 and width = 0.25.
    skyShadeRect = maxX < 0 ? Rect{}
                            : Rect{float(minX) / kCols, float(minY) / kRows, float(maxX + 1 - minX) / kCols,
                                   float(maxY + 1 - minY) / kRows};
}

// Builds camera-facing quads for all batches in one stream and draws them in the frame's order,
// without sorting particles by depth. Depth testing is still on from renderCamera, so opaque
// meshes hide them.
void GlRenderer::Impl::drawParticles(const Frame& frame, const Camera& cam, const Mat4& vp) {
    if (frame.particles.empty()) return;
    Quat q = cam.rotation.normalized();
    Vec3 right = q * Vec3::right(), up = q * Vec3::up();
    particleVertices.clear();
    struct Range {
        size_t first, count;
        const ParticleBatch* batch;
    };
    std::vector<Range> ranges;
    for (const ParticleBatch& b : frame.particles) {
        Range r{particleVertices.size(), 0, &b};
        for (const Particle& p : b.particles) {
            Vec3 corners[4];
            float h = p.size * 0.5f;
            // A streak with hardly any stretch has no usable direction for the cross product
            // below, so it is drawn as an ordinary quad. The limit is on the squared length, so it
            // means 0.0001.
            if (b.shape == ParticleShape::Streak && p.stretch.lengthSquared() > 1e-8f) {
                Vec3 axis = p.stretch * 0.5f;
                // Perpendicular to both the streak and the line to the camera, which turns the
                // broad side to the viewer. A stretch of (0, 2, 0) and a size of 0.1 give a quad 2
                // long and 0.1 wide.
                Vec3 side = cross(p.stretch, cam.position - p.position).normalized() * h;
                corners[0] = p.position - axis - side;
                corners[1] = p.position + axis - side;
                corners[2] = p.position + axis + side;
                corners[3] = p.position - axis + side;
            } else {
                float a = p.rotationDeg * kDegToRad, c = std::cos(a), s = std::sin(a);
                // The camera's right and up axes turned by the particle's angle within the view
                // plane, each scaled to half the size.
                Vec3 rr = (right * c + up * s) * h, uu = (up * c - right * s) * h;
                corners[0] = p.position - rr - uu;
                corners[1] = p.position - rr + uu;
                corners[2] = p.position + rr + uu;
                corners[3] = p.position + rr - uu;
            }
            static constexpr float kUv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
            // Six vertices per particle, as this stream has no index buffer. The two triangles
            // share the diagonal from corner 0 to corner 2.
            static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
            uint8_t col[4];
            packColor(col, p.color);
            for (int k : kOrder) {
                ParticleVertex v;
                v.p[0] = corners[k].x, v.p[1] = corners[k].y, v.p[2] = corners[k].z;
                v.uv[0] = kUv[k][0], v.uv[1] = kUv[k][1];
                std::memcpy(v.c, col, 4);
                particleVertices.push_back(v);
            }
            ++stats.particles;
        }
        r.count = particleVertices.size() - r.first;
        // Empty batches get no range and so no draw call.
        if (r.count) ranges.push_back(r);
    }
    if (ranges.empty()) return;
    const Environment& env = frame.environment;
    glUseProgram(particleProgram);
    glUniformMatrix4fv(glGetUniformLocation(particleProgram, "uViewProj"), 1, GL_FALSE, vp.m);
    glUniform3f(glGetUniformLocation(particleProgram, "uCamPos"), cam.position.x, cam.position.y,
                cam.position.z);
    glUniform3f(glGetUniformLocation(particleProgram, "uFog"), env.fogStart,
                1.0f / std::max(env.fogEnd - env.fogStart, 1e-3f), env.fog ? 1.0f : 0.0f);
    uniformColor3(glGetUniformLocation(particleProgram, "uFogColor"), env.fogColor);
    glUniform1i(glGetUniformLocation(particleProgram, "uTex"), 0);
    // As in drawBatched, the draws below use the vertex array this leaves bound.
    fillNextStream(particleRing, particleSlot, streamSlots, particleVertices);
    glEnable(GL_BLEND);
    // Particles must not hide one another, so they test depth without writing it.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    for (const Range& r : ranges) {
        if (r.batch->additive) {
            // Adds light in proportion to the particle's alpha. The target's own alpha is left as
            // it is (factors zero and one).
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        } else {
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        }
        glBindTexture(GL_TEXTURE_2D, r.batch->shape == ParticleShape::Square ? whiteTex : discTex);
        glDrawArrays(GL_TRIANGLES, GLint(r.first), GLsizei(r.count));
        ++stats.drawCalls;
    }
    // Culling and depth writes go back to the state the next pass or camera expects.
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Chooses size and target of the scene for this frame; renderCamera and shadeSky read the result.
// If the scaled path cannot be set up, it falls back to the window at full size.
void GlRenderer::Impl::beginScene() {
    sceneW = std::max(1, int(std::lround(float(width) * sceneScale)));
    sceneH = std::max(1, int(std::lround(float(height) * sceneScale)));
    // Judged by the rounded size: 100 pixels at 0.996 round to 100 again, so no separate target is
    // used.
    bool scaled = sceneW < width || sceneH < height;
    // Counts frames in a row at full scale; one scaled frame starts it over, so brief changes do
    // not free and reallocate the target.
    unscaledFrames = scaled ? 0 : unscaledFrames + 1;
    // Back at full scale for a while: give the memory back.
    if (!scaled && unscaledFrames > 120 && sceneFbo) releaseSceneTarget();
    if (scaled && !upscaleProgram) {
        std::string why;
        upscaleProgram = linkProgram(glsl::kUpscaleVs, glsl::kUpscaleFs, &why);
        if (!upscaleProgram) {
            log::warn("renderer: no lower scene resolution ({}); drawing at full size", why);
            // Stored in the setting itself, so the failed link is not retried in each frame, only
            // after setSceneScale asks for a lower scale again.
            sceneScale = 1;
            scaled = false;
        } else {
            glUseProgram(upscaleProgram);
            glUniform1i(glGetUniformLocation(upscaleProgram, "uScene"), 0);
        }
    }
    if (scaled && (!sceneFbo || sceneFboW != sceneW || sceneFboH != sceneH)) {
        // Handles names that are still 0, so the first allocation and a change of size take the
        // same path.
        releaseSceneTarget();
        glGenTextures(1, &sceneColor);
        glBindTexture(GL_TEXTURE_2D, sceneColor);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sceneW, sceneH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenRenderbuffers(1, &sceneDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, sceneW, sceneH);
        glGenFramebuffers(1, &sceneFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
        sceneFboW = sceneW, sceneFboH = sceneH;
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            log::warn("renderer: no off-screen target for a lower scene resolution; drawing at full size");
            // Sets sceneFbo to 0, which is what the lines below check to return to the full size.
            releaseSceneTarget();
            sceneScale = 1;
        }
    }
    // From here on the size and the target agree: either the off-screen target at the scaled size
    // or the window at full size.
    if (!scaled || !sceneFbo) sceneW = width, sceneH = height;
    sceneTarget = scaled && sceneFbo ? sceneFbo : 0;
    stats.sceneWidth = sceneW;
    stats.sceneHeight = sceneH;
    stats.sceneOffscreen = sceneTarget != 0;
    // Needed even when nothing was created, since the previous frame may have ended on another
    // framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget);
}

// Stretches an off-screen scene over the window; a scene drawn directly needs nothing. It runs
// before the UI, which is thus drawn at full resolution.
void GlRenderer::Impl::endScene() {
    if (!sceneTarget) return;
    // The window has to be bound before sceneColor is sampled: reading a texture that is also the
    // render target is undefined.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glUseProgram(upscaleProgram);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColor);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glBindVertexArray(0);
    // Restores the usual state, as this pass switched off depth writes, the depth test and
    // culling.
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    sceneTarget = 0;
}

// Frees whichever parts exist. The names and sizes are zeroed because beginScene takes a nonzero
// sceneFbo to mean that a usable target exists.
void GlRenderer::Impl::releaseSceneTarget() {
    if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
    if (sceneColor) glDeleteTextures(1, &sceneColor);
    if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
    sceneFbo = sceneColor = sceneDepth = 0;
    sceneFboW = sceneFboH = 0;
}

} // namespace engine::platform::detail
