// zq::ContourData: the state of one open contour of PostSlv, and the contour
// and plot calls over it. The buffers are those the post-solver's contour
// passes take (sizes after Contour_Start; n, m, k = nodes, elements and
// element nodes of the mesh the contour was started on):
//   node_strain, node_stress          24n, 12n floats when gflag is 0, else empty
//   elem_strain, elem_stress          24m, 12m floats
//   elemnode_strain, elemnode_stress  24k, 12k floats when gflag is not 0, else empty
//   info_blocks                       the information blocks of the initial pass
//   node_elements                     per node row, its elements (empty without host lists)
//   info_offsets, records             one per element
// A contour also keeps what it was started with, so that a step can refuse
// a mesh, a mode or an array that does not match.
#pragma once

#include <cstdint>
#include <vector>

#include "native/interface_part.h"

namespace zq {

struct ContourData {
    std::vector<float> node_strain, node_stress;
    std::vector<float> elem_strain, elem_stress;
    std::vector<float> elemnode_strain, elemnode_stress;
    std::vector<double> info_blocks;
    zq::NodeElementLists node_elements;
    std::vector<int32_t> info_offsets;
    std::vector<celement_stnsts> records;
    double af_initial[9] = {};

    uint64_t part_serial = 0;  // the adapter the contour was started on
    int64_t nodes = 0, elements = 0, element_nodes = 0;
    int32_t gflag = 0;
    bool has_lists = false;
};

}  // namespace zq
