// The nodal rules of the shape families and the mid-side mean.
#include "elements/nodal_rules.h"

#include <cmath>

#include "elements/reference_elements.h"
#include "elements/shape_functions.h"

namespace zq {

namespace {

// w[k][i]: weight of point i at node k.
struct Hex8Extrapolation {
    double w[8][8];
    explicit Hex8Extrapolation(const ShapeFamily& f) {
        const double r = std::sqrt(3.0);
        for (int k = 0; k < 8; ++k) {
            const double xi = r * f.node_xi[k][0], eta = r * f.node_xi[k][1],
                         zeta = r * f.node_xi[k][2];
            const double p[6] = {1 + xi, 1 + eta, 1 + zeta, 1 - xi, 1 - eta, 1 - zeta};
            hex8_shape_values(w[k], &p[0], &p[1], &p[2], &p[3], &p[4], &p[5]);
        }
    }
};

// w[k][i]: weight of point i at corner k, from the quadrilateral corners
// (the same four for Quad4 and Quad8).
struct Quad4Extrapolation {
    double w[4][4];
    Quad4Extrapolation() {
        const double r = std::sqrt(3.0);
        for (int k = 0; k < 4; ++k)
            quad4_shape_values(r * reference::kQuadNodes[k][0], r * reference::kQuadNodes[k][1], w[k]);
    }
};

void midside_mean(const double a[6], const double b[6], double out[6]) {
    for (int c = 0; c < 6; ++c) out[c] = (a[c] + b[c]) * 0.5;
}

}  // namespace

void own_point_rule(const ShapeFamily& shape, const PointValues& points, int32_t k,
                    double out[6]) {
    const int32_t p = shape.node_point[k];
    for (int c = 0; c < 6; ++c) out[c] = points[p][c];
}

void hex8_extrapolation_rule(const ShapeFamily& shape, const PointValues& points, int32_t k,
                             double out[6]) {
    static const Hex8Extrapolation ex(shape);
    // Point after point over the six components (which the compiler
    // vectorises); each component's sum still runs from 0.0 in point order.
    double s[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 6; ++c) s[c] += ex.w[k][i] * points[i][c];
    for (int c = 0; c < 6; ++c) out[c] = s[c];
}

void quad4_extrapolation_rule(const ShapeFamily&, const PointValues& points, int32_t k,
                              double out[6]) {
    static const Quad4Extrapolation ex;
    for (int c = 0; c < 6; ++c) out[c] = 0.0;
    for (int c : {0, 1, 3}) {
        double s = 0.0;
        for (int i = 0; i < 4; ++i) s += ex.w[k][i] * points[i][c];
        out[c] = s;
    }
}

void wedge6_extrapolation_rule(const ShapeFamily&, const PointValues& points, int32_t k,
                               double out[6]) {
    // Kept as the reciprocal of the points' 1/sqrt(3) rather than sqrt(3): the
    // two differ in the last bit, and the nodal values are pinned to this one.
    static const double root3 = 1.0 / (1.0 / std::sqrt(3.0));
    const double third = 0.3333333333333333;
    double N[6];
    wedge6_shape_values(N, third, third, k < 3 ? -root3 : root3);
    for (int c = 0; c < 6; ++c) out[c] = 3 * (N[0] * points[0][c] + N[3] * points[1][c]);
}

void nodal_value(const ElementType& type, const PointValues& points, int32_t k, double out[6]) {
    const ShapeFamily& f = *type.shape;
    if (k < f.corners) {
        type.nodal_rule(f, points, k, out);
        return;
    }
    double a[6], b[6];
    type.nodal_rule(f, points, f.corner_of_midside[k - f.corners][0], a);
    type.nodal_rule(f, points, f.corner_of_midside[k - f.corners][1], b);
    midside_mean(a, b, out);
}

void nodal_values(const ElementType& type, const PointValues& points, double* rows,
                  int32_t stride) {
    const ShapeFamily& f = *type.shape;
    for (int32_t k = 0; k < f.corners; ++k) type.nodal_rule(f, points, k, rows + stride * k);
    for (int32_t m = f.corners; m < f.nodes; ++m) {
        const int32_t* ends = f.corner_of_midside[m - f.corners];
        midside_mean(rows + stride * ends[0], rows + stride * ends[1], rows + stride * m);
    }
}

}  // namespace zq
