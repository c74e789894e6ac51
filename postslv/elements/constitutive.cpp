// Point strains, stiffness matrices, stresses of result rows and the beam
// fibre strain and stress.
#include "elements/constitutive.h"

#include <type_traits>

#include "core/math_kernel.h"
#include "elements/element_support.h"

namespace zq {

namespace {

// v rounded to single precision and widened back. The empty asm keeps the
// round trip: g++ 12's SLP vectoriser otherwise folds a double -> float ->
// double pair away at -O2.
inline double round_to_single(double v) {
    // The narrowing changes the value: 0.1 comes back as about 0.1000000015. Strains computed from
    // rounded gradients therefore differ from full double results from about the eighth digit on.
    float f = static_cast<float>(v);
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // The operand is marked as read and written in an SSE register, so the compiler must assume f
    // has changed and cannot cancel the two conversions.
    __asm__("" : "+x"(f));
#elif defined(__GNUC__)
    // Other processors get the same barrier through a memory operand, which does not depend on
    // register names.
    __asm__("" : "+m"(f));
#endif
    return static_cast<double>(f);
}

// Calls fn(strain_row, stress_row) for the rows a position selects.
template <class Fn>
void for_strain_stress_rows(int32_t position, int32_t n, int32_t strain_stride, int32_t stress_stride,
                       const double* node_strain, double* node_stress,
                       const double* centroid_strain, double* centroid_stress, Fn&& fn) {
    // A negative k stands for the centroid row, which has its own pair of arrays; any other k is
    // the index of a node row. Strain and stress rows advance by separate strides.
    zq::for_position_rows(n, position, [&](int32_t k) {
        if (k < 0) fn(centroid_strain, centroid_stress);
        else fn(node_strain + static_cast<int64_t>(k) * strain_stride,
                node_stress + static_cast<int64_t>(k) * stress_stride);
    });
}

void solid_stress(const double D[36], int32_t position, int32_t n, const double* node_strain,
                  double* node_stress, const double* centroid_strain, double* centroid_stress) {
    // A solid row is a single layer, hence the layer strides; shell rows hold two layers and use
    // the row strides instead.
    for_strain_stress_rows(position, n, kStrainLayer, kStressLayer, node_strain, node_stress, centroid_strain,
                      centroid_stress, [&](const double* strain, double* stress) {
                          // The sizes are passed as types so that the loops are compiled for a
                          // fixed 6 x 6 product. Results equal those of mat_vec_mul, including its
                          // skipping of exactly zero strains after the first.
                          constexpr std::integral_constant<int32_t, 6> six;
                          mat_vec_mul_loops(D, strain, six, six, stress);
                      });
}

void shell_stress(const double D[9], int32_t position, int32_t n, const double* node_strain,
                  double* node_stress, const double* centroid_strain, double* centroid_stress) {
    for_strain_stress_rows(position, n, kStrainRow, kStressRow, node_strain, node_stress, centroid_strain,
                      centroid_stress, [&](const double* strain, double* stress) {
                          // The two layers of a shell row are independent: each takes its own
                          // strain block and writes its own stress block with the same D.
                          for (int L = 0; L < 2; ++L) {
                              const double* e = strain + kStrainLayer * L;
                              double* s = stress + kStressLayer * L;
                              // The 3x3 matrix works on (xx, yy, xy), while a layer stores six
                              // components with xy at index 3. The entries at 2, 4 and 5 of the
                              // strain are not read.
                              const double exx = e[0], eyy = e[1], gxy = e[3];
                              s[0] = D[0] * exx + D[3] * eyy + D[6] * gxy;
                              s[1] = D[1] * exx + D[4] * eyy + D[7] * gxy;
                              s[3] = D[2] * exx + D[5] * eyy + D[8] * gxy;
                              // Plane stress has no out-of-plane components. They are written
                              // explicitly, so the caller's buffer needs no clearing.
                              s[2] = s[4] = s[5] = 0.0;
                          }
                      });
}

}  // namespace

// Strains come out as xx, yy, zz, xy, yz, zx, with shears as full engineering values. A measure
// that is neither linear nor Green-Lagrange leaves out untouched.
void solid_point_strain(const int32_t* n, const double* dN, const double* disp,
                        const int32_t* measure, double out[6]) {
    // Only the shape function gradients, three per node, pass through single precision;
    // displacements and sums stay double.
    auto d = [&](int k, int j) { return round_to_single(dN[3 * k + j]); };
    if (*measure == kLinearStrain) {
        // Summed in registers (out may not be re-read between nodes), node order.
        double e0 = 0.0, e1 = 0.0, e2 = 0.0, e3 = 0.0, e4 = 0.0, e5 = 0.0;
        // A single node with gradient (1, 0, 0) and displacement (0.1, 0.2, 0) contributes 0.1 to
        // xx and 0.2 to xy and nothing else.
        for (int32_t k = 0; k < *n; ++k) {
            const double ax = d(k, 0), ay = d(k, 1), az = d(k, 2);
            const double u = disp[3 * k], v = disp[3 * k + 1], w = disp[3 * k + 2];
            e0 += ax * u;
            e1 += ay * v;
            e2 += az * w;
            e3 += ax * v + ay * u;
            e4 += ay * w + az * v;
            e5 += az * u + ax * w;
        }
        out[0] = e0;
        out[1] = e1;
        out[2] = e2;
        out[3] = e3;
        out[4] = e4;
        out[5] = e5;
    } else if (*measure == kGreenLagrange) {
        // Entry 3c + j is the derivative of displacement component c along axis j. The gradient
        // must be summed over all nodes before the strains are formed, because the quadratic terms
        // are products of complete sums.
        double g[9] = {};  // ux uy uz vx vy vz wx wy wz
        for (int32_t k = 0; k < *n; ++k) {
            const double a[3] = {d(k, 0), d(k, 1), d(k, 2)};
            for (int c = 0; c < 3; ++c)
                for (int j = 0; j < 3; ++j) g[3 * c + j] += a[j] * disp[3 * k + c];
        }
        const double ux = g[0], uy = g[1], uz = g[2], vx = g[3], vy = g[4], vz = g[5];
        const double wx = g[6], wy = g[7], wz = g[8];
        // With ux = 0.1 as the only gradient the result is 0.1 + 0.01 / 2 = 0.105, against 0.1 for
        // the linear measure. The shears below have no division by 2 because they hold twice the
        // tensor component.
        out[0] = ux + (ux * ux + vx * vx + wx * wx) / 2;
        out[1] = vy + (uy * uy + vy * vy + wy * wy) / 2;
        out[2] = wz + (uz * uz + vz * vz + wz * wz) / 2;
        out[3] = vx + uy + ux * uy + vx * vy + wx * wy;
        out[4] = wy + vz + uy * uz + vy * vz + wy * wz;
        out[5] = wx + uz + ux * uz + vx * vz + wx * wz;
    }
}

void shell_point_strain(const int32_t* n, const double* dN, const double* disp, double z,
                        const int32_t* measure, double out[6]) {
    // An unknown measure returns before out is cleared, so the caller's values survive. Past this
    // point the else branch further down can only mean Green-Lagrange.
    if (*measure != kLinearStrain && *measure != kGreenLagrange) return;
    double ux = 0, uy = 0, vx = 0, vy = 0;
    for (int32_t k = 0; k < *n; ++k) {
        // Each node has six values, three translations followed by three rotations. The gradients
        // in dN are two per node and are used here in full double precision.
        const double* q = disp + 6 * k;
        // The rotations about y and x shift a point at height z off the mid-surface: with z = 0.5
        // and q[4] = 0.01, u grows by 0.005. At z = 0 only the membrane part remains.
        const double u = q[0] + z * q[4];
        const double v = q[1] - z * q[3];
        const double dx = dN[2 * k], dy = dN[2 * k + 1];
        ux += u * dx;
        uy += u * dy;
        vx += v * dx;
        vy += v * dy;
    }
    // Clearing comes first because the branches below fill only xx, yy and xy; the components at
    // 2, 4 and 5 stay 0.
    for (int i = 0; i < 6; ++i) out[i] = 0.0;
    if (*measure == kLinearStrain) {
        out[0] = ux;
        out[1] = vy;
        out[3] = uy + vx;
    } else {
        // The quadratic terms are built from the in-plane displacements u and v; the normal
        // displacement q[2] does not enter.
        out[0] = ux + (ux * ux + vx * vx) / 2;
        out[1] = vy + (uy * uy + vy * vy) / 2;
        out[3] = vx + uy + ux * uy + vx * vy;
    }
}

// The shear modulus is taken as given and not derived from E and nu. For E = 1 and nu = 0.25, l =
// 1 / (0.5 * 1.25) = 1.6, so the diagonal is 1.2 and the coupling 0.4. nu must not be 0.5, where l
// divides by zero.
void isotropic_stiffness_6x6(double D[36], double E, double G, double nu) {
    for (int i = 0; i < 36; ++i) D[i] = 0.0;
    const double l = E / ((1 - 2 * nu) * (1 + nu));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) D[i + 6 * j] = i == j ? (1 - nu) * l : nu * l;
    D[3 + 6 * 3] = D[4 + 6 * 4] = D[5 + 6 * 5] = G;
}

