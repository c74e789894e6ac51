// Tests of the OpenCRG layer's road model: the worked examples' points by
// hand, one road in the four payload formats, the modifiers (NaN modes,
// defaults, both moves), the border modes, contact points on many threads,
// and the release of data sets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "crg/crg_api.h"
#include "crg_example_files.h"
#include "crg_layer_fixtures.h"
#include "crg_test_files.h"
#include "road_test_support.h"

namespace {

using namespace KX::Road::Crg;
using roadtest::CrgPoint;
using roadtest::Edit;
using roadtest::LoadedCrg;
using roadtest::MessageCapture;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct PointCase {
    double u, v, x, y, z;  // z NaN: expected NaN
};

// Evaluates the cases in order on one contact point of its own. An ASSERT that fails in here
// leaves this helper, not the calling test.
void ExpectPoints(int dataSet, const PointCase* cases, size_t n, double tolerance) {
    CrgPoint cp(dataSet);
    // Contact point ids start at 0, unlike data set ids, which are tested with > 0.
    ASSERT_GE(cp.id, 0);
    for (size_t k = 0; k < n; ++k) {
        const PointCase& c = cases[k];
        SCOPED_TRACE(testing::Message() << "u=" << c.u << " v=" << c.v);
        double x = -1, y = -1, z = -1;
        cp.Evaluate(c.u, c.v, &x, &y, &z);
        EXPECT_NEAR(x, c.x, tolerance);
        EXPECT_NEAR(y, c.y, tolerance);
        // NaN is not near anything, itself included, so it needs a test of its own.
        if (std::isnan(c.z)) {
            EXPECT_TRUE(std::isnan(z)) << z;
        } else {
            EXPECT_NEAR(z, c.z, tolerance);
        }
    }
}

// The heights are checked twice on one data set, before and after the modifiers are applied. Its
// modifier section is empty, so the apply changes the missing value and nothing in the placement.
TEST(CrgExamples, StraightRoadInLrfiWithTheNaNReplaced) {
    LoadedCrg road(roadtest::kExampleA);
    ASSERT_GT(road.id, 0);
    double a, b;
    ASSERT_EQ(crgDataSetGetURange(road.id, &a, &b), 1);
    EXPECT_EQ(a, 2.0);
    EXPECT_EQ(b, 6.0);
    ASSERT_EQ(crgDataSetGetVRange(road.id, &a, &b), 1);
    EXPECT_EQ(a, -1.0);
    EXPECT_EQ(b, 1.0);
    ASSERT_EQ(crgDataSetGetIncrements(road.id, &a, &b), 1);
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(b, 1.0);

    // Before the NaN mode is applied the missing value shows in every cell
    // that weighs it.
    const PointCase kept[] = {
        {2, 0, 10, 5, 1.0},       {3.5, 0.5, 10.5, 6.5, 1.4}, {4, -1, 12, 6, kNaN},
        {4.25, -0.5, 11.75, 6.5, kNaN}, {7, 1.5, 11.8, 9.9, 1.26},
    };
    // At (3.5, 0.5): reference height 1.015, banking 0.02 * 0.5 = 0.01, and the grid mean of 0.25
    // in row u = 3 and 0.5 in row u = 4, which is 0.375; together 1.4. At (7, 1.5) the plan
    // position runs straight on, while the height stays that of the corner: 1.04 + 0.02 + 0.2 =
    // 1.26.
    ExpectPoints(road.id, kept, std::size(kept), 1e-12);
    // Mode 2: the NaN at (4, -1) becomes its neighbour 0.4.
    ASSERT_EQ(crgDataSetModifierSetInt(road.id, kCrgModGridNaNMode, 2), 1);
    // The mode set above reaches the grid through this call, and it has to come before the
    // evaluation below.
    ASSERT_EQ(crgDataSetModifiersApply(road.id), 1);
    const PointCase filled[] = {
        {2, 0, 10, 5, 1.0},          {3.5, 0.5, 10.5, 6.5, 1.4}, {4, -1, 12, 6, 1.4},
        {4.25, -0.5, 11.75, 6.5, 1.325}, {7, 1.5, 11.8, 9.9, 1.26},  // clamped to (6, 1)
    };
    // The replaced value also enters its cells. At (4.25, -0.5) row u = 4 gives 0.4 and row u = 5
    // gives 0.05, so the grid part is 0.75 * 0.4 + 0.25 * 0.05 = 0.3125. With reference height
    // 1.0225 and banking -0.01 that makes 1.325.
    ExpectPoints(road.id, filled, std::size(filled), 1e-12);

    // The inverse of the plan positions.
    CrgPoint cp(road.id);
    // The point at (7, 1.5) is part of this: outside the grid the inverse returns the road
    // coordinates themselves, not the clamped ones.
    for (const PointCase& c : filled) {
        double u = 0, v = 0;
        ASSERT_EQ(crgEvalxy2uv(cp.id, c.x, c.y, &u, &v), 1);
        EXPECT_NEAR(u, c.u, 1e-12);
        EXPECT_NEAR(v, c.v, 1e-12);
    }
}

// At a bend the cross line follows the bisector of the two headings, stretched so that v remains
// the distance from both intervals. At row 1 the headings are 0 and atan2(0.6, 0.8), and the
// tangent of half the angle is 0.6 / 1.8 = 1/3, which gives the cut (-1/3, 1).
TEST(CrgExamples, CurvedRoadInLdfiWithHeadingAndSlopeChannels) {
    LoadedCrg road(roadtest::kExampleB);
    ASSERT_GT(road.id, 0);
    ASSERT_EQ(crgDataSetModifiersApply(road.id), 1);  // the default move: the identity here
    double a, b;
    crgDataSetGetURange(road.id, &a, &b);
    EXPECT_EQ(a, 0.0);
    // Four data rows, 2 apart. The first one holds the start values and counts as the row at u =
    // 0.
    EXPECT_EQ(b, 6.0);
    crgDataSetGetIncrements(road.id, &a, &b);
    EXPECT_EQ(a, 2.0);
    EXPECT_EQ(b, 1.0);
    const PointCase cases[] = {
        {1, 0, 1, 0, 0.05},
        {2, 1, 2 - 1.0 / 3, 1, 0.14},
        {3, -1, 2.8 + 22.0 / 42, 0.6 - 12.0 / 14, 0.11},  // the blend of both cuts
        {4, 1, 3.6 - 5.0 / 7, 1.2 + 5.0 / 7, 0.10},
        {5, 0, 4.2, 2.0, 0.10},
        {7, 0, 5.4, 3.6, 0.0},  // straight on beyond the end; z clamped
        {-1, 0.5, -1, 0.5, 0.0},  // straight back before the start
    };
    // At (3, -1) the point is halfway between the ends of two cuts: x is the mean of 2 + 1/3 and
    // 3.6 + 5/7, y the mean of -1 and 1.2 - 5/7. The height is 0.1 from the slopes plus (0.02 + 0)
    // / 2 from the grid, 0.11 in all.
    ExpectPoints(road.id, cases, std::size(cases), 1e-12);

    CrgPoint cp(road.id);
    double u = 0, v = 0;
    ASSERT_EQ(crgEvalxy2uv(cp.id, 2.8 + 22.0 / 42, 0.6 - 12.0 / 14, &u, &v), 1);
    EXPECT_NEAR(u, 3.0, 1e-12);
    EXPECT_NEAR(v, -1.0, 1e-12);
    // From a contact point that last stood at the other end of the road.
    double x, y;
    // Moves the contact point near u = 6 first, so that the inverse at u = 2 has to succeed from a
    // distant last position.
    crgEvaluv2xy(cp.id, 5.9, 0.9, &x, &y);
    ASSERT_EQ(crgEvalxy2uv(cp.id, 2 - 1.0 / 3, 1, &u, &v), 1);
    EXPECT_NEAR(u, 2.0, 1e-12);
    EXPECT_NEAR(v, 1.0, 1e-12);
    for (const PointCase& c : cases) {
        ASSERT_EQ(crgEvalxy2uv(cp.id, c.x, c.y, &u, &v), 1);
        EXPECT_NEAR(u, c.u, 1e-12);
        EXPECT_NEAR(v, c.v, 1e-12);
    }
}

TEST(CrgFormats, OneRoadInTheFourFormatsGivesTheSameGrid) {
    // 60 rows and 9 long sections at a spacing of 0.25 give u from 0 to 59 * 0.25 = 14.75 and v
    // from -1 to 1.
    const roadtest::CrgContent content = roadtest::GeneratedCrgRoad(60, 9, 0.25, true);
    struct Result {
        double range[6];
        std::vector<double> xyz;
    };
    std::vector<Result> results;
    for (roadtest::CrgFormat f : roadtest::kCrgFormats) {
        SCOPED_TRACE(roadtest::CrgFormatName(f));
        LoadedCrg road(roadtest::CrgFile(content, f));
        ASSERT_GT(road.id, 0);
        Result r;
        crgDataSetGetURange(road.id, &r.range[0], &r.range[1]);
        crgDataSetGetVRange(road.id, &r.range[2], &r.range[3]);
        crgDataSetGetIncrements(road.id, &r.range[4], &r.range[5]);
        CrgPoint cp(road.id);
        // Both loops begin and end outside the grid, so the border treatment is compared between
        // the formats as well as the interior.
        for (double u = -0.3; u < 15.3; u += 0.37)
            for (double v = -1.2; v < 1.2; v += 0.29) {
                double x, y, z;
                cp.Evaluate(u, v, &x, &y, &z);
                r.xyz.insert(r.xyz.end(), {x, y, z});
            }
        results.push_back(r);
    }
    const double expected[6] = {0.0, 59 * 0.25, -1.0, 1.0, 0.25, 0.25};
    for (size_t f = 0; f < results.size(); ++f) {
        SCOPED_TRACE(f);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(results[f].range[k], expected[k]);
        ASSERT_EQ(results[f].xyz.size(), results[0].xyz.size());
        // Compared exactly and without a tolerance: the formats differ in how the numbers are
        // stored, not in the numbers read. A NaN in the sweep would fail too, as it never equals
        // itself.
        for (size_t k = 0; k < results[0].xyz.size(); ++k) ASSERT_EQ(results[f].xyz[k], results[0].xyz[k]) << k;
    }
}

// Three rows at u 0, 1, 2 and four long sections at v -1.5 .. 1.5; row 0
// misses the values at v -1.5 and 0.5, row 2 all of them.
std::string NaNRoad(const std::string& modifiers) {
    // The modifiers are placed directly in front of the data definition, so the argument must be
    // empty or one or more complete lines with a final newline.
    return R"($CT
NaN modes
$
$ROAD_CRG
REFERENCE_LINE_INCREMENT = 1.0
LONG_SECTION_V_RIGHT = -1.5
LONG_SECTION_V_LEFT = 1.5
$
)" + modifiers + R"($KD_DEFINITION
#:LRFI
D:long section 1,m
D:long section 2,m
D:long section 3,m
D:long section 4,m
$
$$$$
 *missing*       2.0 *missing*       4.0
       1.0       2.0       3.0       4.0
 *missing* *missing* *missing* *missing*
)";
}

