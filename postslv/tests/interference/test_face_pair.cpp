// Narrow phase of the interference check: face geometry, the inside test and
// one face pair.
#include "interference/face_pair.h"
#include "zqpostslv/zq_constants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using namespace zq::interference;

Face make_face(std::initializer_list<std::array<double, 3>> v) {
    Face f{};
    f.nvert = static_cast<int32_t>(v.size());
    int k = 0;
    for (const auto& p : v) {
        for (int c = 0; c < 3; ++c) f.v[k][c] = p[c];
        ++k;
    }
    face_geometry(f);
    return f;
}

TEST(InterferenceFace, GeometryOfATiltedQuad) {
    // Square of side 2 in the plane x + z = 2 (normal (1, 0, 1)/sqrt 2),
    // vertices counter-clockwise seen from the normal.
    const double s = std::sqrt(2.0);
    const Face f = make_face({{0, 0, 2}, {2 / s, 0, 2 - 2 / s}, {2 / s, 2, 2 - 2 / s}, {0, 2, 2}});
    EXPECT_NEAR(f.centroid[0], 1 / s, 1e-15);
    EXPECT_NEAR(f.centroid[1], 1.0, 1e-15);
    EXPECT_NEAR(f.centroid[2], 2 - 1 / s, 1e-15);
    const double e[3] = {1 / s, 0, -1 / s}, t[3] = {0, 1, 0}, n[3] = {1 / s, 0, 1 / s};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(f.frame[c], e[c], 1e-15) << c;
        EXPECT_NEAR(f.frame[3 + c], t[c], 1e-15) << c;
        EXPECT_NEAR(f.frame[6 + c], n[c], 1e-15) << c;
    }
    // Local corners of a square of side 2 about its centre.
    const double local[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(f.local[k][0], local[k][0], 1e-15) << k;
        EXPECT_NEAR(f.local[k][1], local[k][1], 1e-15) << k;
    }
    EXPECT_NEAR(f.box_max[0], 2 / s, 1e-15);
    EXPECT_EQ(f.box_min[2], 2 - 2 / s);
}

TEST(InterferenceFace, DegenerateFaceHasNoNormal) {
    const Face f = make_face({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}});
    EXPECT_EQ(f.frame[6], 0.0);
    EXPECT_EQ(f.frame[7], 0.0);
    EXPECT_EQ(f.frame[8], 0.0);
}

