// The element table: the shape families and one row per type code 0-19,
// checked at compile time against the sizes of the fixed buffers.
#include "elements/element_table.h"

#include "elements/element_support.h"
#include "elements/nodal_rules.h"
#include "elements/shape_functions.h"

namespace zq {

namespace {

using namespace reference;

// ---- Shape families --------------------------------------------------------

constexpr ShapeFamily kTri3Shape{
    .dim = 2, .nodes = 3, .corners = 3, .points = 1, .node_xi = kTriNodes,
    .point_xi = kTriCentroid, .centre_xi = {kThird, kThird, 0}, .corner_of_midside = nullptr,
    .midsides_of_corner = nullptr, .node_point = nullptr, .shape_values = nullptr,
    .shape_derivatives = tri3_derivatives_at};
constexpr ShapeFamily kTri6Shape{
    .dim = 2, .nodes = 6, .corners = 3, .points = 3, .node_xi = kTriNodes,
    .point_xi = kTri6Points, .centre_xi = {kThird, kThird, 0}, .corner_of_midside = kTri6Midside,
    .midsides_of_corner = kTri6Corner, .node_point = kOwnPoint, .shape_values = nullptr,
    .shape_derivatives = tri6_derivatives_at};
constexpr ShapeFamily kQuad4Shape{
    .dim = 2, .nodes = 4, .corners = 4, .points = 4, .node_xi = kQuadNodes,
    .point_xi = kQuadPoints, .centre_xi = {0, 0, 0}, .corner_of_midside = nullptr,
    .midsides_of_corner = nullptr, .node_point = nullptr, .shape_values = quad4_values_at,
    .shape_derivatives = quad4_derivatives_at};
constexpr ShapeFamily kQuad8Shape{
    .dim = 2, .nodes = 8, .corners = 4, .points = 4, .node_xi = kQuadNodes,
    .point_xi = kQuadPoints, .centre_xi = {0, 0, 0}, .corner_of_midside = kQuad8Midside,
    .midsides_of_corner = kQuad8Corner, .node_point = nullptr, .shape_values = nullptr,
    .shape_derivatives = quad8_derivatives_at};
constexpr ShapeFamily kTet4Shape{
    .dim = 3, .nodes = 4, .corners = 4, .points = 1, .node_xi = kTetNodes,
    .point_xi = kTetCentroid, .centre_xi = {0.25, 0.25, 0.25}, .corner_of_midside = nullptr,
    .midsides_of_corner = nullptr, .node_point = nullptr, .shape_values = nullptr,
    .shape_derivatives = tet4_derivatives_at};
constexpr ShapeFamily kTet10Shape{
    .dim = 3, .nodes = 10, .corners = 4, .points = 4, .node_xi = kTetNodes,
    .point_xi = kTet10Points, .centre_xi = {0.25, 0.25, 0.25},
    .corner_of_midside = kTet10Midside, .midsides_of_corner = kTet10Corner,
    .node_point = kOwnPoint, .shape_values = nullptr, .shape_derivatives = tet10_derivatives_at};
constexpr ShapeFamily kPyramid5Shape{
    .dim = 3, .nodes = 5, .corners = 5, .points = 5, .node_xi = kPyramid5Nodes,
    .point_xi = kPyramidPoints, .centre_xi = {0, 0, 1.0 / 3.0}, .corner_of_midside = nullptr,
    .midsides_of_corner = nullptr, .node_point = kPyramid5Point, .shape_values = nullptr,
    .shape_derivatives = pyramid5_derivatives_at};
constexpr ShapeFamily kPyramid13Shape{
    .dim = 3, .nodes = 13, .corners = 5, .points = 5, .node_xi = kPyramid13Nodes,
    .point_xi = kPyramidPoints, .centre_xi = {0, 0, 1.0 / 3.0},
    .corner_of_midside = kPyramid13Midside, .midsides_of_corner = kPyramid13Corner,
    .node_point = kOwnPoint, .shape_values = nullptr,
    .shape_derivatives = pyramid13_derivatives_at};
constexpr ShapeFamily kWedge6Shape{
    .dim = 3, .nodes = 6, .corners = 6, .points = 2, .node_xi = kWedgeNodes,
    .point_xi = kWedge6Points, .centre_xi = {kThird, kThird, 0}, .corner_of_midside = nullptr,
    .midsides_of_corner = nullptr, .node_point = nullptr, .shape_values = wedge6_values_at,
    .shape_derivatives = wedge6_derivatives_at};
constexpr ShapeFamily kWedge15Shape{
    .dim = 3, .nodes = 15, .corners = 6, .points = 6, .node_xi = kWedgeNodes,
    .point_xi = kWedge15Points, .centre_xi = {kThird, kThird, 0},
    .corner_of_midside = kWedge15Midside, .midsides_of_corner = kWedge15Corner,
    .node_point = kOwnPoint, .shape_values = nullptr, .shape_derivatives = wedge15_derivatives_at};
constexpr ShapeFamily kHex8Shape{
    .dim = 3, .nodes = 8, .corners = 8, .points = 8, .node_xi = kHexNodes,
    .point_xi = kHexPoints, .centre_xi = {0, 0, 0}, .corner_of_midside = nullptr,
    .midsides_of_corner = nullptr, .node_point = nullptr, .shape_values = hex8_values_at,
    .shape_derivatives = hex8_derivatives_at};
constexpr ShapeFamily kHex20Shape{
    .dim = 3, .nodes = 20, .corners = 8, .points = 8, .node_xi = kHexNodes,
    .point_xi = kHexPoints, .centre_xi = {0, 0, 0}, .corner_of_midside = kHex20Midside,
    .midsides_of_corner = kHex20Corner, .node_point = kOwnPoint, .shape_values = nullptr,
    .shape_derivatives = hex20_derivatives_at};

// ---- Host node orders --------------------------------------------------------
// Hex20: host positions 12-15 (top edges) and 16-19 (vertical edges) swap.
// Wedge15: host positions 9-11 (top edges) and 12-14 (vertical edges) swap.
constexpr int32_t kHex20HostOrder[20] = {0, 1, 2,  3,  4,  5,  6,  7,  8,  9,
                                         10, 11, 16, 17, 18, 19, 12, 13, 14, 15};
constexpr int32_t kWedge15HostOrder[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 9, 10, 11};

// The 9 doubles of the material orientation that orthotropic materials add.
constexpr int32_t kOrientationSize = 9;

// ---- Row builders ------------------------------------------------------------

struct Kernel {
    FrameFn frame = nullptr;
    int32_t frame_nodes = 0;
    NodalRule nodal_rule = nullptr;
    KernelEntry kernel = nullptr;
    PlotEntry plot = nullptr;
};

// What the solid and shell kernels write (pack_solid_record and
// pack_shell_record, every spare strain value zeroed first). A family of one
// sampling point has no nodal rule: one value set for every node (the table
// test checks the two agree; a function address is no constant under the
// undefined-behaviour sanitizer).
constexpr RecordLayout record_layout(PropertyKind kind, const ShapeFamily& shape) {
    const bool uniform = shape.points == 1;
    switch (kind) {
    case PropertyKind::Solid: return uniform ? RecordLayout::OneLayerUniform : RecordLayout::OneLayer;
    case PropertyKind::Shell: return uniform ? RecordLayout::TwoLayersUniform : RecordLayout::TwoLayers;
    case PropertyKind::Beam:
    case PropertyKind::None: break;
    }
    return RecordLayout::Partial;
}

// A code with a shape family; its node count and block size follow from the family.
constexpr ElementType family_row(APIElementType code, const char* name, PropertyKind kind,
                                 const ShapeFamily& shape, const int32_t* host_order,
                                 Kernel k) {
    return {.code = code, .name = name, .nodes = shape.nodes, .property = kind,
            .shape = &shape, .host_order = host_order, .frame = k.frame,
            .frame_nodes = k.frame_nodes, .nodal_rule = k.nodal_rule, .kernel = k.kernel,
            .plot = k.plot, .info_size = info_block_size(kind, shape.nodes, shape.points),
            .orthotropic_size = kOrientationSize,
            .record = record_layout(kind, shape)};
}

// The two-node beam: no shape family; its block does not grow for orthotropic materials.
constexpr ElementType beam_row(APIElementType code, const char* name, int32_t nodes,
                               KernelEntry kernel, PlotEntry plot) {
    return {.code = code, .name = name, .nodes = nodes, .property = PropertyKind::Beam,
            .shape = nullptr, .host_order = nullptr, .frame = nullptr, .frame_nodes = nodes,
            .nodal_rule = nullptr, .kernel = kernel, .plot = plot,
            .info_size = info_block_size(PropertyKind::Beam, nodes, 0), .orthotropic_size = 0,
            .record = RecordLayout::Partial};
}

// A valid code without a kernel family: nodes only.
constexpr ElementType plain_row(int32_t code, int32_t nodes) {
    return {.code = code, .name = nullptr, .nodes = nodes, .property = PropertyKind::None,
            .shape = nullptr, .host_order = nullptr, .frame = nullptr, .frame_nodes = 0,
            .nodal_rule = nullptr, .kernel = nullptr, .plot = nullptr, .info_size = 0,
            .orthotropic_size = 0, .record = RecordLayout::Partial};
}

constexpr ElementType unknown_row(int32_t code) {
    ElementType t = plain_row(code, -1);
    return t;
}

constexpr Kernel kTet4Kernel{.frame = tet_frame, .frame_nodes = 4, .nodal_rule = nullptr,
                             .kernel = tet4_kernel, .plot = tet4_plot};
// Shells: frame and centre from the corners; Tri3 has one value set, Tri6
// corners take their own point, the quadrilaterals extrapolate bilinearly.
constexpr Kernel kTri3Kernel{.frame = triangle_frame, .frame_nodes = 3, .nodal_rule = nullptr,
                             .kernel = shell_kernel, .plot = shell_plot};
constexpr Kernel kTri6Kernel{.frame = triangle_frame, .frame_nodes = 3,
                             .nodal_rule = own_point_rule, .kernel = shell_kernel,
                             .plot = shell_plot};
constexpr Kernel kQuadShellKernel{.frame = quad_frame, .frame_nodes = 4,
                                  .nodal_rule = quad4_extrapolation_rule,
                                  .kernel = shell_kernel, .plot = shell_plot};
// The quadratic solids: frame and centre from the corners (the pyramid: its
// base), corners and the pyramid apex take their own point, mid-side nodes the
// mean of their two end corners; nothing is extrapolated.
constexpr Kernel quadratic_solid(FrameFn frame, int32_t frame_nodes) {
    return {.frame = frame, .frame_nodes = frame_nodes, .nodal_rule = own_point_rule,
            .kernel = solid_kernel, .plot = solid_plot};
}

// ---- The table, indexed by type code -------------------------------------------

constexpr ElementType kTypes[] = {
    beam_row(Line2, "Line2", 2, line2_kernel, line2_plot),
    plain_row(1, 3),
    family_row(Tri3, "Tri3", PropertyKind::Shell, kTri3Shape, nullptr, kTri3Kernel),
    family_row(Tri6, "Tri6", PropertyKind::Shell, kTri6Shape, nullptr, kTri6Kernel),
    family_row(Quad4, "Quad4", PropertyKind::Shell, kQuad4Shape, nullptr, kQuadShellKernel),
    family_row(Quad8, "Quad8", PropertyKind::Shell, kQuad8Shape, nullptr, kQuadShellKernel),
    plain_row(6, 9),
    family_row(Tet4, "Tet4", PropertyKind::Solid, kTet4Shape, nullptr, kTet4Kernel),
    family_row(Tet10, "Tet10", PropertyKind::Solid, kTet10Shape, nullptr,
               quadratic_solid(tet_frame, 4)),
    family_row(Hex8, "Hex8", PropertyKind::Solid, kHex8Shape, nullptr,
               {.frame = hex_frame, .frame_nodes = 8, .nodal_rule = hex8_extrapolation_rule,
                .kernel = solid_kernel, .plot = solid_plot}),
    family_row(Hex20, "Hex20", PropertyKind::Solid, kHex20Shape, kHex20HostOrder,
               quadratic_solid(hex_frame, 8)),
    family_row(Wedge6, "Wedge6", PropertyKind::Solid, kWedge6Shape, nullptr,
               {.frame = wedge_frame, .frame_nodes = 6, .nodal_rule = wedge6_extrapolation_rule,
                .kernel = solid_kernel, .plot = solid_plot}),
    family_row(Wedge15, "Wedge15", PropertyKind::Solid, kWedge15Shape, kWedge15HostOrder,
               quadratic_solid(wedge_frame, 6)),
    unknown_row(13),
    unknown_row(14),
    unknown_row(15),
    unknown_row(16),
    plain_row(17, 1),
    // The pyramids' frame and centre come from the base corners 0-3.
    family_row(Pyramid5, "Pyramid5", PropertyKind::Solid, kPyramid5Shape, nullptr,
               {.frame = quad_frame, .frame_nodes = 4, .nodal_rule = own_point_rule,
                .kernel = solid_kernel, .plot = solid_plot}),
    family_row(Pyramid13, "Pyramid13", PropertyKind::Solid, kPyramid13Shape, nullptr,
               quadratic_solid(quad_frame, 4)),
};
constexpr int32_t kTypeCount = static_cast<int32_t>(sizeof(kTypes) / sizeof(kTypes[0]));
constexpr ElementType kUnknown = unknown_row(-1);

// ---- Compile-time checks -------------------------------------------------------
// Only data pointers are tested here: under the undefined-behaviour sanitizer
// the address of a function is no constant, so the table tests check the
// function pointers (a frame for every family, a plot entry beside every kernel).

constexpr bool is_permutation(const int32_t* order, int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
        if (order[k] < 0 || order[k] >= n) return false;
        for (int32_t j = 0; j < k; ++j)
            if (order[j] == order[k]) return false;
    }
    return true;
}

constexpr bool shape_fits(const ShapeFamily& f) {
    if (f.nodes < 1 || f.nodes > kMaxElementNodes) return false;
    if (f.points < 1 || f.points > kMaxPoints) return false;
    if (f.corners < 1 || f.corners > f.nodes) return false;
    if ((f.nodes > f.corners) != (f.corner_of_midside != nullptr)) return false;
    if ((f.corner_of_midside != nullptr) != (f.midsides_of_corner != nullptr)) return false;
    for (int32_t m = 0; m < f.nodes - f.corners; ++m)
        for (int e = 0; e < 2; ++e)
            if (f.corner_of_midside[m][e] < 0 || f.corner_of_midside[m][e] >= f.corners)
                return false;
    if (f.node_point)
        for (int32_t k = 0; k < f.corners; ++k)
            if (f.node_point[k] < 0 || f.node_point[k] >= f.points) return false;
    return true;
}

constexpr bool row_fits(const ElementType& t, int32_t code) {
    if (t.code != code || t.nodes > kMaxElementNodes) return false;
    if (t.host_order && !is_permutation(t.host_order, t.nodes)) return false;
    if (t.shape) {
        if (!shape_fits(*t.shape) || t.shape->nodes != t.nodes) return false;
        if (t.shape->dim != (t.property == PropertyKind::Shell ? 2 : 3)) return false;
        if (t.frame_nodes < 1 || t.frame_nodes > t.shape->corners) return false;
    }
    return t.property != PropertyKind::None || t.info_size == 0;
}

constexpr bool table_fits() {
    for (int32_t c = 0; c < kTypeCount; ++c)
        if (!row_fits(kTypes[c], c)) return false;
    return true;
}

static_assert(kTypeCount == 20, "one row per type code 0-19");
static_assert(table_fits(),
              "a row exceeds kMaxElementNodes or kMaxPoints, or its tables do not fit its nodes");

}  // namespace

const ElementType& element_type(int32_t code) {
    if (code < 0 || code >= kTypeCount) return kUnknown;
    return kTypes[code];
}

std::span<const ElementType> element_types() { return {kTypes, static_cast<size_t>(kTypeCount)}; }

void element_info_size(int32_t code, const Cmaterial* material, int32_t* size) {
    const ElementType& t = element_type(code);
    if (t.info_size == 0) return;
    *size += t.info_size;
    if (material != nullptr && material->subtype == kSubtypeOrthotropic)
        *size += t.orthotropic_size;
}

}  // namespace zq
