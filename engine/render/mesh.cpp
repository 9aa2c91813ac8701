// Mesh data, the Mesh resource and the primitive generators. Cars, people and animals live
// in models.cpp.
#include <engine/render/mesh.h>

#include <engine/core/log.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace engine::render {

namespace {

// Starts at 1 and is advanced atomically in the Mesh constructor, so meshes made on several
// threads get distinct ids.
std::atomic<uint64_t> gNextMeshId{1};

// Newell's normal of a planar polygon; for a triangle it equals cross(b - a, c - a), normalised.
Vec3 newellNormal(std::span<const Vec3> poly) {
    Vec3 n;
    // The sum of the cross products points along the normal with twice the polygon's area as its
    // length. The modulo adds the closing edge from the last point to the first.
    for (size_t i = 0; i < poly.size(); ++i)
        n += cross(poly[i], poly[(i + 1) % poly.size()]);
    return n.normalized();
}

int clampMin(int v, int lo) {
    return v < lo ? lo : v;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Bounds and MeshData

void Bounds::add(Vec3 p) {
    // std:: is required here, since the members min and max hide the functions of the same name.
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

Bounds MeshData::bounds() const {
    Bounds b;
    for (Vec3 p : positions)
        b.add(p);
    return b;
}

// Returns an empty string for usable data, otherwise a message about the first problem found.
// setData relies on this to decide whether to accept a mesh.
std::string MeshData::validate() const {
    size_t n = positions.size();
    if (normals.size() != n) return fmt::format("{} normals for {} positions", normals.size(), n);
    if (uvs.size() != n) return fmt::format("{} uvs for {} positions", uvs.size(), n);
    if (colors.size() != n) return fmt::format("{} colours for {} positions", colors.size(), n);
    if (indices.size() % 3 != 0)
        return fmt::format("{} indices is not a whole number of triangles", indices.size());
    // An index equal to n is already one past the end. An empty mesh passes, as it has no indices
    // to check.
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] >= n) return fmt::format("index {} is {}, past the {} vertices", i, indices[i], n);
    // One NaN or infinite coordinate would spoil the bounds computed from the positions.
    for (Vec3 p : positions)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return "a position is not finite";
    return {};
}

// Each triangle gets three vertices of its own carrying the face normal, which gives flat shading.
// The order of a, b, c decides which side the normal points to.
void MeshData::addTriangle(Vec3 a, Vec3 b, Vec3 c, Color color, Vec2 uvA, Vec2 uvB, Vec2 uvC) {
    Vec3 n = cross(b - a, c - a).normalized();
    auto base = static_cast<uint32_t>(positions.size());
    positions.insert(positions.end(), {a, b, c});
    normals.insert(normals.end(), {n, n, n});
    uvs.insert(uvs.end(), {uvA, uvB, uvC});
    colors.insert(colors.end(), {color, color, color});
    indices.insert(indices.end(), {base, base + 1, base + 2});
}

void MeshData::addQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color color) {
    Vec3 poly[4] = {a, b, c, d};
    // Using all four corners still gives a normal when two neighbouring corners coincide, where a
    // cross product of the first three could be zero.
    Vec3 n = newellNormal(poly);
    auto base = static_cast<uint32_t>(positions.size());
    positions.insert(positions.end(), {a, b, c, d});
    normals.insert(normals.end(), {n, n, n, n});
    // The corners are expected as bottom-left, top-left, top-right, bottom-right, with v = 0 at
    // the top.
    uvs.insert(uvs.end(), {Vec2{0, 1}, Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}});
    colors.insert(colors.end(), {color, color, color, color});
    // Splits the quad along the a-c diagonal; both triangles keep the winding of the corners.
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void MeshData::append(const MeshData& other, const Mat4& m, Color tint) {
    // The inverse transpose keeps normals perpendicular under uneven scaling. Scaling x by 2 turns
    // the direction (1, 1, 0) into (0.5, 1, 0), whereas m itself would tilt it the wrong way. It
    // requires an invertible m.
    Mat4 normalMatrix = m.inverse().transposed();
    // Determinant of the upper 3x3 part. A negative value means m mirrors, which would turn the
    // triangles inside out, so two indices are swapped below.
    float det = m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
                m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
                m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
    auto base = static_cast<uint32_t>(positions.size());
    size_t n = other.positions.size();
    positions.reserve(positions.size() + n);
    for (size_t i = 0; i < n; ++i) {
        positions.push_back(m.transformPoint(other.positions[i]));
        // Missing normals, uvs and colours get defaults, so the arrays grow by the same count as
        // the positions and stay aligned.
        normals.push_back(i < other.normals.size()
                              ? normalMatrix.transformVector(other.normals[i]).normalized()
                              : Vec3::up());
        uvs.push_back(i < other.uvs.size() ? other.uvs[i] : Vec2{});
        colors.push_back((i < other.colors.size() ? other.colors[i] : Color::white()) * tint);
    }
    // An incomplete trio at the end is ignored. Adding base shifts the indices past the vertices
    // that were already here.
    for (size_t i = 0; i + 2 < other.indices.size(); i += 3) {
        uint32_t a = other.indices[i], b = other.indices[i + 1], c = other.indices[i + 2];
        if (det < 0) std::swap(b, c);
        indices.insert(indices.end(), {base + a, base + b, base + c});
    }
}

