// Exported kinematic functions against hand-computed values.
#include "zqpostslv/kinematics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "zqpostslv/zq_constants.h"

namespace {

// Frame of a rotation by 90 degrees about z: e1 = y, e2 = -x, e3 = z.
double kRz90[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};

void expect_vec(const double* v, double x, double y, double z, double tol = 1e-15) {
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}

TEST(Kinematics, ScalingAndItsInverse) {
    double p0[3] = {1, 2, 3}, b[3] = {1, 0, 0}, c[3] = {0.1, 0.2, 0.3}, s[3] = {10, 1, 2};
    double scaled[3], local[3], back[3];
    // b + c s = (2, 0.2, 0.6); R of it = (-0.2, 2, 0.6).
    deformation_scaling(p0, kRz90, b, c, s, scaled);
    expect_vec(scaled, 0.8, 4.0, 3.6);
    // The local deformation of the scaled position is c s.
    deformation_vector(scaled, p0, kRz90, b, local);
    expect_vec(local, 1.0, 0.2, 0.6, 1e-14);
    // Undoing the scale gives p0 + R (b + c) = (1, 2, 3) + (-0.2, 1.1, 0.3).
    recover_ori_position(scaled, p0, kRz90, b, s, back);
    expect_vec(back, 0.8, 3.1, 3.3, 1e-14);

    double zero_scale[3] = {0, 1, 1};
    recover_ori_position(scaled, p0, kRz90, b, zero_scale, back);
    EXPECT_FALSE(std::isfinite(back[0]) && std::isfinite(back[1]));
}

TEST(Kinematics, RotationalDeformation) {
    const double a = 0.35;
    // A = Rx(10 deg) Ry(a); B = Rx(10 deg): B^T A = Ry(a).
    const double t = 10 * zq::DTOR;
    const double ct = std::cos(t), st = std::sin(t), ca = std::cos(a), sa = std::sin(a);
    double Bm[9] = {1, 0, 0, 0, ct, st, 0, -st, ct};
    // Rx(t) Ry(a), column-major: Ry columns (ca, 0, -sa), (0, 1, 0), (sa, 0, ca) rotated by Rx.
    double A[9] = {ca, st * sa, -ct * sa, 0, ct, st, sa, -st * ca, ct * ca};
    double c[3] = {0.0, 0.05, 0.0}, out[3];
    deformation_vector(A, Bm, c, out);
    expect_vec(out, 0.0, a - 0.05, 0.0, 1e-15);
}

TEST(Kinematics, ThreePointFrame) {
    double p0[3] = {1, 1, 1}, p1[3] = {3, 1, 1}, p2[3] = {2, 5, 1}, f[9];
    three_point_coor_orientation(p0, p1, p2, f);
    expect_vec(f, 1, 0, 0);
    expect_vec(f + 3, 0, 1, 0);
    expect_vec(f + 6, 0, 0, 1);
    double q2[3] = {5, 1, 1};  // collinear: second and third axes vanish
    three_point_coor_orientation(p0, p1, q2, f);
    expect_vec(f, 1, 0, 0);
    expect_vec(f + 3, 0, 0, 0);
    expect_vec(f + 6, 0, 0, 0);
}

TEST(Kinematics, TwoPointFrame) {
    struct Case { double d[3]; double e1[3], e2[3], e3[3]; } cases[] = {
        // Along +x the bisector is too close: auxiliary (1, 1, 0).
        {{2, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        // Along +y the bisector with x is used.
        {{0, 3, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        // Exactly along -x the bisector vanishes; e1 + (0, 1, 0) takes over.
        {{-1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        double p0[3] = {0, 0, 0}, f[9];
        two_point_coor_orientaion(p0, cases[i].d, f);
        expect_vec(f, cases[i].e1[0], cases[i].e1[1], cases[i].e1[2]);
        expect_vec(f + 3, cases[i].e2[0], cases[i].e2[1], cases[i].e2[2]);
        expect_vec(f + 6, cases[i].e3[0], cases[i].e3[1], cases[i].e3[2]);
    }
}

TEST(Kinematics, AngleConstants) {
    EXPECT_EQ(zq::PI, std::acos(-1.0));
    EXPECT_EQ(zq::TPI, zq::PI * 2.0);
    EXPECT_EQ(zq::RTOD, 180.0 / zq::PI);
    EXPECT_EQ(zq::DTOR, zq::PI / 180.0);
    EXPECT_EQ(zq::WTORPM, 60.0 / zq::TPI);
    EXPECT_EQ(zq::RPMTOW, zq::TPI / 60.0);
    EXPECT_EQ(zq::PIINV18, zq::PI / 18.0);
    EXPECT_EQ(zq::INVPI, 1.0 / zq::PI);
    EXPECT_EQ(zq::INVTPI, 1.0 / zq::TPI);
    EXPECT_EQ(zq::HPI, zq::PI * 0.5);
}

}  // namespace
