// The GL renderer's state, shared by its passes (gl_caches.cpp, gl_scene_pass.cpp,
// gl_ui_pass.cpp): vertex layouts, the per-frame stream buffers, the program handles, the
// mesh and texture caches and the scratch vectors kept between frames.
#pragma once

#include <engine/platform/sdl/detail/gl.h>

#include <engine/platform/sdl/detail/gl_renderer.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine::platform::detail {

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

struct SkyVertex {
    float p[2]; // normalised device coordinates
    uint8_t c[4];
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

void uploadStream(GLenum target, GLuint buffer, size_t& capacity, const void* data, size_t bytes);

// Takes the next buffer of a ring (`slot` of `slots` in use), binds it and uploads
// `vertices` and, when given, `indices` into it.
template <typename Vertex>
void fillNextStream(StreamBuffer* ring, int& slot, int slots, const std::vector<Vertex>& vertices,
                    const std::vector<uint32_t>* indices = nullptr) {
    StreamBuffer& sb = ring[slot];
    slot = (slot + 1) % slots;
    glBindVertexArray(sb.vao);
    uploadStream(GL_ARRAY_BUFFER, sb.vbo, sb.vboCapacity, vertices.data(), vertices.size() * sizeof(Vertex));
    if (indices)
        uploadStream(GL_ELEMENT_ARRAY_BUFFER, sb.ibo, sb.iboCapacity, indices->data(),
                     indices->size() * sizeof(uint32_t));
}

// Packs a colour as four bytes (0..255, clamped).
void packColor(uint8_t out[4], Color c);
inline void uniformColor3(GLint loc, Color c) {
    glUniform3f(loc, c.r, c.g, c.b);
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

// Sets up the attributes of GpuVertex on the bound vertex array.
void meshAttributes();

struct GlRenderer::Impl {
    struct GpuMesh {
        std::weak_ptr<const render::Mesh> owner;
        uint32_t revision = 0;
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        Vec3 centre;
        float radius = 0;
        bool batchable = false;
        std::vector<GpuVertex> vertices; // kept for CPU batching
        std::vector<uint32_t> indices;
    };
    struct GpuTexture {
        std::weak_ptr<const render::Texture> owner;
        uint32_t revision = 0;
        GLuint tex = 0;
        // The texels every sample of which is fully opaque (texture coordinates 0..1; empty
        // when there are none): UI drawn from there needs no blending.
        render::Rect opaque;
    };

    int width = 1280, height = 720;
    // The scene is drawn at sceneW x sceneH. At full scale that is straight into the window;
    // scaled down, into sceneFbo, made exactly that size (a camera that covers it clears it
    // whole, which the software renderer does per tile; a clear of part of a target is drawn
    // pixel by pixel), then stretched over the window by one pass before the UI.
    float sceneScale = 1;
    int sceneW = 1280, sceneH = 720;
    GLuint sceneTarget = 0; // the framebuffer the scene pass draws into (0: the window)
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    int sceneFboW = 0, sceneFboH = 0;
    int unscaledFrames = 0;
    GLuint upscaleProgram = 0; // linked on the first scaled frame: start-up does not pay for it
    render::RenderStats stats;
    MeshProgram meshPlain, meshTextured;
    GLuint skyProgram = 0, skyBlitProgram = 0, particleProgram = 0, uiProgram = 0, uiTexturedProgram = 0;
    // The same without the rounded-edge maths, for the inside of shapes and plain quads.
    GLuint uiPlainProgram = 0, uiPlainTexturedProgram = 0;
    GLuint skyGradientProgram = 0;
    GLuint skyFbo = 0, skyTex = 0;
    int skyW = 0, skyH = 0;
    GLuint emptyVao = 0;
    StreamBuffer batchRing[kStreamRing], particleRing[kStreamRing], uiRing[kStreamRing], skyRing[kStreamRing];
    // Slots in use: a software renderer reads vertices during the draw call itself, so one
    // buffer of each kind is enough there (the others would only hold memory).
    int streamSlots = kStreamRing;
    int batchSlot = 0, particleSlot = 0, uiSlot = 0, skySlot = 0;
    GLuint whiteTex = 0, cloudTex = 0, discTex = 0;
    std::unordered_map<uint64_t, GpuMesh> meshes;
    std::unordered_map<uint64_t, GpuTexture> textures;
    uint64_t frameCount = 0;
    int lastRejected = 0; // items skipped in the last frame (warned when it changes)
    GLint maxTextureSize = 4096;
    // On a software renderer every texel fetched costs CPU time: mipmapped textures sample
    // one level (bilinear) instead of blending two (trilinear); the difference is hard to see.
    bool softwareRaster = false;
    std::unordered_set<uint64_t> oversized; // textures reported as too large

    // Scratch, kept between frames to avoid allocations.
    struct Visible {
        const render::DrawItem* item;
        GpuMesh* mesh;
        uint64_t key;
        float depth;
    };
    std::vector<Visible> batched, singles, transparent;
    std::vector<GpuVertex> batchVertices;
    std::vector<uint32_t> batchIndices;
    std::vector<uint32_t> remap;
    std::vector<ParticleVertex> particleVertices;
    std::vector<UiVertex> uiVertices, uiBuilt;
    // This camera's sky cells: the gradient ones first (skyGradientIndices of them), then the
    // ones drawn from the quarter-resolution shading; skyShadeRect bounds those (0..1).
    std::vector<SkyVertex> skyVertices;
    std::vector<uint32_t> skyIndices;
    size_t skyGradientIndices = 0;
    std::vector<uint8_t> skyPlainCorner;
    render::Rect skyShadeRect;
    // One draw call of the UI: a texture, a clip and whether the edge maths is needed, with the
    // screen area it covers (for reordering) and the runs of built vertices it draws.
    struct UiRange {
        GLuint tex;
        bool clip, shaped, opaque; // opaque: drawn without blending (the same result)
        render::Rect clipRect, area;
        size_t first, count; // in uiVertices, once laid out
        size_t firstRun, lastRun;
    };
    struct UiRun {
        size_t first, count; // in uiBuilt
        size_t next;         // the range's next run, or SIZE_MAX
    };
    std::vector<UiRange> uiRanges;
    std::vector<UiRun> uiRuns;
    // What the UI drew last frame, to tell whether it stayed the same.
    struct UiKey {
        render::Rect rect, uv, clipRect;
        Color color;
        uint64_t texture;
        uint32_t revision;
        render::FillMethod fill;
        float fillAmount;
        render::FillOrigin fillOrigin;
        bool fillClockwise;
        float cornerRadius, softness;
        bool clip;
        bool operator==(const UiKey& o) const;
    };
    std::vector<UiKey> uiKeys, uiLastKeys;
    int uiLastW = 0, uiLastH = 0; // the window's size then
    int uiStaticFrames = 0;       // frames the UI has stayed the same
    int uiLayerIdleFrames = 0;    // frames drawn without the layer since it was last used
    // The UI drawn once (premultiplied by its coverage), laid over each frame while it stays.
    GLuint uiLayerFbo = 0, uiLayerTex = 0;
    int uiLayerW = 0, uiLayerH = 0;
    bool uiLayerValid = false;
    bool uiLayerBroken = false;  // no layer can be had here: drawn every frame
    GLuint compositeProgram = 0; // linked when first needed

    ~Impl();
    bool init(std::string* error);
    GLuint makeTexture(const render::Image& img, const render::TextureOptions& o);
    // Puts the mesh's vertices and indices in its buffers (made the first time).
    void uploadMesh(GpuMesh& g);
    GpuMesh* meshFor(const render::Mesh* mesh);
    GLuint textureFor(const render::Texture* texture);
    // The opaque part of a texture made by textureFor (see GpuTexture::opaque).
    render::Rect opaqueRegion(const render::Texture* texture) const;
    // The cloud layer's noise: the frame's, or the built-in one made on first use.
    GLuint cloudTexture(const render::Texture* given);
    void collectGarbage();

    void renderCamera(const render::Frame& frame, const render::Camera& cam);
    // Its steps, in order: the viewport cleared; what the camera sees sorted into batched,
    // single and transparent lists; the batched stream drawn; each single mesh drawn.
    void clearCamera(const render::Camera& cam, const render::Environment& env, int vx, int vy, int vw,
                     int vh);
    void sortVisible(const render::Frame& frame, const render::Camera& cam, const Mat4& view, const Mat4& vp,
                     int vh);
    // The mesh programs' state within one camera: what is bound, whether faces are culled.
    struct MeshState {
        const render::Environment* env;
        float fogRange;
        GLuint boundProgram = 0;
        bool cullOn = true;
    };
    MeshProgram& useMaterialState(MeshState& state, uint64_t key, const render::Material& m);
    void drawBatched(const render::Camera& cam, MeshState& state);
    void appendBatched(const Visible& v, const render::Camera& cam, Vec3 viewDir);
    void drawSingle(const Visible& v, MeshState& state);
    void setCameraUniforms(MeshProgram& p, const Mat4& vp, const render::Camera& cam,
                           const render::Environment& env);
    void shadeSky(const render::Camera& cam, const Mat4& vp, const render::Environment& env, int vw, int vh);
    void drawSky();
    void buildSkyCells(const render::Camera& cam, const Mat4& vp, const render::Environment& env);
    void drawParticles(const render::Frame& frame, const render::Camera& cam, const Mat4& vp);
    void renderUi(const render::Frame& frame);
    void drawUiItems(const render::Frame& frame);
    // Draws the UI into its layer when it changed, then lays the layer over the window
    // within `bounds`; false when there is no layer to be had (then draw it directly).
    bool layUiFromLayer(const render::Frame& frame, const render::Rect& bounds);
    void releaseUiLayer();
    // Binds where this frame's scene goes; after the cameras, stretches it over the window.
    void beginScene();
    void endScene();
    void releaseSceneTarget();
};

} // namespace engine::platform::detail
