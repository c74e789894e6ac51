// Dispatch table of the element kernels, one row per type code.
//
// Entries (flag 1: write the element's information block from the initial
// arrays; flag 0: recover one step into the record; any other flag: nothing).
// Plot entries recompute one position (a node k, or kCentroidRows) from the
// gathered coordinates Xc, X0 (3 per node) and rotations Rc, R0 (9 per node).
// Codes without a kernel have null pointers.
#pragma once

#include <cstdint>

#include "zqpostslv/celement_stnsts.h"
#include "zqpostslv/zq_material.h"
#include "zqpostslv/zq_property.h"

namespace zq {

using SolidEntry = void (*)(const int32_t nodes[], const int32_t idx_node[], const double* pRC,
                            const double* pRI, const double* pAfI, const Cpsolid* property,
                            const Cmaterial* material, double* info, int32_t flag,
                            celement_stnsts* record);
using ShellEntry = void (*)(const int32_t nodes[], const int32_t idx_node[], const double* pRC,
                            const double* pEC, const double* pRI, const double* pEI,
                            const double* pAfI, const Cpshell* property,
                            const Cmaterial* material, double* info, int32_t flag,
                            celement_stnsts* record);
using BeamEntry = void (*)(const int32_t nodes[], const int32_t idx_node[], const double* pRC,
                           const double* pEC, const double* pRI, const double* pEI,
                           const Cpbeam* property, const Cmaterial* material, double* info,
                           int32_t flag, celement_stnsts* record);

// Solid plot with a position: node k's values into the first row of
// nodeStrain (12) / nodeStress (6), the centroid into the centroid rows.
using SolidPlot = void (*)(const double* Xc, const double* X0, const double* pAfI,
                           const Cpsolid* property, const Cmaterial* material, bool wantStrain,
                           bool wantStress, int32_t position, double nodeStrain[],
                           double nodeStress[], double centroidStrain[12],
                           double centroidStress[6]);
// Solid plot of a constant-strain element: one value set.
using SolidPlotSingle = void (*)(const double* Xc, const double* X0, const double* pAfI,
                                 const Cpsolid* property, const Cmaterial* material,
                                 bool wantStrain, bool wantStress, double strain[12],
                                 double stress[6]);
// Shell plot with a position: two layers (strain rows of 24, stress rows of 12).
using ShellPlot = void (*)(const double* Xc, const double* X0, const double* Rc,
                           const double* R0, const double* pAfI, const Cpshell* property,
                           const Cmaterial* material, bool wantStrain, bool wantStress,
                           int32_t position, double nodeStrain[], double nodeStress[],
                           double centroidStrain[24], double centroidStress[12]);
// Shell plot of a constant-strain element: one two-layer value set.
using ShellPlotSingle = void (*)(const double* Xc, const double* X0, const double* Rc,
                                 const double* R0, const double* pAfI, const Cpshell* property,
                                 const Cmaterial* material, bool wantStrain, bool wantStress,
                                 double strain[24], double stress[12]);
// Beam plot: the six strain components and six stress components.
using BeamPlot = void (*)(const double* Xc, const double* X0, const double* Rc, const double* R0,
                          const double ref_vector[3], const Cpbeam* property,
                          const Cmaterial* material, double strain[6], double stress[6]);

struct ElementKernel {
    SolidEntry solid = nullptr;
    SolidPlot solid_plot = nullptr;
    SolidPlotSingle solid_plot_single = nullptr;
    ShellEntry shell = nullptr;
    ShellPlot shell_plot = nullptr;
    ShellPlotSingle shell_plot_single = nullptr;
    BeamEntry beam = nullptr;
    BeamPlot beam_plot = nullptr;
};

// The kernels of a type code; all null for codes without a kernel.
const ElementKernel& element_kernel(int32_t code);

}  // namespace zq
