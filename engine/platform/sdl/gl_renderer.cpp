// OpenGL 3.3 core renderer.
//
// Sections: 1. Shaders  2. GL helpers  3. Mesh and texture caches  4. Scene pass
//           (culling, batching, opaque, sky and clouds, transparent, particles)
//           5. UI pass  6. Read-back
//
// Budget: Mesa's llvmpipe on two cores. Draw calls cost more than vertices there, so opaque
// meshes of up to kBatchMaxVertices vertices are transformed on the CPU into one stream per
// frame and drawn in a few calls, one per texture and flag set; larger meshes draw on their
// own. Lighting and fog are per vertex (the meshes are flat-shaded, so nothing is lost), which
// keeps the fragment shaders to a texture fetch and a mix. The sky is drawn after the opaque
// geometry at the far plane, so early depth testing skips the covered pixels; the cloud layer
// far below is part of the sky shader (a ray-plane hit into a noise texture), costing no
// extra pass.
#include <epoxy/gl.h>

#include <engine/platform/sdl/detail/gl_renderer.h>

#include <engine/core/log.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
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
out vec4 vColor;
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
in vec4 vColor;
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
out vec4 vColor;
out vec2 vLocal;
out vec4 vShape;
void main() {
    gl_Position = uProj * vec4(aPos, 0.0, 1.0);
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vShape = aShape;
}
)";

