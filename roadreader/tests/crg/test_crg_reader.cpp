// Tests of the CRG reader and of CRG roads through the flat functions:
// opening (scale, failures), grid points against the road's closed form,
// NaN detection with its messages, the row evaluation's fallbacks, array
// sizes, mesh connectivity, thread counts, and the release of data sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "KXRoadReader/KXRoadReader.h"
#include "crg/crg_api.h"
#include "crg/crg_reader.h"
#include "crg_example_files.h"
#include "crg_test_files.h"
#include "framework/road_exceptions.h"
#include "road_test_support.h"

namespace {

using namespace KX::Road;
using roadtest::Edit;
using roadtest::MessageCapture;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Marks array places that nobody wrote. NaN would not do, because it never compares equal to
// itself.
constexpr double kSentinel = 1e300;

// A CRG file opened through kxRoadOpen, closed at the end.
struct CrgRoad {
    // Opens in the initializer list, so the order in which the members are declared matters: the
    // folder must exist before the file is written, and the file before kxRoadOpen gets its path.
    explicit CrgRoad(const std::string& bytes, double scale = 1.0, const std::string& name = "road.crg")
        : path(dir.Write(name, bytes)), code(kxRoadOpen(path.c_str(), scale, &handle, &info)) {}
    // The body runs before the members are destroyed, so the road is closed while its folder still
    // exists.
    ~CrgRoad() { kxRoadClose(handle); }
    roadtest::TempDir dir;
    std::string path;
    // Must be declared before `code`. Members are initialized in declaration order, so placed
    // after it, this null would overwrite the handle that kxRoadOpen had just stored.
    KX::IBase* handle = nullptr;
    RoadInfo info;
    // Result of kxRoadOpen, 0 on success. The constructor does not check it, so a test has to do
    // so before it uses the handle.
    int code;
};

// Reaches the reader's data set.
struct ProbeReader : CRGReader {
    // dataId is out of reach for the tests but not for a derived class.
    int Id() const { return dataId; }
};

TEST(CrgReader, PointsFollowTheRoadsClosedFormAtAnyScale) {
    // 101 rows 1 apart: a road 100 long in file units.
    const roadtest::CrgContent content = roadtest::GeneratedCrgRoad(101, 7, 1.0, false);
    // The second scale shows that lengths, positions and heights are all multiplied, and that
    // tolerances must shrink with them.
    for (double scale : {1.0, 0.001}) {
        SCOPED_TRACE(scale);
        CrgRoad road(roadtest::CrgFile(content, roadtest::CrgFormat::kLDFI), scale);
        ASSERT_EQ(road.code, 0);
        EXPECT_EQ(road.info.meshType, 0);
        EXPECT_NEAR(road.info.length, 100 * scale, 1e-12 * scale);
        EXPECT_NEAR(road.info.uMax - road.info.uMin, 100 * scale, 1e-12 * scale);
        EXPECT_NEAR(road.info.vMin, -3 * scale, 1e-15);
        EXPECT_NEAR(road.info.vIncrement, scale, 1e-15);
        EXPECT_EQ(road.info.defaultPointCount, 101u * 7u);
        // The grid has 100 gaps along the road and 6 across, and each of the 600 cells gives two
        // triangles.
        EXPECT_EQ(road.info.defaultTriaCount, 2u * 100u * 6u);

        // Three coordinates per point for 101 * 7 = 707 points. The sentinel fill makes a point
        // that was skipped fail the comparison below.
        std::vector<double> xyz(3 * 707, kSentinel), dz(707, kSentinel);
        size_t nU = 0, nV = 0;
        ASSERT_EQ(kxRoadGetRoadUVPoints(road.handle, 707, xyz.data(), dz.data(), &nU, &nV, -1.0, kNaN, kNaN), 0);
        ASSERT_EQ(nU, 101u);
        ASSERT_EQ(nV, 7u);
        // Straight at heading 0.5 from (100, -40); Zr from 2 by the slope
        // channel; banking per row; no modifiers.
        const double c = std::cos(0.5), s = std::sin(0.5);
        double zr = 2.0;
        for (size_t i = 0; i < nU; ++i) {
            const std::vector<double>& row = content.rows[i];  // slope, banking, sections
            // The slope of a row counts for the step that leads to it, so row 0 adds nothing to
            // the start height. The step length is 1, so the slope is also the rise.
            if (i > 0) zr += row[0];
            for (size_t j = 0; j < nV; ++j) {
                // Seven columns lie evenly about the middle: j = 0 is v = -3 and j = 6 is v = 3.
                const double u = static_cast<double>(i), v = static_cast<double>(j) - 3.0;
                // Points run across the road first, then along it: with 7 columns, the point at
                // row 2, column 3 is number 17.
                const double* p = &xyz[3 * (i * nV + j)];
                const double z = row[2 + j] + zr + row[1] * v;
                // The closed form turns (u, v) by the heading and adds the start point. It is
                // worked out in file units and scaled last, as are the heights.
                ASSERT_NEAR(p[0], (100 + u * c - v * s) * scale, 1e-10 * scale) << i << "," << j;
                ASSERT_NEAR(p[1], (-40 + u * s + v * c) * scale, 1e-10 * scale) << i << "," << j;
                ASSERT_NEAR(p[2], z * scale, 1e-10 * scale) << i << "," << j;
                // On this road the separate height array holds the same value as the point's own
                // z.
                ASSERT_NEAR(dz[i * nV + j], z * scale, 1e-10 * scale) << i << "," << j;
            }
        }
    }
}

TEST(CrgReader, OpenFailures) {
    CRGReader reader;
    try {
        reader.Open(nullptr, 1.0);
        // Reached only if Open did not throw.
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "CRGReader::Open : null argument <pszRoadFilePath>");
    }
    // A scale of 0 would collapse the road to a point; it is refused with the same kind of
    // exception as a null path.
    EXPECT_THROW(reader.Open("road.crg", 0.0), std::invalid_argument);