void MeshData::transform(const Mat4& m) {
    // The result is built separately because append reads other while growing its own arrays;
    // passing the mesh to itself would read from vectors being reallocated.
    MeshData out;
    out.append(*this, m);
    *this = std::move(out);
}

// Recolours the existing entries without changing their number, so the array still matches the
// positions.
void MeshData::setColor(Color color) {
    std::fill(colors.begin(), colors.end(), color);
}

// ---------------------------------------------------------------------------------------
// Mesh

std::shared_ptr<Mesh> Mesh::create(MeshData data, std::string name) {
    return std::make_shared<Mesh>(Key{}, std::move(data), std::move(name));
}

// mName is set before setData runs, which needs it for its error message. setData also raises
// mRevision, so it is put at 1 afterwards to give new meshes a fixed starting value.
Mesh::Mesh(Key, MeshData data, std::string name) : mName(std::move(name)), mId(gNextMeshId++) {
    setData(std::move(data));
    mRevision = 1;
}

// Rejected data becomes an empty mesh rather than leaving the previous contents. Bounds and
// revision are updated in both cases, so they stay in step with mData.
void Mesh::setData(MeshData data) {
    std::string problem = data.validate();
    if (!problem.empty()) {
        log::error("mesh '{}': {}; the mesh is left empty", mName, problem);
        data = MeshData{};
    }
    mData = std::move(data);
    mBounds = mData.bounds();
    ++mRevision;
}

// ---------------------------------------------------------------------------------------
// Generators

