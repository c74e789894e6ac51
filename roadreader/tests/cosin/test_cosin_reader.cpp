// Tests of the COSIN reader on the stand-in COSIN road library: the grid
// sizes from the library's interval counts, points and heights against the
// closed form of the stand-in's straight road, and NaN heights (11).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "KXRoadReader/KXRoadReader.h"
#include "cosin_test_util.h"

namespace {

using cosintest::InOwnProcess;
using cosintest::LeveledMessages;
using roadtest::MessageCapture;

constexpr double kPi = 3.14159265358979323846;

TEST(CosinReader, GridSizesFromTheIntervalCounts) {
    InOwnProcess([] {
        cosintest::UseStandin();
        roadtest::TempDir dir;
        const struct {
            const char* directives;
            double scale;
            int code;
            double uMin, uMax, vMin, vMax, uIncrement, vIncrement;
            size_t points;  // of the default grid; 0: not checked
        } cases[] = {
            {"range 0 100 -2 2\nintervals 99 4\n", 1.0, 0, 0, 100, -2, 2, 100.0 / 99, 1, 0},
            {"range 0 100 -2 2\nintervals 50 4\n", 1.0, 0, 0, 100, -2, 2, 2, 1, 51 * 5},
            {"range -50 50 -3 1\nintervals 50 4\n", 0.001, 0, -0.05, 0.05, -0.003, 0.001, 0.002, 0.001, 0},
            // a count that is not positive gives 2 points; so does none at all
            {"range 0 100 -2 2\nintervals 0 -1\n", 1.0, 0, 0, 100, -2, 2, 100, 4, 2 * 2},
            {"range 0 100 -2 2\n", 1.0, 0, 0, 100, -2, 2, 100, 4, 2 * 2},
            // trunc(count + 1.5)
            {"range 0 100 -2 2\nintervals 0.5 1.49\n", 1.0, 0, 0, 100, -2, 2, 100, 4, 2 * 2},
            {"range 0 100 -2 2\nintervals 1.5 2.6\n", 1.0, 0, 0, 100, -2, 2, 50, 4.0 / 3, 3 * 4},
            // fewer than 2 points, or more than the 32-bit range, make no grid
            {"range 0 100 -2 2\nintervals 0.3 4\n", 1.0, 8, 0, 0, 0, 0, 0, 0, 0},
            {"range 0 100 -2 2\nintervals 4 0.25\n", 1.0, 8, 0, 0, 0, 0, 0, 0, 0},
            {"range 0 100 -2 2\nintervals 3e9 4\n", 1.0, 8, 0, 0, 0, 0, 0, 0, 0},
        };
        for (size_t k = 0; k < std::size(cases); ++k) {
            SCOPED_TRACE(k);
            const auto& c = cases[k];
            const std::string road = dir.Write("road" + std::to_string(k) + ".rgr", c.directives);
            MessageCapture messages;
            KX::IBase* handle = nullptr;
            KX::Road::RoadInfo info;
            ASSERT_EQ(kxRoadOpen(road.c_str(), c.scale, &handle, &info), c.code);
            if (c.code != 0) {
                EXPECT_NE(messages.Joined().find("CosinReader::Open : the road <" + road +
                                                 "> has no usable grid along "),
                          std::string::npos)
                    << messages.Joined();
                continue;
            }
            EXPECT_DOUBLE_EQ(info.uMin, c.uMin);
            EXPECT_DOUBLE_EQ(info.uMax, c.uMax);
            EXPECT_DOUBLE_EQ(info.vMin, c.vMin);
            EXPECT_DOUBLE_EQ(info.vMax, c.vMax);
            EXPECT_DOUBLE_EQ(info.uIncrement, c.uIncrement);
            EXPECT_DOUBLE_EQ(info.vIncrement, c.vIncrement);
            EXPECT_DOUBLE_EQ(info.length, c.uMax - c.uMin);
            if (c.points != 0) {
                EXPECT_EQ(info.defaultPointCount, c.points);
            }
            kxRoadClose(handle);
        }
    });
}

// The stand-in's road: reference line from (10, 20) at 30 degrees with a
// direction vector of length 2, surface z = 0.5 + 0.01 x - 0.02 y, offset
// dz = 0.1 x; u from 0 to 60 in 30 intervals, v from -3 to 3 in 3.
constexpr const char* kSlantedRoad =
    "range 0 60 -3 3\nintervals 30 3\ncourse 10 20 30 2\nsurface 0.5 0.01 -0.02\noffset 0.1\n";

struct Expected {
    double x, y, z, dz;
};

// The point at (u, v), v to the left of the reference line; in file units.
Expected SlantedRoadAt(double u, double v) {
    const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
    const double x = 10 + u * c - v * s;
    const double y = 20 + u * s + v * c;
    return {x, y, 0.5 + 0.01 * x - 0.02 * y, 0.1 * x};
}

TEST(CosinReader, PointsAndHeightsFollowTheReferenceLine) {
    InOwnProcess([] {
        cosintest::UseStandin();
        roadtest::TempDir dir;
        const std::string road = dir.Write("slanted.rgr", kSlantedRoad);
        const struct {
            double scale, targetDistance, uStart, uEnd;
            size_t inU, inV;  // counts given (0: the road's own increments)
            size_t nU, nV;
            double u0, du, dv;  // file units
        } cases[] = {
            {1.0, 0.0, NAN, NAN, 0, 0, 31, 4, 0, 2, 2},      // the road's own increments
            {0.001, 0.0, NAN, NAN, 31, 4, 31, 4, 0, 2, 2},   // scaled, the counts given
            {1.0, 5.0, 10.0, 20.0, 0, 0, 3, 2, 10, 5, 6},    // part of the road, 5 apart
            {0.5, 2.5, 5.0, 10.0, 0, 0, 3, 2, 10, 5, 6},     // the same in scaled units
        };
        for (size_t k = 0; k < std::size(cases); ++k) {
            SCOPED_TRACE(k);
            const auto& c = cases[k];
            KX::IBase* handle = nullptr;
            ASSERT_EQ(kxRoadOpen(road.c_str(), c.scale, &handle, nullptr), 0);
            std::vector<double> xyz(3 * c.nU * c.nV, -1.0), dz(c.nU * c.nV, -1.0);
            size_t nU = c.inU, nV = c.inV;
            ASSERT_EQ(kxRoadGetRoadUVPoints(handle, c.nU * c.nV, xyz.data(), dz.data(), &nU, &nV,
                                            c.targetDistance, c.uStart, c.uEnd),
                      0);
            ASSERT_EQ(nU, c.nU);
            ASSERT_EQ(nV, c.nV);
            const double tol = 1e-12 * c.scale * 100;
            for (size_t i = 0; i < nU; ++i)
                for (size_t j = 0; j < nV; ++j) {
                    const Expected e = SlantedRoadAt(c.u0 + c.du * i, -3 + c.dv * j);
                    const double* p = &xyz[3 * (i * nV + j)];
                    EXPECT_NEAR(p[0], e.x * c.scale, tol) << i << "," << j;
                    EXPECT_NEAR(p[1], e.y * c.scale, tol) << i << "," << j;
                    EXPECT_NEAR(p[2], e.z * c.scale, tol) << i << "," << j;
                    EXPECT_NEAR(dz[i * nV + j], e.dz * c.scale, tol) << i << "," << j;
                }
            kxRoadClose(handle);
        }
    });
}

TEST(CosinReader, NanHeightsAndHeightOffsetsGive11) {
    InOwnProcess([] {
        cosintest::UseStandin();
        roadtest::ThreadCount oneThread(1);  // the first failing row is the only one
        roadtest::TempDir dir;
        const std::string base = "range 0 10 -1 1\nintervals 10 2\ncourse 0 0 0 1\nsurface 1 0 0\n";
        const std::string nanZ = dir.Write("nan_z.rgr", base + "nan_z_beyond 4.5\n");
        const std::string nanDz = dir.Write("nan_dz.rgr", base + "nan_dz_beyond 4.5\n");
        const struct {
            const std::string* road;
            double scale;
            bool withDeltaZ;
            int code;
            std::string messages;
        } cases[] = {
            // u and v in file units, the coordinates scaled
            {&nanZ, 2.0, false, 11,
             "1:error detected at u=5.000000, v=-1.000000. :\n\t\tx : 10\n\t\ty : -2\n\t\tz : nan\n|"
             "1:kxRoadFindNumUV -> Nan value is found.\n|"},
            {&nanDz, 1.0, true, 11,
             "1:nan value detected at u=5.000000, v=-1.000000. :\n\t\tdelta z : nan\n|"
             "1:kxRoadFindNumUV -> Nan value is found.\n|"},
            // no height offsets asked: none evaluated into the result
            {&nanDz, 1.0, false, 0, ""},
        };
        for (size_t k = 0; k < std::size(cases); ++k) {
            SCOPED_TRACE(k);
            KX::IBase* handle = nullptr;
            ASSERT_EQ(kxRoadOpen(cases[k].road->c_str(), cases[k].scale, &handle, nullptr), 0);
            MessageCapture messages;
            std::vector<double> xyz(3 * 33), dz(33);
            size_t nU = 0, nV = 0;
            EXPECT_EQ(kxRoadGetRoadUVPoints(handle, 33, xyz.data(), cases[k].withDeltaZ ? dz.data() : nullptr,
                                            &nU, &nV, 0.0, NAN, NAN),
                      cases[k].code);
            EXPECT_EQ(LeveledMessages(messages), cases[k].messages);
            kxRoadClose(handle);
        }
        // On several threads the code is the same.
        roadtest::ThreadCount fourThreads(4);
        KX::IBase* handle = nullptr;
        ASSERT_EQ(kxRoadOpen(nanZ.c_str(), 1.0, &handle, nullptr), 0);
        MessageCapture messages;
        std::vector<double> xyz(3 * 33);
        size_t nU = 0, nV = 0;
        EXPECT_EQ(kxRoadGetRoadUVPoints(handle, 33, xyz.data(), nullptr, &nU, &nV, 0.0, NAN, NAN), 11);
        kxRoadClose(handle);
    });
}

}  // namespace
