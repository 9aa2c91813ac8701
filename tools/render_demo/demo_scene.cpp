/*
 * Builds a small racing scene once and then redraws it from a time value. The constructor makes
 * the shared materials, then the build steps turn generated shapes into meshes, most of them
 * stored in a list of static draw entries. Each fill() call clears the frame and adds a camera,
 * those entries, the moving objects, the particles and finally the interface. Motion is computed
 * from the time passed in, not accumulated between calls. The frame receives raw pointers to
 * meshes, materials and textures, so the scene has to outlive any use of a frame it filled.
 */
#include "demo_scene.h"

#include <cmath>
#include <string>

namespace demo {

using namespace engine;
using namespace engine::render;

namespace {

std::shared_ptr<Material> colorMaterial(Color c, std::string name) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->color = c;
    return m;
}

std::shared_ptr<Material> textureMaterial(std::shared_ptr<Texture> tex, Vec2 scale, std::string name) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->texture = std::move(tex);
    m->textureScale = scale;
    return m;
}

// A small deterministic generator for prop placement.
struct Lcg {
    uint32_t s;
    // Returns a value from 0 up to but not including 1. The top 24 bits of the state are divided
    // by 2^24; a float holds 24-bit integers exactly, so rounding cannot push the result up to 1.
    float next() {
        // The unsigned product wraps modulo 2^32, which is well defined and is part of the
        // sequence. Seed 3 becomes 1018897798; shifted right by 8 that is 3980069, which gives
        // about 0.237.
        s = s * 1664525u + 1013904223u;
        return float(s >> 8) / float(1 << 24);
    }
    float range(float a, float b) { return a + (b - a) * next(); }
};

// World units, with the road running along z and centred on x = 0. The props, ramp and cars below
// use literal positions that assume these values, so changing them does not move those objects.
constexpr float kTrackStart = -40, kTrackEnd = 280, kSegment = 40, kRoadWidth = 14;

} // namespace

DemoScene::DemoScene() {
    // This has to exist before the build steps run, because they copy the pointer into their
    // static entries; made later, those entries would hold null. It serves the meshes whose
    // colours are baked into their vertices.
    mWhite = colorMaterial(Color::white(), "vertex colours");
    mGlass = colorMaterial(Color::hex(0x2a3a4c), "glass");
    mRingTextureUi = Texture::create(makeRingImage(256, 0.2f),
                                     {TextureFilter::Linear, TextureWrap::Clamp, true}, "gauge ring");
    buildTrack();
    buildProps();
    buildIsland();
    buildClouds();
    buildCars();
}

