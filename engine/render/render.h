// The rendering interface: images and textures, materials, the per-frame description of what
// to draw, the abstract Renderer, and text layout.
//
// Sections: 1. Images  2. Textures  3. Materials  4. Cameras and projection
//           5. Environment (sky, sun, fog, clouds)  6. Frame description  7. Renderer
//           8. Text
//
// The scene layer (mesh renderers, cameras, lights, UI widgets) fills a Frame each frame and
// hands it to a Renderer. Nothing here knows about windows or graphics APIs: the desktop
// back-end lives in engine/platform/sdl, and NullRenderer / NullTextShaper serve headless runs.
// Everything is main-thread only.
#pragma once

#include <engine/math/math.h>
#include <engine/render/mesh.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::render {

// ---------------------------------------------------------------------------------------
// 1. Images: RGBA8 pixels in memory, rows from the top. Texture coordinate v = 0 is the top row.

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height * 4 bytes, straight (not premultiplied) alpha

    static Image filled(int width, int height, Color color);
    bool empty() const { return width <= 0 || height <= 0; }
    // Out-of-range coordinates read as transparent black and write nothing.
    Color pixel(int x, int y) const;
    void setPixel(int x, int y, Color color);
};

// Decodes PNG (and the other formats stb_image reads). On failure returns nullopt and, when
// `error` is given, says why; nothing is logged.
std::optional<Image> decodeImage(const uint8_t* data, size_t size, std::string* error = nullptr);
// Reads an image file; failures are logged with the path and returned as nullopt.
std::optional<Image> loadImage(const std::string& path);
// The next mipmap level: half the size in each direction (at least 1), each pixel the mean
// of the 2x2 (at odd edges, 2x1 or 1x1) block under it. Software renderers would otherwise
// compile a shader the first time they make mipmaps.
Image halveImage(const Image& image);
// Fast: light compression (screenshots: several times quicker, somewhat bigger files).
enum class PngSpeed { Small, Fast };
// Writes a PNG; false (and a logged error) when the image is empty or the file cannot be written.
bool writePng(const std::string& path, const Image& image, PngSpeed speed = PngSpeed::Small);

// Procedural images. All tile seamlessly in both directions.
// Checkerboard of `cells` x `cells` squares.
Image makeCheckerImage(int size, int cells, Color a, Color b);
// `stripes` diagonal stripes alternating a and b (kerbs, hazard paint).
Image makeStripesImage(int size, int stripes, Color a, Color b);
// Chevrons pointing toward +u (to the right of the image) on a background; scrolling the
// texture offset along u moves them the way they point when the offset decreases.
Image makeArrowsImage(int width, int height, int arrows, Color arrow, Color background);
// Asphalt with speckle, edge lines and dashed lane marks running along v; `lanes` lanes.
Image makeAsphaltImage(int size, int lanes, Color asphalt, Color lines, uint32_t seed = 1);
// Soft cloud noise: white, coverage in the alpha channel (the back-end's cloud layer uses it).
Image makeCloudNoiseImage(int size, uint32_t seed = 7);
// White disc fading to transparent at the edge (particles, blob shadows). Hardness 0 fades
// from the centre; toward 1 the disc stays opaque further out and fades only near the edge.
Image makeSoftDiscImage(int size, float hardness = 0);
// Anti-aliased white ring, `thickness` as a fraction of the radius (radial gauges).
Image makeRingImage(int size, float thickness);

// ---------------------------------------------------------------------------------------
// 2. Textures: an image shared by materials and uploaded by the back-end on first use.
// Always held by shared_ptr; the back-end drops its GPU copy when the last one goes.

enum class TextureFilter { Linear, Nearest };
enum class TextureWrap { Repeat, Clamp };
struct TextureOptions {
    TextureFilter filter = TextureFilter::Linear;
    TextureWrap wrap = TextureWrap::Repeat;
    bool mipmaps = true;
};

class Texture : public std::enable_shared_from_this<Texture> {
    struct Key {};

