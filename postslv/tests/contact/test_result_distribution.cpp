// Distribution of contact-point results to display nodes, through the mapping
// object and a database written by the test: every result kind on a polygon
// side and on a B-spline side against hand-computed values, the side filter,
// merging of several pairs into one group, corner points, and parent faces
// with mid-edge vertices.
#include "contact/result_distribution.h"

#include <gtest/gtest.h>

#include <functional>

#include "pslv_fixture.h"

namespace {

using namespace contact_test;

// Pair 5: side i is the polygon fan surface (surface 0) on group 0, the unit
// square; side j a B-spline surface (surface 1) on group 1, the square scaled
// by 2. Direction values: side i 1.0, side j -1.0.
std::string pair_rows(double dir_i = 1.0) {
    return contact_row(5, 0, 1, dir_i, -1.0) + surface_row(0, 2, 0, 4) + surface_row(1, 1, 0, 1) +
           fan_surface_rows(0) + bspline_rows(0);
}

// The point of the kind tests: on F0 at (0.2, 0.3) on side i, at (1.5, 0.5, 0)
// on side j; |f| = 4, d = 6, e = -1, |vec_b| = 5.
Cctpoint point_p1(double scale = 1.0) {
    PointValues pv;
    pv.val_a = 2 * scale;
    pv.val_b = -3 * scale;
    pv.val_c = 5 * scale;
    pv.val_d = 6 * scale;
    pv.val_e = -1 * scale;
    pv.val_f = -4 * scale;
    pv.val_g = 7 * scale;
    pv.val_h = 0.5;
    pv.val_m = 9 * scale;
    pv.val_n = 11 * scale;
    pv.vec_b[0] = 3 * scale;
    pv.vec_b[2] = 4 * scale;
    Cctpoint p = make_point(pv);
    p.icface_i = 0;
    p.u_i = 0.2;
    p.v_i = 0.3;
    p.pos[0] = 1.5;
    p.pos[1] = 0.5;
    return p;
}

class Distribution : public testing::Test {
protected:
    Model model;
    void SetUp() override {
        model.groups.add_square();
        model.groups.add_square(2.0);
    }
};

// Hand calculation of point_p1, per result kind.
//
// Side i (polygon, group 0): weights on F0 are V0 0.5, V1 0.2, V4 0.3. The
// vertices map onto T0 at (0,0), (1,0) and (0.25,0.25), so display node 0
// collects V0 + 0.5 V4, node 1 V1 + 0.25 V4 and node 2 0.25 V4: weighted sums
// carry the total weights 0.65, 0.275, 0.075; mean fields (1 at each vertex
// touching F0) carry 1.5, 1.25, 0.25. Area shares: F0..F3 have the areas
// 0.125, 0.25, 0.375, 0.25, so V0 and V1 get (0.125 + 0.25) / 3 and V4 1/3:
// per-area values 24, 9.6, 5.4 at V0, V1, V4 and 26.7, 10.95, 1.35 at nodes.
//
// Side j (B-spline, group 1): the point lies on T0 at (0.5, 0.25): weights
// 0.25, 0.5, 0.25 at nodes 0, 1, 2; mean fields average T0 (the point) and T1
// (no point, 0) at nodes 0 and 2: factors 0.5, 1, 0.5; area shares 4/3, 2/3,
// 4/3 (each triangle has area 2): per-area values 1.125, 4.5, 1.125.
struct KindCase {
    int kind;
    double group0[3];
    double group1[3];
};
KindCase sum_case(int kind, double q) {
    return {kind, {0.65 * q, 0.275 * q, 0.075 * q}, {0.25 * q, 0.5 * q, 0.25 * q}};
}
KindCase mean_case(int kind, double value) {
    return {kind, {1.5 * value, 1.25 * value, 0.25 * value}, {0.5 * value, value, 0.5 * value}};
}
std::vector<KindCase> kind_cases() {
    return {
        {0, {26.7, 10.95, 1.35}, {1.125, 4.5, 1.125}},
        mean_case(1, 11),   // val_n
        mean_case(2, 5),    // val_c
        sum_case(3, 4),     // |val_f|
        sum_case(4, 6),     // val_d
        mean_case(5, 2),    // val_a
        mean_case(6, -3),   // val_b
        mean_case(7, 7),    // val_g
        mean_case(8, 9),    // val_m
        sum_case(9, 5),     // |vec_b|
        sum_case(10, 7),    // val_d - val_e
        sum_case(11, -1),   // val_e
        sum_case(12, 7),    // |val_a| |val_d - val_e| / 2
        sum_case(13, 3),    // |val_b val_e|
        sum_case(14, 2.5),  // |val_h val_c|
    };
}

TEST_F(Distribution, EveryKindOnAPolygonSideAndABSplineSide) {
    ASSERT_EQ(model.init(pair_rows(), {{5, 0, 0, 1}}), -1);
    for (const KindCase& c : kind_cases()) {
        SCOPED_TRACE(c.kind);
        const auto results = model.calc(c.kind, 0, rows_of({{point_p1()}}));
        ASSERT_EQ(results.size, 2);
        expect_row(results[0], {{0, c.group0[0]}, {1, c.group0[1]}, {2, c.group0[2]}});
        expect_row(results[1], {{0, c.group1[0]}, {1, c.group1[1]}, {2, c.group1[2]}});
    }
}

TEST_F(Distribution, SideFilterByDirectionValue) {
    ASSERT_EQ(model.init(pair_rows(), {{5, 0, 0, 1}}), -1);
    struct Case {
        int dir;
        bool side_i, side_j;
    };
    const Case cases[] = {{0, true, true}, {1, true, false}, {2, false, true}, {3, false, false},
                          {-1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        const auto results = model.calc(4, c.dir, rows_of({{point_p1()}}));
        ASSERT_EQ(results.size, 2);
        EXPECT_EQ(results[0].size, c.side_i ? 3 : 0);
        EXPECT_EQ(results[1].size, c.side_j ? 3 : 0);
    }

    // The filter wants the value 1.0 exactly.
    Model near;
    near.groups = model.groups;
    near.groups.add({}, {});  // a third, empty group changes nothing
    ASSERT_EQ(near.init(pair_rows(0.999), {{5, 0, 0, 1}}), -1);
    const auto results = near.calc(4, 1, rows_of({{point_p1()}}));
    ASSERT_EQ(results.size, 3);
    EXPECT_EQ(results[0].size, 0);
    EXPECT_EQ(results[1].size, 0);
}

TEST_F(Distribution, PairsMergeIntoTheirGroups) {
    // Pairs 5 and 6 are the same contact; the second point carries three
    // times the values (val_h excepted): sums add up, 1 + 3 = 4 times (1 + 9
    // for the products of two scaled values, kinds 12 and 13), running means
    // average, (1 + 3) / 2 = 2 times.
    ASSERT_EQ(model.init(pair_rows() + contact_row(6, 0, 1, 1.0, -1.0),
                         {{5, 0, 0, 1}, {6, 0, 0, 1}}),
              -1);
    const auto rows = rows_of({{point_p1()}, {point_p1(3.0)}});
    const double factor[15] = {4, 2, 2, 4, 4, 2, 2, 2, 2, 4, 4, 4, 10, 10, 4};
    for (const KindCase& c : kind_cases()) {
        SCOPED_TRACE(c.kind);
        const double f = factor[c.kind];
        const auto results = model.calc(c.kind, 0, rows);
        expect_row(results[0],
                   {{0, f * c.group0[0]}, {1, f * c.group0[1]}, {2, f * c.group0[2]}}, 1e-11);
        expect_row(results[1],
                   {{0, f * c.group1[0]}, {1, f * c.group1[1]}, {2, f * c.group1[2]}}, 1e-11);
    }
    // Kind 10 is kind 4 minus kind 11, node by node.
    const auto d = model.calc(4, 0, rows), e = model.calc(11, 0, rows), de = model.calc(10, 0, rows);
    for (int g = 0; g < 2; ++g)
        for (int64_t k = 0; k < de[g].size; ++k)
            EXPECT_NEAR(de[g][k].value, d[g][k].value - e[g][k].value, 1e-12);
}

TEST_F(Distribution, BSplinePointOnADisplayNode) {
    // A point at node 0 of group 1 counts on T0 and T1 for the means, puts
    // weight 1 on node 0 and 0 on the other corners of T0, which still appear.
    ASSERT_EQ(model.init(pair_rows(), {{5, 0, 0, 1}}), -1);
    Cctpoint p = point_p1();
    p.pos[0] = p.pos[1] = 0.0;
    auto results = model.calc(4, 2, rows_of({{p}}));
    expect_row(results[1], {{0, 6.0}, {1, 0.0}, {2, 0.0}});
    results = model.calc(5, 2, rows_of({{p}}));
    expect_row(results[1], {{0, 2.0}, {1, 2.0}, {2, 2.0}});
    results = model.calc(0, 2, rows_of({{p}}));
    expect_row(results[1], {{0, 6.0 / (4.0 / 3.0)}, {1, 0.0}, {2, 0.0}});
}

TEST_F(Distribution, FailuresOfCalculate) {
    ASSERT_EQ(model.init(pair_rows(), {{5, 0, 0, 1}}), -1);
    struct Case {
        const char* what;
        int kind;
        std::function<void(Cctpoint&)> change;
    };
    const Case cases[] = {
        {"kind 15", 15, [](Cctpoint&) {}},
        {"kind -1", -1, [](Cctpoint&) {}},
        {"contact face past the surface", 4, [](Cctpoint& p) { p.icface_i = 4; }},
        {"negative contact face", 4, [](Cctpoint& p) { p.icface_i = -1; }},
        {"B-spline point off the mesh", 4, [](Cctpoint& p) { p.pos[0] = 9.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cctpoint p = point_p1();
        c.change(p);
        int code = 0;
        const auto results = model.calc(c.kind, 0, rows_of({{p}}), &code);
        EXPECT_EQ(code, 1);
        ASSERT_EQ(results.size, 2);  // empty rows after a failure
        EXPECT_EQ(results[0].size, 0);
        EXPECT_EQ(results[1].size, 0);
    }
    // Without points no kind is looked at.
    const auto results = model.calc(15, 0, rows_of({{}}));
    EXPECT_EQ(results[0].size + results[1].size, 0);
    // Fewer point rows than pairs.
    int code = 0;
    model.calc(4, 0, zq::vector<zq::vector<Cctpoint>>(), &code);
    EXPECT_EQ(code, 1);
}

TEST(DistributionParents, MidEdgeVerticesPassTheirSumsToTheCorners) {
    // One display triangle (0,0), (2,0), (0,2). The contact surface is one
    // 6-vertex parent over the same triangle (corners A 0, B 1, C 2; mid-edge
    // AB 3, BC 4, CA 5), split into the children (A,AB,CA), (AB,B,BC),
    // (CA,BC,C) and (AB,BC,CA).
    Model model;
    model.groups.add({0, 0, 0, 2, 0, 0, 0, 2, 0}, {0, 1, 2});
    std::string rows = contact_row(5, 0, 0, 1.0, -1.0) + surface_row(0, 2, 0, 4) +
                       surface_p_row(0, 4, 1, 6) + parent_row(0, 0, {0, 1, 2, 3, 4, 5});
    rows += face_row(0, 0, 0, {0, 3, 5}) + face_row(0, 1, 0, {3, 1, 4}) +
            face_row(0, 2, 0, {5, 4, 2}) + face_row(0, 3, 0, {3, 4, 5});
    const double v[6][2] = {{0, 0}, {2, 0}, {0, 2}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 6; ++k) rows += vertex_row(0, k, v[k][0], v[k][1], 0.0);
    ASSERT_EQ(model.init(rows, {{5, 0, 0, 0}}), -1);

    // A point on (A,AB,CA) at (0.25, 0.25), d = 8: A 4, AB 2, CA 2. AB and CA
    // pass their sums to A (A: sum 8 over 3 contributions, per area
    // (4 + 1 + 1) over a third of the parent's area 2 = 9) and take half of
    // A's values back (sum 4/3, per area 4.5). Spread onto the display: A at
    // node 0, AB halfway to node 1, CA halfway to node 2.
    PointValues pv;
    pv.val_d = 8;
    pv.val_a = 2;
    Cctpoint p = make_point(pv);
    p.icface_i = 0;
    p.u_i = p.v_i = 0.25;
    auto results = model.calc(4, 1, rows_of({{p}}));
    expect_row(results[0], {{0, 4.0}, {1, 2.0 / 3.0}, {2, 2.0 / 3.0}});
    results = model.calc(0, 1, rows_of({{p}}));
    expect_row(results[0], {{0, 13.5}, {1, 2.25}, {2, 2.25}});
    // Mean fields: A, AB and CA each take the face mean 2 and keep it.
    results = model.calc(5, 1, rows_of({{p}}));
    expect_row(results[0], {{0, 4.0}, {1, 1.0}, {2, 1.0}});

    const auto* surface = model.mapping.data->surfaces_p.find(0);
    ASSERT_NE(surface, nullptr);
    const int expected_slot[4] = {0, 1, 2, -1};
    for (int f = 0; f < 4; ++f) EXPECT_EQ(surface->cfaces[f].slot, expected_slot[f]);
    const int ends[6][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {0, 1}, {1, 2}, {0, 2}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(surface->cvertices[k].parent1, ends[k][0]) << k;
        EXPECT_EQ(surface->cvertices[k].parent2, ends[k][1]) << k;
    }
}

TEST(MergeIntoGroup, SumsAndRunningMeans) {
    // Three records on node 4: kind 4 sums, kind 5 averages over records.
    zq::contact::NodeSums sums(3);
    const double d[3] = {1.0, 2.0, 6.0};
    for (int k = 0; k < 3; ++k) {
        sums[k].node = 4;
        sums[k].sum_d = d[k];
        sums[k].mean_a = d[k];
    }
    zq::contact::GroupMap sum_map, mean_map;
    zq::contact::merge_into_group(sums, 4, sum_map);
    zq::contact::merge_into_group(sums, 5, mean_map);
    EXPECT_EQ(sum_map.at(4).first, 3);
    EXPECT_DOUBLE_EQ(sum_map.at(4).second, 9.0);
    EXPECT_DOUBLE_EQ(mean_map.at(4).second, 3.0);

    // An unknown kind fails at the first record, after its node is entered.
    zq::contact::GroupMap bad;
    EXPECT_EQ(thrown_code([&] { zq::contact::merge_into_group(sums, 15, bad); }), 1);
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad.at(4).first, 0);
}

}  // namespace
