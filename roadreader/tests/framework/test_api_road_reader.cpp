// Tests of APIRoadReader: grid sizing for target distances and U ranges, the
// default counts, the parallel row evaluation (points, failures, progress,
// thread counts) and the default mesh, on the analytic test road.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "analytic_grid_reader.h"
#include "framework/road_exceptions.h"
#include "road_test_support.h"

namespace {

using roadtest::AnalyticGridReader;
using KX::Road::RoadReaderException;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// U 0 .. 10.5, V -2 .. 2, increments 1 and 1 (file units).
constexpr AnalyticGridReader::Data kRoad{0.0, 10.5, -2.0, 2.0, 1.0, 1.0};

struct OpenRoad {
    explicit OpenRoad(double scale = 1.0, AnalyticGridReader::Data d = kRoad) : reader(d) {
        reader.Open("analytic", scale);
    }
    AnalyticGridReader reader;
};

struct SizingCase {
    double scale, targetDistance;
    size_t nU0, nV0;  // incoming counts
    double uStart, uEnd;
    size_t nU, nV;
    double du, dv;
};

TEST(FindNumberOfUV, CountsAndSpacingForTargetDistancesAndRanges) {
    const SizingCase cases[] = {
        // target 1: the largest interval counts whose spacing is at least 1
        {1.0, 1.0, 0, 0, kNaN, kNaN, 11, 5, 10.5 / 10, 1.0},
        // a target beyond the span: the two ends
        {1.0, 20.0, 0, 0, kNaN, kNaN, 2, 2, 10.5, 4.0},
        // the road's own increments: the last node at 10
        {1.0, -1.0, 0, 0, kNaN, kNaN, 11, 5, 1.0, 1.0},
        {1.0, 0.0, 0, 0, kNaN, kNaN, 11, 5, 1.0, 1.0},
        {1.0, kNaN, 0, 0, kNaN, kNaN, 11, 5, 1.0, 1.0},
        // the caller's counts stretched over the full ranges
        {1.0, -1.0, 4, 3, kNaN, kNaN, 4, 3, 3.5, 2.0},
        // a sub-range; an end below the road start selects up to uMax
        {1.0, 1.0, 0, 0, 5.0, 8.0, 4, 5, 1.0, 1.0},
        {1.0, 1.0, 0, 0, -3.0, -1.0, 11, 5, 1.05, 1.0},
        {1.0, 1.0, 0, 0, 2.0, 99.0, 9, 5, 8.5 / 8, 1.0},
        // scaled lengths: a road 10.5 long in file units at scale 0.001
        {0.001, 0.001, 0, 0, kNaN, kNaN, 11, 5, 0.0105 / 10, 0.001},
        {0.001, -1.0, 0, 0, kNaN, kNaN, 11, 5, 0.001, 0.001},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        const SizingCase& c = cases[k];
        OpenRoad road(c.scale);
        size_t nU = c.nU0, nV = c.nV0;
        double du = 0, dv = 0;
        road.reader.FindNumberOfUV(c.targetDistance, &nU, &nV, &du, &dv, c.uStart * c.scale,
                                   c.uEnd * c.scale);
        EXPECT_EQ(nU, c.nU);
        EXPECT_EQ(nV, c.nV);
        EXPECT_NEAR(du, c.du, 1e-12 * c.du);
        EXPECT_NEAR(dv, c.dv, 1e-12 * c.dv);
    }
}

TEST(FindNumberOfUV, EmptyURangeIsOutOfRangeWithItsText) {
    OpenRoad road;
    size_t nU = 0, nV = 0;
    try {
        road.reader.FindNumberOfUV(1.0, &nU, &nV, nullptr, nullptr, 11.0, kNaN);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(),
                     "APIRoadReader::FindNumberOfUV : Invalid U range :\n\t\tUStart : 11\n\t\tUEnd : 10.5\n");
    }
    // Scaled: the message shows unscaled positions.
    OpenRoad scaled(0.5);
    EXPECT_THROW(scaled.reader.FindNumberOfUV(1.0, &nU, &nV, nullptr, nullptr, 3.0, 3.0),
                 std::out_of_range);
}

