// The element table: one row per element type code, holding every fact about
// the type that the offsets pass, the element loop, the plot function, the
// kernels and the tests read: node count, property kind, shape family, host
// node order, frame, nodal rule, kernel and plot entries, and the size of the
// information block, computed from the family.
//
// Registering a family: add its row to the table in element_table.cpp (the
// code's shape family, host order, frame, nodal rule and the two adapters) and
// write its kernel under kernels/. The static checks there keep every row
// within kMaxElementNodes and kMaxPoints, the sizes of every fixed buffer.
#pragma once

#include <cstdint>
#include <span>

#include "elements/reference_elements.h"
#include "zqpostslv/celement_stnsts.h"
#include "zqpostslv/zq_material.h"
#include "zqpostslv/zq_mesh.h"
#include "zqpostslv/zq_property.h"

namespace zq {

// Most sampling points of a shape family (Hex8, Hex20).
inline constexpr int32_t kMaxPoints = 8;
using reference::kMaxMidsidesOfCorner;

// The property class a kernel casts an element's zq::Cfeprop to.
enum class PropertyKind : int32_t { None, Beam, Shell, Solid };

// The reference element of a family: natural coordinates, sampling points,
// mid-side nodes and shape functions (elements/reference_elements.h gives the
// node order). Coordinates are 3 doubles per node or point; 2D families leave
// the third at 0. Strains are sampled at the points; their weights are not used.
struct ShapeFamily {
    int32_t dim;       // natural coordinates: 2 (shells) or 3 (solids)
    int32_t nodes;
    int32_t corners;   // nodes 0 .. corners-1 (the pyramid apex included)
    int32_t points;    // sampling points; 1 (the centroid) for constant derivatives
    const double (*node_xi)[3];   // [nodes] natural coordinates of the nodes
    const double (*point_xi)[3];  // [points] sampling points in order
    double centre_xi[3];          // where the plot evaluates the centroid value
    // [nodes - corners] end corners of mid-side node corners + m; null if linear.
    const int32_t (*corner_of_midside)[2];
    // [corners] mid-side nodes of the edges meeting at each corner, -1 padded;
    // null if linear.
    const int32_t (*midsides_of_corner)[kMaxMidsidesOfCorner];
    // [corners] sampling point whose value corner node k takes; null where
    // corners are extrapolated or the strain is constant.
    const int32_t* node_point;
    // Values (one per node) at xi; null where no kernel needs them.
    void (*shape_values)(const double xi[3], double out[]);
    // Natural derivatives (dim per node) at xi.
    void (*shape_derivatives)(const double xi[3], double out[]);
};

// Point values of one quantity: 6 components per sampling point.
using PointValues = double[kMaxPoints][6];

// Element frame (axes as columns, local to global) and its centre from the
// kernel-order node coordinates x (3 per node); reads nodes 0 .. frame_nodes-1.
using FrameFn = void (*)(const double* x, double frame[9], double centre[3]);

// Value of corner node k (k < corners) from the point values; a mid-side
// node takes the mean of its two end corners (nodal_value, elements/nodal_rules.h).
using NodalRule = void (*)(const ShapeFamily& shape, const PointValues& points, int32_t k,
                           double out[6]);

struct ElementType;

// One element of one contour pass, as the element loop hands it to a kernel.
struct KernelArgs {
    const ElementType* type;
    const int32_t* nodes;       // node numbers, kernel order
    const int32_t* idx_node;    // input row of each node number
    const double* pRC;          // current positions, 3 per row (flag 0)
    const double* pEC;          // current 3-1-3 Euler angles, 3 per row (flag 0)
    const double* pRI;          // initial positions (flag 1)
    const double* pEI;          // initial Euler angles (flag 1)
    const double* pAfI;         // initial body orientation, 9 doubles (flag 1)
    const Cfeprop* property;    // as the property vector holds it; the adapter casts it
    const Cmaterial* material;
    double* info;               // the element's information block
    int32_t flag;               // 1 initial pass, 0 step, any other: nothing
    celement_stnsts* record;    // the element's record (flag 0); null for flag 1
};

// One element of an XY plot. The adapter writes node k's values (position k)
// or the centroid's (kCentroidRows, elements/element_support.h) as two layers
// (kStrainRow and kStressRow values; solids and beams write both layers alike);
// a single-value entry writes its one value set into both. With want_stress
// false the stress rows stay as they were; with want_strain false the strain
// rows hold element axes.
struct PlotArgs {
    const ElementType* type;
    const double* Xc;           // current coordinates, 3 per node, kernel order
    const double* X0;           // initial coordinates
    const int32_t* rows;        // the element's rows in pEC and pEI, kernel order
    const double* pEC;          // current Euler angles by row (kernels with nodal rotations)
    const double* pEI;          // initial Euler angles by row
    const double* pAfI;
    const Cfeprop* property;
    const Cmaterial* material;
    bool want_strain;
    bool want_stress;
    int32_t position;
    double* node_strain;        // kStrainRow
    double* node_stress;        // kStressRow
    double* centroid_strain;    // kStrainRow
    double* centroid_stress;    // kStressRow
};

// What the step (flag 0) of a row's kernel writes into the element's record,
// when it writes it (its property casts and its material exists). A row whose
// kernel fills the record whole can have it staged and copied out at once; the
// nodal averaging reads only the distinct values of a record of known layout.
enum class RecordLayout : uint8_t {
    // Nothing known: no kernel, or a kernel that leaves values as they were
    // (the beam writes the six components of each layer, not the spare values).
    Partial,
    // nnode, node[0 .. n-1] (the kernel-order nodes), rows 0 .. n-1 and the
    // centroid rows of both layers, each strain layer's spare values 6-11 set
    // to +0.0 (the shells).
    TwoLayers,
    // As TwoLayers, each row's layer 2 a copy of its layer 1 (the solids).
    OneLayer,
    // As TwoLayers and OneLayer, every node row a copy of the centroid rows:
    // one value set for the whole element (Tri3; Tet4).
    TwoLayersUniform,
    OneLayerUniform,
};

constexpr bool is_uniform(RecordLayout l) {
    return l == RecordLayout::TwoLayersUniform || l == RecordLayout::OneLayerUniform;
}

// Uniform adapters: each casts the property once to its kind and calls the
// kernel. An entry whose property does not cast does nothing; a plot entry
// then returns false (the element adds nothing to a plot).
using KernelEntry = void (*)(const KernelArgs&);
using PlotEntry = bool (*)(const PlotArgs&);

struct ElementType {
    int32_t code;                // zq::APIElementType value
    const char* name;            // null for codes without a kernel family
    int32_t nodes;               // element nodes; -1 for a code outside the table
    PropertyKind property;       // None: no kernel family
    const ShapeFamily* shape;    // null for the beam and for codes without a family
    // Kernel node k is host node host_order[k] of the element's connectivity;
    // null: the host order is the kernel order.
    const int32_t* host_order;
    // Frame from the nodes; null for the beam (line_frame, which also takes a
    // reference vector) and for codes without a family.
    FrameFn frame;
    int32_t frame_nodes;         // nodes 0 .. frame_nodes-1 give the frame and its centre
    NodalRule nodal_rule;        // null: one value for the whole element (or no kernel)
    KernelEntry kernel;          // null: no kernel; the element gets no block, its record stays
    PlotEntry plot;              // null: adds nothing to a plot
    int32_t info_size;           // information block in doubles, material not orthotropic
    int32_t orthotropic_size;    // added for material subtype 1002 (the material orientation)
    RecordLayout record;         // what the kernel's step writes into a record
};

// Information block of a kind's kernels, from the node and point counts:
// solids 3n local coordinates and 3n derivatives per point; shells 3n local
// coordinates, 9n relative orientations and 2n in-plane derivatives per point;
// beams the initial length and 9 per node of relative orientation.
constexpr int32_t info_block_size(PropertyKind kind, int32_t nodes, int32_t points) {
    switch (kind) {
    case PropertyKind::Solid: return 3 * nodes * (points + 1);
    case PropertyKind::Shell: return 3 * nodes + 9 * nodes + 2 * nodes * points;
    case PropertyKind::Beam: return 1 + 9 * nodes;
    case PropertyKind::None: return 0;
    }
    return 0;
}

// The row of a type code; codes outside 0-19, and 13-16, give a row with
// nodes -1 and nothing else.
const ElementType& element_type(int32_t code);
// Every row of codes 0-19, in code order.
std::span<const ElementType> element_types();

// Adds the block size of an element of this code and material to *size: the
// row's size, plus its orthotropic_size for material subtype 1002.
void element_info_size(int32_t code, const Cmaterial* material, int32_t* size);

// ---- Adapters of the rows, defined with their kernels under kernels/ -------

// Tet4 (kernels/tetrahedron_kernels.cpp): constant strain.
void tet4_kernel(const KernelArgs& a);
bool tet4_plot(const PlotArgs& a);
// Solids sampled at points (kernels/solid_kernels.cpp): one routine for every
// solid row, driven by the row's shape family, frame and nodal rule.
void solid_kernel(const KernelArgs& a);
bool solid_plot(const PlotArgs& a);
// Line2 (kernels/beam_kernel.cpp): one value set for the whole beam, from the
// nodal rotations (pEC, pEI) and the property's reference vector.
void line2_kernel(const KernelArgs& a);
bool line2_plot(const PlotArgs& a);
// Shells (kernels/shell_kernels.cpp): one routine for every shell row, two
// layers, driven by the row's shape family, frame and nodal rule.
void shell_kernel(const KernelArgs& a);
bool shell_plot(const PlotArgs& a);

}  // namespace zq