  public:
    static std::shared_ptr<Texture> create(Image image, TextureOptions options = {}, std::string name = {});
    Texture(Key, Image image, TextureOptions options, std::string name);

    // The pixels; read again from the texture's source first if they were released.
    const Image& image() const;
    int width() const { return mImage.width; }
    int height() const { return mImage.height; }
    bool empty() const { return mImage.empty(); } // no pixels at all (released ones still count)
    const TextureOptions& options() const { return mOptions; }
    const std::string& name() const { return mName; }
    uint64_t id() const { return mId; }             // unique for the process, never reused
    uint32_t revision() const { return mRevision; } // bumped by setImage
    // Replaces the pixels; every material using this texture shows the new image (and the
    // texture no longer has a source to read them again from).
    void setImage(Image image);

    // Where the pixels can be had again (a file, a generator). A texture with a source lets
    // the back-end release the CPU copy once it holds its own.
    using Source = std::function<std::optional<Image>()>;
    void setSource(Source source) { mSource = std::move(source); }
    // Frees the CPU copy when a source can give it back (same size); the texture is
    // otherwise unchanged. Called by back-ends after uploading.
    void releasePixels() const;
    bool pixelsReleased() const { return mReleased; }

  private:
    mutable Image mImage;
    Source mSource;
    mutable bool mReleased = false;
    TextureOptions mOptions;
    std::string mName;
    uint64_t mId = 0;
    uint32_t mRevision = 1;
};

// ---------------------------------------------------------------------------------------
// 3. Materials: small values. A material held by shared_ptr is shared by every renderer that
// points at it (changing its texture changes them all, as a day/night swap does); a
// MaterialSlot gives a renderer its own copy on demand (as scrolling signs need).

struct Material {
    std::string name;
    Color color = Color::white();     // multiplies vertex colours and the texture
    std::shared_ptr<Texture> texture; // main texture; null draws colours alone
    Vec2 textureOffset{0, 0};         // added after scaling: uv' = uv * scale + offset
    Vec2 textureScale{1, 1};          // tiling
    bool unlit = false;               // ignores sun and ambient light (still fogged)
    bool transparent = false;         // alpha-blended after opaque items, back to front
    bool doubleSided = false;         // no back-face culling
    bool fog = true;                  // takes the environment's distance fog
};

// What a mesh renderer holds: a shared material and, once asked for, its own instance.
class MaterialSlot {
  public:
    MaterialSlot() = default;
    explicit MaterialSlot(std::shared_ptr<Material> shared) : mShared(std::move(shared)) {}

    // The shared material; editing it affects every slot that has no instance of its own.
    const std::shared_ptr<Material>& shared() const { return mShared; }
    // Points the slot at another shared material and drops its own instance.
    void setShared(std::shared_ptr<Material> material);
    // The slot's own material: the first call copies the shared material (or a default one);
    // later edits touch this slot only. The reference stays valid until setShared or the
    // slot is destroyed.
    Material& instance();
    bool hasInstance() const { return mInstance != nullptr; }
    // What is drawn: the instance when there is one, else the shared material (may be null).
    const Material* current() const { return mInstance ? mInstance.get() : mShared.get(); }

  private:
    std::shared_ptr<Material> mShared;
    std::unique_ptr<Material> mInstance;
};

// ---------------------------------------------------------------------------------------
// 4. Cameras and projection

// A part of the render target, as fractions of its width and height, origin top-left.
struct Viewport {
    float x = 0, y = 0, width = 1, height = 1;
};

enum class ClearMode {
    Sky,       // the environment's sky (and cloud layer) behind everything
    Color,     // a solid colour
    DepthOnly, // keep what earlier cameras drew (overlays such as a showroom turntable)
};