TEST(FindNumberOfUV, CountsBeyondThe32BitRangeAndBadIncrementsAreOutOfRange) {
    OpenRoad road;
    const AnalyticGridReader::Data flat{0.0, 10.5, -2.0, 2.0, 0.0, 1.0};
    OpenRoad noIncrement(1.0, flat);
    const AnalyticGridReader::Data nanStep{0.0, 10.5, -2.0, 2.0, 1.0, kNaN};
    OpenRoad nanIncrement(1.0, nanStep);
    struct Case {
        const AnalyticGridReader* reader;
        double targetDistance;
        size_t nU0;
    } cases[] = {
        {&road.reader, 1e-12, 0},                  // 1.05e13 intervals along U
        {&road.reader, -1.0, size_t{1} << 31},     // the caller's count
        {&noIncrement.reader, -1.0, 0},            // U increment 0
        {&nanIncrement.reader, -1.0, 0},           // V increment NaN
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        size_t nU = cases[k].nU0, nV = 0;
        try {
            cases[k].reader->FindNumberOfUV(cases[k].targetDistance, &nU, &nV, nullptr, nullptr, kNaN,
                                            kNaN);
            FAIL();
        } catch (const RoadReaderException& e) {
            EXPECT_EQ(e.code, 6) << e.what();
        }
    }
}

TEST(FindNumberOfUV, ASpanOfWholeIncrementsKeepsItsLastNode) {
    // 1000 increments of 0.07, and 10 of 0.3 at scale 25.4, divide to a hair
    // below the whole number (999.9999999999999, 9.999999999999998).
    struct Case {
        AnalyticGridReader::Data d;
        double scale;
        size_t nU;
    } cases[] = {
        {{0.0, 70.0, -0.21, 0.21, 0.07, 0.07}, 1.0, 1001},
        {{0.0, 3.0, -0.3, 0.3, 0.3, 0.3}, 25.4, 11},
        {{0.0, 3.05, -0.3, 0.3, 0.3, 0.3}, 25.4, 11},  // a part increment more is not a node
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nU);
        OpenRoad road(c.scale, c.d);
        size_t nU = 0, nV = 0;
        road.reader.FindNumberOfUV(-1.0, &nU, &nV, nullptr, nullptr, kNaN, kNaN);
        EXPECT_EQ(nU, c.nU);
        EXPECT_EQ(nV, 7u - 4u * (c.scale != 1.0));
    }
}

TEST(FindNumberOfUV, ARoadFarFromTheOriginKeepsItsLastNode) {
    // A road of n nodes from u0 (a piece of a long road) ends where its file
    // puts the last row, u0 + (n - 1) increments: the span is exact only to
    // the rounding of u0, which is large against a fine increment.
    struct Case {
        double u0, increment, v0;
        size_t n;
        double scale;
    } cases[] = {
        {1e5, 0.01, -0.02, 2, 1.0},       {1e5, 0.001, -0.02, 37, 1.0},   {1e5, 0.02, -0.02, 3, 0.3048},
        {1e7, 0.001, -0.02, 1000, 0.001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.u0 << " " << c.increment << " " << c.n << " " << c.scale);
        const double end = c.increment * static_cast<double>(c.n - 1);
        const AnalyticGridReader::Data d{c.u0, c.u0 + end, c.v0, c.v0 + end, c.increment, c.increment};
        OpenRoad road(c.scale, d);
        size_t nU = 0, nV = 0;
        road.reader.FindNumberOfUV(-1.0, &nU, &nV, nullptr, nullptr, kNaN, kNaN);
        EXPECT_EQ(nU, c.n);
        EXPECT_EQ(nV, c.n);
    }
}

