// Interference check between surface meshes: InterferenceManager end to end,
// the grid and its limits, and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "interference/interference_grid.h"
#include "core/math_kernel.h"
#include "surface_meshes.h"
#include "zqpostslv/interference.h"

namespace {

using namespace zqtest;
using zq::interference::CheckStats;
using zqpost::Cinterference_res;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Cinterference_res check(double cell, zq::vector<zqpost::Cbdsurf_info>& list) {
    InterferenceManager m;
    Cinterference_res res;
    m.GetInterference(cell, &list, res);
    return res;
}

void expect_no_clearance(const zqpost::Cinterference_pair& p, double cell) {
    EXPECT_EQ(p.clearance, cell);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(p.vertex[c], 0.0);
        EXPECT_EQ(p.foot[c], 0.0);
    }
}

// A clearance along +x from the face x = x_near of one surface to x_far.
void expect_clearance_along_x(const zqpost::Cinterference_pair& p, double x_near, double x_far) {
    EXPECT_NEAR(p.clearance, x_far - x_near, 1e-12);
    EXPECT_NEAR(p.vertex[0], x_near, 1e-12);
    EXPECT_NEAR(p.foot[0], x_far, 1e-12);
    EXPECT_NEAR(p.foot[1], p.vertex[1], 1e-12);
    EXPECT_NEAR(p.foot[2], p.vertex[2], 1e-12);
}

TEST(Interference, CubesApartAcrossNeighbouringCells) {
    // Unit cube and a cube 1 + gap further along x, cell 0.5, the scene
    // shifted to move the faces about in the grid. Without a margin the two
    // facing faces fall into neighbouring cells and the clearance is missed.
    const double cell = 0.5;
    const double gaps[] = {0.05, 0.25, 0.3, 0.45, 0.49, 0.55, 0.75, 2.0};
    const double shifts[] = {0.0, 0.13, 0.37, 0.5, -2.71};
    for (double gap : gaps) {
        for (double s : shifts) {
            SCOPED_TRACE(testing::Message() << "gap " << gap << " shift " << s);
            auto list = surface_list({cube({s, s, s}, {s + 1, s + 1, s + 1}),
                                      cube({s + 1 + gap, s, s}, {s + 2 + gap, s + 1, s + 1})});
            const Cinterference_res res = check(cell, list);
            ASSERT_EQ(res.pairs.size, 1);
            const auto& p = res.pairs[0];
            EXPECT_EQ(p.index, 0);
            EXPECT_EQ(p.i, 0);
            EXPECT_EQ(p.j, 1);
            EXPECT_EQ(p.npoints, 0);
            EXPECT_EQ(p.points.size, 0);
            if (gap < cell)
                expect_clearance_along_x(p, s + 1, s + 1 + gap);
            else
                expect_no_clearance(p, cell);
        }
    }
}

// Unit cube and a narrower cube reaching 0.2 into it through its +x face.
// Only that face and the -x face of the other cube face each other's
// surface: the centroid of the first lies 0.2 behind the second, and the
// four corners and the centroid of the second 0.2 behind the first.
zq::vector<zqpost::Cbdsurf_info> overlapping_cubes() {
    return surface_list({cube({0, 0, 0}, {1, 1, 1}), cube({0.8, 0.25, 0.25}, {1.8, 0.75, 0.75})});
}

