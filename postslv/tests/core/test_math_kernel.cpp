// Math kernel on plain double arrays.
#include "core/math_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

namespace {

using namespace zq;

// Matrices are stored by columns, entry (i, j) at M[i + 3 j], so each group of three numbers is
// the image of one axis. For a = 90 degrees the second group is (0, 0, 1): y turns into z.
void rot_x(double a, double M[9]) {
    const double c = std::cos(a), s = std::sin(a);
    const double m[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    for (int i = 0; i < 9; ++i) M[i] = m[i];
}
void rot_y(double a, double M[9]) {
    const double c = std::cos(a), s = std::sin(a);
    const double m[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
    for (int i = 0; i < 9; ++i) M[i] = m[i];
}
// The middle column is (-s, c, 0), so a positive angle turns x towards y, and at 90 degrees y
// lands on -x.
void rot_z(double a, double M[9]) {
    const double c = std::cos(a), s = std::sin(a);
    const double m[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) M[i] = m[i];
}
// Plain product used as the reference, C = A B.
void mul(const double A[9], const double B[9], double C[9]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Each entry goes to C as soon as it is summed, while A and B are still being read, so
            // C must be a different array from both. The chained products below therefore
            // alternate between separate result arrays.
            double s = 0;
            for (int k = 0; k < 3; ++k) s += A[i + 3 * k] * B[k + 3 * j];
            C[i + 3 * j] = s;
        }
}
void expect_mat_near(const double A[9], const double B[9], double tol) {
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(A[i], B[i], tol) << "entry " << i;
}

TEST(MathKernel, NormalizeZeroAndUnderflow) {
    // Starts at neither 0 nor 1, so the first check fails unless the call writes the flag itself.
    // The later expectation of 0 likewise needs a write, because the flag is 1 by then.
    int32_t zero = 7;
    double v[3] = {0, 0, 0};
    vec3_normalize(v, &zero);
    EXPECT_EQ(zero, 1);
    EXPECT_EQ(v[0], 0.0);
    double tiny[3] = {0, 0, 1e-200};  // squared length underflows to 0
    vec3_normalize(tiny, &zero);
    EXPECT_EQ(zero, 1);
    // The vector is cleared rather than left at 1e-200, so a raised flag comes with an exact zero
    // vector.
    EXPECT_EQ(tiny[2], 0.0);
    double w[3] = {3, 0, 4};
    double len;
    vec3_normalize_length(w, &len, &zero);
    EXPECT_EQ(zero, 0);
    EXPECT_DOUBLE_EQ(len, 5.0);
    EXPECT_DOUBLE_EQ(w[0], 0.6);
    EXPECT_DOUBLE_EQ(w[2], 0.8);
}

TEST(MathKernel, CrossDotTranspose) {
    const double a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
    double c[3], d;
    vec3_cross(a, b, c);
    EXPECT_EQ(c[0], -3.0);
    EXPECT_EQ(c[1], 6.0);
    EXPECT_EQ(c[2], -3.0);
    vec3_dot(a, b, &d);
    EXPECT_EQ(d, 32.0);
    const double A[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    double T[9];
    mat3_transpose(A, T);
    EXPECT_EQ(T[1], 4.0);  // (1,0) of A^T = (0,1) of A
    EXPECT_EQ(T[3], 2.0);
}

TEST(MathKernel, Inverses) {
    // The inverse is [[6, -7], [-2, 4]] / 10, which stored by columns reads 0.6, -0.2, -0.7, 0.4.
    const double A2[4] = {4, 2, 7, 6};  // [[4, 7], [2, 6]], det 10
    double B2[4];
    mat2_inverse(A2, B2);
    EXPECT_DOUBLE_EQ(B2[0], 0.6);
    EXPECT_DOUBLE_EQ(B2[1], -0.2);
    EXPECT_DOUBLE_EQ(B2[2], -0.7);
    EXPECT_DOUBLE_EQ(B2[3], 0.4);

    // By rows this is [[2, 1, 0], [0, 3, 1], [1, 0, 4]] with determinant 25. It is not symmetric,
    // so an inverse returned transposed would not multiply back to the identity.
    const double A[9] = {2, 0, 1, 1, 3, 0, 0, 1, 4};
    double B[9], I[9];
    mat3_inverse(A, B);
    mul(A, B, I);
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    expect_mat_near(I, id, 1e-15);
}

TEST(MathKernel, Products) {
    double A[9], B[9], E[9], ref[9], ref2[9], out[9];
    rot_x(0.3, A);
    rot_y(-0.7, B);
    rot_z(1.1, E);
    const double v[3] = {1, -2, 0.5};
    double r1[3], r2[3];
    mat3_mul_av(A, v, r1);
    EXPECT_DOUBLE_EQ(r1[0], 1.0);
    EXPECT_NEAR(r1[1], -2 * std::cos(0.3) - 0.5 * std::sin(0.3), 1e-15);
    mat3_mul_atv(A, r1, r2);  // A^T A v = v
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r2[i], v[i], 1e-15);

    double At[9];
    mat3_transpose(A, At);
    mul(At, B, ref);
    mat3_mul_atb(A, B, out);
    expect_mat_near(out, ref, 1e-15);

    double Et[9];
    mat3_transpose(E, Et);
    mul(A, B, ref);
    mul(ref, Et, ref2);
    double D[9];
    // The product is written over its own input, so it runs on a copy; A itself is still needed
    // for the last two products. A kernel that stored entries before it had finished reading D
    // would fail here.
    for (int i = 0; i < 9; ++i) D[i] = A[i];
    mat3_mul_abct(D, B, E, D);  // output aliases the first input
    expect_mat_near(D, ref2, 1e-15);

    mul(At, B, ref);
    mul(ref, E, ref2);
    mat3_mul_atbc(A, B, E, out);
    expect_mat_near(out, ref2, 1e-15);

    mul(A, B, ref);
    double w[3], bv[3];
    mat3_mul_abv(A, B, v, w);
    mat3_mul_av(ref, v, bv);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(w[i], bv[i], 1e-15);
}

TEST(MathKernel, ExactZeroFactorsAreSkipped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A is 2x3 column-major; column 1 holds NaN, column 2 infinity.
    const double A[6] = {1, 2, nan, nan, inf, 1};
    // Column 0 uses only column 0 of A, giving (1, 2). Column 1 gives 1 * 2 + inf * 3 = inf and 2
    // * 2 + 1 * 3 = 7. The NaN column meets a zero both times, and one product formed with it
    // would turn the sums into NaN.
    const double B[6] = {1, 0, 0, 2, 0, 3};  // 3x2: column 0 = (1, 0, 0), column 1 = (2, 0, 3)
    double P[4];
    mat_mul(A, B, 2, 3, 2, P);
    EXPECT_EQ(P[0], 1.0);
    EXPECT_EQ(P[1], 2.0);
    EXPECT_EQ(P[2], inf);
    EXPECT_EQ(P[3], 7.0);
    // A zero first factor is still multiplied: NaN * 0 reaches the output.
    const double A2[4] = {nan, 1, 2, 3};
    // The zero here belongs to column 0, the first term of the sum, which is multiplied without a
    // zero test. Only later columns are skipped, as the next call shows, where the zero belongs to
    // column 1.
    const double x[2] = {0, 1};
    double y[2];
    mat_vec_mul(A2, x, 2, 2, y);
    EXPECT_TRUE(std::isnan(y[0]));
    EXPECT_EQ(y[1], 3.0);
    const double x2[2] = {2, 0};
    mat_vec_mul(A, x2, 2, 2, y);  // NaN column skipped
    EXPECT_EQ(y[0], 2.0);
    EXPECT_EQ(y[1], 4.0);
    // The same with the sizes fixed at compile time.
    constexpr std::integral_constant<int32_t, 2> two;
    zq::mat_vec_mul_loops(A2, x, two, two, y);
    EXPECT_TRUE(std::isnan(y[0]));
    EXPECT_EQ(y[1], 3.0);
    zq::mat_vec_mul_loops(A, x2, two, two, y);
    EXPECT_EQ(y[0], 2.0);
    EXPECT_EQ(y[1], 4.0);
}

TEST(MathKernel, Euler313) {
    double M[9];
    const double zero[3] = {0, 0, 0};
    euler313_to_mat3(zero, M);
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // A tolerance of 0 demands exact entries, though -0.0 still passes as 0.
    expect_mat_near(M, id, 0.0);

    double Rz[9], M2[9];
    rot_z(0.4, Rz);
    // With the middle angle 0 both remaining turns are about z, so 0.4 in either place gives the
    // same matrix.
    const double first[3] = {0.4, 0, 0}, last[3] = {0, 0, 0.4};
    euler313_to_mat3(first, M);
    euler313_to_mat3(last, M2);
    expect_mat_near(M, Rz, 1e-16);
    expect_mat_near(M2, Rz, 1e-16);

    // General angles: Rz(e2) Rx(e1) Rz(e0).
    const double e[3] = {0.3, -1.2, 2.1};
    double a[9], b[9], c[9], t[9], ref[9];
    rot_z(e[2], a);
    rot_x(e[1], b);
    rot_z(e[0], c);
    mul(a, b, t);
    mul(t, c, ref);
    euler313_to_mat3(e, M);
    expect_mat_near(M, ref, 1e-15);
}

TEST(MathKernel, XyzAnglesRoundTripAndGimbal) {
    double Rx[9], Ry[9], Rz[9], t[9], M[9], angles[3];
    // The y angle must stay inside +-90 degrees for a direct comparison: (ax + pi, pi - ay, az +
    // pi) describes the same matrix.
    rot_x(0.5, Rx);
    rot_y(-0.3, Ry);
    rot_z(2.0, Rz);
    mul(Rz, Ry, t);
    mul(t, Rx, M);
    mat3_to_xyz_angles(M, angles);
    EXPECT_NEAR(angles[0], 0.5, 1e-14);
    EXPECT_NEAR(angles[1], -0.3, 1e-14);
    EXPECT_NEAR(angles[2], 2.0, 1e-14);

    // 90 degrees about y, after a rotation about x: cos(ay) ~ 6e-17, gimbal branch.
    rot_y(std::acos(-1.0) / 2, Ry);
    rot_x(0.5, Rx);
    mul(Ry, Rx, M);
    mat3_to_xyz_angles(M, angles);
    // With y at 90 degrees the x and z turns share one axis and only their combination is fixed.
    // The x angle is set to 0 and z takes it all: Ry(90) Rx(0.5) equals Rz(-0.5) Ry(90).
    EXPECT_EQ(angles[0], 0.0);
    EXPECT_NEAR(angles[1], std::acos(-1.0) / 2, 1e-15);
    // The angles still describe M: Rz(az) Ry(ay) Rx(0).
    rot_z(angles[2], Rz);
    rot_y(angles[1], Ry);
    mul(Rz, Ry, t);
    expect_mat_near(t, M, 1e-8);
}

}  // namespace