// Builds T so that T s is the six-component form of M S M^T, in the order xx, yy, zz, xy, yz, zx.
// In a stress vector a shear entry stands for two equal tensor entries, hence the 2 on the shear
// columns. A strain vector already stores the doubled shear, which moves the 2 to the shear rows.
void voigt_transform_6x6(const double M[9], double T[36], int32_t kind) {
    auto m = [&](int i, int j) { return M[i + 3 * j]; };
    auto t = [&](int i, int j) -> double& { return T[i + 6 * j]; };
    // For a 45 degree turn about z, a unit xx component gives xx = yy = 0.5 in both kinds, but xy
    // is 0.5 as stress and 1 as strain.
    const double row_factor = kind == kTransformStress ? 1.0 : 2.0;  // rows 3-5, columns 0-2
    const double col_factor = kind == kTransformStress ? 2.0 : 1.0;  // rows 0-2, columns 3-5
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t(i, j) = m(i, j) * m(i, j);
    for (int j = 0; j < 3; ++j) {
        t(3, j) = m(0, j) * m(1, j) * row_factor;
        t(4, j) = m(1, j) * m(2, j) * row_factor;
        t(5, j) = m(0, j) * m(2, j) * row_factor;
    }
    for (int i = 0; i < 3; ++i) {
        t(i, 3) = m(i, 0) * m(i, 1) * col_factor;
        t(i, 4) = m(i, 1) * m(i, 2) * col_factor;
        t(i, 5) = m(i, 0) * m(i, 2) * col_factor;
    }
    // The shear-to-shear block takes no factor: the doubling on input and output cancels for
    // strain, and the two symmetric tensor entries are written out as two products.
    t(3, 3) = m(0, 0) * m(1, 1) + m(0, 1) * m(1, 0);
    t(4, 3) = m(1, 0) * m(2, 1) + m(1, 1) * m(2, 0);
    t(5, 3) = m(0, 0) * m(2, 1) + m(0, 1) * m(2, 0);
    t(3, 4) = m(0, 1) * m(1, 2) + m(0, 2) * m(1, 1);
    t(4, 4) = m(1, 1) * m(2, 2) + m(1, 2) * m(2, 1);
    t(5, 4) = m(0, 1) * m(2, 2) + m(0, 2) * m(2, 1);
    t(3, 5) = m(0, 0) * m(1, 2) + m(0, 2) * m(1, 0);
    t(4, 5) = m(1, 0) * m(2, 2) + m(1, 2) * m(2, 0);
    t(5, 5) = m(0, 0) * m(2, 2) + m(0, 2) * m(2, 0);
}

