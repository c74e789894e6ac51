// A small flexible body for the stress-recovery tests and benchmarks: a mesh
// implementing zq::IPartBase_new over std::vectors, its properties and
// materials, the node-to-element lists and the caller-owned buffers of a
// contour. Positions are 3 doubles per node row; node rows equal node numbers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zqpostslv/strain_stress.h"

namespace zqtest {

class TestPart : public zq::IPartBase_new {
public:
    std::vector<int32_t> ids_node, rows_node, ids_elem, props_elem, starts, conn;
    std::vector<zq::APIElementType> types;
    std::vector<std::vector<int>> elements_of_node;

    int32_t GetNodeFromID(int32_t ID) const override;
    int32_t GetElementFromID(int32_t ID) const override;
    int32_t GetNumElementsFromNode(int32_t IdxNode) const override;
    void GetElementsFromNode(int32_t IdxNode, zq::vector<int32_t>& out) const override;
    // Points the interface fields at the vectors.
    void publish();
};

// A body: nodes with initial positions, elements, materials and properties.
struct Body {
    TestPart part;
    std::vector<double> X;    // initial positions, 3 per node row
    std::vector<double> EI;   // initial Euler angles
    double AfI[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    zq::vector<zq::Cmaterial> materials;
    std::vector<std::unique_ptr<zq::Cfeprop>> owned_props;
    zq::PropertyVector props;
    CMaterialInfo mats;
    zq::NodeElementLists node_elements;

    int32_t add_node(double x, double y, double z);
    // Isotropic material; returns its index.
    int32_t add_material(double E, double G, double nu);
    int32_t add_orthotropic(const double E[3], const double G[3], const double nu[3]);
    template <class P>
    int32_t add_property(int32_t material) {
        auto p = std::make_unique<P>();
        p->index = static_cast<int32_t>(owned_props.size());
        p->seq_material = material;
        owned_props.push_back(std::move(p));
        return owned_props.back()->index;
    }
    // Solid property with the given material orientation (identity when null).
    zq::Cpsolid* solid_property(int32_t material, const double orientation[9] = nullptr);
    int32_t add_element(zq::APIElementType type, std::vector<int32_t> nodes, int32_t prop);
    // Call after the last node and element: fills the node-to-element lists,
    // the property vector and the material table.
    void finish();

private:
    int32_t push_material(const zq::Cmaterial& m);
};

// The caller-owned buffers of one contour and its two passes. Element-node
// outputs (avg_mode other than 0) get one row per connectivity entry.
struct Contour {
    Body& body;
    int32_t avg_mode;
    std::vector<double> info;
    std::vector<int32_t> offsets;
    std::vector<celement_stnsts> records;
    std::vector<float> node_strain, node_stress, elem_strain, elem_stress;

    Contour(Body& b, int32_t mode);
    void initial();
    void step(std::vector<double>& x, std::vector<double>& e);
};

// x = F X + t for every node row (F row-major 3x3 for readability).
std::vector<double> affine(const std::vector<double>& X, const double F[3][3], const double t[3]);

// A block of nx x ny x nz unit cells from the origin, one material, each cell
// a Hex8 or six Tet4 (split along the main diagonal).
void add_block(Body& b, int nx, int ny, int nz, bool tets);
// The same block of quadratic elements: each cell a Hex20 (nodes in the host's
// order) or six Tet10, mid-side nodes at the middle of their edges, shared
// between neighbours; nodes are numbered as the elements first use them.
void add_quadratic_block(Body& b, int nx, int ny, int nz, bool tets);

// A flat plate of nx x ny unit Quad4 shells in the xy plane from the origin,
// one steel material, the given thickness.
void add_plate(Body& b, int nx, int ny, double thickness);

}  // namespace zqtest
