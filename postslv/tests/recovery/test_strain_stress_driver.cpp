// The strain and stress driver and the plot function on small meshes:
// averaging modes, kernel-less elements, row layout, threads, refused input.
#include "recovery/element_access.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "body_fixture.h"
#include "elements/element_table.h"
#include "kernel_fixture.h"
#include "plain_step.h"

namespace {

using zqtest::Body;
using zqtest::Contour;

// Two unit hexes side by side (A: x in [0,1], B: x in [1,2]), a code-21
// element D (no node count, 4 nodes) between them in element order, and a
// code-1 element C (no kernel, 3 nodes) at the end. Nodes 12, 13 sit at
// x = 3; node 14 belongs to no element.
struct MixedMesh {
    Body b;
    int32_t e_A, e_D, e_B, e_C;
    static int32_t n(int i, int j, int k) { return i + 3 * j + 6 * k; }
    MixedMesh(double EB, bool same_material = false) {
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 3; ++i) b.add_node(i, j, k);
        b.add_node(3, 0, 0);
        b.add_node(3, 1, 0);
        b.add_node(3, 0, 1);
        const int32_t mA = b.add_material(100.0, 100.0 / 2.5, 0.25);
        const int32_t mB = same_material ? mA : b.add_material(EB, EB / 2.5, 0.25);
        const int32_t pA = b.solid_property(mA)->index;
        const int32_t pB = b.solid_property(mB)->index;
        auto hex = [&](int i0) {
            return std::vector<int32_t>{n(i0, 0, 0), n(i0 + 1, 0, 0), n(i0 + 1, 1, 0), n(i0, 1, 0),
                                        n(i0, 0, 1), n(i0 + 1, 0, 1), n(i0 + 1, 1, 1), n(i0, 1, 1)};
        };
        e_A = b.add_element(zq::Hex8, hex(0), pA);
        e_D = b.add_element(static_cast<zq::APIElementType>(21), {n(0, 0, 0), n(0, 1, 0), 12, 13}, pA);
        e_B = b.add_element(zq::Hex8, hex(1), pB);
        e_C = b.add_element(static_cast<zq::APIElementType>(1), {n(2, 0, 0), n(2, 1, 0), 12}, pA);
        b.finish();
    }
};

// Isotropic stress of a strain (G consistent with E and nu).
void iso_stress(double E, double nu, const double e[6], double s[6]) {
    const double l = E / ((1 - 2 * nu) * (1 + nu)), G = E / (2 * (1 + nu));
    const double tr = e[0] + e[1] + e[2];
    for (int i = 0; i < 3; ++i) s[i] = l * ((1 - 2 * nu) * e[i] + nu * tr);
    for (int i = 3; i < 6; ++i) s[i] = G * e[i];
}

// A stretch along the axes keeps the box frames; strain (a, b, c, 0, 0, 0).
const double kA = 1e-3, kB = -4e-4, kC = 2e-4;
std::vector<double> stretched(const Body& b) {
    const double F[3][3] = {{1 + kA, 0, 0}, {0, 1 + kB, 0}, {0, 0, 1 + kC}};
    const double t[3] = {0.5, 0.25, -1.0};
    return zqtest::affine(b.X, F, t);
}

void expect_rows(const float* got, int count, const double* want, double scale, double tol,
                 const char* what) {
    for (int c = 0; c < count; ++c)
        EXPECT_NEAR(got[c], want[c] * scale, tol) << what << " c" << c;
}

TEST(StrainStressDriver, PlainAveragingOnAMixedMesh) {
    MixedMesh m(300.0);
    Contour ct(m.b, 0);
    std::vector<double> x = stretched(m.b), e = m.b.EI;
    ct.initial();
    ct.step(x, e);
    const double eps[6] = {kA, kB, kC, 0, 0, 0};
    double sA[6], sB[6], sAB[6];
    iso_stress(100, 0.25, eps, sA);
    iso_stress(300, 0.25, eps, sB);
    for (int i = 0; i < 6; ++i) sAB[i] = (sA[i] + sB[i]) / 2;
    const double te = 1e-9, ts = 1e-5;
    auto node = [&](int32_t n, const double* s, double scale) {
        SCOPED_TRACE(n);
        for (int L = 0; L < 2; ++L) {
            expect_rows(&ct.node_strain[24 * n + 12 * L], 6, eps, scale, te, "strain");
            expect_rows(&ct.node_stress[12 * n + 6 * L], 6, s, scale, ts, "stress");
            for (int c = 6; c < 12; ++c) EXPECT_EQ(ct.node_strain[24 * n + 12 * L + c], 0.0f);
        }
    };
    node(MixedMesh::n(0, 0, 1), sA, 1.0);   // A only
    node(MixedMesh::n(1, 1, 0), sAB, 1.0);  // A and B: the mean of two materials
    node(MixedMesh::n(0, 0, 0), sA, 0.5);   // A and the code-21 element's zeros
    node(MixedMesh::n(2, 1, 0), sB, 0.5);   // B and the code-1 element's zeros
    node(12, sA, 0.0);  // only elements without a kernel
    node(14, sA, 0.0);  // used by no element
    const double zero[12] = {};
    // Element rows: every element, also those without a kernel (their zeros).
    expect_rows(&ct.elem_stress[12 * m.e_B], 6, sB, 1.0, ts, "elem B");
    expect_rows(&ct.elem_stress[12 * m.e_D], 12, zero, 1.0, 0.0, "elem D");
    EXPECT_EQ(ct.records[m.e_C].nnode, 0);
}