TEST(Interference, OverlappingCubesGiveTheirPenetrationPointsOnce) {
    const struct {
        double vertex[3], foot[3];
    } expected[] = {
        {{1, 0.5, 0.5}, {0.8, 0.5, 0.5}},
        {{0.8, 0.25, 0.25}, {1, 0.25, 0.25}},
        {{0.8, 0.25, 0.75}, {1, 0.25, 0.75}},
        {{0.8, 0.75, 0.75}, {1, 0.75, 0.75}},
        {{0.8, 0.75, 0.25}, {1, 0.75, 0.25}},
        {{0.8, 0.5, 0.5}, {1, 0.5, 0.5}},
    };
    // Each face pair is tested once whatever the number of cells it shares;
    // 3.0 gives one cell per axis.
    for (double cell : {0.25, 0.5, 0.77, 3.0}) {
        SCOPED_TRACE(testing::Message() << "cell " << cell);
        auto list = overlapping_cubes();
        const Cinterference_res res = check(cell, list);
        ASSERT_EQ(res.pairs.size, 1);
        const auto& p = res.pairs[0];
        expect_no_clearance(p, cell);
        ASSERT_EQ(p.npoints, 6);
        ASSERT_EQ(p.points.size, 6);
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(p.points[k].distance, -0.2, 1e-12);
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(p.points[k].vertex[c], expected[k].vertex[c], 1e-12);
                EXPECT_NEAR(p.points[k].foot[c], expected[k].foot[c], 1e-12);
            }
        }
        if (cell == 3.0) {
            CheckStats st;
            zq::interference::run_check(cell, list.data, list.size, &st);
            EXPECT_EQ(st.cells[0], 1);
            EXPECT_EQ(st.cells[1], 1);
            EXPECT_EQ(st.cells[2], 1);
        }
    }
}

TEST(Interference, SamePointStraightAfterItselfIsRecordedOnce) {
    // Two triangles of the top of a block share the corner (1, 1, 0); a
    // plate 0.1 lower (the bottom of a body above) covers that corner. The
    // first triangle's last point inside the plate is the shared corner, the
    // second triangle's first: it is kept once. The plate's corner
    // (0.9, 0.95) lies over the second triangle only.
    SurfaceBuilder top;
    top.face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    top.face({{1, 1, 0}, {0, 1, 0}, {0, 0, 0}});
    zqpost::Cbdsurf_info below = top.build();
    below.box_min[2] = -1.0;  // the block under the top faces
    SurfaceBuilder bottom;
    bottom.face({{0.9, 0.95, -0.1}, {0.9, 2, -0.1}, {2, 2, -0.1}, {2, 0.95, -0.1}});
    zqpost::Cbdsurf_info above = bottom.build();
    above.box_max[2] = 1.0;
    auto list = surface_list({below, above});
    const Cinterference_res res = check(0.5, list);
    ASSERT_EQ(res.pairs.size, 1);
    const auto& p = res.pairs[0];
    ASSERT_EQ(p.npoints, 2);
    const double vertex[2][3] = {{1, 1, 0}, {0.9, 0.95, -0.1}};
    const double foot[2][3] = {{1, 1, -0.1}, {0.9, 0.95, 0}};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(p.points[k].distance, -0.1, 1e-12);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(p.points[k].vertex[c], vertex[k][c], 1e-12);
            EXPECT_NEAR(p.points[k].foot[c], foot[k][c], 1e-12);
        }
    }
}

TEST(Interference, OpposedFacesWhoseNormalsRoundPastMinusOne) {
    // A rotated unit square and the same square reversed, 0.1 along its
    // normal: the dot product of the two computed normals is
    // -1.0000000000000002, so the faces would not be compared unclamped.
    SurfaceBuilder a, b;
    a.face({{0, 0, 0},
            {0.18490318824342034, 0.084721220454663904, 0.97909811856733264},
            {-0.61717474195686961, -0.47795671393161365, 1.1792593936442335},
            {-0.80207793020028995, -0.56267793438627756, 0.20016127507690082}});
    b.face({{-0.7452904487573665, -0.64491027941908474, 0.19655248278930826},
            {-0.56038726051394616, -0.56018905896442084, 1.175650601356641},
            {0.24169066968634376, 0.0024888754218567455, 0.97548932627974005},
            {0.056787481442923421, -0.082232345032807158, -0.0036087922875925509}});
    auto list = surface_list({a.build(), b.build()});
    const auto faces = zq::interference::collect_faces(list.data, list.size);
    double d;
    zq::vec3_dot(faces[0].frame + 6, faces[1].frame + 6, &d);
    ASSERT_LT(d, -1.0);
    EXPECT_NEAR(check(0.5, list).pairs[0].clearance, 0.1, 1e-12);
}

