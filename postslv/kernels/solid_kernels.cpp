// Kernels of the linear solids. One routine serves Pyramid5, Wedge6 and Hex8:
// the family table gives the sampling points and natural derivatives, and each
// family carries its frame and its way from point strains to nodal strains
// (copy, linear or trilinear extrapolation). Tet4 has constant derivatives and
// one strain for the whole element.
#include <cmath>

#include "core/math_kernel.h"
#include "elements/constitutive.h"
#include "elements/element_support.h"
#include "elements/shape_functions.h"
#include "kernels/solid_kernels.h"

namespace zq {

namespace {

constexpr int32_t kMaxSolidNodes = 8;
constexpr int32_t kMaxSolidPoints = 8;
constexpr int32_t kMeasure = kLinearStrain;

using PointStrains = double[kMaxSolidPoints][6];

struct LinearSolid {
    Shape shape;
    void (*frame)(const double* x, double frame[9], double centre[3]);
    // Strain of node k (6 components) from the point strains.
    void (*node_strain)(const PointStrains& pts, int32_t k, double out[6]);
};

// Pyramid5: no extrapolation; every node takes the strain of one point.
void pyramid5_node_strain(const PointStrains& pts, int32_t k, double out[6]) {
    const int32_t p = element_family(Shape::Pyramid5).node_point[k];
    for (int c = 0; c < 6; ++c) out[c] = pts[p][c];
}

// Wedge6: linear in t through the two points, 3 (N0 e0 + N3 e1) with the
// shape values at (1/3, 1/3, -+sqrt(3)).
void wedge6_node_strain(const PointStrains& pts, int32_t k, double out[6]) {
    static const double root3 = 1.0 / (1.0 / std::sqrt(3.0));
    const double third = 0.3333333333333333;
    double N[6];
    wedge6_shape_values(N, third, third, k < 3 ? -root3 : root3);
    for (int c = 0; c < 6; ++c) out[c] = 3 * (N[0] * pts[0][c] + N[3] * pts[1][c]);
}

// Hex8: the eight points span a hexahedron scaled by 1/sqrt(3); its trilinear
// interpolation evaluated at the corners' +-sqrt(3) extrapolates to the nodes.
struct Hex8Extrapolation {
    double w[8][8];  // w[k][i]: weight of point i at node k
    Hex8Extrapolation() {
        const double r = std::sqrt(3.0);
        const ElementFamily& f = element_family(Shape::Hex8);
        for (int k = 0; k < 8; ++k) {
            const double xi = r * f.node_xi[k][0], eta = r * f.node_xi[k][1],
                         zeta = r * f.node_xi[k][2];
            const double p[6] = {1 + xi, 1 + eta, 1 + zeta, 1 - xi, 1 - eta, 1 - zeta};
            hex8_shape_values(w[k], &p[0], &p[1], &p[2], &p[3], &p[4], &p[5]);
        }
    }
};

void hex8_node_strain(const PointStrains& pts, int32_t k, double out[6]) {
    static const Hex8Extrapolation ex;
    for (int c = 0; c < 6; ++c) {
        double s = 0.0;
        for (int i = 0; i < 8; ++i) s += ex.w[k][i] * pts[i][c];
        out[c] = s;
    }
}

constexpr LinearSolid kPyramid5{Shape::Pyramid5, quad_frame, pyramid5_node_strain};
constexpr LinearSolid kWedge6{Shape::Wedge6, wedge_frame, wedge6_node_strain};
constexpr LinearSolid kHex8{Shape::Hex8, hex_frame, hex8_node_strain};

bool is_orthotropic(const Cmaterial* m) { return m->subtype == kSubtypeOrthotropic; }

// Y_k = R^T (x_k - c) for n nodes.
void local_coords(int32_t n, const double* x, const double R[9], const double c[3], double* Y) {
    for (int32_t k = 0; k < n; ++k) {
        const double d[3] = {x[3 * k] - c[0], x[3 * k + 1] - c[1], x[3 * k + 2] - c[2]};
        mat3_mul_atv(R, d, Y + 3 * k);
    }
}

// u_k = R^T (x_k - c) - Y_k: the displacement in the current element frame.
void local_displacements(int32_t n, const double* x, const double R[9], const double c[3],
                         const double* Y, double* u) {
    local_coords(n, x, R, c, u);
    for (int32_t i = 0; i < 3 * n; ++i) u[i] -= Y[i];
}

// Stresses of the selected rows, isotropic or with the orthotropic law.
void solid_stress(const Cmaterial* m, const double* orientation, int32_t position, int32_t n,
                  const double* node_strain, double* node_stress, const double* cen_strain,
                  double* cen_stress) {
    if (is_orthotropic(m))
        solid_stress_orthotropic(m, orientation, position, n, node_strain, node_stress,
                                 cen_strain, cen_stress);
    else
        solid_stress_isotropic(m, position, n, node_strain, node_stress, cen_strain, cen_stress);
}

void initial_info(const LinearSolid& s, const int32_t nodes[], const int32_t idx_node[],
                  const double* pRI, const double* pAfI, const Cpsolid* property,
                  const Cmaterial* material, double* info) {
    const ElementFamily& f = element_family(s.shape);
    const int32_t n = f.nodes;
    double X[3 * kMaxSolidNodes], R0[9], c0[3];
    gather_node_coords(n, nodes, idx_node, pRI, X);
    s.frame(X, R0, c0);
    double* Y = info;
    local_coords(n, X, R0, c0, Y);
    double* dN = info + 3 * n;
    for (int32_t p = 0; p < f.points; ++p) {
        double nat[3 * kMaxSolidNodes];
        f.shape_derivatives(f.point_xi[p], nat);
        global_derivatives(dN + 3 * n * p, Y, nat, n);
    }
    if (is_orthotropic(material))
        mat3_mul_atbc(R0, pAfI, property->orientation, info + 3 * n * (f.points + 1));
}

void step(const LinearSolid& s, const int32_t nodes[], const int32_t idx_node[],
          const double* pRC, const Cmaterial* material, const double* info,
          celement_stnsts* record) {
    const ElementFamily& f = element_family(s.shape);
    const int32_t n = f.nodes, P = f.points;
    double x[3 * kMaxSolidNodes];
    gather_node_coords(n, nodes, idx_node, pRC, x);
    double node_strain[12 * kMaxSolidNodes], node_stress[6 * kMaxSolidNodes];
    double cen_strain[12], cen_stress[6];
    zero_solid_strain_spare(n, kAllRows, node_strain, cen_strain);

    const double* Y = info;
    const double* dN = info + 3 * n;
    double cdN[3 * kMaxSolidNodes];
    const double scale = 1.0 / P;
    for (int32_t j = 0; j < 3 * n; ++j) {
        double sum = 0.0;
        for (int32_t p = 0; p < P; ++p) sum += dN[3 * n * p + j];
        cdN[j] = sum * scale;
    }
    double R[9], c[3], u[3 * kMaxSolidNodes];
    s.frame(x, R, c);
    local_displacements(n, x, R, c, Y, u);

    solid_point_strain(&n, cdN, u, &kMeasure, cen_strain);
    PointStrains pts;
    for (int32_t p = 0; p < P; ++p) solid_point_strain(&n, dN + 3 * n * p, u, &kMeasure, pts[p]);
    for (int32_t k = 0; k < n; ++k) s.node_strain(pts, k, node_strain + 12 * k);

    solid_stress(material, info + 3 * n * (P + 1), kAllRows, n, node_strain, node_stress,
                 cen_strain, cen_stress);
    rotate_stress_rows_to_global(n, kAllRows, true, R, node_stress, cen_stress);
    rotate_strain_rows_to_global(n, kAllRows, true, R, node_strain, cen_strain);
    pack_solid_record(n, node_strain, node_stress, cen_strain, cen_stress, record);
    for (int32_t k = 0; k < n; ++k) record->node[k] = nodes[k];
}

void entry(const LinearSolid& s, const int32_t nodes[], const int32_t idx_node[],
           const double* pRC, const double* pRI, const double* pAfI, const Cpsolid* property,
           const Cmaterial* material, double* info, int32_t flag, celement_stnsts* record) {
    if (flag == 1)
        initial_info(s, nodes, idx_node, pRI, pAfI, property, material, info);
    else if (flag == 0)
        step(s, nodes, idx_node, pRC, material, info, record);
}

void plot(const LinearSolid& s, const double* Xc, const double* X0, const double* pAfI,
          const Cpsolid* property, const Cmaterial* material, bool wantStrain, bool wantStress,
          int32_t position, double nodeStrain[], double nodeStress[], double centroidStrain[12],
          double centroidStress[6]) {
    const ElementFamily& f = element_family(s.shape);
    const int32_t n = f.nodes;
    zero_solid_strain_spare(n, position == kAllRows ? 0 : position, nodeStrain, centroidStrain);

    double R0[9], c0[3], R[9], c[3], Y[3 * kMaxSolidNodes], u[3 * kMaxSolidNodes];
    s.frame(X0, R0, c0);
    s.frame(Xc, R, c);
    local_coords(n, X0, R0, c0, Y);
    local_displacements(n, Xc, R, c, Y, u);

    double nat[3 * kMaxSolidNodes], gd[3 * kMaxSolidNodes];
    if (position == kCentroidRows) {
        f.shape_derivatives(f.centre_xi, nat);
        global_derivatives(gd, Y, nat, n);
        solid_point_strain(&n, gd, u, &kMeasure, centroidStrain);
    } else {
        PointStrains pts;
        for (int32_t p = 0; p < f.points; ++p) {
            f.shape_derivatives(f.point_xi[p], nat);
            global_derivatives(gd, Y, nat, n);
            solid_point_strain(&n, gd, u, &kMeasure, pts[p]);
        }
        s.node_strain(pts, position, nodeStrain);
    }
    if (wantStress) {
        double orientation[9] = {};
        if (is_orthotropic(material)) mat3_mul_atbc(R0, pAfI, property->orientation, orientation);
        solid_stress(material, orientation, position, n, nodeStrain, nodeStress, centroidStrain,
                     centroidStress);
        rotate_stress_rows_to_global(n, position, true, R, nodeStress, centroidStress);
    }
    if (wantStrain) rotate_strain_rows_to_global(n, position, true, R, nodeStrain, centroidStrain);
}

// Tet4: frame, local coordinates and the constant global derivatives.
void tet4_geometry(const double* X, double R0[9], double Y[12], double dN[12]) {
    double c0[3], J[9], K[9];
    tet_frame(X, R0, c0);
    local_coords(4, X, R0, c0, Y);
    tet4_jacobian(J, Y);
    mat3_inverse(J, K);
    tet4_global_derivatives(dN, K);
}

// Strain (12 values, element axes) of a Tet4 from its derivatives and the
// current positions; R receives the current frame.
void tet4_strain(const double* x, const double Y[12], const double dN[12], double R[9],
                 double strain[12]) {
    double c[3], u[12];
    tet_frame(x, R, c);
    local_displacements(4, x, R, c, Y, u);
    for (int i = 6; i < 12; ++i) strain[i] = 0.0;
    const int32_t n = 4;
    solid_point_strain(&n, dN, u, &kMeasure, strain);
}

}  // namespace

ZQ_SOLID_ENTRY(tet4_strain_stress) {
    if (flag == 1) {
        double X[12], R0[9];
        gather_node_coords(4, nodes, idx_node, pRI, X);
        tet4_geometry(X, R0, info, info + 12);
        if (is_orthotropic(material)) mat3_mul_atbc(R0, pAfI, property->orientation, info + 24);
    } else if (flag == 0) {
        double x[12], R[9], strain[12], stress[6];
        gather_node_coords(4, nodes, idx_node, pRC, x);
        tet4_strain(x, info, info + 12, R, strain);
        solid_stress(material, info + 24, kCentroidRows, 1, strain, stress, strain, stress);
        rotate_voigt_tensor(stress, R, kStressKind, stress);
        rotate_voigt_tensor(strain, R, kStrainKind, strain);
        double node_strain[48], node_stress[24];
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < 12; ++i) node_strain[12 * k + i] = strain[i];
            for (int i = 0; i < 6; ++i) node_stress[6 * k + i] = stress[i];
        }
        pack_solid_record(4, node_strain, node_stress, strain, stress, record);
        for (int k = 0; k < 4; ++k) record->node[k] = nodes[k];
    }
}

