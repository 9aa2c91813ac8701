// OpenGL 3.3 core renderer.
//
// Sections: 1. Shaders  2. GL helpers  3. Mesh and texture caches  4. Scene pass
//           (culling, batching, opaque, sky and clouds, transparent, particles)
//           5. UI pass  6. Read-back
//
// Budget: Mesa's llvmpipe on two cores. There, draw calls, vertices and pixels all cost CPU
// time, and rasterisation only starts when work is flushed. So:
// - opaque meshes of up to kBatchMaxVertices vertices are transformed on the CPU into one
//   stream per frame and drawn in one call per texture and flag set; their faces turned away
//   from the camera are dropped on the way (half of every closed mesh);
// - items outside the view, wholly inside the fog or smaller than a pixel are skipped;
// - lighting and fog are per vertex and colours are flat per face (the meshes are
//   flat-shaded, so nothing is lost), leaving the fragment shaders a fetch and a mix;
// - the sky and the cloud layer far below are shaded at a quarter of the resolution into a
//   texture, which is stretched over the pixels the scene left uncovered (drawn last at the
//   far plane, so the depth test skips the covered ones);
// - the opaque pass is flushed before the rest of the frame is prepared, so the rasteriser
//   threads work while this thread builds the transparent, particle and UI geometry;
// - per-frame geometry goes through a ring of buffers that are rewritten, not reallocated.
#include <epoxy/gl.h>

#include <engine/platform/sdl/detail/gl_renderer.h>

#include <engine/core/log.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine::platform::detail {

using namespace engine::render;

namespace {

// ---------------------------------------------------------------------------------------
// 1. Shaders

constexpr const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform vec4 uColor;
uniform vec4 uUvST;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbSky;
uniform vec3 uAmbGround;
uniform vec3 uCamPos;
uniform vec3 uFog;      // start, 1 / (end - start), on (0 or 1)
uniform float uUnlit;
flat out vec4 vColor;  // constant across each face: the meshes are flat-shaded
out vec2 vUv;
out float vFog;
void main() {
    vec4 wp = uModel * vec4(aPos, 1.0);
    gl_Position = uViewProj * wp;
    vec3 n = normalize(uNormalMat * aNormal);
    float ndl = max(dot(n, uSunDir), 0.0);
    vec3 light = mix(uAmbGround, uAmbSky, n.y * 0.5 + 0.5) + uSunColor * ndl;
    light = mix(light, vec3(1.0), uUnlit);
    vec4 base = aColor * uColor;
    vColor = vec4(base.rgb * light, base.a);
    vUv = aUv * uUvST.xy + uUvST.zw;
    vFog = clamp((distance(wp.xyz, uCamPos) - uFog.x) * uFog.y, 0.0, 1.0) * uFog.z;
}
)";

constexpr const char* kMeshFs = R"(
flat in vec4 vColor;
in vec2 vUv;
in float vFog;
uniform sampler2D uTex;
uniform vec3 uFogColor;
out vec4 oColor;
void main() {
    vec4 c = vColor;
#ifdef TEXTURED
    c *= texture(uTex, vUv);
#endif
    c.rgb = mix(c.rgb, uFogColor, vFog);
    oColor = c;
}
)";

constexpr const char* kSkyVs = R"(#version 330 core
uniform mat4 uInvViewProj;
out vec3 vDir;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(p, 1.0, 1.0);
    vec4 nearP = uInvViewProj * vec4(p, -1.0, 1.0);
    vec4 farP = uInvViewProj * vec4(p, 1.0, 1.0);
    vDir = farP.xyz / farP.w - nearP.xyz / nearP.w;
}
)";

constexpr const char* kSkyFs = R"(#version 330 core
in vec3 vDir;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBelow;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uSunDisc;
uniform int uSkyMode;        // 0 gradient, 1 panorama texture
uniform sampler2D uSkyTex;
uniform vec4 uSkyTint;
uniform vec4 uSkyST;
uniform sampler2D uCloudTex;
uniform vec4 uCloud;         // on, layer height minus camera height, texture scale, coverage
uniform vec2 uCamXZ;
uniform vec2 uCloudOffset;
uniform vec3 uCloudColor;
uniform vec3 uCloudShade;
out vec4 oColor;
void main() {
    vec3 d = normalize(vDir);
    vec3 col;
    if (uSkyMode == 1) {
        vec2 uv = vec2(atan(d.x, d.z) / 6.2831853 + 0.5, acos(clamp(d.y, -1.0, 1.0)) / 3.14159265);
        col = textureLod(uSkyTex, uv * uSkyST.xy + uSkyST.zw, 0.0).rgb * uSkyTint.rgb;
    } else if (d.y >= 0.0) {
        col = mix(uHorizon, uTop, pow(d.y, 0.5));
    } else {
        col = mix(uHorizon, uBelow, pow(-d.y, 0.4));
    }
    if (uSunDisc > 0.5) {
        float s = max(dot(d, uSunDir), 0.0);
        col += uSunColor * (smoothstep(0.9990, 0.9996, s) * 0.9 + pow(s, 48.0) * 0.35 + pow(s, 5.0) * 0.08);
    }
    if (uCloud.x > 0.5 && d.y < -0.002 && uCloud.y < 0.0) {
        float t = uCloud.y / d.y;
        vec2 q = (uCamXZ + d.xz * t) * uCloud.z + uCloudOffset;
        float n = texture(uCloudTex, q).a * 0.7 + texture(uCloudTex, q * 2.7 + vec2(0.31, 0.57)).a * 0.3;
        float cover = smoothstep(1.0 - uCloud.w, 1.0 - uCloud.w + 0.28, n);
        vec3 cc = mix(uCloudShade, uCloudColor, smoothstep(0.35, 0.85, n));
        float fade = clamp(-d.y * 9.0, 0.0, 1.0);
        col = mix(col, cc, cover * fade);
    }
    oColor = vec4(col, 1.0);
}
)";

