// Tests of the grid connectivity and the strip counts, through the exported
// functions.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "KXRoadReader/KXRoadReader.h"
#include "road_test_support.h"

namespace {

using Builder = int (*)(size_t, size_t, int*, size_t*, bool);

// One table row. size is the array length told to the builder and sizeAfter the value it must
// leave there. An empty conn means that the call may not write a single int, whether it fails for
// size or for its node counts.
struct ConnectivityCase {
    Builder build;
    size_t nU, nV, size;
    bool withCount;
    int result;
    size_t sizeAfter;
    std::vector<int> conn;  // the ints written (empty: none)
};

// Node (u, v) has the number u * nV + v. A 3 by 2 grid has 2 cells, so triangles take 2 * 2 * 3 =
// 12 ints, or 16 with a leading 3 per triangle. A quad takes 4 ints, or 5 with its count. Too
// small an array gives 6 and reports the needed size, while a direction with fewer than two nodes
// gives 8. 70000 * 70000 nodes is 4.9e9, past the largest int.
TEST(Connectivity, SmallGridsSizesAndErrors) {
    const ConnectivityCase cases[] = {
        {kxRoadGetTriaConnectivity, 3, 2, 12, false, 0, 12, {0, 1, 2, 3, 2, 1, 2, 3, 4, 5, 4, 3}},
        {kxRoadGetTriaConnectivity, 3, 2, 16, true, 0, 16,
         {3, 0, 1, 2, 3, 3, 2, 1, 3, 2, 3, 4, 3, 5, 4, 3}},
        {kxRoadGetTriaConnectivity, 3, 2, 12, true, 6, 16, {}},  // too small: size set, nothing written
        {kxRoadGetQuadConnectivity, 2, 2, 5, true, 0, 5, {4, 0, 1, 3, 2}},
        {kxRoadGetQuadConnectivity, 3, 3, 16, false, 0, 16,
         {0, 1, 4, 3, 1, 2, 5, 4, 3, 4, 7, 6, 4, 5, 8, 7}},
        {kxRoadGetQuadConnectivity, 1, 5, 99, false, 8, 99, {}},  // size untouched
        {kxRoadGetTriaConnectivity, 4, 1, 99, false, 8, 99, {}},
        // node numbers past the int range: refused, size untouched
        {kxRoadGetTriaConnectivity, 70000, 70000, 99, false, 6, 99, {}},
        {kxRoadGetQuadConnectivity, (size_t{1} << 31) + 1, 1 + 1, 99, false, 6, 99, {}},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        const ConnectivityCase& c = cases[k];
        // One int more than the stated size holds a -9 that shows an overrun. The rows with size
        // 99 get a single int, since a refused call has to leave the array alone whatever size it
        // was told.
        std::vector<int> conn(c.size < 64 ? c.size + 1 : 1, -9);
        size_t size = c.size;
        EXPECT_EQ(c.build(c.nU, c.nV, conn.data(), &size, c.withCount), c.result);
        EXPECT_EQ(size, c.sizeAfter);
        if (!c.conn.empty()) {
            // The size was already compared above. Here the ints are compared one by one, so the
            // order of the nodes within a cell counts too, not just the set of nodes.
            EXPECT_EQ(std::vector<int>(conn.begin(), conn.begin() + c.conn.size()), c.conn);
            EXPECT_EQ(conn[c.conn.size()], -9);
        } else {
            EXPECT_EQ(conn[0], -9);
        }
    }
}

// A null array turns the call into a size query: the 0 passed in is not refused as too small but
// replaced by the needed length. A null size leaves nowhere to put the answer and gives 1.
TEST(Connectivity, NullArraysAskTheSize) {
    for (Builder build : {kxRoadGetTriaConnectivity, kxRoadGetQuadConnectivity}) {
        size_t size = 0;
        EXPECT_EQ(build(11, 5, nullptr, &size, false), 0);
        // 11 by 5 nodes make 10 * 4 = 40 cells, so 240 ints as triangles and 160 as quads.
        EXPECT_EQ(size, build == kxRoadGetTriaConnectivity ? 10u * 4u * 6u : 10u * 4u * 4u);
        EXPECT_EQ(build(11, 5, nullptr, nullptr, false), 1);
    }
}

TEST(Connectivity, IdenticalOnOneAndAllThreads) {
    const size_t nU = 1001, nV = 71;
    // Eight ints per node are enough for both builders: the larger need is two triangles of 4 ints
    // per cell, and there are fewer cells than nodes (1000 * 70 against 1001 * 71).
    std::vector<int> a(nU * nV * 8), b(a.size());
    for (Builder build : {kxRoadGetTriaConnectivity, kxRoadGetQuadConnectivity}) {
        size_t sa = a.size(), sb = b.size();
        {
            // The inner block ends the life of t before the second build, so the one-thread
            // setting is meant for the first build alone.
            roadtest::ThreadCount t(1);
            ASSERT_EQ(build(nU, nV, a.data(), &sa, true), 0);
        }
        ASSERT_EQ(build(nU, nV, b.data(), &sb, true), 0);
        // The sizes must agree before the memory is compared, because sa gives the compared length
        // for both arrays.
        ASSERT_EQ(sa, sb);
        EXPECT_EQ(std::memcmp(a.data(), b.data(), sa * sizeof(int)), 0);
        // The last cell ends on the last node.
        EXPECT_EQ(a[sa - (build == kxRoadGetQuadConnectivity ? 3 : 1)], int(nU * nV - 1 - nV));
    }
}

using Counter = int (*)(size_t, size_t, double, double, bool, size_t*);

// The count is rows * (nV - 1) * ints per cell. The rows are the whole row lengths within the
// given length, at least 1 and at most nU - 1: a length of 5 over rows of 10 still gives one row,
// and 500 over a road of 100 gives 10. Lengths that are zero, negative, NaN or infinite give 6, as
// do grids without a cell.
TEST(StripCount, RowsCoveredByTheGivenLength) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        Counter count;
        size_t nU, nV;
        double roadLength, givenLength;
        bool withCount;
        int result;
        size_t value;
    } cases[] = {
        // 10 rows of 10: 25 covers 2 rows of 2 cells, 2 triangles of 3 each
        {kxRoadGetTriaConnectivityCountForGivenRoadLength, 11, 3, 100, 25, false, 0, 2 * 2 * 3 * 2},
        {kxRoadGetTriaConnectivityCountForGivenRoadLength, 11, 3, 100, 25, true, 0, 2 * 2 * 4 * 2},
        {kxRoadGetTriaConnectivityCountForGivenRoadLength, 11, 3, 100, 5, false, 0, 2 * 2 * 3 * 1},
        {kxRoadGetQuadConnectivityCountForGivenRoadLength, 11, 3, 100, 25, true, 0, 5 * 2 * 2},
        {kxRoadGetQuadConnectivityCountForGivenRoadLength, 11, 3, 100, 500, false, 0, 4 * 2 * 10},
        // 0.3 / (1.1 / 11) is 2.9999999999999996 in doubles: 3 rows
        {kxRoadGetTriaConnectivityCountForGivenRoadLength, 12, 2, 1.1, 0.3, false, 0, 2 * 1 * 3 * 3},
        {kxRoadGetTriaConnectivityCountForGivenRoadLength, 11, 3, 0, 25, false, 6, 77},
        {kxRoadGetTriaConnectivityCountForGivenRoadLength, 11, 3, 100, -1, false, 6, 77},
        {kxRoadGetTriaConnectivityCountForGivenRoadLength, 11, 3, kNaN, 25, false, 6, 77},
        {kxRoadGetQuadConnectivityCountForGivenRoadLength, 11, 3, 100, kInf, false, 6, 77},
        {kxRoadGetQuadConnectivityCountForGivenRoadLength, 1, 3, 100, 25, false, 6, 77},
        {kxRoadGetQuadConnectivityCountForGivenRoadLength, 11, 1, 100, 25, false, 6, 77},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        // 77 is set before each call and is also the expected value of the refused rows, which
        // shows that a failing call leaves the output as it was.
        size_t value = 77;
        EXPECT_EQ(cases[k].count(cases[k].nU, cases[k].nV, cases[k].roadLength, cases[k].givenLength,
                                 cases[k].withCount, &value),
                  cases[k].result);
        EXPECT_EQ(value, cases[k].value);
    }
    // The inputs are valid here, so the 1 comes from the null output alone.
    EXPECT_EQ(kxRoadGetQuadConnectivityCountForGivenRoadLength(11, 3, 100, 25, false, nullptr), 1);
}

