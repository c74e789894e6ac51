// Indexes from the caller that point outside what the mesh describes: an
// element's connectivity slice, its node numbers and their input rows, and
// the entries of the node-to-element lists. An element with a bad index is
// skipped like an element without a kernel (record untouched); a bad list
// entry is skipped. Every buffer is sized exactly, so a read past one is a
// sanitizer report.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "body_fixture.h"
#include "elements/element_table.h"
#include "recovery/element_access.h"

namespace {

using zqtest::Body;
using zqtest::Contour;

// Three unit hexes in a row: A (x in [0,1]), B ([1,2]), C ([2,3]).
constexpr int32_t kA = 0, kB = 1, kC = 2;
int32_t node_at(int i, int j, int k) { return i + 4 * (j + 2 * k); }

void build(Body& b) {
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 4; ++i) b.add_node(i, j, k);
    const int32_t p = b.solid_property(b.add_material(1000.0, 400.0, 0.25))->index;
    for (int i = 0; i < 3; ++i)
        b.add_element(zq::Hex8,
                      {node_at(i, 0, 0), node_at(i + 1, 0, 0), node_at(i + 1, 1, 0), node_at(i, 1, 0),
                       node_at(i, 0, 1), node_at(i + 1, 0, 1), node_at(i + 1, 1, 1), node_at(i, 1, 1)},
                      p);
    b.finish();
}

// u_x = 1e-3 x^2: the three hexes differ, so shared nodes mix values.
std::vector<double> bent(const Body& b) {
    std::vector<double> x = b.X;
    for (size_t i = 0; i < x.size() / 3; ++i) x[i * 3] += 1e-3 * b.X[3 * i] * b.X[3 * i];
    return x;
}

// Plot rows of one element, kernel order, from the clean connectivity.
std::vector<double> element_rows(const std::vector<int32_t>& conn, int32_t e,
                                 const std::vector<double>& X) {
    std::vector<double> rows;
    for (int k = 0; k < 8; ++k) {
        const int32_t n = conn[8 * e + k];
        rows.insert(rows.end(), &X[3 * n], &X[3 * n + 3]);
    }
    return rows;
}

// Everything the passes write for one body: contours in modes 0, 1 and 2 (the
// records pre-filled with a value every kernel overwrites), the _varnel step,
// and plots of element B and of a node that A and B share.
struct Outputs {
    int32_t size = 0;
    std::vector<int32_t> offsets;
    std::vector<std::vector<float>> rows;
    std::vector<std::vector<celement_stnsts>> records;
    std::vector<double> plots;
};

constexpr double kUntouched = 7.0;

Outputs run_all(Body& b, const std::vector<int32_t>& clean_conn) {
    Outputs out;
    element_init_info_size_common(&b.part, &b.props, &b.mats, out.size);
    std::vector<double> x = bent(b), e = b.EI;
    for (int mode : {0, 1, 2}) {
        Contour ct(b, mode);
        for (celement_stnsts& r : ct.records) r.stress_elem[11] = kUntouched;
        ct.initial();
        ct.step(x, e);
        out.offsets = ct.offsets;
        out.rows.insert(out.rows.end(), {ct.node_strain, ct.node_stress, ct.elem_strain, ct.elem_stress});
        out.records.push_back(ct.records);
    }
    std::vector<double> info(out.size > 0 ? out.size : 1);
    std::vector<float> ns(24 * b.part.nnode), nt(12 * b.part.nnode), es(24 * 3), et(12 * 3);
    fbody_strain_stress_nstep_varnel(&b.part, x.data(), e.data(), nullptr, nullptr, nullptr, nullptr,
                                     &b.props, &b.mats, ns.data(), nt.data(), es.data(), et.data(),
                                     info.data(), 0, &b.node_elements);
    out.rows.insert(out.rows.end(), {ns, nt, es, et});

    // Plots: element B; node (1, 0, 0), visited through A and then B.
    struct Plot { int32_t entity, id; std::vector<int32_t> elements; } plots[] = {
        {0, b.part.ids_elem[kB], {kB}},
        {1, b.part.ids_node[node_at(1, 0, 0)], {kA, kB}},
    };
    for (const Plot& p : plots) {
        std::vector<double> rc, ri;
        for (int32_t el : p.elements) {
            const std::vector<double> c = element_rows(clean_conn, el, x);
            const std::vector<double> i = element_rows(clean_conn, el, b.X);
            rc.insert(rc.end(), c.begin(), c.end());
            ri.insert(ri.end(), i.begin(), i.end());
        }
        std::vector<double> ec(rc.size(), 0.0), ei(ri.size(), 0.0);
        double strain[12], stress[6];
        plot_strain_stress_nstep_common(&b.part, rc.data(), ec.data(), nullptr, ri.data(), ei.data(),
                                        b.AfI, &b.props, &b.mats, 0, p.entity, 0, p.id, strain, stress);
        out.plots.insert(out.plots.end(), strain, strain + 12);
        out.plots.insert(out.plots.end(), stress, stress + 6);
    }
    return out;
}

