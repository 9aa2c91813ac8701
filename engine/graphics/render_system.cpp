/*
 * Turns the world into one frame for the renderer: camera, environment, draw items, particles and
 * UI. build() visits the objects and asks mesh() and material() for what each needs; material() in
 * turn asks texture(), as the UI does. These lookups fill caches on first use, and the mesh and
 * texture caches also keep failures as null, so a missing name costs one search. The frame
 * receives raw pointers into the caches, so the cached entries must stay alive until the frame has
 * been drawn.
 */
#include <engine/core/log.h>
#include <engine/fx/fx.h>
#include <engine/graphics/render_system.h>
#include <engine/render/procedural.h>
#include <engine/scene/object.h>
#include <engine/ui/rich_text.h>
#include <engine/ui/ui.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

bool isProcedural(const std::string& name) {
    const auto& names = render::proceduralTextureNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The cars' visual models stand on the ground; their bodies' origins sit at the centre of
// the chassis box, about this far above the road.
constexpr float kCarGroundBelowChassis = 0.72f;

// Car styles as scene data names them ("car:CompactHatch:body").
render::CarStyle styleFromName(const std::string& s, bool& ok) {
    // Names must match exactly, including case.
    static const std::pair<const char*, render::CarStyle> styles[] = {
        {"CompactHatch", render::CarStyle::CompactHatch},
        {"MuscleCar", render::CarStyle::MuscleCar},
        {"Pickup", render::CarStyle::Pickup},
        {"SportsCoupe", render::CarStyle::SportsCoupe},
        {"Buggy", render::CarStyle::Buggy},
        {"Supercar", render::CarStyle::Supercar}};
    for (auto& [name, style] : styles)
        if (s == name) {
            ok = true;
            return style;
        }
    // The style returned here is only a filler; callers must test ok before using the result.
    ok = false;
    return render::CarStyle::CompactHatch;
}

// Arrays compare element by element, which lets a size be part of a cache key. The comparison is
// exact, so sizes 2.0 and 2.001 give two meshes.
std::array<float, 3> key(Vec3 v) {
    return {v.x, v.y, v.z};
}

// A floating island of radius r: an earth cone under a grass disc with a few trees; the
// seed picks the number and places of the trees. Its top surface is at y = 0.
render::MeshData makeIsland(float r, uint32_t seed) {
    using namespace render;
    // The pieces are stacked downwards from y = 0. With r = 10 the grass disc spans 0 to -1, the
    // earth cone -1 to -9 and the narrow tip -9 to -14; the disc's radius is 10.3, so it overhangs
    // the earth a little.
    MeshData m;
    m.append(makeCylinder(r * 0.22f, r, r * 0.8f, 9, Color::hex(0x8d6e4a)),
             Mat4::translation({0, -r * 0.4f - 1.0f, 0}));
    m.append(makeCylinder(r * 0.05f, r * 0.22f, r * 0.5f, 9, Color::hex(0x6d4c33)),
             Mat4::translation({0, -r * 0.8f - 1.0f - r * 0.25f, 0}));
    m.append(makeCylinder(r * 1.03f, r * 1.03f, 1.0f, 9, Color::hex(0x7cc243)),
             Mat4::translation({0, -0.5f, 0}));
    // Xor shifts can never leave a zero state, so the added 1 gives seed 0 a working start.
    uint32_t x = seed * 2654435761u + 1;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return float(x % 10000) / 10000.0f;
    };
    // next() stays below 1, so this gives 2 to 7 trees.
    int trees = 2 + int(next() * 6);
    for (int i = 0; i < trees; ++i) {
        // Angle, distance and height are drawn in this order; changing the order or adding a draw
        // changes the island that a seed produces. Trees stand between 0.15 r and 0.75 r from the
        // centre and their crowns are 3 to 6 high.
        float a = next() * 6.2832f, d = r * (0.15f + 0.6f * next()), h = 3 + next() * 3;
        Vec3 p{std::cos(a) * d, 0, std::sin(a) * d};
        // The trunk is 1.6 tall and centred at 0.8, so it starts on the grass, and the crown
        // begins at its top: a crown of height 4 spans 1.6 to 5.6.
        m.append(makeCylinder(0.28f, 0.22f, 1.6f, 6, Color::hex(0x6d4c33)),
                 Mat4::translation(p + Vec3{0, 0.8f, 0}));
        m.append(makeCylinder(h * 0.38f, 0, h, 7, Color::hex(i % 2 ? 0x2e7d32 : 0x43a047)),
                 Mat4::translation(p + Vec3{0, 1.6f + h / 2, 0}));
    }
    return m;
}

} // namespace

