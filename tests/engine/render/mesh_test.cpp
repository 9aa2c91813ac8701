/*
 * Tests generated meshes by measuring their geometry instead of comparing stored vertices. A table
 * of primitives, characters and car parts feeds one test that walks its triangles for flat normals
 * and outward winding. The other tests build what they need themselves and check sizes, mirrored
 * appends, error texts, wheel placement and standing height. Axes are +x right, +y up and +z
 * forward, and the cross product of a triangle's edges must point along its normal.
 */
#include <engine/render/mesh.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::render;

namespace {

// When inside is empty the outward check is skipped, leaving validity, flat normals and winding to
// be tested.
struct Shape {
    std::string name;
    MeshData mesh;
    // Where outward normals should point away from (a convex shape's centre), or none.
    std::function<Vec3(Vec3)> inside;
};

// The mean of the vertices: inside a convex shape.
Vec3 centreOf(const MeshData& m) {
    Vec3 sum;
    for (Vec3 p : m.positions)
        sum += p;
    // Needs at least one vertex, since it divides by their number. Corners repeated for several
    // faces pull the mean toward them, but it still lies within a convex shape.
    return sum / float(m.positions.size());
}

std::vector<Shape> shapes() {
    std::vector<Shape> s;
    auto convex = [](const MeshData& m) {
        // The centre is worked out once and captured by value, because the returned function
        // outlives m; it ignores its argument and gives every triangle the same point.
        Vec3 c = centreOf(m);
        return std::function<Vec3(Vec3)>([c](Vec3) { return c; });
    };
    auto add = [&](std::string name, MeshData m, bool isConvex) {
        // Must come before the push_back, which moves m away.
        auto inside = isConvex ? convex(m) : std::function<Vec3(Vec3)>{};
        s.push_back({std::move(name), std::move(m), inside});
    };
    add("box", makeBox({2, 1, 4}), true);
    add("wedge", makeWedge({4, 2, 6}), true);
    add("cylinder", makeCylinder(1, 1, 3, 12), true);
    add("cone", makeCylinder(1, 0, 2, 10), true);
    add("sphere", makeSphere(2, 10, 6), true);
    // The last point is inside the tetrahedron of the first four (0.2 + 0.2 + 0.2 = 0.6, below 1),
    // so the hull must cope with a point that is no corner.
    std::vector<Vec3> pts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {0.2f, 0.2f, 0.2f}};
    add("hull", makeHull(pts), true);
    // A plane's mean vertex lies in the plane itself, so the outward dot product would be 0 and
    // the strict check would fail.
    add("plane", makePlane({10, 20}, 4, 3), false);
    add("cloud", makeCloudPuff(3, 30), false);
    add("person", makePerson(), false);
    add("dog", makeDog(), false);
    add("cow", makeCow(), false);
    // A torus's normals point away from the centre line of its tube.
    s.push_back({"torus", makeTorus(6, 0.5f, 24, 6), [](Vec3 p) {
                     // Dropping z and rescaling to 6 gives the nearest point on the tube's centre
                     // line: (6.5, 0, 0) maps to (6, 0, 0), leaving an outward offset of 0.5 along
                     // x.
                     Vec3 radial = Vec3{p.x, p.y, 0}.normalized();
                     return radial * 6.0f;
                 }});
    for (int i = 0; i < kCarStyleCount; ++i) {
        CarModel car = makeCarModel(CarStyle(i));
        add(std::string(carStyleName(CarStyle(i))) + " paint", car.paint, false);
        add(std::string(carStyleName(CarStyle(i))) + " wheel", car.wheel, false);
        add(std::string(carStyleName(CarStyle(i))) + " trim", car.trim, false);
    }
    return s;
}

} // namespace

