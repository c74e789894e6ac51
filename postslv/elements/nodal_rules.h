// Nodal rules: how the values sampled at an element's points reach its nodes.
// A corner node takes its own point's value or an extrapolation of the point
// values (the row's rule); a mid-side node takes the mean of its two end
// corners, (a + b) * 0.5 component by component. Values are 6 components
// (one strain or stress row of one layer).
#pragma once

#include <cstdint>

#include "elements/element_table.h"

namespace zq {

// Corner k takes point shape.node_point[k] (no extrapolation).
void own_point_rule(const ShapeFamily& shape, const PointValues& points, int32_t k,
                    double out[6]);
// Hex8: the eight points span a hexahedron scaled by 1/sqrt(3); its trilinear
// interpolation evaluated at the corner's +-sqrt(3) extrapolates to the node.
void hex8_extrapolation_rule(const ShapeFamily& shape, const PointValues& points, int32_t k,
                             double out[6]);
// Quad4, Quad8 corners: the four points span a square scaled by 1/sqrt(3);
// its bilinear interpolation (quad4_shape_values) evaluated at the corner's
// +-sqrt(3) extrapolates to the node. Only xx, yy and xy are extrapolated;
// zz, yz and zx are set to zero (the shells' point strains are in-plane).
void quad4_extrapolation_rule(const ShapeFamily& shape, const PointValues& points, int32_t k,
                              double out[6]);
// Wedge6: linear in t through the two points, 3 (N0 e0 + N3 e1) with the
// Wedge6 shape values at (1/3, 1/3, -sqrt(3)) for nodes 0-2 and +sqrt(3) for 3-5.
void wedge6_extrapolation_rule(const ShapeFamily& shape, const PointValues& points, int32_t k,
                               double out[6]);

// Value of node k of a row with a nodal rule: the rule for a corner, the mean
// of the two end corners' rule values for a mid-side node.
void nodal_value(const ElementType& type, const PointValues& points, int32_t k, double out[6]);
// Values of all nodes, rows of `stride` doubles (the first 6 written): the
// corners by the rule, then each mid-side node from its two end corners' rows.
void nodal_values(const ElementType& type, const PointValues& points, double* rows,
                  int32_t stride);

}  // namespace zq
