// Rendering in scenes: what game objects show (meshes with materials), the cameras that
// look at them, the sun, ambient light, fog and the sky of the current level.
//
// Materials are named assets shared by every renderer that uses them (changing a shared
// material's texture changes them all); a renderer's `material()` is its own copy, made on
// first use, so per-object changes (scrolling texture offsets) touch only that object.
// Of the enabled cameras, the one with the highest depth draws the scene.
#pragma once

#include <engine/math/math.h>
#include <engine/reflect/reflect.h>
#include <engine/scene/world.h>

#include <memory>
#include <string>

namespace engine {

// A material: base colour, optional texture (a generated or procedural texture's name),
// main-texture offset and scale.
struct Material {
    std::string name;
    Color color = Color::white();
    std::string mainTexture; // empty: colour only
    Vec2 mainTextureOffset;
    Vec2 mainTextureScale{1, 1};
    bool unlit = false;
    bool transparent = false;
    Color emission = Color::black();
    bool operator==(const Material&) const = default;
};

// What an object shows. `mesh` names a generated mesh: "box", "wedge", "cylinder",
// "torus", "sphere", "plane", "cloud", "car:<model>:<part>" (body, cabin, wheel), "person",
// "dog", "cow"... with `meshSize` scaling its unit form.
class MeshRenderer : public Component {
  public:
    std::string mesh = "box";
    Vec3 meshSize{1, 1, 1};
    Material* sharedMaterial = nullptr; // a material asset; null uses `color`
    Color color = Color::white();       // the colour when there is no shared material
    // Repeats of the material's texture across this renderer (a long deck repeats its
    // road texture more often than a short one); multiplies the material's own scale.
    Vec2 textureTiling{1, 1};
    bool castShadows = true;

    // This renderer's own material instance (a copy of the shared one, made on first use).
    Material& material();
    bool hasInstance() const { return mInstance != nullptr; }
    // The material to draw with: the instance if there is one, else the shared material.
    const Material* effectiveMaterial() const;

  private:
    std::unique_ptr<Material> mInstance;
    Material mFallback;
};

class Camera : public Component {
  public:
    float fieldOfView = 60; // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 3000;
    int depth = 0; // the enabled camera with the highest depth draws
    // The drawing camera of a world (enabled, highest depth), or null.
    static Camera* main(World& world);
};

class Light : public Component {
  public:
    Color color = Color::white();
    float intensity = 1;
    bool directional = true; // a sun along the object's forward axis
};

// The sky of a level: gradient colours, sun, fog and the cloud layer far below.
struct SkyMaterial {
    std::string name;
    Color top = Color::hex(0x2f7de1);
    Color horizon = Color::hex(0xbfe3ff);
    Color bottom = Color::hex(0xf4f8ff);
    Color sunColor = Color::hex(0xfff3d6);
    Vec3 sunDirection{-0.4f, -0.8f, 0.45f};
    Color ambient = Color::hex(0x9fb4cc);
    Color fogColor = Color::hex(0xcfe6ff);
    float fogStart = 250, fogEnd = 1400;
    float cloudHeight = -120; // world y of the cloud layer
    Color cloudColor = Color::white();
};

// Per-scene rendering settings: the current sky (installed by the level set-up).
class RenderSettings {
  public:
    static void setSkybox(World& world, SkyMaterial* sky);
    static SkyMaterial* skybox(World& world);
};

// Registers Material, SkyMaterial, MeshRenderer, Camera and Light.
void registerGraphicsTypes();

} // namespace engine
