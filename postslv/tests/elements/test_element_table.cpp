// The element table: documented node counts and block sizes, the consistency
// of every row and shape family, and the nodal rules of the rows that have one.
#include "elements/element_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "elements/nodal_rules.h"

namespace {

using zq::ElementType;
using zq::ShapeFamily;

TEST(ElementTypes, NodeCountsAndBlockSizes) {
    // The documented node counts and information block sizes (isotropic and
    // orthotropic material) of every code.
    struct Case { int code, nodes, iso, ortho; } cases[] = {
        {0, 2, 19, 19},   {1, 3, 0, 0},     {2, 3, 42, 51},    {3, 6, 108, 117},
        {4, 4, 80, 89},   {5, 8, 160, 169}, {6, 9, 0, 0},      {7, 4, 24, 33},
        {8, 10, 150, 159}, {9, 8, 216, 225}, {10, 20, 540, 549}, {11, 6, 54, 63},
        {12, 15, 315, 324}, {13, -1, 0, 0}, {17, 1, 0, 0},     {18, 5, 90, 99},
        {19, 13, 234, 243}, {20, -1, 0, 0}, {21, -1, 0, 0},    {-3, -1, 0, 0},
    };
    zq::Cmaterial iso{}, ortho{};
    iso.subtype = zq::kSubtypeIsotropic;
    ortho.subtype = zq::kSubtypeOrthotropic;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(zq::element_type(c.code).nodes, c.nodes);
        int32_t size = 0;
        zq::element_info_size(c.code, &iso, &size);
        EXPECT_EQ(size, c.iso);
        size = 0;
        zq::element_info_size(c.code, &ortho, &size);
        EXPECT_EQ(size, c.ortho);
        size = 5;  // adds to what is there; a missing material counts as isotropic
        zq::element_info_size(c.code, nullptr, &size);
        EXPECT_EQ(size, 5 + c.iso);
    }
}

TEST(ElementTable, RowsFitTheBuffersAndTheirShapes) {
    const auto rows = zq::element_types();
    ASSERT_EQ(rows.size(), 20u);
    for (size_t c = 0; c < rows.size(); ++c) {
        const ElementType& t = rows[c];
        SCOPED_TRACE(c);
        EXPECT_EQ(t.code, static_cast<int32_t>(c));
        EXPECT_EQ(&zq::element_type(t.code), &t);
        EXPECT_LE(t.nodes, zq::kMaxElementNodes);
        if (t.kernel) {
            EXPECT_NE(t.plot, nullptr);
            EXPECT_NE(t.property, zq::PropertyKind::None);
            EXPECT_GT(t.info_size, 0);
            if (t.property != zq::PropertyKind::Beam) {
                EXPECT_NE(t.shape, nullptr);
            }
        }
        if (t.host_order) {
            std::set<int32_t> seen(t.host_order, t.host_order + t.nodes);
            EXPECT_EQ(seen.size(), static_cast<size_t>(t.nodes));
            EXPECT_EQ(*seen.begin(), 0);
            EXPECT_EQ(*seen.rbegin(), t.nodes - 1);
        }
        if (!t.shape) {
            EXPECT_EQ(t.nodal_rule, nullptr);
            EXPECT_EQ(t.record, zq::RecordLayout::Partial);  // the beam leaves spare values
            continue;
        }
        // A kernel's record: one layer for a solid, two for a shell, one value
        // set (uniform) exactly where the row has no nodal rule.
        if (t.kernel) {
            using zq::RecordLayout;
            const RecordLayout layered = t.property == zq::PropertyKind::Solid
                                             ? RecordLayout::OneLayer
                                             : RecordLayout::TwoLayers;
            const RecordLayout uniform = t.property == zq::PropertyKind::Solid
                                             ? RecordLayout::OneLayerUniform
                                             : RecordLayout::TwoLayersUniform;
            EXPECT_EQ(t.record, t.nodal_rule ? layered : uniform);
        }
        const ShapeFamily& f = *t.shape;
        EXPECT_NE(t.name, nullptr);
        EXPECT_EQ(f.nodes, t.nodes);
        EXPECT_GE(f.points, 1);
        EXPECT_LE(f.points, zq::kMaxPoints);
        EXPECT_LE(f.corners, f.nodes);
        EXPECT_GE(t.frame_nodes, 3);
        EXPECT_LE(t.frame_nodes, f.corners);
        EXPECT_NE(t.frame, nullptr);
        EXPECT_NE(f.shape_derivatives, nullptr);
        EXPECT_EQ(f.dim, t.property == zq::PropertyKind::Shell ? 2 : 3);
        EXPECT_EQ(t.orthotropic_size, 9);
        if (f.node_point)
            for (int k = 0; k < f.corners; ++k) {
                EXPECT_GE(f.node_point[k], 0) << k;
                EXPECT_LT(f.node_point[k], f.points) << k;
            }
    }
    // Codes without a kernel family, and codes outside the table.
    for (int code : {1, 6, 17, 13, 21, -1}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(zq::element_type(code).shape, nullptr);
        EXPECT_EQ(zq::element_type(code).kernel, nullptr);
    }
    // The beam: a kernel without a shape family or a frame of the table.
    const ElementType& beam = zq::element_type(zq::Line2);
    EXPECT_EQ(beam.shape, nullptr);
    EXPECT_EQ(beam.frame, nullptr);
    EXPECT_NE(beam.kernel, nullptr);
    EXPECT_EQ(beam.orthotropic_size, 0);
    EXPECT_EQ(zq::element_type(21).nodes, -1);
}