TEST(StrainStressDriver, ElementNodeRowsPerMaterialAndUnaveraged) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        MixedMesh m(300.0);
        Contour ct(m.b, mode);
        std::vector<double> x = stretched(m.b), e = m.b.EI;
        ct.initial();
        ct.step(x, e);
        const double eps[6] = {kA, kB, kC, 0, 0, 0};
        double sA[6], sB[6];
        iso_stress(100, 0.25, eps, sA);
        iso_stress(300, 0.25, eps, sB);
        const double zero[12] = {};
        // Rows: A (8), D (4, counted from the connectivity), B (8), C (3).
        ASSERT_EQ(ct.node_stress.size(), 12u * 23);
        for (int r = 0; r < 23; ++r) {
            SCOPED_TRACE(r);
            const double* want = r < 8 ? sA : r < 12 ? zero : r < 20 ? sB : zero;
            expect_rows(&ct.node_stress[12 * r], 6, want, 1.0, 1e-5, "stress");
            expect_rows(&ct.node_strain[24 * r], 6, r < 8 || (r >= 12 && r < 20) ? eps : zero,
                        1.0, 1e-9, "strain");
        }
        // The kernel-less elements' records stay as the caller left them.
        for (int32_t el : {m.e_D, m.e_C})
            for (int k = 0; k < 20; ++k) EXPECT_EQ(ct.records[el].stress_node[k][0], 0.0);
    }
}

// u_x = k x^2 gives exx = 2 k x: the two hexes differ at their shared nodes.
std::vector<double> bent(const Body& b) {
    std::vector<double> x = b.X;
    for (size_t i = 0; i < x.size() / 3; ++i) x[3 * i] += 1e-3 * b.X[3 * i] * b.X[3 * i];
    return x;
}

TEST(StrainStressDriver, PerMaterialAveragingCountsEachMemberOnce) {
    MixedMesh m(100.0, /*same_material=*/true);
    Contour raw(m.b, 1), avg(m.b, 2), plain(m.b, 0);
    // A node listed twice for the same element.
    const int32_t shared = MixedMesh::n(1, 0, 0);
    auto& list = m.b.node_elements[shared];
    ASSERT_EQ(list.size, 2);
    zq::vector<int> twice(3);
    twice[0] = list[0];
    twice[1] = list[0];
    twice[2] = list[1];
    list = twice;
    std::vector<double> x = bent(m.b), e = m.b.EI;
    for (Contour* c : {&raw, &avg, &plain}) {
        c->initial();
        c->step(x, e);
    }
    // Element-node rows of the shared node: A's position 1, B's position 0.
    const int rowA = 1, rowB = 12 + 0;
    for (int c = 0; c < 6; ++c) {
        const double a = raw.node_stress[12 * rowA + c], b = raw.node_stress[12 * rowB + c];
        EXPECT_NEAR(avg.node_stress[12 * rowA + c], (a + b) / 2, 1e-5 * (std::fabs(a) + 1));
        EXPECT_EQ(avg.node_stress[12 * rowA + c], avg.node_stress[12 * rowB + c]);
        EXPECT_NEAR(plain.node_stress[12 * shared + c], (2 * a + b) / 3, 1e-5 * (std::fabs(a) + 1));
    }
    EXPECT_NE(raw.node_strain[24 * rowA], raw.node_strain[24 * rowB]);
    // Node n(0,0,0) is shared with the code-21 element (same material, empty
    // record): A's value is kept, not halved, and D's rows stay zero.
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(avg.node_stress[c], raw.node_stress[c]);
        for (int r = 8; r < 12; ++r) EXPECT_EQ(avg.node_stress[12 * r + c], 0.0f);
    }
    EXPECT_EQ(avg.records[m.e_D].nnode, 0);
}

