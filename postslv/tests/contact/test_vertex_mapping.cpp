// Mapping of contact vertices onto display triangles: face coordinates, the
// choice of a face (angle, tolerance, fallback, the 80 degree limit), and the
// parallel loop against a single-threaded run.
#include "contact/vertex_mapping.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pslv_fixture.h"
#include "contact_wave.h"
#include "zqpostslv/zq_constants.h"

namespace {

using namespace zq::contact;

// A display mesh: coordinates and triangles, with face frames and its grid.
struct Display {
    std::vector<double> xyz;
    zq::vector<Cface> faces;
    Cgrid grid;

    Display(std::vector<double> x, const std::vector<int>& tri)
        : xyz(std::move(x)), faces(static_cast<int64_t>(tri.size() / 3)) {
        for (int64_t f = 0; f < faces.size; ++f) {
            faces[f].nnode = 3;
            double p[3][3];
            for (int k = 0; k < 3; ++k) {
                faces[f].node[k] = tri[3 * f + k];
                for (int a = 0; a < 3; ++a) p[k][a] = xyz[3 * tri[3 * f + k] + a];
            }
            face_frame(p, faces[f]);
        }
        build_grid(xyz.data(), faces, grid);
    }
    int64_t nnode() const { return static_cast<int64_t>(xyz.size() / 3); }

    // Maps a vertex at p with unit normal n; returns the failure count.
    int map(const double p[3], const double n[3], double r, bool plot_mode, Cmapping_info& out) {
        Ccvertex v;
        v.x = p[0];
        v.y = p[1];
        v.z = p[2];
        for (int a = 0; a < 3; ++a) v.normal[a] = n[a];
        MapTarget target;
        make_target(xyz.data(), faces, grid, target);
        return map_vertex(v, target, r, plot_mode, out, nullptr);
    }
};

TEST(TriLocal, FaceCoordinatesOfTheProjectedPoint) {
    const double p0[3] = {1, 2, 3}, p1[3] = {4, 2, 5}, p2[3] = {0, 5, 4};
    double e1[3], e2[3], n[3];
    for (int a = 0; a < 3; ++a) {
        e1[a] = p1[a] - p0[a];
        e2[a] = p2[a] - p0[a];
    }
    n[0] = e1[1] * e2[2] - e1[2] * e2[1];
    n[1] = e1[2] * e2[0] - e1[0] * e2[2];
    n[2] = e1[0] * e2[1] - e1[1] * e2[0];
    const double cases[][3] = {{0.3, 0.2, 0.0}, {1.0, 0.0, 0.5}, {-0.2, 1.3, -2.0}, {0, 0, 0}};
    for (const auto& c : cases) {
        double q[3];
        for (int a = 0; a < 3; ++a) q[a] = p0[a] + c[0] * e1[a] + c[1] * e2[a] + c[2] * n[a];
        double u, v;
        tri_local(p0, p1, p2, q, u, v);
        EXPECT_NEAR(u, c[0], 1e-13);
        EXPECT_NEAR(v, c[1], 1e-13);
    }
}

// A tent: apex 0 at (0, 0, 0.2) over the ring 1 (1,0,0), 2 (0,1,0), 3 (-1,0,0),
// 4 (0,-1,0); face k = (0, k+1, k+2) leans outwards: normals (+-0.2, +-0.2, 1).
Display tent() {
    return Display({0, 0, 0.2, 1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0},
                   {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1});
}

TEST(MapVertex, OnANodeTheFaceOfSmallestAngleWins) {
    Display d = tent();
    const double apex[3] = {0, 0, 0.2};
    Cmapping_info m;
    double n[3] = {-0.15, -0.2, 1.0};  // nearest to face 2's normal
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& c : n) c /= len;
    ASSERT_EQ(d.map(apex, n, 0.5, false, m), 0);
    EXPECT_EQ(m.id_cface_geo, 2);
    EXPECT_NEAR(m.u, 0.0, 1e-15);
    EXPECT_NEAR(m.v, 0.0, 1e-15);

    // Straight up, all four faces make the same angle: the lowest index wins.
    const double up[3] = {0, 0, 1};
    ASSERT_EQ(d.map(apex, up, 0.5, false, m), 0);
    EXPECT_EQ(m.id_cface_geo, 0);
}

