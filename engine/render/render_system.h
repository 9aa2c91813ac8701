// Builds what the renderer draws from a world: the drawing camera, the level's sky and
// sun, every visible mesh renderer with its material, the live particles and the UI.
//
// Meshes named by MeshRenderer::mesh are generated once per name and size and cached;
// textures named by materials are procedural ones (render/procedural.h: decoded from
// `generatedTexturesDir` where the build drew them, computed otherwise) or generated sprites
// (<generated>/sprites/NAME.png) and pictures under assets/textures/, loaded on first use. Unknown names are
// logged once and drawn untextured.
#pragma once

#include <engine/render/components.h>
#include <engine/render/mesh.h>
#include <engine/render/render.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace engine {

namespace ui {
class UiSystem;
}

class RenderSystem {
  public:
    // `ui` may be null (no canvases drawn); `text` rasterises the UI's strings.
    RenderSystem(World& world, ui::UiSystem* ui, render::TextShaper& text, std::filesystem::path spritesDir,
                 std::filesystem::path texturesDir, std::filesystem::path generatedTexturesDir = {});
    ~RenderSystem();

    // Fills `frame` for a target of width x height pixels.
    void build(render::Frame& frame, int width, int height);

    // A texture by name (see above); null when there is none.
    std::shared_ptr<render::Texture> texture(const std::string& name);
    // The generated mesh for a renderer's mesh name and size; null for an unknown name.
    const render::Mesh* mesh(const std::string& name, Vec3 size);

    // The camera pose the last frame was drawn from (the listener follows it).
    const render::Camera& lastCamera() const { return mLastCamera; }

  private:
    const render::Material* material(const MeshRenderer& r);
    std::shared_ptr<render::Mesh> makeMesh(const std::string& name, Vec3 size);

    World& mWorld;
    ui::UiSystem* mUi;
    render::TextShaper& mText;
    std::filesystem::path mSpritesDir, mTexturesDir, mGeneratedTexturesDir;
    std::map<std::pair<std::string, std::array<float, 3>>, std::shared_ptr<render::Mesh>> mMeshes;
    std::map<std::string, std::shared_ptr<render::Texture>> mTextures;
    std::map<std::string, bool> mMissing;
    // Render materials mirroring scene materials (per shared material, per instance, per colour).
    std::unordered_map<const void*, std::unique_ptr<render::Material>> mMaterials;
    std::map<uint32_t, std::unique_ptr<render::Material>> mColorMaterials;
    std::map<std::pair<const void*, std::pair<float, float>>, std::unique_ptr<render::Material>> mTiled;
    render::Camera mLastCamera;
    std::vector<render::UiItem> mUiScratch;
};

} // namespace engine