void DemoScene::buildTrack() {
    MeshData base, kerbs, rails, pillars, asphalt;
    const Color sides[2] = {Color::hex(0x2f8fe8), Color::hex(0xff8a3d)};
    // (280 + 40) / 40 gives 8 segments. The cast drops any fraction, so a length that is not a
    // multiple of kSegment would leave the end of the road uncovered.
    int segments = int((kTrackEnd - kTrackStart) / kSegment);
    for (int i = 0; i < segments; ++i) {
        float z0 = kTrackStart + kSegment * float(i), zc = z0 + kSegment * 0.5f;
        // The base is 1.6 high and centred at -0.85, so its top lies at -0.05. The asphalt at 0.01
        // is therefore clear of it and the two surfaces do not flicker against each other.
        base.append(makeBox({kRoadWidth, 1.6f, kSegment}, sides[i % 2]), Mat4::translation({0, -0.85f, zc}));
        asphalt.append(makePlane({kRoadWidth - 1.6f, kSegment}), Mat4::translation({0, 0.01f, zc}));
        // Twenty kerb blocks of length 2 fill a segment exactly, their centres running from z0 + 1
        // to z0 + 39. Because the count is even, the red and white pattern continues unbroken into
        // the next segment.
        for (int k = 0; k < int(kSegment / 2); ++k) {
            float z = z0 + 1.0f + 2.0f * float(k);
            Color c = k % 2 ? Color::white() : Color::hex(0xe53935);
            for (float side : {-1.0f, 1.0f})
                kerbs.append(makeBox({0.8f, 0.22f, 2.0f}, c),
                             Mat4::translation({side * (kRoadWidth * 0.5f - 0.4f), 0.11f, z}));
        }
        // Posts stand at z0, z0 + 5, up to z0 + 35. The one at z0 + 40 is left to the next
        // segment, so no post is built twice at a joint.
        for (int k = 0; k < int(kSegment / 5); ++k) {
            float z = z0 + 5.0f * float(k);
            for (float side : {-1.0f, 1.0f})
                rails.append(makeBox({0.16f, 1.0f, 0.16f}, Color::hex(0xdfe6ee)),
                             Mat4::translation({side * (kRoadWidth * 0.5f + 0.1f), 0.5f, z}));
        }
        for (float side : {-1.0f, 1.0f}) {
            rails.append(makeBox({0.14f, 0.14f, kSegment}, Color::hex(0xffd23f)),
                         Mat4::translation({side * (kRoadWidth * 0.5f + 0.1f), 0.95f, zc}));
            rails.append(makeBox({0.1f, 0.1f, kSegment}, Color::hex(0xffd23f)),
                         Mat4::translation({side * (kRoadWidth * 0.5f + 0.1f), 0.55f, zc}));
        }
        // Every second segment gets a support, at z = -20, 60, 140 and 220. The shaft spans y =
        // -119.6 to -1.6, so its top sinks 0.05 into the road base and its foot ends at the height
        // of the cloud bank made in buildClouds().
        if (i % 2 == 0) {
            pillars.append(makeCylinder(1.5f, 1.1f, 118, 8, Color::hex(0xc5d3e3)),
                           Mat4::translation({0, -60.6f, zc}));
            pillars.append(makeBox({9, 0.8f, 2.4f}, Color::hex(0xc5d3e3)), Mat4::translation({0, -2.0f, zc}));
        }
    }
    auto road =
        Texture::create(makeAsphaltImage(256, 3, Color::hex(0x3c4047), Color::hex(0xf5f5f0)), {}, "asphalt");
    // Each material gets one merged mesh in world coordinates, hence the identity transform.
    // fill() submits one item per static entry, so adding segments does not add draw items. The
    // mesh data is moved out and must not be read after this.
    mStatics.push_back({Mesh::create(std::move(base), "track base"), mWhite, Mat4::identity()});
    mStatics.push_back({Mesh::create(std::move(asphalt), "asphalt"),
                        textureMaterial(road, {1, kSegment / (kRoadWidth - 1.6f)}, "asphalt"),
                        Mat4::identity()});
    mStatics.push_back({Mesh::create(std::move(kerbs), "kerbs"), mWhite, Mat4::identity()});
    mStatics.push_back({Mesh::create(std::move(rails), "rails"), mWhite, Mat4::identity()});
    mStatics.push_back({Mesh::create(std::move(pillars), "pillars"), mWhite, Mat4::identity()});

    // The ramp, in hazard stripes.
    auto hazard =
        Texture::create(makeStripesImage(128, 4, Color::hex(0xffc61a), Color::hex(0x23262b)), {}, "hazard");
    // The wedge covers z = 74 to 90 and rises to y = 3.5. The supercar's jump in fill() starts at
    // z = 90 and y = 3.6, so moving or resizing the ramp means changing that arc too.
    mStatics.push_back({Mesh::create(makeWedge({10, 3.5f, 16}), "ramp"),
                        textureMaterial(hazard, {3, 3}, "ramp"), Mat4::translation({0, 1.75f, 82})});
}

