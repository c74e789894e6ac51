// Kernels of the shells. One scaffold serves every shell row of the element
// table: the row's shape family gives the sampling points and the natural
// in-plane derivatives, its frame the co-rotational frame, and its nodal rule
// the way from point strains to nodal strains (Tri6: own point; Quad4, Quad8:
// bilinear extrapolation; mid-side nodes the mean of their corners). A row
// without a nodal rule (Tri3) has one value set for the whole element.
#include "kernels/shell_kernels.h"

#include <algorithm>

#include "core/math_kernel.h"
#include "elements/element_support.h"
#include "elements/element_table.h"
#include "elements/nodal_rules.h"
#include "elements/shape_functions.h"
#include "kernels/solid_common.h"

namespace zq {

namespace {

using solid::is_orthotropic;
using solid::local_coords;

constexpr int32_t kMeasure = kLinearStrain;
constexpr int32_t kDofs = 6;  // per node: u, v, w, rx, ry, rz in the element frame

// Block sections of a shell row, in doubles from the start of the block.
constexpr int32_t orientations_at(int32_t n) { return 3 * n; }
constexpr int32_t derivatives_at(int32_t n) { return 12 * n; }

// z of a layer: t * 0.5 for layer 1 (upper surface), t * -0.5 for layer 2.
double layer_z(double thickness, int32_t layer) {
    return layer == 0 ? thickness * 0.5 : thickness * -0.5;
}

// C_k = R_k^T F0 for n nodes (9 per node).
void relative_orientations(int32_t n, const double* R, const double F0[9], double* C) {
    for (int32_t k = 0; k < n; ++k) mat3_mul_atb(R + 9 * k, F0, C + 9 * k);
}

// The six local degrees of freedom of each node: translation F^T (x_k - c) - Y_k,
// and the skew part of M_k = F^T R_k C_k read as small rotations about the
// local axes (column-major: M(2,1) = M[5], M(2,0) = M[2], M(1,0) = M[1]).
void local_dofs(int32_t n, const double* x, const double F[9], const double c[3],
                const double* Y, const double* R, const double* C, double* d) {
    for (int32_t k = 0; k < n; ++k) {
        double* q = d + kDofs * k;
        local_coords(1, x + 3 * k, F, c, q);
        for (int i = 0; i < 3; ++i) q[i] -= Y[3 * k + i];
        double M[9];
        mat3_mul_atbc(F, R + 9 * k, C + 9 * k, M);
        q[3] = M[5];
        q[4] = -M[2];
        q[5] = M[1];
    }
}

// In-plane global derivatives (2 per node) at natural point xi, from the
// initial local coordinates Y.
void in_plane_derivatives(const ShapeFamily& f, const double xi[3], const double* Y,
                          double* out) {
    double nat[2 * kMaxElementNodes];
    f.shape_derivatives(xi, nat);
    global_derivatives_2d(out, Y, nat, f.nodes);
}

// Strain components of both layers of one row (24 values; the first six of
// each layer written) at a point with derivatives dN.
void two_layer_strain(int32_t n, const double* dN, const double* d, double thickness,
                      double* row) {
    for (int32_t L = 0; L < 2; ++L)
        shell_point_strain(&n, dN, d, layer_z(thickness, L), &kMeasure, row + kStrainLayer * L);
}

// Point strains of one layer; dN holds 2n derivatives per point.
void layer_point_strains(const ShapeFamily& f, const double* dN, const double* d, double z,
                         PointValues& pts) {
    const int32_t n = f.nodes;
    for (int32_t p = 0; p < f.points; ++p)
        shell_point_strain(&n, dN + 2 * n * p, d, z, &kMeasure, pts[p]);
}

// Plane-stress law of the rows a position selects: isotropic, or orthotropic
// with the material orientation in element axes.
void layer_stresses(const Cmaterial* m, const double* orientation, int32_t position, int32_t n,
                    const double* node_strain, double* node_stress, const double* cen_strain,
                    double* cen_stress) {
    if (is_orthotropic(m))
        shell_stress_orthotropic(m, orientation, position, n, node_strain, node_stress,
                                 cen_strain, cen_stress);
    else
        shell_stress_isotropic(m, position, n, node_strain, node_stress, cen_strain, cen_stress);
}

// Flag 1: X, R the initial positions and rotation matrices in kernel order.
void initial_info(const ElementType& t, const double* X, const double* R, const double* pAfI,
                  const Cpshell* property, const Cmaterial* material, double* info) {
    const ShapeFamily& f = *t.shape;
    const int32_t n = t.nodes;
    double F0[9], c0[3];
    t.frame(X, F0, c0);
    double* Y = info;
    local_coords(n, X, F0, c0, Y);
    relative_orientations(n, R, F0, info + orientations_at(n));
    double* dN = info + derivatives_at(n);
    for (int32_t p = 0; p < f.points; ++p) in_plane_derivatives(f, f.point_xi[p], Y, dN + 2 * n * p);
    if (is_orthotropic(material))
        mat3_mul_atbc(F0, pAfI, property->orientation, info + t.info_size);
}

// Flag 0: x, R the current positions and rotation matrices; fills the node
// rows (24 strain, 12 stress values per node) and the centroid rows.
void step(const ElementType& t, const double* x, const double* R, const Cpshell* property,
          const Cmaterial* material, const double* info, double* node_strain,
          double* node_stress, double* cen_strain, double* cen_stress) {
    const ShapeFamily& f = *t.shape;
    const int32_t n = t.nodes, P = f.points;
    zero_shell_strain_spare(n, kAllRows, node_strain, cen_strain);

    const double* Y = info;
    const double* C = info + orientations_at(n);
    const double* dN = info + derivatives_at(n);
    double cdN[2 * kMaxElementNodes];
    mean_point_derivatives(dN, 2 * n, P, cdN);
    double F[9], c[3], d[kDofs * kMaxElementNodes];
    t.frame(x, F, c);
    local_dofs(n, x, F, c, Y, R, C, d);

    const double thickness = property->thickness;
    two_layer_strain(n, cdN, d, thickness, cen_strain);
    const int32_t position = t.nodal_rule ? kAllRows : kCentroidRows;
    if (t.nodal_rule) {
        for (int32_t L = 0; L < 2; ++L) {
            PointValues pts;
            layer_point_strains(f, dN, d, layer_z(thickness, L), pts);
            nodal_values(t, pts, node_strain + kStrainLayer * L, kStrainRow);
        }
    }
    layer_stresses(material, info + t.info_size, position, n, node_strain, node_stress,
                   cen_strain, cen_stress);
    rotate_stress_rows_to_global(n, position, false, F, node_stress, cen_stress);
    rotate_strain_rows_to_global(n, position, false, F, node_strain, cen_strain);
    if (!t.nodal_rule)  // one value set: every node holds the centroid's rows
        for (int32_t k = 0; k < n; ++k) {
            std::copy(cen_strain, cen_strain + kStrainRow, node_strain + kStrainRow * k);
            std::copy(cen_stress, cen_stress + kStressRow, node_stress + kStressRow * k);
        }
}

void entry(const ElementType& t, const int32_t nodes[], const int32_t idx_node[],
           const double* pRC, const double* pEC, const double* pRI, const double* pEI,
           const double* pAfI, const Cpshell* property, const Cmaterial* material, double* info,
           int32_t flag, celement_stnsts* record) {
    if (!property || !material) return;
    const int32_t n = t.nodes;
    double x[3 * kMaxElementNodes], R[9 * kMaxElementNodes];
    if (flag == 1) {
        gather_node_coords(n, nodes, idx_node, pRI, x);
        gather_node_rotations(n, nodes, idx_node, pEI, R);
        initial_info(t, x, R, pAfI, property, material, info);
    } else if (flag == 0 && record) {
        gather_node_coords(n, nodes, idx_node, pRC, x);
        gather_node_rotations(n, nodes, idx_node, pEC, R);
        double node_strain[kStrainRow * kMaxElementNodes], node_stress[kStressRow * kMaxElementNodes];
        double cen_strain[kStrainRow], cen_stress[kStressRow];
        step(t, x, R, property, material, info, node_strain, node_stress, cen_strain, cen_stress);
        pack_shell_record(n, node_strain, node_stress, cen_strain, cen_stress, record);
        for (int32_t k = 0; k < n; ++k) record->node[k] = nodes[k];
    }
}

// The plot's geometry, rebuilt from the rows as flag 1 and flag 0 build it.
struct PlotGeometry {
    double F0[9], F[9];
    double Y[3 * kMaxElementNodes];
    double d[kDofs * kMaxElementNodes];
};

void plot_geometry(const ElementType& t, const double* Xc, const double* X0, const double* Qc,
                   const double* Q0, PlotGeometry& g) {
    const int32_t n = t.nodes;
    double c0[3], c[3], C[9 * kMaxElementNodes];
    t.frame(X0, g.F0, c0);
    local_coords(n, X0, g.F0, c0, g.Y);
    relative_orientations(n, Q0, g.F0, C);
    t.frame(Xc, g.F, c);
    local_dofs(n, Xc, g.F, c, g.Y, Qc, C, g.d);
}

// One position: the centroid (kCentroidRows) or node k. A row without a nodal
// rule computes its one value set into the centroid rows whatever the
// position. Returns false, writing nothing, for a position outside the element.
bool plot(const ElementType& t, const double* Xc, const double* X0, const double* Qc,
          const double* Q0, const double* pAfI, const Cpshell* property,
          const Cmaterial* material, bool wantStrain, bool wantStress, int32_t position,
          double nodeStrain[], double nodeStress[], double centroidStrain[24],
          double centroidStress[12]) {
    if (!property || !material) return false;
    const ShapeFamily& f = *t.shape;
    const int32_t n = t.nodes;
    if (position != kCentroidRows && (position < 0 || position >= n)) return false;
    const int32_t pos = t.nodal_rule ? position : kCentroidRows;
    zero_shell_strain_spare(n, pos, nodeStrain, centroidStrain);

    PlotGeometry g;
    plot_geometry(t, Xc, X0, Qc, Q0, g);
    const double thickness = property->thickness;
    if (pos == kCentroidRows) {
        double gd[2 * kMaxElementNodes];
        in_plane_derivatives(f, f.centre_xi, g.Y, gd);
        two_layer_strain(n, gd, g.d, thickness, centroidStrain);
    } else {
        double dN[2 * kMaxElementNodes * kMaxPoints];
        for (int32_t p = 0; p < f.points; ++p) in_plane_derivatives(f, f.point_xi[p], g.Y, dN + 2 * n * p);
        for (int32_t L = 0; L < 2; ++L) {
            PointValues pts;
            layer_point_strains(f, dN, g.d, layer_z(thickness, L), pts);
            nodal_value(t, pts, pos, nodeStrain + kStrainLayer * L);
        }
    }
    if (wantStress) {
        double orientation[9] = {};
        if (is_orthotropic(material)) mat3_mul_atbc(g.F0, pAfI, property->orientation, orientation);
        layer_stresses(material, orientation, pos, n, nodeStrain, nodeStress, centroidStrain,
                       centroidStress);
        rotate_stress_rows_to_global(n, pos, false, g.F, nodeStress, centroidStress);
    }
    if (wantStrain) rotate_strain_rows_to_global(n, pos, false, g.F, nodeStrain, centroidStrain);
    return true;
}

}  // namespace

void shell_kernel(const KernelArgs& a) {
    const auto* p = dynamic_cast<const Cpshell*>(a.property);
    if (!p) return;
    entry(*a.type, a.nodes, a.idx_node, a.pRC, a.pEC, a.pRI, a.pEI, a.pAfI, p, a.material,
          a.info, a.flag, a.record);
}

bool shell_plot(const PlotArgs& a) {
    const auto* p = dynamic_cast<const Cpshell*>(a.property);
    if (!p) return false;
    const ElementType& t = *a.type;
    double Qc[9 * kMaxElementNodes], Q0[9 * kMaxElementNodes];
    node_rotations_from_rows(t.nodes, a.rows, a.pEC, Qc);
    node_rotations_from_rows(t.nodes, a.rows, a.pEI, Q0);
    if (!plot(t, a.Xc, a.X0, Qc, Q0, a.pAfI, p, a.material, a.want_strain, a.want_stress,
              a.position, a.node_strain, a.node_stress, a.centroid_strain, a.centroid_stress))
        return false;
    if (!t.nodal_rule) {  // one value set: written as the node's too
        std::copy(a.centroid_strain, a.centroid_strain + kStrainRow, a.node_strain);
        if (a.want_stress) std::copy(a.centroid_stress, a.centroid_stress + kStressRow, a.node_stress);
    }
    return true;
}

ZQ_SHELL_ENTRY(tri3_strain_stress) {
    entry(element_type(Tri3), nodes, idx_node, pRC, pEC, pRI, pEI, pAfI, property, material, info,
          flag, record);
}
ZQ_SHELL_ENTRY(tri6_strain_stress) {
    entry(element_type(Tri6), nodes, idx_node, pRC, pEC, pRI, pEI, pAfI, property, material, info,
          flag, record);
}
ZQ_SHELL_ENTRY(quad4_strain_stress) {
    entry(element_type(Quad4), nodes, idx_node, pRC, pEC, pRI, pEI, pAfI, property, material,
          info, flag, record);
}
ZQ_SHELL_ENTRY(quad8_strain_stress) {
    entry(element_type(Quad8), nodes, idx_node, pRC, pEC, pRI, pEI, pAfI, property, material,
          info, flag, record);
}

ZQ_SHELL_PLOT(tri6_plot_strain_stress) {
    plot(element_type(Tri6), Xc, X0, Qc, Q0, pAfI, property, material, wantStrain, wantStress,
         position, nodeStrain, nodeStress, centroidStrain, centroidStress);
}
ZQ_SHELL_PLOT(quad4_plot_strain_stress) {
    plot(element_type(Quad4), Xc, X0, Qc, Q0, pAfI, property, material, wantStrain, wantStress,
         position, nodeStrain, nodeStress, centroidStrain, centroidStress);
}
ZQ_SHELL_PLOT(quad8_plot_strain_stress) {
    plot(element_type(Quad8), Xc, X0, Qc, Q0, pAfI, property, material, wantStrain, wantStress,
         position, nodeStrain, nodeStress, centroidStrain, centroidStress);
}

void tri3_plot_strain_stress(const double* Xc, const double* X0, const double* Qc,
                             const double* Q0, const double* pAfI, const Cpshell* property,
                             const Cmaterial* material, bool wantStrain, bool wantStress,
                             double strain[24], double stress[12]) {
    double node_strain[kStrainRow], node_stress[kStressRow];  // scratch: one value set
    plot(element_type(Tri3), Xc, X0, Qc, Q0, pAfI, property, material, wantStrain, wantStress,
         kCentroidRows, node_strain, node_stress, strain, stress);
}

}  // namespace zq