RenderSystem::RenderSystem(World& world, ui::UiSystem* ui, render::TextShaper& text,
                           std::filesystem::path spritesDir, std::filesystem::path texturesDir,
                           std::filesystem::path generatedTexturesDir)
    : mWorld(world), mUi(ui), mText(text), mSpritesDir(std::move(spritesDir)),
      mTexturesDir(std::move(texturesDir)), mGeneratedTexturesDir(std::move(generatedTexturesDir)) {}

RenderSystem::~RenderSystem() = default;

// Builds a new mesh, or returns null for an unknown name. The meaning of size depends on the
// shape: a cylinder takes its two end diameters from x and z (x for both when z is not positive),
// an island takes its radius from x and its seed from z, a cloud derives its seed from y, and
// people and animals ignore it.
std::shared_ptr<render::Mesh> RenderSystem::makeMesh(const std::string& name, Vec3 size) {
    using namespace render;
    const Color white = Color::white();
    MeshData m;
    if (name == "box")
        m = makeBox(size, white);
    else if (name == "wedge")
        m = makeWedge(size, white);
    else if (name == "cylinder")
        m = makeCylinder(size.x / 2, size.z / 2 > 0 ? size.z / 2 : size.x / 2, size.y, 14, white);
    else if (name == "cone")
        m = makeCylinder(size.x / 2, 0, size.y, 14, white);
    else if (name == "torus")
        m = makeTorus(size.x / 2 - size.z / 2, size.z / 2, 28, 8, white);
    else if (name == "sphere")
        m = makeSphere(size.x / 2, 16, 10, white);
    else if (name == "plane")
        m = makePlane({size.x, size.z > 0 ? size.z : size.y}, 1, 1, white);
    else if (name == "cloud")
        m = makeCloudPuff(uint32_t(size.y * 1000) + 1, size.x, white);
    else if (name == "island")
        m = makeIsland(size.x, uint32_t(size.z));
    else if (name == "person")
        m = makePerson({});
    else if (name == "dog")
        m = makeDog();
    else if (name == "cow")
        m = makeCow();
    else if (name.rfind("car:", 0) == 0) {
        // The search starts after "car:". "car:Pickup:wheel" splits into style "Pickup" and part
        // "wheel"; "car:Pickup" has no second colon and means the body.
        size_t colon = name.find(':', 4);
        std::string style = name.substr(4, colon == std::string::npos ? std::string::npos : colon - 4);
        std::string part = colon == std::string::npos ? "body" : name.substr(colon + 1);
        bool ok = false;
        CarModel model = makeCarModel(styleFromName(style, ok));
        if (!ok) return nullptr;
        if (part == "wheel") {
            // A wheel keeps its own size and origin; the scaling and lowering below apply to the
            // other parts only.
            m = model.wheel;
        } else {
            if (part == "body")
                m = model.paint;
            else if (part == "trim")
                m = model.trim;
            else if (part == "cabin" || part == "glass")
                m = model.glass;
            else
                return nullptr;
            // Stand the model on the road under a chassis box of `size`.
            float s = size.z > 0 && model.size.z > 0 ? size.z * 1.05f / model.size.z : 1.0f;
            // The scale makes the model 5% longer than the box: a box 4 long and a model 3.5 long
            // give 4.2 / 3.5 = 1.2. It is the same on all axes, so the proportions hold, and body,
            // trim and glass get the same transform and stay aligned.
            m.transform(Mat4::translation({0, -kCarGroundBelowChassis, 0}) * Mat4::scaling({s, s, s}));
        }
    } else {
        return nullptr;
    }
    return Mesh::create(std::move(m), name);
}