void DemoScene::buildProps() {
    MeshData props;
    // Barrels.
    const Vec3 barrels[] = {{5.0f, 0, 24}, {5.9f, 0, 25.0f}, {5.2f, 0, 26.1f}, {-5.4f, 0, 30}};
    for (size_t i = 0; i < std::size(barrels); ++i) {
        Color c = i == 3 ? Color::hex(0xffb300) : Color::hex(0xd32f2f);
        props.append(makeCylinder(0.45f, 0.45f, 1.1f, 10, c),
                     Mat4::translation(barrels[i] + Vec3{0, 0.55f, 0}));
        // The band's radius is 0.02 larger than the barrel's, so it shows as a stripe and does not
        // share a surface with the barrel.
        props.append(makeCylinder(0.47f, 0.47f, 0.14f, 10, Color::white()),
                     Mat4::translation(barrels[i] + Vec3{0, 0.7f, 0}));
    }
    // A slalom of cones.
    for (int k = 0; k < 6; ++k) {
        // Cones alternate between x = -2.4 and 2.4, starting on the negative side, at z = 34, 40
        // and so on to 64.
        Vec3 p{k % 2 ? 2.4f : -2.4f, 0, 34.0f + 6.0f * float(k)};
        props.append(makeBox({0.7f, 0.06f, 0.7f}, Color::hex(0xff6d00)),
                     Mat4::translation(p + Vec3{0, 0.03f, 0}));
        // The cone is 0.8 high and centred at 0.46, so it starts at 0.06, exactly on top of its
        // base plate.
        props.append(makeCylinder(0.32f, 0.04f, 0.8f, 10, Color::hex(0xff6d00)),
                     Mat4::translation(p + Vec3{0, 0.46f, 0}));
        props.append(makeCylinder(0.22f, 0.17f, 0.14f, 10, Color::white()),
                     Mat4::translation(p + Vec3{0, 0.5f, 0}));
    }
    // Gantry posts over the road and the finish arch.
    for (float side : {-1.0f, 1.0f}) {
        props.append(makeBox({0.4f, 7, 0.4f}, Color::hex(0x5b6570)),
                     Mat4::translation({side * 6.6f, 3.5f, 68}));
        props.append(makeBox({1.2f, 9, 1.2f}, Color::hex(0xf5f5f5)),
                     Mat4::translation({side * 7.8f, 4.5f, 215}));
    }
    props.append(makeBox({13.6f, 0.3f, 0.3f}, Color::hex(0x5b6570)), Mat4::translation({0, 6.9f, 68.1f}));
    mStatics.push_back({Mesh::create(std::move(props), "props"), mWhite, Mat4::identity()});

    // The scrolling arrow sign: a board whose texture runs up the board, chevrons pointing up.
    MeshData board;
    board.addQuad({-5, 0, 0}, {-5, 2.6f, 0}, {5, 2.6f, 0}, {5, 0, 0}, Color::white());
    // u runs up the board and v across it, which is why fill() scrolls the sign vertically by
    // changing the x part of the texture offset. This assignment replaces the whole list, so it
    // has to come before the backing box is appended; afterwards it would discard the box's
    // coordinates.
    board.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The backing's front face is at z = 0.02, just behind the quad, and it stands out 0.15 on
    // every side as a dark frame.
    board.append(makeBox({10.3f, 2.9f, 0.2f}, Color::hex(0x23262b)), Mat4::translation({0, 1.3f, 0.12f}));
    mArrowTexture = Texture::create(makeArrowsImage(128, 128, 1, Color::hex(0xffd23f), Color::hex(0x1a1d22)),
                                    {}, "arrows");
    // Keep this material for the sign alone: fill() rewrites its texture offset on each call, and
    // anything else sharing it would scroll as well.
    mArrowSign = textureMaterial(mArrowTexture, {2, 1}, "arrow sign");
    mArrowSign->unlit = true;
    mStatics.push_back(
        {Mesh::create(std::move(board), "arrow sign"), mArrowSign, Mat4::translation({0, 4.2f, 67.8f})});

    auto checker = Texture::create(makeCheckerImage(64, 2, Color::white(), Color::hex(0x111111)),
                                   {TextureFilter::Nearest}, "checker");
    auto banner = textureMaterial(checker, {10, 1}, "finish banner");
    mStatics.push_back({Mesh::create(makeBox({16.8f, 1.8f, 0.5f}), "finish banner"), banner,
                        Mat4::translation({0, 8.4f, 215})});

    // Rings to fly through, textured so that their spin shows.
    mRing = Mesh::create(makeTorus(5, 0.5f, 28, 8), "ring");
    mRingTexture = Texture::create(makeCheckerImage(64, 2, Color::hex(0xff7043), Color::white()), {}, "ring");
    mRingMats[0] = textureMaterial(mRingTexture, {8, 1}, "ring a");
    // Both rings share one texture but need separate materials, since the tint set on the second
    // would otherwise colour the first too.
    mRingMats[1] = textureMaterial(mRingTexture, {8, 1}, "ring b");
    mRingMats[1]->color = Color::hex(0x80deea);

    mNitroMesh = Mesh::create(makeCylinder(0.55f, 0.55f, 1.3f, 8, Color::hex(0x29b6f6)), "nitro");
    mNitro = colorMaterial(Color::white(), "nitro");
    mNitro->unlit = true;

    // The parking zone: a translucent pad with a passenger waiting beside it.
    mParking = colorMaterial(Color(0.2f, 0.95f, 0.45f, 0.45f), "parking zone");
    mParking->transparent = true;
    // The pad spans y = 0.02 to 0.08, which keeps its underside above the asphalt at 0.01.
    mStatics.push_back({Mesh::create(makeBox({4.5f, 0.06f, 7.5f}), "parking"), mParking,
                        Mat4::translation({3.8f, 0.05f, 175})});
    PersonColors passenger;
    passenger.shirt = Color::hex(0xe91e63);
    mStatics.push_back({Mesh::create(makePerson(passenger, 1.75f), "passenger"), mWhite,
                        Mat4::trs({6.4f, 0, 177}, Quat::euler(0, -90, 0), Vec3::one())});

    // Soft round shadows under the cars.
    mShadowMesh = Mesh::create(makePlane({1, 1}), "blob shadow");
    // One material and one unit-sized plane serve all the car shadows; fill() stretches the plane
    // to each car's footprint through the item's transform.
    mShadow = std::make_shared<Material>();
    mShadow->name = "blob shadow";
    mShadow->texture =
        Texture::create(makeSoftDiscImage(64, 0.6f), {TextureFilter::Linear, TextureWrap::Clamp}, "blob");
    mShadow->color = Color(0.03f, 0.04f, 0.1f, 0.55f);
    mShadow->transparent = true;
    mShadow->unlit = true;
}

