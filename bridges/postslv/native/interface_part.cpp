// This file contains zq::InterfacePart, the mesh adapter over a host mesh:
// the host element kinds, the checked copy of the host's tables and the live
// lookups through the host's callbacks.
#include "native/interface_part.h"

#include <atomic>
#include <climits>
#include <string>

#include "native/host_checks.h"

using zqb::postslv::Entry;
using zqb::postslv::Item;
using zqb::postslv::Refuse;

namespace zq {

// Host value, type code, nodes. Host 0, 2 and 7 (one, three and nine nodes)
// and 17 become codes without a kernel; 16 has no row.
const ElementKind kElementKinds[17] = {
    {0, static_cast<APIElementType>(17), 1},
    {1, Line2, 2},
    {2, static_cast<APIElementType>(1), 3},
    {3, Tri3, 3},
    {4, Tri6, 6},
    {5, Quad4, 4},
    {6, Quad8, 8},
    {7, static_cast<APIElementType>(6), 9},
    {8, Tet4, 4},
    {9, Tet10, 10},
    {10, Pyramid5, 5},
    {11, Pyramid13, 13},
    {12, Wedge6, 6},
    {13, Wedge15, 15},
    {14, Hex8, 8},
    {15, Hex20, 20},
    {17, static_cast<APIElementType>(21), -1},
};

// The result -1 covers both a code without a row and the row whose node count is open; in either
// case the caller has no fixed count to compare with.
int32_t element_kind_nodes(APIElementType code) {
    for (const ElementKind& k : kElementKinds)
        if (k.code == code) return k.nodes;
    return -1;
}

namespace {

// Starts at 1, so no adapter gets 0 until the counter wraps, and 0 is what a fresh ContourData
// holds as its part_serial. The atomic keeps serials distinct when adapters are created on several
// threads.
std::atomic<uint64_t> g_next_serial{1};

// The host counts are unsigned, while the adapter keeps them as int32_t; a larger value would turn
// negative in the cast.
void require_count(uint32_t n, const char* name) {
    if (n > static_cast<uint32_t>(INT32_MAX)) Refuse(name);
}

}  // namespace

InterfacePart::InterfacePart(const HostMesh& mesh, const ZqbPartCallbacks& callbacks)
    : m_Part(callbacks), m_Serial(g_next_serial.fetch_add(1)) {
    // Must come first: InitializeInterfaceInfo converts the element types through the table filled
    // here.
    IntializeElementTypeConvertor();
    InitializeInterfaceInfo(mesh);
}

// Runs only for an adapter whose constructor finished; if the constructor refuses the mesh,
// release is not called from here.
InterfacePart::~InterfacePart() {
    if (m_Part.release) m_Part.release(m_Part.context);
}

void InterfacePart::IntializeElementTypeConvertor() {
    for (const ElementKind& k : kElementKinds) m_ElementTypeMap[k.host] = k.code;
}

APIElementType InterfacePart::ConvertElementType(int32_t host) { return m_ElementTypeMap[host]; }

void InterfacePart::InitializeInterfaceInfo(const HostMesh& mesh) {
    require_count(mesh.nodes, "part.NodesCount");
    require_count(mesh.elements, "part.ElementCount");
    require_count(mesh.element_nodes, "part.ElementsNodeCount");
    const int32_t n = static_cast<int32_t>(mesh.nodes);
    const int32_t m = static_cast<int32_t>(mesh.elements);
    const int64_t total = mesh.element_nodes;
    // More starts than elements are accepted; a null array is accepted only for a mesh without
    // elements.
    if (mesh.nstarts < m || (m > 0 && !mesh.starts)) Refuse("part.ElementStartIndexes");

    m_IdNode.assign(static_cast<size_t>(n), 0);
    m_IdxNode.assign(static_cast<size_t>(n), 0);
    for (int32_t i = 0; i < n; ++i) {
        m_IdNode[static_cast<size_t>(i)] = mesh.node_ids[i];
        m_IdxNode[static_cast<size_t>(i)] = i;
    }
    nnode = n;
    // The public pointers look into the member vectors, so these must not be resized once the
    // pointers are set.
    id_node = m_IdNode.data();
    idx_node = m_IdxNode.data();

    m_IdElem.assign(static_cast<size_t>(m), 0);
    m_TypeElem.assign(static_cast<size_t>(m), Line2);
    m_PropElem.assign(static_cast<size_t>(m), 0);
    m_StartElem.assign(static_cast<size_t>(m), 0);
    m_NodeElem.assign(static_cast<size_t>(total), 0);
    int64_t k = 0;  // running position in the connectivity
    for (int32_t e = 0; e < m; ++e) {
        const size_t ue = static_cast<size_t>(e);
        m_IdElem[ue] = mesh.element_ids[e];
        m_TypeElem[ue] = ConvertElementType(mesh.host_types[e]);
        // The host keeps each start at the node count of the elements before.
        if (mesh.starts[e] != k) Refuse(Item("part.ElementStartIndexes", e));
        // The cast cannot lose anything: k never passes total, which was checked against
        // INT32_MAX.
        m_StartElem[ue] = static_cast<int32_t>(k);
        const int32_t prop = mesh.property_indexes[e];
        if (prop < 0 || prop >= mesh.properties) Refuse("part.UserProperty(0, " + std::to_string(e) + ")");
        m_PropElem[ue] = prop;
        const int64_t count = mesh.node_counts[e];
        // A negative value means the kind fixes no node count, and the host's count is taken as it
        // is.
        const int32_t kind_nodes = element_kind_nodes(m_TypeElem[ue]);
        if ((kind_nodes >= 0 && count != kind_nodes) || k + count > total || k + count > mesh.nconnectivity)
            Refuse(Entry("part.ElementNodes", e));
        for (int64_t j = 0; j < count; ++j, ++k) {
            // Rows are zero-based and unsigned, so one comparison with the node count covers the
            // whole range.
            const uint32_t row = mesh.connectivity[k];
            if (row >= mesh.nodes) Refuse(Entry("part.ElementNodes", e));
            m_NodeElem[static_cast<size_t>(k)] = static_cast<int32_t>(row);
        }
    }
    // Too many nodes were already refused inside the loop, so this catches elements that use fewer
    // than the mesh declares.
    if (k != total) Refuse("part.ElementsNodeCount");
    nelem = m;
    id_elem = m_IdElem.data();
    type_elem = m_TypeElem.data();
    prop_elem = m_PropElem.data();
    start_elem = m_StartElem.data();
    node_elem = m_NodeElem.data();
    nnode_elem = static_cast<int32_t>(total);
}

// The last element has no following start, so it ends at nnode_elem. With starts 0 and 4 and seven
// rows in all, element 0 has 4 and element 1 has 3. The caller must pass a valid element row.
int32_t InterfacePart::element_rows(int32_t e) const {
    const int32_t end = e + 1 < nelem ? start_elem[e + 1] : nnode_elem;
    return end - start_elem[e];
}

// A nonzero return from the callback means the lookup failed and becomes an exception; the value
// is used only on success.
int32_t InterfacePart::Call(int32_t (*fn)(void*, int32_t, int32_t*), int32_t arg) const {
    int32_t out = 0;
    if (fn(m_Part.context, arg, &out) != 0) throw HostLookupFailed();
    return out;
}

// While a plot is active, its own node is answered from the stored lookup; any other ID still goes
// to the host.
int32_t InterfacePart::GetNodeFromID(int32_t ID) const {
    if (m_Plot.active && m_Plot.entity == 1 && ID == m_Plot.id) return m_Plot.found;
    return Call(m_Part.node_from_id, ID);
}

int32_t InterfacePart::GetElementFromID(int32_t ID) const {
    if (m_Plot.active && m_Plot.entity == 0 && ID == m_Plot.id) return m_Plot.found;
    return Call(m_Part.element_from_id, ID);
}

int32_t InterfacePart::GetNumElementsFromNode(int32_t IdxNode) const {
    if (m_Plot.active && m_Plot.entity == 1 && IdxNode == m_Plot.found)
        return static_cast<int32_t>(m_Plot.elements.size());
    return Call(m_Part.elements_count, IdxNode);
}

void InterfacePart::GetElementsFromNode(int32_t IdxNode, zq::vector<int32_t>& IntAPIElementArray) const {
    if (m_Plot.active && m_Plot.entity == 1 && IdxNode == m_Plot.found) {
        IntAPIElementArray.resize(static_cast<int64_t>(m_Plot.elements.size()));
        for (size_t k = 0; k < m_Plot.elements.size(); ++k)
            IntAPIElementArray[static_cast<int64_t>(k)] = m_Plot.elements[k];
        return;
    }
    int32_t count = Call(m_Part.elements_count, IdxNode);
    // A negative count is treated as no elements, and the fill callback is then not called at all.
    if (count < 0) count = 0;
    if (count != IntAPIElementArray.size) IntAPIElementArray.resize(count);
    if (count > 0 && m_Part.elements_fill(m_Part.context, IdxNode, IntAPIElementArray.data, count) != 0)
        throw HostLookupFailed();
}

int64_t InterfacePart::BeginPlot(int32_t entity, int32_t id) {
    // Drops the previous plot first, otherwise the lookups below could be answered from its stored
    // values instead of by the host.
    EndPlot();
    PlotLookup p;
    p.entity = entity;
    p.id = id;
    int64_t rows = 0;
    if (entity == 1) {
        p.found = GetNodeFromID(id);
        // A node outside the mesh is not refused: the plot still becomes active, remembers the
        // answer and reports zero rows.
        if (p.found >= 0 && p.found < nnode) {
            zq::vector<int32_t> list;
            GetElementsFromNode(p.found, list);
            p.elements.assign(list.begin(), list.end());
            for (const int32_t e : p.elements) {
                // Checked before element_rows, which uses e as an index into start_elem. The sum
                // counts a node row once for each element it appears in.
                if (e < 0 || e >= nelem) Refuse(Item("part.ElementsFromNode", p.found));
                rows += element_rows(e);
            }
        }
    } else if (entity == 0) {
        p.found = GetElementFromID(id);
        if (p.found >= 0 && p.found < nelem) rows = element_rows(p.found);
    }
    // Stored only after every lookup has succeeded, so a callback failure or a refusal leaves no
    // plot active.
    m_Plot = std::move(p);
    m_Plot.active = true;
    return rows;
}

void InterfacePart::EndPlot() { m_Plot = PlotLookup{}; }

}  // namespace zq
