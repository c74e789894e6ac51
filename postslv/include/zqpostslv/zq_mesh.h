// The mesh of one flexible part as the post-solver reads it, and the element
// type codes.
#pragma once

#include <cstdint>

#include "zqpostslv/zq_export.h"
#include "zqpostslv/zq_vector.h"

namespace zq {

// Element type code, one per element. Codes 1, 6 and 17 (and any value not
// listed, such as 21) exist without a kernel.
enum APIElementType : int32_t {
    Line2 = 0,      // two-node beam
    Tri3 = 2,       // three-node shell triangle
    Tri6 = 3,       // six-node shell triangle
    Quad4 = 4,      // four-node shell quadrilateral
    Quad8 = 5,      // eight-node serendipity shell quadrilateral
    Tet4 = 7,       // four-node tetrahedron
    Tet10 = 8,      // ten-node tetrahedron
    Hex8 = 9,       // eight-node hexahedron
    Hex20 = 10,     // twenty-node hexahedron
    Wedge6 = 11,    // six-node wedge
    Wedge15 = 12,   // fifteen-node wedge
    Pyramid5 = 18,  // five-node pyramid
    Pyramid13 = 19  // thirteen-node pyramid
};

// Abstract mesh of one flexible part. A node number (an entry of node_elem) is
// 0 .. nnode-1; its row in the per-node input arrays is idx_node[node]. The
// parallel stress-recovery loops read only the fields; the virtual lookups are
// called only from the sequential plot function. Exported, as the properties
// are, so that host implementations and the library share its type identity.
class ZQ_EXPORT IPartBase_new {
public:
    int32_t nnode = 0;
    int32_t* id_node = nullptr;            // nnode node identifiers
    int32_t* idx_node = nullptr;           // nnode input rows, by node number
    int32_t nelem = 0;
    int32_t* id_elem = nullptr;            // nelem element identifiers
    APIElementType* type_elem = nullptr;   // nelem type codes
    int32_t* prop_elem = nullptr;          // nelem indexes into the property vector
    int32_t* start_elem = nullptr;         // nelem positions of the first node in node_elem
    int32_t* node_elem = nullptr;          // flattened connectivity, host node order
    // Number of entries of node_elem, or -1 when not given. Only read to count
    // the nodes of a last element whose type code has no node count.
    int32_t nnode_elem = -1;

    virtual ~IPartBase_new() = default;
    // Node number of the node with identifier ID.
    virtual int32_t GetNodeFromID(int32_t ID) const = 0;
    // Element index of the element with identifier ID.
    virtual int32_t GetElementFromID(int32_t ID) const = 0;
    virtual int32_t GetNumElementsFromNode(int32_t IdxNode) const = 0;
    // Fills the indices of the elements that use node IdxNode; resizes the
    // vector only when its size differs.
    virtual void GetElementsFromNode(int32_t IdxNode,
                                     zq::vector<int32_t>& IntAPIElementArray) const = 0;
};

}  // namespace zq
