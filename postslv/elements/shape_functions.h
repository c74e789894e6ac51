// Shape functions, their natural derivatives and the Jacobians of the element
// families.
//
// Layouts. Derivative routines of solids write 3 doubles per node, node after
// node: out[3k + j] = dN_k / d(natural coordinate j). Shell (2D) routines write
// 2 per node: out[2k + j]. Value routines write one double per node. Every
// routine fills caller buffers, allocates nothing and keeps no state.
//
// Natural coordinates and node order of each family: elements/reference_elements.h.
#pragma once

#include <cstdint>

namespace zq {

// ---- Linear families ------------------------------------------------------

// Hex8 from the six factors (1 + xi), (1 + eta), (1 + zeta), (1 - xi),
// (1 - eta), (1 - zeta): N_i = (1 + xi xi_i)(1 + eta eta_i)(1 + zeta zeta_i)/8.
void hex8_shape_derivatives(double out[24], const double* xi_p, const double* eta_p,
                            const double* zeta_p, const double* xi_m, const double* eta_m,
                            const double* zeta_m);
void hex8_shape_values(double out[8], const double* xi_p, const double* eta_p,
                       const double* zeta_p, const double* xi_m, const double* eta_m,
                       const double* zeta_m);

// Wedge6: N0 = L (1 - t)/2, N1 = r (1 - t)/2, N2 = s (1 - t)/2, N3..N5 the
// same with (1 + t). point = (r, s, t).
void wedge6_shape_derivatives(double out[18], const double point[3]);
void wedge6_shape_values(double out[6], double r, double s, double t);

// Pyramid5: base corner i N_i = (1 + xi xi_i)(1 + eta eta_i)/4 - zeta/4,
// apex N4 = zeta, not the rational pyramid functions, on purpose: the pyramid
// kernels' results are pinned to these. The derivatives do not depend on zeta.
void pyramid5_shape_derivatives(double out[15], const double* xi, const double* eta);

// Tet4 (N0 = L, N1 = xi, N2 = eta, N3 = zeta). J(i, c) = coords[i+1][c] -
// coords[0][c], rows i = edges from node 0 (column-major J[i + 3c]).
void tet4_jacobian(double J[9], const double coords[12]);
// K = inverse of the tet4_jacobian matrix. Node i+1's (d/dx, d/dy, d/dz) is
// column i of K; node 0's is minus the sum of the three columns.
void tet4_global_derivatives(double out[12], const double K[9]);

// Shell bilinear quadrilateral and triangles, 2 derivatives per node.
void quad4_shape_derivatives(double xi, double eta, double out[8]);
// N_0 = (1 - xi)(1 - eta)/4, N_1 = (1 + xi)(1 - eta)/4, N_2 = (1 + xi)(1 + eta)/4,
// N_3 = (1 - xi)(1 + eta)/4.
void quad4_shape_values(double xi, double eta, double out[4]);
// Tri3: N0 = 1 - r - s, N1 = r, N2 = s (constant derivatives).
void tri3_shape_derivatives(double out[6]);
// Tri6: N0 = (1-r-s)(1-2r-2s), N1 = r(2r-1), N2 = s(2s-1), N3 = 4r(1-r-s),
// N4 = 4rs, N5 = 4s(1-r-s).
void tri6_shape_derivatives(double r, double s, double out[12]);

// ---- Quadratic families ---------------------------------------------------
// Each corner function is the corner's linear function minus one half of the
// mid-side functions of the edges meeting at the corner
// (ShapeFamily::midsides_of_corner); the routines return the analytic partial
// derivatives.

void quad8_shape_derivatives(double xi, double eta, double out[16]);
void tet10_shape_derivatives(double out[30], const double* xi, const double* eta,
                             const double* zeta);
void wedge15_shape_derivatives(double out[45], const double* r, const double* s,
                               const double* t);
void hex20_shape_derivatives(double out[60], const double* xi, const double* eta,
                             const double* zeta);
// Base mid-side functions carry (1 - zeta)(1 - 2 zeta), apex-edge functions
// (1 +- 2 xi)(1 +- 2 eta) zeta (1 - zeta)/4; the apex-edge functions are not 1
// at their own nodes (0.25 at the edge midpoint). Kept as they stand on
// purpose: the quadratic pyramid's results are pinned to these functions.
void pyramid13_shape_derivatives(double out[39], const double* xi, const double* eta,
                                 const double* zeta);

// ---- Jacobians -------------------------------------------------------------

// J(j, c) = sum over k < n of dN[3k + j] * coords[3k + c], column-major
// J[j + 3c]: row j is the derivative of the position along natural coordinate j.
// Then natural derivatives = J (global derivatives), so global = J^-1 natural.
void jacobian_from_derivatives(double J[9], const double* coords, const double* dN, int32_t n);

// Global derivatives of n nodes (out[3k + c] = dN_k/dx_c, in the frame of
// coords) from natural derivatives dN (3 per node) and node coordinates
// (3 per node): J = jacobian_from_derivatives, K = J^-1 (mat3_inverse, no
// singularity check), out = K dN (mat_mul, 3x3 by 3 x n). Serves every solid
// family. out must not alias dN. J_out (9 doubles) receives J when not null.
void global_derivatives(double* out, const double* coords, const double* dN, int32_t n,
                        double* J_out = nullptr);

// Shell in-plane form: J(i, j) = sum over k < n of dN[2k + i] * coords[3k + j]
// for i, j in {0, 1} (coords 3 per node, x and y used), column-major J[i + 2j];
// out[2k + j] = (J^-1 dN_k)_j (mat2_inverse, no singularity check). out must
// not alias dN.
void global_derivatives_2d(double* out, const double* coords, const double* dN, int32_t n);

// Centroid derivatives of a kernel step: the mean of the derivatives at the
// sampling points, out[j] = (sum over p < points of dN[values * p + j]) * (1.0 / points),
// summed in point order; dN holds `values` derivatives per point.
void mean_point_derivatives(const double* dN, int32_t values, int32_t points, double* out);

// ---- Forms of the element table --------------------------------------------
// The routines above with the natural point xi (3 doubles; 2D families use the
// first two) first and the output second, as ShapeFamily holds them.

void tri3_derivatives_at(const double xi[3], double out[]);
void tri6_derivatives_at(const double xi[3], double out[]);
void quad4_derivatives_at(const double xi[3], double out[]);
void quad4_values_at(const double xi[3], double out[]);
void quad8_derivatives_at(const double xi[3], double out[]);
// Tet4: the constant natural derivatives of N0 = L, N1 = xi, N2 = eta, N3 = zeta.
void tet4_derivatives_at(const double xi[3], double out[]);
void tet10_derivatives_at(const double xi[3], double out[]);
void pyramid5_derivatives_at(const double xi[3], double out[]);
void pyramid13_derivatives_at(const double xi[3], double out[]);
void wedge6_derivatives_at(const double xi[3], double out[]);
void wedge6_values_at(const double xi[3], double out[]);
void wedge15_derivatives_at(const double xi[3], double out[]);
void hex8_derivatives_at(const double xi[3], double out[]);
void hex8_values_at(const double xi[3], double out[]);
void hex20_derivatives_at(const double xi[3], double out[]);

}  // namespace zq
