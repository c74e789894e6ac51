// Per-element strain/stress record of one output step, filled by the element
// kernels. Strain rows per layer: exx, eyy, ezz, gxy, gyz, gzx (engineering
// shears), then six zeros; stress rows per layer: sxx, syy, szz, sxy, syz, szx;
// all global. Layer 1 (values 0-11 / 0-5) is a shell's upper surface
// (z = +thickness/2), layer 2 (12-23 / 6-11) the lower; beams and solids write
// both layers alike. The caller provides the records zero-initialised; nodes
// beyond nnode are not written. The layout is shared with callers.
#pragma once

#include <cstdint>

struct celement_stnsts {
    double strain_node[20][24];  // per element node, kernel order
    double stress_node[20][12];
    double strain_elem[24];      // centroid
    double stress_elem[12];
    int32_t nnode;               // element nodes written
    int32_t node[20];            // node numbers, kernel order
};