// The sky is shaded at a quarter of the resolution into a texture, then stretched over the
// pixels that no geometry covered.
constexpr const char* kSkyBlitVs = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(p, 1.0, 1.0);
    vUv = p * 0.5 + 0.5;
}
)";

constexpr const char* kSkyBlitFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSky;
out vec4 oColor;
void main() { oColor = texture(uSky, vUv); }
)";

constexpr const char* kParticleVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec3 uFog;
out vec2 vUv;
out vec4 vColor;
out float vFog;
void main() {
    gl_Position = uViewProj * vec4(aPos, 1.0);
    vUv = aUv;
    vColor = aColor;
    vFog = clamp((distance(aPos, uCamPos) - uFog.x) * uFog.y, 0.0, 1.0) * uFog.z;
}
)";

constexpr const char* kParticleFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in float vFog;
uniform sampler2D uTex;
uniform vec3 uFogColor;
out vec4 oColor;
void main() {
    vec4 c = vColor * texture(uTex, vUv);
    c.rgb = mix(c.rgb, uFogColor, vFog);
    oColor = c;
}
)";

constexpr const char* kUiVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aShape;
uniform mat4 uProj;
out vec2 vUv;
flat out vec4 vColor;
out vec2 vLocal;
flat out vec4 vShape;
void main() {
    gl_Position = uProj * vec4(aPos, 0.0, 1.0);
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vShape = aShape;
}
)";

constexpr const char* kUiFs = R"(
in vec2 vUv;
flat in vec4 vColor;
in vec2 vLocal;
flat in vec4 vShape;   // half width, half height, corner radius, feather; all 0 inside the shape
uniform sampler2D uTex;
out vec4 oColor;
void main() {
#ifdef TEXTURED
    vec4 c = vColor * texture(uTex, vUv);
#else
    vec4 c = vColor;
#endif
    if (vShape.z > 0.0 || vShape.w > 0.0) {
        vec2 q = abs(vLocal) - vShape.xy + vShape.z;
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
        c.a *= clamp(0.5 - d / max(vShape.w, 1.0), 0.0, 1.0);
    }
    oColor = c;
}
)";

// ---------------------------------------------------------------------------------------
// 2. GL helpers

struct GpuVertex {
    float p[3];
    float n[3];
    float uv[2];
    uint8_t c[4];
};
static_assert(sizeof(GpuVertex) == 36);

struct ParticleVertex {
    float p[3];
    float uv[2];
    uint8_t c[4];
};

struct UiVertex {
    float p[2];
    float uv[2];
    uint8_t c[4];
    float local[2];
    float shape[4];
};

constexpr size_t kBatchMaxVertices = 600;

// Per-frame geometry goes through a ring of buffers that grow but are never reallocated
// otherwise: rewriting a buffer the rasteriser finished with last frame costs no new memory
// (reallocating every frame showed up as page faults on the software renderer).
constexpr int kStreamRing = 3;
struct StreamBuffer {
    GLuint vao = 0, vbo = 0, ibo = 0;
    size_t vboCapacity = 0, iboCapacity = 0;
};

void uploadStream(GLenum target, GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
    glBindBuffer(target, buffer);
    if (bytes > capacity) {
        capacity = std::max({bytes, capacity * 2, size_t(64) << 10});
        glBufferData(target, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(target, 0, GLsizeiptr(bytes), data);
}

uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f)); }

void packColor(uint8_t out[4], Color c) {
    out[0] = toByte(c.r), out[1] = toByte(c.g), out[2] = toByte(c.b), out[3] = toByte(c.a);
}