TEST(Interference, ThreeSurfacesInPairOrder) {
    // Along x: cube 0, 0.25 gap, cube 1, 0.35 gap, cube 2.
    auto list = surface_list({cube({0, 0, 0}, {1, 1, 1}), cube({1.25, 0, 0}, {2.25, 1, 1}),
                              cube({2.6, 0, 0}, {3.6, 1, 1})});
    const Cinterference_res res = check(0.5, list);
    ASSERT_EQ(res.pairs.size, 3);
    const int ij[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(res.pairs[k].index, k);
        EXPECT_EQ(res.pairs[k].i, ij[k][0]);
        EXPECT_EQ(res.pairs[k].j, ij[k][1]);
        EXPECT_EQ(res.pairs[k].npoints, 0);
    }
    expect_clearance_along_x(res.pairs[0], 1.0, 1.25);
    expect_no_clearance(res.pairs[1], 0.5);
    expect_clearance_along_x(res.pairs[2], 2.25, 2.6);
    // The grid of the requested cell: trunc((extent + 1) / cell) per axis.
    CheckStats st;
    zq::interference::run_check(0.5, list.data, list.size, &st);
    EXPECT_EQ(st.cells[0], 9);  // 4.6 / 0.5
    EXPECT_EQ(st.cells[1], 4);
    EXPECT_EQ(st.cells[2], 4);
    EXPECT_EQ(st.faces, 18);
}

// One manager and one result reused across calls, first filled with the
// six points of the overlapping cubes.
class InterferenceResult : public testing::Test {
protected:
    void SetUp() override {
        overlap = overlapping_cubes();
        m.GetInterference(0.5, &overlap, res);
        ASSERT_EQ(res.pairs.size, 1);
        ASSERT_EQ(res.pairs[0].npoints, 6);
    }
    InterferenceManager m;
    Cinterference_res res;
    zq::vector<zqpost::Cbdsurf_info> overlap;
};

TEST_F(InterferenceResult, OneSurfaceOrNoneGivesNoPairs) {
    auto one = surface_list({cube({0, 0, 0}, {1, 1, 1})});
    m.GetInterference(0.5, &one, res);
    EXPECT_EQ(res.pairs.size, 0);
    EXPECT_EQ(res.pairs.data, nullptr);
    zq::vector<zqpost::Cbdsurf_info> none;
    m.GetInterference(0.5, &none, res);
    EXPECT_EQ(res.pairs.size, 0);
}

TEST_F(InterferenceResult, SameCountIsOverwrittenInPlaceOtherCountsRebuilt) {
    const auto* pairs = res.pairs.data;
    auto apart = surface_list({cube({0, 0, 0}, {1, 1, 1}), cube({1.25, 0, 0}, {2.25, 1, 1})});
    m.GetInterference(0.5, &apart, res);
    ASSERT_EQ(res.pairs.size, 1);
    EXPECT_EQ(res.pairs.data, pairs);
    EXPECT_EQ(res.pairs[0].npoints, 0);
    EXPECT_EQ(res.pairs[0].points.size, 0);
    expect_clearance_along_x(res.pairs[0], 1.0, 1.25);
    auto three = surface_list({cube({0, 0, 0}, {1, 1, 1}), cube({1.25, 0, 0}, {2.25, 1, 1}),
                               cube({2.6, 0, 0}, {3.6, 1, 1})});
    m.GetInterference(0.5, &three, res);
    EXPECT_EQ(res.pairs.size, 3);
}