TEST(InterferenceFace, InsideTest) {
    // Unit square, local corners (+-0.5, +-0.5).
    const Face sq = make_face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    const Face tri = make_face({{0, 0, 0}, {3, 0, 0}, {0, 3, 0}});  // centroid (1, 1)
    struct Case {
        const Face* face;
        double x, y;
        bool inside;
        const char* what;
    } cases[] = {
        {&sq, 0.0, 0.0, true, "centre"},
        {&sq, 0.2, -0.3, true, "inside"},
        {&sq, 0.5, 0.1, true, "on an edge"},
        {&sq, 0.5001, 0.1, true, "outside by 1e-4: within the 0.1 degree tolerance"},
        {&sq, 0.51, 0.1, false, "outside by 0.01"},
        {&sq, 2.0, 2.0, false, "far outside"},
        {&sq, -0.5, -0.5, true, "on vertex 0"},
        {&sq, 0.5, -0.5, true, "on vertex 1"},
        {&sq, 0.5, 0.5, true, "on vertex 2"},
        {&sq, -0.5, 0.5, true, "on vertex 3"},
        {&tri, 0.0, 0.0, true, "triangle centroid"},
        {&tri, 0.5, 0.5, true, "on the hypotenuse"},
        {&tri, 0.6, 0.6, false, "past the hypotenuse"},
        {&tri, 2.0, -1.0, true, "triangle vertex 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(inside_face(*c.face, c.x, c.y), c.inside);
    }
}

// The angle sum over every edge, with no shortcut.
bool inside_by_every_angle(const Face& g, double x, double y) {
    double sum = 0.0;
    for (int k = 0; k < g.nvert; ++k) {
        const double* p = g.local[k];
        const double* q = g.local[(k + 1) % g.nvert];
        const double ax = p[0] - x, ay = p[1] - y, bx = q[0] - x, by = q[1] - y;
        const double aa = ax * ax + ay * ay, bb = bx * bx + by * by;
        if (aa == 0.0 || bb == 0.0) return true;
        const double c = (ax * bx + ay * by) / (std::sqrt(aa) * std::sqrt(bb));
        sum += std::acos(std::clamp(c, -1.0, 1.0)) * zq::RTOD;
    }
    return sum >= 359.9 && sum <= 360.1;
}

TEST(InterferenceFace, ShortcutsDecideAsTheAngleSumWould) {
    // Random triangles and quads (convex, dart-shaped, crossed, warped) and
    // points from inside to several sizes away, half of them close to an
    // edge line, where the tolerance and the shortcuts' bounds lie.
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> coord(-1.0, 1.0), spread(-4.0, 4.0);
    int64_t inside = 0, far = 0, convex = 0;
    for (int f = 0; f < 5000; ++f) {
        const int m = 3 + f % 2;
        Face g{};
        g.nvert = m;
        for (int k = 0; k < m; ++k) {
            g.v[k][0] = coord(rng);
            g.v[k][1] = coord(rng);
            g.v[k][2] = 0.2 * coord(rng);
        }
        face_geometry(g);
        convex += g.convex;
        for (int t = 0; t < 200; ++t) {
            double x = spread(rng) * g.local_size, y = spread(rng) * g.local_size;
            if (t % 2 == 0) {  // on an edge line, off by 1e-2 to 1e-6 of the face
                const int k = t / 2 % m;
                const double* a = g.local[k];
                const double* b = g.local[(k + 1) % m];
                const double s = spread(rng) / 3.0;
                const double off = std::pow(10.0, -2 - (t / 8) % 5) * g.local_size;
                x = a[0] + s * (b[0] - a[0]) + off * coord(rng);
                y = a[1] + s * (b[1] - a[1]) + off * coord(rng);
            }
            const bool expected = inside_by_every_angle(g, x, y);
            ASSERT_EQ(inside_face(g, x, y), expected) << "face " << f << " point " << x << " " << y;
            inside += expected;
            far += x < g.local_min[0] - g.local_size || x > g.local_max[0] + g.local_size;
        }
    }
    EXPECT_GT(convex, 2000);
    EXPECT_GT(inside, 50000);
    EXPECT_GT(far, 50000);
}

TEST(InterferenceFace, PointOnAnEdgeWhoseCosineRoundsBelowMinusOne) {
    // The two vectors from the point to the edge's ends give a cosine of
    // -1.0000000000000002 in double; unclamped, acos is NaN and the point
    // would be outside.
    const double p[2] = {4.0618019939694108, -1.3214095543778299};
    const double q[2] = {7.9912820420593746, 3.3873074153302145};
    const double x = 5.1781201446741463, y = 0.016280459437491235;
    const double ax = p[0] - x, ay = p[1] - y, bx = q[0] - x, by = q[1] - y;
    const double c = (ax * bx + ay * by) / (std::sqrt(ax * ax + ay * ay) * std::sqrt(bx * bx + by * by));
    ASSERT_LT(c, -1.0);
    Face g{};
    g.nvert = 3;
    const double local[3][2] = {{p[0], p[1]}, {q[0], q[1]}, {0.0, 20.0}};
    for (int k = 0; k < 3; ++k) {
        g.local[k][0] = local[k][0];
        g.local[k][1] = local[k][1];
    }
    g.local_min[0] = 0.0;
    g.local_min[1] = p[1];
    g.local_max[0] = q[0];
    g.local_max[1] = 20.0;
    g.local_size = 20.0 - p[1];
    EXPECT_TRUE(inside_face(g, x, y));
}

TEST(InterferenceFace, PairNeedsOpposedNormals) {
    const Face down = make_face({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});   // -z
    const Face up = make_face({{0, 0, 0.1}, {1, 0, 0.1}, {1, 1, 0.1}, {0, 1, 0.1}});  // +z
    const Face up_low = make_face({{0, 0, -0.1}, {1, 0, -0.1}, {1, 1, -0.1}, {0, 1, -0.1}});
    const Face side = make_face({{0, 0, 0.1}, {0, 1, 0.1}, {0, 1, 1.1}, {0, 0, 1.1}});  // +x
    PairState pair{};
    pair.clearance = 0.5;
    LastPoint last;
    EXPECT_FALSE(test_face_pair(up, up, pair, last));    // d = 1
    EXPECT_FALSE(test_face_pair(up, side, pair, last));  // d = 0
    EXPECT_EQ(pair.clearance, 0.5);
    // Below a face whose normal points down: the point lies on the normal's
    // side, distance +0.1.
    EXPECT_TRUE(test_face_pair(up_low, down, pair, last));
    EXPECT_NEAR(pair.clearance, 0.1, 1e-15);
    // The first point found: vertex 0 of the first face, its foot straight above.
    EXPECT_EQ(pair.vertex[2], -0.1);
    EXPECT_EQ(pair.foot[0], pair.vertex[0]);
    EXPECT_EQ(pair.foot[1], pair.vertex[1]);
    EXPECT_NEAR(pair.foot[2], 0.0, 1e-15);
    EXPECT_TRUE(pair.points.empty());
}

}  // namespace
