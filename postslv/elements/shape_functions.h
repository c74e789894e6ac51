// Shape functions, their natural derivatives and Jacobians of the element
// families, and the family table (node order, mid-side pairs,
// sampling points) that the element kernels, the averaging and the mappers read.
//
// Layouts. Derivative routines of solids write 3 doubles per node, node after
// node: out[3k + j] = dN_k / d(natural coordinate j). Shell (2D) routines write
// 2 per node: out[2k + j]. Value routines write one double per node. Every
// routine fills caller buffers, allocates nothing and keeps no state.
//
// Natural coordinates and node order:
//   Tri3, Tri6     r, s (area coordinates); corners 0 (0,0), 1 (1,0), 2 (0,1);
//                  mid-side 3 (0-1), 4 (1-2), 5 (2-0).
//   Quad4, Quad8   xi, eta in [-1, 1]; corners 0 (-1,-1), 1 (1,-1), 2 (1,1),
//                  3 (-1,1); mid-side 4 (0-1), 5 (1-2), 6 (2-3), 7 (3-0).
//   Tet4, Tet10    xi, eta, zeta, L = 1 - xi - eta - zeta; corners 0 (L),
//                  1 (xi), 2 (eta), 3 (zeta); mid-side 4 (0-1), 5 (1-2),
//                  6 (2-0), 7 (0-3), 8 (1-3), 9 (2-3).
//   Wedge6, 15     r, s (triangle, L = 1 - r - s), t in [-1, 1]; corners
//                  0 (L, t=-1), 1 (r, -1), 2 (s, -1), 3 (L, +1), 4 (r, +1),
//                  5 (s, +1); mid-side 6 (0-1), 7 (1-2), 8 (2-0), 9 (0-3),
//                  10 (1-4), 11 (2-5), 12 (3-4), 13 (4-5), 14 (5-3).
//   Hex8, Hex20    xi, eta, zeta in [-1, 1]; corners 0 (-,-,-), 1 (+,-,-),
//                  2 (+,+,-), 3 (-,+,-), 4 (-,-,+), 5 (+,-,+), 6 (+,+,+),
//                  7 (-,+,+); mid-side 8-11 bottom (0-1, 1-2, 2-3, 3-0),
//                  12-15 vertical (0-4, 1-5, 2-6, 3-7), 16-19 top (4-5, 5-6,
//                  6-7, 7-4).
//   Pyramid13      xi, eta (base, zeta = 0), zeta (height, apex 4 at (0,0,1));
//                  base 0 (-1,-1), 1 (1,-1), 2 (1,1), 3 (-1,1); mid-side
//                  5 (0-1), 6 (1-2), 7 (2-3), 8 (3-0), 9 (0-4), 10 (1-4),
//                  11 (2-4), 12 (3-4).
//   Pyramid5       as Pyramid13 but base 0 (1,1), 1 (-1,1), 2 (-1,-1), 3 (1,-1).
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
// apex N4 = zeta. The derivatives do not depend on zeta.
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
// (ElementFamily::midsides_of_corner); the routines return the analytic partial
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
// at their own nodes (0.25 at the edge midpoint).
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

// ---- Family table ----------------------------------------------------------

enum class Shape : int32_t {
    Tri3, Tri6, Quad4, Quad8,
    Tet4, Tet10, Pyramid5, Pyramid13, Wedge6, Wedge15, Hex8, Hex20,
};
inline constexpr int32_t kShapeCount = 12;
inline constexpr int32_t kMaxNodes = 20;   // Hex20
inline constexpr int32_t kMaxPoints = 8;   // Hex8, Hex20
inline constexpr int32_t kMaxMidsidesOfCorner = 4;  // the pyramid apex

// One row per element family. Natural coordinates are 3 doubles per point for
// every family; 2D families leave the third at 0. Strains are sampled at the
// points; their weights are not used.
struct ElementFamily {
    const char* name;
    int32_t type_code;     // zq::APIElementType code of the element
    int32_t dim;           // natural coordinates: 2 (shells) or 3 (solids)
    int32_t nodes;
    int32_t corners;       // nodes 0 .. corners-1 (the pyramid apex included)
    int32_t frame_nodes;   // nodes 0 .. frame_nodes-1 give the frame and centre
    int32_t points;        // sampling points; 1 (the centroid) for constant derivatives
    const double (*node_xi)[3];          // [nodes] natural coordinates of the nodes
    const double (*point_xi)[3];         // [points] sampling points in order
    double centre_xi[3];                 // where the plot evaluates the centroid value
    // [nodes - corners] end corners of mid-side node corners + m; null if linear.
    const int32_t (*corner_of_midside)[2];
    // [corners] mid-side nodes of the edges meeting at each corner, -1 padded;
    // null if linear. The order is the one the corner functions subtract in.
    const int32_t (*midsides_of_corner)[kMaxMidsidesOfCorner];
    // [corners] sampling point whose value corner node k takes (no
    // extrapolation); null where corners are extrapolated or strain is constant.
    const int32_t* node_point;
    // Values (one per node) at xi; null where no kernel needs them.
    void (*shape_values)(const double xi[3], double out[]);
    // Natural derivatives (dim per node) at xi.
    void (*shape_derivatives)(const double xi[3], double out[]);
};

extern const ElementFamily kElementFamilies[kShapeCount];

inline const ElementFamily& element_family(Shape s) {
    return kElementFamilies[static_cast<int32_t>(s)];
}
// Row of the family with this element type code; null for codes without a
// shape-function family (beams 0, codes 1, 6, 17 and unknown codes).
const ElementFamily* element_family_for_type(int32_t type_code);

}  // namespace zq