TEST(DefaultCounts, WholeRoadAtItsOwnIncrements) {
    OpenRoad road;
    EXPECT_EQ(road.reader.GetNumberOfDefaultPoints(), 11u * 5u);
    EXPECT_EQ(road.reader.GetNumberOfDefaultQuadElements(), 10u * 4u);
    EXPECT_EQ(road.reader.GetNumberOfDefaultTriaElements(), 2u * 10u * 4u);
    EXPECT_EQ(road.reader.GetMeshType(), 0);
    OpenRoad scaled(0.001);
    EXPECT_NEAR(scaled.reader.GetLength(), 0.0105, 1e-15);
    EXPECT_EQ(scaled.reader.GetNumberOfDefaultPoints(), 55u);
}

// Expected point (i, j) of a grid starting at (u0, vMin) with spacings du, dv,
// from the road's closed form (scaled lengths).
void ExpectGrid(const std::vector<double>& xyz, const std::vector<double>* dz, size_t nU, size_t nV,
                double u0, double vMin, double du, double dv, double scale) {
    for (size_t i = 0; i < nU; ++i) {
        for (size_t j = 0; j < nV; ++j) {
            const double u = (u0 + i * du) / scale, v = (vMin + j * dv) / scale;
            const double* p = &xyz[3 * (i * nV + j)];
            ASSERT_NEAR(p[0], u * scale, 1e-12) << i << "," << j;
            ASSERT_NEAR(p[1], v * scale, 1e-12) << i << "," << j;
            ASSERT_NEAR(p[2], AnalyticGridReader::Height(u, v) * scale, 1e-12) << i << "," << j;
            if (dz) {
                ASSERT_NEAR((*dz)[i * nV + j], AnalyticGridReader::DeltaZ(u, v) * scale, 1e-12);
            }
        }
    }
}

TEST(GetRoadMeshImpl, PointsAndHeightOffsetsFollowTheSurface) {
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        OpenRoad road(scale);
        size_t nU = 0, nV = 0;
        std::vector<double> xyz(3 * 100, -7.0), dz(100, -7.0);
        road.reader.GetUVNodes(100, xyz.data(), dz.data(), &nU, &nV, 1.0 * scale, 2.0 * scale,
                               8.0 * scale, nullptr);
        ASSERT_EQ(nU, 7u);
        ASSERT_EQ(nV, 5u);
        ExpectGrid(xyz, &dz, nU, nV, 2.0 * scale, -2.0 * scale, 1.0 * scale, 1.0 * scale, scale);
        EXPECT_EQ(xyz[3 * nU * nV], -7.0);  // nothing past the grid
        EXPECT_EQ(road.reader.rowsAtInit, 7u);
        EXPECT_EQ(road.reader.finishes.load(), 1);
    }
}

TEST(GetRoadMeshImpl, TooSmallAnArrayFailsBeforeAnyRowWithTheCountsSet) {
    OpenRoad road;
    size_t nU = 0, nV = 0;
    std::vector<double> xyz(3 * 55);
    try {
        road.reader.GetUVNodes(54, xyz.data(), nullptr, &nU, &nV, -1.0, kNaN, kNaN, nullptr);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "APIRoadReader::GetRoadMeshImpl : not enough array size. 55 elements "
                               "required for nElementSize");
    }
    EXPECT_EQ(nU, 11u);
    EXPECT_EQ(nV, 5u);
    EXPECT_EQ(road.reader.inits.load(), 0);
    EXPECT_EQ(road.reader.rowsEvaluated.load(), 0);
    EXPECT_EQ(road.reader.finishes.load(), 0);
}

TEST(GetRoadMeshImpl, GridsWhoseNodeNumbersOverflowAreRefusedBeforeAnyRow) {
    // 70000 x 70000 points, each count within range: the total is not.
    OpenRoad road;
    size_t nU = 70000, nV = 70000;
    double one[3];
    try {
        road.reader.GetUVNodes(size_t(-1) / 3, one, nullptr, &nU, &nV, -1.0, kNaN, kNaN, nullptr);
        FAIL();
    } catch (const RoadReaderException& e) {
        EXPECT_EQ(e.code, 6);
    }
    EXPECT_EQ(road.reader.inits.load(), 0);
}