constexpr const char* kUiFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec4 vShape;   // half width, half height, corner radius, feather
uniform sampler2D uTex;
out vec4 oColor;
void main() {
    vec4 c = vColor * texture(uTex, vUv);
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
    GLuint skyProgram = 0, particleProgram = 0, uiProgram = 0;
    GLuint emptyVao = 0;
    GLuint batchVao = 0, batchVbo = 0, batchIbo = 0;
    GLuint particleVao = 0, particleVbo = 0;
    GLuint uiVao = 0, uiVbo = 0;
    GLuint whiteTex = 0, cloudTex = 0, discTex = 0;
    std::unordered_map<uint64_t, GpuMesh> meshes;
    std::unordered_map<uint64_t, GpuTexture> textures;
    uint64_t frameCount = 0;
    bool warnedRejected = false;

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
    void drawSky(const Camera& cam, const Mat4& vp, const Environment& env);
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
    GLuint vaos[] = {emptyVao, batchVao, particleVao, uiVao};
    glDeleteVertexArrays(4, vaos);
    GLuint bufs[] = {batchVbo, batchIbo, particleVbo, uiVbo};
    glDeleteBuffers(4, bufs);
    GLuint texs[] = {whiteTex, cloudTex, discTex};
    glDeleteTextures(3, texs);
    for (GLuint p : {meshPlain.id, meshTextured.id, skyProgram, particleProgram, uiProgram})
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
    particleProgram = linkProgram(kParticleVs, kParticleFs, error);
    uiProgram = linkProgram(kUiVs, kUiFs, error);
    if (!meshPlain.id || !meshTextured.id || !skyProgram || !particleProgram || !uiProgram) return false;
    meshPlain.locate();
    meshTextured.locate();

    glGenVertexArrays(1, &emptyVao);

    glGenVertexArrays(1, &batchVao);
    glGenBuffers(1, &batchVbo);
    glGenBuffers(1, &batchIbo);
    glBindVertexArray(batchVao);
    glBindBuffer(GL_ARRAY_BUFFER, batchVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batchIbo);
    meshAttributes();

    glGenVertexArrays(1, &particleVao);
    glGenBuffers(1, &particleVbo);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), (void*)offsetof(ParticleVertex, p));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), (void*)offsetof(ParticleVertex, uv));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ParticleVertex), (void*)offsetof(ParticleVertex, c));

    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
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
    glViewport(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
    glDepthMask(GL_TRUE);
    if (cam.clear == ClearMode::Color) {
        glClearColor(cam.clearColor.r, cam.clearColor.g, cam.clearColor.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    Mat4 view = cam.view();
    Mat4 vp = cam.projection(float(vw) / float(vh)) * view;
    Plane planes[6];
    frustumPlanes(vp, planes);
    float fogRange = std::max(env.fogEnd - env.fogStart, 1e-3f);

    // Sort what this camera sees into batched, single and transparent lists.
    batched.clear();
    singles.clear();
    transparent.clear();
    for (const DrawItem& item : frame.items) {
        if (!item.mesh || !item.material || !(item.layer & cam.layerMask)) continue;
        GpuMesh* g = meshFor(item.mesh);
        if (g->indexCount == 0) continue;
        Vec3 c = item.model.transformPoint(g->centre);
        if (!sphereVisible(planes, c, g->radius * maxScale(item.model))) continue;
        ++stats.itemsDrawn;
        const Material& m = *item.material;
        GLuint tex = m.texture && !m.texture->image().empty() ? textureFor(m.texture.get()) : 0;
        float depth = view.transformPoint(c).z;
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
    std::stable_sort(batched.begin(), batched.end(), [](const Visible& a, const Visible& b) { return a.key < b.key; });
    batchVertices.clear();
    batchIndices.clear();
    struct Range {
        uint64_t key;
        const Material* material;
        size_t first, count;
    };
    std::vector<Range> ranges;
    for (const Visible& v : batched) {
        const Material& m = *v.item->material;
        if (ranges.empty() || ranges.back().key != v.key) ranges.push_back({v.key, &m, batchIndices.size(), 0});
        const Mat4& M = v.item->model;
        float N[9];
        normalMatrix(M, N);
        Color tint = m.color;
        Vec2 s = m.textureScale, o = m.textureOffset;
        auto base = uint32_t(batchVertices.size());
        for (const GpuVertex& src : v.mesh->vertices) {
            GpuVertex d;
            float x = src.p[0], y = src.p[1], z = src.p[2];
            d.p[0] = M.m[0] * x + M.m[4] * y + M.m[8] * z + M.m[12];
            d.p[1] = M.m[1] * x + M.m[5] * y + M.m[9] * z + M.m[13];
            d.p[2] = M.m[2] * x + M.m[6] * y + M.m[10] * z + M.m[14];
            float nx = src.n[0], ny = src.n[1], nz = src.n[2];
            d.n[0] = N[0] * nx + N[3] * ny + N[6] * nz;
            d.n[1] = N[1] * nx + N[4] * ny + N[7] * nz;
            d.n[2] = N[2] * nx + N[5] * ny + N[8] * nz;
            d.uv[0] = src.uv[0] * s.x + o.x;
            d.uv[1] = src.uv[1] * s.y + o.y;
            d.c[0] = uint8_t(float(src.c[0]) * clamp01(tint.r) + 0.5f);
            d.c[1] = uint8_t(float(src.c[1]) * clamp01(tint.g) + 0.5f);
            d.c[2] = uint8_t(float(src.c[2]) * clamp01(tint.b) + 0.5f);
            d.c[3] = uint8_t(float(src.c[3]) * clamp01(tint.a) + 0.5f);
            batchVertices.push_back(d);
        }
        for (uint32_t i : v.mesh->indices) batchIndices.push_back(base + i);
        ranges.back().count += v.mesh->indices.size();
    }
    if (!ranges.empty()) {
        glBindVertexArray(batchVao);
        glBindBuffer(GL_ARRAY_BUFFER, batchVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(batchVertices.size() * sizeof(GpuVertex)), batchVertices.data(),
                     GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(batchIndices.size() * sizeof(uint32_t)), batchIndices.data(),
                     GL_STREAM_DRAW);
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
        return a.key != b.key ? a.key < b.key : a.mesh < b.mesh;
    });
    auto drawSingle = [&](const Visible& v) {
        const Material& m = *v.item->material;
        MeshProgram& p = useMaterialState(v.key, m);
        float N[9];
        normalMatrix(v.item->model, N);
        glUniformMatrix4fv(p.model, 1, GL_FALSE, v.item->model.m);
        glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, N);
        glUniform4f(p.color, m.color.r, m.color.g, m.color.b, m.color.a);
        glUniform4f(p.uvST, m.textureScale.x, m.textureScale.y, m.textureOffset.x, m.textureOffset.y);
        glBindVertexArray(v.mesh->vao);
        glDrawElements(GL_TRIANGLES, v.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
        stats.triangles += int(v.mesh->indexCount / 3);
    };
    for (const Visible& v : singles) drawSingle(v);

    if (cam.clear == ClearMode::Sky) drawSky(cam, vp, env);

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

void GlRenderer::Impl::drawSky(const Camera& cam, const Mat4& vp, const Environment& env) {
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
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(particleVertices.size() * sizeof(ParticleVertex)),
                 particleVertices.data(), GL_STREAM_DRAW);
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
    auto vertex = [&](Vec2 p) {
        UiVertex v;
        v.p[0] = p.x, v.p[1] = p.y;
        float u = r.width > 0 ? (p.x - r.x) / r.width : 0, w = r.height > 0 ? (p.y - r.y) / r.height : 0;
        v.uv[0] = it.uv.x + u * it.uv.width;
        v.uv[1] = it.uv.y + w * it.uv.height;
        std::memcpy(v.c, col, 4);
        v.local[0] = p.x - centre.x, v.local[1] = p.y - centre.y;
        v.shape[0] = sx, v.shape[1] = sy, v.shape[2] = radius, v.shape[3] = soft;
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
    Vec2 a{f.x, f.y}, b{f.x + f.width, f.y}, c{f.x + f.width, f.y + f.height}, d{f.x, f.y + f.height};
    vertex(a), vertex(b), vertex(c), vertex(a), vertex(c), vertex(d);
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
    glUseProgram(uiProgram);
    Mat4 proj = Mat4::orthographic(0, float(width), float(height), 0, -1, 1);
    glUniformMatrix4fv(glGetUniformLocation(uiProgram, "uProj"), 1, GL_FALSE, proj.m);
    glUniform1i(glGetUniformLocation(uiProgram, "uTex"), 0);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(uiVertices.size() * sizeof(UiVertex)), uiVertices.data(), GL_STREAM_DRAW);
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
