// The GL renderer's set-up and caches: programs, stream buffers and built-in textures made
// once; meshes and textures uploaded on first use, re-uploaded when their revision changes and
// dropped a while after their owner is gone.
#include <engine/platform/sdl/detail/gl_shaders.h>
#include <engine/platform/sdl/detail/gl_state.h>

#include <engine/core/log.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace engine::platform::detail {

using namespace engine::render;
using namespace glsl;

// Turns the engine's images and mesh data into GL objects and keeps them for the drawing passes.
// init must succeed first: it settles softwareRaster and maxTextureSize, which makeTexture and
// textureFor then rely on. After that meshFor and textureFor are lookups by id that rebuild an
// entry when its revision differs, while uploadStream refills the ring buffers. Entries hold weak
// references to their owners, so collectGarbage can free what the game has let go, and the
// destructor frees the rest. All of it needs the GL context to be current.
void uploadStream(GLenum target, GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
    glBindBuffer(target, buffer);
    // Capacity only grows. A first upload of 100 bytes reserves 65536; 70000 bytes then double
    // that to 131072, while a jump to 200000 is taken as it is. Doubling keeps a slowly growing
    // scene from reallocating every frame.
    if (bytes > capacity) {
        capacity = std::max({bytes, capacity * 2, size_t(64) << 10});
        glBufferData(target, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
    }
    // Bytes past the new data keep their old contents, so a draw must take its count from the
    // current upload and not from the capacity.
    if (bytes) glBufferSubData(target, 0, GLsizeiptr(bytes), data);
}

namespace {

// Clamps before scaling, so out-of-range colours saturate instead of wrapping around. Rounds to
// nearest: 0.5 gives 127.5, stored as 128.
uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f));
}

} // namespace

void packColor(uint8_t out[4], Color c) {
    out[0] = toByte(c.r), out[1] = toByte(c.g), out[2] = toByte(c.b), out[3] = toByte(c.a);
}

// Must run while the context is current. GL ignores deletion of the name 0, so this also works
// after an init that stopped halfway and for small meshes that never got buffers.
GlRenderer::Impl::~Impl() {
    for (auto& [id, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [id, t] : textures)
        glDeleteTextures(1, &t.tex);
    glDeleteVertexArrays(1, &emptyVao);
    // Walks the full kStreamRing and not streamSlots, because init creates every slot even when a
    // software renderer uses just one.
    for (StreamBuffer* ring : {batchRing, particleRing, uiRing, skyRing})
        for (int i = 0; i < kStreamRing; ++i) {
            glDeleteVertexArrays(1, &ring[i].vao);
            glDeleteBuffers(1, &ring[i].vbo);
            if (ring[i].ibo) glDeleteBuffers(1, &ring[i].ibo);
        }
    GLuint texs[] = {whiteTex, cloudTex, discTex, skyTex};
    glDeleteTextures(4, texs);
    if (skyFbo) glDeleteFramebuffers(1, &skyFbo);
    releaseSceneTarget();
    releaseUiLayer();
    for (GLuint p : {meshPlain.id, meshTextured.id, skyProgram, skyBlitProgram, particleProgram, uiProgram,
                     uiTexturedProgram, uiPlainProgram, uiPlainTexturedProgram, skyGradientProgram,
                     upscaleProgram, compositeProgram})
        if (p) glDeleteProgram(p);
}

// Records the layout in the bound vertex array, reading from whatever is bound to GL_ARRAY_BUFFER
// at this moment, so both must be bound beforehand. The locations 0 to 3 have to match the inputs
// of the mesh vertex shader. Colour bytes are normalised: 255 reaches the shader as 1.0.
void meshAttributes() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), (void*)offsetof(GpuVertex, p));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), (void*)offsetof(GpuVertex, n));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), (void*)offsetof(GpuVertex, uv));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex), (void*)offsetof(GpuVertex, c));
}

