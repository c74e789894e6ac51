// Surface meshes for the interference tests and benchmark: a builder that
// fills zqpost::Cbdsurf_info from faces, axis-aligned cubes, latitude-longitude
// spheres and flat plates, and the all-pairs reference check without a grid.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "interference/face_pair.h"
#include "zqpostslv/interference.h"

namespace zqtest {

using Point = std::array<double, 3>;

// Collects faces; build() copies them into a surface whose box is the box of
// its vertices (all zero without vertices). Vertex arrays are sized exactly,
// so a read past them is an out-of-bounds read the sanitizer reports.
struct SurfaceBuilder {
    std::vector<int32_t> counts;
    std::vector<double> xyz;

    void face(std::initializer_list<Point> vertices) { face(std::vector<Point>(vertices)); }
    void face(const std::vector<Point>& vertices);
    zqpost::Cbdsurf_info build() const;
};

// Cube [lo, hi] with outward normals; faces -x, +x, -y, +y, -z, +z.
zqpost::Cbdsurf_info cube(Point lo, Point hi);

// Sphere of nlat x nlon faces (triangles at the poles, quads elsewhere);
// outward normals, or inward ones for a cavity.
zqpost::Cbdsurf_info sphere(Point centre, double radius, int nlat, int nlon, bool inward);

// Flat n x n quads over [x0, x0 + size] x [y0, y0 + size] at height z,
// normals +z (up) or -z.
zqpost::Cbdsurf_info plate(double x0, double y0, double size, double z, int n, bool up);

zq::vector<zqpost::Cbdsurf_info> surface_list(std::initializer_list<zqpost::Cbdsurf_info> s);

// Every face of one surface against every face of another, no grid.
// *pairs_tested (if given) counts the pairs whose normals were compared.
std::vector<zq::interference::PairState> brute_force_check(
    double cell, const zq::vector<zqpost::Cbdsurf_info>& surfaces, int64_t* pairs_tested);

}  // namespace zqtest