// Two parallel triangles: T0 in z = 0 and T1 in z = 0.5, over (0,0) (1,0) (0,1).
Display stack() {
    return Display({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0.5, 1, 0, 0.5, 0, 1, 0.5}, {0, 1, 2, 3, 4, 5});
}

TEST(MapVertex, OffThePlanesFallsBackToTheLargestSignedDistance) {
    Display d = stack();
    const double up[3] = {0, 0, 1};
    struct Case {
        double z;
        int face;
    };
    // r = 1: a face is acceptable only within 0.1 of its plane.
    const Case cases[] = {{0.05, 0}, {0.45, 1}, {1.2, 0}, {-0.5, 0}, {3.0, 0}, {0.25, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        const double p[3] = {0.2, 0.3, c.z};
        Cmapping_info m;
        ASSERT_EQ(d.map(p, up, 1.0, false, m), 0);
        EXPECT_EQ(m.id_cface_geo, c.face);
        EXPECT_NEAR(m.u, 0.2, 1e-15);
        EXPECT_NEAR(m.v, 0.3, 1e-15);
    }
    // In plot mode a vertex without an acceptable face stays unmapped.
    const double far[3] = {0.2, 0.3, 1.2};
    Cmapping_info m;
    EXPECT_EQ(d.map(far, up, 1.0, true, m), 0);
    EXPECT_EQ(m.id_cface_geo, -1);
}

TEST(MapVertex, FacesTurnedMoreThan80DegreesAreNoCandidates) {
    Display d = stack();
    const double p[3] = {0.2, 0.3, 0.0};
    for (const double degrees : {79.0, 81.0, 180.0}) {
        SCOPED_TRACE(degrees);
        const double a = degrees * zq::DTOR;
        const double n[3] = {std::sin(a), 0.0, std::cos(a)};
        const bool candidate = degrees < 80.0;
        Cmapping_info m;
        EXPECT_EQ(d.map(p, n, 1.0, false, m), candidate ? 0 : 1);
        EXPECT_EQ(m.id_cface_geo, candidate ? 0 : -1);
        Cmapping_info plot;
        EXPECT_EQ(d.map(p, n, 1.0, true, plot), 0);
        EXPECT_EQ(plot.id_cface_geo, candidate ? 0 : -1);
    }
    // A vertex whose coordinates are not numbers finds no face.
    const double nan[3] = {NAN, 0.3, 0.0}, up[3] = {0, 0, 1};
    Cmapping_info m;
    EXPECT_EQ(d.map(nan, up, 1.0, false, m), 1);
}

TEST(MapVertices, SameMappingOnAnyThreadCount) {
    zqtest::ContactWave one(30, 23, 0.0, 1.0, 1e-4), many(30, 23, 0.0, 1.0, 1e-4);
    prepare_surface(one.surface, 0, one.xyz.data(), one.faces, false, 1);
    prepare_surface(many.surface, 0, many.xyz.data(), many.faces, false, 7);
    ASSERT_EQ(one.surface.mapping.size, 24 * 24);
    for (int64_t k = 0; k < one.surface.mapping.size; ++k) {
        const Cmapping_info& a = one.surface.mapping[k];
        const Cmapping_info& b = many.surface.mapping[k];
        ASSERT_EQ(a.id_cface_geo, b.id_cface_geo) << k;
        ASSERT_EQ(a.u, b.u) << k;
        ASSERT_EQ(a.v, b.v) << k;
        // The mapped point lies under the vertex (within the lift and the
        // mesh's chord error).
        const Cface& f = one.faces[a.id_cface_geo];
        double m[3];
        for (int c = 0; c < 3; ++c)
            m[c] = (1 - a.u - a.v) * one.xyz[3 * f.node[0] + c] + a.u * one.xyz[3 * f.node[1] + c] +
                   a.v * one.xyz[3 * f.node[2] + c];
        const Ccvertex& v = one.surface.cvertices[k];
        EXPECT_NEAR(m[0], v.x, 1e-3);
        EXPECT_NEAR(m[1], v.y, 1e-3);
        EXPECT_NEAR(m[2], v.z, 2e-3);
    }
    EXPECT_EQ(one.surface.mapped_group, 0);
    for (const Cface& f : one.surface.cfaces) EXPECT_TRUE(f.assigned);
}

}  // namespace