    roadtest::TempDir dir;
    const std::string missing = dir.Path("missing.crg");
    const std::string broken = dir.Write("broken.CRG", "* not a CRG file\n");
    struct Case {
        std::string path;
        std::string layer;  // the loader's reason
    } cases[] = {
        {missing, "the file cannot be read"},
        {broken, "a CRG file begins with a $CT section"},  // any letter case of the extension
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The capture starts before the open because both layers report during that call.
        MessageCapture messages;
        KX::IBase* handle = nullptr;
        // The info pointer may be null, as here.
        EXPECT_EQ(kxRoadOpen(c.path.c_str(), 1.0, &handle, nullptr), 2);
        EXPECT_EQ(handle, nullptr);
        // The loader's reason comes first, then the reader's general message with the function
        // names in front. The second alone would not tell the two cases apart.
        EXPECT_EQ(messages.Joined(), "crgLoaderReadFile : " + c.path + " : " + c.layer + "\n|" +
                                         "kxRoadOpen -> CRGReader::Open : error reading data file <" + c.path + ">\n|");
    }
}

TEST(CrgReader, ANaNCrossSectionStopsTheGridWithCode11) {
    // The cross section at u = 4 holds no valid elevation.
    const std::string file = Edit(roadtest::kExampleA, " *missing* 0.4000000 0.6000000", " *missing* *missing* *missing*");
    // With a single thread the rows are worked through in order, which the last check relies on.
    // With several, later rows could already be filled when the NaN is found.
    roadtest::ThreadCount one(1);
    MessageCapture messages;
    CrgRoad road(file);
    ASSERT_EQ(road.code, 0);
    // Drops the notice about the empty cross section that the load itself reports, so that the
    // first message left is the grid's.
    messages.Clear();
    std::vector<double> xyz(3 * 15, kSentinel);
    size_t nU = 0, nV = 0;
    EXPECT_EQ(kxRoadGetRoadUVPoints(road.handle, 15, xyz.data(), nullptr, &nU, &nV, -1.0, kNaN, kNaN), 11);
    EXPECT_EQ(messages.Joined(), "error detected at u=4.000000, v=-1.000000. :\n\t\tx : 12\n\t\ty : 6\n\t\tz : nan\n|"
                                 "kxRoadFindNumUV -> Nan value is found.\n|");
    EXPECT_EQ(messages.All()[0].level, 1);
    // Point 4 is row 1, column 1 of three, thus u = 3, v = 0: the section's 0.2 on a reference
    // line at 1.01.
    EXPECT_NEAR(xyz[3 * 4 + 2], 0.2 + 1.01, 1e-12);  // row 1 before it: (3, 0)
    // Point 9 is the first one of row 3. The NaN stood at point 6, the first of row 2.
    EXPECT_EQ(xyz[3 * 9], kSentinel);                 // rows after it are not started
}

