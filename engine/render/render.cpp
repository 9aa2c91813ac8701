// Materials, cameras and projection helpers, the frame and the null renderer.
#include <engine/render/render.h>

#include <engine/core/log.h>

#include <cmath>

namespace engine::render {

// ---------------------------------------------------------------------------------------
// MaterialSlot

void MaterialSlot::setShared(std::shared_ptr<Material> material) {
    // The new material may be null; with the instance dropped as well, current() then returns null
    // until instance() makes one.
    mShared = std::move(material);
    mInstance.reset();
}

Material& MaterialSlot::instance() {
    if (!mInstance) {
        // The copy is a snapshot: later edits to the shared material don't reach it, though both
        // still point at the same texture object.
        mInstance = std::make_unique<Material>(mShared ? *mShared : Material{});
        if (!mInstance->name.empty()) mInstance->name += " (instance)";
    }
    return *mInstance;
}

// ---------------------------------------------------------------------------------------
// Camera

Mat4 Camera::view() const {
    // Inverse of the camera's rigid pose: transpose of the rotation, then the translation.
    Mat4 r = Mat4::rotation(rotation.normalized()).transposed();
    Mat4 t = Mat4::translation(-position);
    // The translation applies first, moving the eye to the origin before the axes are turned.
    return r * t;
}

Mat4 Camera::projection(float aspect) const {
    // Written as a negated test so that NaN also falls back to 1.
    if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 1;
    float n = nearZ > 0 ? nearZ : 0.1f;
    float f = farZ > n ? farZ : n + 1;
    if (orthographic) {
        float h = orthoHalfHeight > 0 ? orthoHalfHeight : 1;
        return Mat4::orthographic(-h * aspect, h * aspect, -h, h, n, f);
    }
    float fov = std::clamp(fovY, 1.0f, 179.0f);
    // A field of view already at or over the cap is left alone; the min below would otherwise
    // narrow it.
    if (fitAspect > 0 && aspect < fitAspect && fov < kMaxFitFovY) {
        // Holds the horizontal half-width tan(fov / 2) * aspect at its fitAspect value. With fovY
        // 60 and fitAspect 16:9, a 4:3 window gives 0.577 * 1.333 = 0.770, so about 75 degrees.
        const float halfTan = std::tan(fov * 0.5f * kDegToRad) * fitAspect / aspect;
        fov = std::min(2 * std::atan(halfTan) * kRadToDeg, kMaxFitFovY);
    }
    return Mat4::perspective(fov, aspect, n, f);
}

Camera Camera::lookAt(Vec3 eye, Vec3 target, float fovY) {
    Camera c;
    c.position = eye;
    c.rotation = Quat::lookRotation(target - eye);
    c.fovY = fovY;
    return c;
}

namespace {

struct PixelViewport {
    float x, y, w, h;
};

PixelViewport pixelViewport(const Camera& c, float width, float height) {
    // At least one pixel each way, so the callers' divisions by w and h stay finite.
    return {c.viewport.x * width, c.viewport.y * height, std::max(c.viewport.width * width, 1.0f),
            std::max(c.viewport.height * height, 1.0f)};
}

} // namespace

std::optional<Vec3> worldToScreen(const Camera& camera, Vec3 world, float width, float height) {
    PixelViewport vp = pixelViewport(camera, width, height);
    Vec3 v = camera.view().transformPoint(world);
    // Perspective divides by a w that shrinks to zero at the camera plane and mirrors points
    // behind it.
    if (!camera.orthographic && v.z <= 1e-6f) return std::nullopt;
    Vec4 clip = camera.projection(vp.w / vp.h) * Vec4{v.x, v.y, v.z, 1};
    if (std::fabs(clip.w) < 1e-12f) return std::nullopt;
    float nx = clip.x / clip.w, ny = clip.y / clip.w;
    // Maps -1..1 to pixels with y flipped: in a full 1280x720 viewport, nx = ny = 0.5 lands on
    // (960, 180).
    return Vec3{vp.x + (nx * 0.5f + 0.5f) * vp.w, vp.y + (0.5f - ny * 0.5f) * vp.h, v.z};
}

Ray screenToRay(const Camera& camera, Vec2 pixel, float width, float height) {
    PixelViewport vp = pixelViewport(camera, width, height);
    // Undoes worldToScreen's mapping: x = 960 of 1280 gives 0.5 again.
    float nx = (pixel.x - vp.x) / vp.w * 2 - 1;
    float ny = 1 - (pixel.y - vp.y) / vp.h * 2;
    Mat4 inv = (camera.projection(vp.w / vp.h) * camera.view()).inverse();
    auto unproject = [&](float z) {
        Vec4 p = inv * Vec4{nx, ny, z, 1};
        return Vec3{p.x, p.y, p.z} / p.w;
    };
    // Depths -1 and 1 are the near and far planes, so the ray starts on the near plane, not at the
    // camera's position.
    Vec3 a = unproject(-1), b = unproject(1);
    return {a, (b - a).normalized()};
}

// ---------------------------------------------------------------------------------------
// Frame and NullRenderer

void Frame::clear() {
    cameras.clear();
    items.clear();
    particles.clear();
    ui.clear();
}

void NullRenderer::render(const Frame& frame) {
    RenderStats s;
    s.cameras = int(frame.cameras.size());
    s.items = int(frame.items.size());
    for (const DrawItem& item : frame.items) {
        if (!item.mesh || !item.material) {
            ++s.rejected;
            continue;
        }
        for (const Camera& c : frame.cameras)
            if (c.layerMask & item.layer) {
                // Counted per camera: an item two cameras accept adds two here and its triangles
                // twice.
                ++s.itemsDrawn;
                s.triangles += int(item.mesh->data().triangleCount());
            }
    }
    for (const ParticleBatch& b : frame.particles)
        s.particles += int(b.particles.size());
    s.uiItems = int(frame.ui.size());
    // The flag outlives the frame, so a bad item submitted every frame logs once per renderer.
    if (s.rejected && !mWarned) {
        log::warn("renderer: {} draw items without mesh or material were skipped", s.rejected);
        mWarned = true;
    }
    mStats = s;
    ++mFrames;
}

} // namespace engine::render