GLuint compileShader(GLenum type, const std::string& source, std::string* error) {
    GLuint s = glCreateShader(type);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048] = {};
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        if (error) *error = std::string("shader compile failed: ") + buf;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint linkProgram(const std::string& vs, const std::string& fs, std::string* error) {
    GLuint v = compileShader(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = compileShader(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[2048] = {};
        glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
        if (error) *error = std::string("shader link failed: ") + buf;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

struct MeshProgram {
    GLuint id = 0;
    GLint viewProj, model, normalMat, color, uvST, sunDir, sunColor, ambSky, ambGround, camPos, fog, fogColor,
        unlit, tex;
    void locate() {
        viewProj = glGetUniformLocation(id, "uViewProj");
        model = glGetUniformLocation(id, "uModel");
        normalMat = glGetUniformLocation(id, "uNormalMat");
        color = glGetUniformLocation(id, "uColor");
        uvST = glGetUniformLocation(id, "uUvST");
        sunDir = glGetUniformLocation(id, "uSunDir");
        sunColor = glGetUniformLocation(id, "uSunColor");
        ambSky = glGetUniformLocation(id, "uAmbSky");
        ambGround = glGetUniformLocation(id, "uAmbGround");
        camPos = glGetUniformLocation(id, "uCamPos");
        fog = glGetUniformLocation(id, "uFog");
        fogColor = glGetUniformLocation(id, "uFogColor");
        unlit = glGetUniformLocation(id, "uUnlit");
        tex = glGetUniformLocation(id, "uTex");
    }
};

void uniformColor3(GLint loc, Color c) { glUniform3f(loc, c.r, c.g, c.b); }

// Upper 3x3 of the inverse transpose, column-major, for normals.
void normalMatrix(const Mat4& m, float out[9]) {
    Mat4 it = m.inverse().transposed();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) out[c * 3 + r] = it.at(r, c);
}

struct Plane {
    Vec3 n;
    float d;
};

// The six frustum planes of a view-projection matrix (pointing inward).
void frustumPlanes(const Mat4& vp, Plane out[6]) {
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
        if (len < 1e-12f) len = 1;
        out[i] = {n / len, planes[i].w / len};
    }
}

bool sphereVisible(const Plane planes[6], Vec3 c, float r) {
    for (int i = 0; i < 6; ++i)
        if (dot(planes[i].n, c) + planes[i].d < -r) return false;
    return true;
}

float maxScale(const Mat4& m) {
    float sx = Vec3{m.at(0, 0), m.at(1, 0), m.at(2, 0)}.length();
    float sy = Vec3{m.at(0, 1), m.at(1, 1), m.at(2, 1)}.length();
    float sz = Vec3{m.at(0, 2), m.at(1, 2), m.at(2, 2)}.length();
    return std::max(sx, std::max(sy, sz));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// 3. Caches and the renderer state

struct GlRenderer::Impl {
    struct GpuMesh {
        std::weak_ptr<const Mesh> owner;
        uint32_t revision = 0;
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        Vec3 centre;
        float radius = 0;
        bool batchable = false;
        std::vector<GpuVertex> vertices;  // kept for CPU batching
        std::vector<uint32_t> indices;
    };
    struct GpuTexture {
        std::weak_ptr<const Texture> owner;
        uint32_t revision = 0;
        GLuint tex = 0;
    };

    int width = 1280, height = 720;
    RenderStats stats;
    MeshProgram meshPlain, meshTextured;
    GLuint skyProgram = 0, skyBlitProgram = 0, particleProgram = 0, uiProgram = 0, uiTexturedProgram = 0;
    GLuint skyFbo = 0, skyTex = 0;
    int skyW = 0, skyH = 0;
    GLuint emptyVao = 0;
    StreamBuffer batchRing[kStreamRing], particleRing[kStreamRing], uiRing[kStreamRing];
    int batchSlot = 0, particleSlot = 0, uiSlot = 0;
    GLuint whiteTex = 0, cloudTex = 0, discTex = 0;
    std::unordered_map<uint64_t, GpuMesh> meshes;
    std::unordered_map<uint64_t, GpuTexture> textures;
    uint64_t frameCount = 0;
    bool warnedRejected = false;
    GLint maxTextureSize = 4096;
    std::unordered_set<uint64_t> oversized;  // textures reported as too large

    // Scratch, kept between frames to avoid allocations.
    struct Visible {
        const DrawItem* item;
        GpuMesh* mesh;
        uint64_t key;
        float depth;
    };
    std::vector<Visible> batched, singles, transparent;
    std::vector<GpuVertex> batchVertices;
    std::vector<uint32_t> batchIndices;
    std::vector<uint32_t> remap;
    std::vector<ParticleVertex> particleVertices;
    std::vector<UiVertex> uiVertices;

    ~Impl();
    bool init(std::string* error);
    GLuint makeTexture(const Image& img, const TextureOptions& o);
    GpuMesh* meshFor(const Mesh* mesh);
    GLuint textureFor(const Texture* texture);
    void collectGarbage();

    void renderCamera(const Frame& frame, const Camera& cam);
    void setCameraUniforms(MeshProgram& p, const Mat4& vp, const Camera& cam, const Environment& env);
    void shadeSky(const Camera& cam, const Mat4& vp, const Environment& env, int vw, int vh);
    void drawSky();
    void drawParticles(const Frame& frame, const Camera& cam, const Mat4& vp);
    void renderUi(const Frame& frame);
};

GlRenderer::Impl::~Impl() {
    for (auto& [id, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [id, t] : textures) glDeleteTextures(1, &t.tex);
    glDeleteVertexArrays(1, &emptyVao);
    for (StreamBuffer* ring : {batchRing, particleRing, uiRing})
        for (int i = 0; i < kStreamRing; ++i) {
            glDeleteVertexArrays(1, &ring[i].vao);
            glDeleteBuffers(1, &ring[i].vbo);
            if (ring[i].ibo) glDeleteBuffers(1, &ring[i].ibo);
        }
    GLuint texs[] = {whiteTex, cloudTex, discTex, skyTex};
    glDeleteTextures(4, texs);
    if (skyFbo) glDeleteFramebuffers(1, &skyFbo);
    for (GLuint p : {meshPlain.id, meshTextured.id, skyProgram, skyBlitProgram, particleProgram, uiProgram,
                     uiTexturedProgram})
        if (p) glDeleteProgram(p);
}

namespace {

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

}  // namespace

bool GlRenderer::Impl::init(std::string* error) {
    if (epoxy_gl_version() < 33) {
        if (error) *error = "OpenGL 3.3 is not available";
        return false;
    }
    const std::string header = "#version 330 core\n";
    meshPlain.id = linkProgram(kMeshVs, header + kMeshFs, error);
    meshTextured.id = linkProgram(kMeshVs, header + "#define TEXTURED 1\n" + kMeshFs, error);
    skyProgram = linkProgram(kSkyVs, kSkyFs, error);
    skyBlitProgram = linkProgram(kSkyBlitVs, kSkyBlitFs, error);
    particleProgram = linkProgram(kParticleVs, kParticleFs, error);
    uiProgram = linkProgram(kUiVs, header + kUiFs, error);
    uiTexturedProgram = linkProgram(kUiVs, header + "#define TEXTURED 1\n" + kUiFs, error);
    if (!meshPlain.id || !meshTextured.id || !skyProgram || !skyBlitProgram || !particleProgram || !uiProgram ||
        !uiTexturedProgram)
        return false;
    meshPlain.locate();
    meshTextured.locate();
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);

    glGenVertexArrays(1, &emptyVao);


    for (int i = 0; i < kStreamRing; ++i) {
        StreamBuffer& b = batchRing[i];
        glGenVertexArrays(1, &b.vao);
        glGenBuffers(1, &b.vbo);
        glGenBuffers(1, &b.ibo);
        glBindVertexArray(b.vao);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
        meshAttributes();

        StreamBuffer& p = particleRing[i];
        glGenVertexArrays(1, &p.vao);
        glGenBuffers(1, &p.vbo);
        glBindVertexArray(p.vao);
        glBindBuffer(GL_ARRAY_BUFFER, p.vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), (void*)offsetof(ParticleVertex, p));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), (void*)offsetof(ParticleVertex, uv));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ParticleVertex), (void*)offsetof(ParticleVertex, c));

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
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), (void*)offsetof(UiVertex, c));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsetof(UiVertex, local));
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsetof(UiVertex, shape));
    }
    glBindVertexArray(0);

    whiteTex = makeTexture(Image::filled(1, 1, Color::white()), {TextureFilter::Nearest, TextureWrap::Repeat, false});
    cloudTex = makeTexture(makeCloudNoiseImage(256), {});
    discTex = makeTexture(makeSoftDiscImage(64), {TextureFilter::Linear, TextureWrap::Clamp, true});

    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        if (error) *error = "OpenGL error " + std::to_string(err) + " while setting up the renderer";
        return false;
    }
    return true;
}