namespace {

// A quad whose winding is fixed up to face `outward`; uv as addQuad.
void addQuadOut(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward, Color color) {
    Vec3 poly[4] = {a, b, c, d};
    // Reversing the corner order flips the normal. The uvs go by argument order and so land on
    // other corners when flipped, which is why the callers set them again afterwards.
    if (dot(newellNormal(poly), outward) < 0) {
        m.addQuad(d, c, b, a, color);
    } else {
        m.addQuad(a, b, c, d, color);
    }
}

void addTriangleOut(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 outward, Color color, Vec2 ua = {0, 1},
                    Vec2 ub = {0, 0}, Vec2 uc = {1, 0}) {
    // Swapping b and c flips the face, and their uvs are swapped with them so each corner keeps
    // its own.
    if (dot(cross(b - a, c - a), outward) < 0) {
        m.addTriangle(a, c, b, color, ua, uc, ub);
    } else {
        m.addTriangle(a, b, c, color, ua, ub, uc);
    }
}

// A flat polygon as a fan around `centre` sharing its vertices; `ring` goes around the
// polygon in either direction, `n` is the outward normal.
void addFan(MeshData& m, Vec3 centre, const std::vector<Vec3>& ring, Vec3 n, Color color) {
    if (ring.size() < 3) return;
    auto base = static_cast<uint32_t>(m.positions.size());
    // For nearly horizontal polygons, cross(up, n) would be close to zero, so world right serves
    // as the texture axis instead.
    Vec3 right = std::fabs(n.y) > 0.9f ? Vec3::right() : cross(Vec3::up(), n).normalized();
    Vec3 up = cross(n, right);
    // Starting above zero avoids a division by zero if the ring collapses onto the centre.
    float extent = 1e-6f;
    for (Vec3 p : ring)
        extent = std::max(extent, (p - centre).length());
    auto uvOf = [&](Vec3 p) {
        Vec3 d = p - centre;
        // The centre maps to (0.5, 0.5) and the farthest ring point lies 0.5 from it. The minus
        // makes v fall towards the top, as in addQuad.
        return Vec2{0.5f + dot(d, right) / (2 * extent), 0.5f - dot(d, up) / (2 * extent)};
    };
    m.positions.push_back(centre);
    m.uvs.push_back(uvOf(centre));
    for (Vec3 p : ring) {
        m.positions.push_back(p);
        m.uvs.push_back(uvOf(p));
    }
    // Runs once more than the ring has points, to cover the centre vertex.
    for (size_t i = 0; i <= ring.size(); ++i) {
        m.normals.push_back(n);
        m.colors.push_back(color);
    }
    // Testing the first triangle is enough, since the ring goes around the centre in one direction
    // throughout.
    bool flip = dot(cross(ring[0] - centre, ring[1] - centre), n) < 0;
    auto count = static_cast<uint32_t>(ring.size());
    for (uint32_t i = 0; i < count; ++i) {
        // The modulo joins the last ring point to the first: with 3 points the pairs are 1-2, 2-3
        // and 3-1, counted from base.
        uint32_t a = base + 1 + i, b = base + 1 + (i + 1) % count;
        if (flip) std::swap(a, b);
        m.indices.insert(m.indices.end(), {base, a, b});
    }
}

// A face of a box: centre, outward normal n, up axis v, half extents along u = cross(n, v)
// (the viewer's right) and v.
void addFace(MeshData& m, Vec3 c, Vec3 n, Vec3 v, float hu, float hv, Color color) {
    // n and v must be perpendicular unit vectors, otherwise u is not of unit length and the face
    // comes out the wrong size.
    Vec3 u = cross(n, v);
    m.addQuad(c - u * hu - v * hv, c - u * hu + v * hv, c + u * hu + v * hv, c + u * hu - v * hv, color);
}

// Sets uvs of the vertices [first, end) to the face's planar projection: v follows the face's
// "up" (world y projected on the plane, or +z for horizontal faces), normalised to 0..1.
void planarUvs(MeshData& m, size_t first, Vec3 n) {
    // Removing the part of world up that lies along n leaves its direction within the face. On a
    // horizontal face almost nothing remains, so forward takes its place. n must have unit length.
    Vec3 up = Vec3::up() - n * dot(Vec3::up(), n);
    if (up.lengthSquared() < 1e-4f) up = Vec3::forward() - n * dot(Vec3::forward(), n);
    up = up.normalized();
    Vec3 right = cross(n, up);
    // The limits start inverted, so the first vertex sets all four.
    float u0 = 1e30f, u1 = -1e30f, v0 = 1e30f, v1 = -1e30f;
    for (size_t i = first; i < m.positions.size(); ++i) {
        float u = dot(m.positions[i], right), v = dot(m.positions[i], up);
        u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
    }
    // A face with no extent along an axis divides by 1 instead of 0.
    float du = u1 - u0 > 1e-6f ? u1 - u0 : 1, dv = v1 - v0 > 1e-6f ? v1 - v0 : 1;
    for (size_t i = first; i < m.positions.size(); ++i) {
        float u = dot(m.positions[i], right), v = dot(m.positions[i], up);
        m.uvs[i] = {(u - u0) / du, 1 - (v - v0) / dv};
    }
}

} // namespace