TEST(ElementFamilyTable, MidsideNodesAndCornerEdgesAgree) {
    for (const ElementType& t : zq::element_types()) {
        if (!t.shape) continue;
        const ShapeFamily& f = *t.shape;
        SCOPED_TRACE(t.name);
        if (f.nodes == f.corners) {
            EXPECT_EQ(f.corner_of_midside, nullptr);
            EXPECT_EQ(f.midsides_of_corner, nullptr);
            continue;
        }
        ASSERT_NE(f.corner_of_midside, nullptr);
        ASSERT_NE(f.midsides_of_corner, nullptr);
        std::set<std::pair<int, int>> edges;
        for (int m = f.corners; m < f.nodes; ++m) {
            SCOPED_TRACE(m);
            const int a = f.corner_of_midside[m - f.corners][0];
            const int b = f.corner_of_midside[m - f.corners][1];
            ASSERT_TRUE(a >= 0 && a < f.corners && b >= 0 && b < f.corners && a != b);
            EXPECT_TRUE(edges.insert({std::min(a, b), std::max(a, b)}).second) << "edge twice";
            for (int j = 0; j < 3; ++j)  // the node sits at the middle of its edge
                EXPECT_EQ(f.node_xi[m][j], (f.node_xi[a][j] + f.node_xi[b][j]) / 2);
        }
        // Each corner lists exactly the mid-side nodes of its edges.
        for (int k = 0; k < f.corners; ++k) {
            SCOPED_TRACE(k);
            std::set<int> listed, expected;
            for (int e = 0; e < zq::kMaxMidsidesOfCorner && f.midsides_of_corner[k][e] >= 0; ++e)
                listed.insert(f.midsides_of_corner[k][e]);
            for (int m = f.corners; m < f.nodes; ++m)
                if (f.corner_of_midside[m - f.corners][0] == k ||
                    f.corner_of_midside[m - f.corners][1] == k)
                    expected.insert(m);
            EXPECT_EQ(listed, expected);
        }
    }
}

// Point values that differ per point and component.
void sample_points(zq::PointValues& pts) {
    for (int p = 0; p < zq::kMaxPoints; ++p)
        for (int c = 0; c < 6; ++c) pts[p][c] = std::sin(1.7 * p + 0.9 * c + 0.3) * (c + 1);
}

TEST(NodalRules, ConstantFieldsReachEveryNodeAndMidsidesAreMeans) {
    // Every row with a nodal rule (the quadratic solids: corners from their
    // own point, mid-side nodes the mean of their corners).
    std::vector<ElementType> rows;
    for (const ElementType& t : zq::element_types())
        if (t.nodal_rule) rows.push_back(t);
    ASSERT_FALSE(rows.empty());
    for (const ElementType& t : rows) {
        SCOPED_TRACE(t.name);
        const ShapeFamily& f = *t.shape;
        zq::PointValues constant;
        for (auto& p : constant)
            for (int c = 0; c < 6; ++c) p[c] = 2.5 - c;
        zq::PointValues varied;
        sample_points(varied);
        double rows_const[12 * zq::kMaxElementNodes], rows_var[12 * zq::kMaxElementNodes];
        zq::nodal_values(t, constant, rows_const, 12);
        zq::nodal_values(t, varied, rows_var, 12);
        // The shells' extrapolation carries xx, yy and xy only; zz, yz, zx are 0.
        const bool in_plane = t.nodal_rule == zq::quad4_extrapolation_rule;
        auto carried = [&](int c) { return !in_plane || c == 0 || c == 1 || c == 3; };
        for (int k = 0; k < f.nodes; ++k) {
            SCOPED_TRACE(k);
            double one[6];
            zq::nodal_value(t, varied, k, one);
            for (int c = 0; c < 6; ++c) {
                EXPECT_EQ(one[c], rows_var[12 * k + c]) << "one node as all nodes";
                if (carried(c))
                    EXPECT_NEAR(rows_const[12 * k + c], 2.5 - c, 1e-14);
                else
                    EXPECT_EQ(rows_var[12 * k + c], 0.0);
            }
            if (k < f.corners) continue;
            const int a = f.corner_of_midside[k - f.corners][0];
            const int b = f.corner_of_midside[k - f.corners][1];
            for (int c = 0; c < 6; ++c)
                EXPECT_EQ(rows_var[12 * k + c], (rows_var[12 * a + c] + rows_var[12 * b + c]) * 0.5);
        }
        if (in_plane) {
            // A field linear in xi and eta over the points is exact at every node.
            zq::PointValues linear{};
            auto field = [](const double* xi, int c) { return 0.3 * c + 2.0 * xi[0] - 1.5 * c * xi[1]; };
            for (int p = 0; p < f.points; ++p)
                for (int c = 0; c < 6; ++c) linear[p][c] = field(f.point_xi[p], c);
            for (int k = 0; k < f.nodes; ++k) {
                double v[6];
                zq::nodal_value(t, linear, k, v);
                for (int c : {0, 1, 3}) EXPECT_NEAR(v[c], field(f.node_xi[k], c), 1e-13) << k;
            }
        }
        if (t.nodal_rule != zq::own_point_rule) continue;
        for (int k = 0; k < f.corners; ++k)
            for (int c = 0; c < 6; ++c)
                EXPECT_EQ(rows_var[12 * k + c], varied[f.node_point[k]][c]) << k;
    }
}

}  // namespace
