// From the element records to the node outputs: the plain mean at each node
// (averaging mode 0), the mean per material group written back into the
// records (mode 2), and the unaveraged element-node rows (every mode but 0).
// Output rows hold kStrainRow and kStressRow floats.
#pragma once

#include <cstdint>

#include "elements/element_table.h"
#include "zqpostslv/strain_stress.h"

namespace zq {

// Mode 0, in parallel over the node numbers on nthreads threads: each node's
// rows are the single-precision mean over its listed elements' values at the
// node (a record without the node contributes its row 0); a node without
// elements gets zero rows. In both averaging modes a list entry that names no
// element (outside 0 .. nelem-1) is skipped, and a node beyond the lists given
// has none. layouts[e] is what element e's record is known to hold (Partial:
// nothing known); only the values it does not determine are read. The rows
// are written with streaming stores, fenced before return.
void average_at_nodes(const IPartBase_new* part, const NodeElementLists* nodeElements,
                      const celement_stnsts* records, const RecordLayout* layouts,
                      float* nodeStrain, float* nodeStress, int nthreads);

// Mode 2, sequential: at every node, the listed elements that hold the node
// in their record are grouped by material; each group's double-precision mean
// replaces the members' values at the node.
void average_per_material(const IPartBase_new* part, const PropertyVector* props,
                          const NodeElementLists* nodeElements, celement_stnsts* records);

// One row per element node, element after element (element_node_count rows
// each), from the records.
void write_element_node_rows(const IPartBase_new* part, const celement_stnsts* records,
                             float* nodeStrain, float* nodeStress);

}  // namespace zq
