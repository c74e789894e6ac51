// The wavy display mesh and contact surface of contact_wave.h.
#include "contact_wave.h"

#include <cmath>

namespace zqtest {

// Evaluates one height function for both a triangulated grid and a quadrilateral contact surface,
// so that the two meshes describe the same wave at their own resolutions. The constructor fills
// everything in one pass, and the caller maps the vertices afterwards.
double ContactWave::height(double x, double y) { return 0.05 * std::sin(6 * x) * std::cos(5 * y); }

// Both n and m must be at least 1, as the grid coordinates are divided by them.
ContactWave::ContactWave(int n, int m, double lo, double hi, double lift)
    : faces(2 * static_cast<int64_t>(n) * n) {
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const double x = double(i) / n, y = double(j) / n;
            xyz.insert(xyz.end(), {x, y, height(x, y)});
        }
    int64_t f = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Corners run counter-clockwise seen from above, and both triangles share the diagonal
            // a-c: for n = 2 the first cell has a = 0, b = 1, c = 4, e = 3.
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, e = a + n + 1;
            const int tri[2][3] = {{a, b, c}, {a, c, e}};
            for (const auto& t : tri) {
                faces[f].id = static_cast<int32_t>(f);
                faces[f].nnode = 3;
                for (int k = 0; k < 3; ++k) faces[f].node[k] = t[k];
                ++f;
            }
        }
    surface.cvertices.resize((m + 1) * (m + 1));
    for (int j = 0; j <= m; ++j)
        for (int i = 0; i <= m; ++i) {
            zq::contact::Ccvertex& v = surface.cvertices[j * (m + 1) + i];
            v.x = lo + (hi - lo) * i / m;
            v.y = lo + (hi - lo) * j / m;
            // The sine is zero at i = j = 0, so that vertex stays on the wave whatever the lift.
            v.z = height(v.x, v.y) + lift * std::sin(37.0 * (i + 3 * j));
            v.id = j * (m + 1) + i;
        }
    surface.cfaces.resize(m * m);
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < m; ++i) {
            zq::contact::Cface& q = surface.cfaces[j * m + i];
            const int a = j * (m + 1) + i;
            const int node[4] = {a, a + 1, a + m + 2, a + m + 1};
            q.id = j * m + i;
            q.nnode = 4;
            q.orient = 1.0;
            for (int k = 0; k < 4; ++k) q.node[k] = node[k];
        }
    surface.ncface = m * m;
    surface.ncvertex = (m + 1) * (m + 1);
}

}  // namespace zqtest