TEST(StrainStressDriver, OneThreadAndAllThreadsGiveIdenticalBits) {
    Body b;
    const int N = 6;
    auto id = [&](int i, int j, int k) { return i + (N + 1) * (j + (N + 1) * k); };
    for (int k = 0; k <= N; ++k)
        for (int j = 0; j <= N; ++j)
            for (int i = 0; i <= N; ++i) b.add_node(i + 0.1 * j, j + 0.05 * k * k, k + 0.02 * i);
    const int32_t mat = b.add_material(210000, 81000, 0.3);
    const int32_t p = b.solid_property(mat)->index;
    for (int k = 0; k < N; ++k)
        for (int j = 0; j < N; ++j)
            for (int i = 0; i < N; ++i) {
                std::vector<int32_t> h = {id(i, j, k),     id(i + 1, j, k),     id(i + 1, j + 1, k),
                                          id(i, j + 1, k), id(i, j, k + 1),     id(i + 1, j, k + 1),
                                          id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)};
                if ((i + j + k) % 3 == 0) {  // a few tets and wedges as well
                    b.add_element(zq::Tet4, {h[0], h[1], h[3], h[4]}, p);
                    b.add_element(zq::Wedge6, {h[1], h[2], h[3], h[5], h[6], h[7]}, p);
                } else {
                    b.add_element(zq::Hex8, h, p);
                }
            }
    b.finish();
    std::vector<double> x = b.X, e = b.EI;
    for (size_t i = 0; i < x.size(); ++i) x[i] += 1e-3 * std::sin(0.7 * i) * (1 + b.X[i]);
    const int threads_before = omp_get_max_threads();
    Contour par(b, 0), one(b, 0);
    par.initial();
    EXPECT_EQ(omp_get_max_threads(), threads_before) << "the caller's thread setting is kept";
    one.initial();
    par.step(x, e);
    one.offsets[0] = -1;  // recomputed, on one thread
    one.step(x, e);
    EXPECT_EQ(one.offsets, par.offsets);
    EXPECT_EQ(omp_get_max_threads(), threads_before);
    EXPECT_EQ(0, std::memcmp(par.node_stress.data(), one.node_stress.data(), 4 * par.node_stress.size()));
    EXPECT_EQ(0, std::memcmp(par.node_strain.data(), one.node_strain.data(), 4 * par.node_strain.size()));
    EXPECT_EQ(0, std::memcmp(par.elem_stress.data(), one.elem_stress.data(), 4 * par.elem_stress.size()));

    // The exports with offsets and records of their own give the same.
    std::vector<double> info(par.info.size());
    std::vector<float> ns(par.node_strain.size()), nt(par.node_stress.size()),
        es(par.elem_strain.size()), et(par.elem_stress.size());
    fbody_strain_stress_initial_varnel(&b.part, nullptr, nullptr, nullptr, b.X.data(), b.EI.data(),
                                       b.AfI, &b.props, &b.mats, nullptr, info.data(), 1, nullptr);
    EXPECT_EQ(info, par.info);
    fbody_strain_stress_nstep_varnel(&b.part, x.data(), e.data(), nullptr, nullptr, nullptr, nullptr,
                                     &b.props, &b.mats, ns.data(), nt.data(), es.data(), et.data(),
                                     info.data(), 0, &b.node_elements);
    EXPECT_EQ(nt, par.node_stress);
    EXPECT_EQ(es, par.elem_strain);
}

TEST(StrainStressDriver, EmptyMeshAndOversizedInformationAreRefused) {
    Body empty;
    empty.finish();
    int32_t size = 5;
    element_init_info_size_common(&empty.part, &empty.props, &empty.mats, size);
    EXPECT_EQ(size, 0);
    fbody_strain_stress_initial_new(&empty.part, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, &empty.props, &empty.mats, nullptr, nullptr, 1, nullptr,
                                    nullptr, nullptr, 0, 0);
    fbody_strain_stress_nstep_varnel(&empty.part, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, &empty.props, &empty.mats, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, 0, &empty.node_elements);

    // 4 million Hex20 need 2.16e9 doubles: more than int32 offsets can address.
    Body big;
    for (int i = 0; i < 20; ++i) big.add_node(i, 0, 0);
    const int32_t p = big.solid_property(big.add_material(1, 0.4, 0.25))->index;
    big.finish();
    const int32_t nelem = 4'000'000;
    big.part.types.assign(nelem, zq::Hex20);
    big.part.props_elem.assign(nelem, p);
    big.part.starts.assign(nelem, 0);
    big.part.conn.assign(20, 0);
    big.part.ids_elem.assign(nelem, 0);
    big.part.publish();
    element_init_info_size_common(&big.part, &big.props, &big.mats, size);
    EXPECT_EQ(size, -1);
    std::vector<int32_t> offsets(nelem, 0);
    double info[4] = {};
    fbody_strain_stress_initial_new(&big.part, nullptr, nullptr, nullptr, big.X.data(),
                                    big.EI.data(), big.AfI, &big.props, &big.mats, nullptr, info, 1,
                                    nullptr, offsets.data(), nullptr, 0, 0);
    EXPECT_EQ(offsets[0], -1) << "nothing computed; the next call tries again";
    EXPECT_EQ(info[0], 0.0);
}

TEST(StrainStressDriver, PropertyOfTheWrongKindSkipsTheElement) {
    Body b;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) b.add_node(i, j, k);
    const int32_t mat = b.add_material(1, 0.4, 0.25);
    const int32_t shell = b.add_property<zq::Cpshell>(mat);
    const int32_t solid = b.solid_property(mat)->index;
    b.add_element(zq::Hex8, {0, 1, 3, 2, 4, 5, 7, 6}, shell);
    b.add_element(zq::Line2, {0, 7}, solid);  // a beam with a solid property
    b.finish();
    Contour ct(b, 0);
    EXPECT_EQ(ct.info.size(), 216u + 19u);
    ct.initial();
    for (double v : ct.info) EXPECT_EQ(v, 0.0) << "no block written";
    std::vector<double> x = b.X, e = b.EI;
    x[3 * 7] += 0.01;
    for (int32_t el = 0; el < 2; ++el) {
        SCOPED_TRACE(el);
        ct.records[el].stress_elem[0] = 7.0;  // what the caller left there
        ct.step(x, e);
        EXPECT_EQ(ct.records[el].stress_elem[0], 7.0);
        EXPECT_EQ(ct.records[el].nnode, 0);
        EXPECT_EQ(ct.elem_stress[12 * el], 7.0f);
    }
    // The plot function adds nothing for them, but counts them.
    std::vector<double> rows(3 * 10, 0.0);
    double strain[12], stress[6];
    plot_strain_stress_nstep_common(&b.part, rows.data(), rows.data(), nullptr, rows.data(),
                                    rows.data(), b.AfI, &b.props, &b.mats, 0, 1, 0,
                                    b.part.ids_node[0], strain, stress);
    for (double v : stress) EXPECT_EQ(v, 0.0);
}