// s is the full size and the box is centred on the origin. Faces do not share vertices, so edges
// stay hard: 24 vertices and 36 indices. Top and bottom take forward as their up axis because
// world up is parallel to their normals.
MeshData makeBox(Vec3 s, Color color) {
    MeshData m;
    Vec3 h = s * 0.5f;
    addFace(m, {0, 0, h.z}, Vec3::forward(), Vec3::up(), h.x, h.y, color);
    addFace(m, {0, 0, -h.z}, -Vec3::forward(), Vec3::up(), h.x, h.y, color);
    addFace(m, {h.x, 0, 0}, Vec3::right(), Vec3::up(), h.z, h.y, color);
    addFace(m, {-h.x, 0, 0}, -Vec3::right(), Vec3::up(), h.z, h.y, color);
    addFace(m, {0, h.y, 0}, Vec3::up(), Vec3::forward(), h.x, h.z, color);
    addFace(m, {0, -h.y, 0}, -Vec3::up(), Vec3::forward(), h.x, h.z, color);
    return m;
}

MeshData makeWedge(Vec3 s, Color color) {
    MeshData m;
    Vec3 h = s * 0.5f;
    // The wedge rises from a bare edge at -z to full height at +z, so there is no face at the
    // back: one slope, one front, one bottom and two triangular sides.
    Vec3 bl{-h.x, -h.y, -h.z}, br{h.x, -h.y, -h.z}, fl{-h.x, -h.y, h.z}, fr{h.x, -h.y, h.z};
    Vec3 tl{-h.x, h.y, h.z}, tr{h.x, h.y, h.z};
    // The slope, seen from its foot: bottom-left, top-left, top-right, bottom-right.
    m.addQuad(bl, tl, tr, br, color);
    addFace(m, {0, 0, h.z}, Vec3::forward(), Vec3::up(), h.x, h.y, color);
    addFace(m, {0, -h.y, 0}, -Vec3::up(), Vec3::forward(), h.x, h.z, color);
    // Remembers where the triangle starts so that planarUvs touches its vertices alone.
    size_t first = m.positions.size();
    addTriangleOut(m, bl, fl, tl, -Vec3::right(), color);
    planarUvs(m, first, -Vec3::right());
    first = m.positions.size();
    addTriangleOut(m, br, fr, tr, Vec3::right(), color);
    planarUvs(m, first, Vec3::right());
    return m;
}

// Centred on the origin along y, with rb the bottom and rt the top radius. A radius below 1e-5
// turns that end into the tip of a cone.
MeshData makeCylinder(float rb, float rt, float height, int segments, Color color) {
    MeshData m;
    segments = clampMin(segments, 3);
    float hy = height * 0.5f;
    // Index 0 lies at +z, and i = segments comes back to it, which closes the side.
    auto ring = [&](float r, float y, int i) {
        float a = 2 * kPi * float(i) / float(segments);
        return Vec3{r * std::sin(a), y, r * std::cos(a)};
    };
    for (int i = 0; i < segments; ++i) {
        Vec3 b0 = ring(rb, -hy, i), b1 = ring(rb, -hy, i + 1);
        Vec3 t0 = ring(rt, hy, i), t1 = ring(rt, hy, i + 1);
        float mid = 2 * kPi * (float(i) + 0.5f) / float(segments);
        // Points outwards through the middle of the segment. Only the sign of its dot product with
        // the normal is used, so ignoring the slope of a cone does no harm.
        Vec3 out{std::sin(mid), 0, std::cos(mid)};
        float u0 = float(i) / float(segments), u1 = float(i + 1) / float(segments);
        size_t first = m.positions.size();
        // With a zero top radius t0 and t1 are the same point, so a triangle replaces the quad;
        // the next branch does the same for the bottom.
        if (rt < 1e-5f) {
            addTriangleOut(m, b0, t0, b1, out, color, {u0, 1}, {u0, 0}, {u1, 1});
        } else if (rb < 1e-5f) {
            addTriangleOut(m, b0, t0, t1, out, color, {u0, 1}, {u0, 0}, {u1, 0});
        } else {
            addQuadOut(m, b1, t1, t0, b0, out, color);
            for (size_t k = first; k < m.positions.size(); ++k) {
                Vec3 p = m.positions[k];
                // addQuadOut may have reversed the corners, so uvs are assigned by comparing
                // positions, not by order.
                bool atI = (p - b0).length() < 1e-5f || (p - t0).length() < 1e-5f;
                m.uvs[k] = {atI ? u0 : u1, p.y > 0 ? 0.0f : 1.0f};
            }
        }
    }
    // The caps get vertices of their own, because they need vertical normals where the sides need
    // horizontal ones.
    std::vector<Vec3> top, bottom;
    for (int i = 0; i < segments; ++i) {
        top.push_back(ring(rt, hy, i));
        bottom.push_back(ring(rb, -hy, i));
    }
    // An end that has shrunk to a tip gets no cap.
    if (rt >= 1e-5f) addFan(m, {0, hy, 0}, top, Vec3::up(), color);
    if (rb >= 1e-5f) addFan(m, {0, -hy, 0}, bottom, -Vec3::up(), color);
    return m;
}

