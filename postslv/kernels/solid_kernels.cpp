// Kernels of the solids sampled at points. One routine serves every such row
// of the element table: the row's shape family gives the sampling points and
// natural derivatives, its frame the co-rotational frame, and its nodal rule
// the way from point strains to nodal strains (own point, linear or trilinear
// extrapolation; mid-side nodes the mean of their corners).
#include "kernels/solid_kernels.h"

#include "core/math_kernel.h"
#include "elements/element_support.h"
#include "elements/nodal_rules.h"
#include "elements/shape_functions.h"
#include "kernels/solid_common.h"

namespace zq {

namespace {

using namespace solid;

// Recovers strains and stresses of solids by measuring displacement in a frame that follows the
// element. One path works in two calls: the first stores initial coordinates and derivatives in
// info, the second combines them with current positions, evaluates strain at the sampling points,
// carries it to the nodes, applies the stress law and rotates the results to global axes. The plot
// path does the same for one position but rebuilds the initial geometry itself, so it needs no
// earlier call. The kernel and plot adapters cast the property before entering these paths.
void initial_info(const ElementType& t, const int32_t nodes[], const int32_t idx_node[],
                  const double* pRI, const double* pAfI, const Cpsolid* property,
                  const Cmaterial* material, double* info) {
    const ShapeFamily& f = *t.shape;
    const int32_t n = t.nodes;
    double X[3 * kMaxElementNodes], R0[9], c0[3];
    gather_node_coords(n, nodes, idx_node, pRI, X);
    t.frame(X, R0, c0);
    // Y is the head of the information block itself, so the coordinates are stored as they are
    // computed and serve the derivative loop below.
    double* Y = info;
    local_coords(n, X, R0, c0, Y);
    double* dN = info + 3 * n;
    for (int32_t p = 0; p < f.points; ++p) {
        double nat[3 * kMaxElementNodes];
        f.shape_derivatives(f.point_xi[p], nat);
        // Derivatives are taken with respect to the initial local coordinates, 3n values per
        // point. With n = 8, point 2 starts at info[24 + 48] = info[72].
        global_derivatives(dN + 3 * n * p, Y, nat, n);
    }
    // R0 is not kept in the block, so the orientation has to be brought into element axes now. It
    // goes at info_size, which means the buffer needs nine more doubles than that for an
    // orthotropic material.
    if (is_orthotropic(material))
        mat3_mul_atbc(R0, pAfI, property->orientation, info + t.info_size);
}

void step(const ElementType& t, const int32_t nodes[], const int32_t idx_node[],
          const double* pRC, const Cmaterial* material, const double* info,
          celement_stnsts* record) {
    const int32_t n = t.nodes, P = t.shape->points;
    double x[3 * kMaxElementNodes];
    gather_node_coords(n, nodes, idx_node, pRC, x);
    double node_strain[kStrainLayer * kMaxElementNodes], node_stress[kStressLayer * kMaxElementNodes];
    double cen_strain[kStrainLayer], cen_stress[kStressLayer];
    // The row arrays start uninitialised, so the spare strain slots are cleared before the rows
    // are packed into the record.
    zero_solid_strain_spare(n, kAllRows, node_strain, cen_strain);

    const double* Y = info;
    const double* dN = info + 3 * n;
    double cdN[3 * kMaxElementNodes];
    // The centroid strain uses derivatives averaged over the sampling points, whereas plot
    // evaluates them at centre_xi. The two centroid results need not agree to the last digit.
    mean_point_derivatives(dN, 3 * n, P, cdN);
    double R[9], c[3], u[3 * kMaxElementNodes];
    t.frame(x, R, c);
    // Y belongs to the initial frame and x to the current one; taking the difference in local axes
    // keeps the element's rotation out of the linear strain measure.
    local_displacements(n, x, R, c, Y, u);

    solid_point_strain(&n, cdN, u, &kMeasure, cen_strain);
    PointValues pts;
    for (int32_t p = 0; p < P; ++p) solid_point_strain(&n, dN + 3 * n * p, u, &kMeasure, pts[p]);
    // Needs the strains of all points, because a nodal rule may combine several of them for one
    // node.
    nodal_values(t, pts, node_strain, kStrainLayer);

    // The stress law must see strains in element axes, since the stored orientation is expressed
    // there. Rotating the strains first would mix two sets of axes.
    solid_stress(material, info + t.info_size, kAllRows, n, node_strain, node_stress, cen_strain,
                 cen_stress);
    rotate_stress_rows_to_global(n, kAllRows, true, R, node_stress, cen_stress);
    rotate_strain_rows_to_global(n, kAllRows, true, R, node_strain, cen_strain);
    pack_solid_record(n, node_strain, node_stress, cen_strain, cen_stress, record);
    // Nodes are stored in the order they were passed, matching the rows, so a later search of the
    // record for a node number yields its row.
    for (int32_t k = 0; k < n; ++k) record->node[k] = nodes[k];
}

void entry(const ElementType& t, const int32_t nodes[], const int32_t idx_node[],
           const double* pRC, const double* pRI, const double* pAfI, const Cpsolid* property,
           const Cmaterial* material, double* info, int32_t flag, celement_stnsts* record) {
    if (!property || !material) return;
    // A flag 0 call reads what a flag 1 call left in info, so the same element type and kind of
    // material must be used for both. An orthotropic step after an isotropic setup would read nine
    // values that were never written.
    if (flag == 1)
        initial_info(t, nodes, idx_node, pRI, pAfI, property, material, info);
    else if (flag == 0)
        step(t, nodes, idx_node, pRC, material, info, record);
}

// One position: the centroid (kCentroidRows) or node k. Returns false, writing
// nothing, for a position outside the element.
bool plot(const ElementType& t, const double* Xc, const double* X0, const double* pAfI,
          const Cpsolid* property, const Cmaterial* material, bool wantStrain, bool wantStress,
          int32_t position, double nodeStrain[], double nodeStress[], double centroidStrain[12],
          double centroidStress[6]) {
    if (!property || !material) return false;
    const ShapeFamily& f = *t.shape;
    const int32_t n = t.nodes;
    // This test precedes the first write, so a rejected position leaves the output arrays
    // untouched. An eight-node element accepts 0 to 7 besides the centroid.
    if (position != kCentroidRows && (position < 0 || position >= n)) return false;
    zero_solid_strain_spare(n, position == kAllRows ? 0 : position, nodeStrain, centroidStrain);

    double R0[9], c0[3], R[9], c[3], Y[3 * kMaxElementNodes], u[3 * kMaxElementNodes];
    // Both frames come from the same routine, so identical X0 and Xc give zero displacement and
    // zero strain.
    t.frame(X0, R0, c0);
    t.frame(Xc, R, c);
    local_coords(n, X0, R0, c0, Y);
    local_displacements(n, Xc, R, c, Y, u);

    double nat[3 * kMaxElementNodes], gd[3 * kMaxElementNodes];
    if (position == kCentroidRows) {
        f.shape_derivatives(f.centre_xi, nat);
        global_derivatives(gd, Y, nat, n);
        solid_point_strain(&n, gd, u, &kMeasure, centroidStrain);
    } else {
        PointValues pts;
        // Every point is evaluated even for a single node, because the nodal rule decides which of
        // them contribute.
        for (int32_t p = 0; p < f.points; ++p) {
            f.shape_derivatives(f.point_xi[p], nat);
            global_derivatives(gd, Y, nat, n);
            solid_point_strain(&n, gd, u, &kMeasure, pts[p]);
        }
        nodal_value(t, pts, position, nodeStrain);
    }
    if (wantStress) {
        double orientation[9] = {};
        if (is_orthotropic(material)) mat3_mul_atbc(R0, pAfI, property->orientation, orientation);
        // Stress is derived while the strain row is still in element axes; the strain rotation has
        // to stay below this block.
        solid_stress(material, orientation, position, n, nodeStrain, nodeStress, centroidStrain,
                     centroidStress);
        rotate_stress_rows_to_global(n, position, true, R, nodeStress, centroidStress);
    }
    if (wantStrain) rotate_strain_rows_to_global(n, position, true, R, nodeStrain, centroidStrain);
    return true;
}

}  // namespace

void solid_kernel(const KernelArgs& a) {
    const auto* p = dynamic_cast<const Cpsolid*>(a.property);
    // The cast gives null for a null property as well as for one of another class, and in both
    // cases info and record stay as they were.
    if (!p) return;
    entry(*a.type, a.nodes, a.idx_node, a.pRC, a.pRI, a.pAfI, p, a.material, a.info, a.flag,
          a.record);
}

bool solid_plot(const PlotArgs& a) {
    const auto* p = dynamic_cast<const Cpsolid*>(a.property);
    if (!p) return false;
    if (!plot(*a.type, a.Xc, a.X0, a.pAfI, p, a.material, a.want_strain, a.want_stress,
              a.position, a.node_strain, a.node_stress, a.centroid_strain, a.centroid_stress))
        return false;
    // The copy follows plot's rotations, so layer 2 repeats the final values of layer 1. The
    // caller's rows must have room for both layers.
    copy_to_second_layer(a.node_strain, a.node_stress);
    copy_to_second_layer(a.centroid_strain, a.centroid_stress);
    return true;
}

// The named entries of a row: thin wrappers over the shared routines.
#define ZQ_SOLID_NAMED_ENTRIES(name, code)                                                     \
    ZQ_SOLID_ENTRY(name##_strain_stress) {                                                     \
        entry(element_type(code), nodes, idx_node, pRC, pRI, pAfI, property, material, info,   \
              flag, record);                                                                   \
    }                                                                                          \
    ZQ_SOLID_PLOT(name##_plot_strain_stress) {                                                 \
        plot(element_type(code), Xc, X0, pAfI, property, material, wantStrain, wantStress,     \
             position, nodeStrain, nodeStress, centroidStrain, centroidStress);                \
    }

// Each line defines two functions, here pyramid5_strain_stress and pyramid5_plot_strain_stress.
// The plot wrapper drops plot's return value and, unlike solid_plot, does not copy layer 1 into
// layer 2.
ZQ_SOLID_NAMED_ENTRIES(pyramid5, Pyramid5)
ZQ_SOLID_NAMED_ENTRIES(wedge6, Wedge6)
ZQ_SOLID_NAMED_ENTRIES(hex8, Hex8)
ZQ_SOLID_NAMED_ENTRIES(tet10, Tet10)
ZQ_SOLID_NAMED_ENTRIES(pyramid13, Pyramid13)
ZQ_SOLID_NAMED_ENTRIES(wedge15, Wedge15)
ZQ_SOLID_NAMED_ENTRIES(hex20, Hex20)

#undef ZQ_SOLID_NAMED_ENTRIES

}  // namespace zq