// Stand-ins for the layer's evaluations of one row.
int PlanOf(int, double u, double v, double* x, double* y) {
    *x = u + 100;
    *y = v;
    return 1;
}
int NoPlan(int, double, double, double*, double*) { return 0; }
// No road coordinate is found for the plan position; the row then has to fall back on the grid's
// own u and v.
int NotFound(int, double, double, double*, double*) { return 0; }
int FoundElsewhere(int, double, double, double* u, double* v) {
    *u = 7;
    *v = 8;
    return 1;
}
// The two branches reveal which coordinates were used. The grid's u = 1, v = -0.5 gives 10 - 0.5 =
// 9.5, while the found (7, 8) gives 100 + 7 + 8 = 115.
int HeightOf(int, double u, double v, double* z) {
    *z = u < 5 ? 10 * u + v : 100 + u + v;
    return 1;
}
// NaN at the grid's u = 1 but 78 at the found (7, 8). Together with FoundElsewhere the point gets
// a valid z while the height offset, taken at the grid's own coordinates, is NaN.
int NaNBelow5(int, double u, double v, double* z) {
    *z = u < 5 ? kNaN : 10 * u + v;
    return 1;
}
int NoHeight(int, double, double, double*) { return 0; }

TEST(CrgReader, RowEvaluationChecksEveryResult) {
    // Row 1 at scaled u 2, three columns from scaled v -1 by 1, scale 2: the
    // layer sees u 1 and v -0.5, 0, 0.5.
    struct Case {
        const char* what;
        // The functions in order: plan position, its inverse, elevation.
        Crg::CrgEvaluation e;
        bool withDeltaZ;
        // 0 for a complete row, -1 for a failed evaluation, 11 for a NaN.
        int code;
        // In the height offset case the first point is written before its offset is checked, hence
        // 78 followed by two untouched columns.
        double z[3];  // unscaled; NaN: the caller's value stays
        std::string message;
    } cases[] = {
        {"a failed inverse: the elevation at the grid's own u, v", {PlanOf, NotFound, HeightOf}, false, 0,
         {9.5, 10, 10.5}, ""},
        {"the elevation at the road coordinate found", {PlanOf, FoundElsewhere, HeightOf}, false, 0, {115, 115, 115}, ""},
        {"a failed plan position", {NoPlan, NotFound, HeightOf}, false, -1, {kNaN, kNaN, kNaN},
         "CRGReader::GetUVNodes : u/v to x/y evaluation failed at u=1.000000, v=-0.500000.\n|"},
        {"a failed elevation", {PlanOf, NotFound, NoHeight}, false, -1, {kNaN, kNaN, kNaN},
         "CRGReader::GetUVNodes : u/v to z evaluation failed at u=1.000000, v=-0.500000.\n|"},
        {"a NaN elevation", {PlanOf, NotFound, NaNBelow5}, false, 11, {kNaN, kNaN, kNaN},
         "error detected at u=1.000000, v=-0.500000. :\n\t\tx : 101\n\t\ty : -0.5\n\t\tz : nan\n|"},
        {"a NaN height offset", {PlanOf, FoundElsewhere, NaNBelow5}, true, 11, {78, kNaN, kNaN},
         "nan value detected at u=1.000000, v=-0.500000. :\n\t\tdelta z : nan\n|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageCapture messages;
        std::vector<double> xyz(3 * 6, kSentinel), dz(6, kSentinel);
        // The arrays cover two rows and the row index is 1, so the results belong in points 3 to
        // 5. A null height array switches off the offset evaluation.
        const Crg::CrgRow row{0, 1, 3, 2.0, 1.0, -1.0, 2.0, xyz.data(), c.withDeltaZ ? dz.data() : nullptr};
        EXPECT_EQ(Crg::EvaluateCrgRow(row, c.e), c.code);
        EXPECT_EQ(messages.Joined(), c.message);
        for (int j = 0; j < 3; ++j) {
            const double* p = &xyz[3 * (3 + j)];
            // A row that stops early must leave the remaining points as the caller had them.
            if (std::isnan(c.z[j])) {
                EXPECT_EQ(p[2], kSentinel) << j;
                continue;
            }
            // Results are scaled back: the layer's 101 becomes 202, and v = -0.5 becomes -1.
            EXPECT_EQ(p[0], 2 * 101.0) << j;
            EXPECT_EQ(p[1], 2 * (j - 1) * 0.5) << j;
            EXPECT_EQ(p[2], 2 * c.z[j]) << j;
        }
        EXPECT_EQ(xyz[0], kSentinel);  // row 0 is not this row's
    }
}

TEST(CrgReader, ArraysTooSmall) {
    CrgRoad road(roadtest::kExampleB);
    ASSERT_EQ(road.code, 0);
    ASSERT_EQ(road.info.defaultPointCount, 12u);
    MessageCapture messages;
    std::vector<double> xyz(3 * 12);
    size_t nU = 0, nV = 0;
    // Room for 11 points where 12 are needed. The sizes are still returned, so a caller can learn
    // them and try again with larger arrays.
    EXPECT_EQ(kxRoadGetRoadUVPoints(road.handle, 11, xyz.data(), nullptr, &nU, &nV, -1.0, kNaN, kNaN), 6);
    EXPECT_EQ(nU, 4u);
    EXPECT_EQ(nV, 3u);
    std::vector<int> conn(10);
    // This function answers -1 and puts the inner code 6 into its message. The 12 required
    // elements are triangles: 2 * 3 gaps along * 2 gaps across.
    EXPECT_EQ(kxRoadGetRoadMesh(road.handle, 12, xyz.data(), nullptr, conn.size(), conn.data(), 0.0, false, false), -1);
    EXPECT_EQ(messages.Joined(),
              "kxRoadFindNumUV -> APIRoadReader::GetRoadMeshImpl : not enough array size. 12 elements required for "
              "nElementSize\n|"
              "kxRoadGetDefaultRoadMesh : Unhandled exception occured.\nAPIRoadReader::GetDefaultMeshInformation is "
              "failed on kxRoadGetTriaConnectivity with error code <6>.|");
}

// A V increment written with rounding (it agrees with the long sections'
// even spacing within a millionth) gives the default grid the long sections
// themselves: a hair wider must not drop the left border, nor leave a road of
// two sections a single column. An increment that disagrees stays the
// reported one.
TEST(CrgReader, AVIncrementWrittenWithRoundingKeepsEveryLongSection) {
    struct Case {
        std::vector<double> v;    // lateral positions of the long sections
        const char* increment;    // LONG_SECTION_V_INCREMENT as written
        // Compared exactly below: a written value that agrees with the sections is replaced by
        // their true spacing.
        double vIncrement;        // reported
        // Sections 4 apart divided by 1.0000001 give 3.9999996 steps, which cut to whole steps
        // would be 3 and lose the left border; 5 columns are expected. The increment 0.5 gives 8
        // steps and so 9 columns.
        size_t nV;                // columns of the default grid
    } cases[] = {
        {{-2, -1, 0, 1, 2}, "1.0000001", 1.0, 5},
        {{-2, -1, 0, 1, 2}, "0.9999999", 1.0, 5},
        {{-2, 2}, "4.000001", 4.0, 2},
        {{-2, -1, 0, 1, 2}, "0.5", 0.5, 9},  // a finer grid asked for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.increment);
        roadtest::CrgContent content;
        content.sections = std::string("$ROAD_CRG\nREFERENCE_LINE_INCREMENT = 1.0\nLONG_SECTION_V_INCREMENT = ") +
                           c.increment + "\n$\n$ROAD_CRG_MODS\n$\n";
        // The position is part of the column's name, so here the file states the lateral range
        // itself, without border keys.
        for (double v : c.v) content.columns.push_back("long section at v = " + std::to_string(v) + ",m");
        // z = 0.5 v on 4 rows: the left border's elevation is 1.
        for (int i = 0; i < 4; ++i) {
            content.rows.emplace_back();
            for (double v : c.v) content.rows.back().push_back(0.5 * v);
        }
        CrgRoad road(roadtest::CrgFile(content, roadtest::CrgFormat::kLDFI));
        ASSERT_EQ(road.code, 0);
        EXPECT_EQ(road.info.vIncrement, c.vIncrement);
        ASSERT_EQ(road.info.defaultPointCount, 4 * c.nV);
        // Two triangles per cell, in 3 gaps along the road and one gap fewer than columns across.
        ASSERT_EQ(road.info.defaultTriaCount, 2 * 3 * (c.nV - 1));
        std::vector<double> xyz(3 * 4 * c.nV);
        std::vector<int> tria(3 * road.info.defaultTriaCount);
        ASSERT_EQ(kxRoadGetRoadMesh(road.handle, 4 * c.nV, xyz.data(), nullptr, tria.size(), tria.data(), 0.0,
                                    false, false),
                  0);
        // The last point: row 3 (u = 3) on the left border v = 2.
        const double* last = &xyz[3 * (4 * c.nV - 1)];
        EXPECT_NEAR(last[0], 3.0, 1e-12);
        EXPECT_NEAR(last[1], 2.0, 1e-12);
        // Half of v = 2. A grid that stopped short of the border would end lower.
        EXPECT_NEAR(last[2], 1.0, 1e-12);
    }
}

TEST(CrgReader, RoadMeshConnectivityOfTheCurvedExample) {
    CrgRoad road(roadtest::kExampleB);
    ASSERT_EQ(road.code, 0);
    // 4 rows at u 0, 2, 4, 6 and 3 columns at v -1, 0, 1: node (i, j) = 3i + j.
    std::vector<double> xyz(3 * 12), uv(3 * 12);
    // 12 triangles of three nodes, and 6 quads of five numbers each.
    std::vector<int> tria(36), quad(30);
    ASSERT_EQ(kxRoadGetRoadMesh(road.handle, 12, xyz.data(), nullptr, tria.size(), tria.data(), 0.0, false, false), 0);
    // With a as the cell's first node, the triangles are a, a+1, a+3 and a+4, a+3, a+1. They share
    // the diagonal from a+1 to a+3 and turn the same way.
    EXPECT_EQ(tria, (std::vector<int>{0, 1, 3, 4, 3, 1,   1, 2, 4, 5, 4, 2,   3, 4, 6, 7, 6, 4,
                                      4, 5, 7, 8, 7, 5,   6, 7, 9, 10, 9, 7,  7, 8, 10, 11, 10, 8}));
    ASSERT_EQ(kxRoadGetRoadMesh(road.handle, 12, uv.data(), nullptr, quad.size(), quad.data(), 0.0, true, true), 0);
    // Each quad starts with its node count 4, followed by a, a+1, a+4, a+3 around the cell.
    EXPECT_EQ(quad, (std::vector<int>{4, 0, 1, 4, 3,   4, 1, 2, 5, 4,   4, 3, 4, 7, 6,
                                      4, 4, 5, 8, 7,   4, 6, 7, 10, 9,  4, 7, 8, 11, 10}));
    // The two flags change the connectivity, not the points of this road.
    EXPECT_EQ(uv, xyz);
    struct Node {
        int n;
        double x, y, z;
    } nodes[] = {
        {0, 0, -1, 0.0},                            // (0, -1)
        {5, 2 - 1.0 / 3, 1, 0.14},                  // (2, 1): the bisector cut
        {6, 3.6 + 5.0 / 7, 1.2 - 5.0 / 7, 0.1},    // (4, -1)
        {10, 4.8, 2.8, 0.0},                        // (6, 0)
    };
    for (const Node& n : nodes) {
        SCOPED_TRACE(n.n);
        EXPECT_NEAR(xyz[3 * n.n], n.x, 1e-12);
        EXPECT_NEAR(xyz[3 * n.n + 1], n.y, 1e-12);
        EXPECT_NEAR(xyz[3 * n.n + 2], n.z, 1e-12);
    }
}

TEST(CrgReader, OneAndAllThreadsGiveTheSameBits) {
    CrgRoad road(roadtest::CrgFile(roadtest::GeneratedCrgRoad(3000, 41, 0.1, true), roadtest::CrgFormat::kKDBI));
    ASSERT_EQ(road.code, 0);
    const size_t n = road.info.defaultPointCount;
    ASSERT_EQ(n, 3000u * 41u);
    // Returns nothing, because ASSERT in it leaves the lambda with a plain return.
    auto grid = [&](int threads, double target, std::vector<double>* xyz, std::vector<double>* dz) {
        roadtest::ThreadCount t(threads);
        // Sized for the default grid and cleared each time. Places that a grid with another target
        // leaves unused are 0.0 in all runs, so whole arrays can be compared.
        xyz->assign(3 * n, 0.0);
        dz->assign(n, 0.0);
        size_t nU = 0, nV = 0;
        ASSERT_EQ(kxRoadGetRoadUVPoints(road.handle, n, xyz->data(), dz->data(), &nU, &nV, target, kNaN, kNaN), 0);
    };
    for (double target : {-1.0, 0.13}) {
        SCOPED_TRACE(target);
        std::vector<double> xyz1, dz1, xyzN, dzN, xyz3, dz3;
        grid(1, target, &xyz1, &dz1);
        grid(0, target, &xyzN, &dzN);
        grid(3, target, &xyz3, &dz3);
        // Compares bytes, not values, so even 0.0 against -0.0 would count as a difference.
        EXPECT_EQ(std::memcmp(xyz1.data(), xyzN.data(), xyz1.size() * sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(dz1.data(), dzN.data(), dz1.size() * sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(xyz1.data(), xyz3.data(), xyz1.size() * sizeof(double)), 0);
    }
}

TEST(CrgReader, ReleaseDataReleasesOnlyItsOwnDataSet) {
    roadtest::TempDir dir;
    const std::string a = dir.Write("a.crg", roadtest::kExampleA), b = dir.Write("b.crg", roadtest::kExampleB);
    ProbeReader first, second;
    first.Open(a.c_str(), 1.0);
    second.Open(b.c_str(), 1.0);
    const int id = first.Id();
    first.ReleaseData();
    // The number stays after the release because the later error message names it.
    EXPECT_EQ(first.Id(), id);  // kept
    MessageCapture messages;
    double lo, hi;
    // A data set that is gone answers 0, one still loaded answers 1. The second line guards
    // against a release that clears them all.
    EXPECT_EQ(Crg::crgDataSetGetURange(id, &lo, &hi), 0);
    EXPECT_EQ(Crg::crgDataSetGetURange(second.Id(), &lo, &hi), 1);
    // The other road still evaluates; this one reports that it has no data.
    std::vector<double> xyz(3 * 15);
    size_t nU = 0, nV = 0;
    EXPECT_NO_THROW(second.GetUVNodes(12, xyz.data(), nullptr, &nU, &nV, -1.0, kNaN, kNaN, nullptr));
    try {
        first.GetUVNodes(15, xyz.data(), nullptr, &nU, &nV, -1.0, kNaN, kNaN, nullptr);
        FAIL();
    } catch (const RoadReaderException& e) {
        EXPECT_EQ(e.code, -1);
        // The failure shows when a contact point is requested, before any point is computed.
        EXPECT_EQ(std::string(e.what()), "CRGReader::GetUVNodes : no contact point on data set <" + std::to_string(id) + ">.");
    }
    // A destroyed reader releases its data set.
    auto* third = new ProbeReader;
    // Takes the reference that Release gives back below, which destroys the reader. It lives on
    // the heap for that reason, unlike the two above.
    third->AddRef();
    third->Open(b.c_str(), 1.0);
    const int thirdId = third->Id();
    EXPECT_EQ(Crg::crgDataSetGetURange(thirdId, &lo, &hi), 1);
    third->Release();
    EXPECT_EQ(Crg::crgDataSetGetURange(thirdId, &lo, &hi), 0);
}

}  // namespace
