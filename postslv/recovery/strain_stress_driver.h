// Internal pieces of the strain and stress driver shared with the plot function.
#pragma once

#include <cstdint>

#include "zqpostslv/strain_stress.h"

namespace zq {

inline constexpr int32_t kMaxElementNodes = 20;

// One element as the kernels see it.
struct ElementNodeInfo {
    int32_t type;                     // type code
    int32_t count;                    // node count (rows it occupies in per-element-node arrays)
    int32_t prop;                     // property index
    int32_t nodes[kMaxElementNodes];  // node numbers in kernel order (codes with a node count)
};

// Type code, node count, property index and node list of element e. Hex20 and
// Wedge15 mid-side nodes are reordered from the host order into kernel order.
// A code without a node count takes its count from the start_elem difference
// to the next element (for the last element, from nnode_elem when given;
// otherwise 0); its node list is not copied.
void get_element_node_info(const IPartBase_new* part, int32_t e, ElementNodeInfo* out);

// The element's property, or null when prop is outside the property vector.
const Cfeprop* element_property(const PropertyVector* props, int32_t prop);
// The material of a property, or null when its seq_material is outside the table.
const Cmaterial* property_material(const CMaterialInfo* mats, const Cfeprop* property);

}  // namespace zq