TEST(StrainStressDriver, ElementAccessorOrderAndCounts) {
    zqtest::TestPart part;
    // Hex20 with host nodes 0..19, Wedge15 with 100..114, a code 21 of 3
    // nodes, and a last code 21 whose count comes from the connectivity length.
    for (int i = 0; i < 20; ++i) part.conn.push_back(i);
    for (int i = 0; i < 15; ++i) part.conn.push_back(100 + i);
    for (int i = 0; i < 5; ++i) part.conn.push_back(200 + i);
    part.types = {zq::Hex20, zq::Wedge15, static_cast<zq::APIElementType>(21),
                  static_cast<zq::APIElementType>(21)};
    part.starts = {0, 20, 35, 38};
    part.props_elem = {3, 4, 5, 6};
    part.ids_elem = {1, 2, 3, 4};
    part.publish();
    zq::ElementNodeInfo el;
    zq::get_element_node_info(&part, 0, &el);
    const int hex[20] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 12, 13, 14, 15};
    EXPECT_EQ(el.count, 20);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(el.nodes[k], hex[k]) << k;
    zq::get_element_node_info(&part, 1, &el);
    const int wedge[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 9, 10, 11};
    EXPECT_EQ(el.count, 15);
    EXPECT_EQ(el.prop, 4);
    for (int k = 0; k < 15; ++k) EXPECT_EQ(el.nodes[k], 100 + wedge[k]) << k;
    zq::get_element_node_info(&part, 2, &el);
    EXPECT_EQ(el.count, 3);
    zq::get_element_node_info(&part, 3, &el);
    EXPECT_EQ(el.count, 2);
    part.nnode_elem = -1;  // length not given: the last element takes no rows
    zq::get_element_node_info(&part, 3, &el);
    EXPECT_EQ(el.count, 0);
}

TEST(StrainStressDriver, Hex20AndWedge15InHostOrderReachTheirNodes) {
    // A unit cube Hex20 and a unit prism Wedge15 (x from 2 to 3), nodes in
    // the host's order: the mid-side nodes of the top edges before those of
    // the vertical edges. u_x = k x z: exx = k z, taken at the sampling points
    // (z = (1 -+ 1/sqrt(3)) / 2) by the corners and as the mean of the ends by
    // the mid-side nodes: exx = k (1/2 + g (z - 1/2)) at every node with
    // z = 0, 1/2 or 1.
    Body b;
    const double hex[20][3] = {
        {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1},
        {0.5, 0, 0}, {1, 0.5, 0}, {0.5, 1, 0}, {0, 0.5, 0},      // bottom edges
        {0.5, 0, 1}, {1, 0.5, 1}, {0.5, 1, 1}, {0, 0.5, 1},      // top edges
        {0, 0, 0.5}, {1, 0, 0.5}, {1, 1, 0.5}, {0, 1, 0.5}};     // vertical edges
    const double wedge[15][3] = {
        {2, 0, 0}, {3, 0, 0}, {2, 1, 0}, {2, 0, 1}, {3, 0, 1}, {2, 1, 1},
        {2.5, 0, 0}, {2.5, 0.5, 0}, {2, 0.5, 0},                 // bottom edges
        {2.5, 0, 1}, {2.5, 0.5, 1}, {2, 0.5, 1},                 // top edges
        {2, 0, 0.5}, {3, 0, 0.5}, {2, 1, 0.5}};                  // vertical edges
    std::vector<int32_t> hex_nodes, wedge_nodes;
    for (const auto& p : hex) hex_nodes.push_back(b.add_node(p[0], p[1], p[2]));
    for (const auto& p : wedge) wedge_nodes.push_back(b.add_node(p[0], p[1], p[2]));
    const int32_t prop = b.solid_property(b.add_material(210000, 210000 / 2.6, 0.3))->index;
    b.add_element(zq::Hex20, hex_nodes, prop);
    b.add_element(zq::Wedge15, wedge_nodes, prop);
    b.finish();
    const double k = 1e-5, g = 1 / std::sqrt(3.0);
    std::vector<double> x = b.X, e = b.EI;
    for (int32_t n = 0; n < b.part.nnode; ++n) x[3 * n] += k * b.X[3 * n] * b.X[3 * n + 2];
    auto want = [&](int32_t node) { return k * (0.5 + g * (b.X[3 * node + 2] - 0.5)); };
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Contour ct(b, mode);
        ct.initial();
        ct.step(x, e);
        if (mode == 0) {
            for (int32_t n = 0; n < b.part.nnode; ++n)
                for (int L = 0; L < 2; ++L)
                    EXPECT_NEAR(ct.node_strain[24 * n + 12 * L], want(n), 1e-4 * k) << n;
            continue;
        }
        // Element-node rows in kernel order.
        int row = 0;
        for (int32_t el = 0; el < b.part.nelem; ++el) {
            zq::ElementNodeInfo info;
            zq::get_element_node_info(&b.part, el, &info);
            for (int j = 0; j < info.count; ++j, ++row)
                EXPECT_NEAR(ct.node_strain[24 * row], want(info.nodes[j]), 1e-4 * k) << el << " " << j;
        }
        EXPECT_EQ(row, 35);
    }
}