TEST_F(InterferenceResult, FreeLibraryEmptiesIt) {
    m.FreeLibrary(res);
    EXPECT_EQ(res.pairs.size, 0);
    EXPECT_EQ(res.pairs.data, nullptr);
    m.FreeLibrary(res);  // twice is harmless
    EXPECT_EQ(res.pairs.size, 0);
    InterferenceManager copy;
    copy = m;
    forTEST();
}

TEST_F(InterferenceResult, BadArgumentsThrowTwoAndLeaveItEmpty) {
    const double bad_cells[] = {0.0, -0.0, -0.5, kNaN, kInf, -kInf};
    for (double cell : bad_cells) {
        SCOPED_TRACE(cell);
        m.GetInterference(0.5, &overlap, res);
        ASSERT_EQ(res.pairs.size, 1);
        try {
            m.GetInterference(cell, &overlap, res);
            ADD_FAILURE() << "no throw";
        } catch (int code) {
            EXPECT_EQ(code, 2);
        }
        EXPECT_EQ(res.pairs.size, 0);
    }
    m.GetInterference(0.5, &overlap, res);
    try {
        m.GetInterference(0.5, nullptr, res);
        ADD_FAILURE() << "no throw";
    } catch (int code) {
        EXPECT_EQ(code, 2);
    }
    EXPECT_EQ(res.pairs.size, 0);
}

TEST(Interference, FacesThatCannotBeReadAreSkipped) {
    // Faces of 2 and 5 vertices and counts of 0 and -3 come first; the quad
    // after them (the +x face of the unit cube) is read past the 7 vertices
    // they use. A face with a NaN coordinate and one whose vertices run past
    // the array are skipped.
    SurfaceBuilder a;
    a.face({{9, 9, 9}, {9, 9, 9}});
    a.face({{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}});
    a.counts.push_back(0);
    a.counts.push_back(-3);
    a.face({{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}});
    a.face({{1, 0, 0}, {1, 1, kNaN}, {1, 1, 1}, {1, 0, 1}});
    a.face({{1, 0, 0}, {1, 1, 0}, {1, 1, 1}});  // a triangle ...
    a.xyz.resize(a.xyz.size() - 4);             // ... whose last vertex is cut short
    zqpost::Cbdsurf_info sa = a.build();
    for (int c = 0; c < 3; ++c) {
        sa.box_min[c] = 0;
        sa.box_max[c] = 1;
    }
    SurfaceBuilder b;
    b.face({{1.25, 0, 0}, {1.25, 0, 1}, {1.25, 1, 1}, {1.25, 1, 0}});  // -x
    auto list = surface_list({sa, b.build()});

    const auto faces = zq::interference::collect_faces(list.data, list.size);
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0].surface, 0);
    EXPECT_EQ(faces[0].v[1][1], 1.0);
    EXPECT_EQ(faces[1].surface, 1);

    const Cinterference_res res = check(0.5, list);
    ASSERT_EQ(res.pairs.size, 1);
    expect_clearance_along_x(res.pairs[0], 1.0, 1.25);

    // Counts or vertices that a caller left unallocated read as no faces.
    zqpost::Cbdsurf_info broken = sa;
    broken.vertices.clear();
    auto list2 = surface_list({broken, b.build()});
    EXPECT_EQ(zq::interference::collect_faces(list2.data, list2.size).size(), 1u);
    expect_no_clearance(check(0.5, list2).pairs[0], 0.5);
}

TEST(Interference, VerticesOutsideTheStatedBoxesStillCount) {
    auto list = surface_list({cube({5, 5, 5}, {6, 6, 6}), cube({6.25, 5, 5}, {7.25, 6, 6})});
    for (int64_t s = 0; s < 2; ++s)
        for (int c = 0; c < 3; ++c) list[s].box_min[c] = list[s].box_max[c] = 0.0;
    expect_clearance_along_x(check(0.5, list).pairs[0], 6.0, 6.25);
    list[1].box_min[0] = kNaN;  // a box that is not finite is left out of the grid
    expect_clearance_along_x(check(0.5, list).pairs[0], 6.0, 6.25);
}

