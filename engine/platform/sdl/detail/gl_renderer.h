// The OpenGL 3.3 core renderer. Internal to the SDL back-end: the window creates it once its
// context is current, and destroys it before the context goes.
#pragma once

#include <engine/render/render.h>

#include <memory>
#include <string>

namespace engine::platform::detail {

class GlRenderer final : public render::Renderer {
  public:
    // Compiles the shaders and makes the shared buffers; nullptr with `error` set on failure.
    // Needs a current OpenGL 3.3 core context.
    static std::unique_ptr<GlRenderer> create(std::string* error);
    ~GlRenderer() override;

    void setTargetSize(int width, int height);
    void render(const render::Frame& frame) override;
    int width() const override;
    int height() const override;
    const render::RenderStats& stats() const override;
    void setSceneScale(float scale) override;
    float sceneScale() const override;
    std::optional<render::Image> readPixels() override;

    struct Impl;

  private:
    explicit GlRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> mImpl;
};

} // namespace engine::platform::detail
