// Element kernels of the shells (Tri3, Tri6, Quad4, Quad8), with the argument
// lists of their entries. The element loop and the plot function reach them
// through the element table's adapters (shell_kernel, shell_plot); these named
// entries serve callers that hold the property already cast.
//
// A shell is recovered in a co-rotational frame F from its corner nodes
// (triangle_frame, quad_frame; mid-side nodes take no part), centre c the mean
// of the corners. Each node has six local degrees of freedom: the translation
// F^T (x_k - c) - Y_k and the small rotations (M(2,1), -M(2,0), M(1,0)) of
// M_k = F^T R_k' C_k, R_k' the node's current rotation matrix. Strains of both
// layers come from shell_point_strain at z = +thickness/2 (layer 1, values
// 0-11 of a strain row) and z = -thickness/2 (layer 2, values 12-23); the
// plane-stress law gives the stresses; both are rotated to global axes with F.
//
// Entries: flag 1 writes the information block from the initial positions pRI
// and Euler angles pEI (and pAfI for orthotropic materials); flag 0 recovers
// the step from pRC, pEC and the block into the record; any other flag, a null
// property, material or (flag 0) record does nothing. Information block, n nodes, P
// sampling points (n and P are the row's, elements/element_table.h):
//   [3n]      initial local coordinates Y_k = F0^T (X_k - c0), 3 per node
//   [9n]      relative orientations C_k = R_k^T F0, column-major, per node
//   [P x 2n]  in-plane global derivatives (dN_k/dx, dN_k/dy) per point
//   [9]       orthotropic materials only: F0^T A_I O, the material
//             orientation in the element frame
// Tri3 has P = 1 (constant derivatives) and one value set for the element.
//
// Plot entries recompute one position from the gathered rows: Xc, X0 (3 per
// node) and the nodal rotation matrices Qc, Q0 (9 per node, kernel order).
// position kCentroidRows gives the centroid rows (24 strain, 12 stress
// values), node k the first row of nodeStrain and nodeStress; a position
// outside these writes nothing. With wantStress false the stress rows are left
// as they were; with wantStrain false the strain rows stay in element axes.
#pragma once

#include <cstdint>

#include "zqpostslv/celement_stnsts.h"
#include "zqpostslv/zq_material.h"
#include "zqpostslv/zq_property.h"

namespace zq {

#define ZQ_SHELL_ENTRY(name)                                                                   \
    void name(const int32_t nodes[], const int32_t idx_node[], const double* pRC,               \
              const double* pEC, const double* pRI, const double* pEI, const double* pAfI,      \
              const Cpshell* property, const Cmaterial* material, double* info, int32_t flag,   \
              celement_stnsts* record)
#define ZQ_SHELL_PLOT(name)                                                                    \
    void name(const double* Xc, const double* X0, const double* Qc, const double* Q0,          \
              const double* pAfI, const Cpshell* property, const Cmaterial* material,           \
              bool wantStrain, bool wantStress, int32_t position, double nodeStrain[],          \
              double nodeStress[], double centroidStrain[24], double centroidStress[12])

ZQ_SHELL_ENTRY(tri3_strain_stress);
ZQ_SHELL_ENTRY(tri6_strain_stress);
ZQ_SHELL_ENTRY(quad4_strain_stress);
ZQ_SHELL_ENTRY(quad8_strain_stress);

ZQ_SHELL_PLOT(tri6_plot_strain_stress);
ZQ_SHELL_PLOT(quad4_plot_strain_stress);
ZQ_SHELL_PLOT(quad8_plot_strain_stress);

// One constant value set for the element, both layers.
void tri3_plot_strain_stress(const double* Xc, const double* X0, const double* Qc,
                             const double* Q0, const double* pAfI, const Cpshell* property,
                             const Cmaterial* material, bool wantStrain, bool wantStress,
                             double strain[24], double stress[12]);

}  // namespace zq