void orthotropic_stiffness_6x6(double D[36], const double E[3], const double G[3],
                               const double nu[3], const double R[9]) {
    const double E1 = E[0], E2 = E[1], E3 = E[2];
    const double n1 = nu[0], n2 = nu[1], n3 = nu[2];
    double Dm[36] = {};
    auto d = [&](int i, int j) -> double& { return Dm[i + 6 * j]; };
    // nu[0] couples axes 1 and 2, nu[1] axes 2 and 3, nu[2] axes 1 and 3. With all moduli 1 and
    // all ratios 0.25, q = 0.78125, d(0, 0) = 0.9375 / q = 1.2 and d(1, 0) = 0.3125 / q = 0.4, the
    // same as the isotropic matrix.
    const double q = (1 - n1 * n1 - n2 * n2 - n3 * n3 - 2 * n1 * n2 * n3) / (E1 * E2 * E3);
    d(0, 0) = (1 - n2 * n2) / (E2 * E3 * q);
    d(1, 1) = (1 - n3 * n3) / (E1 * E3 * q);
    d(2, 2) = (1 - n1 * n1) / (E1 * E2 * q);
    d(1, 0) = (n3 * n2 + n1) / (E1 * E3 * q);
    d(0, 1) = (n2 * n3 + n1) / (E2 * E3 * q);
    d(2, 0) = (n2 * n1 + n3) / (E1 * E2 * q);
    d(0, 2) = (n2 * n1 + n3) / (E2 * E3 * q);
    d(2, 1) = (n3 * n1 + n2) / (E1 * E2 * q);
    d(1, 2) = (n1 * n3 + n2) / (E1 * E3 * q);
    d(3, 3) = G[0];
    d(4, 4) = G[1];
    d(5, 5) = G[2];
    // Not symmetric unless the moduli are equal, and used so on purpose: the
    // recovered orthotropic stresses are pinned to this matrix.
    double Rt[9], Ta[36], Tb[36], TaD[36];
    // Read from right to left, D = Ta Dm Tb takes a strain into the material axes (Tb, from R
    // transposed), applies the material law there and turns the stress back (Ta, from R). R
    // therefore has the material axes as its columns.
    mat3_transpose(R, Rt);
    voigt_transform_6x6(R, Ta, kTransformStress);
    voigt_transform_6x6(Rt, Tb, kTransformStrain);
    // The intermediate product needs its own array because mat_mul does not allow its output to
    // alias an input.
    mat_mul(Ta, Dm, 6, 6, 6, TaD);
    mat_mul(TaD, Tb, 6, 6, 6, D);
}

