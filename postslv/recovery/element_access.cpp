// Reading one element of the caller's mesh, its property and its material.
#include "recovery/element_access.h"

#include <algorithm>

#include "elements/element_table.h"

namespace zq {

// Looks up one element's node count, node list, property and material in the caller's mesh arrays,
// translating connectivity to kernel order through the element table. The node-list readers index
// the arrays unchecked, so element_indexes_valid must have accepted the element first. Property
// and material lookups check their own index and return null when it is out of range.
int32_t element_node_count(const IPartBase_new* part, int32_t e) {
    const int32_t count = element_type(part->type_elem[e]).nodes;
    if (count >= 0) return count;
    const int64_t start = part->start_elem[e];
    int64_t n = 0;
    if (e + 1 < part->nelem) n = int64_t{part->start_elem[e + 1]} - start;
    else if (part->nnode_elem >= 0) n = int64_t{part->nnode_elem} - start;
    // With start 40, next start 46 and length 44, the difference 6 is cut to 4. A negative result,
    // as from decreasing starts, becomes 0 below.
    if (part->nnode_elem >= 0) n = std::min<int64_t>(n, int64_t{part->nnode_elem} - start);
    return static_cast<int32_t>(std::max<int64_t>(n, 0));
}

bool element_indexes_valid(const IPartBase_new* part, int32_t e) {
    const int32_t count = element_type(part->type_elem[e]).nodes;
    if (count < 0) return true;
    const int64_t start = part->start_elem[e];
    if (start < 0) return false;
    // start is 64-bit, so the sum cannot overflow. Start 96 with 8 nodes needs length 104, so a
    // length of 100 fails.
    if (part->nnode_elem >= 0 && start + count > part->nnode_elem) return false;
    const int32_t* c = part->node_elem + start;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t node = c[k];
        // The node number is checked before it indexes idx_node.
        if (node < 0 || node >= part->nnode) return false;
        const int32_t row = part->idx_node[node];
        if (row < 0 || row >= part->nnode) return false;
    }
    return true;
}

namespace {

// Kernel node k of an element of row t whose host connectivity is c.
int32_t kernel_node(const ElementType& t, const int32_t* c, int32_t k) {
    return t.host_order ? c[t.host_order[k]] : c[k];
}

}  // namespace

void get_element_node_info(const IPartBase_new* part, int32_t e, ElementNodeInfo* out) {
    out->type = part->type_elem[e];
    out->prop = part->prop_elem[e];
    out->count = element_node_count(part, e);
    const ElementType& t = element_type(out->type);
    // Type, property and count are already set here, but nodes stays unwritten.
    if (t.nodes < 0) return;
    const int32_t* c = part->node_elem + part->start_elem[e];
    for (int32_t k = 0; k < t.nodes; ++k) out->nodes[k] = kernel_node(t, c, k);
}

int32_t find_element_node(const IPartBase_new* part, int32_t e, int32_t n) {
    const ElementType& t = element_type(part->type_elem[e]);
    if (t.nodes < 0) return -1;
    const int32_t* c = part->node_elem + part->start_elem[e];
    for (int32_t k = 0; k < t.nodes; ++k)
        if (kernel_node(t, c, k) == n) return k;
    return -1;
}

const Cfeprop* element_property(const PropertyVector* props, int32_t prop) {
    if (!props || prop < 0 || prop >= props->size) return nullptr;
    return (*props)[prop];
}

const Cmaterial* property_material(const CMaterialInfo* mats, const Cfeprop* property) {
    if (!mats || !mats->materials) return nullptr;
    // property is read without a null check, so a null result of element_property must be handled
    // before this call.
    const int32_t m = property->seq_material;
    if (m < 0 || m >= mats->materials->size) return nullptr;
    return &(*mats->materials)[m];
}

}  // namespace zq
