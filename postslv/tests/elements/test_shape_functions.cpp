// Shape functions, Jacobians, quadrature rules and the element family table.
#include "elements/shape_functions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "core/math_kernel.h"
#include "elements/element_table.h"
#include "elements/quadrature.h"

namespace {

using zq::ShapeFamily;

// ---- Reference values written from the closed forms, node by node ---------
// They do not read the library's tables, so node order and formulas are
// checked independently: derivatives against finite differences of these,
// and these against the library's node coordinates (Kronecker property).

void ref_tri3(const double p[3], double* n) {
    n[0] = 1 - p[0] - p[1];
    n[1] = p[0];
    n[2] = p[1];
}

void ref_tri6(const double p[3], double* n) {
    const double r = p[0], s = p[1], L = 1 - r - s;
    n[0] = L * (2 * L - 1);
    n[1] = r * (2 * r - 1);
    n[2] = s * (2 * s - 1);
    n[3] = 4 * r * L;
    n[4] = 4 * r * s;
    n[5] = 4 * s * L;
}

constexpr double kQuadSign[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

void ref_quad4(const double p[3], double* n) {
    for (int i = 0; i < 4; ++i)
        n[i] = (1 + p[0] * kQuadSign[i][0]) * (1 + p[1] * kQuadSign[i][1]) / 4;
}

void ref_quad8(const double p[3], double* n) {
    const double x = p[0], y = p[1];
    for (int i = 0; i < 4; ++i) {
        const double sx = kQuadSign[i][0], sy = kQuadSign[i][1];
        n[i] = (1 + x * sx) * (1 + y * sy) * (x * sx + y * sy - 1) / 4;
    }
    n[4] = (1 - x * x) * (1 - y) / 2;
    n[5] = (1 + x) * (1 - y * y) / 2;
    n[6] = (1 - x * x) * (1 + y) / 2;
    n[7] = (1 - x) * (1 - y * y) / 2;
}

void ref_tet4(const double p[3], double* n) {
    n[0] = 1 - p[0] - p[1] - p[2];
    n[1] = p[0];
    n[2] = p[1];
    n[3] = p[2];
}

void ref_tet10(const double p[3], double* n) {
    double T[4];
    ref_tet4(p, T);
    for (int i = 0; i < 4; ++i) n[i] = T[i] * (2 * T[i] - 1);
    const int edge[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
    for (int m = 0; m < 6; ++m) n[4 + m] = 4 * T[edge[m][0]] * T[edge[m][1]];
}

constexpr double kHexSign[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                   {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};

void ref_hex8(const double p[3], double* n) {
    for (int i = 0; i < 8; ++i)
        n[i] = (1 + p[0] * kHexSign[i][0]) * (1 + p[1] * kHexSign[i][1]) *
               (1 + p[2] * kHexSign[i][2]) / 8;
}

void ref_hex20(const double p[3], double* n) {
    const double x = p[0], y = p[1], z = p[2];
    for (int i = 0; i < 8; ++i) {
        const double sx = kHexSign[i][0], sy = kHexSign[i][1], sz = kHexSign[i][2];
        n[i] = (1 + x * sx) * (1 + y * sy) * (1 + z * sz) * (x * sx + y * sy + z * sz - 2) / 8;
    }
    // Bottom edges, vertical edges, top edges.
    n[8] = (1 - x * x) * (1 - y) * (1 - z) / 4;
    n[9] = (1 + x) * (1 - y * y) * (1 - z) / 4;
    n[10] = (1 - x * x) * (1 + y) * (1 - z) / 4;
    n[11] = (1 - x) * (1 - y * y) * (1 - z) / 4;
    n[12] = (1 - x) * (1 - y) * (1 - z * z) / 4;
    n[13] = (1 + x) * (1 - y) * (1 - z * z) / 4;
    n[14] = (1 + x) * (1 + y) * (1 - z * z) / 4;
    n[15] = (1 - x) * (1 + y) * (1 - z * z) / 4;
    n[16] = (1 - x * x) * (1 - y) * (1 + z) / 4;
    n[17] = (1 + x) * (1 - y * y) * (1 + z) / 4;
    n[18] = (1 - x * x) * (1 + y) * (1 + z) / 4;
    n[19] = (1 - x) * (1 - y * y) * (1 + z) / 4;
}

void ref_wedge6(const double p[3], double* n) {
    const double T[3] = {1 - p[0] - p[1], p[0], p[1]}, t = p[2];
    for (int i = 0; i < 3; ++i) {
        n[i] = T[i] * (1 - t) / 2;
        n[i + 3] = T[i] * (1 + t) / 2;
    }
}

void ref_wedge15(const double p[3], double* n) {
    const double T[3] = {1 - p[0] - p[1], p[0], p[1]}, t = p[2];
    for (int i = 0; i < 3; ++i) {
        n[i] = T[i] * (1 - t) * (2 * T[i] - 2 - t) / 2;
        n[i + 3] = T[i] * (1 + t) * (2 * T[i] - 2 + t) / 2;
    }
    for (int e = 0; e < 3; ++e) {
        const double ab = T[e] * T[(e + 1) % 3];
        n[6 + e] = 2 * ab * (1 - t);
        n[9 + e] = T[e] * (1 - t * t);
        n[12 + e] = 2 * ab * (1 + t);
    }
}

// The pyramid functions are the ones of the element definition (not the
// rational pyramid): base corners lowered by zeta/4, apex edges on (1 +- 2 xi).
void ref_pyramid5(const double p[3], double* n) {
    const double c[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int i = 0; i < 4; ++i)
        n[i] = (1 + p[0] * c[i][0]) * (1 + p[1] * c[i][1]) / 4 - p[2] / 4;
    n[4] = p[2];
}

void ref_pyramid13(const double p[3], double* n) {
    const double x = p[0], y = p[1], z = p[2];
    const double Z = (1 - z) * (1 - 2 * z), W = z * (1 - z);
    double M[13] = {};
    M[5] = (1 - x * x) * (1 - y) * Z / 2;
    M[6] = (1 + x) * (1 - y * y) * Z / 2;
    M[7] = (1 - x * x) * (1 + y) * Z / 2;
    M[8] = (1 - x) * (1 - y * y) * Z / 2;
    M[9] = (1 - 2 * x) * (1 - 2 * y) * W / 4;
    M[10] = (1 + 2 * x) * (1 - 2 * y) * W / 4;
    M[11] = (1 + 2 * x) * (1 + 2 * y) * W / 4;
    M[12] = (1 - 2 * x) * (1 + 2 * y) * W / 4;
    for (int i = 0; i < 4; ++i)
        n[i] = (1 + x * kQuadSign[i][0]) * (1 + y * kQuadSign[i][1]) / 4 - z / 4;
    n[0] -= (M[5] + M[8] + M[9]) / 2;
    n[1] -= (M[5] + M[6] + M[10]) / 2;
    n[2] -= (M[6] + M[7] + M[11]) / 2;
    n[3] -= (M[7] + M[8] + M[12]) / 2;
    n[4] = z - (M[9] + M[10] + M[11] + M[12]) / 2;
    for (int m = 5; m < 13; ++m) n[m] = M[m];
}

using RefFn = void (*)(const double[3], double*);

// Pyramid13: the apex-edge functions are 0.25 at their own nodes, so only the
// corners and the base mid-side nodes are Kronecker nodes.
struct Reference {
    zq::APIElementType code;
    RefFn ref;
    int kronecker_nodes;  // nodes where N_i(node j) = delta_ij holds
};
const Reference kReferences[] = {
    {zq::Tri3, ref_tri3, 3},         {zq::Tri6, ref_tri6, 6},
    {zq::Quad4, ref_quad4, 4},       {zq::Quad8, ref_quad8, 8},
    {zq::Tet4, ref_tet4, 4},         {zq::Tet10, ref_tet10, 10},
    {zq::Pyramid5, ref_pyramid5, 5}, {zq::Pyramid13, ref_pyramid13, 9},
    {zq::Wedge6, ref_wedge6, 6},     {zq::Wedge15, ref_wedge15, 15},
    {zq::Hex8, ref_hex8, 8},         {zq::Hex20, ref_hex20, 20},
};

struct FamilyCase {
    const char* name;
    const ShapeFamily* f;
    RefFn ref;
    int kronecker_nodes;
};

// Every shape family of the element table with its reference functions; a
// family without them fails the test that asks.
std::vector<FamilyCase> families() {
    std::vector<FamilyCase> out;
    for (const zq::ElementType& t : zq::element_types()) {
        if (!t.shape) continue;
        const Reference* r = nullptr;
        for (const Reference& c : kReferences)
            if (c.code == t.code) r = &c;
        if (!r) {
            ADD_FAILURE() << t.name << ": no reference shape functions in this test";
            continue;
        }
        out.push_back({t.name, t.shape, r->ref, r->kronecker_nodes});
    }
    return out;
}

const ShapeFamily& shape(zq::APIElementType code) { return *zq::element_type(code).shape; }

// Evaluation points of a family: its sampling points, its centre and two
// generic interior points.
std::vector<std::array<double, 3>> eval_points(const ShapeFamily& f) {
    std::vector<std::array<double, 3>> pts;
    for (int p = 0; p < f.points; ++p)
        pts.push_back({f.point_xi[p][0], f.point_xi[p][1], f.point_xi[p][2]});
    pts.push_back({f.centre_xi[0], f.centre_xi[1], f.centre_xi[2]});
    const bool simplex = f.node_xi[0][0] == 0.0;  // triangles, tetrahedra, wedges
    const double z = f.dim == 2 ? 0.0 : 1.0;  // inside tetrahedra and pyramids too
    if (simplex) {
        pts.push_back({0.17, 0.29, 0.21 * z});
        pts.push_back({0.53, 0.08, 0.13 * z});
    } else {
        pts.push_back({0.31, -0.47, 0.21 * z});
        pts.push_back({-0.23, 0.12, 0.58 * z});
    }
    return pts;
}

TEST(ShapeFunctions, PartitionOfUnityAndValuesAtNodes) {
    for (const FamilyCase& c : families()) {
        const ShapeFamily& f = *c.f;
        SCOPED_TRACE(c.name);
        double n[zq::kMaxElementNodes], lib[zq::kMaxElementNodes];
        for (const auto& p : eval_points(f)) {
            c.ref(p.data(), n);
            double sum = 0;
            for (int k = 0; k < f.nodes; ++k) sum += n[k];
            EXPECT_NEAR(sum, 1.0, 1e-14);
            if (f.shape_values) {
                f.shape_values(p.data(), lib);
                for (int k = 0; k < f.nodes; ++k) EXPECT_NEAR(lib[k], n[k], 1e-15) << k;
            }
        }
        for (int j = 0; j < c.kronecker_nodes; ++j) {
            SCOPED_TRACE(j);
            c.ref(f.node_xi[j], n);
            for (int k = 0; k < f.nodes; ++k) EXPECT_NEAR(n[k], k == j ? 1.0 : 0.0, 1e-15) << k;
            if (f.shape_values) {
                f.shape_values(f.node_xi[j], lib);
                for (int k = 0; k < f.nodes; ++k) EXPECT_EQ(lib[k], k == j ? 1.0 : 0.0) << k;
            }
        }
    }
    // Pyramid13 apex-edge node 9 (middle of edge 0-4): its own function is 0.25.
    double n[13];
    ref_pyramid13(shape(zq::Pyramid13).node_xi[9], n);
    EXPECT_DOUBLE_EQ(n[9], 0.25);
}

TEST(ShapeFunctions, DerivativesSumToZeroAndMatchFiniteDifferences) {
    const double h = 1e-5;
    for (const FamilyCase& c : families()) {
        const ShapeFamily& f = *c.f;
        SCOPED_TRACE(c.name);
        for (const auto& p : eval_points(f)) {
            SCOPED_TRACE(testing::Message() << p[0] << ", " << p[1] << ", " << p[2]);
            double dn[zq::kMaxElementNodes * 3];
            f.shape_derivatives(p.data(), dn);
            for (int j = 0; j < f.dim; ++j) {
                double sum = 0;
                for (int k = 0; k < f.nodes; ++k) sum += dn[f.dim * k + j];
                EXPECT_NEAR(sum, 0.0, 1e-14) << "coordinate " << j;
                double lo[zq::kMaxElementNodes], hi[zq::kMaxElementNodes];
                auto q = p;
                q[j] = p[j] - h;
                c.ref(q.data(), lo);
                q[j] = p[j] + h;
                c.ref(q.data(), hi);
                for (int k = 0; k < f.nodes; ++k)
                    EXPECT_NEAR(dn[f.dim * k + j], (hi[k] - lo[k]) / (2 * h), 1e-9)
                        << "node " << k << " coordinate " << j;
            }
        }
    }
}

TEST(ShapeFunctions, Quad8AtCentre) {
    double d[16];
    zq::quad8_shape_derivatives(0.0, 0.0, d);
    const double expected[16] = {0, 0, 0, 0, 0, 0, 0, 0,  // corners
                                 0, -0.5, 0.5, 0, 0, 0.5, -0.5, 0};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(d[i], expected[i]) << i;
}

TEST(ShapeFunctions, Tri6DerivativeTable) {
    const double r = 0.2, s = 0.3;
    double d[12];
    zq::tri6_shape_derivatives(r, s, d);
    const double expected[12] = {4 * r + 4 * s - 3, 4 * r + 4 * s - 3, 4 * r - 1, 0, 0, 4 * s - 1,
                                 4 * (1 - 2 * r - s), -4 * r, 4 * s, 4 * r, -4 * s,
                                 4 * (1 - r - 2 * s)};
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(d[i], expected[i], 1e-15) << i;
}

TEST(ShapeFunctions, LinearRoutinesTakeTheirOwnArguments) {
    // Hex8 from the six factors at (0.3, -0.5, 0.8).
    const double fp[3] = {1.3, 0.5, 1.8}, fm[3] = {0.7, 1.5, 0.2};
    double n[8], d[24];
    zq::hex8_shape_values(n, &fp[0], &fp[1], &fp[2], &fm[0], &fm[1], &fm[2]);
    zq::hex8_shape_derivatives(d, &fp[0], &fp[1], &fp[2], &fm[0], &fm[1], &fm[2]);
    EXPECT_DOUBLE_EQ(n[0], 0.7 * 1.5 * 0.2 / 8);
    EXPECT_DOUBLE_EQ(n[6], 1.3 * 0.5 * 1.8 / 8);
    EXPECT_DOUBLE_EQ(d[3 * 6 + 0], 0.5 * 1.8 / 8);
    EXPECT_DOUBLE_EQ(d[3 * 0 + 2], -0.7 * 1.5 / 8);
    // Pyramid5 derivatives do not depend on zeta: base d/dzeta = -0.25, apex (0, 0, 1).
    const double xi = 0.4, eta = -0.2;
    zq::pyramid5_shape_derivatives(d, &xi, &eta);
    EXPECT_DOUBLE_EQ(d[0], (1 + eta) / 4);  // node 0 at (1, 1)
    EXPECT_DOUBLE_EQ(d[1], (1 + xi) / 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d[3 * i + 2], -0.25);
    EXPECT_EQ(d[12], 0.0);
    EXPECT_EQ(d[13], 0.0);
    EXPECT_EQ(d[14], 1.0);
    // Wedge6 values at (0.2, 0.3, 0.5).
    zq::wedge6_shape_values(n, 0.2, 0.3, 0.5);
    const double w[6] = {0.5 * 0.25, 0.2 * 0.25, 0.3 * 0.25, 0.5 * 0.75, 0.2 * 0.75, 0.3 * 0.75};
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(n[i], w[i]) << i;
}

// ---- Sampling points ---------------------------------------------------

TEST(SamplingPoints, ExactValues) {
    const double g = 1.0 / std::sqrt(3.0);
    // Hex8, Hex20, Quad4, Quad8: +-1/sqrt(3) with the signs of corner p.
    for (zq::APIElementType code : {zq::Hex8, zq::Hex20, zq::Quad4, zq::Quad8}) {
        const ShapeFamily& f = shape(code);
        SCOPED_TRACE(zq::element_type(code).name);
        ASSERT_EQ(f.points, f.corners);
        for (int p = 0; p < f.points; ++p)
            for (int j = 0; j < 3; ++j) EXPECT_EQ(f.point_xi[p][j], f.node_xi[p][j] * g);
    }
    // Hex20 generation: 2-point Gauss abscissae in a triple loop (xi outermost,
    // zeta innermost), count c stored at [0, 4, 3, 7, 1, 5, 2, 6][c].
    {
        double a[2], w[2];
        zq::gauss_legendre_points(a, w, 2);
        const int slot[8] = {0, 4, 3, 7, 1, 5, 2, 6};
        const ShapeFamily& f = shape(zq::Hex20);
        int c = 0;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                for (int k = 0; k < 2; ++k, ++c) {
                    EXPECT_EQ(f.point_xi[slot[c]][0], a[i]);
                    EXPECT_EQ(f.point_xi[slot[c]][1], a[j]);
                    EXPECT_EQ(f.point_xi[slot[c]][2], a[k]);
                }
    }
    // Wedge15: point 3i + j = (r_j, s_j) of the 3-point triangle rule, t_i of the 2-point rule.
    // Tri6: the 3-point triangle rule.
    {
        double r[3], s[3], w[3], t[2], wt[2];
        zq::triangle_quadrature_points(r, s, w, 3);
        zq::gauss_legendre_points(t, wt, 2);
        const ShapeFamily& f = shape(zq::Wedge15);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 3; ++j) {
                EXPECT_EQ(f.point_xi[3 * i + j][0], r[j]);
                EXPECT_EQ(f.point_xi[3 * i + j][1], s[j]);
                EXPECT_EQ(f.point_xi[3 * i + j][2], t[i]);
            }
        const ShapeFamily& t6 = shape(zq::Tri6);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(t6.point_xi[j][0], r[j]);
            EXPECT_EQ(t6.point_xi[j][1], s[j]);
            EXPECT_EQ(t6.point_xi[j][2], 0.0);
        }
    }
    struct Literal { zq::APIElementType code; std::vector<std::array<double, 3>> points; double centre[3]; };
    const double pg = 0.4879500365, ph = 0.16548457453, ph4 = 0.69370598373;
    const double ta = 0.1381966011250105, tb = 0.5854101966249685;
    const std::vector<std::array<double, 3>> pyramid = {
        {-pg, -pg, ph}, {pg, -pg, ph}, {pg, pg, ph}, {-pg, pg, ph}, {0, 0, ph4}};
    const Literal literals[] = {
        {zq::Wedge6, {{0.3333333333333333, 0.3333333333333333, -g},
                         {0.3333333333333333, 0.3333333333333333, g}}, {1.0 / 3.0, 1.0 / 3.0, 0}},
        {zq::Tet10, {{ta, ta, ta}, {tb, ta, ta}, {ta, tb, ta}, {ta, ta, tb}}, {0.25, 0.25, 0.25}},
        {zq::Pyramid5, pyramid, {0, 0, 1.0 / 3.0}},
        {zq::Pyramid13, pyramid, {0, 0, 1.0 / 3.0}},
        {zq::Tet4, {{0.25, 0.25, 0.25}}, {0.25, 0.25, 0.25}},
        {zq::Tri3, {{1.0 / 3.0, 1.0 / 3.0, 0}}, {1.0 / 3.0, 1.0 / 3.0, 0}},
        {zq::Tri6, {}, {1.0 / 3.0, 1.0 / 3.0, 0}},
        {zq::Quad4, {}, {0, 0, 0}},
        {zq::Quad8, {}, {0, 0, 0}},
        {zq::Wedge15, {}, {1.0 / 3.0, 1.0 / 3.0, 0}},
        {zq::Hex8, {}, {0, 0, 0}},
        {zq::Hex20, {}, {0, 0, 0}},
    };
    for (const Literal& l : literals) {
        const ShapeFamily& f = shape(l.code);
        SCOPED_TRACE(zq::element_type(l.code).name);
        if (!l.points.empty()) {
            ASSERT_EQ(f.points, static_cast<int>(l.points.size()));
            for (int p = 0; p < f.points; ++p)
                for (int j = 0; j < 3; ++j) EXPECT_EQ(f.point_xi[p][j], l.points[p][j]);
        }
        for (int j = 0; j < 3; ++j) EXPECT_EQ(f.centre_xi[j], l.centre[j]);
    }
    // The plot centroid of the triangles is the 1-point triangle rule.
    double r1, s1, w1;
    zq::triangle_quadrature_points(&r1, &s1, &w1, 1);
    EXPECT_EQ(shape(zq::Tri6).centre_xi[0], r1);
    EXPECT_EQ(shape(zq::Tri6).centre_xi[1], s1);
}

TEST(SamplingPoints, CornerTakesTheNearestPoint) {
    for (const FamilyCase& c : families()) {
        const ShapeFamily& f = *c.f;
        if (f.node_point == nullptr) continue;
        SCOPED_TRACE(c.name);
        for (int k = 0; k < f.corners; ++k) {
            int nearest = -1;
            double best = std::numeric_limits<double>::infinity();
            for (int p = 0; p < f.points; ++p) {
                double d2 = 0;
                for (int j = 0; j < 3; ++j) d2 += std::pow(f.point_xi[p][j] - f.node_xi[k][j], 2);
                if (d2 < best) best = d2, nearest = p;
            }
            EXPECT_EQ(f.node_point[k], nearest) << "corner " << k;
        }
    }
    // Pyramid5: node 0 from point 2, 1 from 3, 2 from 0, 3 from 1, apex from 4.
    const int32_t* np = shape(zq::Pyramid5).node_point;
    EXPECT_EQ(std::vector<int>(np, np + 5), (std::vector<int>{2, 3, 0, 1, 4}));
}

// ---- Jacobians ------------------------------------------------------------

// Deterministic distortion of a node, a few percent of the element size.
double wobble(int k, int c) { return 0.07 * std::sin(1.3 * k + 2.1 * c + 0.7); }

// Node coordinates X = B xi + x0 + wobble, 3 per node (2D families: z = 0).
std::vector<double> distorted_nodes(const ShapeFamily& f, const double B[9]) {
    const double x0[3] = {0.4, -1.1, 2.3};
    std::vector<double> X(3 * f.nodes);
    for (int k = 0; k < f.nodes; ++k)
        for (int c = 0; c < 3; ++c) {
            double v = x0[c] + wobble(k, c);
            for (int j = 0; j < 3; ++j) v += B[c + 3 * j] * f.node_xi[k][j];
            X[3 * k + c] = f.dim == 2 && c == 2 ? 0.0 : v;
        }
    return X;
}

TEST(Jacobian, RowsAreDerivativesAlongNaturalCoordinates) {
    // Hex8 mapped by x = B xi (B not symmetric): J(j, c) = dx_c / dxi_j = B(c, j).
    const double B[9] = {1.0, 0.2, -0.1, 0.5, 0.9, 0.05, 0.3, -0.25, 1.2};
    const ShapeFamily& f = shape(zq::Hex8);
    double X[24], dn[24], J[9];
    for (int k = 0; k < 8; ++k) zq::mat3_mul_av(B, f.node_xi[k], &X[3 * k]);
    f.shape_derivatives(f.point_xi[3], dn);
    zq::jacobian_from_derivatives(J, X, dn, 8);
    for (int j = 0; j < 3; ++j)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(J[j + 3 * c], B[c + 3 * j], 1e-15) << j << c;

    // n = 1 reads only the first node.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double coords[6] = {2.0, 3.0, 5.0, nan, nan, nan};
    const double d1[6] = {0.5, -1.0, 0.25, nan, nan, nan};
    zq::jacobian_from_derivatives(J, coords, d1, 1);
    for (int j = 0; j < 3; ++j)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(J[j + 3 * c], d1[j] * coords[c]);
}

TEST(Jacobian, Tet4RoutinesMatchTheGenericPath) {
    double K[9], d[12];
    const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    zq::tet4_global_derivatives(d, I);
    const double expected[12] = {-1, -1, -1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(d[i], expected[i]) << i;

    const double X[12] = {0.1, 0.2, -0.3, 1.4, 0.1, 0.2, 0.3, 0.9, -0.1, 0.2, 0.4, 1.3};
    const ShapeFamily& f = shape(zq::Tet4);
    double J4[9], J[9], dn[12], g[12];
    zq::tet4_jacobian(J4, X);
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(J4[i + 3 * c], X[3 * (i + 1) + c] - X[c]);
    f.shape_derivatives(f.point_xi[0], dn);
    zq::global_derivatives(g, X, dn, 4, J);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(J[i], J4[i]) << i;
    zq::mat3_inverse(J4, K);
    zq::tet4_global_derivatives(d, K);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(g[i], d[i], 1e-15) << i;
}

// u = A x + b on distorted, skewed elements of every family: the global
// derivatives at every sampling point and at the centre give back A exactly.
// J is kept far from symmetric, so the transposed product would fail.
TEST(Jacobian, AffineFieldIsReproducedByEveryFamily) {
    const double B[9] = {1.1, 0.05, -0.1, 0.6, 0.95, 0.2, 0.3, -0.2, 1.05};  // shear and stretch
    const double A[9] = {0.01, -0.02, 0.004, 0.03, 0.015, -0.01, -0.006, 0.02, -0.012};
    const double b[3] = {0.5, -0.25, 0.125};
    for (const FamilyCase& c : families()) {
        const ShapeFamily& f = *c.f;
        SCOPED_TRACE(c.name);
        const std::vector<double> X = distorted_nodes(f, B);
        std::vector<double> u(3 * f.nodes);
        for (int k = 0; k < f.nodes; ++k) {
            zq::mat3_mul_av(A, &X[3 * k], &u[3 * k]);
            for (int i = 0; i < 3; ++i) u[3 * k + i] += b[i];
        }
        for (const auto& p : eval_points(f)) {
            SCOPED_TRACE(testing::Message() << p[0] << ", " << p[1] << ", " << p[2]);
            double dn[zq::kMaxElementNodes * 3], g[zq::kMaxElementNodes * 3];
            f.shape_derivatives(p.data(), dn);
            const int dim = f.dim;
            if (dim == 3) {
                double J[9];
                zq::global_derivatives(g, X.data(), dn, f.nodes, J);
                ASSERT_GT(std::fabs(J[1] - J[3]), 0.1) << "J must not be symmetric";
            } else {
                zq::global_derivatives_2d(g, X.data(), dn, f.nodes);
            }
            for (int i = 0; i < dim; ++i)
                for (int cc = 0; cc < dim; ++cc) {
                    double grad = 0;
                    for (int k = 0; k < f.nodes; ++k) grad += g[dim * k + cc] * u[3 * k + i];
                    EXPECT_NEAR(grad, A[i + 3 * cc], 1e-14) << "du" << i << "/dx" << cc;
                }
        }
    }
}

// The sheared parallelepiped of the Jacobian fault: x = xi + 0.5 eta, under
// the stretch u = (eps x, 0, 0). The transposed product gives 0.75 eps and a
// spurious shear; the right one gives eps and no shear.
TEST(Jacobian, ShearedHex8UnderStretch) {
    const ShapeFamily& f = shape(zq::Hex8);
    const double eps = 1e-3;
    double X[24], u[24] = {};
    for (int k = 0; k < 8; ++k) {
        X[3 * k + 0] = f.node_xi[k][0] + 0.5 * f.node_xi[k][1];
        X[3 * k + 1] = f.node_xi[k][1];
        X[3 * k + 2] = f.node_xi[k][2];
        u[3 * k] = eps * X[3 * k];
    }
    for (int p = 0; p < f.points; ++p) {
        double dn[24], g[24];
        f.shape_derivatives(f.point_xi[p], dn);
        zq::global_derivatives(g, X, dn, 8);
        double dudx = 0, dudy = 0;
        for (int k = 0; k < 8; ++k) dudx += g[3 * k] * u[3 * k], dudy += g[3 * k + 1] * u[3 * k];
        EXPECT_NEAR(dudx, eps, 1e-17);
        EXPECT_NEAR(dudy, 0.0, 1e-17);
    }
}

// The step's centroid derivatives are pinned to one order of additions: from
// 0.0, point after point. Values whose sum depends on the order show it: 1 is
// lost beside 1e16 before -1e16 comes, and -0.0 added to 0.0 is +0.0.
TEST(Jacobian, MeanPointDerivativesSumFromZeroInPointOrder) {
    const double dN[3][2] = {{1e16, -0.0}, {1.0, -0.0}, {-1e16, -0.0}};
    double out[2] = {7.0, 7.0};
    zq::mean_point_derivatives(&dN[0][0], 2, 3, out);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 0.0);
    EXPECT_FALSE(std::signbit(out[1]));
}

}  // namespace