// Row 0 has gaps with valid neighbours, row 1 none, and row 2 no valid value at all; together they
// separate the modes. The heights are read exactly at grid nodes, so no interpolation takes part
// and they can be compared for equality.
TEST(CrgModifiers, GridNaNModesAndOffset) {
    struct Case {
        const char* what;
        std::string modifiers;
        int apiMode;  // -1: none
        // In mode 2 the gap at v 0.5 lies between 2.0 at v -0.5 and 4.0 at v 1.5. Right means the
        // smaller v, so it becomes 2.0, or 2.5 with the offset of 0.5.
        double row0[4], row2[4];
    } cases[] = {
        {"mode 0 keeps NaN", "$ROAD_CRG_MODS\nGRID_NAN_MODE = 0\n$\n", -1, {kNaN, 2, kNaN, 4}, {kNaN, kNaN, kNaN, kNaN}},
        {"mode 1: zero plus the offset", "$ROAD_CRG_MODS\nGRID_NAN_MODE = 1\nGRID_NAN_OFFSET = 0.5\n$\n", -1,
         {0.5, 2, 0.5, 4}, {0.5, 0.5, 0.5, 0.5}},
        // the nearest valid value, the right one on a tie; a row without one keeps NaN
        {"mode 2 plus the offset", "$ROAD_CRG_MODS\nGRID_NAN_MODE = 2\nGRID_NAN_OFFSET = 0.5\n$\n", -1,
         {2.5, 2, 2.5, 4}, {kNaN, kNaN, kNaN, kNaN}},
        {"the API's mode replaces the file's", "$ROAD_CRG_MODS\nGRID_NAN_MODE = 0\n$\n", 2, {2, 2, 2, 4},
         {kNaN, kNaN, kNaN, kNaN}},
        {"default modifiers: mode 2", "", -1, {2, 2, 2, 4}, {kNaN, kNaN, kNaN, kNaN}},
        {"an empty section drops the defaults", "$ROAD_CRG_MODS\n$\n", -1, {kNaN, 2, kNaN, 4},
         {kNaN, kNaN, kNaN, kNaN}},
    };
    const double v[4] = {-1.5, -0.5, 0.5, 1.5};
    MessageCapture notices;  // the NaN row
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedCrg road(NaNRoad(c.modifiers));
        ASSERT_GT(road.id, 0);
        // Set between loading and applying, so that it takes the place of the mode read from the
        // file.
        if (c.apiMode >= 0) {
            ASSERT_EQ(crgDataSetModifierSetInt(road.id, kCrgModGridNaNMode, c.apiMode), 1);
        }
        ASSERT_EQ(crgDataSetModifiersApply(road.id), 1);
        CrgPoint cp(road.id);
        for (int j = 0; j < 4; ++j) {
            double z0, z1, z2;
            crgEvaluv2z(cp.id, 0.0, v[j], &z0);
            crgEvaluv2z(cp.id, 1.0, v[j], &z1);
            crgEvaluv2z(cp.id, 2.0, v[j], &z2);
            if (std::isnan(c.row0[j])) EXPECT_TRUE(std::isnan(z0)) << j;
            else EXPECT_EQ(z0, c.row0[j]) << j;
            EXPECT_EQ(z1, 1.0 + j) << j;  // the row without NaN
            if (std::isnan(c.row2[j])) EXPECT_TRUE(std::isnan(z2)) << j;
            else EXPECT_EQ(z2, c.row2[j]) << j;
        }
    }
    // Modifiers are cleared once applied; values out of range and unknown
    // modifiers are refused.
    LoadedCrg road(NaNRoad("$ROAD_CRG_MODS\nGRID_NAN_MODE = 1\n$\n"));
    ASSERT_EQ(crgDataSetModifiersApply(road.id), 1);
    // The second apply finds no modifiers left. It still succeeds and must leave the grid as the
    // first one made it.
    ASSERT_EQ(crgDataSetModifiersApply(road.id), 1);
    CrgPoint cp(road.id);
    double z;
    crgEvaluv2z(cp.id, 0.0, -1.5, &z);
    // Mode 1 without an offset turns the missing value into plain zero.
    EXPECT_EQ(z, 0.0);
    notices.Clear();
    MessageCapture messages;
    // A refused value returns 0 and is reported with the modifier's name; an identifier that is
    // not known is reported by its number.
    EXPECT_EQ(crgDataSetModifierSetInt(road.id, kCrgModGridNaNMode, 3), 0);
    EXPECT_EQ(crgDataSetModifierSetInt(road.id, 26, 1), 0);
    EXPECT_EQ(messages.Joined(),
              "crgDataSetModifierSetInt : value <3> is out of range for GRID_NAN_MODE\n|"
              "crgDataSetModifierSetInt : unknown modifier <26>\n|");
}