bool GlRenderer::Impl::init(std::string* error) {
#ifndef __EMSCRIPTEN__ // the web's context is WebGL 2 or none at all
    // epoxy encodes the version as major times ten plus minor, so 33 means 3.3.
    if (epoxy_gl_version() < 33) {
        if (error) *error = "OpenGL 3.3 is not available";
        return false;
    }
#endif
    const std::string header = "#version 330 core\n";
    // Mesh and UI fragment sources come without a version line, and GLSL wants that line ahead of
    // everything but comments and blanks, so the header goes first and the variant's defines after
    // it. All programs are linked before the check below; one failure among them fails init.
    meshPlain.id = linkProgram(kMeshVs, header + kMeshFs, error);
    meshTextured.id = linkProgram(kMeshVs, header + "#define TEXTURED 1\n" + kMeshFs, error);
    skyProgram = linkProgram(kSkyVs, kSkyFs, error);
    skyBlitProgram = linkProgram(kSkyCellsVs, kSkyBlitFs, error);
    skyGradientProgram = linkProgram(kSkyCellsVs, kSkyGradientFs, error);
    particleProgram = linkProgram(kParticleVs, kParticleFs, error);
    uiProgram = linkProgram(kUiVs, header + kUiFs, error);
    uiTexturedProgram = linkProgram(kUiVs, header + "#define TEXTURED 1\n" + kUiFs, error);
    uiPlainProgram = linkProgram(kUiVs, header + "#define PLAIN 1\n" + kUiFs, error);
    uiPlainTexturedProgram =
        linkProgram(kUiVs, header + "#define PLAIN 1\n#define TEXTURED 1\n" + kUiFs, error);
    if (!meshPlain.id || !meshTextured.id || !skyProgram || !skyBlitProgram || !skyGradientProgram ||
        !particleProgram || !uiProgram || !uiTexturedProgram || !uiPlainProgram || !uiPlainTexturedProgram)
        return false;
    if (const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) {
        std::string r = name;
        // Mesa's software rasterisers give themselves away in the renderer string. This has to be
        // known before the first makeTexture call below, which picks its mipmap path and filter by
        // it.
        softwareRaster = r.find("llvmpipe") != std::string::npos || r.find("softpipe") != std::string::npos ||
                         r.find("swrast") != std::string::npos;
        if (softwareRaster) streamSlots = 1;
    }
    meshPlain.locate();
    meshTextured.locate();
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);

    // The core profile refuses to draw without a vertex array bound; this one serves draws that
    // read no attributes.
    glGenVertexArrays(1, &emptyVao);

    // Each vertex array remembers its attribute layout and buffers, so a pass only has to bind it,
    // as fillNextStream does. The buffers have no storage yet: their capacity of 0 makes the first
    // uploadStream allocate it.
    for (int i = 0; i < kStreamRing; ++i) {
        StreamBuffer& b = batchRing[i];
        glGenVertexArrays(1, &b.vao);
        glGenBuffers(1, &b.vbo);
        glGenBuffers(1, &b.ibo);
        glBindVertexArray(b.vao);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
        meshAttributes();

        // Particles and UI get no index buffer. Their ibo stays 0, so fillNextStream must not be
        // given indices for these rings.
        StreamBuffer& p = particleRing[i];
        glGenVertexArrays(1, &p.vao);
        glGenBuffers(1, &p.vbo);
        glBindVertexArray(p.vao);
        glBindBuffer(GL_ARRAY_BUFFER, p.vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                              (void*)offsetof(ParticleVertex, p));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                              (void*)offsetof(ParticleVertex, uv));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ParticleVertex),
                              (void*)offsetof(ParticleVertex, c));

        StreamBuffer& k = skyRing[i];
        glGenVertexArrays(1, &k.vao);
        glGenBuffers(1, &k.vbo);
        glGenBuffers(1, &k.ibo);
        glBindVertexArray(k.vao);
        glBindBuffer(GL_ARRAY_BUFFER, k.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, k.ibo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(SkyVertex), (void*)offsetof(SkyVertex, p));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SkyVertex),
                              (void*)offsetof(SkyVertex, c));

        StreamBuffer& u = uiRing[i];
        glGenVertexArrays(1, &u.vao);
        glGenBuffers(1, &u.vbo);
        glBindVertexArray(u.vao);
        glBindBuffer(GL_ARRAY_BUFFER, u.vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsetof(UiVertex, p));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsetof(UiVertex, uv));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                              (void*)offsetof(UiVertex, c));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsetof(UiVertex, local));
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsetof(UiVertex, shape));
    }
    // The index buffer binding belongs to the bound vertex array; unbinding here keeps later index
    // buffer binds from changing the last one set up.
    glBindVertexArray(0);

    // The fallback that textureFor hands out for null, empty and oversized textures.
    whiteTex = makeTexture(Image::filled(1, 1, Color::white()),
                           {TextureFilter::Nearest, TextureWrap::Repeat, false});
    discTex = makeTexture(makeSoftDiscImage(64), {TextureFilter::Linear, TextureWrap::Clamp, true});

    // GL keeps errors until they are asked for, so this one check covers all the calls above, and
    // would also report an error left pending from before init.
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        if (error) *error = "OpenGL error " + std::to_string(err) + " while setting up the renderer";
        return false;
    }
    return true;
}