// The cache owns the mesh and callers only borrow it. A null result is stored too, so makeMesh()
// is not tried again for that name and size; the warning appears once per name, whatever the
// sizes.
const render::Mesh* RenderSystem::mesh(const std::string& name, Vec3 size) {
    auto k = std::make_pair(name, key(size));
    auto it = mMeshes.find(k);
    if (it != mMeshes.end()) return it->second.get();
    std::shared_ptr<render::Mesh> m = makeMesh(name, size);
    if (!m && !mMissing[name]) {
        mMissing[name] = true;
        log::warn("no mesh named '{}'", name);
    }
    mMeshes[k] = m;
    return m.get();
}

// Looks for a procedural texture first, then a runtime picture, then a PNG file. The outcome is
// cached even when null, so a picture that turns up after a failed lookup is not noticed.
std::shared_ptr<render::Texture> RenderSystem::texture(const std::string& name) {
    if (name.empty()) return nullptr;
    auto it = mTextures.find(name);
    if (it != mTextures.end()) return it->second;
    using namespace render;
    // How to get the pixels; kept by the texture so that the renderer can drop its CPU copy.
    Texture::Source source;
    if (isProcedural(name)) {
        // Drawn at build time; computed here only when the generated file is missing.
        std::filesystem::path file = mGeneratedTexturesDir / (name + ".png");
        bool built = !mGeneratedTexturesDir.empty() && std::filesystem::exists(file);
        // The lambda captures copies because the texture keeps it after this call returns. A
        // generated file that fails to load falls back to computing the image.
        source = [file, name, built]() -> std::optional<Image> {
            std::optional<Image> image = built ? loadImage(file.string()) : std::nullopt;
            return image ? image : makeProceduralImage(name);
        };
    } else if (ui::runtimePicture(name)) {
        // The picture is looked up again on each call, so a reload gets its current pixels, or
        // nothing if it is gone.
        source = [name]() -> std::optional<Image> {
            auto picture = ui::runtimePicture(name);
            return picture ? std::optional<Image>(*picture) : std::nullopt;
        };
    } else if (name.find('/') == std::string::npos && name.find("..") == std::string::npos) {
        // The sprites folder is searched first and wins when both folders hold the name.
        for (const auto& dir : {mSpritesDir, mTexturesDir}) {
            std::filesystem::path file = dir / (name + ".png");
            if (std::filesystem::exists(file)) {
                source = [file] { return loadImage(file.string()); };
                break;
            }
        }
    }
    // Runs the source once for the first pixels; the same function then goes to the texture for
    // later reloads.
    std::optional<Image> image = source ? source() : std::nullopt;
    std::shared_ptr<Texture> t;
    if (image) {
        TextureOptions options;
        bool sprite = ui::runtimePicture(name) || (!std::filesystem::exists(mTexturesDir / (name + ".png")) &&
                                                   std::filesystem::exists(mSpritesDir / (name + ".png")));
        if (sprite) {
            // Clamping keeps the opposite edge of a sprite from bleeding in at its border.
            options.wrap = TextureWrap::Clamp;
            options.mipmaps = false;
        }
        t = Texture::create(std::move(*image), options, name);
        t->setSource(std::move(source));
    } else if (!mMissing[name]) {
        mMissing[name] = true;
        log::warn("no texture named '{}'", name);
    }
    mTextures[name] = t;
    return t;
}