void expect_same(const Outputs& got, const Outputs& want) {
    ASSERT_EQ(got.rows.size(), want.rows.size());
    for (size_t i = 0; i < got.rows.size(); ++i) {
        ASSERT_EQ(got.rows[i].size(), want.rows[i].size()) << "output " << i;
        EXPECT_EQ(0, std::memcmp(got.rows[i].data(), want.rows[i].data(), 4 * got.rows[i].size()))
            << "output " << i;
    }
    for (size_t m = 0; m < got.records.size(); ++m)
        for (size_t e = 0; e < got.records[m].size(); ++e)
            EXPECT_EQ(0, std::memcmp(&got.records[m][e], &want.records[m][e], sizeof(celement_stnsts)))
                << "mode " << m << " record " << e;
    ASSERT_EQ(got.plots.size(), want.plots.size());
    EXPECT_EQ(0, std::memcmp(got.plots.data(), want.plots.data(), 8 * got.plots.size()));
}

struct BadCase {
    const char* name;
    std::function<void(Body&)> spoil;
    std::vector<int32_t> skipped;  // elements whose indexes are out of range
};

TEST(BadIndexes, AnElementWithAnIndexOutOfRangeIsSkippedLikeOneWithoutAKernel) {
    const int32_t nnode = 16, len = 24;
    const int32_t only_b = node_at(1, 0, 0);  // shared by A and B
    const BadCase cases[] = {
        {"slice starts before the connectivity", [](Body& b) { b.part.starts[kB] = -1; }, {kB}},
        {"slice starts at INT32_MIN", [](Body& b) { b.part.starts[kB] = INT32_MIN; }, {kB}},
        {"slice runs past the end", [](Body& b) { b.part.starts[kB] = len - 4; }, {kB}},
        {"slice starts at INT32_MAX", [](Body& b) { b.part.starts[kB] = INT32_MAX; }, {kB}},
        {"last element's slice runs past the end", [](Body& b) { b.part.starts[kC] = len - 7; }, {kC}},
        {"negative node number", [](Body& b) { b.part.conn[8 * kB + 6] = -1; }, {kB}},
        {"node number equal to the node count", [](Body& b) { b.part.conn[8 * kB + 6] = nnode; }, {kB}},
        {"node number INT32_MAX", [](Body& b) { b.part.conn[8 * kB + 6] = INT32_MAX; }, {kB}},
        {"input row past the rows", [=](Body& b) { b.part.rows_node[only_b] = nnode; }, {kA, kB}},
        {"negative input row", [=](Body& b) { b.part.rows_node[only_b] = -3; }, {kA, kB}},
    };
    Body clean_body;
    build(clean_body);
    const std::vector<int32_t> clean_conn = clean_body.part.conn;
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Body bad;
        build(bad);
        c.spoil(bad);
        const Outputs got = run_all(bad, clean_conn);
        // The same mesh with the skipped elements turned into elements that
        // every pass skips with clean indexes: Quad8 (8 nodes) with the
        // solid property, which does not cast to a shell's.
        Body ref;
        build(ref);
        for (int32_t e : c.skipped) ref.part.types[e] = zq::Quad8;
        const Outputs want = run_all(ref, clean_conn);
        expect_same(got, want);
        // No block for a skipped element, and its offset says so.
        EXPECT_EQ(got.size, 216 * (3 - static_cast<int32_t>(c.skipped.size())));
        for (int32_t e : c.skipped) {
            EXPECT_EQ(got.offsets[e], zq::kSkippedElement);
            for (const auto& records : got.records) {
                EXPECT_EQ(records[e].nnode, 0);
                EXPECT_EQ(records[e].stress_elem[11], kUntouched);
            }
        }
        for (int32_t e = 0; e < 3; ++e) EXPECT_TRUE(got.offsets[e] >= 0 || got.offsets[e] == zq::kSkippedElement);
    }
}