TEST(MeshGenerators, AreValidFlatShadedAndWoundOutward) {
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(s.name);
        const MeshData& m = s.mesh;
        // Validated before the loop, which uses the indices unchecked; a failed ASSERT leaves the
        // whole test.
        ASSERT_EQ(m.validate(), "");
        ASSERT_FALSE(m.empty());
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
            Vec3 n = m.normals[a];
            ASSERT_NEAR(n.length(), 1.0f, 1e-4f);
            // Flat: the three corners share the face normal, and the winding agrees with it.
            EXPECT_NEAR(dot(n, m.normals[b]), 1.0f, 1e-4f);
            EXPECT_NEAR(dot(n, m.normals[c]), 1.0f, 1e-4f);
            Vec3 wound = cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
            // The cross product is zero for a triangle without area, so the strict comparison
            // rejects those as well as reversed winding.
            EXPECT_GT(dot(wound, n), 0) << "triangle " << t / 3;
            if (s.inside) {
                Vec3 centroid = (m.positions[a] + m.positions[b] + m.positions[c]) / 3.0f;
                EXPECT_GT(dot(n, centroid - s.inside(centroid)), 0) << "triangle " << t / 3;
            }
        }
    }
}

TEST(MeshGenerators, HaveTheRequestedExtents) {
    // Round shapes get side counts divisible by four here, so that corners can fall on both axes
    // and reach the full radius. With 10 sides and a corner on x, the furthest z would be about
    // 0.95 of the radius, outside the 0.02 tolerance.
    struct Case {
        const char* name;
        MeshData mesh;
        Vec3 min, max;
    } cases[] = {
        {"box", makeBox({2, 1, 4}), {-1, -0.5f, -2}, {1, 0.5f, 2}},
        {"wedge", makeWedge({4, 2, 6}), {-2, -1, -3}, {2, 1, 3}},
        {"cylinder", makeCylinder(1, 1, 3, 16), {-1, -1.5f, -1}, {1, 1.5f, 1}},
        {"torus", makeTorus(6, 0.5f, 24, 8), {-6.5f, -6.5f, -0.5f}, {6.5f, 6.5f, 0.5f}},
        {"sphere", makeSphere(2, 16, 8), {-2, -2, -2}, {2, 2, 2}},
        {"plane", makePlane({10, 20}), {-5, 0, -10}, {5, 0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bounds b = c.mesh.bounds();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(b.min[i], c.min[i], 0.02f);
            EXPECT_NEAR(b.max[i], c.max[i], 0.02f);
        }
    }
    // The ramp rises toward +z: its highest points are all at the far end.
    MeshData wedge = makeWedge({4, 2, 6});
    for (Vec3 p : wedge.positions)
        if (p.y > 0.99f) {
            EXPECT_NEAR(p.z, 3.0f, 1e-4f);
        }
    // A cloud sits on y = 0 with a flat underside.
    Bounds cloud = makeCloudPuff(9, 40).bounds();
    EXPECT_NEAR(cloud.min.y, 0, 1e-4f);
    EXPECT_GT(cloud.size().x, 20);
    EXPECT_EQ(makeCloudPuff(9, 40).positions, makeCloudPuff(9, 40).positions);
}

TEST(MeshData, AppendMirroredKeepsWindingAndNormalsAgreeing) {
    MeshData m;
    // The scale of -1 on x makes the determinant negative (-1 * 2 * 1 = -2), which turns every
    // triangle inside out unless the index order is reversed along with it.
    m.append(makeBox({1, 2, 3}), Mat4::trs({5, 0, 0}, Quat::euler(0, 30, 0), {-1, 2, 1}), Color::red());
    ASSERT_EQ(m.validate(), "");
    EXPECT_EQ(m.colors[0], Color::red());
    Vec3 c = m.bounds().center();
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
             d = m.positions[m.indices[t + 2]];
        Vec3 n = m.normals[m.indices[t]];
        EXPECT_GT(dot(cross(b - a, d - a), n), 0);
        EXPECT_GT(dot(n, (a + b + d) / 3.0f - c), 0);
    }
}

TEST(MeshData, ValidateNamesTheProblem) {
    MeshData m = makeBox({1, 1, 1});
    // Three indices are added so the count still divides by three and only the range is wrong.
    m.indices.push_back(999);
    m.indices.push_back(0);
    m.indices.push_back(1);
    EXPECT_NE(m.validate().find("past the"), std::string::npos);
    MeshData n = makeBox({1, 1, 1});
    n.uvs.pop_back();
    EXPECT_NE(n.validate().find("uvs"), std::string::npos);
    // A Mesh built from bad data is empty rather than broken.
    auto mesh = Mesh::create(m, "bad");
    EXPECT_TRUE(mesh->data().empty());
    auto good = Mesh::create(makeBox({1, 1, 1}));
    uint32_t rev = good->revision();
    good->setData(makeBox({2, 2, 2}));
    EXPECT_GT(good->revision(), rev);
    EXPECT_NEAR(good->bounds().size().x, 2, 1e-5f);
    EXPECT_NE(good->id(), mesh->id());
}

