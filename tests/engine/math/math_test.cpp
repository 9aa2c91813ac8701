#include <engine/math/math.h>

#include <gtest/gtest.h>

using namespace engine;

namespace {

void expectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace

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

TEST(Quat, RotationIdentitiesHold) {
    // fromToRotation must carry `from` onto `to`, including the opposite and parallel cases
    // (an identity there would leave a reversed car facing the wrong way).
    struct Case {
        const char* name;
        Vec3 from, to;
    };
    const Case cases[] = {
        {"quarter turn", Vec3::forward(), Vec3::right()},
        {"opposite along z", Vec3::forward(), -Vec3::forward()},
        {"opposite along x", Vec3::right(), -Vec3::right()},
        {"opposite along y", Vec3::up(), -Vec3::up()},
        {"opposite, oblique", Vec3{1, 2, 3}, Vec3{-1, -2, -3}},
        {"parallel, different lengths", Vec3{0, 0, 2}, Vec3{0, 0, 5}},
        {"oblique", Vec3{1, 0, 1}, Vec3{0, 1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quat q = Quat::fromToRotation(c.from, c.to);
        expectNear(q * c.from.normalized(), c.to.normalized());
        EXPECT_NEAR(q.normalized().w, q.w, 1e-5f) << "a unit quaternion";
    }

    const Quat qs[] = {Quat::euler(10, 20, 30), Quat::euler(-80, 45, 170),
                       Quat::angleAxis(90, Vec3{1, 1, 0}.normalized())};
    const Vec3 v{0.3f, -1.2f, 2.5f};
    for (const Quat& q : qs) {
        expectNear(q.inverse() * (q * v), v);                       // inverse undoes
        EXPECT_NEAR((q * v).length(), v.length(), 1e-4f);           // rotations keep lengths
        expectNear(slerp(q, q, 0.5f) * v, q * v);                   // slerp between equals is that
        expectNear(Quat::euler(q.eulerAngles()) * v, q * v, 1e-3f); // Euler angles round-trip
        Vec3 look = Quat::lookRotation(q * Vec3::forward()) * Vec3::forward();
        expectNear(look, q * Vec3::forward()); // lookRotation faces its forward
    }
}
