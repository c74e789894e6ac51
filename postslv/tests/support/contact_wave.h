// A wavy display mesh and a polygon contact surface lying on it, for the
// vertex-mapping tests and benchmark. The surface z = 0.05 sin(6x) cos(5y)
// over [0, 1]^2 carries 2 n^2 display triangles (node (i, j) at row
// j (n + 1) + i); the contact surface has m x m quadrilateral faces (orient 1)
// over [lo, hi]^2, its vertices on the surface lifted by lift sin(37 (i + 3j)).
#pragma once

#include <vector>

#include "contact/contact_records.h"

namespace zqtest {

struct ContactWave {
    std::vector<double> xyz;                // display nodes, x y z per node
    zq::vector<zq::contact::Cface> faces;   // display triangles
    zq::contact::Csurface_p surface;        // contact faces and vertices, not yet mapped

    ContactWave(int n, int m, double lo = 0.0, double hi = 1.0, double lift = 0.0);
    static double height(double x, double y);
};

}  // namespace zqtest