TEST(StrainStressDriver, QuadraticBlocksUnderAUniformStrainOnAnyThreadCount) {
    // 2 x 2 x 2 cells of Hex20 and of Tet10, mid-side nodes shared between
    // neighbours: a uniform stretch gives its strain at every node; one
    // thread and all threads give the same bits. The stretch is small: the
    // frames of the slanted tets turn with it, which costs its square.
    const double kS = 1e-3;
    const double F[3][3] = {{1 + kS * kA, 0, 0}, {0, 1 + kS * kB, 0}, {0, 0, 1 + kS * kC}};
    const double tr[3] = {0.5, 0.25, -1.0};
    for (bool tets : {false, true}) {
        SCOPED_TRACE(tets ? "Tet10" : "Hex20");
        Body b;
        zqtest::add_quadratic_block(b, 2, 2, 2, tets);
        b.finish();
        EXPECT_EQ(b.part.nnode, tets ? 125 : 81);
        std::vector<double> x = zqtest::affine(b.X, F, tr), e = b.EI;
        Contour par(b, 0), one(b, 0);
        par.initial();
        one.initial();
        par.step(x, e);
        one.offsets[0] = -1;  // recomputed, on one thread
        one.step(x, e);
        EXPECT_EQ(0, std::memcmp(par.node_strain.data(), one.node_strain.data(),
                                 4 * par.node_strain.size()));
        EXPECT_EQ(0, std::memcmp(par.node_stress.data(), one.node_stress.data(),
                                 4 * par.node_stress.size()));
        const double eps[6] = {kS * kA, kS * kB, kS * kC, 0, 0, 0};
        double sig[6];
        iso_stress(210000, 0.3, eps, sig);
        for (int32_t n = 0; n < b.part.nnode; ++n) {
            SCOPED_TRACE(n);
            expect_rows(&par.node_strain[24 * n], 6, eps, 1.0, 1e-12, "strain");
            expect_rows(&par.node_stress[12 * n], 6, sig, 1.0, 1e-6, "stress");
        }
    }
}

// ---- The step against the plain loop -----------------------------------------

// One element of every row with a kernel, each moved so that one of its nodes
// (node f mod n of the f-th row) is node 0 at the origin: node 0 mixes every
// record layout at several positions. Around them, elements whose records the
// step leaves as they were: a Hex8 with a shell property and a Quad4 with a
// solid one (their kernels refuse the cast), a Tet4 with a missing property,
// codes 1 and 21 (no kernel) and a Tet4 with a node number out of range.
// Every other row alternates between an isotropic and an orthotropic material.
struct EveryFamilyBody {
    Body b;
    int32_t bad_node_element;

    void add(const zq::ElementType& t, int32_t hub, int32_t prop, double turn) {
        const double B[9] = {std::cos(turn), std::sin(turn), 0, -std::sin(turn), std::cos(turn), 0,
                             0.1 * turn, 0, 1 + 0.2 * turn};
        const std::vector<double> X = zqtest::distorted_nodes(t, B);
        std::vector<int32_t> kernel_nodes(t.nodes), conn(t.nodes);
        for (int32_t k = 0; k < t.nodes; ++k)
            kernel_nodes[k] = k == hub ? 0
                                       : b.add_node(X[3 * k] - X[3 * hub], X[3 * k + 1] - X[3 * hub + 1],
                                                    X[3 * k + 2] - X[3 * hub + 2]);
        for (int32_t k = 0; k < t.nodes; ++k)
            conn[t.host_order ? t.host_order[k] : k] = kernel_nodes[k];
        b.add_element(static_cast<zq::APIElementType>(t.code), conn, prop);
    }

    EveryFamilyBody() {
        b.add_node(0, 0, 0);
        const double E[3] = {150000, 10000, 8000}, G[3] = {5000, 3000, 4000},
                     nu[3] = {0.3, 0.2, 0.25};
        const int32_t materials[2] = {b.add_material(210000, 81000, 0.3), b.add_orthotropic(E, G, nu)};
        const double turned[9] = {0.8, 0.6, 0, -0.6, 0.8, 0, 0, 0, 1};
        int32_t props[2][3];  // [material][beam, shell, solid]
        for (int m = 0; m < 2; ++m) {
            props[m][0] = b.add_property<zq::Cpbeam>(materials[m]);
            auto* beam = static_cast<zq::Cpbeam*>(b.owned_props[props[m][0]].get());
            beam->ref_vector[2] = 1.0;
            beam->area = 0.01;
            props[m][1] = b.add_property<zq::Cpshell>(materials[m]);
            auto* shell = static_cast<zq::Cpshell*>(b.owned_props[props[m][1]].get());
            shell->thickness = 0.1;
            std::copy(turned, turned + 9, shell->orientation);
            props[m][2] = b.solid_property(materials[m], turned)->index;
        }
        int f = 0;
        for (const zq::ElementType& t : zq::element_types()) {
            if (!t.kernel) continue;
            const int kind = t.property == zq::PropertyKind::Beam ? 0
                             : t.property == zq::PropertyKind::Shell ? 1 : 2;
            add(t, f % t.nodes, props[f % 2][kind], 0.1 * f);
            ++f;
        }
        add(zq::element_type(zq::Hex8), 3, props[0][1], 0.3);
        add(zq::element_type(zq::Quad4), 2, props[0][2], 0.4);
        add(zq::element_type(zq::Tet4), 1, 99, 0.5);
        b.add_element(static_cast<zq::APIElementType>(1), {0, 1, 2}, props[0][2]);
        b.add_element(static_cast<zq::APIElementType>(21), {3, 0, 4, 5}, props[0][2]);
        add(zq::element_type(zq::Tet4), 2, props[0][2], 0.6);
        bad_node_element = static_cast<int32_t>(b.part.types.size()) - 1;
        b.finish();
    }
};