// The code of the exception that evaluating the whole default grid throws;
// 0 when it throws none.
int WholeGridFailure(const AnalyticGridReader& reader) {
    size_t nU = 0, nV = 0;
    std::vector<double> xyz(3 * 55);
    try {
        reader.GetUVNodes(55, xyz.data(), nullptr, &nU, &nV, -1.0, kNaN, kNaN, nullptr);
    } catch (const RoadReaderException& e) {
        return e.code;
    }
    return 0;
}

TEST(GetRoadMeshImpl, AFailedRowEndsInItsExceptionAfterFinishingTheRows) {
    struct Case {
        std::map<int, int> codes;
        int code;  // expected exception code
    } cases[] = {
        {{{3, 11}}, 11},
        {{{3, 5}}, -1},
        {{{0, AnalyticGridReader::kThrow}}, -1},  // an exception inside a row stays inside
    };
    for (int threads : {1, 4}) {
        roadtest::ThreadCount t(threads);
        for (size_t k = 0; k < std::size(cases); ++k) {
            SCOPED_TRACE(testing::Message() << "threads " << threads << " case " << k);
            OpenRoad road;
            road.reader.rowCodes = cases[k].codes;
            EXPECT_EQ(WholeGridFailure(road.reader), cases[k].code);
            EXPECT_EQ(road.reader.finishes.load(), 1);
            // On one thread the rows after the failing one never start.
            if (threads == 1) {
                EXPECT_EQ(road.reader.rowsEvaluated.load(), cases[k].codes.begin()->first + 1);
            }
        }
    }
}

TEST(GetRoadMeshImpl, TwoFailingRowsGiveTheCodeOfEither) {
    // Rows 0 and 6 start the two threads' blocks of the static schedule.
    roadtest::ThreadCount t(2);
    OpenRoad road;
    road.reader.rowCodes = {{0, 5}, {6, 11}};
    const int code = WholeGridFailure(road.reader);
    EXPECT_TRUE(code == 11 || code == -1) << code;
    EXPECT_EQ(road.reader.finishes.load(), 1);
}

// Progress reports never overlap and end with (total, total).
std::mutex g_progressLock;
std::vector<std::pair<size_t, size_t>> g_progress;
std::atomic<int> g_inProgress{0};
bool g_overlap = false;
void RecordProgress(size_t done, size_t total) {
    if (g_inProgress.fetch_add(1) != 0) g_overlap = true;
    {
        std::lock_guard<std::mutex> lock(g_progressLock);
        g_progress.emplace_back(done, total);
    }
    g_inProgress.fetch_sub(1);
}

TEST(GetRoadMeshImpl, ProgressCountsFinishedPointsUpToTheTotal) {
    roadtest::ThreadCount t(4);
    OpenRoad road;
    g_progress.clear();
    size_t nU = 0, nV = 0;
    std::vector<double> xyz(3 * 55);
    road.reader.GetUVNodes(55, xyz.data(), nullptr, &nU, &nV, -1.0, kNaN, kNaN, &RecordProgress);
    ASSERT_EQ(g_progress.size(), 12u);  // one per row, then the end
    EXPECT_FALSE(g_overlap);
    for (size_t k = 0; k + 1 < g_progress.size(); ++k) {
        EXPECT_EQ(g_progress[k].first, 5 * (k + 1));  // reports are made in order
        EXPECT_EQ(g_progress[k].second, 55u);
    }
    EXPECT_EQ(g_progress.back(), std::make_pair(size_t{55}, size_t{55}));
}

