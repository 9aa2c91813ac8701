/*
 * Decides which material a mesh renderer draws with and which camera draws the world, keeps one
 * sky pointer per world, and registers the graphics types with their fields. A renderer reads
 * through effectiveMaterial() until material() gives it a private copy, which then takes
 * precedence. The sky table is shared by the whole process and keyed by world address.
 */
#include <engine/render/components.h>
#include <engine/scene/registration.h>

#include <map>

namespace engine {

// The first call copies the shared material; later calls return that same copy, so edits to
// sharedMaterial or color after that no longer reach this renderer.
Material& MeshRenderer::material() {
    if (!mInstance) {
        mInstance = std::make_unique<Material>(sharedMaterial ? *sharedMaterial : Material{});
        if (!sharedMaterial) mInstance->color = color;
    }
    return *mInstance;
}

const Material* MeshRenderer::effectiveMaterial() const {
    if (mInstance) return mInstance.get();
    if (sharedMaterial) return sharedMaterial;
    // Refreshed on every call, so a changed color shows up as long as there is neither an instance
    // nor a shared material.
    const_cast<Material&>(mFallback).color = color;
    return &mFallback;
}

Camera* Camera::main(World& world) {
    Camera* best = nullptr;
    // The strict comparison lets the first camera found win a tie: depths 0, 2, 2 pick the second.
    // With no cameras the result is null.
    for (Camera* c : world.findObjectsOfType<Camera>())
        if (!best || c->depth > best->depth) best = c;
    return best;
}

namespace {
std::map<const World*, SkyMaterial*>& skies() {
    static std::map<const World*, SkyMaterial*> m;
    return m;
}
} // namespace

void RenderSettings::setSkybox(World& world, SkyMaterial* sky) {
    skies()[&world] = sky;
}

SkyMaterial* RenderSettings::skybox(World& world) {
    // find() rather than operator[], so asking about an unknown world adds no entry. A sky set to
    // null reads the same as none.
    auto it = skies().find(&world);
    return it == skies().end() ? nullptr : it->second;
}

void registerGraphicsTypes() {
    registerAsset<Material>("Material")
        .field<&Material::color>("color")
        .field<&Material::mainTexture>("mainTexture")
        .field<&Material::mainTextureOffset>("mainTextureOffset")
        .field<&Material::mainTextureScale>("mainTextureScale")
        .field<&Material::unlit>("unlit")
        .field<&Material::transparent>("transparent")
        .field<&Material::emission>("emission");
    registerAsset<SkyMaterial>("SkyMaterial")
        .field<&SkyMaterial::top>("top")
        .field<&SkyMaterial::horizon>("horizon")
        .field<&SkyMaterial::bottom>("bottom")
        .field<&SkyMaterial::sunColor>("sunColor")
        .field<&SkyMaterial::sunDirection>("sunDirection")
        .field<&SkyMaterial::ambient>("ambient")
        .field<&SkyMaterial::fogColor>("fogColor")
        .field<&SkyMaterial::fogStart>("fogStart")
        .field<&SkyMaterial::fogEnd>("fogEnd")
        .field<&SkyMaterial::cloudHeight>("cloudHeight")
        .field<&SkyMaterial::cloudColor>("cloudColor");
    // The private copy made by material() is not among the registered fields.
    registerComponent<MeshRenderer>("MeshRenderer")
        .field<&MeshRenderer::mesh>("mesh")
        .field<&MeshRenderer::meshSize>("meshSize")
        .field<&MeshRenderer::sharedMaterial>("sharedMaterial")
        .field<&MeshRenderer::color>("color")
        .field<&MeshRenderer::textureTiling>("textureTiling")
        .field<&MeshRenderer::castShadows>("castShadows");
    registerComponent<Camera>("Camera")
        .field<&Camera::fieldOfView>("fieldOfView")
        .field<&Camera::nearClip>("nearClip")
        .field<&Camera::farClip>("farClip")
        .field<&Camera::depth>("depth");
    registerComponent<Light>("Light")
        .field<&Light::color>("color")
        .field<&Light::intensity>("intensity")
        .field<&Light::directional>("directional");
}

} // namespace engine