TEST(StrainStressDriver, StepGivesThePlainLoopsBitsForEveryFamilyModeAndThreadCount) {
    EveryFamilyBody m;
    Body& b = m.b;
    // A node number out of range in the last element: offsets mark it skipped.
    b.part.conn[b.part.starts.back() + 1] = static_cast<int32_t>(b.part.ids_node.size()) + 7;
    b.part.publish();
    // Node 0 also lists its first element twice and two entries that name no element.
    {
        zq::vector<int>& hub = b.node_elements[0];
        zq::vector<int> grown(hub.size + 3);
        for (int64_t i = 0; i < hub.size; ++i) grown[i] = hub[i];
        grown[hub.size] = -1;
        grown[hub.size + 1] = hub[0];
        grown[hub.size + 2] = b.part.nelem;
        hub = std::move(grown);
    }
    ASSERT_GE(b.node_elements[0].size, 14);

    // Records and outputs start as patterns: what a step leaves must stay.
    auto scribble = [&](Contour& c) {
        for (size_t e = 0; e < c.records.size(); ++e) {
            celement_stnsts& r = c.records[e];
            double v = 0.5 - static_cast<double>(e);
            auto fill = [&](double* row, int count) {
                for (int i = 0; i < count; ++i, v += 0.001) row[i] = v;
            };
            for (int32_t k = 0; k < zq::kMaxElementNodes; ++k) {
                fill(r.strain_node[k], zq::kStrainRow);
                fill(r.stress_node[k], zq::kStressRow);
            }
            fill(r.strain_elem, zq::kStrainRow);
            fill(r.stress_elem, zq::kStressRow);
            r.nnode = static_cast<int32_t>(e % 5) - 1;
            for (int32_t k = 0; k < zq::kMaxElementNodes; ++k)
                r.node[k] = static_cast<int32_t>((7 * e + k) % 9);
        }
        for (auto* v : {&c.node_strain, &c.node_stress, &c.elem_strain, &c.elem_stress})
            for (size_t i = 0; i < v->size(); ++i) (*v)[i] = -1.5f - 0.25f * static_cast<float>(i % 7);
    };
    auto same_bits = [](const auto& a, const auto& b, const char* what) {
        ASSERT_EQ(a.size(), b.size()) << what;
        EXPECT_EQ(0, std::memcmp(a.data(), b.data(), sizeof(a[0]) * a.size())) << what;
    };
    for (int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        Contour plain(b, mode), one(b, mode), all(b, mode);
        for (Contour* c : {&plain, &one, &all}) {
            c->initial();
            scribble(*c);
        }
        ASSERT_EQ(plain.offsets[m.bad_node_element], INT32_MIN);
        for (int step = 1; step <= 2; ++step) {  // the second from the records of the first
            SCOPED_TRACE(step);
            std::vector<double> x = b.X, e = b.EI;
            for (size_t i = 0; i < x.size(); ++i) {
                x[i] += 2e-3 * step * std::sin(0.7 * static_cast<double>(i) + step);
                e[i] += 1e-3 * step * std::cos(0.3 * static_cast<double>(i));
            }
            zqtest::plain_step(plain, x, e, 1);
            one.offsets[0] = -1;  // recomputed, on one thread
            one.step(x, e);
            all.step(x, e);
            for (Contour* c : {&one, &all}) {
                SCOPED_TRACE(c == &one ? "one thread" : "all threads");
                same_bits(c->records, plain.records, "records");
                same_bits(c->elem_strain, plain.elem_strain, "element strain");
                same_bits(c->elem_stress, plain.elem_stress, "element stress");
                same_bits(c->node_strain, plain.node_strain, "node strain");
                same_bits(c->node_stress, plain.node_stress, "node stress");
            }
        }
    }
}

// ---- Plot -------------------------------------------------------------------

// Rows for a plot: every element of `elements` in order, one row per element
// node in kernel order, taken from the node rows of `X`.
std::vector<double> plot_rows(const Body& b, const std::vector<int>& elements,
                              const std::vector<double>& X) {
    std::vector<double> rows;
    for (int e : elements) {
        zq::ElementNodeInfo el;
        zq::get_element_node_info(&b.part, e, &el);
        for (int k = 0; k < el.count; ++k) {
            const int32_t node = k < 20 && zq::element_type(el.type).nodes >= 0 ? el.nodes[k] : 0;
            rows.insert(rows.end(), &X[3 * node], &X[3 * node + 3]);
        }
    }
    return rows;
}