void DemoScene::buildIsland() {
    MeshData island;
    // Builds a floating island downwards from top, the centre of its grass surface: a grass disc 1
    // thick, a rock cone 0.8r high, then a narrower tip 0.5r high. For r = 15 the rock ends 13
    // below the surface and the tip 20.5 below. Both cones have radius 0.22r where they meet, so
    // the joint has no step.
    auto addIsland = [&](Vec3 top, float r, uint32_t seed, int trees) {
        island.append(makeCylinder(r * 0.22f, r, r * 0.8f, 9, Color::hex(0x8d6e4a)),
                      Mat4::translation(top - Vec3{0, r * 0.4f + 1.0f, 0}));
        island.append(makeCylinder(r * 0.12f, r * 0.22f, r * 0.5f, 9, Color::hex(0x6d4c33)),
                      Mat4::translation(top - Vec3{0, r * 0.8f + 1.0f + r * 0.25f, 0}));
        island.append(makeCylinder(r * 1.03f, r * 1.03f, 1.0f, 9, Color::hex(0x7cc243)),
                      Mat4::translation(top - Vec3{0, 0.5f, 0}));
        // Each island has its own generator, so changing the tree count on one leaves the trees of
        // the others where they are.
        Lcg rng{seed};
        for (int i = 0; i < trees; ++i) {
            // The draws happen in this order: angle, distance, height. Reordering them or adding
            // one moves the trees. A distance between 0.3r and 0.8r keeps the trunks on the grass
            // and away from the centre.
            float a = rng.range(0, 2 * kPi), d = rng.range(r * 0.3f, r * 0.8f), h = rng.range(3, 5.5f);
            Vec3 p = top + Vec3{std::cos(a) * d, 0, std::sin(a) * d};
            island.append(makeCylinder(0.28f, 0.22f, 1.6f, 6, Color::hex(0x6d4c33)),
                          Mat4::translation(p + Vec3{0, 0.8f, 0}));
            // The crown starts 1.4 above the ground while the trunk is 1.6 tall, so they overlap
            // by 0.2 whatever height was drawn.
            island.append(makeCylinder(h * 0.38f, 0, h, 7, Color::hex(i % 2 ? 0x2e7d32 : 0x43a047)),
                          Mat4::translation(p + Vec3{0, 1.4f + h * 0.5f, 0}));
        }
    };
    addIsland({-34, -2.5f, 58}, 15, 3, 5);
    addIsland({58, -14, 190}, 20, 8, 8);
    addIsland({-70, 6, 260}, 12, 13, 4);
    mStatics.push_back({Mesh::create(std::move(island), "islands"), mWhite, Mat4::identity()});
    // The cow, the dog and the farmer stand on the first island: their y of -2.5 is its surface
    // height. Move them together with it.
    mStatics.push_back({Mesh::create(makeCow(), "cow"), mWhite,
                        Mat4::trs({-30, -2.5f, 54}, Quat::euler(0, -120, 0), Vec3::one())});
    mStatics.push_back({Mesh::create(makeDog(), "dog"), mWhite,
                        Mat4::trs({-27.5f, -2.5f, 52}, Quat::euler(0, -150, 0), Vec3::one())});
    PersonColors farmer;
    farmer.shirt = Color::hex(0x43a047);
    farmer.trousers = Color::hex(0x1565c0);
    mStatics.push_back({Mesh::create(makePerson(farmer), "farmer"), mWhite,
                        Mat4::trs({-33, -2.5f, 49}, Quat::euler(0, 160, 0), Vec3::one())});
}

void DemoScene::buildClouds() {
    mCloud = colorMaterial(Color::white(), "cloud");
    MeshData far;
    Lcg rng{42};
    for (uint32_t i = 0; i < 36; ++i) {
        float x = rng.range(-500, 500), z = rng.range(-200, 1100);
        // Keeps the middle clear around the track: a cloud drawn at x = 10 goes to 70 and one at
        // -10 goes to -70, so a shifted cloud ends up at least 60 from the centre line.
        if (std::fabs(x) < 40) x += x < 0 ? -60 : 60;
        float size = rng.range(40, 110);
        // All 36 distant puffs are merged into one mesh and cost a single static entry. The closer
        // clouds below get an entry each.
        far.append(makeCloudPuff(i + 1, size), Mat4::trs({x, rng.range(-126, -112), z},
                                                         Quat::euler(0, rng.range(0, 360), 0), Vec3::one()));
    }
    mStatics.push_back({Mesh::create(std::move(far), "cloud bank"), mCloud, Mat4::identity()});
    for (uint32_t i = 0; i < 8; ++i) {
        float side = i % 2 ? 1.0f : -1.0f;
        // Near clouds alternate sides and stay at least 45 from the centre line, so their centres
        // never sit over the road.
        Vec3 p{side * rng.range(45, 140), rng.range(-40, 14), rng.range(60, 700)};
        mStatics.push_back({Mesh::create(makeCloudPuff(100 + i, rng.range(22, 45)), "cloud"), mCloud,
                            Mat4::trs(p, Quat::euler(0, rng.range(0, 360), 0), Vec3::one())});
    }
}