const render::Material* RenderSystem::material(const MeshRenderer& r) {
    const Material* m = r.effectiveMaterial();
    // The cache key is the renderer itself when it has its own material instance, otherwise the
    // shared material, and null when it has neither.
    const void* k =
        r.hasInstance() ? static_cast<const void*>(&r) : static_cast<const void*>(r.sharedMaterial);
    render::Material* out = nullptr;
    // Tiling ends up in the render material's scale, and draw items hold pointers to that
    // material. Two renderers sharing a material with tilings 2 and 4 would overwrite each other
    // within a frame if they shared an entry.
    if (k && !r.hasInstance() && r.textureTiling != Vec2{1, 1}) {
        // A shared material tiled for this renderer's size: one variant per tiling.
        auto& slot = mTiled[{k, {r.textureTiling.x, r.textureTiling.y}}];
        if (!slot) slot = std::make_unique<render::Material>();
        out = slot.get();
    } else if (!k) {
        // A plain colour: one material per colour.
        uint32_t c = (uint32_t(r.color.r * 255) << 24) | (uint32_t(r.color.g * 255) << 16) |
                     (uint32_t(r.color.b * 255) << 8) | uint32_t(r.color.a * 255);
        auto& slot = mColorMaterials[c];
        if (!slot) slot = std::make_unique<render::Material>();
        out = slot.get();
    } else {
        auto& slot = mMaterials[k];
        if (!slot) slot = std::make_unique<render::Material>();
        out = slot.get();
    }
    // The values are copied on every call, not just on creation, so changes to the game's material
    // show in the next frame built.
    out->color = m->color;
    out->texture = texture(m->mainTexture);
    out->textureOffset = m->mainTextureOffset;
    out->textureScale = {m->mainTextureScale.x * r.textureTiling.x,
                         m->mainTextureScale.y * r.textureTiling.y};
    out->unlit = m->unlit;
    // An alpha of 0.5 makes the material transparent even when its flag is off; the margin below 1
    // absorbs rounding.
    out->transparent = m->transparent || m->color.a < 0.999f;
    return out;
}

void RenderSystem::build(render::Frame& frame, int width, int height) {
    frame.clear();
    // The camera.
    render::Camera cam;
    if (Camera* c = Camera::main(mWorld)) {
        cam.position = c->transform().position();
        cam.rotation = c->transform().rotation();
        cam.fovY = c->fieldOfView;
        cam.nearZ = c->nearClip;
        cam.farZ = c->farClip;
    } else {
        cam = render::Camera::lookAt({0, 210, -30}, {0, 200, 40});
    }
    frame.cameras.push_back(cam);
    mLastCamera = cam;

    // The sky, the sun and the air.
    render::Environment& env = frame.environment;
    // A sky material decides the sun as well; directional lights are read only when there is none.
    if (SkyMaterial* sky = RenderSettings::skybox(mWorld)) {
        env.skyTop = sky->top;
        env.skyHorizon = sky->horizon;
        env.skyBelow = sky->bottom;
        env.sunColor = sky->sunColor;
        env.sunDirection = (-sky->sunDirection).normalized();
        env.ambientSky = sky->ambient;
        env.ambientGround = sky->ambient * Color(0.72f, 0.72f, 0.76f);
        env.fogColor = sky->fogColor;
        env.fogStart = sky->fogStart;
        env.fogEnd = sky->fogEnd;
        // This height may be overridden below: with the camera at 200, clouds at 170 are less than
        // 40 beneath it and move to 40.
        env.clouds.height = sky->cloudHeight;
        env.clouds.color = sky->cloudColor;
    } else {
        for (Light* l : mWorld.findObjectsOfType<Light>())
            if (l->directional) {
                // The first directional light found wins and the rest are ignored.
                env.sunDirection = (-l->transform().forward()).normalized();
                env.sunColor = l->color * Color(l->intensity, l->intensity, l->intensity);
                break;
            }
    }
    // The clouds sit well below wherever the player drives.
    if (env.clouds.height > cam.position.y - 40) env.clouds.height = cam.position.y - 160;
    // Unscaled time keeps running when the game's time is slowed or stopped.
    env.time = float(mWorld.time().unscaledTime());
    if (!env.clouds.texture) env.clouds.texture = texture("clouds");

    // Meshes.
    mWorld.forEachObject(
        [&](GameObject& o) {
            auto* r = o.getComponent<MeshRenderer>();
            if (!r || !r->enabled()) return;
            const render::Mesh* m = mesh(r->mesh, r->meshSize);
            if (!m) return;
            render::DrawItem item;
            item.mesh = m;
            item.material = material(*r);
            item.model = o.transform().localToWorldMatrix();
            frame.items.push_back(item);
        },
        false);

    fx::collectParticles(mWorld, frame.particles);

    if (mUi) {
        // Layout depends on the screen size and drawing on the layout, so the order matters.
        mUi->setScreenSize(float(width), float(height));
        mUi->layout();
        // The raw pointer outlives the temporary shared pointer because the texture cache holds
        // another reference.
        mUi->draw(frame.ui, mText, [this](const std::string& name) { return texture(name).get(); });
    }
}

} // namespace engine
