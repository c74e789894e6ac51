// Kernels of the 3x3 orientation and 4x4 transformation matrices: product,
// row vector times matrix, normalisation, rotations, orientation from two
// vectors or from angle sequences, transposition and rigid inverse. Matrices
// are square row-major n x n arrays (n = 3 or 4) whose orientation block is
// the first three values of the first three rows.
#include <cmath>

#include "math/KXVecKernel.h"

#include "KXUtil/KXMatrix.h"

namespace KX::Detail {

namespace {


void Copy3(const double* a, double* out) {
    out[0] = a[0];
    out[1] = a[1];
    out[2] = a[2];
}

// Diagonal elements are the multiples of n + 1: 0, 4, 8 for n = 3 and 0, 5, 10, 15 for n = 4.
void Identity(double* m, int n) {
    for (int i = 0; i < n * n; ++i) m[i] = (i % (n + 1) == 0) ? 1.0 : 0.0;
}

bool IsAxis(int a) { return a >= 0 && a <= 2; }

}  // namespace

// The tolerance is absolute, inclusive and applied to each element. The negated test makes a NaN
// compare as unequal.
bool MatEqual(const double* a, const double* b, int count) {
    const double t = GetMathRes();
    for (int i = 0; i < count; ++i)
        if (!(std::fabs(a[i] - b[i]) <= t)) return false;
    return true;
}

void MatMul(const double* a, const double* b, int n, double* out) {
    // Sized for n = 4. The product is collected here because callers pass the same array as a and
    // out.
    double q[16];
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            double s = a[i * n] * b[j];
            for (int k = 1; k < n; ++k) s += a[i * n + k] * b[k * n + j];
            q[i * n + j] = s;
        }
    }
    for (int i = 0; i < n * n; ++i) out[i] = q[i];
}

void RowTimesMatrix(const double v[3], const double* m, int n, double out[3]) {
    double r[3];
    for (int c = 0; c < 3; ++c) {
        r[c] = v[0] * m[c] + v[1] * m[n + c] + v[2] * m[2 * n + c];
        // The fourth component of v is taken as 1, which adds the translation row.
        if (n == 4) r[c] += m[12 + c];
    }
    Copy3(r, out);
}

// Keeps the pair of rows nearest to perpendicular and rebuilds the rest from it. With dot products
// 0.1, 0, 0.2, k is 1: row 0 becomes row 1 x row 2, then row 1 becomes row 2 x row 0. The cyclic
// order makes the result right-handed.
void MatNormalize(double* m, int n) {
    double* row[3] = {m, m + n, m + 2 * n};
    for (double* r : row) VecMakeUnit(r);
    const double d[3] = {std::fabs(Dot3(row[0], row[1])), std::fabs(Dot3(row[1], row[2])),
                         std::fabs(Dot3(row[2], row[0]))};
    int k = 0;  // the most nearly perpendicular pair (k, k+1); first one on ties
    if (d[1] < d[k]) k = 1;
    if (d[2] < d[k]) k = 2;
    const int j = (k + 1) % 3;
    const int l = (k + 2) % 3;
    double r[3];
    Cross3(row[k], row[j], r);
    VecMakeUnit(r);
    Copy3(r, row[l]);
    // No scaling is needed here: both factors are already unit length and perpendicular.
    Cross3(row[j], row[l], r);
    Copy3(r, row[k]);
}

bool MatRotateAxis(double* m, int n, int axis, double rad) {
    if (!IsAxis(axis)) return false;
    double R[16];
    Identity(R, n);
    // The cyclic order fixes the sense of rotation: for axis 2, i = 0 and j = 1, so 90 degrees
    // take the row (1, 0, 0) to (0, 1, 0).
    const int i = (axis + 1) % 3;
    const int j = (axis + 2) % 3;
    const double c = std::cos(rad);
    const double s = std::sin(rad);
    R[i * n + i] = c;
    R[j * n + j] = c;
    R[i * n + j] = s;
    R[j * n + i] = -s;
    // R stands on the right, so the turn is about the fixed axes, and for n = 4 the translation
    // row turns too.
    MatMul(m, R, n, m);
    MatNormalize(m, n);
    return true;
}