TEST(CarModels, WheelsSitAtTheFourCornersOnTheGround) {
    for (int i = 0; i < kCarStyleCount; ++i) {
        CarModel car = makeCarModel(CarStyle(i));
        SCOPED_TRACE(carStyleName(car.style));
        const auto& w = car.wheels;
        // Front-left, front-right, rear-left, rear-right, with +x to the right and +z forward.
        EXPECT_TRUE(w[0].position.x < 0 && w[0].position.z > 0 && w[0].front && w[0].left);
        EXPECT_TRUE(w[1].position.x > 0 && w[1].position.z > 0 && w[1].front && !w[1].left);
        EXPECT_TRUE(w[2].position.x < 0 && w[2].position.z < 0 && !w[2].front && w[2].left);
        EXPECT_TRUE(w[3].position.x > 0 && w[3].position.z < 0 && !w[3].front && !w[3].left);
        Bounds wheel = car.wheel.bounds();
        EXPECT_NEAR(wheel.center().length(), 0, 0.02f) << "the wheel mesh is centred on its hub";
        for (const CarWheel& cw : w) {
            // The hub is one radius above y = 0, so the lowest point of the wheel is at 0.
            EXPECT_NEAR(cw.position.y, cw.radius, 1e-4f) << "touches the ground";
            EXPECT_NEAR(wheel.max.y, cw.radius, 0.02f);
            EXPECT_NEAR(wheel.max.z, cw.radius, 0.02f);
            EXPECT_LT(wheel.size().x, cw.radius * 2) << "axle along x";
        }
        Bounds body = car.paint.bounds();
        EXPECT_LT(w[0].position.z, body.max.z);
        EXPECT_GT(w[2].position.z, body.min.z);
        EXPECT_NEAR(body.center().x, 0, 0.01f);
        EXPECT_GT(car.size.z, 3.0f);
        EXPECT_LT(car.size.z, 5.6f);
        EXPECT_GT(car.size.x, 1.5f);
        EXPECT_LT(car.size.x, 2.4f);
        EXPECT_GT(car.size.y, 1.0f);
        EXPECT_LT(car.size.y, 2.2f);
        // Only the buggy may come without glass.
        if (car.style != CarStyle::Buggy) {
            EXPECT_FALSE(car.glass.empty());
        }
        // Steering turns the wheel about its hub: the hub stays, the rolling direction turns right.
        Mat4 steer = w[0].localTransform(0, 30);
        EXPECT_NEAR(distance(steer.transformPoint({}), w[0].position), 0, 1e-4f);
        // Turning forward by 30 degrees gives x = sin 30 = 0.5, so 0.4 leaves room for a small
        // deviation.
        EXPECT_GT(steer.transformVector(Vec3::forward()).x, 0.4f);
    }
    // The six styles are different shapes.
    for (int i = 0; i < kCarStyleCount; ++i)
        for (int j = i + 1; j < kCarStyleCount; ++j)
            EXPECT_NE(makeCarModel(CarStyle(i)).size, makeCarModel(CarStyle(j)).size);
}

TEST(Characters, StandOnTheGroundAtTheirHeight) {
    // Two heights show that the result follows the argument and is not a fixed size.
    EXPECT_NEAR(makePerson({}, 1.8f).bounds().max.y, 1.8f, 0.01f);
    EXPECT_NEAR(makePerson({}, 1.6f).bounds().max.y, 1.6f, 0.01f);
    EXPECT_NEAR(makePerson().bounds().min.y, 0, 1e-4f);
    Bounds dog = makeDog().bounds(), cow = makeCow().bounds();
    EXPECT_NEAR(dog.min.y, 0, 1e-4f);
    EXPECT_NEAR(cow.min.y, 0, 1e-4f);
    EXPECT_LT(dog.max.y, 0.9f);
    EXPECT_GT(cow.max.y, 1.3f);
    // Faces toward +z: the head is forward of the body's centre.
    EXPECT_GT(cow.max.z, -cow.min.z);
}