void DemoScene::buildCars() {
    // Both tables are indexed by car style. If the style count grows without new entries here, the
    // missing paints are silently zero, which is black.
    const uint32_t paints[kCarStyleCount] = {0xe53935, 0xfdd835, 0x1e88e5, 0x43a047, 0xfb8c00, 0x8e24aa};
    const Vec3 grid[kCarStyleCount] = {{-4.3f, 0, 12}, {0, 0, 12}, {4.3f, 0, 12},
                                       {-4.3f, 0, 3},  {0, 0, 3},  {4.3f, 0, 3}};
    for (int i = 0; i < kCarStyleCount; ++i) {
        Car car;
        car.model = makeCarModel(CarStyle(i));
        // The mesh data is passed without std::move because car.model is kept: fill() later reads
        // its style, size and wheels.
        car.paint = Mesh::create(car.model.paint, carStyleName(CarStyle(i)));
        car.trim = Mesh::create(car.model.trim);
        car.glass = Mesh::create(car.model.glass);
        car.wheel = Mesh::create(car.model.wheel);
        car.paintMaterial = colorMaterial(Color::hex(paints[i]), "paint");
        // i % 3 - 1 is -1, 0 or 1 across a row, so the yaw is 6, 0 or -6 degrees and the outer
        // cars are turned by equal and opposite amounts.
        car.pose = Mat4::trs(grid[i], Quat::euler(0, float(i % 3 - 1) * -6.0f, 0), Vec3::one());
        mCars.push_back(std::move(car));
    }
}