// This is the 3D law with the zz stress eliminated. For E = 1 and nu = 0.25, e = 1 / 0.9375 =
// 1.0667, which equals 1.2 - 0.4 * 0.4 / 1.2 from the 3D matrix.
void plane_stress_isotropic_matrix(double D[9], double E, double G, double nu) {
    const double e = E / (1 - nu * nu);
    D[0] = e;
    D[1] = e * nu;
    D[2] = 0;
    D[3] = e * nu;
    D[4] = e;
    D[5] = 0;
    D[6] = 0;
    D[7] = 0;
    D[8] = G;
}

void plane_stress_orthotropic_matrix(double D[9], const double E[3], const double G[3],
                                     const double nu[3], const double R[9]) {
    // Only the first Poisson ratio, the first two Young's moduli and the first shear modulus are
    // used in plane stress. A ratio of 1 or -1 makes k zero.
    const double k = 1 - nu[0] * nu[0];
    // Rows (E1/k, nu1 E1/k, 0), (nu1 E2/k, E2/k, 0), (0, 0, G1), column-major.
    const double D0[9] = {E[0] / k, nu[0] * E[1] / k, 0, nu[0] * E[0] / k, E[1] / k, 0, 0, 0, G[0]};
    // Only the in-plane 2x2 block of R is read. For a quarter turn about z (a = 0, b = 1, c = -1,
    // d = 0) the normal directions swap and D(0, 0) becomes E[1] / k.
    const double a = R[0], b = R[1], c = R[3], d = R[4];
    // Rows (a^2, c^2, 2ac), (b^2, d^2, 2bd), (ab, cd, ad + bc).
    const double A[9] = {a * a, b * b, a * b, c * c, d * d, c * d, 2 * a * c, 2 * b * d, a * d + b * c};
    // A turns stresses from material to shell axes. With engineering shear its transpose turns
    // strains the other way, so no separate strain transform is built.
    double At[9], AD[9];
    mat3_transpose(A, At);
    mat_mul(A, D0, 3, 3, 3, AD);
    mat_mul(AD, At, 3, 3, 3, D);
}