struct Camera {
    Vec3 position;
    Quat rotation;   // looks along rotation * +z, up is rotation * +y
    float fovY = 60; // vertical field of view in degrees (perspective)
    // The narrowest window shape (width / height) that still sees the whole width fovY gives
    // at that shape: a narrower window (4:3, a phone held upright) widens the vertical field
    // instead of cropping the sides, up to kMaxFitFovY. 0: fovY at every shape.
    float fitAspect = 16.0f / 9;
    static constexpr float kMaxFitFovY = 100;
    float nearZ = 0.3f; // metres; typical 0.1..1
    float farZ = 2000;  // metres; clouds and fog sit well inside this
    bool orthographic = false;
    float orthoHalfHeight = 5; // metres from the centre to the top edge (orthographic)
    Viewport viewport;
    ClearMode clear = ClearMode::Sky;
    Color clearColor = Color::black();
    uint32_t layerMask = ~0u; // draws the items whose layer bit is set here

    Mat4 view() const;
    // Projection into OpenGL clip space for a viewport of the given width / height.
    Mat4 projection(float aspect) const;
    // Camera placed at `eye`, looking at `target`.
    static Camera lookAt(Vec3 eye, Vec3 target, float fovY = 60);
};

// Pixel position of a world point in a target of width x height pixels (origin top-left, y
// down; the viewport is honoured); z holds the distance along the view direction. Nullopt
// when the point is behind the camera (or on its plane).
std::optional<Vec3> worldToScreen(const Camera& camera, Vec3 world, float width, float height);

struct Ray {
    Vec3 origin;
    Vec3 direction; // unit length
};
// The ray from the camera through a pixel (for taps on 3D objects).
Ray screenToRay(const Camera& camera, Vec2 pixel, float width, float height);

// ---------------------------------------------------------------------------------------
// 5. Environment: the sky, the light and the air for one frame.

struct CloudLayer {
    bool enabled = true;
    float height = -120;                // world y of the layer, far below the tracks
    Color color = Color::hex(0xffffff); // lit tops
    Color shade = Color::hex(0xd3dfee); // shaded hollows
    float coverage = 0.55f;             // 0 clear .. 1 overcast
    float scale = 1.0f / 600;           // texture repeats per metre
    Vec2 wind{4, 1.5f};                 // drift in metres per second
    // The noise whose alpha shapes the clouds (tiling); null: the renderer's own, made on
    // first use (the same as makeCloudNoiseImage(256)).
    std::shared_ptr<const Texture> texture;
};

struct Environment {
    // Sky gradient, used when `skyMaterial` is null: straight up, at the horizon, far below.
    Color skyTop = Color::hex(0x1c6fe0);
    Color skyHorizon = Color::hex(0xbfe3ff);
    Color skyBelow = Color::hex(0x86aee6);
    // A level's own sky: its texture is an equirectangular panorama (u around, v = 0 straight
    // up), tinted by its colour and moved by its offset and scale. Null uses the gradient.
    // Must stay valid while the frame renders.
    const Material* skyMaterial = nullptr;
    // Unit vector from the scene toward the sun.
    Vec3 sunDirection = Vec3{0.35f, 0.8f, -0.45f}.normalized();
    Color sunColor = Color(0.9f, 0.86f, 0.78f);
    bool sunDisc = true;                              // draw the sun's disc and glow in the sky
    Color ambientSky = Color(0.58f, 0.63f, 0.72f);    // light on faces turned up
    Color ambientGround = Color(0.40f, 0.40f, 0.44f); // light on faces turned down
    bool fog = true;
    Color fogColor = Color::hex(0xc7e4ff);
    float fogStart = 180; // metres from the camera
    float fogEnd = 1400;  // fully fogged from here on; renderers may skip what lies wholly beyond
    CloudLayer clouds;
    float time = 0; // seconds; drifts the cloud layer
};

// ---------------------------------------------------------------------------------------
// 6. Frame description. Pointers inside a frame must stay valid until render() returns; the
// frame itself may be reused from frame to frame.

struct DrawItem {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    Mat4 model;
    uint32_t layer = 1; // one bit; cameras draw items whose bit is in their layerMask
};

enum class ParticleShape {
    SoftDisc, // round, fading edge (smoke, sparks, explosions)
    Square,   // hard quad, rotated (confetti)
    Streak,   // thin quad along the particle's stretch vector (speed lines, rain)
};