void DemoScene::fill(Frame& frame, float t, const DemoInput& in, TextShaper& text, int width, int height) {
    // Everything below appends to the frame's lists, so without this clear a reused frame would
    // keep the items of the previous call.
    frame.clear();
    Environment& env = frame.environment;
    env.time = t;

    Camera cam;
    // Sideways camera offset: the user's orbit input scaled by 14, plus a slow drift of up to 1.5
    // either way that repeats about every 25 seconds.
    float swing = in.orbit * 14 + std::sin(t * 0.25f) * 1.5f;
    // Views 1 and 2 are the high and the close camera; any other value falls through to the chase
    // view. in.advance is added to the z of both eye and target, so it slides the camera along the
    // road without turning it.
    if (in.view == 1) {
        cam = Camera::lookAt({60 + swing, 70, -60 + in.advance}, {0, -20, 80 + in.advance}, 60);
    } else if (in.view == 2) {
        cam = Camera::lookAt({-9 + swing * 0.3f, 2.6f, -2 + in.advance}, {-1, 0.9f, 8 + in.advance}, 50);
    } else {
        cam = Camera::lookAt({swing, 7.2f, -15.0f + in.advance}, {swing * 0.3f, 2.2f, 32 + in.advance}, 58);
    }
    cam.nearZ = 0.5f;
    cam.farZ = 2500;
    frame.cameras.push_back(cam);

    for (const Static& s : mStatics)
        frame.items.push_back({s.mesh.get(), s.material.get(), s.model});

    // The arrow sign scrolls its own material instance.
    mArrowSign->textureOffset = {-t * 0.5f, 0};

    for (int r = 0; r < 2; ++r) {
        // The rings stand at z = 112 and 140 and turn in opposite directions at 35 degrees per
        // second.
        Mat4 m = Mat4::trs({0, 8.5f, 112.0f + 28.0f * float(r)}, Quat::euler(0, 0, t * (r ? -35.0f : 35.0f)),
                           Vec3::one());
        frame.items.push_back({mRing.get(), mRingMats[r].get(), m});
    }
    for (float side : {-1.0f, 1.0f}) {
        // Adding side, which is -1 or 1, to the sine's argument puts the two pickups out of step,
        // each bobbing between 1.05 and 1.55.
        Mat4 m = Mat4::trs({side * 3.2f, 1.3f + 0.25f * std::sin(t * 3 + side), 48},
                           Quat::euler(0, t * 120, 0), Vec3::one());
        frame.items.push_back({mNitroMesh.get(), mNitro.get(), m});
    }

    for (size_t i = 0; i < mCars.size(); ++i) {
        Car& car = mCars[i];
        Mat4 pose = car.pose;
        float spin = 0;
        if (car.model.style == CarStyle::Supercar) {
            // The supercar leaps off the ramp on a loop of 3 seconds.
            float phase = std::fmod(t + 1.3f, 3.0f) / 3.0f;
            // A ballistic arc over 60 units of z: take-off slope 0.32, gravity 9.8, and flight
            // time taken as distance / 32. Halfway, z is 120 and y is 3.6 + 9.6 - 4.3, about 8.9.
            // At the ring positions 112 and 140 the car is near 8.3 and 7.6, close to the ring
            // centres at 8.5, so changing a constant here can make it miss them.
            float z = 90 + phase * 60,
                  y = 3.6f + phase * 60 * 0.32f - 9.8f * 0.5f * std::pow(phase * 60 / 32.0f, 2.0f);
            y = std::max(y, 0.0f);
            pose = Mat4::trs({-1.2f, y, z}, Quat::euler(-12 + phase * 20, 0, 0), Vec3::one());
            spin = t * 900;
        } else {
            // The unit plane is scaled to the car's footprint plus a margin and lifted to 0.04,
            // above the asphalt at 0.01. Multiplying by the pose turns the shadow with the car.
            // The jumping supercar skips this branch and has no shadow.
            Mat4 shadow = pose * Mat4::trs({0, 0.04f, 0}, Quat::identity(),
                                           {car.model.size.x + 0.9f, 1, car.model.size.z + 1.1f});
            frame.items.push_back({mShadowMesh.get(), mShadow.get(), shadow});
        }
        frame.items.push_back({car.paint.get(), car.paintMaterial.get(), pose});
        frame.items.push_back({car.trim.get(), mWhite.get(), pose});
        frame.items.push_back({car.glass.get(), mGlass.get(), pose});
        // Only the car at index 1 steers, by up to 18 degrees each way, and the loop below applies
        // it to its front wheels alone. The other cars keep their wheels straight.
        float steer = i == 1 ? 18.0f * std::sin(t * 1.5f) : 0.0f;
        for (const CarWheel& w : car.model.wheels)
            frame.items.push_back(
                {car.wheel.get(), mWhite.get(), pose * w.localTransform(spin, w.front ? steer : 0)});
    }

    // Confetti over the first ring, sparks at the nitro pickups, speed lines past the jumper.
    ParticleBatch confetti{ParticleShape::Square, false, {}};
    // Seeded afresh on every call, so each particle draws the same random values in each frame and
    // only t moves it. A generator kept between frames would make the particles jump about. The
    // sparks and speed lines continue this sequence, so an extra draw in one loop changes all
    // later particles.
    Lcg rng{7};
    const Color party[] = {Color::hex(0xff5252), Color::hex(0xffeb3b), Color::hex(0x40c4ff),
                           Color::hex(0x69f0ae), Color::hex(0xe040fb)};
    for (int i = 0; i < 90; ++i) {
        // Each piece has its own fall speed and starting offset. The remainder by 12 sends it back
        // to the top, so it drops from y = 15 to 3 and starts again.
        float fall = std::fmod(t * rng.range(1.5f, 3.0f) + rng.range(0, 12), 12.0f);
        Vec3 p{rng.range(-7, 7), 15 - fall, 112 + rng.range(-4, 4)};
        p.x += std::sin(t * 2 + float(i)) * 0.4f;
        confetti.particles.push_back({p, 0.35f, party[i % 5], t * 200 + float(i) * 37, {}});
    }
    frame.particles.push_back(std::move(confetti));
    ParticleBatch sparks{ParticleShape::SoftDisc, true, {}};
    for (int i = 0; i < 40; ++i) {
        float side = i % 2 ? 1.0f : -1.0f;
        // rise goes from 0 to 1 in about 0.83 seconds and restarts. Size and alpha both shrink
        // with it, and alpha nears 0 at the top, so the jump back down is not seen.
        float a = rng.range(0, 2 * kPi), rise = std::fmod(t * 1.2f + rng.next(), 1.0f);
        Vec3 p{side * 3.2f + std::cos(a) * 0.8f, 0.6f + rise * 2.2f, 48 + std::sin(a) * 0.8f};
        sparks.particles.push_back(
            {p, 0.28f * (1 - rise) + 0.05f, Color(0.35f, 0.8f, 1.0f, 0.8f * (1 - rise)), 0, {}});
    }
    frame.particles.push_back(std::move(sparks));
    ParticleBatch lines{ParticleShape::Streak, false, {}};
    for (int i = 0; i < 30; ++i) {
        // Streaks run from z = 95 to 195 at 60 units per second, then wrap round. The random
        // offset of up to 100 spreads them over the whole stretch.
        Vec3 p{rng.range(-9, 9), rng.range(1, 12), std::fmod(t * 60 + rng.range(0, 100), 100.0f) + 95};
        lines.particles.push_back({p, 0.06f, Color(1, 1, 1, 0.55f), 0, {0, 0, 4.5f}});
    }
    frame.particles.push_back(std::move(lines));

    fillUi(frame, t, in, text, width, height);
}

