// Small linear algebra on plain double arrays: 3-vectors, column-major 3x3
// matrices, general column-major products and the Euler-angle conversions.
#include "core/math_kernel.h"

#include <cmath>

namespace zq {

namespace {
// Storage is column by column, so at(M, 1, 2) reads M[7], the second entry of the third column.
inline double at(const double M[9], int i, int j) { return M[i + 3 * j]; }
}  // namespace

void vec3_copy(const double src[3], double dst[3]) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
}

void vec3_dot(const double a[3], const double b[3], double* out) {
    *out = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// All three components are computed before the first write, so out may be a or b. The result is
// right-handed: (1, 0, 0) x (0, 1, 0) gives (0, 0, 1).
void vec3_cross(const double a[3], const double b[3], double out[3]) {
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void vec3_normalize(double v[3], int32_t* zero) {
    double length;
    vec3_normalize_length(v, &length, zero);
}

void vec3_normalize_length(double v[3], double* length, int32_t* zero) {
    *zero = 0;
    // The zero test is on the squared length, so components around 1e-170 already count as zero
    // because their squares underflow. A NaN component makes q NaN, which fails the test: v then
    // turns into NaN while *zero stays 0, so callers have to detect that case themselves.
    const double q = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (q == 0.0) {
        v[0] = v[1] = v[2] = 0.0;
        *length = 0.0;
        *zero = 1;
        return;
    }
    const double len = std::sqrt(q);
    const double inv = 1.0 / len;
    v[0] *= inv;
    v[1] *= inv;
    v[2] *= inv;
    *length = len;
}

void mat3_transpose(const double A[9], double B[9]) {
    // The transpose is built in a temporary because B may be A; writing directly would overwrite
    // entries still to be read.
    double t[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[j + 3 * i] = A[i + 3 * j];
    for (int k = 0; k < 9; ++k) B[k] = t[k];
}

void mat2_inverse(const double A[4], double B[4]) {
    // Column-major order puts the off-diagonal entries in A[1] (row 1) and A[2] (row 0). For rows
    // (1, 2), (3, 4), A = {1, 3, 2, 4}: d = 1 / (4 - 6) = -0.5 and B = {-2, 1.5, 1, -0.5}, that is
    // rows (-2, 1), (1.5, -0.5).
    const double d = 1.0 / (A[0] * A[3] - A[2] * A[1]);
    const double b0 = A[3] * d, b1 = -A[1] * d, b2 = -A[2] * d, b3 = A[0] * d;
    B[0] = b0;
    B[1] = b1;
    B[2] = b2;
    B[3] = b3;
}

void mat3_inverse(const double A[9], double B[9]) {
    // Cofactors C(i, j); the inverse is C^T / det.
    const double c00 = at(A, 1, 1) * at(A, 2, 2) - at(A, 1, 2) * at(A, 2, 1);
    // The order of the two products already carries the cofactor's minus sign, so neither the
    // determinant nor the inverse applies signs later.
    const double c01 = at(A, 1, 2) * at(A, 2, 0) - at(A, 1, 0) * at(A, 2, 2);
    const double c02 = at(A, 1, 0) * at(A, 2, 1) - at(A, 1, 1) * at(A, 2, 0);
    const double c10 = at(A, 0, 2) * at(A, 2, 1) - at(A, 0, 1) * at(A, 2, 2);
    const double c11 = at(A, 0, 0) * at(A, 2, 2) - at(A, 0, 2) * at(A, 2, 0);
    const double c12 = at(A, 0, 1) * at(A, 2, 0) - at(A, 0, 0) * at(A, 2, 1);
    const double c20 = at(A, 0, 1) * at(A, 1, 2) - at(A, 0, 2) * at(A, 1, 1);
    const double c21 = at(A, 0, 2) * at(A, 1, 0) - at(A, 0, 0) * at(A, 1, 2);
    const double c22 = at(A, 0, 0) * at(A, 1, 1) - at(A, 0, 1) * at(A, 1, 0);
    // Expansion along the first row, reusing the three cofactors computed above.
    const double det = at(A, 0, 0) * c00 + at(A, 0, 1) * c01 + at(A, 0, 2) * c02;
    const double inv = 1.0 / det;
    // B(i, j) = C(j, i) / det, stored column-major.
    const double t[9] = {c00 * inv, c01 * inv, c02 * inv,
                         c10 * inv, c11 * inv, c12 * inv,
                         c20 * inv, c21 * inv, c22 * inv};
    for (int k = 0; k < 9; ++k) B[k] = t[k];
}

void mat3_mul_av(const double A[9], const double v[3], double out[3]) {
    double t[3];
    for (int i = 0; i < 3; ++i) t[i] = at(A, i, 0) * v[0] + at(A, i, 1) * v[1] + at(A, i, 2) * v[2];
    vec3_copy(t, out);
}

// Dots each column of A with v. For a frame matrix this gives the local components of a global
// vector without forming an inverse.
void mat3_mul_atv(const double A[9], const double v[3], double out[3]) {
    double t[3];
    for (int i = 0; i < 3; ++i) t[i] = at(A, 0, i) * v[0] + at(A, 1, i) * v[1] + at(A, 2, i) * v[2];
    vec3_copy(t, out);
}

void mat3_mul_atb(const double A[9], const double B[9], double E[9]) {
    double t[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[i + 3 * j] = at(A, 0, i) * at(B, 0, j) + at(A, 1, i) * at(B, 1, j) +
                           at(A, 2, i) * at(B, 2, j);
    for (int k = 0; k < 9; ++k) E[k] = t[k];
}

// B is applied to v first, so two matrix-vector products suffice and no 3x3 product is formed.
void mat3_mul_abv(const double A[9], const double B[9], const double v[3], double out[3]) {
    double w[3];
    mat3_mul_av(B, v, w);
    mat3_mul_av(A, w, out);
}

void mat3_mul_abct(const double A[9], const double B[9], const double E[9], double D[9]) {
    double ab[9], e[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            ab[i + 3 * j] = at(A, i, 0) * at(B, 0, j) + at(A, i, 1) * at(B, 1, j) +
                            at(A, i, 2) * at(B, 2, j);
    // D may alias A, B or E: all are fully read before D is written.
    for (int k = 0; k < 9; ++k) e[k] = E[k];
    // E enters transposed: the sum runs over the columns of e for a fixed row j.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            D[i + 3 * j] = ab[i] * at(e, j, 0) + ab[i + 3] * at(e, j, 1) + ab[i + 6] * at(e, j, 2);
}

void mat3_mul_atbc(const double A[9], const double B[9], const double E[9], double D[9]) {
    double atb[9];
    mat3_mul_atb(A, B, atb);
    double t[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[i + 3 * j] = at(atb, i, 0) * at(E, 0, j) + at(atb, i, 1) * at(E, 1, j) +
                           at(atb, i, 2) * at(E, 2, j);
    for (int k = 0; k < 9; ++k) D[k] = t[k];
}

// The column offsets are widened to 64 bits before multiplying, so large matrices do not overflow
// int32_t. n must be at least 1, since the first entry of each column of B is read
// unconditionally; that first term also initialises P, which needs no clearing.
void mat_mul(const double* A, const double* B, int32_t m, int32_t n, int32_t p, double* P) {
    // Column j of P is A times column j of B.
    for (int32_t j = 0; j < p; ++j)
        mat_vec_mul_loops(A, B + static_cast<int64_t>(j) * n, m, n, P + static_cast<int64_t>(j) * m);
}

void mat_vec_mul(const double* A, const double* x, int32_t m, int32_t n, double* y) {
    mat_vec_mul_loops(A, x, m, n, y);
}

// With e = (pi/2, 0, 0) the first column becomes (0, 1, 0), a quarter turn about z. When e[1] is 0
// only the sum e[0] + e[2] matters, as both outer turns share the z axis.
void euler313_to_mat3(const double e[3], double M[9]) {
    const double c0 = std::cos(e[0]), s0 = std::sin(e[0]);
    const double c1 = std::cos(e[1]), s1 = std::sin(e[1]);
    const double c2 = std::cos(e[2]), s2 = std::sin(e[2]);
    M[0] = c2 * c0 - s0 * c1 * s2;
    M[1] = s0 * c1 * c2 + s2 * c0;
    M[2] = s1 * s0;
    M[3] = -c2 * s0 - c1 * c0 * s2;
    M[4] = c1 * c0 * c2 - s2 * s0;
    M[5] = s1 * c0;
    M[6] = s2 * s1;
    M[7] = -c2 * s1;
    M[8] = c1;
}

// The first column of M is (cos az cos ay, sin az cos ay, -sin ay), so the root is |cos ay|. Being
// non-negative, it confines ay to -pi/2 .. pi/2.
void mat3_to_xyz_angles(const double M[9], double angles[3]) {
    const double ay = std::atan2(-at(M, 2, 0), std::sqrt(at(M, 0, 0) * at(M, 0, 0) +
                                                         at(M, 1, 0) * at(M, 1, 0)));
    double ax, az;
    // A NaN cosine fails the comparison and takes the regular branch.
    if (!(std::fabs(std::cos(ay)) < 1e-10)) {
        // Both arguments of each atan2 carry the same positive factor cos ay, which cancels in the
        // angle.
        az = std::atan2(at(M, 1, 0), at(M, 0, 0));
        ax = std::atan2(at(M, 2, 1), at(M, 2, 2));
    } else {
        // With cos ay near 0 the x and z turns act about the same line and only their combination
        // is defined. Fixing ax at 0 leaves (-sin az, cos az, 0) as the second column, from which
        // az is read.
        ax = 0.0;
        az = std::atan2(-at(M, 0, 1), at(M, 1, 1));
    }
    angles[0] = ax;
    angles[1] = ay;
    angles[2] = az;
}

}  // namespace zq