MeshData makeTorus(float radius, float tube, int segments, int sides, Color color) {
    MeshData m;
    segments = clampMin(segments, 3);
    sides = clampMin(sides, 3);
    // phi runs around the main circle in the xy plane and psi around the tube, so the hole faces
    // along z. At psi = 0 the point lies at radius + tube, the outer rim.
    auto at = [&](int i, int j) {
        float phi = 2 * kPi * float(i) / float(segments), psi = 2 * kPi * float(j) / float(sides);
        Vec3 radial{std::cos(phi), std::sin(phi), 0};
        return radial * (radius + tube * std::cos(psi)) + Vec3::forward() * (tube * std::sin(psi));
    };
    for (int i = 0; i < segments; ++i) {
        for (int j = 0; j < sides; ++j) {
            Vec3 a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
            float phi = 2 * kPi * (float(i) + 0.5f) / float(segments);
            Vec3 centre = Vec3{std::cos(phi), std::sin(phi), 0} * radius;
            size_t first = m.positions.size();
            // The direction from the tube's centre line to the middle of the quad is outward, also
            // on the inner side of the ring where it points towards the hole.
            addQuadOut(m, a, b, c, d, (a + b + c + d) * 0.25f - centre, color);
            float u0 = float(i) / float(segments), u1 = float(i + 1) / float(segments);
            float v0 = float(j) / float(sides), v1 = float(j + 1) / float(sides);
            // uvs are matched by position because the winding may have been reversed. Taking them
            // from i and j lets the last segment end at 1 instead of jumping back to 0.
            for (size_t k = first; k < m.positions.size(); ++k) {
                Vec3 p = m.positions[k];
                bool first_i = (p - a).length() < 1e-5f || (p - b).length() < 1e-5f;
                bool first_j = (p - a).length() < 1e-5f || (p - d).length() < 1e-5f;
                m.uvs[k] = {first_i ? u0 : u1, first_j ? v0 : v1};
            }
        }
    }
    return m;
}

MeshData makeSphere(float radius, int segments, int rings, Color color) {
    MeshData m;
    segments = clampMin(segments, 3);
    // At least two rings are needed so that the top and bottom bands are separate; each holds
    // triangles touching one pole.
    rings = clampMin(rings, 2);
    auto at = [&](int i, int j) {
        float phi = 2 * kPi * float(i) / float(segments), theta = kPi * float(j) / float(rings);
        return Vec3{std::sin(theta) * std::sin(phi), std::cos(theta), std::sin(theta) * std::cos(phi)} *
               radius;
    };
    for (int j = 0; j < rings; ++j) {
        for (int i = 0; i < segments; ++i) {
            Vec3 a = at(i, j + 1), b = at(i, j), c = at(i + 1, j), d = at(i + 1, j + 1);
            // The sphere is centred on the origin, so the average of the corners already points
            // outwards.
            Vec3 out = (a + b + c + d) * 0.25f;
            size_t first = m.positions.size();
            // In the first band b and c both fall on the top pole, and in the last band a and d
            // fall on the bottom one. One triangle per segment avoids zero-area faces there.
            if (j == 0) {
                addTriangleOut(m, a, b, d, out, color);
            } else if (j == rings - 1) {
                addTriangleOut(m, a, b, c, out, color);
            } else {
                addQuadOut(m, a, b, c, d, out, color);
            }
            for (size_t k = first; k < m.positions.size(); ++k) {
                Vec3 p = m.positions[k] / radius;
                float u = (std::atan2(p.x, p.z) / (2 * kPi)) + 0.5f;
                // The clamp guards acos against a y that rounding has pushed slightly past 1. v
                // runs from 0 at the top pole to 1 at the bottom.
                m.uvs[k] = {u, std::acos(std::clamp(p.y, -1.0f, 1.0f)) / kPi};
            }
        }
    }
    return m;
}

