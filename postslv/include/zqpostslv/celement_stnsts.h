// Per-element strain/stress record of one output step, filled by the element
// kernels. Strain rows per layer: exx, eyy, ezz, gxy, gyz, gzx (engineering
// shears), then six zeros; stress rows per layer: sxx, syy, szz, sxy, syz, szx;
// all global. Layer 1 (values 0-11 / 0-5) is a shell's upper surface
// (z = +thickness/2), layer 2 (12-23 / 6-11) the lower; beams and solids write
// both layers alike. The caller provides the records zero-initialised; nodes
// beyond nnode are not written. The layout is shared with callers.
#pragma once

#include <cstdint>

namespace zq {

// Most element nodes of any element type: the nodes a record holds.
inline constexpr int32_t kMaxElementNodes = 20;
// Values of one layer: 6 strain components and 6 spare zeros; 6 stress components.
inline constexpr int32_t kStrainLayer = 12;
inline constexpr int32_t kStressLayer = 6;
// Values of one output point (a node, an element or an element node), two
// layers: the 24 strain and 12 stress floats of each output row.
inline constexpr int32_t kStrainRow = 2 * kStrainLayer;
inline constexpr int32_t kStressRow = 2 * kStressLayer;

}  // namespace zq

struct celement_stnsts {
    double strain_node[zq::kMaxElementNodes][zq::kStrainRow];  // per element node, kernel order
    double stress_node[zq::kMaxElementNodes][zq::kStressRow];
    double strain_elem[zq::kStrainRow];  // centroid
    double stress_elem[zq::kStressRow];
    int32_t nnode;                       // element nodes written
    int32_t node[zq::kMaxElementNodes];  // node numbers, kernel order
};