// Lays out the interface in units of a 720-pixel-high screen, scaled by the real height: at 1080
// px(24) is 36. Width is not scaled; centred and right-hand elements are placed from the actual
// width. Items are pushed back to front, so a new one belongs after whatever it should cover.
void DemoScene::fillUi(Frame& frame, float t, const DemoInput& in, TextShaper& text, int width, int height) {
    const float s = float(height) / 720.0f;
    auto px = [s](float v) { return v * s; };
    auto& ui = frame.ui;
    // Adds a rounded box with its soft shadow beneath, the shadow pushed first. The shadow extends
    // 6 units to the left and right, 2 above and 12 below, so it appears to fall downwards. The
    // rectangle and radius must already be in pixels.
    auto panel = [&](Rect r, Color c, float radius) {
        UiItem shadow;
        shadow.rect = {r.x - px(6), r.y - px(2), r.width + px(12), r.height + px(14)};
        shadow.color = Color(0.02f, 0.05f, 0.15f, 0.28f);
        shadow.cornerRadius = radius + px(6);
        shadow.softness = px(14);
        ui.push_back(shadow);
        UiItem body;
        body.rect = r;
        body.color = c;
        body.cornerRadius = radius;
        ui.push_back(body);
    };
    // The text size is in 720-line units and is scaled here, while the box must already be in
    // pixels. Passing px(size) would scale the text twice.
    auto label = [&](std::string_view str, Rect box, float size, FontWeight w, TextAlign a, Color c,
                     VerticalAlign v = VerticalAlign::Middle) {
        TextStyle style;
        style.pixelSize = px(size);
        style.weight = w;
        style.align = a;
        ui.push_back(makeTextItem(text.rasterize(str, style), box, a, v, c));
    };
    const Color navy(0.07f, 0.12f, 0.26f, 0.78f);

    // Top bar: coins, level and progress, pause.
    Rect coins{px(24), px(20), px(250), px(64)};
    panel(coins, navy, px(32));
    UiItem coin;
    coin.rect = {coins.x + px(10), coins.y + px(10), px(44), px(44)};
    coin.color = Color::hex(0xffc83d);
    // Half the side of the 44-unit square, which makes it a circle. The inner disc is inset by 9
    // on each side, leaving 26, and uses 13 in the same way.
    coin.cornerRadius = px(22);
    ui.push_back(coin);
    UiItem coinInner = coin;
    coinInner.rect = {coin.rect.x + px(9), coin.rect.y + px(9), px(26), px(26)};
    coinInner.color = Color::hex(0xffe082);
    coinInner.cornerRadius = px(13);
    ui.push_back(coinInner);
    label("12,450", {coins.x + px(66), coins.y, px(170), coins.height}, 30, FontWeight::Bold, TextAlign::Left,
          Color::white());

    Rect level{float(width) * 0.5f - px(170), px(20), px(340), px(64)};
    panel(level, navy, px(32));
    label("LEVEL 7", {level.x + px(26), level.y + px(4), px(150), px(34)}, 22, FontWeight::Bold,
          TextAlign::Left, Color::white());
    // Counts down from 42 to 0 and starts again, a cycle of 43 seconds. At t = 40 it is 2, and the
    // padding below turns that into 0:02.
    int secs = 42 - int(t) % 43;
    label("0:" + std::string(secs < 10 ? "0" : "") + std::to_string(secs),
          {level.x + px(180), level.y + px(4), px(134), px(34)}, 24, FontWeight::Bold, TextAlign::Right,
          Color::hex(0xffd54f));
    UiItem track;
    track.rect = {level.x + px(26), level.y + px(44), px(288), px(8)};
    track.color = Color(1, 1, 1, 0.22f);
    track.cornerRadius = px(4);
    ui.push_back(track);
    // Copying the track keeps the bar on the same rectangle; only the fill amount, which swings
    // between 0.35 and 0.65, decides how much of it shows.
    UiItem progress = track;
    progress.color = Color::hex(0x4dd0e1);
    progress.fill = FillMethod::Horizontal;
    progress.fillAmount = 0.35f + 0.3f * (0.5f + 0.5f * std::sin(t * 0.7f));
    ui.push_back(progress);

    Rect pause{float(width) - px(88), px(20), px(64), px(64)};
    panel(pause, navy, px(20));
    for (float dx : {px(22), px(36)}) {
        UiItem bar;
        bar.rect = {pause.x + dx, pause.y + px(19), px(8), px(26)};
        bar.color = Color::white();
        bar.cornerRadius = px(3);
        ui.push_back(bar);
    }

    // Radial nitro gauge.
    float nitro = 0.5f + 0.45f * std::sin(t * 0.9f + 1.0f);
    Rect gauge{px(36), float(height) - px(226), px(190), px(190)};
    UiItem gaugeBack;
    gaugeBack.rect = {gauge.x - px(8), gauge.y - px(8), gauge.width + px(16), gauge.height + px(16)};
    gaugeBack.color = navy;
    gaugeBack.cornerRadius = gaugeBack.rect.width * 0.5f;
    ui.push_back(gaugeBack);
    UiItem ring;
    ring.rect = gauge;
    ring.texture = mRingTextureUi.get();
    ring.color = Color(1, 1, 1, 0.18f);
    ui.push_back(ring);
    // The bright arc is a copy of the faint full ring, so the two line up exactly and the faint
    // one remains visible where the arc is not filled.
    UiItem fillRing = ring;
    fillRing.color = Color::hex(0x40c4ff);
    fillRing.fill = FillMethod::Radial360;
    fillRing.fillOrigin = FillOrigin::Bottom;
    fillRing.fillAmount = nitro;
    ui.push_back(fillRing);
    // The same value drives the arc and this text. It stays between 0.05 and 0.95, and the cast
    // truncates: at t = 0 it is about 0.879, shown as 87%.
    label(std::to_string(int(nitro * 100)) + "%", {gauge.x, gauge.y + px(50), gauge.width, px(60)}, 40,
          FontWeight::Bold, TextAlign::Center, Color::white());
    label("NITRO", {gauge.x, gauge.y + px(110), gauge.width, px(30)}, 18, FontWeight::Regular,
          TextAlign::Center, Color::hex(0x9fe6ff));

    // The play button.
    mButton = {float(width) - px(300), float(height) - px(124), px(264), px(88)};
    // mButton is a member in screen pixels, rewritten on each call, so it matches the width and
    // height of the latest fill. The panel and the label both use it, and in.paused picks the
    // colour here and the word below.
    panel(mButton, in.paused ? Color::hex(0xff7043) : Color::hex(0x34c759), px(44));
    UiItem shine;
    shine.rect = {mButton.x + px(14), mButton.y + px(8), mButton.width - px(28), px(30)};
    shine.color = Color(1, 1, 1, 0.18f);
    shine.cornerRadius = px(15);
    ui.push_back(shine);
    label(in.paused ? "PAUSED" : "PLAY", mButton, 38, FontWeight::Bold, TextAlign::Center, Color::white());

    // Seven languages' worth of scripts: one line each of Latin, Arabic, Chinese and Japanese.
    Rect langs{float(width) - px(330), px(110), px(306), px(236)};
    panel(langs, Color(1, 1, 1, 0.88f), px(22));
    const Color ink = Color::hex(0x1d2b45);
    label("Start race", {langs.x + px(22), langs.y + px(14), langs.width - px(44), px(48)}, 26,
          FontWeight::Bold, TextAlign::Left, ink);
    // Aligned to the right edge because Arabic reads from right to left. A hex escape swallows any
    // hex digits that follow it, so the space before 12 also keeps those digits out of the last
    // byte.
    label("\xD8\xA7\xD8\xA8\xD8\xAF\xD8\xA3 \xD8\xA7\xD9\x84\xD8\xB3\xD8\xA8\xD8\xA7\xD9\x82 12",
          {langs.x + px(22), langs.y + px(66), langs.width - px(44), px(52)}, 26, FontWeight::Bold,
          TextAlign::Right, ink);
    label("\xE5\xBC\x80\xE5\xA7\x8B\xE6\xAF\x94\xE8\xB5\x9B",
          {langs.x + px(22), langs.y + px(122), langs.width - px(44), px(48)}, 26, FontWeight::Bold,
          TextAlign::Left, ink);
    label("\xE3\x83\xAC\xE3\x83\xBC\xE3\x82\xB9\xE3\x82\x92\xE5\xA7\x8B\xE3\x82\x81\xE3\x82\x88\xE3\x81\x86",
          {langs.x + px(22), langs.y + px(176), langs.width - px(44), px(48)}, 26, FontWeight::Bold,
          TextAlign::Left, ink);
}

} // namespace demo