GLuint GlRenderer::Impl::makeTexture(const Image& img, const TextureOptions& o) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    bool mips = o.mipmaps && img.width > 1 && img.height > 1;
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    GLint mag = o.filter == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR;
    GLint min = mips ? (o.filter == TextureFilter::Nearest ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR) : mag;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    GLint wrap = o.wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return t;
}

GlRenderer::Impl::GpuMesh* GlRenderer::Impl::meshFor(const Mesh* mesh) {
    auto [it, inserted] = meshes.try_emplace(mesh->id());
    GpuMesh& g = it->second;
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
    g.radius = b.size().length() * 0.5f;
    g.batchable = d.vertexCount() <= kBatchMaxVertices;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        meshAttributes();
    } else {
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.vertices.size() * sizeof(GpuVertex)), g.vertices.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(g.indices.size() * sizeof(uint32_t)), g.indices.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
    if (!g.batchable) {
        // Large meshes draw from their buffers only.
        g.vertices.clear();
        g.vertices.shrink_to_fit();
        g.indices.clear();
        g.indices.shrink_to_fit();
    }
    return &g;
}

GLuint GlRenderer::Impl::textureFor(const Texture* texture) {
    if (!texture || texture->image().empty()) return whiteTex;
    if (texture->width() > maxTextureSize || texture->height() > maxTextureSize) {
        if (oversized.insert(texture->id()).second)
            log::error("renderer: texture '{}' is {}x{}, past this GPU's limit of {}; drawn without it", texture->name(),
                       texture->width(), texture->height(), maxTextureSize);
        return whiteTex;
    }
    auto [it, inserted] = textures.try_emplace(texture->id());
    GpuTexture& g = it->second;
    if (!inserted && g.revision == texture->revision()) return g.tex;
    if (g.tex) glDeleteTextures(1, &g.tex);
    g.owner = texture->weak_from_this();
    g.revision = texture->revision();
    g.tex = makeTexture(texture->image(), texture->options());
    return g.tex;
}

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

