// CPU meshes and the generators of the game's low-poly shapes.
//
// Sections: 1. MeshData (triangle lists)  2. Mesh (a shared, uploadable mesh)
//           3. Primitive generators  4. Cars  5. People and animals
//
// Units are metres. Axes follow engine/math: x right, y up, z forward (left-handed).
// Every generator emits flat-shaded faces: each face has its own vertices carrying the
// face normal, which gives the faceted look and lets colours change per face.
//
// Winding: the corners a, b, c of every triangle are ordered so that cross(b - a, c - a)
// points out of the surface. In this left-handed system such a face, seen from outside,
// runs clockwise on screen; the GL back-end treats clockwise as front-facing and culls the
// rest. Hand-made meshes must follow the same rule (or use a double-sided material).
#pragma once

#include <engine/math/math.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine::render {

// ---------------------------------------------------------------------------------------
// 1. MeshData

// Axis-aligned box. A default Bounds is empty and grows with add().
struct Bounds {
    Vec3 min{1e30f, 1e30f, 1e30f};
    Vec3 max{-1e30f, -1e30f, -1e30f};
    bool empty() const { return min.x > max.x; }
    void add(Vec3 p);
    Vec3 center() const { return empty() ? Vec3{} : (min + max) * 0.5f; }
    Vec3 size() const { return empty() ? Vec3{} : max - min; }
};

// A triangle list. All attribute arrays have one entry per position; indices come in threes.
// Colours are vertex colours, multiplied with the material colour when drawn (white keeps
// the material colour; generators take the colour to bake into their vertices).
struct MeshData {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals; // unit length
    std::vector<Vec2> uvs;     // texture coordinates, 0..1 across a face unless stated
    std::vector<Color> colors;
    std::vector<uint32_t> indices;

    size_t vertexCount() const { return positions.size(); }
    size_t triangleCount() const { return indices.size() / 3; }
    bool empty() const { return indices.empty(); }
    Bounds bounds() const;

    // Empty when the arrays agree and every index is in range; otherwise what is wrong.
    std::string validate() const;

    // Adds one flat triangle (normal from the winding rule above).
    void addTriangle(Vec3 a, Vec3 b, Vec3 c, Color color, Vec2 uvA = {0, 1}, Vec2 uvB = {0, 0},
                     Vec2 uvC = {1, 0});
    // Adds one flat quad a-b-c-d, corners clockwise seen from the front: typically bottom-left,
    // top-left, top-right, bottom-right. Texture coordinates put the image upright on it: uv
    // (0,1) at a, (0,0) at b, (1,0) at c, (1,1) at d (v = 0 is the image's top row).
    void addQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color color);
    // Appends `other` transformed by `transform` (normals by its inverse transpose, then
    // re-normalised; a mirroring transform also flips the winding) and multiplied by `tint`.
    void append(const MeshData& other, const Mat4& transform = Mat4::identity(), Color tint = Color::white());
    // Transforms in place, as append does.
    void transform(const Mat4& m);
    // Sets every vertex colour.
    void setColor(Color color);
};

// ---------------------------------------------------------------------------------------
// 2. Mesh: the shared form that draw items reference and back-ends upload and cache.
// Always held by shared_ptr (create() is the only way to make one); a back-end drops its
// GPU copy once the last shared_ptr is gone. Main thread only.
class Mesh : public std::enable_shared_from_this<Mesh> {
    struct Key {};

  public:
    static std::shared_ptr<Mesh> create(MeshData data, std::string name = {});
    Mesh(Key, MeshData data, std::string name);

    const MeshData& data() const { return mData; }
    const Bounds& bounds() const { return mBounds; }
    const std::string& name() const { return mName; }
    // Unique for the process, never reused.
    uint64_t id() const { return mId; }
    // Bumped by every setData; back-ends re-upload when it changes.
    uint32_t revision() const { return mRevision; }
    void setData(MeshData data);

  private:
    MeshData mData;
    Bounds mBounds;
    std::string mName;
    uint64_t mId = 0;
    uint32_t mRevision = 1;
};

// ---------------------------------------------------------------------------------------
// 3. Primitive generators. All are centred on the origin unless stated and use `color` as
// vertex colour. Segment counts are clamped to sensible minimums (3 around, 1 along).

