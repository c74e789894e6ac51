// zq::InterfacePart: the post-solver's mesh interface over one host mesh. At
// construction it copies the host's node and element tables (handed over as a
// HostMesh snapshot by the managed side) into arrays that the base fields of
// zq::IPartBase_new point into; the arrays are sized once and never grow, so
// the fields stay valid for the adapter's lifetime. Its four virtual lookups
// call the host live through ZqbPartCallbacks; only the sequential plot
// function calls them.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <vector>

#include "native/zqb_postslv.h"

namespace zq {

// One row of the host element kinds: the host's ElementType value, the type
// code it converts to and the number of nodes its elements list (-1: any).
struct ElementKind {
    int32_t host;
    APIElementType code;
    int32_t nodes;
};

// The 17 host kinds; a host value without a row converts to Line2 (code 0).
extern const ElementKind kElementKinds[17];

// Node count the elements of a converted code list; -1 for a code that takes
// any count (21).
int32_t element_kind_nodes(APIElementType code);

// The host mesh as the managed side read it (HostMesh::Check names the
// arrays in zqb_postslv_part_create).
struct HostMesh {
    uint32_t nodes = 0, elements = 0, element_nodes = 0;
    const int32_t* node_ids = nullptr;          // [nodes]
    const int32_t* element_ids = nullptr;       // [elements]
    const int32_t* host_types = nullptr;        // [elements]
    const int32_t* property_indexes = nullptr;  // [elements]
    const uint32_t* starts = nullptr;
    int64_t nstarts = 0;
    const uint32_t* node_counts = nullptr;      // [elements]
    const uint32_t* connectivity = nullptr;
    int64_t nconnectivity = 0;
    int64_t properties = 0;                     // entries of the property array
};

// A host lookup that failed; the managed side holds the host's exception.
struct HostLookupFailed : std::runtime_error {
    HostLookupFailed() : std::runtime_error("a lookup of the host mesh failed") {}
};

class InterfacePart : public IPartBase_new {
public:
    // Checks and copies the snapshot (see zqb_postslv_part_create); throws,
    // with nothing kept and callbacks not released, when it is refused.
    InterfacePart(const HostMesh& mesh, const ZqbPartCallbacks& callbacks);
    ~InterfacePart() override;
    InterfacePart(const InterfacePart&) = delete;
    InterfacePart& operator=(const InterfacePart&) = delete;

    int32_t GetNodeFromID(int32_t ID) const override;
    int32_t GetElementFromID(int32_t ID) const override;
    int32_t GetNumElementsFromNode(int32_t IdxNode) const override;
    void GetElementsFromNode(int32_t IdxNode, zq::vector<int32_t>& IntAPIElementArray) const override;

    // Distinct for every adapter of the process, so that a contour can tell
    // the adapter it was started on from a later one at the same address.
    uint64_t serial() const { return m_Serial; }
    // Element node rows of element e (0 <= e < nelem): its connectivity length.
    int32_t element_rows(int32_t e) const;

    // The elements a plot of entity (1 node, 0 element) id visits, from the
    // live lookups; until EndPlot the lookups answer these same values.
    // Returns the rows the plot reads (the node counts of those elements);
    // a list entry outside the elements is refused.
    int64_t BeginPlot(int32_t entity, int32_t id);
    void EndPlot();

    // The host element type value converted by the table (an unknown value
    // converts to 0 and is added to the map).
    APIElementType ConvertElementType(int32_t host);

private:
    void IntializeElementTypeConvertor();
    void InitializeInterfaceInfo(const HostMesh& mesh);
    int32_t Call(int32_t (*fn)(void*, int32_t, int32_t*), int32_t arg) const;

    ZqbPartCallbacks m_Part;
    std::map<int32_t, APIElementType> m_ElementTypeMap;
    std::vector<int32_t> m_IdNode;
    std::vector<int32_t> m_IdxNode;
    std::vector<int32_t> m_IdElem;
    std::vector<APIElementType> m_TypeElem;
    std::vector<int32_t> m_PropElem;
    std::vector<int32_t> m_StartElem;
    std::vector<int32_t> m_NodeElem;
    uint64_t m_Serial;

    // The answers of the lookups while a plot runs.
    struct PlotLookup {
        bool active = false;
        int32_t entity = -1, id = 0, found = -1;
        std::vector<int32_t> elements;
    } m_Plot;
};

}  // namespace zq
