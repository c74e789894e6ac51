// Surface meshes and the all-pairs reference check of the interference tests
// and benchmark.
#include "surface_meshes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "interference/interference_grid.h"

namespace zqtest {

// Stores the corners flat, so a face starts after the summed counts of the faces before it.
// Corners shared by faces are repeated, and their order is kept because it sets the direction of
// the normal.
void SurfaceBuilder::face(const std::vector<Point>& vertices) {
    counts.push_back(static_cast<int32_t>(vertices.size()));
    for (const Point& p : vertices) xyz.insert(xyz.end(), p.begin(), p.end());
}

zqpost::Cbdsurf_info SurfaceBuilder::build() const {
    zqpost::Cbdsurf_info s;
    s.face_vertex_counts.resize(static_cast<int64_t>(counts.size()));
    std::copy(counts.begin(), counts.end(), s.face_vertex_counts.begin());
    s.vertices.resize(static_cast<int64_t>(xyz.size()));
    std::copy(xyz.begin(), xyz.end(), s.vertices.begin());
    // With vertices the box starts inverted, at plus and minus infinity, so the first vertex sets
    // both bounds.
    for (int c = 0; c < 3; ++c) {
        s.box_min[c] = xyz.empty() ? 0.0 : std::numeric_limits<double>::infinity();
        s.box_max[c] = xyz.empty() ? 0.0 : -std::numeric_limits<double>::infinity();
    }
    // Coordinates run x, y, z per vertex, so k % 3 is the axis: k = 7 is the y of the third
    // vertex.
    for (size_t k = 0; k < xyz.size(); ++k) {
        s.box_min[k % 3] = std::min(s.box_min[k % 3], xyz[k]);
        s.box_max[k % 3] = std::max(s.box_max[k % 3], xyz[k]);
    }
    return s;
}

// The winding is outward only if lo is below hi on every axis. On the first face the edges run
// along +z and then +y, whose cross product points to -x; swapping the bounds of one axis would
// turn all the normals inward.
zqpost::Cbdsurf_info cube(Point lo, Point hi) {
    const double x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
    SurfaceBuilder b;
    b.face({{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}});
    b.face({{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}});
    b.face({{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}});
    b.face({{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}});
    b.face({{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}});
    b.face({{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}});
    return b.build();
}

zqpost::Cbdsurf_info sphere(Point centre, double radius, int nlat, int nlon, bool inward) {
    auto at = [&](int i, int j) {
        // theta runs from the +z pole (i = 0) to the -z pole (i = nlat). Column j = nlon closes
        // the ring on column 0 only up to rounding, so corners along that seam may differ in their
        // last bits.
        const double theta = std::numbers::pi * i / nlat, phi = 2 * std::numbers::pi * j / nlon;
        return Point{centre[0] + radius * std::sin(theta) * std::cos(phi),
                     centre[1] + radius * std::sin(theta) * std::sin(phi),
                     centre[2] + radius * std::cos(theta)};
    };
    SurfaceBuilder b;
    for (int i = 0; i < nlat; ++i) {
        for (int j = 0; j < nlon; ++j) {
            // Down the meridian, then east: outward.
            std::vector<Point> f;
            // At a pole all columns meet in one point and a quad would have a doubled corner, so a
            // triangle is used. With nlat = 4 and nlon = 8 this gives 16 triangles and 16 quads.
            if (i == 0)
                f = {at(0, 0), at(1, j), at(1, j + 1)};
            else if (i == nlat - 1)
                f = {at(i, j), at(nlat, 0), at(i, j + 1)};
            else
                f = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
            // Reversing the corner order flips the normal and leaves the shape as it is.
            if (inward) std::reverse(f.begin(), f.end());
            b.face(f);
        }
    }
    return b.build();
}

zqpost::Cbdsurf_info plate(double x0, double y0, double size, double z, int n, bool up) {
    SurfaceBuilder b;
    // Size 2 with n = 4 gives h = 0.5, and cell i = 1 spans x0 + 0.5 to x0 + 1. Neighbouring cells
    // compute their common edge by the same expression, so no gap opens between them.
    const double h = size / n;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double xa = x0 + i * h, xb = x0 + (i + 1) * h;
            const double ya = y0 + j * h, yb = y0 + (j + 1) * h;
            if (up)
                b.face({{xa, ya, z}, {xb, ya, z}, {xb, yb, z}, {xa, yb, z}});
            else
                b.face({{xa, ya, z}, {xa, yb, z}, {xb, yb, z}, {xb, ya, z}});
        }
    return b.build();
}

zq::vector<zqpost::Cbdsurf_info> surface_list(std::initializer_list<zqpost::Cbdsurf_info> s) {
    zq::vector<zqpost::Cbdsurf_info> list(static_cast<int64_t>(s.size()));
    int64_t k = 0;
    for (const zqpost::Cbdsurf_info& x : s) list[k++] = x;
    return list;
}

std::vector<zq::interference::PairState> brute_force_check(
    double cell, const zq::vector<zqpost::Cbdsurf_info>& surfaces, int64_t* pairs_tested) {
    using namespace zq::interference;
    const int64_t n = surfaces.size;
    std::vector<PairState> pairs = make_pairs(surfaces.data, n, cell);
    const std::vector<Face> faces = collect_faces(surfaces.data, n);
    LastPoint last;
    int64_t tested = 0;
    // Starting b after a takes each pair of faces once. Two cubes have 12 faces and so 66 pairs;
    // 30 of them lie within one cube, which leaves 36 tested.
    for (size_t a = 0; a < faces.size(); ++a)
        for (size_t b = a + 1; b < faces.size(); ++b) {
            if (faces[a].surface == faces[b].surface) continue;
            ++tested;
            // The same LastPoint goes into every call, so what one test leaves there is seen by
            // the next, and the tests have to run one after another.
            test_face_pair(faces[a], faces[b], pairs[pair_index(faces[a].surface, faces[b].surface, n)],
                           last);
        }
    if (pairs_tested) *pairs_tested = tested;
    return pairs;
}

}  // namespace zqtest
