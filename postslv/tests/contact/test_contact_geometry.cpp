// Geometry of the contact mapping: vertex-to-face lists, face frames, vertex
// normals, parent matching, the search radius and the uniform grid.
#include "contact/contact_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "pslv_fixture.h"

namespace {

using namespace zq::contact;
using contact_test::thrown_code;

Cface face_of(std::initializer_list<int32_t> nodes, int32_t parent = -1) {
    Cface f;
    f.nnode = static_cast<int32_t>(nodes.size());
    f.parent = parent;
    int k = 0;
    for (int32_t n : nodes) {
        f.node[k] = n;
        f.node_id[k] = 100 + n;
        ++k;
    }
    return f;
}

zq::vector<Cface> faces_of(std::initializer_list<Cface> list) {
    zq::vector<Cface> v(static_cast<int64_t>(list.size()));
    int64_t k = 0;
    for (const Cface& f : list) v[k++] = f;
    return v;
}

std::vector<int32_t> list_of(const VertexFaces& vf, int64_t k) {
    const auto s = vf[k];
    return {s.begin(), s.end()};
}

TEST(VertexFaces, AscendingListsWithoutRepeats) {
    // Face 1 names vertex 2 twice; vertex 3 is in no face; -1 places are skipped.
    const auto faces = faces_of({face_of({0, 2, 4}), face_of({2, 2, 0}), face_of({4, 5, 0, 1})});
    VertexFaces vf;
    build_vertex_faces(faces, vf);
    ASSERT_EQ(vf.size(), 6);
    EXPECT_EQ(list_of(vf, 0), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(list_of(vf, 1), (std::vector<int32_t>{2}));
    EXPECT_EQ(list_of(vf, 2), (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(list_of(vf, 3).empty());
    EXPECT_EQ(list_of(vf, 4), (std::vector<int32_t>{0, 2}));

    build_vertex_faces(zq::vector<Cface>(), vf);
    EXPECT_EQ(vf.size(), 0);
}

TEST(FaceFrame, UnitFrameFromTheCorners) {
    struct Case {
        double p[4][3];
        int nnode;
        double t1[3], normal[3], t2[3];
    };
    const double r3 = 1.0 / std::sqrt(3.0), r2 = 1.0 / std::sqrt(2.0), r6 = 1.0 / std::sqrt(6.0);
    const Case cases[] = {
        // In z = 0: normal +z, t2 = e x n = -y, t1 = n x t2 = +x.
        {{{0, 0, 0}, {2, 0, 0}, {0, 1, 0}}, 3, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        // In x + y + z = 1, first edge along (-1, 1, 0).
        {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
         3,
         {-r2, r2, 0},
         {r3, r3, r3},
         {r6, r6, -2 * r6}},
        // A square quadrilateral in the plane y = 0, corners turning about -y.
        {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, 4, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        Cface f;
        f.nnode = c.nnode;
        face_frame(c.p, f);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(f.t1[a], c.t1[a], 1e-15);
            EXPECT_NEAR(f.normal[a], c.normal[a], 1e-15);
            EXPECT_NEAR(f.t2[a], c.t2[a], 1e-15);
        }
    }
}

TEST(VertexNormals, NegativeOrientFlipsAndScalesTheFaceNormal) {
    auto faces = faces_of({face_of({0, 1, 2}), face_of({1, 3, 2})});
    faces[0].normal[2] = 1.0;  // +z, orient 1
    faces[0].orient = 1.0;
    faces[1].normal[0] = 1.0;  // +x, orient -2: adds (-2, 0, 0)
    faces[1].orient = -2.0;
    VertexFaces vf;
    build_vertex_faces(faces, vf);
    zq::vector<Ccvertex> v(5);
    vertex_normals(faces, vf, v);
    const double s5 = std::sqrt(5.0);
    const double expected[5][3] = {{0, 0, 1}, {-2 / s5, 0, 1 / s5}, {-2 / s5, 0, 1 / s5},
                                   {-1, 0, 0}, {0, 0, 0}};  // vertex 4 is in no face
    for (int k = 0; k < 5; ++k)
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(v[k].normal[a], expected[k][a], 1e-15) << k;
}

// The 6-vertex parent over corners A 0, B 1, C 2 with mid-edge vertices
// AB 3, BC 4, CA 5, split into four children.
Csurface_p split_parent() {
    Csurface_p s;
    s.cfaces = faces_of({face_of({0, 3, 5}, 0), face_of({3, 1, 4}, 0), face_of({5, 4, 2}, 0),
                         face_of({3, 4, 5}, 0)});
    s.parents = faces_of({face_of({0, 1, 2, 3, 4, 5})});
    s.cvertices.resize(6);
    s.ncface = 4;
    s.nparent = 1;
    s.ncvertex = 6;
    return s;
}

TEST(MatchParents, MidEdgeVerticesGetTheEndsOfTheirEdge) {
    Csurface_p s = split_parent();
    match_parents(s);
    const int slot[4] = {0, 1, 2, -1};  // the middle child shares no corner
    for (int f = 0; f < 4; ++f) EXPECT_EQ(s.cfaces[f].slot, slot[f]);
    const int ends[6][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {0, 1}, {1, 2}, {0, 2}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(s.cvertices[k].parent1, ends[k][0]) << k;
        EXPECT_EQ(s.cvertices[k].parent2, ends[k][1]) << k;
    }

    // An 8-vertex parent (corners 0..3, mid-edge 4 on 0-1, 5 on 1-2, 6 on
    // 2-3, 7 on 3-0): four corner children and two middle triangles.
    Csurface_p q;
    q.cfaces = faces_of({face_of({0, 4, 7}, 0), face_of({4, 1, 5}, 0), face_of({5, 2, 6}, 0),
                         face_of({7, 6, 3}, 0), face_of({4, 5, 6}, 0), face_of({4, 6, 7}, 0)});
    q.parents = faces_of({face_of({0, 1, 2, 3, 4, 5, 6, 7})});
    q.cvertices.resize(8);
    match_parents(q);
    const int qslot[6] = {0, 1, 1, 2, -1, -1};
    for (int f = 0; f < 6; ++f) EXPECT_EQ(q.cfaces[f].slot, qslot[f]);
    const int qends[4][2] = {{0, 1}, {1, 2}, {2, 3}, {0, 3}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(q.cvertices[4 + k].parent1, qends[k][0]) << 4 + k;
        EXPECT_EQ(q.cvertices[4 + k].parent2, qends[k][1]) << 4 + k;
    }
}

TEST(MatchParents, Failures) {
    // A child that is not a triangle.
    Csurface_p s = split_parent();
    s.cfaces[3] = face_of({3, 4, 5, 0}, 0);
    EXPECT_EQ(thrown_code([&] { match_parents(s); }), 1);

    // A mid-edge vertex with one recorded end, and with three.
    Csurface_p one = split_parent();
    one.cfaces = faces_of({face_of({0, 3, 5}, 0)});
    EXPECT_EQ(thrown_code([&] { match_parents(one); }), 1);
    Csurface_p three = split_parent();
    three.cfaces[1] = face_of({3, 1, 4}, 0);
    three.cfaces[2] = face_of({3, 2, 4}, 0);  // AB also ends at C
    EXPECT_EQ(thrown_code([&] { match_parents(three); }), 1);

    // Without parent faces nothing changes.
    Csurface_p none = split_parent();
    none.parents.clear();
    EXPECT_EQ(thrown_code([&] { match_parents(none); }), -1);
    for (const Cface& f : none.cfaces) EXPECT_EQ(f.slot, -1);
}

TEST(SearchRadius, MeanLengthOfTheDistinctEdges) {
    Csurface_p s;
    s.cvertices.resize(5);
    const double xy[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0.25}};
    for (int k = 0; k < 5; ++k) {
        s.cvertices[k].x = xy[k][0];
        s.cvertices[k].y = xy[k][1];
    }
    EXPECT_EQ(search_radius(s), 0.0);  // no edge: no 0/0

    s.cfaces = faces_of({face_of({0, 1, 4}), face_of({1, 2, 4}), face_of({2, 3, 4}), face_of({3, 0, 4})});
    EXPECT_NEAR(search_radius(s), (4 + 2 * std::sqrt(0.3125) + 2 * std::sqrt(0.8125)) / 8, 1e-15);

    // A quadrilateral and a triangle sharing the edge (1, 2): 4 + 2 edges.
    s.cfaces = faces_of({face_of({0, 1, 2, 3}), face_of({2, 1, 4})});
    EXPECT_NEAR(search_radius(s), (4 + std::sqrt(0.3125) + std::sqrt(0.8125)) / 6, 1e-15);
}

TEST(Grid, CellsPerAxisFromTheFaceCount) {
    const std::pair<int64_t, int> cases[] = {{0, 1},   {7, 1},   {8, 2},       {63, 2},
                                             {64, 3},  {511, 3}, {512, 4},     {4095, 4},
                                             {4096, 5}, {2097151, 7}, {2097152, 8}};
    for (const auto& [nface, ncell] : cases) EXPECT_EQ(grid_cells_per_axis(nface), ncell) << nface;
}

// n faces: n - 1 small triangles near the origin and one at the far corner.
struct CornerMesh {
    std::vector<double> xyz;
    zq::vector<Cface> faces;
    explicit CornerMesh(int n) : faces(n) {
        for (int f = 0; f < n; ++f) {
            const double base = f + 1 == n ? 0.9 : 0.01 * f;
            const double corner[3][3] = {
                {base, base, base}, {base + 0.1, base, base}, {base, base + 0.1, base + 0.1}};
            for (const auto& c : corner) xyz.insert(xyz.end(), c, c + 3);
            faces[f] = face_of({3 * f, 3 * f + 1, 3 * f + 2});
        }
    }
};

TEST(Grid, CubeOverTheFacesAndTheirCells) {
    CornerMesh mesh(8);
    Cgrid grid;
    build_grid(mesh.xyz.data(), mesh.faces, grid);
    ASSERT_EQ(grid.ncell, 2);
    for (int a = 0; a < 3; ++a) {
        EXPECT_DOUBLE_EQ(grid.box_min[a], 0.5 - 0.5001);
        EXPECT_DOUBLE_EQ(grid.box_max[a], 0.5 + 0.5001);
    }
    // Cell (0,0,0) holds the small faces; the far face reaches the upper
    // boundary and sits in the last cell of every axis.
    EXPECT_EQ(std::vector<int32_t>(grid.cell(0).begin(), grid.cell(0).end()),
              (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(std::vector<int32_t>(grid.cell(7).begin(), grid.cell(7).end()),
              (std::vector<int32_t>{7}));
    for (int key = 1; key < 7; ++key) EXPECT_TRUE(grid.cell(key).empty()) << key;

    // A flat group still gets a cube: side = largest extent + 0.0002.
    std::vector<double> flat = {0, 0, 0, 3, 0, 0, 3, 1, 0};
    const auto one = faces_of({face_of({0, 1, 2})});
    build_grid(flat.data(), one, grid);
    EXPECT_EQ(grid.ncell, 1);
    EXPECT_DOUBLE_EQ(grid.box_max[2] - grid.box_min[2], 3.0002);
    EXPECT_DOUBLE_EQ(grid.box_max[1] - grid.box_min[1], 3.0002);
    EXPECT_DOUBLE_EQ(grid.box_min[1], 0.5 - 1.5001);
}

TEST(Grid, CellRangeAndClamping) {
    CornerMesh mesh(64);  // 3 cells per axis over about -0.0001 .. 1.0001
    Cgrid grid;
    build_grid(mesh.xyz.data(), mesh.faces, grid);
    ASSERT_EQ(grid.ncell, 3);
    CellRange r;
    const double lo[3] = {0.1, 0.5, 0.9}, hi[3] = {0.2, 0.6, 1.0};
    cell_range(grid, lo, hi, r);
    EXPECT_EQ(std::vector<int32_t>(r.lo, r.lo + 3), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(std::vector<int32_t>(r.hi, r.hi + 3), (std::vector<int32_t>{0, 1, 2}));

    // A corner outside on y: x is kept, y and z stay -1; not-a-number likewise.
    const double out[3] = {0.5, 2.0, 0.5};
    cell_range(grid, out, out, r);
    EXPECT_EQ(std::vector<int32_t>(r.lo, r.lo + 3), (std::vector<int32_t>{1, -1, -1}));
    EXPECT_FALSE(r.valid());
    const double nan[3] = {NAN, 0.5, 0.5};
    cell_range(grid, nan, nan, r);
    EXPECT_EQ(r.lo[0], -1);

    // A box beyond the cube is clamped onto its boundary cells.
    double blo[3], bhi[3];
    const double far[3] = {5.0, -5.0, 0.5};
    clamped_box(grid, far, 1.0, blo, bhi);
    cell_range(grid, blo, bhi, r);
    EXPECT_EQ(std::vector<int32_t>(r.lo, r.lo + 3), (std::vector<int32_t>{2, 0, 0}));
    EXPECT_EQ(std::vector<int32_t>(r.hi, r.hi + 3), (std::vector<int32_t>{2, 0, 2}));

    // Every face is listed in exactly the cells its grown box overlaps.
    const double cell = (grid.box_max[0] - grid.box_min[0]) / 3;
    for (int32_t key = 0; key < 27; ++key) {
        const int ix = key % 3, iy = key / 3 % 3, iz = key / 9;
        const int idx[3] = {ix, iy, iz};
        std::set<int32_t> expected;
        for (int64_t f = 0; f < mesh.faces.size; ++f) {
            bool overlaps = true;
            for (int a = 0; a < 3; ++a) {
                double mn = 1e9, mx = -1e9;
                for (int k = 0; k < 3; ++k) {
                    mn = std::min(mn, mesh.xyz[3 * mesh.faces[f].node[k] + a]);
                    mx = std::max(mx, mesh.xyz[3 * mesh.faces[f].node[k] + a]);
                }
                const double c0 = grid.box_min[a] + idx[a] * cell, c1 = c0 + cell;
                overlaps = overlaps && mx + 1e-05 >= c0 && mn - 1e-05 <= c1;
            }
            if (overlaps) expected.insert(static_cast<int32_t>(f));
        }
        const auto got = grid.cell(key);
        EXPECT_EQ(std::set<int32_t>(got.begin(), got.end()), expected) << key;
    }
}

}  // namespace