TEST(Interference, QuadWithARepeatedFirstVertexActsAsItsTriangle) {
    // The triangle (0,0,0) (2,0,0) (0,2,0), normal +z, top of a body below,
    // given as three vertices or as a quad whose first vertex is repeated.
    // Against it, the small triangle (0.2,0.2) (0.2,0.5) (0.5,0.2), normal
    // -z, bottom of a body above, 0.1 above the plane (clearance 0.1 at its
    // first vertex) or 0.1 below it (its three vertices and its centroid
    // (0.3,0.3) are penetration points of depth 0.1). No point of the big
    // face lies over the small one (x + y <= 0.7 there).
    const Point a = {0, 0, 0}, b = {2, 0, 0}, c = {0, 2, 0};
    for (bool repeated : {false, true}) {
        for (double z : {0.1, -0.1}) {
            SCOPED_TRACE(testing::Message() << "repeated " << repeated << " z " << z);
            SurfaceBuilder big, small;
            if (repeated)
                big.face({a, a, b, c});
            else
                big.face({a, b, c});
            small.face({{0.2, 0.2, z}, {0.2, 0.5, z}, {0.5, 0.2, z}});
            zqpost::Cbdsurf_info below = big.build(), above = small.build();
            below.box_min[2] = -1.0;
            above.box_max[2] = 1.0;
            auto list = surface_list({below, above});
            const Cinterference_res res = check(0.5, list);
            ASSERT_EQ(res.pairs.size, 1);
            const auto& p = res.pairs[0];
            if (z > 0) {
                EXPECT_EQ(p.npoints, 0);
                EXPECT_NEAR(p.clearance, 0.1, 1e-15);
                const double vertex[3] = {0.2, 0.2, 0.1}, foot[3] = {0.2, 0.2, 0.0};
                for (int k = 0; k < 3; ++k) {
                    EXPECT_NEAR(p.vertex[k], vertex[k], 1e-15);
                    EXPECT_NEAR(p.foot[k], foot[k], 1e-15);
                }
                continue;
            }
            expect_no_clearance(p, 0.5);
            const double xy[4][2] = {{0.2, 0.2}, {0.2, 0.5}, {0.5, 0.2}, {0.3, 0.3}};
            ASSERT_EQ(p.npoints, 4);
            for (int k = 0; k < 4; ++k) {
                SCOPED_TRACE(k);
                EXPECT_NEAR(p.points[k].distance, -0.1, 1e-15);
                for (int i = 0; i < 2; ++i) {
                    EXPECT_NEAR(p.points[k].vertex[i], xy[k][i], 1e-15);
                    EXPECT_NEAR(p.points[k].foot[i], xy[k][i], 1e-15);
                }
                EXPECT_NEAR(p.points[k].vertex[2], -0.1, 1e-15);
                EXPECT_NEAR(p.points[k].foot[2], 0.0, 1e-15);
            }
        }
    }
}

TEST(Interference, GridBeyondThirtyTwoBitKeys) {
    // Two small triangles 0.0005 apart in a 10-unit box with cell 0.002:
    // 5500 cells per axis, keys up to 1.7e11.
    SurfaceBuilder a, b;
    const double z0 = 9.9, z1 = 9.9005;
    a.face({{9.9, 9.9, z0}, {9.91, 9.9, z0}, {9.9, 9.91, z0}});  // +z
    b.face({{9.9, 9.9, z1}, {9.9, 9.91, z1}, {9.91, 9.9, z1}});  // -z
    zqpost::Cbdsurf_info sa = a.build(), sb = b.build();
    for (int c = 0; c < 3; ++c) {
        sa.box_min[c] = sb.box_min[c] = 0.0;
        sa.box_max[c] = sb.box_max[c] = 10.0;
    }
    auto list = surface_list({sa, sb});
    CheckStats st;
    const auto pairs = zq::interference::run_check(0.002, list.data, list.size, &st);
    EXPECT_EQ(st.cells[0], 5500);
    EXPECT_EQ(st.cells[1], 5500);
    EXPECT_EQ(st.cells[2], 5500);
    EXPECT_EQ(st.pairs_tested, 1);
    EXPECT_NEAR(pairs[0].clearance, z1 - z0, 1e-12);
    EXPECT_NEAR(check(0.002, list).pairs[0].clearance, z1 - z0, 1e-12);
}