void solid_stress_isotropic(const Cmaterial* material, int32_t position, int32_t n,
                            const double* node_strain, double* node_stress,
                            const double* centroid_strain, double* centroid_stress) {
    // One matrix is built per call and applied to every selected row, so all rows of an element
    // share the same material values.
    double D[36];
    isotropic_stiffness_6x6(D, material->young, material->shear, material->poisson);
    solid_stress(D, position, n, node_strain, node_stress, centroid_strain, centroid_stress);
}

void solid_stress_orthotropic(const Cmaterial* material, const double R[9], int32_t position,
                              int32_t n, const double* node_strain, double* node_stress,
                              const double* centroid_strain, double* centroid_stress) {
    // The matrix is already rotated by R, so strains go in and stresses come out in the same axes
    // and the rows need no rotation of their own.
    double D[36];
    orthotropic_stiffness_6x6(D, material->young_ortho, material->shear_ortho,
                              material->poisson_ortho, R);
    solid_stress(D, position, n, node_strain, node_stress, centroid_strain, centroid_stress);
}

void shell_stress_isotropic(const Cmaterial* material, int32_t position, int32_t n,
                            const double* node_strain, double* node_stress,
                            const double* centroid_strain, double* centroid_stress) {
    double D[9];
    plane_stress_isotropic_matrix(D, material->young, material->shear, material->poisson);
    shell_stress(D, position, n, node_strain, node_stress, centroid_strain, centroid_stress);
}

void shell_stress_orthotropic(const Cmaterial* material, const double R[9], int32_t position,
                              int32_t n, const double* node_strain, double* node_stress,
                              const double* centroid_strain, double* centroid_stress) {
    // As for solids, the rotation by R is contained in D, and both layers of every row share that
    // one material orientation.
    double D[9];
    plane_stress_orthotropic_matrix(D, material->young_ortho, material->shear_ortho,
                                    material->poisson_ortho, R);
    shell_stress(D, position, n, node_strain, node_stress, centroid_strain, centroid_stress);
}

// u holds three translations and three rotations of node 1, then the same for node 2, in beam
// axes. L must not be 0. With L = 2, r = 0.1 and only u[11] = 0.01, f2 is -1 and the bending
// strain is 0.1 * 0.01 = 0.001.
void beam_strain_stress(double L, double r, double E, double G, const double u[12],
                        const double R[9], double strain[6], double stress[6]) {
    const double inv3 = 1.0 / (L * L * L);
    const double f6 = 6 * L * inv3;       // 6 / L^2
    const double f4 = -4 * L * L * inv3;  // -4 / L
    const double f2 = -2 * L * L * inv3;  // -2 / L
    // Axial strain plus the bending strain of both planes at node 1 (x = 0),
    // the two terms with the same sign although a rotation about y enters w'
    // with the sign opposite to a rotation about z in v': kept on purpose, the
    // beam results are pinned to it (for rotations alone it is the fibre at
    // y = +r, z = -r).
    const double eps = (u[6] - u[0]) / L - r * (f6 * (u[7] - u[1]) + f4 * u[5] + f2 * u[11]) -
                       r * (f6 * (u[8] - u[2]) + f4 * u[4] + f2 * u[10]);
    // Twist per length times radius gives the full engineering shear: a relative twist of 0.02
    // over L = 2 at r = 0.1 gives 0.001.
    const double gam = r * (u[9] - u[3]) / L;
    const double local_strain[6] = {eps, 0, 0, 0, 0, gam};
    // Strain and stress need different rotation kinds because the strain vector stores the full
    // shear angle while the stress vector stores the tensor component.
    rotate_voigt_tensor(local_strain, R, kRotateStrain, strain);
    // The stress follows directly from E and G for the two strains present, without a 6x6 matrix,
    // so the lateral normal stresses are 0.
    const double local_stress[6] = {E * eps, 0, 0, 0, 0, G * gam};
    rotate_voigt_tensor(local_stress, R, kRotateStress, stress);
}

}  // namespace zq
