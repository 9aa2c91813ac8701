#include <engine/math/math.h>

#include <gtest/gtest.h>

using namespace engine;

namespace {

void expectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

TEST(Quat, LeftHandedYawTurnsForwardToRight) {
    expectNear(Quat::euler(0, 90, 0) * Vec3::forward(), Vec3::right());
    // Pitching down (positive x) turns forward toward -y.
    expectNear(Quat::euler(90, 0, 0) * Vec3::forward(), {0, -1, 0});
    // Rolling (positive z) turns right toward up.
    expectNear(Quat::euler(0, 0, 90) * Vec3::right(), Vec3::up());
}

TEST(Quat, EulerRoundTripsThroughAngles) {
    const Vec3 cases[] = {{10, 20, 30}, {0, 270, 0}, {350, 5, 180}, {45, 0, 0}, {0, 0, 300}};
    for (Vec3 e : cases) {
        Quat q = Quat::euler(e);
        Quat back = Quat::euler(q.eulerAngles());
        EXPECT_LT(angle(q, back), 0.01f) << e.x << "," << e.y << "," << e.z;
    }
}

TEST(Quat, LookRotationPointsForwardAxis) {
    Vec3 dir = Vec3{1, 0.5f, -2}.normalized();
    expectNear(Quat::lookRotation(dir) * Vec3::forward(), dir);
    // Straight up does not produce NaNs.
    Vec3 f = Quat::lookRotation(Vec3::up()) * Vec3::forward();
    expectNear(f, Vec3::up());
}

TEST(Mat4, InverseUndoesTrs) {
    Mat4 m = Mat4::trs({1, 2, 3}, Quat::euler(10, 70, -20), {2, 2, 2});
    Vec3 p{4, -5, 6};
    expectNear(m.inverse().transformPoint(m.transformPoint(p)), p, 1e-3f);
}

TEST(Mat4, PerspectiveMapsNearAndFarToClipRange) {
    Mat4 p = Mat4::perspective(60, 16.0f / 9.0f, 0.5f, 100);
    Vec4 n = p * Vec4{0, 0, 0.5f, 1}, f = p * Vec4{0, 0, 100, 1};
    EXPECT_NEAR(n.z / n.w, -1, 1e-4);
    EXPECT_NEAR(f.z / f.w, 1, 1e-4);
}