TEST(CrgModifiers, MovesOfTheReferenceLine) {
    // Removing the section altogether brings back the default modifiers, whereas an empty section
    // would switch them off.
    const std::string none = Edit(roadtest::kExampleA, "$ROAD_CRG_MODS                   ! empty: keeps the file's placement\n$\n", "");
    // A section in the file drops the defaults, so NaN mode 2 has to be asked for here. Otherwise
    // the gap at (4, -1) would make the height at (4.25, -0.5) NaN.
    auto withMods = [](const std::string& mods) {
        return Edit(roadtest::kExampleA, "$ROAD_CRG_MODS                   ! empty: keeps the file's placement\n",
                    "$ROAD_CRG_MODS\nGRID_NAN_MODE = 2\n" + mods);
    };
    struct Case {
        const char* what;
        std::string file;
        // Two points per move: the first fixes where the road lands, the second, off to the side,
        // shows the heading. For the reference point, heights shift by 10 - 1.02 = 8.98, so 1.64
        // at (4, 1) becomes 10.62. From there to (4.25, -0.5) u grows by 0.25 and v falls by 1.5,
        // which at heading pi/2 adds 0.25 to y and 1.5 to x.
        PointCase points[2];
    } cases[] = {
        // (START_U, 0) to the origin at heading 0, Zr there to 0
        {"the default move", none, {{2, 0, 0, 0, 0.0}, {3.5, 0.5, 1.5, 0.5, 0.4}}},
        // (4, 1) to (100, 200), heading pi/2, Zr(4) = 1.02 to 10
        {"reference point",
         withMods("REFPOINT_U_FRACTION = 0.5\nREFPOINT_V = 1.0\nREFPOINT_X = 100\nREFPOINT_Y = 200\n"
                  "REFPOINT_Z = 10\nREFPOINT_PHI = 1.5707963267948966\n"),
         {{4, 1, 100, 200, 10.62}, {4.25, -0.5, 101.5, 200.25, 10.305}}},
        {"the reference point wins over an offset",
         withMods("REFLINE_OFFSET_X = 1000\nREFPOINT_U_FRACTION = 0.5\nREFPOINT_V = 1.0\nREFPOINT_X = 100\n"
                  "REFPOINT_Y = 200\nREFPOINT_Z = 10\nREFPOINT_PHI = 1.5707963267948966\n"),
         {{4, 1, 100, 200, 10.62}, {4.25, -0.5, 101.5, 200.25, 10.305}}},
        // turned to heading pi/2 about the start point, then shifted by (1, 2, 3)
        {"offset about the start",
         withMods("REFLINE_OFFSET_PHI = 0.643501108793284\nREFLINE_OFFSET_X = 1\nREFLINE_OFFSET_Y = 2\n"
                  "REFLINE_OFFSET_Z = 3\n"),
         {{2, 0, 11, 7, 4.0}, {3.5, 0.5, 10.5, 8.5, 4.4}}},
        // about the origin: the start (10, 5) goes to (5, 10), then (6, 12)
        {"offset about a centre",
         withMods("REFLINE_OFFSET_PHI = 0.643501108793284\nREFLINE_ROTCENTER_X = 0\nREFLINE_ROTCENTER_Y = 0\n"
                  "REFLINE_OFFSET_X = 1\nREFLINE_OFFSET_Y = 2\nREFLINE_OFFSET_Z = 3\n"),
         {{2, 0, 6, 12, 4.0}, {3.5, 0.5, 5.5, 13.5, 4.4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedCrg road(c.file);
        ASSERT_GT(road.id, 0);
        ASSERT_EQ(crgDataSetModifiersApply(road.id), 1);
        ExpectPoints(road.id, c.points, 2, 1e-9);
    }
}

TEST(CrgBorder, ModesOutsideTheGrid) {
    // z(i, j) = i + 0.1 j on rows u = 0 .. 4 and long sections v = -1, 0, 1.
    auto road = [](int modeU, int modeV) {
        // The border modes come from the options section and work without an apply call. The empty
        // modifier section keeps the default modifiers out of the heights.
        return "$CT\nborders\n$\n$ROAD_CRG\nREFERENCE_LINE_INCREMENT = 1\nLONG_SECTION_V_RIGHT = -1\n"
               "LONG_SECTION_V_LEFT = 1\n$\n$ROAD_CRG_OPTS\nBORDER_MODE_U = " +
               std::to_string(modeU) + "\nBORDER_MODE_V = " + std::to_string(modeV) +
               "\nBORDER_OFFSET_U = 0.25\nBORDER_OFFSET_V = 0.5\n$\n$ROAD_CRG_MODS\n$\n$KD_DEFINITION\n#:LRFI\n"
               "D:long section 1,m\nD:long section 2,m\nD:long section 3,m\n$\n$$\n"
               "       0.0       0.1       0.2\n       1.0       1.1       1.2\n       2.0       2.1       2.2\n"
               "       3.0       3.1       3.2\n       4.0       4.1       4.2\n";
    };
    struct Case {
        // As the cases show, outside the grid 0 gives NaN, 1 zero plus the offset, 2 the border
        // value plus the offset, 3 repeats the grid and 4 mirrors it. With a length of 4 in u, 5.5
        // becomes 5.5 - 4 = 1.5 when repeated and 8 - 5.5 = 2.5 when mirrored.
        int modeU, modeV;
        double u, v, z;
    } cases[] = {
        {2, 2, 2.5, 0.5, 2.65},      // inside
        {2, 2, 5.5, 0.0, 4.35},      // the last row plus the U offset
        {2, 2, 5.5, 3.0, 4.95},      // both offsets
        {0, 2, 5.5, 0.0, kNaN},
        {0, 2, 4 + 1e-9, 0.0, 4.1},  // within a millionth of an increment: on the border
        {1, 2, -1.0, 0.0, 0.25},
        {3, 2, 5.5, 0.0, 1.6},       // repeated: u 1.5
        {3, 2, -0.5, 0.0, 3.6},      // u 3.5
        {4, 2, 5.5, 0.0, 2.6},       // mirrored: u 2.5
        {4, 2, -0.5, 0.0, 0.6},      // u 0.5
        {2, 2, 2.0, 3.0, 2.7},
        {2, 0, 2.0, 3.0, kNaN},
        {2, 1, 2.0, 3.0, 0.5},
        {2, 3, 2.0, 1.5, 2.05},      // v -0.5
        {2, 4, 2.0, 1.5, 2.15},      // v 0.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.modeU << "/" << c.modeV << " at " << c.u << ", " << c.v);
        LoadedCrg loaded(road(c.modeU, c.modeV));
        ASSERT_GT(loaded.id, 0);
        CrgPoint cp(loaded.id);
        // No case expects -99, so an output that was never written cannot pass.
        double z = -99;
        // NaN outside the grid is a valid result: the call still reports success.
        ASSERT_EQ(crgEvaluv2z(cp.id, c.u, c.v, &z), 1);
        if (std::isnan(c.z)) EXPECT_TRUE(std::isnan(z)) << z;
        else EXPECT_NEAR(z, c.z, 1e-12);
    }
}

TEST(CrgContactPoints, ManyThreadsOnOneDataSetAgreeWithOne) {
    LoadedCrg road(roadtest::CrgFile(roadtest::GeneratedCrgRoad(400, 21, 0.5, true), roadtest::CrgFormat::kKDBI));
    ASSERT_GT(road.id, 0);
    // Each call works on its own contact point, while the data set is shared by the threads and
    // stays unmodified during the sweep.
    auto sweep = [&](std::vector<double>* out) {
        CrgPoint cp(road.id);
        // The grid covers u 0 to 199.5 and v -5 to 5, so the sweep also takes in points beyond its
        // four edges.
        for (double u = -2; u < 202; u += 0.7)
            for (double v = -5.5; v <= 5.5; v += 0.5) {
                double x, y, z, uc = kNaN, vc = kNaN;
                cp.Evaluate(u, v, &x, &y, &z);
                crgEvalxy2uv(cp.id, x, y, &uc, &vc);
                out->insert(out->end(), {x, y, z, uc, vc});
            }
    };
    std::vector<double> one;
    sweep(&one);
    // The inverse finds each point again.
    for (size_t k = 0; k < one.size(); k += 5) {
        // Five values are stored per point and 23 values of v per step in u, so the integer
        // quotient n / 23 is the step number. For k = 120, n is 24, the step is 1 and u is -1.3.
        const size_t n = k / 5;
        ASSERT_NEAR(one[k + 3], -2 + 0.7 * static_cast<double>(n / 23), 1e-9);
    }
    // Sized before the threads start, so the pointers handed to them stay valid and each thread
    // fills a vector of its own.
    std::vector<std::vector<double>> many(8);
    std::vector<std::thread> threads;
    for (auto& m : many) threads.emplace_back(sweep, &m);
    for (std::thread& t : threads) t.join();
    // Exact equality: neither the thread nor its timing may change even the last bit of a result.
    for (const auto& m : many) EXPECT_EQ(m, one);
}

TEST(CrgDataSets, ReleaseFreesOnlyItsOwnAndUnknownIdsLeaveOutputs) {
    LoadedCrg a(roadtest::kExampleA), b(roadtest::kExampleB);
    ASSERT_GT(a.id, 0);
    ASSERT_GT(b.id, a.id);
    // Created before the release. It keeps the data set's contents alive, although the id can no
    // longer be used.
    CrgPoint kept(a.id);
    EXPECT_EQ(crgDataSetRelease(a.id), 1);
    EXPECT_EQ(crgDataSetRelease(a.id), 0);  // silently: no longer held
    // The other data set is untouched; a contact point keeps its data set.
    double lo = 0, hi = 0;
    EXPECT_EQ(crgDataSetGetURange(b.id, &lo, &hi), 1);
    EXPECT_EQ(hi, 6.0);
    double x, y;
    EXPECT_EQ(crgEvaluv2xy(kept.id, 2, 0, &x, &y), 1);
    EXPECT_EQ(x, 10.0);

    MessageCapture messages;
    // The value -7 lies outside the results expected here, so it shows that the refused calls left
    // their outputs alone.
    lo = hi = -7;
    EXPECT_EQ(crgDataSetGetURange(a.id, &lo, &hi), 0);
    EXPECT_EQ(crgDataSetGetVRange(a.id, &lo, &hi), 0);
    EXPECT_EQ(crgDataSetGetIncrements(a.id, &lo, &hi), 0);
    EXPECT_EQ(crgDataSetModifiersApply(a.id), 0);
    EXPECT_EQ(crgContactPointCreate(a.id), -1);
    EXPECT_EQ(lo, -7);
    EXPECT_EQ(hi, -7);
    EXPECT_EQ(crgEvaluv2xy(-1, 0, 0, &x, &y), 0);
    EXPECT_EQ(crgContactPointDelete(1 << 30), 0);
    const std::string id = std::to_string(a.id);
    // The messages follow the order of the calls, one for each refused call since the capture
    // began.
    EXPECT_EQ(messages.Joined(), "crgDataSetGetURange : invalid data set id <" + id + ">\n|" +
                                     "crgDataSetGetVRange : invalid data set id <" + id + ">\n|" +
                                     "crgDataSetGetIncrements : invalid data set id <" + id + ">\n|" +
                                     "crgDataSetModifiersApply : invalid data set id <" + id + ">\n|" +
                                     "crgContactPointCreate : invalid data set id <" + id + ">\n|" +
                                     "crgEvaluv2xy : invalid contact point id <-1>\n|" +
                                     "crgContactPointDelete : invalid contact point id <1073741824>\n|");
    // The fixture releases ids above 0 in its destructor; zero keeps it from releasing this one
    // again.
    a.id = 0;
    // Identifiers are never reused.
    LoadedCrg c(roadtest::kExampleA);
    // Although a's id has been given up, the new data set gets one above the highest handed out so
    // far.
    EXPECT_GT(c.id, b.id);
}

}  // namespace
