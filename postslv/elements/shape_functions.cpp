// Shape functions and natural derivatives of every element family, and the
// solid and shell Jacobians.
#include "elements/shape_functions.h"

#include <cmath>

#include "core/math_kernel.h"
#include "elements/reference_elements.h"

namespace zq {

namespace {

using namespace reference;

// ---- Helpers --------------------------------------------------------------

// Corner c's derivatives (already holding its linear function's) minus one
// half of the derivatives of the mid-side functions listed for it.
void subtract_half_midsides(const int32_t (*corner_edges)[kMaxMidsidesOfCorner],
                            int32_t corners, int32_t dim, double* out) {
    // Differentiation is linear, so the combination that builds a corner function also builds its
    // derivatives. Corner rows are changed in place while the mid-side rows are only read, so
    // every mid-side row and the linear corner rows must be complete before this call, and calling
    // it twice would subtract twice.
    for (int32_t c = 0; c < corners; ++c) {
        for (int32_t j = 0; j < dim; ++j) {
            double sum = 0.0;
            // A negative entry ends the list of a corner with fewer edges than the table is wide.
            // The bound is tested first, so a full row is not read past its end.
            for (int32_t e = 0; e < kMaxMidsidesOfCorner && corner_edges[c][e] >= 0; ++e)
                sum += out[dim * corner_edges[c][e] + j];
            out[dim * c + j] -= sum * 0.5;
        }
    }
}

// Pyramid corner functions (1 + xi xi_i)(1 + eta eta_i)/4 - zeta/4 and apex zeta.
void pyramid_linear_derivatives(const double (*node)[3], double xi, double eta, double* out) {
    // The base rows give -0.25 each along zeta and the apex gives 1, so the zeta derivatives sum
    // to zero as they must for functions that sum to one.
    for (int32_t i = 0; i < 4; ++i) {
        const double xi_i = node[i][0], eta_i = node[i][1];
        out[3 * i + 0] = xi_i * (1.0 + eta * eta_i) / 4.0;
        out[3 * i + 1] = eta_i * (1.0 + xi * xi_i) / 4.0;
        out[3 * i + 2] = -0.25;
    }
    out[12] = 0.0;
    out[13] = 0.0;
    out[14] = 1.0;
}

// Quadratic edge function along axis a of a quadrilateral, (1 - q_a^2)(1 + q_b s_b)/2,
// with its derivatives in d[a], d[b]; returns the value.
double quad_edge(const double q[2], const double node[3], double d[2]) {
    // A mid-side node has coordinate 0 on the axis its edge follows, so an exact zero picks a.
    // Node (0, -1) gives a = 0, b = 1, s_b = -1 and the function (1 - xi^2)(1 - eta)/2, which is 1
    // at that node.
    const int a = node[0] == 0.0 ? 0 : 1, b = 1 - a;
    const double s_b = node[b];
    const double along = 1.0 - q[a] * q[a], across = 1.0 + q[b] * s_b;
    // The 2 from differentiating q_a^2 cancels the division by 2, so no factor remains here,
    // unlike in d[b].
    d[a] = -q[a] * across;
    d[b] = along * s_b / 2.0;
    return along * across / 2.0;
}

}  // namespace

// ---- Forms of the element table (natural point first, output second) -----

void tri3_derivatives_at(const double[3], double out[]) { tri3_shape_derivatives(out); }
void tri6_derivatives_at(const double p[3], double out[]) { tri6_shape_derivatives(p[0], p[1], out); }
void quad4_derivatives_at(const double p[3], double out[]) { quad4_shape_derivatives(p[0], p[1], out); }
void quad4_values_at(const double p[3], double out[]) { quad4_shape_values(p[0], p[1], out); }
void quad8_derivatives_at(const double p[3], double out[]) { quad8_shape_derivatives(p[0], p[1], out); }
// Tet4: N0 = L, N1 = xi, N2 = eta, N3 = zeta; constant derivatives.
void tet4_derivatives_at(const double[3], double out[]) {
    // Three entries per node, node 0 first. The point is never read, which lets
    // tet10_shape_derivatives pass a null pointer for it.
    constexpr double d[12] = {-1, -1, -1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 12; ++i) out[i] = d[i];
}
void tet10_derivatives_at(const double p[3], double out[]) {
    tet10_shape_derivatives(out, &p[0], &p[1], &p[2]);
}
void pyramid5_derivatives_at(const double p[3], double out[]) {
    pyramid5_shape_derivatives(out, &p[0], &p[1]);
}
void pyramid13_derivatives_at(const double p[3], double out[]) {
    pyramid13_shape_derivatives(out, &p[0], &p[1], &p[2]);
}
void wedge6_derivatives_at(const double p[3], double out[]) { wedge6_shape_derivatives(out, p); }
void wedge6_values_at(const double p[3], double out[]) { wedge6_shape_values(out, p[0], p[1], p[2]); }
void wedge15_derivatives_at(const double p[3], double out[]) {
    wedge15_shape_derivatives(out, &p[0], &p[1], &p[2]);
}
void hex8_derivatives_at(const double p[3], double out[]) {
    // The three plus factors come before the three minus factors, in the parameter order of the
    // hex8 routines. For p[0] = 0.5, f[0] is 1.5 and f[3] is 0.5.
    const double f[6] = {1.0 + p[0], 1.0 + p[1], 1.0 + p[2], 1.0 - p[0], 1.0 - p[1], 1.0 - p[2]};
    hex8_shape_derivatives(out, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
}
void hex8_values_at(const double p[3], double out[]) {
    const double f[6] = {1.0 + p[0], 1.0 + p[1], 1.0 + p[2], 1.0 - p[0], 1.0 - p[1], 1.0 - p[2]};
    hex8_shape_values(out, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
}
void hex20_derivatives_at(const double p[3], double out[]) {
    hex20_shape_derivatives(out, &p[0], &p[1], &p[2]);
}

// ---- Linear families ------------------------------------------------------

void hex8_shape_derivatives(double out[24], const double* xi_p, const double* eta_p,
                            const double* zeta_p, const double* xi_m, const double* eta_m,
                            const double* zeta_m) {
    // With corner coordinates of +1 or -1, (1 + xi xi_i) is one of the two ready factors, so the
    // sign of the coordinate selects it and nothing is recomputed per node.
    for (int32_t i = 0; i < 8; ++i) {
        const double* s = kHexNodes[i];
        const double fx = s[0] > 0 ? *xi_p : *xi_m;
        const double fy = s[1] > 0 ? *eta_p : *eta_m;
        const double fz = s[2] > 0 ? *zeta_p : *zeta_m;
        // Differentiating a factor leaves the node's sign, so each row holds that sign times the
        // two other factors. At the element centre all factors are 1 and every entry is +0.125 or
        // -0.125.
        out[3 * i + 0] = s[0] * fy * fz * 0.125;
        out[3 * i + 1] = s[1] * fx * fz * 0.125;
        out[3 * i + 2] = s[2] * fx * fy * 0.125;
    }
}

void hex8_shape_values(double out[8], const double* xi_p, const double* eta_p,
                       const double* zeta_p, const double* xi_m, const double* eta_m,
                       const double* zeta_m) {
    for (int32_t i = 0; i < 8; ++i) {
        const double* s = kHexNodes[i];
        const double fx = s[0] > 0 ? *xi_p : *xi_m;
        const double fy = s[1] > 0 ? *eta_p : *eta_m;
        const double fz = s[2] > 0 ? *zeta_p : *zeta_m;
        // At the node's own corner the three chosen factors are 2, giving 8 * 0.125 = 1; at any
        // other corner one of them is 0.
        out[i] = fx * fy * fz * 0.125;
    }
}

void wedge6_shape_derivatives(double out[18], const double point[3]) {
    const double r = point[0], s = point[1], t = point[2];
    const double L = 1.0 - r - s;
    // Linear weights of the bottom and top triangles; they sum to 1, and their t derivatives are
    // -0.5 and +0.5, which are the halves in every third entry below.
    const double lo = (1.0 - t) * 0.5, hi = (1.0 + t) * 0.5;
    const double d[18] = {
        -lo, -lo, -L * 0.5,  lo, 0.0, -r * 0.5,  0.0, lo, -s * 0.5,
        -hi, -hi, L * 0.5,   hi, 0.0, r * 0.5,   0.0, hi, s * 0.5};
    for (int i = 0; i < 18; ++i) out[i] = d[i];
}

void wedge6_shape_values(double out[6], double r, double s, double t) {
    const double L = 1.0 - r - s;
    const double lo = (1.0 - t) * 0.5, hi = (1.0 + t) * 0.5;
    out[0] = L * lo;
    out[1] = r * lo;
    out[2] = s * lo;
    out[3] = L * hi;
    out[4] = r * hi;
    out[5] = s * hi;
}

void pyramid5_shape_derivatives(double out[15], const double* xi, const double* eta) {
    pyramid_linear_derivatives(kPyramid5Nodes, *xi, *eta, out);
}

void tet4_jacobian(double J[9], const double coords[12]) {
    // Same matrix as jacobian_from_derivatives would give with the constant Tet4 derivatives: the
    // -1 row of node 0 and the single 1 of node i + 1 reduce each sum to one difference.
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) J[i + 3 * c] = coords[3 * (i + 1) + c] - coords[c];
}

void tet4_global_derivatives(double out[12], const double K[9]) {
    for (int c = 0; c < 3; ++c) {
        out[3 + c] = K[c];
        out[6 + c] = K[3 + c];
        out[9 + c] = K[6 + c];
        // Node 0 takes minus the other three so that the four gradients sum to zero; a uniform
        // nodal field then has no gradient.
        out[c] = -(K[c] + K[3 + c] + K[6 + c]);
    }
}

void quad4_shape_derivatives(double xi, double eta, double out[8]) {
    out[0] = -(1.0 - eta) / 4.0;
    out[1] = -(1.0 - xi) / 4.0;
    out[2] = (1.0 - eta) / 4.0;
    out[3] = -(1.0 + xi) / 4.0;
    out[4] = (1.0 + eta) / 4.0;
    out[5] = (1.0 + xi) / 4.0;
    out[6] = -(1.0 + eta) / 4.0;
    out[7] = (1.0 - xi) / 4.0;
}

void quad4_shape_values(double xi, double eta, double out[4]) {
    out[0] = (1.0 - xi) * (1.0 - eta) / 4.0;
    out[1] = (1.0 + xi) * (1.0 - eta) / 4.0;
    out[2] = (1.0 + xi) * (1.0 + eta) / 4.0;
    out[3] = (1.0 - xi) * (1.0 + eta) / 4.0;
}

void tri3_shape_derivatives(double out[6]) {
    out[0] = -1.0;
    out[1] = -1.0;
    out[2] = 1.0;
    out[3] = 0.0;
    out[4] = 0.0;
    out[5] = 1.0;
}

void tri6_shape_derivatives(double r, double s, double out[12]) {
    // Mid-side functions 4r(1-r-s), 4rs, 4s(1-r-s); corners from the linear
    // functions minus half their two edges.
    out[6] = 4.0 * (1.0 - 2.0 * r - s);
    out[7] = -4.0 * r;
    out[8] = 4.0 * s;
    out[9] = 4.0 * r;
    out[10] = -4.0 * s;
    out[11] = 4.0 * (1.0 - r - 2.0 * s);
    // Writes only out[0..5], so the mid-side rows above survive. It has to run before the
    // subtraction, which expects the linear derivatives in the corner rows.
    tri3_shape_derivatives(out);
    // At r = s = 0 the two edges at corner 0 have r derivatives 4 and 0, so its entry becomes -1 -
    // 0.5 * 4 = -3, the slope of (1-r-s)(1-2r-2s) there.
    subtract_half_midsides(kTri6Corner, 3, 2, out);
}

// ---- Quadratic families ---------------------------------------------------

void quad8_shape_derivatives(double xi, double eta, double out[16]) {
    const double q[2] = {xi, eta};
    quad4_shape_derivatives(xi, eta, out);
    // Only the derivatives are wanted here, so the returned value is dropped.
    for (int32_t m = 4; m < 8; ++m) quad_edge(q, kQuadNodes[m], &out[2 * m]);
    // At (-1, -1) the linear xi derivative of that corner is -0.5 and its edges give 2 and 0, so
    // the result is -0.5 - 1 = -1.5.
    subtract_half_midsides(kQuad8Corner, 4, 2, out);
}

void tet10_shape_derivatives(double out[30], const double* xi, const double* eta,
                             const double* zeta) {
    const double T[4] = {1.0 - *xi - *eta - *zeta, *xi, *eta, *zeta};
    tet4_derivatives_at(nullptr, out);
    const double* dT = out;  // corner rows still hold the linear gradients
    // Each mid-side function is 4 T_a T_b, differentiated by the product rule; halfway along its
    // edge both T are 0.5 and the function is 1.
    for (int32_t m = 0; m < 6; ++m) {
        const int32_t a = kTet10Midside[m][0], b = kTet10Midside[m][1];
        for (int j = 0; j < 3; ++j)
            out[3 * (4 + m) + j] = 4.0 * (dT[3 * a + j] * T[b] + T[a] * dT[3 * b + j]);
    }
    // Must stay after the loop: dT points into the corner rows that this call overwrites.
    subtract_half_midsides(kTet10Corner, 4, 3, out);
}

void wedge15_shape_derivatives(double out[45], const double* r, const double* s,
                               const double* t) {
    const double p[3] = {*r, *s, *t};
    const double T[3] = {1.0 - p[0] - p[1], p[0], p[1]};     // L, r, s
    const double dT[3][2] = {{-1.0, -1.0}, {1.0, 0.0}, {0.0, 1.0}};
    wedge6_shape_derivatives(out, p);
    for (int32_t m = 0; m < 9; ++m) {
        const int32_t a = kWedge15Midside[m][0], b = kWedge15Midside[m][1];
        double* d = &out[3 * (6 + m)];
        // Corners 0 to 2 form the bottom triangle and 3 to 5 the top one, so a difference of 3
        // marks a vertical edge. The test needs the lower corner first in the pair; for (1, 4), i
        // is 1 and the function is r (1 - t^2).
        if (b == a + 3) {
            // Vertical edge over triangle function a: a (1 - t^2).
            const int32_t i = a % 3;
            d[0] = dT[i][0] * (1.0 - p[2] * p[2]);
            d[1] = dT[i][1] * (1.0 - p[2] * p[2]);
            d[2] = -2.0 * T[i] * p[2];
        } else {
            // Bottom edge 2 a b (1 - t), top edge 2 a b (1 + t).
            const int32_t i = a % 3, k = b % 3;
            // Both ends of this edge lie on the same triangle, so a alone tells bottom from top.
            // The sign is also the t derivative of level, hence its place in d[2].
            const double sign = a < 3 ? -1.0 : 1.0;
            const double level = 1.0 + sign * p[2];
            d[0] = 2.0 * (dT[i][0] * T[k] + T[i] * dT[k][0]) * level;
            d[1] = 2.0 * (dT[i][1] * T[k] + T[i] * dT[k][1]) * level;
            d[2] = 2.0 * T[i] * T[k] * sign;
        }
    }
    subtract_half_midsides(kWedge15Corner, 6, 3, out);
}

void hex20_shape_derivatives(double out[60], const double* xi, const double* eta,
                             const double* zeta) {
    const double q[3] = {*xi, *eta, *zeta};
    // Fills the first eight rows with the trilinear derivatives; the loop then writes rows 8 to 19
    // only.
    hex8_derivatives_at(q, out);
    for (int32_t m = 8; m < 20; ++m) {
        // Edge along axis a at the other two coordinates (s_b, s_c):
        // (1 - q_a^2)(1 + q_b s_b)(1 + q_c s_c)/4.
        const double* node = kHexNodes[m];
        // The edge runs along the axis where its mid-side node has coordinate 0. The other two
        // axes follow cyclically: a = 1 gives b = 2 and c = 0.
        const int a = node[0] == 0.0 ? 0 : (node[1] == 0.0 ? 1 : 2);
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        const double along = 1.0 - q[a] * q[a];
        const double fb = 1.0 + q[b] * node[b], fc = 1.0 + q[c] * node[c];
        double* d = &out[3 * m];
        // Dividing by 4 makes the function 1 at its own node, where along is 1 and both fb and fc
        // are 2.
        d[a] = -2.0 * q[a] * fb * fc / 4.0;
        d[b] = along * node[b] * fc / 4.0;
        d[c] = along * fb * node[c] / 4.0;
    }
    subtract_half_midsides(kHex20Corner, 8, 3, out);
}

void pyramid13_shape_derivatives(double out[39], const double* xi, const double* eta,
                                 const double* zeta) {
    const double q[2] = {*xi, *eta};
    const double z = *zeta;
    pyramid_linear_derivatives(kPyramid13Nodes, q[0], q[1], out);
    // Base edges: quadrilateral edge function times Z = (1 - zeta)(1 - 2 zeta).
    const double Z = (1.0 - z) * (1.0 - 2.0 * z), dZ = 4.0 * z - 3.0;
    for (int32_t m = 5; m < 9; ++m) {
        double dq[2];
        // quad_edge reads only the first two coordinates of the node, so a three-coordinate
        // pyramid node fits. Q is needed here because zeta acts through Z alone.
        const double Q = quad_edge(q, kPyramid13Nodes[m], dq);
        out[3 * m + 0] = dq[0] * Z;
        out[3 * m + 1] = dq[1] * Z;
        out[3 * m + 2] = Q * dZ;
    }
    // Apex edges over base corner c: (1 + 2 s_x xi)(1 + 2 s_y eta) W / 4, W = zeta (1 - zeta).
    const double W = z * (1.0 - z), dW = 1.0 - 2.0 * z;
    for (int32_t m = 9; m < 13; ++m) {
        // The mid-side table starts at node 5, hence m - 5, and the first entry of an apex edge's
        // pair is taken as its base corner.
        const double* corner = kPyramid13Nodes[kPyramid13Midside[m - 5][0]];
        const double fx = 1.0 + 2.0 * corner[0] * q[0], fy = 1.0 + 2.0 * corner[1] * q[1];
        out[3 * m + 0] = 2.0 * corner[0] * fy * W / 4.0;
        out[3 * m + 1] = 2.0 * corner[1] * fx * W / 4.0;
        out[3 * m + 2] = fx * fy * dW / 4.0;
    }
    // Five corners, so the apex row is corrected by its edges as well as the four base rows.
    subtract_half_midsides(kPyramid13Corner, 5, 3, out);
}

// ---- Jacobians -------------------------------------------------------------

void jacobian_from_derivatives(double J[9], const double* coords, const double* dN, int32_t n) {
    // For an axis-aligned Hex8 cube of edge 10, positions are 5 times the natural coordinates plus
    // a shift, so J is 5 on the diagonal and 0 elsewhere. The shift drops out because the
    // derivatives of each direction sum to zero.
    for (int j = 0; j < 3; ++j) {
        for (int c = 0; c < 3; ++c) {
            double sum = 0.0;
            for (int32_t k = 0; k < n; ++k) sum += dN[3 * k + j] * coords[3 * k + c];
            J[j + 3 * c] = sum;
        }
    }
}

void global_derivatives(double* out, const double* coords, const double* dN, int32_t n,
                        double* J_out) {
    double J[9], K[9];
    jacobian_from_derivatives(J, coords, dN, n);
    mat3_inverse(J, K);
    // dN stored node after node is already a column-major 3 x n matrix, one column per node, so it
    // needs no reordering and out gets the same layout.
    mat_mul(K, dN, 3, 3, n, out);
    // The caller receives J itself, not the inverse used above.
    if (J_out != nullptr)
        for (int i = 0; i < 9; ++i) J_out[i] = J[i];
}

void global_derivatives_2d(double* out, const double* coords, const double* dN, int32_t n) {
    double J[4], K[4];
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            double sum = 0.0;
            // The strides differ: two derivatives but three coordinates per node. The third
            // coordinate is skipped, so coords must already be in a frame whose x and y lie in the
            // shell's plane.
            for (int32_t k = 0; k < n; ++k) sum += dN[2 * k + i] * coords[3 * k + j];
            J[i + 2 * j] = sum;
        }
    }
    mat2_inverse(J, K);
    mat_mul(K, dN, 2, 2, n, out);
}

void mean_point_derivatives(const double* dN, int32_t values, int32_t points, double* out) {
    // points must be at least 1; with 0 the scale is infinite and the zero sums turn into NaN.
    const double scale = 1.0 / points;
    // Point after point over all values (a loop the compiler vectorises); each
    // value's sum still runs from 0.0 in point order.
    for (int32_t j = 0; j < values; ++j) out[j] = 0.0;
    // out has been cleared by now, so it must not overlap dN.
    for (int32_t p = 0; p < points; ++p) {
        // The cast widens the product to 64 bits, so a large values * p does not overflow int32_t.
        const double* d = dN + static_cast<int64_t>(values) * p;
        for (int32_t j = 0; j < values; ++j) out[j] += d[j];
    }
    for (int32_t j = 0; j < values; ++j) out[j] *= scale;
}

}  // namespace zq
