// Element kernels of the solids, with the argument lists of their entries.
// The element loop reaches them through the element table's adapters
// (solid_kernel, tet4_kernel); these named entries serve callers that hold
// the property already cast.
//
// Entries: flag 1 writes the information block from the initial positions pRI
// (and pAfI for orthotropic materials); flag 0 recovers the step from pRC and
// the block into the record; any other flag, a null property or a null
// material does nothing (a plot entry then writes nothing). Information block, n nodes, P sampling points:
//   [3n]      initial local coordinates R0^T (X_k - c0), initial frame R0, centre c0
//   [P x 3n]  global shape-function derivatives per point in the initial frame
//   [9]       orthotropic materials only: R0^T A_I O, the material orientation
//             in the element frame
// Tet4 has P = 1 (constant derivatives). n and P are the row's
// (elements/element_table.h).
//
// Plot entries recompute one position from the gathered coordinates Xc, X0
// (3 per node, kernel order): kCentroidRows, or node k, whose values go to the
// first row of nodeStrain (12) and nodeStress (6). With wantStress false the
// stress rows are left as they were; with wantStrain false the strain row stays
// in element axes.
#pragma once

#include <cstdint>

#include "zqpostslv/celement_stnsts.h"
#include "zqpostslv/zq_material.h"
#include "zqpostslv/zq_property.h"

namespace zq {

#define ZQ_SOLID_ENTRY(name)                                                              \
    void name(const int32_t nodes[], const int32_t idx_node[], const double* pRC,          \
              const double* pRI, const double* pAfI, const Cpsolid* property,              \
              const Cmaterial* material, double* info, int32_t flag, celement_stnsts* record)
#define ZQ_SOLID_PLOT(name)                                                                \
    void name(const double* Xc, const double* X0, const double* pAfI, const Cpsolid* property, \
              const Cmaterial* material, bool wantStrain, bool wantStress, int32_t position,    \
              double nodeStrain[], double nodeStress[], double centroidStrain[12],             \
              double centroidStress[6])

ZQ_SOLID_ENTRY(tet4_strain_stress);
ZQ_SOLID_ENTRY(pyramid5_strain_stress);
ZQ_SOLID_ENTRY(wedge6_strain_stress);
ZQ_SOLID_ENTRY(hex8_strain_stress);
// The quadratic solids: corners (and the pyramid apex) take their own
// sampling point, mid-side nodes the mean of their two end corners.
ZQ_SOLID_ENTRY(tet10_strain_stress);
ZQ_SOLID_ENTRY(pyramid13_strain_stress);
ZQ_SOLID_ENTRY(wedge15_strain_stress);
ZQ_SOLID_ENTRY(hex20_strain_stress);

ZQ_SOLID_PLOT(pyramid5_plot_strain_stress);
ZQ_SOLID_PLOT(wedge6_plot_strain_stress);
ZQ_SOLID_PLOT(hex8_plot_strain_stress);
ZQ_SOLID_PLOT(tet10_plot_strain_stress);
ZQ_SOLID_PLOT(pyramid13_plot_strain_stress);
ZQ_SOLID_PLOT(wedge15_plot_strain_stress);
ZQ_SOLID_PLOT(hex20_plot_strain_stress);

// One constant value set for every position.
void tet4_plot_strain_stress(const double* Xc, const double* X0, const double* pAfI,
                             const Cpsolid* property, const Cmaterial* material, bool wantStrain,
                             bool wantStress, double strain[12], double stress[6]);

}  // namespace zq