namespace {

// A large rectangle of fully opaque texels, found by moving each side of the image inward
// while it crosses a texel that is not (a rounded panel ends up inside its corners, a disc
// inside its rim), then one texel further: bilinear filtering near its edge reads the
// neighbours. In texture coordinates; empty when too little is left to be worth it.
Rect opaqueTexels(const Image& img) {
    // Example: an 8x8 image whose only transparent texel is (0, 0). Row 0 fails, so y0 becomes 1
    // and the next pass moves nothing. The inset leaves x 1..7 and y 2..7, 6x5 texels, returned as
    // {0.125, 0.25, 0.75, 0.625}.
    int x0 = 0, y0 = 0, x1 = img.width, y1 = img.height; // [x0, x1) x [y0, y1)
    auto opaque = [&](int x, int y) {
        return img.pixels[(size_t(y) * size_t(img.width) + size_t(x)) * 4 + 3] == 255;
    };
    // Tests only the columns still inside the rectangle, so a row that failed earlier may pass
    // once the left and right sides have moved in. That is why the loop below repeats until a
    // whole pass moves nothing.
    auto rowOpaque = [&](int y) {
        for (int x = x0; x < x1; ++x)
            if (!opaque(x, y)) return false;
        return true;
    };
    auto columnOpaque = [&](int x) {
        for (int y = y0; y < y1; ++y)
            if (!opaque(x, y)) return false;
        return true;
    };
    bool moved = true;
    while (moved && x0 < x1 && y0 < y1) {
        moved = false;
        if (!rowOpaque(y0)) ++y0, moved = true;
        // Each test checks again that something is left, since the step before may have emptied
        // the rectangle and the sides must not cross.
        if (y0 < y1 && !rowOpaque(y1 - 1)) --y1, moved = true;
        if (y0 < y1 && !columnOpaque(x0)) ++x0, moved = true;
        if (y0 < y1 && x0 < x1 && !columnOpaque(x1 - 1)) --x1, moved = true;
    }
    ++x0, ++y0, --x1, --y1;
    // Gives up below 4 texels either way or below a quarter of the image's area. A rectangle that
    // shrank to nothing ends here too, its size being negative after the inset.
    if (x1 - x0 < 4 || y1 - y0 < 4 || (x1 - x0) * (y1 - y0) * 4 < img.width * img.height) return {};
    float w = float(img.width), h = float(img.height);
    return {float(x0) / w, float(y0) / h, float(x1 - x0) / w, float(y1 - y0) / h};
}

} // namespace

// Returns a new texture that the caller owns and must delete; it is left bound to the active
// texture unit.
GLuint GlRenderer::Impl::makeTexture(const Image& img, const TextureOptions& o) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Unpack settings are context-wide, so they are set for each upload: the rows of an Image
    // follow each other without padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 img.pixels.data());
    // An image one texel wide or high gets no mipmaps, and the minifying filter below then falls
    // back to the magnifying one. A mipmap filter on a texture without its levels would make it
    // incomplete, and it would not sample properly.
    bool mips = o.mipmaps && img.width > 1 && img.height > 1;
    if (mips && softwareRaster) {
        // llvmpipe makes mipmaps by drawing, which compiles a shader on first use (tens of
        // milliseconds at start-up or, worse, mid-level); halving on the CPU costs less.
        Image level = halveImage(img);
        // The chain must go down to 1x1, or the texture counts as incomplete under a mipmap
        // filter.
        for (GLint i = 1;; ++i) {
            glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         level.pixels.data());
            if (level.width == 1 && level.height == 1) break;
            level = halveImage(level);
        }
    } else if (mips) {
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    GLint mag = o.filter == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR;
    GLint trilinear = softwareRaster ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
    GLint min = mips ? (o.filter == TextureFilter::Nearest ? GL_NEAREST_MIPMAP_NEAREST : trilinear) : mag;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    GLint wrap = o.wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return t;
}