struct PlotCall {
    double strain[12], stress[6];
    void run(Body& b, std::vector<double>& rc, std::vector<double>& ri, int which, int entity,
             int id) {
        std::vector<double> ec(rc.size(), 0.0), ei(ri.size(), 0.0);
        plot_strain_stress_nstep_common(&b.part, rc.data(), ec.data(), nullptr, ri.data(),
                                        ei.data(), b.AfI, &b.props, &b.mats, which, entity, 0, id,
                                        strain, stress);
    }
};

TEST(PlotStrainStress, NodeAndElementAgainstTheContour) {
    MixedMesh m(300.0);
    Contour ct(m.b, 0);
    std::vector<double> x = bent(m.b), e = m.b.EI;
    ct.initial();
    ct.step(x, e);

    // Node shared by A and B: the mean of the two elements' values.
    const int32_t shared = MixedMesh::n(1, 1, 0);
    std::vector<int> elems(m.b.part.elements_of_node[shared]);
    std::vector<double> rc = plot_rows(m.b, elems, x), ri = plot_rows(m.b, elems, m.b.X);
    PlotCall p;
    p.run(m.b, rc, ri, 0, 1, m.b.part.ids_node[shared]);
    for (int c = 0; c < 12; ++c)
        EXPECT_NEAR(p.strain[c], ct.node_strain[24 * shared + c], 1e-9) << c;
    for (int c = 0; c < 6; ++c)
        EXPECT_NEAR(p.stress[c], ct.node_stress[12 * shared + c], 1e-5 * (1 + std::fabs(p.stress[c])));

    // Element B: its centroid. The box stays a parallelepiped only under a
    // uniform field, so compare under the stretch.
    std::vector<double> xs = stretched(m.b);
    ct.step(xs, e);
    rc = plot_rows(m.b, {m.e_B}, xs);
    ri = plot_rows(m.b, {m.e_B}, m.b.X);
    p.run(m.b, rc, ri, 0, 0, m.b.part.ids_elem[m.e_B]);
    for (int c = 0; c < 6; ++c) {
        EXPECT_NEAR(p.strain[c], ct.elem_strain[24 * m.e_B + c], 1e-9);
        EXPECT_NEAR(p.stress[c], ct.elem_stress[12 * m.e_B + c], 1e-5);
    }
    // Strain only: the stress stays zero; a value outside 0-2: nothing.
    p.run(m.b, rc, ri, 1, 0, m.b.part.ids_elem[m.e_B]);
    EXPECT_NE(p.strain[0], 0.0);
    for (double s : p.stress) EXPECT_EQ(s, 0.0);
    p.run(m.b, rc, ri, 3, 0, m.b.part.ids_elem[m.e_B]);
    for (double s : p.strain) EXPECT_EQ(s, 0.0);
}

TEST(PlotStrainStress, NodeOfABeamAndASolid) {
    // A unit Hex8 and a beam from its corner (1,1,1) to (3,1,1); everything
    // stretched along x by a, the beam's far node twisted by t about x. At
    // the shared node: the mean of the hex (exx = a) and the beam (exx = a,
    // gzx = r sin(t) / L0), from the contour and from the plot function, whose
    // rows (positions and Euler angles) hold the hex's 8 nodes, then the beam's 2.
    Body b;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) b.add_node(i, j, k);
    const int32_t far = b.add_node(3, 1, 1);
    const int32_t mat = b.add_material(210000, 210000 / 2.6, 0.3);
    const int32_t solid = b.solid_property(mat)->index;
    const int32_t beam = b.add_property<zq::Cpbeam>(mat);
    auto* bp = static_cast<zq::Cpbeam*>(b.owned_props[beam].get());
    bp->ref_vector[2] = 1.0;
    bp->area = 0.02;
    b.add_element(zq::Hex8, {0, 1, 3, 2, 4, 5, 7, 6}, solid);
    b.add_element(zq::Line2, {7, far}, beam);
    b.finish();
    const double a = 1e-3, t = 0.01, L0 = 2.0;
    const double gam = std::sqrt(0.02 / std::acos(-1.0)) * std::sin(t) / L0;
    std::vector<double> x = b.X, e = b.EI;
    for (int32_t n = 0; n < b.part.nnode; ++n) x[3 * n] *= 1 + a;
    e[3 * far + 1] = t;
    Contour ct(b, 0);
    ct.initial();
    ct.step(x, e);
    const double E = 210000, G = 210000 / 2.6;
    const double eps[6] = {a, 0, 0, 0, 0, 0};
    double s_hex[6];
    iso_stress(E, 0.3, eps, s_hex);
    const double want_e[6] = {a, 0, 0, 0, 0, gam / 2};
    const double want_s[6] = {(s_hex[0] + E * a) / 2, s_hex[1] / 2, s_hex[2] / 2, 0, 0, G * gam / 2};
    expect_rows(&ct.node_strain[24 * 7], 6, want_e, 1.0, 1e-9, "contour strain");
    expect_rows(&ct.node_stress[12 * 7], 6, want_s, 1.0, 1e-3, "contour stress");

    std::vector<int> elems(b.part.elements_of_node[7]);
    ASSERT_EQ(elems, (std::vector<int>{0, 1}));
    std::vector<double> rc = plot_rows(b, elems, x), ri = plot_rows(b, elems, b.X);
    std::vector<double> ec = plot_rows(b, elems, e), ei = plot_rows(b, elems, b.EI);
    ASSERT_EQ(rc.size(), 3u * 10);
    double strain[12], stress[6];
    plot_strain_stress_nstep_common(&b.part, rc.data(), ec.data(), nullptr, ri.data(), ei.data(),
                                    b.AfI, &b.props, &b.mats, 0, 1, 0, b.part.ids_node[7], strain,
                                    stress);
    for (int c = 0; c < 6; ++c) {  // the solid's derivatives are rounded to single precision
        EXPECT_NEAR(strain[c], want_e[c], 1e-10) << c;
        EXPECT_NEAR(stress[c], want_s[c], 1e-4) << c;
        EXPECT_EQ(strain[6 + c], 0.0);
    }
    // The beam alone, as an element: its one value set.
    rc = plot_rows(b, {1}, x);
    ri = plot_rows(b, {1}, b.X);
    ec = plot_rows(b, {1}, e);
    ei = plot_rows(b, {1}, b.EI);
    plot_strain_stress_nstep_common(&b.part, rc.data(), ec.data(), nullptr, ri.data(), ei.data(),
                                    b.AfI, &b.props, &b.mats, 0, 0, 1, b.part.ids_elem[1], strain,
                                    stress);
    EXPECT_NEAR(strain[0], a, 1e-12);
    EXPECT_NEAR(strain[5], gam, 1e-12);
    EXPECT_NEAR(stress[0], E * a, 1e-6);
}