// Box of the given full size. Each face shows the whole image upright (seen from outside, up
// being +y; for the top and bottom, up is +z): on the top face u runs along +x and v along -z.
MeshData makeBox(Vec3 size, Color color = Color::white());
// Ramp filling the box of `size`: flat bottom, low edge at -z, rising to full height at +z,
// with a vertical back face at +z. An image on the slope stands upright seen from the foot of
// the ramp (its top row at the high edge).
MeshData makeWedge(Vec3 size, Color color = Color::white());
// Cylinder or cone along y, `height` tall, radii at the bottom and the top (0 makes a point).
MeshData makeCylinder(float bottomRadius, float topRadius, float height, int segments,
                      Color color = Color::white());
// Ring around the z axis (a car driving along z passes through it): `radius` to the tube's
// centre, `tubeRadius` of the tube. Typical ring: 6 m and 0.5 m, 24 x 6 segments.
MeshData makeTorus(float radius, float tubeRadius, int segments, int sides, Color color = Color::white());
// Faceted sphere with `segments` around y and `rings` from pole to pole.
MeshData makeSphere(float radius, int segments, int rings, Color color = Color::white());
// Flat ground in the xz plane facing +y, `size.x` by `size.y`, split into cells; uv 0..1 overall.
MeshData makePlane(Vec2 size, int cellsX = 1, int cellsZ = 1, Color color = Color::white());
// Flat-bottomed cloud of a few merged lumps, about `size` across (x and z) and half as tall;
// the same seed gives the same cloud. Typical size 20..60 m.
MeshData makeCloudPuff(uint32_t seed, float size, Color color = Color::white());
// Convex hull of the points (duplicates and interior points are ignored), flat-shaded.
// Fewer than four non-coplanar points give an empty mesh. Meant for the few dozen points of a
// body panel, not for large clouds of points.
MeshData makeHull(std::span<const Vec3> points, Color color = Color::white());

// ---------------------------------------------------------------------------------------
// 4. Cars

enum class CarStyle { CompactHatch, MuscleCar, Pickup, SportsCoupe, Buggy, Supercar };
inline constexpr int kCarStyleCount = 6;
const char* carStyleName(CarStyle style);

// One wheel of a car model. The wheel mesh is centred on its hub with the axle along x, so
// it can spin about x and steer about y in place:
//   model = car * Mat4::translation(position) * Mat4::rotation(Quat::euler(spin, steer, 0)).
struct CarWheel {
    Vec3 position; // hub centre in the car's frame; y equals the wheel radius
    float radius = 0.35f;
    bool front = false; // steered wheels
    bool left = false;  // x < 0
    // The wheel's transform in the car's frame; spin and steer in degrees (steer positive = right).
    Mat4 localTransform(float spinDeg, float steerDeg) const;
};

// A low-poly car in the car's own frame: origin on the ground between the axles, facing +z,
// +x to the driver's right. Parts are separate so a car can be repainted (tint `paint` with
// its own material), tinted glass and spinning wheels.
struct CarModel {
    CarStyle style = CarStyle::CompactHatch;
    MeshData paint; // painted panels in white vertex colour: the paint material sets the colour
    MeshData trim;  // bumpers, lights, grille, cage and spoilers, in fixed vertex colours
    MeshData glass; // windows, in white: draw with a dark glass material
    MeshData wheel; // one wheel, centred on its hub, in tyre and rim colours
    std::array<CarWheel, 4> wheels; // front-left, front-right, rear-left, rear-right
    Vec3 size;                      // overall extents, wheels included
};

CarModel makeCarModel(CarStyle style);

// ---------------------------------------------------------------------------------------
// 5. People and animals: a few boxes each, standing on the origin and facing +z.

struct PersonColors {
    Color skin = Color::hex(0xe0ac69);
    Color hair = Color::hex(0x3b2a1a);
    Color shirt = Color::hex(0x2f80ed);
    Color trousers = Color::hex(0x34495e);
    Color shoes = Color::hex(0x222222);
};
// A person `height` tall (typically 1.6..1.9 m).
MeshData makePerson(const PersonColors& colors = {}, float height = 1.8f);
// A dog about 0.6 m tall at the head.
MeshData makeDog(Color fur = Color::hex(0xb5835a));
// A spotted cow about 1.5 m tall.
MeshData makeCow();

} // namespace engine::render