// Asking for the full road length must give the same count as the connectivity builder's own size
// query. If the row quotient were simply cut off, nU = 12 and length 0.1 would give 10 rows, 60
// ints instead of 66 for triangles.
TEST(StripCount, TheWholeRoadNeedsWhatItsConnectivityNeeds) {
    // nU = 12 over a road of 0.1: 0.1 / (0.1 / 11) is 10.999999999999998.
    for (size_t nU : {2, 12, 13, 101, 997}) {
        for (double length : {0.05, 0.1, 0.2, 1.49, 1.67, 2.91, 100.0, 1234.5}) {
            for (bool withCount : {false, true}) {
                SCOPED_TRACE(testing::Message() << nU << " " << length << " " << withCount);
                size_t strip = 0, tria = 0, quadStrip = 0, quad = 0;
                // With nV = 2 a row is a single cell, so one lost row changes the count by exactly
                // one cell's ints.
                ASSERT_EQ(kxRoadGetTriaConnectivityCountForGivenRoadLength(nU, 2, length, length,
                                                                           withCount, &strip), 0);
                // The null array makes this a size query, so no connectivity is built for the
                // comparison.
                ASSERT_EQ(kxRoadGetTriaConnectivity(nU, 2, nullptr, &tria, withCount), 0);
                EXPECT_EQ(strip, tria);
                ASSERT_EQ(kxRoadGetQuadConnectivityCountForGivenRoadLength(nU, 2, length, length,
                                                                           withCount, &quadStrip), 0);
                ASSERT_EQ(kxRoadGetQuadConnectivity(nU, 2, nullptr, &quad, withCount), 0);
                EXPECT_EQ(quadStrip, quad);
            }
        }
    }
}

}  // namespace