// ---------------------------------------------------------------------------------------
// 4. Scene pass

namespace {

// Batch and sort key: texture name, then flags.
uint64_t stateKey(GLuint tex, const Material& m) {
    return (uint64_t(tex) << 8) | (m.unlit ? 1u : 0u) | (m.doubleSided ? 2u : 0u) | (m.fog ? 4u : 0u);
}

}  // namespace

void GlRenderer::Impl::setCameraUniforms(MeshProgram& p, const Mat4& vp, const Camera& cam, const Environment& env) {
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

void GlRenderer::Impl::renderCamera(const Frame& frame, const Camera& cam) {
    const Environment& env = frame.environment;
    int vx = int(std::lround(cam.viewport.x * float(width)));
    int vw = std::max(1, int(std::lround(cam.viewport.width * float(width))));
    int vh = std::max(1, int(std::lround(cam.viewport.height * float(height))));
    int vy = height - int(std::lround(cam.viewport.y * float(height))) - vh;
    Mat4 view = cam.view();
    Mat4 vp = cam.projection(float(vw) / float(vh)) * view;
    // The sky goes to its own small target first: switching targets makes the software
    // renderer flush, which is cheapest before this camera's clear and scene.
    if (cam.clear == ClearMode::Sky) shadeSky(cam, vp, env, vw, vh);
    glViewport(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
    glDepthMask(GL_TRUE);
    if (cam.clear == ClearMode::Color) {
        glClearColor(cam.clearColor.r, cam.clearColor.g, cam.clearColor.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam.clear == ClearMode::Sky) {
        glClearColor(env.skyHorizon.r, env.skyHorizon.g, env.skyHorizon.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    Plane planes[6];
    frustumPlanes(vp, planes);
    float fogRange = std::max(env.fogEnd - env.fogStart, 1e-3f);
    // A sphere of radius r at view depth z covers about r * this / z pixels (radius).
    float pixelsPerMetreAtUnitDepth = float(vh) * 0.5f / std::tan(std::clamp(cam.fovY, 1.0f, 179.0f) * kDegToRad * 0.5f);

    // Sort what this camera sees into batched, single and transparent lists.
    batched.clear();
    singles.clear();
    transparent.clear();
    for (const DrawItem& item : frame.items) {
        if (!item.mesh || !item.material || !(item.layer & cam.layerMask)) continue;
        GpuMesh* g = meshFor(item.mesh);
        if (g->indexCount == 0) continue;
        Vec3 c = item.model.transformPoint(g->centre);
        float radius = g->radius * maxScale(item.model);
        if (!sphereVisible(planes, c, radius)) continue;
        const Material& m = *item.material;
        // Wholly inside the fog: it would show nothing but the fog colour.
        if (env.fog && m.fog && distance(c, cam.position) - radius > env.fogEnd) continue;
        float depth = view.transformPoint(c).z;
        // Smaller than a pixel on screen: a speck not worth its vertices.
        if (!cam.orthographic && depth > radius && radius * pixelsPerMetreAtUnitDepth < depth * 0.5f) continue;
        ++stats.itemsDrawn;
        GLuint tex = m.texture && !m.texture->image().empty() ? textureFor(m.texture.get()) : 0;
        Visible v{&item, g, stateKey(tex, m), depth};
        if (m.transparent) {
            transparent.push_back(v);
        } else if (g->batchable) {
            batched.push_back(v);
        } else {
            singles.push_back(v);
        }
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);

    setCameraUniforms(meshPlain, vp, cam, env);
    setCameraUniforms(meshTextured, vp, cam, env);
    const float identity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    bool cullOn = true;
    GLuint boundProgram = 0;
    auto useMaterialState = [&](uint64_t key, const Material& m) -> MeshProgram& {
        GLuint tex = GLuint(key >> 8);
        MeshProgram& p = tex ? meshTextured : meshPlain;
        if (p.id != boundProgram) {
            glUseProgram(p.id);
            boundProgram = p.id;
        }
        if (tex) glBindTexture(GL_TEXTURE_2D, tex);
        bool wantCull = !m.doubleSided;
        if (wantCull != cullOn) {
            wantCull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
            cullOn = wantCull;
        }
        glUniform1f(p.unlit, m.unlit ? 1.0f : 0.0f);
        glUniform3f(p.fog, env.fogStart, 1.0f / fogRange, (env.fog && m.fog) ? 1.0f : 0.0f);
        return p;
    };

    // Batched opaque meshes: transformed here into one stream, drawn per state.
    // Within one state, near to far: the depth test then rejects hidden pixels early.
    std::sort(batched.begin(), batched.end(), [](const Visible& a, const Visible& b) {
        return a.key != b.key ? a.key < b.key : a.depth < b.depth;
    });
    batchVertices.clear();
    batchIndices.clear();
    struct Range {
        uint64_t key;
        const Material* material;
        size_t first, count;
    };
    std::vector<Range> ranges;
    Vec3 viewDir = cam.rotation.normalized() * Vec3::forward();
    for (const Visible& v : batched) {
        const Material& m = *v.item->material;
        if (ranges.empty() || ranges.back().key != v.key) ranges.push_back({v.key, &m, batchIndices.size(), 0});
        const Mat4& M = v.item->model;
        Mat4 inv = M.inverse();
        float N[9];
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) N[c * 3 + r] = inv.at(c, r);  // inverse transpose, upper 3x3
        bool mirrored = M.at(0, 0) * (M.at(1, 1) * M.at(2, 2) - M.at(1, 2) * M.at(2, 1)) -
                            M.at(0, 1) * (M.at(1, 0) * M.at(2, 2) - M.at(1, 2) * M.at(2, 0)) +
                            M.at(0, 2) * (M.at(1, 0) * M.at(2, 1) - M.at(1, 1) * M.at(2, 0)) <
                        0;
        // Faces turned away from the camera are dropped here, in the mesh's own space, so the
        // software rasteriser never sees them (half of every closed mesh).
        bool cull = !m.doubleSided;
        Vec3 eye = inv.transformPoint(cam.position), look = inv.transformVector(viewDir);
        Color tint = m.color;
        Vec2 s = m.textureScale, o = m.textureOffset;
        const std::vector<GpuVertex>& src = v.mesh->vertices;
        remap.assign(src.size(), UINT32_MAX);
        const std::vector<uint32_t>& idx = v.mesh->indices;
        size_t before = batchIndices.size();
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            if (cull) {
                const GpuVertex& a = src[idx[t]];
                Vec3 n{a.n[0], a.n[1], a.n[2]};
                Vec3 toEye = cam.orthographic ? -look : Vec3{eye.x - a.p[0], eye.y - a.p[1], eye.z - a.p[2]};
                if (dot(n, toEye) <= 0) continue;
            }
            uint32_t out[3];
            for (int k = 0; k < 3; ++k) {
                uint32_t i = idx[t + size_t(k)];
                if (remap[i] == UINT32_MAX) {
                    remap[i] = uint32_t(batchVertices.size());
                    const GpuVertex& sv = src[i];
                    GpuVertex d;
                    float x = sv.p[0], y = sv.p[1], z = sv.p[2];
                    d.p[0] = M.m[0] * x + M.m[4] * y + M.m[8] * z + M.m[12];
                    d.p[1] = M.m[1] * x + M.m[5] * y + M.m[9] * z + M.m[13];
                    d.p[2] = M.m[2] * x + M.m[6] * y + M.m[10] * z + M.m[14];
                    float nx = sv.n[0], ny = sv.n[1], nz = sv.n[2];
                    d.n[0] = N[0] * nx + N[3] * ny + N[6] * nz;
                    d.n[1] = N[1] * nx + N[4] * ny + N[7] * nz;
                    d.n[2] = N[2] * nx + N[5] * ny + N[8] * nz;
                    d.uv[0] = sv.uv[0] * s.x + o.x;
                    d.uv[1] = sv.uv[1] * s.y + o.y;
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
        ranges.back().count += batchIndices.size() - before;
    }
    if (!ranges.empty()) {
        StreamBuffer& sb = batchRing[batchSlot];
        batchSlot = (batchSlot + 1) % kStreamRing;
        glBindVertexArray(sb.vao);
        uploadStream(GL_ARRAY_BUFFER, sb.vbo, sb.vboCapacity, batchVertices.data(),
                     batchVertices.size() * sizeof(GpuVertex));
        uploadStream(GL_ELEMENT_ARRAY_BUFFER, sb.ibo, sb.iboCapacity, batchIndices.data(),
                     batchIndices.size() * sizeof(uint32_t));
        const float identity4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (const Range& r : ranges) {
            MeshProgram& p = useMaterialState(r.key, *r.material);
            glUniformMatrix4fv(p.model, 1, GL_FALSE, identity4);
            glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, identity3);
            glUniform4f(p.color, 1, 1, 1, 1);
            glUniform4f(p.uvST, 1, 1, 0, 0);
            glDrawElements(GL_TRIANGLES, GLsizei(r.count), GL_UNSIGNED_INT, (void*)(r.first * sizeof(uint32_t)));
            ++stats.drawCalls;
            stats.triangles += int(r.count / 3);
        }
    }

    // Large opaque meshes, one call each, grouped by state and mesh.
    std::sort(singles.begin(), singles.end(), [](const Visible& a, const Visible& b) {
        return a.key != b.key ? a.key < b.key : a.depth < b.depth;
    });
    auto drawSingle = [&](const Visible& v) {
        const Material& m = *v.item->material;
        MeshProgram& p = useMaterialState(v.key, m);
        float N[9];
        normalMatrix(v.item->model, N);
        glUniformMatrix4fv(p.model, 1, GL_FALSE, v.item->model.m);
        glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, N);
        const Mat4& M = v.item->model;
        bool mirrored = M.at(0, 0) * (M.at(1, 1) * M.at(2, 2) - M.at(1, 2) * M.at(2, 1)) -
                            M.at(0, 1) * (M.at(1, 0) * M.at(2, 2) - M.at(1, 2) * M.at(2, 0)) +
                            M.at(0, 2) * (M.at(1, 0) * M.at(2, 1) - M.at(1, 1) * M.at(2, 0)) <
                        0;
        if (mirrored) glFrontFace(GL_CCW);
        glUniform4f(p.color, m.color.r, m.color.g, m.color.b, m.color.a);
        glUniform4f(p.uvST, m.textureScale.x, m.textureScale.y, m.textureOffset.x, m.textureOffset.y);
        glBindVertexArray(v.mesh->vao);
        glDrawElements(GL_TRIANGLES, v.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
        if (mirrored) glFrontFace(GL_CW);
        ++stats.drawCalls;
        stats.triangles += int(v.mesh->indexCount / 3);
    };
    for (const Visible& v : singles) drawSingle(v);
    // Hand the opaque work to the rasteriser threads now, so they draw it while this thread
    // prepares the rest of the frame (the software renderer otherwise starts at the swap).
    glFlush();

    if (cam.clear == ClearMode::Sky) drawSky();

    // Transparent meshes, far to near, without depth writes.
    if (!transparent.empty()) {
        std::sort(transparent.begin(), transparent.end(),
                  [](const Visible& a, const Visible& b) { return a.depth > b.depth; });
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        boundProgram = 0;
        for (const Visible& v : transparent) drawSingle(v);
        glDepthMask(GL_TRUE);
    }
    if (!cullOn) glEnable(GL_CULL_FACE);

    drawParticles(frame, cam, vp);
    glBindVertexArray(0);
}

void GlRenderer::Impl::shadeSky(const Camera& cam, const Mat4& vp, const Environment& env, int vw, int vh) {
    int w = std::max(1, (vw + 3) / 4), h = std::max(1, (vh + 3) / 4);
    if (!skyFbo || w != skyW || h != skyH) {
        if (!skyFbo) glGenFramebuffers(1, &skyFbo);
        if (skyTex) glDeleteTextures(1, &skyTex);
        glGenTextures(1, &skyTex);
        glBindTexture(GL_TEXTURE_2D, skyTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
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
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);

    glUseProgram(skyProgram);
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
    bool panorama = sky && sky->texture && !sky->texture->image().empty();
    glUniform1i(loc("uSkyMode"), panorama ? 1 : 0);
    glUniform1i(loc("uSkyTex"), 0);
    glUniform1i(loc("uCloudTex"), 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, panorama ? textureFor(sky->texture.get()) : whiteTex);
    if (panorama) {
        glUniform4f(loc("uSkyTint"), sky->color.r, sky->color.g, sky->color.b, sky->color.a);
        glUniform4f(loc("uSkyST"), sky->textureScale.x, sky->textureScale.y, sky->textureOffset.x, sky->textureOffset.y);
    }
    const CloudLayer& cl = env.clouds;
    glUniform4f(loc("uCloud"), cl.enabled ? 1.0f : 0.0f, cl.height - cam.position.y, cl.scale, clamp01(cl.coverage));
    glUniform2f(loc("uCamXZ"), cam.position.x, cam.position.z);
    // The drift wraps with the texture so long sessions keep their precision.
    float ox = std::fmod(-cl.wind.x * env.time * cl.scale, 1.0f), oz = std::fmod(-cl.wind.y * env.time * cl.scale, 1.0f);
    glUniform2f(loc("uCloudOffset"), ox, oz);
    uniformColor3(loc("uCloudColor"), cl.color);
    uniformColor3(loc("uCloudShade"), cl.shade);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, cloudTex);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
}

void GlRenderer::Impl::drawSky() {
    glUseProgram(skyBlitProgram);
    glUniform1i(glGetUniformLocation(skyBlitProgram, "uSky"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, skyTex);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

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
            if (b.shape == ParticleShape::Streak && p.stretch.lengthSquared() > 1e-8f) {
                Vec3 axis = p.stretch * 0.5f;
                Vec3 side = cross(p.stretch, cam.position - p.position).normalized() * h;
                corners[0] = p.position - axis - side;
                corners[1] = p.position + axis - side;
                corners[2] = p.position + axis + side;
                corners[3] = p.position - axis + side;
            } else {
                float a = p.rotationDeg * kDegToRad, c = std::cos(a), s = std::sin(a);
                Vec3 rr = (right * c + up * s) * h, uu = (up * c - right * s) * h;
                corners[0] = p.position - rr - uu;
                corners[1] = p.position - rr + uu;
                corners[2] = p.position + rr + uu;
                corners[3] = p.position + rr - uu;
            }
            static constexpr float kUv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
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
        if (r.count) ranges.push_back(r);
    }
    if (ranges.empty()) return;
    const Environment& env = frame.environment;
    glUseProgram(particleProgram);
    glUniformMatrix4fv(glGetUniformLocation(particleProgram, "uViewProj"), 1, GL_FALSE, vp.m);
    glUniform3f(glGetUniformLocation(particleProgram, "uCamPos"), cam.position.x, cam.position.y, cam.position.z);
    glUniform3f(glGetUniformLocation(particleProgram, "uFog"), env.fogStart,
                1.0f / std::max(env.fogEnd - env.fogStart, 1e-3f), env.fog ? 1.0f : 0.0f);
    uniformColor3(glGetUniformLocation(particleProgram, "uFogColor"), env.fogColor);
    glUniform1i(glGetUniformLocation(particleProgram, "uTex"), 0);
    StreamBuffer& sb = particleRing[particleSlot];
    particleSlot = (particleSlot + 1) % kStreamRing;
    glBindVertexArray(sb.vao);
    uploadStream(GL_ARRAY_BUFFER, sb.vbo, sb.vboCapacity, particleVertices.data(),
                 particleVertices.size() * sizeof(ParticleVertex));
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    for (const Range& r : ranges) {
        if (r.batch->additive) {
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        } else {
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        }
        glBindTexture(GL_TEXTURE_2D, r.batch->shape == ParticleShape::Square ? whiteTex : discTex);
        glDrawArrays(GL_TRIANGLES, GLint(r.first), GLsizei(r.count));
        ++stats.drawCalls;
    }
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// ---------------------------------------------------------------------------------------
// 5. UI pass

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

// ---------------------------------------------------------------------------------------
// GlRenderer

std::unique_ptr<GlRenderer> GlRenderer::create(std::string* error) {
    auto impl = std::make_unique<Impl>();
    if (!impl->init(error)) return nullptr;
    return std::unique_ptr<GlRenderer>(new GlRenderer(std::move(impl)));
}

GlRenderer::GlRenderer(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}
GlRenderer::~GlRenderer() = default;

void GlRenderer::setTargetSize(int width, int height) {
    mImpl->width = std::max(width, 1);
    mImpl->height = std::max(height, 1);
}

int GlRenderer::width() const { return mImpl->width; }
int GlRenderer::height() const { return mImpl->height; }
const RenderStats& GlRenderer::stats() const { return mImpl->stats; }

void GlRenderer::render(const Frame& frame) {
    Impl& s = *mImpl;
    s.stats = RenderStats{};
    s.stats.cameras = int(frame.cameras.size());
    s.stats.items = int(frame.items.size());
    for (const DrawItem& item : frame.items)
        if (!item.mesh || !item.material) ++s.stats.rejected;
    if (s.stats.rejected && !s.warnedRejected) {
        log::warn("renderer: {} draw items without mesh or material were skipped", s.stats.rejected);
        s.warnedRejected = true;
    }
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, s.width, s.height);
    if (frame.cameras.empty()) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (const Camera& cam : frame.cameras) s.renderCamera(frame, cam);
    glDisable(GL_SCISSOR_TEST);
    s.renderUi(frame);
    if (++s.frameCount % 120 == 0) s.collectGarbage();
}

std::optional<Image> GlRenderer::readPixels() {
    Impl& s = *mImpl;
    Image img = Image::filled(s.width, s.height, Color::black());
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    std::vector<uint8_t> raw(img.pixels.size());
    glReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (glGetError() != GL_NO_ERROR) return std::nullopt;
    size_t row = size_t(s.width) * 4;
    for (int y = 0; y < s.height; ++y)
        std::memcpy(&img.pixels[size_t(y) * row], &raw[size_t(s.height - 1 - y) * row], row);
    for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
    return img;
}

}  // namespace engine::platform::detail