MeshData makePlane(Vec2 size, int cellsX, int cellsZ, Color color) {
    MeshData m;
    cellsX = clampMin(cellsX, 1);
    cellsZ = clampMin(cellsZ, 1);
    // The plane lies at y = 0 around the origin; size.y is its depth along z.
    float x0 = -size.x * 0.5f, z0 = -size.y * 0.5f;
    float dx = size.x / float(cellsX), dz = size.y / float(cellsZ);
    for (int j = 0; j < cellsZ; ++j) {
        for (int i = 0; i < cellsX; ++i) {
            float xa = x0 + dx * float(i), xb = xa + dx, za = z0 + dz * float(j), zb = za + dz;
            size_t first = m.positions.size();
            // This corner order makes the normal point up.
            m.addQuad({xa, 0, za}, {xa, 0, zb}, {xb, 0, zb}, {xb, 0, za}, color);
            for (size_t k = first; k < m.positions.size(); ++k) {
                Vec3 p = m.positions[k];
                // uvs span the whole plane, not one cell: on a plane 4 wide with two cells, the
                // middle edge gets u = (0 + 2) / 4 = 0.5.
                m.uvs[k] = {(p.x - x0) / size.x, 1 - (p.z - z0) / size.y};
            }
        }
    }
    return m;
}

// Tries the plane through each trio of points and keeps those with the whole cloud on one side.
// The work grows with about the fourth power of the point count, so this suits small inputs.
MeshData makeHull(std::span<const Vec3> input, Color color) {
    MeshData m;
    std::vector<Vec3> pts;
    Bounds box;
    for (Vec3 p : input)
        box.add(p);
    if (box.empty()) return m;
    float scale = std::max(box.size().length(), 1e-3f);
    // Tolerances follow the size of the shape: a diagonal of 2 gives 0.0002. The lower limit on
    // scale keeps eps above zero for a single point.
    float eps = scale * 1e-4f;
    for (Vec3 p : input) {
        bool dup = false;
        // Near-duplicates are merged into the first one met, as they would otherwise add
        // degenerate trios.
        for (Vec3 q : pts)
            dup = dup || (p - q).length() < eps;
        if (!dup) pts.push_back(p);
    }
    struct Plane {
        Vec3 n;
        float d;
    };
    std::vector<Plane> planes;
    size_t n = pts.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            for (size_t k = j + 1; k < n; ++k) {
                Vec3 nn = cross(pts[j] - pts[i], pts[k] - pts[i]);
                // Points almost in a line do not define a reliable plane.
                if (nn.length() < eps * scale) continue;
                nn = nn.normalized();
                float d = dot(nn, pts[i]);
                bool above = false, below = false;
                for (Vec3 p : pts) {
                    float s = dot(nn, p) - d;
                    above = above || s > eps;
                    below = below || s < -eps;
                }
                // Points on both sides mean the plane cuts through the shape and cannot be a face.
                if (above && below) continue;
                // Negating both n and d describes the same plane with its normal turned away from
                // the points.
                if (above) nn = -nn, d = -d;
                bool known = false;
                // A flat face is found once per trio of its corners, four times for a square, and
                // must be stored once.
                for (const Plane& pl : planes)
                    known = known || (dot(pl.n, nn) > 1 - 1e-5f && std::fabs(pl.d - d) < eps);
                if (!known) planes.push_back({nn, d});
            }
    for (const Plane& pl : planes) {
        std::vector<Vec3> face;
        for (Vec3 p : pts)
            if (std::fabs(dot(pl.n, p) - pl.d) <= eps) face.push_back(p);
        if (face.size() < 3) continue;
        Vec3 c;
        for (Vec3 p : face)
            c += p;
        c = c / float(face.size());
        // t1 and t2 span the plane around the face's centre. Sorting by angle in them puts the
        // corners in order along the outline, which the fan below depends on.
        Vec3 t1 = (face[0] - c).normalized();
        Vec3 t2 = cross(pl.n, t1);
        std::sort(face.begin(), face.end(), [&](Vec3 a, Vec3 b) {
            return std::atan2(dot(a - c, t2), dot(a - c, t1)) < std::atan2(dot(b - c, t2), dot(b - c, t1));
        });
        size_t first = m.positions.size();
        // A fan from the first corner works because hull faces are convex; 4 corners give 2
        // triangles.
        for (size_t t = 1; t + 1 < face.size(); ++t) {
            if (cross(face[t] - face[0], face[t + 1] - face[0]).length() < eps * eps) continue;
            addTriangleOut(m, face[0], face[t], face[t + 1], pl.n, color);
        }
        // Runs after the whole face is added, so its triangles share one continuous mapping.
        planarUvs(m, first, pl.n);
    }
    return m;
}

