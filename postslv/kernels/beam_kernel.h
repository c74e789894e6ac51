// Kernel of the two-node beam (Line2), with the argument lists of its entries.
// The element loop and the plot function reach it through the element table's
// adapters (line2_kernel, line2_plot); these named entries serve callers that
// hold the property already cast.
//
// Co-rotational: the beam frame comes from the two node positions and a
// reference vector (line_frame; axes as columns, centre the midpoint); the
// nodes' rotation matrices are compared with it through the relative
// orientations stored at the initial configuration, which gives a small
// rotation vector per node in beam axes. One strain and one stress (global
// axes) serve both nodes and the centroid: beam_strain_stress of one outer
// fibre at r = sqrt(area / PI), with the material's young and shear only
// (whatever its subtype).
//
// Information block, 19 doubles:
//   [0]      L0, the initial length
//   [1..9]   C0 = R0^T F0 (column-major): the initial beam frame seen from
//            node 0's initial rotation matrix
//   [10..18] C1 = R1^T F0: the same for node 1
//
// Local vector d (12 doubles, beam axes) of a step, with F, c the current
// frame and centre and Mk = F^T Rk' Ck the rotation of node k relative to the
// frame: d[0..2] = F^T (x0 - c) + (L0/2, 0, 0), d[3..5] = (M0(2,1), -M0(2,0),
// M0(1,0)), d[6..8] = F^T (x1 - c) - (L0/2, 0, 0), d[9..11] the same of M1.
#pragma once

#include <cstdint>

#include "zqpostslv/celement_stnsts.h"
#include "zqpostslv/zq_material.h"
#include "zqpostslv/zq_property.h"

namespace zq {

inline constexpr int32_t kBeamInfoSize = 19;

// Flag 1 reads pRI, pEI (3-1-3 Euler angles, rows through idx_node) and writes
// the block; flag 0 reads pRC, pEC and the block and fills the record (nnode
// 2, node[0..1], strain values 0-5 and 12-17 and both stress layers of both
// nodes and the centroid; spare strain values keep the record's zeros); any
// other flag, a null property or a null material: nothing.
void line2_strain_stress(const int32_t nodes[2], const int32_t idx_node[], const double* pRC,
                         const double* pEC, const double* pRI, const double* pEI,
                         const Cpbeam* property, const Cmaterial* material, double* info,
                         int32_t flag, celement_stnsts* record);

// Strain and stress (6 components each, global axes) of the beam from the
// current and initial positions Xc, X0 (3 per node) and nodal rotation
// matrices Qc, Q0 (9 per node, column-major); ref_vector is the property's.
// A null property or material: nothing written.
void line2_plot_strain_stress(const double* Xc, const double* X0, const double* Qc,
                              const double* Q0, const double* ref_vector, const Cpbeam* property,
                              const Cmaterial* material, double strain[6], double stress[6]);

}  // namespace zq