// The pointer stays valid while other meshes are added, since unordered_map does not move its
// elements, but not past the collectGarbage that drops the entry. The mesh must be owned by a
// shared_ptr; otherwise the weak reference is expired from the start.
GlRenderer::Impl::GpuMesh* GlRenderer::Impl::meshFor(const Mesh* mesh) {
    auto [it, inserted] = meshes.try_emplace(mesh->id());
    GpuMesh& g = it->second;
    // A fresh entry has revision 0, which could equal the mesh's own, so being new is tested
    // separately.
    if (!inserted && g.revision == mesh->revision()) return &g;
    const MeshData& d = mesh->data();
    g.owner = mesh->weak_from_this();
    g.revision = mesh->revision();
    g.vertices.resize(d.vertexCount());
    for (size_t i = 0; i < d.vertexCount(); ++i) {
        GpuVertex& v = g.vertices[i];
        v.p[0] = d.positions[i].x, v.p[1] = d.positions[i].y, v.p[2] = d.positions[i].z;
        v.n[0] = d.normals[i].x, v.n[1] = d.normals[i].y, v.n[2] = d.normals[i].z;
        v.uv[0] = d.uvs[i].x, v.uv[1] = d.uvs[i].y;
        packColor(v.c, d.colors[i]);
    }
    g.indices = d.indices;
    g.indexCount = GLsizei(d.indices.size());
    const Bounds& b = mesh->bounds();
    g.centre = b.center();
    // Half the diagonal of the bounding box, a sphere that encloses the mesh: a 2x2x1 box has a
    // diagonal of 3 and gives 1.5.
    g.radius = b.size().length() * 0.5f;
    // 600 vertices still batch, 601 do not. A small mesh that already has buffers must refresh
    // them below, or its single draws would show the old shape.
    g.batchable = d.vertexCount() <= kBatchMaxVertices;
    // Small meshes are drawn from their CPU copy, batched; their buffers are made only if one
    // is ever drawn on its own (a transparent material): the driver keeps a copy of each.
    if (g.vao || !g.batchable) uploadMesh(g);
    // Comes after uploadMesh, which reads these vectors. indexCount was stored above, so drawing
    // does not need them.
    if (!g.batchable) {
        // Large meshes draw from their buffers only.
        g.vertices.clear();
        g.vertices.shrink_to_fit();
        g.indices.clear();
        g.indices.shrink_to_fit();
    }
    return &g;
}

void GlRenderer::Impl::uploadMesh(GpuMesh& g) {
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        meshAttributes();
    } else {
        // Binding the vertex array brings back its index buffer; the GL_ARRAY_BUFFER binding is
        // not part of it and has to be set by hand.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.vertices.size() * sizeof(GpuVertex)), g.vertices.data(),
                 GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(g.indices.size() * sizeof(uint32_t)), g.indices.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
}

// The name returned is valid until the texture's revision changes or its entry is collected, so
// ask again each time instead of storing it.
GLuint GlRenderer::Impl::textureFor(const Texture* texture) {
    if (!texture || texture->empty()) return whiteTex;
    if (texture->width() > maxTextureSize || texture->height() > maxTextureSize) {
        // insert reports whether the id is new, which limits the error to one per texture instead
        // of one per frame.
        if (oversized.insert(texture->id()).second)
            log::error("renderer: texture '{}' is {}x{}, past this GPU's limit of {}; drawn without it",
                       texture->name(), texture->width(), texture->height(), maxTextureSize);
        return whiteTex;
    }
    auto [it, inserted] = textures.try_emplace(texture->id());
    GpuTexture& g = it->second;
    if (!inserted && g.revision == texture->revision()) return g.tex;
    if (g.tex) glDeleteTextures(1, &g.tex);
    g.owner = texture->weak_from_this();
    g.revision = texture->revision();
    g.tex = makeTexture(texture->image(), texture->options());
    // Both this and makeTexture read the pixels, so they must come before releasePixels.
    g.opaque = opaqueTexels(texture->image());
    texture->releasePixels(); // the driver holds its own copy now
    return g.tex;
}

// Call textureFor first: a texture without an entry, which includes empty and oversized ones,
// gives an empty region, and the UI then simply blends it.
Rect GlRenderer::Impl::opaqueRegion(const Texture* texture) const {
    if (!texture) return {0, 0, 1, 1}; // the white texture
    auto it = textures.find(texture->id());
    return it == textures.end() ? Rect{} : it->second.opaque;
}

GLuint GlRenderer::Impl::cloudTexture(const Texture* given) {
    if (given && !given->empty()) return textureFor(given);
    // Computing the noise takes tens of milliseconds: only when a frame needs it.
    if (!cloudTex) cloudTex = makeTexture(makeCloudNoiseImage(256), {});
    return cloudTex;
}

// Deletes the GL objects before erasing the entry that holds their names. Pointers from meshFor,
// such as those in the Visible lists, must not be used across this call.
void GlRenderer::Impl::collectGarbage() {
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.owner.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.tex);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace engine::platform::detail