MeshData makeCloudPuff(uint32_t seed, float size, Color color) {
    // A small local generator keeps clouds independent of the game's random stream.
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
    auto next = [&state]() {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        // The shift leaves 24 bits, so the result lies in 0..1 with 1 excluded. The order of the
        // calls to next() decides the shape; inserting or moving one changes the clouds for
        // existing seeds.
        return float((z ^ (z >> 31)) >> 40) / float(1 << 24);
    };
    MeshData out;
    MeshData lump = makeSphere(1.0f, 7, 4, color);
    // next() stays below 1, so this gives 4 to 7 lumps.
    int count = 4 + int(next() * 4);
    for (int i = 0; i < count; ++i) {
        float t = count > 1 ? float(i) / float(count - 1) : 0.5f;
        float x = (t - 0.5f) * size * 0.7f + (next() - 0.5f) * size * 0.1f;
        float z = (next() - 0.5f) * size * 0.35f;
        // Larger lumps in the middle give the classic heap shape.
        float r = size * (0.16f + 0.14f * (1 - std::fabs(t - 0.5f) * 2) + next() * 0.06f);
        // The centre is raised by 0.35 r but the vertical radius is 0.8 r, so each lump reaches
        // 0.45 r below zero. That part is what the flattening step removes.
        Mat4 tr = Mat4::trs({x, r * 0.35f, z}, Quat::euler(0, next() * 360, 0), {r, r * 0.8f, r});
        out.append(lump, tr);
    }
    // Flatten the bottom: lift everything below y = 0 onto it, re-derive the face normals and
    // drop the faces that collapsed.
    for (Vec3& p : out.positions)
        p.y = std::max(p.y, 0.0f);
    std::vector<uint32_t> kept;
    for (size_t i = 0; i + 2 < out.indices.size(); i += 3) {
        uint32_t a = out.indices[i], b = out.indices[i + 1], c = out.indices[i + 2];
        Vec3 n = cross(out.positions[b] - out.positions[a], out.positions[c] - out.positions[a]);
        // The threshold grows with size squared, as areas do, so the same faces drop out at any
        // cloud size.
        if (n.length() < 1e-6f * size * size) continue;
        n = n.normalized();
        out.normals[a] = out.normals[b] = out.normals[c] = n;
        kept.insert(kept.end(), {a, b, c});
    }
    // Vertices of dropped faces stay in the arrays unreferenced, so the kept indices need no
    // renumbering.
    out.indices = std::move(kept);
    return out;
}

} // namespace engine::render