// Builds R from the half-angle quaternion (x, y, z, w), which is a rotation for an axis of length
// 1. Axis (0, 0, 1) and 90 degrees give R[0] = 0 and R[1] = 1, as in MatRotateAxis.
void MatRotateVector(double* m, int n, const double axis[3], double rad) {
    const double w = std::cos(rad / 2.0);
    const double s = std::sin(rad / 2.0);
    const double x = axis[0] * s;
    const double y = axis[1] * s;
    const double z = axis[2] * s;
    double R[16];
    Identity(R, n);
    R[0] = 2.0 * (x * x + w * w - 0.5);
    R[1] = 2.0 * (z * w + y * x);
    R[2] = 2.0 * (z * x - y * w);
    R[n + 0] = 2.0 * (y * x - z * w);
    R[n + 1] = 2.0 * (y * y + w * w - 0.5);
    R[n + 2] = 2.0 * (x * w + z * y);
    R[2 * n + 0] = 2.0 * (y * w + z * x);
    R[2 * n + 1] = 2.0 * (z * y - x * w);
    R[2 * n + 2] = 2.0 * (z * z + w * w - 0.5);
    MatMul(m, R, n, m);
    MatNormalize(m, n);
}

bool MatSetOrientation(double* m, int n, int plane, const double u1[3], const double u2[3]) {
    if (!IsAxis(plane)) return false;
    double a[3], b[3], c[3];  // copies first: u1 or u2 may be rows of m
    Copy3(u1, a);
    Copy3(u2, b);
    // The normal goes into row plane, u1 and u2 into the next two cyclically: for plane 2, rows 2,
    // 0 and 1.
    Cross3(a, b, c);
    Copy3(c, m + plane * n);
    Copy3(a, m + ((plane + 1) % 3) * n);
    Copy3(b, m + ((plane + 2) % 3) * n);
    MatNormalize(m, n);
    return true;
}

// 0x00020100 names the axes 2, 1, 0. Repeated axes such as 0x00020002 pass; a field of 3 doesn't.
bool IsValidEAType(int type) {
    // Three axis fields and no other bits.
    return (type & ~0x000F0F0F) == 0 && IsAxis((type >> 16) & 15) && IsAxis((type >> 8) & 15) &&
           IsAxis(type & 15);
}

bool MatSetOrientationEA(double* m, int n, int type, double a1, double a2, double a3) {
    if (!IsValidEAType(type)) return false;
    // Gives m R(a3) R(a2) R(a1). The check above guarantees valid axes, so the results are
    // ignored.
    MatRotateAxis(m, n, type & 15, a3);
    MatRotateAxis(m, n, (type >> 8) & 15, a2);
    MatRotateAxis(m, n, (type >> 16) & 15, a1);
    return true;
}

bool MatSetOrientationFA(double* m, int n, int type, double a1, double a2, double a3) {
    if (!IsValidEAType(type)) return false;
    MatRotateAxis(m, n, (type >> 16) & 15, a1);
    MatRotateAxis(m, n, (type >> 8) & 15, a2);
    MatRotateAxis(m, n, type & 15, a3);
    return true;
}

void MatTransposeOrientation(double* m, int n) {
    for (int i = 0; i < 3; ++i) {
        // Starting at i + 1 swaps each pair once; a full loop would swap it back.
        for (int j = i + 1; j < 3; ++j) {
            const double t = m[i * n + j];
            m[i * n + j] = m[j * n + i];
            m[j * n + i] = t;
        }
    }
}

void MatInverseTransformation(double* m) {
    const double p[3] = {m[12], m[13], m[14]};
    double origin[3];
    // Must run before the transposition, since it needs the original rows. Rows (0, 1, 0), (-1, 0,
    // 0), (0, 0, 1) with p = (1, 2, 3) give (-2, 1, -3).
    for (int i = 0; i < 3; ++i) origin[i] = -Dot3(p, m + 4 * i);
    MatTransposeOrientation(m, 4);
    Copy3(origin, m + 12);
}

// Values within the tolerance become exactly 0, so rounding residue such as 1e-13 isn't passed on.
void MatToFloat(const double* m, int count, float* out) {
    const double t = GetMathRes();
    for (int i = 0; i < count; ++i)
        out[i] = (std::fabs(m[i]) <= t) ? 0.0f : static_cast<float>(m[i]);
}

}  // namespace KX::Detail
