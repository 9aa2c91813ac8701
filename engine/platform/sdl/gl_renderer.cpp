// OpenGL 3.3 core renderer.
//
// Files: gl_shaders.cpp (GLSL sources), gl_caches.cpp (set-up, mesh and texture caches),
//        gl_scene_pass.cpp (culling, batching, opaque, sky and clouds, transparent,
//        particles), gl_ui_pass.cpp, and this one (the frame, read-back).
//
// Budget: Mesa's llvmpipe on two cores. There, draw calls, vertices and pixels all cost CPU
// time, and rasterisation only starts when work is flushed. So:
// - opaque meshes of up to kBatchMaxVertices vertices are transformed on the CPU into one
//   stream per frame and drawn in one call per texture and flag set; their faces turned away
//   from the camera are dropped on the way (half of every closed mesh); such a mesh gets
//   buffers of its own only if it is ever drawn alone (a transparent material);
// - items outside the view, wholly inside the fog or smaller than a pixel are skipped;
// - lighting and fog are per vertex and colours are flat per face (the meshes are
//   flat-shaded, so nothing is lost), leaving the fragment shaders a fetch and a mix;
// - the sky and the cloud layer far below are shaded at a quarter of the resolution into a
//   texture, which is stretched over the pixels the scene left uncovered (drawn last at the
//   far plane, so the depth test skips the covered ones);
// - the opaque pass is flushed before the rest of the frame is prepared, so the rasteriser
//   threads work while this thread builds the transparent, particle and UI geometry;
// - per-frame geometry goes through a ring of buffers that are rewritten, not reallocated;
// - a scaled-down scene goes to a target of exactly its size (cleared per tile) and is
//   stretched over the window in one plain pass; at full scale it goes straight there;
// - a UI that stays the same for a few frames and covers its bounds over and over (menus,
//   dialogs over a dimmed screen) is drawn once into a layer and laid over the scene in one
//   pass; large opaque parts of the UI are drawn without blending.
#include <engine/platform/sdl/detail/gl_state.h>

#include <engine/core/log.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine::platform::detail {

using namespace engine::render;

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

int GlRenderer::width() const {
    return mImpl->width;
}
int GlRenderer::height() const {
    return mImpl->height;
}
const RenderStats& GlRenderer::stats() const {
    return mImpl->stats;
}

void GlRenderer::setSceneScale(float scale) {
    mImpl->sceneScale = std::isfinite(scale) ? std::clamp(scale, 0.25f, 1.0f) : 1.0f;
}

float GlRenderer::sceneScale() const {
    return mImpl->sceneScale;
}

void GlRenderer::render(const Frame& frame) {
    Impl& s = *mImpl;
    s.stats = RenderStats{};
    s.stats.cameras = int(frame.cameras.size());
    s.stats.items = int(frame.items.size());
    for (const DrawItem& item : frame.items)
        if (!item.mesh || !item.material) ++s.stats.rejected;
    // Reported when the number changes, not every frame of the same fault.
    if (s.stats.rejected && s.stats.rejected != s.lastRejected)
        log::warn("renderer: {} draw items without mesh or material were skipped", s.stats.rejected);
    s.lastRejected = s.stats.rejected;
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, s.width, s.height);
    if (frame.cameras.empty()) {
        s.sceneW = s.width, s.sceneH = s.height;
        s.stats.sceneWidth = s.width, s.stats.sceneHeight = s.height;
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        s.beginScene();
        for (const Camera& cam : frame.cameras)
            s.renderCamera(frame, cam);
        glDisable(GL_SCISSOR_TEST);
        s.endScene();
    }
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
    for (size_t i = 3; i < img.pixels.size(); i += 4)
        img.pixels[i] = 255;
    return img;
}

} // namespace engine::platform::detail