struct Particle {
    Vec3 position;
    float size = 0.3f; // metres across
    Color color = Color::white();
    float rotationDeg = 0; // about the view axis (Square)
    Vec3 stretch;          // Streak: world-space length and direction
};

struct ParticleBatch {
    ParticleShape shape = ParticleShape::SoftDisc;
    bool additive = false; // glowing sparks add light; otherwise alpha blended
    std::vector<Particle> particles;
};

// UI rectangles are in window pixels, origin top-left, y down.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };
// Where the fill starts. Horizontal: Left or Right. Vertical: Bottom or Top. Radial360: the
// side of the rectangle the sweep starts from (Top is twelve o'clock).
enum class FillOrigin { Left, Right, Bottom, Top };

// One UI element: a coloured, optionally textured, optionally rounded and partly filled
// quad. Text is a quad showing the texture of a rasterised string (see makeTextItem).
// Items are drawn in list order, later ones on top.
struct UiItem {
    Rect rect;
    Color color = Color::white();     // multiplies the texture
    const Texture* texture = nullptr; // null draws the colour alone
    Rect uv{0, 0, 1, 1};              // part of the texture shown (0..1, v down)
    FillMethod fill = FillMethod::None;
    float fillAmount = 1; // 0..1 of the fill shown
    FillOrigin fillOrigin = FillOrigin::Left;
    bool fillClockwise = true; // Radial360 direction
    float cornerRadius = 0;    // pixels; rounded panels and buttons
    float softness = 0;        // pixels of feathered edge (0: crisp); soft shadows
    bool clip = false;         // draw only inside clipRect (scrolling lists)
    Rect clipRect;
};

struct Frame {
    std::vector<Camera> cameras; // drawn in order
    Environment environment;
    std::vector<DrawItem> items;
    std::vector<ParticleBatch> particles;
    std::vector<UiItem> ui; // drawn over everything, after the last camera
    // Empties the lists, keeping their storage; the environment stays as it is.
    void clear();
};

// ---------------------------------------------------------------------------------------
// 7. Renderer

struct RenderStats {
    int cameras = 0;
    int items = 0;      // draw items submitted
    int itemsDrawn = 0; // after layer masks and frustum culling
    int rejected = 0;   // items without mesh or material (skipped, logged once)
    int drawCalls = 0;
    int triangles = 0;
    int particles = 0;
    int uiItems = 0;
    int uiOpaqueCalls = 0;    // UI draw calls made without blending (opaque parts, same result)
    bool uiFromLayer = false; // the UI stayed the same and was laid over from its layer
    // Where the scene went: its size in pixels, and whether it was drawn off screen and
    // stretched over the target (a scale below 1) rather than straight into it.
    int sceneWidth = 0, sceneHeight = 0;
    bool sceneOffscreen = false;
};

class Renderer {
  public:
    virtual ~Renderer() = default;
    // Draws the frame into the current target; does not present it. Bad items (no mesh or no
    // material) are skipped and counted in stats().rejected. Items outside a camera's view,
    // wholly beyond the fog's end or smaller than about a pixel may be skipped too.
    virtual void render(const Frame& frame) = 0;
    // Target size in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Figures of the last render().
    virtual const RenderStats& stats() const = 0;
    // Draws the scene at this fraction (0.25..1) of the target's width and height, stretched
    // over the target; the UI stays at full resolution. Renderers without it ignore it.
    virtual void setSceneScale(float /*scale*/) {}
    virtual float sceneScale() const { return 1.0f; }
    // The image of the last render(), read back before presentation; nullopt when the
    // renderer draws nothing.
    virtual std::optional<Image> readPixels() = 0;
};