TEST(BadIndexes, NodeListEntriesThatNameNoElementAreSkipped) {
    const int32_t shared = node_at(2, 1, 1);  // B and C
    struct ListCase {
        const char* name;
        std::function<void(Body&)> spoil;  // the bad lists
        std::function<void(Body&)> same;   // lists with the same effect, all entries valid
    } cases[] = {
        {"entry equal to the element count",
         [=](Body& b) {
             zq::vector<int>& l = b.node_elements[shared];
             zq::vector<int> longer(l.size + 1);
             for (int64_t i = 0; i < l.size; ++i) longer[i + 1] = l[i];
             longer[0] = 3;
             l = longer;
         },
         [](Body&) {}},
        {"negative entries",
         [=](Body& b) {
             zq::vector<int>& l = b.node_elements[shared];
             zq::vector<int> longer(l.size + 2);
             for (int64_t i = 0; i < l.size; ++i) longer[i] = l[i];
             longer[l.size] = -1;
             longer[l.size + 1] = INT32_MIN;
             l = longer;
         },
         [](Body&) {}},
        {"every entry of a node out of range",
         [=](Body& b) {
             zq::vector<int> bad(2);
             bad[0] = 99;
             bad[1] = -99;
             b.node_elements[shared] = bad;
         },
         [=](Body& b) { b.node_elements[shared].clear(); }},
        {"fewer lists than nodes",
         [](Body& b) {
             zq::NodeElementLists fewer(12);
             for (int64_t n = 0; n < 12; ++n) fewer[n] = b.node_elements[n];
             b.node_elements = fewer;
         },
         [](Body& b) {
             for (int64_t n = 12; n < b.node_elements.size; ++n) b.node_elements[n].clear();
         }},
    };
    Body clean_body;
    build(clean_body);
    const std::vector<int32_t> clean_conn = clean_body.part.conn;
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        Body bad, ref;
        build(bad);
        build(ref);
        c.spoil(bad);
        c.same(ref);
        expect_same(run_all(bad, clean_conn), run_all(ref, clean_conn));
    }
}

TEST(BadIndexes, ValidIndexesAndCodesWithoutANodeCountPass) {
    Body b;
    build(b);
    for (int32_t e = 0; e < 3; ++e) EXPECT_TRUE(zq::element_indexes_valid(&b.part, e)) << e;
    // Without the connectivity length only the start can be checked.
    b.part.nnode_elem = -1;
    b.part.starts[kC] = -8;
    EXPECT_FALSE(zq::element_indexes_valid(&b.part, kC));
    b.part.starts[kC] = 16;
    EXPECT_TRUE(zq::element_indexes_valid(&b.part, kC));
    // A code without a node count reads no connectivity; its rows never run
    // past the connectivity's end.
    b.part.nnode_elem = 24;
    b.part.types[kC] = static_cast<zq::APIElementType>(21);
    b.part.starts[kC] = 30;
    EXPECT_TRUE(zq::element_indexes_valid(&b.part, kC));
    EXPECT_EQ(zq::element_node_count(&b.part, kC), 0);
    b.part.starts[kB] = 8;
    b.part.starts[kC] = 100;  // B's count from the starts would be 92
    b.part.types[kB] = static_cast<zq::APIElementType>(21);
    EXPECT_EQ(zq::element_node_count(&b.part, kB), 16);
}

}  // namespace