TEST(Interference, TinyCellOnAWideSceneIsCoarsenedNotMissed) {
    // Two plates 1000 wide, 1e-10 apart, cell 1e-9: the requested grid would
    // have 1e12 cells per axis. The grid is coarsened within its caps and the
    // facing faces are still compared.
    auto list = surface_list({plate(0, 0, 1000, 0.0, 4, true), plate(0, 0, 1000, 1e-10, 4, false)});
    CheckStats st;
    const auto pairs = zq::interference::run_check(1e-9, list.data, list.size, &st);
    for (int c = 0; c < 3; ++c) EXPECT_LE(st.cells[c], zq::interference::kMaxCellsPerAxis);
    EXPECT_LE(st.entries, zq::interference::kMinEntryCap);
    EXPECT_NEAR(pairs[0].clearance, 1e-10, 1e-22);
    // Each quad is compared with the quad facing it and with that quad's
    // neighbours, whose boxes touch: 4 corners x 4 + 8 edges x 6 + 4 inner x 9.
    EXPECT_EQ(st.pairs_tested, 4 * 4 + 8 * 6 + 4 * 9);
}

TEST(Interference, CoarseCellsCompareOnlyFacesWithinReach) {
    // Two plates of 8 x 8 unit quads 0.001 apart; a third, empty surface
    // stretches the grid to 1e7 per axis, so the capped cells (about 9.5
    // wide) hold whole plates. Still only the quads within the cell size
    // of each other are compared: each quad with the one facing it and that
    // one's neighbours, 4 corners x 4 + 24 edges x 6 + 36 inner x 9.
    zqpost::Cbdsurf_info wide;
    for (int c = 0; c < 3; ++c) wide.box_max[c] = 1e7;
    auto list = surface_list({plate(0, 0, 8, 0.0, 8, true), plate(0, 0, 8, 0.001, 8, false), wide});
    CheckStats st;
    const auto pairs = zq::interference::run_check(0.01, list.data, list.size, &st);
    EXPECT_GT(st.cell_edge[0], 8.0);
    EXPECT_EQ(st.pairs_tested, 4 * 4 + 24 * 6 + 36 * 9);
    EXPECT_NEAR(pairs[0].clearance, 0.001, 1e-12);
}

TEST(Interference, GridFindsTheClearanceOfTheAllPairsCheck) {
    // Ball in a slightly offset socket (inward normals), smooth gap between
    // 0.028 and 0.072 (less on the facets): every cell above the smallest gap
    // must find the clearance of comparing every face with every other.
    auto list = surface_list({sphere({0, 0, 0}, 1.0, 12, 24, false),
                              sphere({0.02, 0.01, 0}, 1.05, 12, 24, true)});
    for (double cell : {0.04, 0.08, 0.16, 0.5}) {
        SCOPED_TRACE(cell);
        const auto brute = brute_force_check(cell, list, nullptr);
        CheckStats st;
        const auto grid = zq::interference::run_check(cell, list.data, list.size, &st);
        EXPECT_EQ(grid[0].clearance, brute[0].clearance);
        EXPECT_LT(grid[0].clearance, cell);
        EXPECT_NEAR(std::hypot(grid[0].vertex[0] - grid[0].foot[0], grid[0].vertex[1] - grid[0].foot[1],
                               grid[0].vertex[2] - grid[0].foot[2]),
                    grid[0].clearance, 1e-12);
        EXPECT_GT(st.pairs_tested, 0);
    }
}

}  // namespace
