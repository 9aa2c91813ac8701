#include "track/Parabola.h"

#include <gtest/gtest.h>

#include <algorithm>

using engine::Vec3;

namespace {
void expectNear(Vec3 a, Vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

ParabolaFly make(const std::vector<Vec3>& pts, float speed) {
    ParabolaFly f;
    std::string e;
    EXPECT_TRUE(ParabolaFly::build(pts.size(), f, e));
    f.RefreshTransforms(pts, speed);
    return f;
}
} // namespace

TEST(Parabola, ArcsPassThroughTheirMarkers) {
    // 3 markers: one arc; 5 markers: two arcs sharing the third marker.
    struct Case {
        std::vector<Vec3> pts;
        int arcs;
    };
    const Case cases[] = {
        {{{0, 0, 0}, {0, 10, 20}, {0, 0, 40}}, 1},
        {{{0, 0, 0}, {5, 8, 10}, {10, 2, 20}, {15, 9, 30}, {20, 0, 40}}, 2},
    };
    for (const Case& c : cases) {
        ParabolaFly f = make(c.pts, 10);
        ASSERT_EQ(f.arcCount(), c.arcs);
        for (int i = 0; i < c.arcs; ++i) {
            const Parabola3D& arc = f.parabolas[size_t(i)];
            expectNear(arc.GetPositionAtFraction(0), c.pts[size_t(2 * i)]);
            expectNear(arc.GetPositionAtFraction(1), c.pts[size_t(2 * i + 2)]);
            float speed = 10;
            EXPECT_NEAR(f.partDuration[size_t(i)], arc.Length / speed, 1e-5);
        }
        // The path starts at the first marker and ends at the last.
        expectNear(f.GetPositionAtTime(0), c.pts.front());
        expectNear(f.GetPositionAtTime(f.completeDuration), c.pts.back());
    }
    // The apex of a symmetric arc is its middle marker, reached halfway.
    ParabolaFly f = make({{0, 0, 0}, {0, 10, 20}, {0, 0, 40}}, 1);
    expectNear(f.GetPositionAtTime(f.completeDuration / 2), {0, 10, 20});
}

TEST(Parabola, EdgeCases) {
    // Speed 0 or negative behaves as 1.
    for (float s : {0.0f, -3.0f})
        EXPECT_NEAR(make({{0, 0, 0}, {0, 5, 5}, {0, 0, 10}}, s).completeDuration,
                    make({{0, 0, 0}, {0, 5, 5}, {0, 0, 10}}, 1).completeDuration, 1e-5);
    // Three collinear markers give a straight flight.
    ParabolaFly line = make({{0, 0, 0}, {0, 5, 5}, {0, 10, 10}}, 1);
    for (float p : {0.25f, 0.5f, 0.75f})
        expectNear(line.parabolas[0].GetPositionAtFraction(p), {0, 10 * p, 10 * p});
    // Nearly vertical markers move only in height, at the first marker's x and z.
    ParabolaFly up = make({{1, 0, 2}, {1.05f, 6, 2}, {1, 10, 2.05f}}, 1);
    EXPECT_TRUE(up.parabolas[0].tooClose);
    for (float p : {0.3f, 0.6f, 1.0f}) {
        Vec3 q = up.parabolas[0].GetPositionAtFraction(p);
        EXPECT_FLOAT_EQ(q.x, 1);
        EXPECT_FLOAT_EQ(q.z, 2);
    }
    // p is not clamped: past the end the curve goes on beyond C.
    ParabolaFly arc = make({{0, 0, 0}, {0, 10, 20}, {0, 0, 40}}, 1);
    Vec3 past = arc.GetPositionAtTime(arc.completeDuration * 1.1f);
    EXPECT_GT(past.z, 40);
    EXPECT_LT(past.y, 0);
    // A time exactly at an arc's end stays on that arc.
    ParabolaFly two = make({{0, 0, 0}, {0, 5, 10}, {0, 0, 20}, {0, 5, 30}, {0, 0, 40}}, 1);
    int index;
    float t;
    two.GetParabolaIndexAtTime(two.partDuration[0], index, t);
    EXPECT_EQ(index, 0);
    two.GetParabolaIndexAtTime(two.partDuration[0] + 1e-3f, index, t);
    EXPECT_EQ(index, 1);
}

TEST(Parabola, EvenMarkerCountsAreRefusedAndNamesSortAsText) {
    ParabolaFly f;
    std::string error;
    for (size_t n : {0u, 2u, 4u}) {
        EXPECT_FALSE(ParabolaFly::build(n, f, error));
        EXPECT_EQ(error, "ParabolaRoot needs odd number of points");
    }
    std::vector<std::string> names;
    for (int i = 1; i <= 10; ++i)
        names.push_back("P" + std::to_string(i));
    std::sort(names.begin(), names.end(), cultureLess);
    EXPECT_EQ(names, (std::vector<std::string>{"P1", "P10", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9"}));
    EXPECT_TRUE(cultureLess("a", "B"));
    EXPECT_TRUE(cultureLess("ab", "Ab"));
}