void tet4_plot_strain_stress(const double* Xc, const double* X0, const double* pAfI,
                             const Cpsolid* property, const Cmaterial* material, bool wantStrain,
                             bool wantStress, double strain[12], double stress[6]) {
    double R0[9], Y[12], dN[12], R[9];
    tet4_geometry(X0, R0, Y, dN);
    tet4_strain(Xc, Y, dN, R, strain);
    if (wantStress) {
        double orientation[9] = {};
        if (is_orthotropic(material)) mat3_mul_atbc(R0, pAfI, property->orientation, orientation);
        solid_stress(material, orientation, kCentroidRows, 1, strain, stress, strain, stress);
        rotate_voigt_tensor(stress, R, kStressKind, stress);
    }
    if (wantStrain) rotate_voigt_tensor(strain, R, kStrainKind, strain);
}

ZQ_SOLID_ENTRY(pyramid5_strain_stress) {
    entry(kPyramid5, nodes, idx_node, pRC, pRI, pAfI, property, material, info, flag, record);
}
ZQ_SOLID_ENTRY(wedge6_strain_stress) {
    entry(kWedge6, nodes, idx_node, pRC, pRI, pAfI, property, material, info, flag, record);
}
ZQ_SOLID_ENTRY(hex8_strain_stress) {
    entry(kHex8, nodes, idx_node, pRC, pRI, pAfI, property, material, info, flag, record);
}

ZQ_SOLID_PLOT(pyramid5_plot_strain_stress) {
    plot(kPyramid5, Xc, X0, pAfI, property, material, wantStrain, wantStress, position,
         nodeStrain, nodeStress, centroidStrain, centroidStress);
}
ZQ_SOLID_PLOT(wedge6_plot_strain_stress) {
    plot(kWedge6, Xc, X0, pAfI, property, material, wantStrain, wantStress, position, nodeStrain,
         nodeStress, centroidStrain, centroidStress);
}
ZQ_SOLID_PLOT(hex8_plot_strain_stress) {
    plot(kHex8, Xc, X0, pAfI, property, material, wantStrain, wantStress, position, nodeStrain,
         nodeStress, centroidStrain, centroidStress);
}

}  // namespace zq
