// The caller's mesh as the recovery passes read it: one element's type code,
// node count, property index and node list in kernel order; an element's
// property and material; the single-precision copy of result rows.
#pragma once

#include <climits>
#include <cstdint>

#include "zqpostslv/strain_stress.h"

namespace zq {

// One element as the kernels see it.
struct ElementNodeInfo {
    int32_t type;                     // type code
    int32_t count;                    // node count (rows it occupies in per-element-node arrays)
    int32_t prop;                     // property index
    int32_t nodes[kMaxElementNodes];  // node numbers in kernel order (codes with a node count)
};

// Offset of an element whose indexes are out of range: no block; every pass
// skips it as an element without a kernel (its record stays as it was).
inline constexpr int32_t kSkippedElement = INT32_MIN;

// Rows of element e in the element-node outputs: the node count of its type
// code; a code without a node count takes the start_elem difference to the
// next element (for the last element, to nnode_elem when given, otherwise 0),
// never past the end of the connectivity when its length is given.
int32_t element_node_count(const IPartBase_new* part, int32_t e);

// Whether element e's indexes stay within what the mesh describes: its
// connectivity slice (start_elem[e] and its node count) within node_elem
// (only start_elem[e] >= 0 when the length nnode_elem is not given), each of
// its node numbers within 0 .. nnode-1 and each node's input row idx_node[node]
// within 0 .. nnode-1. A code without a node count reads no connectivity and
// passes.
bool element_indexes_valid(const IPartBase_new* part, int32_t e);

// Type code, node count, property index and node list of element e, the node
// list reordered from the host order into kernel order by the element table
// (Hex20, Wedge15). A code without a node count gets no node list.
void get_element_node_info(const IPartBase_new* part, int32_t e, ElementNodeInfo* out);

// Position of node n among element e's kernel-order nodes (those of
// get_element_node_info): the first match, or -1; -1 for a code without a
// node count.
int32_t find_element_node(const IPartBase_new* part, int32_t e, int32_t n);

// The element's property, or null when prop is outside the property vector.
const Cfeprop* element_property(const PropertyVector* props, int32_t prop);
// The material of a property, or null when its seq_material is outside the table.
const Cmaterial* property_material(const CMaterialInfo* mats, const Cfeprop* property);

template <int N>
void to_float(const double* src, float* dst) {
    for (int i = 0; i < N; ++i) dst[i] = static_cast<float>(src[i]);
}

}  // namespace zq
