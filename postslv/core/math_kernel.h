// Small linear algebra of the post-solver on plain double arrays.
// A 3-vector is 3 doubles. A 3x3 matrix is 9 doubles, column-major: entry
// (row i, column j) at index i + 3j. A frame matrix holds its unit axes as
// columns, mapping local components to global ones; its transpose maps global
// to local. Outputs may not alias inputs unless a comment says so.
#pragma once

#include <cstdint>

namespace zq {

void vec3_copy(const double src[3], double dst[3]);
void vec3_dot(const double a[3], const double b[3], double* out);
void vec3_cross(const double a[3], const double b[3], double out[3]);
// In place. A vector whose squared length is exactly 0 stays zero and sets *zero = 1.
void vec3_normalize(double v[3], int32_t* zero);
// As vec3_normalize; *length = the length before normalising (0 for a zero vector).
void vec3_normalize_length(double v[3], double* length, int32_t* zero);

void mat3_transpose(const double A[9], double B[9]);
// No determinant check: a singular matrix gives infinities or NaN.
void mat2_inverse(const double A[4], double B[4]);
void mat3_inverse(const double A[9], double B[9]);

void mat3_mul_av(const double A[9], const double v[3], double out[3]);     // A v
void mat3_mul_atv(const double A[9], const double v[3], double out[3]);    // A^T v
void mat3_mul_atb(const double A[9], const double B[9], double E[9]);      // A^T B
void mat3_mul_abv(const double A[9], const double B[9], const double v[3], double out[3]);  // A (B v)
// D = A B E^T; D may alias A or B, not E.
void mat3_mul_abct(const double A[9], const double B[9], const double E[9], double D[9]);
void mat3_mul_atbc(const double A[9], const double B[9], const double E[9], double D[9]);  // A^T B E

// P (m x p) = A (m x n) B (n x p), column-major. Terms with an exactly zero
// factor B(k, j), k >= 1, are skipped (so a NaN column of A does not reach P);
// the first term is always written. P must not alias A or B.
void mat_mul(const double* A, const double* B, int32_t m, int32_t n, int32_t p, double* P);
// y (m) = A (m x n) x, with the same exact-zero skipping over x(k), k >= 1.
void mat_vec_mul(const double* A, const double* x, int32_t m, int32_t n, double* y);

// The loops of mat_vec_mul (and of each column of mat_mul) for sizes of type
// Size: int32_t at run time, or a std::integral_constant for callers whose
// sizes are fixed, whose loops the compiler then unrolls and vectorises. Every
// y(i) is computed by the same operations in the same order either way.
template <class Size>
inline void mat_vec_mul_loops(const double* A, const double* x, Size m, Size n, double* y) {
    const double x0 = x[0];
    for (int32_t i = 0; i < m; ++i) y[i] = A[i] * x0;
    for (int32_t k = 1; k < n; ++k) {
        const double xk = x[k];
        if (xk == 0.0) continue;  // exact zero: the column of A does not contribute
        const double* Ak = A + static_cast<int64_t>(k) * m;
        for (int32_t i = 0; i < m; ++i) y[i] += Ak[i] * xk;
    }
}

// M = Rz(e2) Rx(e1) Rz(e0) from 3-1-3 Euler angles (radians).
void euler313_to_mat3(const double e[3], double M[9]);
// angles = (ax, ay, az) with M = Rz(az) Ry(ay) Rx(ax); at gimbal lock
// (|cos ay| < 1e-10) ax = 0.
void mat3_to_xyz_angles(const double M[9], double angles[3]);

}  // namespace zq