TEST(PlotStrainStress, ElementWithoutTheNodeAfterOneWithItAddsNothing) {
    // A unit Hex8 and a Pyramid5 apart from it; the host lists the pyramid for
    // a node of the hex that the pyramid does not hold. The pyramid inherits
    // the hex's position 7, beyond its five nodes: it adds nothing and still
    // counts, as a shell does, instead of reading past its tables.
    Body b;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) b.add_node(i, j, k);
    const int32_t base[5] = {b.add_node(6, 1, 0), b.add_node(5, 1, 0), b.add_node(5, 0, 0),
                             b.add_node(6, 0, 0), b.add_node(5.5, 0.5, 1)};
    const double E = 1000.0, nu = 0.25;
    const int32_t p = b.solid_property(b.add_material(E, E / 2.5, nu))->index;
    b.add_element(zq::Hex8, {0, 1, 3, 2, 4, 5, 7, 6}, p);
    b.add_element(zq::Pyramid5, {base[0], base[1], base[2], base[3], base[4]}, p);
    b.finish();
    const int32_t node = 6;  // (0, 1, 1): kernel position 7 of the hex
    b.part.elements_of_node[node] = {0, 1};
    std::vector<double> x = stretched(b);
    std::vector<double> rc = plot_rows(b, {0, 1}, x), ri = plot_rows(b, {0, 1}, b.X);
    PlotCall call;
    call.run(b, rc, ri, 0, 1, b.part.ids_node[node]);
    const double eps[6] = {kA, kB, kC, 0, 0, 0};
    double s[6];
    iso_stress(E, nu, eps, s);
    for (int c = 0; c < 6; ++c) {
        EXPECT_NEAR(call.strain[c], eps[c] / 2, 1e-10) << c;
        EXPECT_NEAR(call.stress[c], s[c] / 2, 1e-7) << c;
    }
    // The plot entry of a solid refuses a position outside its nodes.
    const zq::ElementType& pyr = zq::element_type(zq::Pyramid5);
    zq::PlotArgs a{};
    double ns[24] = {}, nt[12] = {}, cs[24] = {}, ct[12] = {};
    std::vector<double> X5(ri.begin() + 24, ri.end()), x5(rc.begin() + 24, rc.end());
    a.type = &pyr;
    a.Xc = x5.data();
    a.X0 = X5.data();
    a.pAfI = b.AfI;
    a.property = b.owned_props[p].get();
    a.material = &b.materials[0];
    a.want_strain = a.want_stress = true;
    a.node_strain = ns;
    a.node_stress = nt;
    a.centroid_strain = cs;
    a.centroid_stress = ct;
    for (int32_t position : {-1, 5, 19}) {
        a.position = position;
        EXPECT_FALSE(pyr.plot(a)) << position;
    }
    for (double v : ns) EXPECT_EQ(v, 0.0);
}

TEST(PlotStrainStress, UnknownAndUnusedNodes) {
    MixedMesh m(300.0);
    std::vector<double> none;
    PlotCall p;
    // An identifier the mesh does not know: nothing is read, zeros.
    p.run(m.b, none, none, 0, 1, 99999);
    for (double s : p.strain) EXPECT_EQ(s, 0.0);
    p.run(m.b, none, none, 0, 0, -5);
    for (double s : p.stress) EXPECT_EQ(s, 0.0);
    // A node no element uses: 0 * (1/0), not a number.
    p.run(m.b, none, none, 2, 1, m.b.part.ids_node[14]);
    EXPECT_TRUE(std::isnan(p.stress[0]));
    EXPECT_EQ(p.strain[0], 0.0);
    // A node whose only element has no plot entry: zeros.
    std::vector<double> rows(3 * 4, 0.0);
    p.run(m.b, rows, rows, 0, 1, m.b.part.ids_node[13]);
    for (double s : p.strain) EXPECT_EQ(s, 0.0);
}

}  // namespace