// Draws nothing; counts what it was given (headless runs and tests).
class NullRenderer final : public Renderer {
  public:
    explicit NullRenderer(int width = 1280, int height = 720) : mWidth(width), mHeight(height) {}
    void render(const Frame& frame) override;
    int width() const override { return mWidth; }
    int height() const override { return mHeight; }
    void setSize(int width, int height) { mWidth = width, mHeight = height; }
    const RenderStats& stats() const override { return mStats; }
    std::optional<Image> readPixels() override { return std::nullopt; }
    int framesRendered() const { return mFrames; }

  private:
    int mWidth, mHeight;
    int mFrames = 0;
    RenderStats mStats;
    bool mWarned = false;
};

// ---------------------------------------------------------------------------------------
// 8. Text

enum class FontWeight { Regular, Bold };
enum class TextAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };
// Writing systems the game's seven languages need. Auto picks by the string's characters:
// any Arabic letter makes it Arabic, any kana Japanese, other Han characters Chinese, else
// Latin. Set Japanese explicitly for kana-free Japanese text.
enum class Script { Auto, Latin, Arabic, Chinese, Japanese };

struct TextStyle {
    FontWeight weight = FontWeight::Regular;
    float pixelSize = 24;              // nominal font size in pixels (the em height)
    TextAlign align = TextAlign::Left; // of the lines within the text block
    float wrapWidth = 0; // pixels; lines break at spaces (or between CJK characters) to fit; 0 = no wrapping
    Script script = Script::Auto;
};

struct TextMetrics {
    float width = 0;  // of the widest line, pixels
    float height = 0; // of all lines
    int lines = 0;
    float lineHeight = 0;
    bool rightToLeft = false;      // the paragraph direction (Arabic)
    Script script = Script::Latin; // resolved
};

// A rasterised string: white glyphs with coverage in alpha (tint it with the UI item's
// colour), exactly metrics.width x metrics.height pixels. `texture` is null for empty text
// and from shapers that only measure.
struct RasterText {
    std::shared_ptr<Texture> texture;
    TextMetrics metrics;
};

// Lays out and rasterises text. Implementations cache: asking again for the same string and
// style is cheap and returns the same texture while it stays in the cache. A returned
// texture lives at least until the next endFrame() (longer while the caller holds it), so
// UI items may point at it for the frame being built.
class TextShaper {
  public:
    virtual ~TextShaper() = default;
    virtual TextMetrics measure(std::string_view utf8, const TextStyle& style) = 0;
    virtual RasterText rasterize(std::string_view utf8, const TextStyle& style) = 0;
    // Called once per frame after rendering (the platform window does it when presenting):
    // forgets strings that have not been asked for lately.
    virtual void endFrame() {}
};

// Estimates sizes without fonts, so UI layout works headless: Latin characters 0.55 em wide,
// CJK 1 em, Arabic 0.5 em, lines 1.25 em. Rasterises nothing.
class NullTextShaper final : public TextShaper {
  public:
    TextMetrics measure(std::string_view utf8, const TextStyle& style) override;
    RasterText rasterize(std::string_view utf8, const TextStyle& style) override;
};

// The script of a string, as Script::Auto resolves it.
Script detectScript(std::string_view utf8);
// Characters set one em wide that may break a line on either side (Chinese, Japanese, Korean
// and their punctuation).
bool isWideChar(char32_t c);
// Code points of UTF-8 text; malformed bytes become U+FFFD.
std::u32string decodeUtf8(std::string_view utf8);
std::string encodeUtf8(std::u32string_view text);
// Breaks text into lines of at most `maxWidth` by the width function (0 = only at '\n'):
// at spaces, or between CJK characters; a word wider than the line is split by characters.
// Returns the lines without their breaking spaces.
std::vector<std::u32string> breakLines(std::u32string_view text, float maxWidth,
                                       const std::function<float(std::u32string_view)>& width);

// A UI item showing `text` inside `box`, aligned horizontally by `align` and vertically by
// `valign`, on whole pixels (crisp glyphs). A text without texture gives an item with null
// texture and zero alpha colour.
UiItem makeTextItem(const RasterText& text, Rect box, TextAlign align, VerticalAlign valign, Color color);

} // namespace engine::render