TEST(GetRoadMeshImpl, ResultsAreIdenticalOnOneAndAllThreads) {
    const AnalyticGridReader::Data big{0.0, 500.0, -3.5, 3.5, 0.1, 0.05};
    OpenRoad road(1.0, big);
    std::vector<double> xyz[2], dz[2];
    for (int k = 0; k < 2; ++k) {
        roadtest::ThreadCount t(k == 0 ? 1 : 0);
        size_t nU = 0, nV = 0;
        const size_t n = road.reader.GetNumberOfDefaultPoints();
        xyz[k].assign(3 * n, 0.0);
        dz[k].assign(n, 0.0);
        road.reader.GetUVNodes(n, xyz[k].data(), dz[k].data(), &nU, &nV, -1.0, kNaN, kNaN, nullptr);
        ASSERT_EQ(nU * nV, n);
    }
    EXPECT_EQ(std::memcmp(xyz[0].data(), xyz[1].data(), xyz[0].size() * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(dz[0].data(), dz[1].data(), dz[0].size() * sizeof(double)), 0);
}

TEST(GetDefaultMeshInformation, PointsAndConnectivityOfTheWholeRoad) {
    OpenRoad road;
    std::vector<double> xyz(3 * 55);
    std::vector<int> tria(10 * 4 * 6, -1), quad(10 * 4 * 5, -1);
    road.reader.GetDefaultMeshInformation(55, xyz.data(), nullptr, tria.size(), tria.data(), -1.0,
                                          false, false, nullptr);
    ExpectGrid(xyz, nullptr, 11, 5, 0.0, -2.0, 1.0, 1.0, 1.0);
    // Cell (i, j) = (3, 2): nodes 17, 18, 22, 23.
    const int* cell = &tria[(4 * 3 + 2) * 6];
    EXPECT_EQ(std::vector<int>(cell, cell + 6), (std::vector<int>{17, 18, 22, 23, 22, 18}));
    road.reader.GetDefaultMeshInformation(55, xyz.data(), nullptr, quad.size(), quad.data(), -1.0,
                                          true, true, nullptr);
    EXPECT_EQ(std::vector<int>(&quad[(4 * 3 + 2) * 5], &quad[(4 * 3 + 2) * 5] + 5),
              (std::vector<int>{4, 17, 18, 23, 22}));
    // A target distance of 5: 2 intervals of 5.25 along U, one of 4 along V.
    road.reader.GetDefaultMeshInformation(55, xyz.data(), nullptr, quad.size(), quad.data(), 5.0,
                                          true, false, nullptr);
    ExpectGrid(xyz, nullptr, 3, 2, 0.0, -2.0, 5.25, 4.0, 1.0);
    EXPECT_EQ(std::vector<int>(quad.begin(), quad.begin() + 8),
              (std::vector<int>{0, 1, 3, 2, 2, 3, 5, 4}));
}

TEST(GetDefaultMeshInformation, ConnectivityFailuresAndNullArrays) {
    OpenRoad road;
    std::vector<double> xyz(3 * 55);
    std::vector<int> tria(239);
    try {
        road.reader.GetDefaultMeshInformation(55, xyz.data(), nullptr, tria.size(), tria.data(), -1.0,
                                              false, false, nullptr);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "APIRoadReader::GetDefaultMeshInformation is failed on "
                               "kxRoadGetTriaConnectivity with error code <6>.");
    }
    // A null connectivity array: the points only.
    std::fill(xyz.begin(), xyz.end(), 0.0);
    road.reader.GetDefaultMeshInformation(55, xyz.data(), nullptr, 0, nullptr, -1.0, true, false,
                                          nullptr);
    ExpectGrid(xyz, nullptr, 11, 5, 0.0, -2.0, 1.0, 1.0, 1.0);
    try {
        road.reader.GetDefaultMeshInformation(55, nullptr, nullptr, 0, nullptr, -1.0, true, false,
                                              nullptr);
        FAIL();
    } catch (const RoadReaderException& e) {
        EXPECT_EQ(e.code, 1);
        EXPECT_STREQ(e.what(), "APIRoadReader::GetMeshInformation : argument <parvecMeshPoints> is NULL.");
    }
}

}  // namespace
