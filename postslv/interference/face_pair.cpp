// This file contains the narrow phase of the interference check: face
// geometry, the inside test and the test of one pair of faces.
#include "interference/face_pair.h"

#include <algorithm>
#include <cmath>

#include "core/math_kernel.h"
#include "zqpostslv/zq_constants.h"

namespace zq::interference {

namespace {

// Rounding can put a cosine of unit vectors just outside [-1, 1]: opposed
// faces would fail the facing test and acos of a point on an edge give NaN.
// NaN stays NaN and fails every comparison after it.
inline double clamp_cosine(double c) { return std::clamp(c, -1.0, 1.0); }

inline bool in_unit_interval_open_closed(double c) { return c > 0.0 && c <= 1.0; }

const double* normal_of(const Face& f) { return f.frame + 6; }

void test_point(const double p[3], const Face& g, bool facing, PairState& pair,
                LastPoint& last) {
    const double rel[3] = {p[0] - g.centroid[0], p[1] - g.centroid[1], p[2] - g.centroid[2]};
    double local[3];
    mat3_mul_av(g.frame_inv, rel, local);
    if (!inside_face(g, local[0], local[1])) return;
    const double distance = local[2];
    const double in_plane[3] = {local[0], local[1], 0.0};
    double foot[3];
    mat3_mul_av(g.frame, in_plane, foot);
    for (int c = 0; c < 3; ++c) foot[c] += g.centroid[c];

    if (distance >= 0.0) {
        if (distance < pair.clearance) {
            pair.clearance = distance;
            vec3_copy(p, pair.vertex);
            vec3_copy(foot, pair.foot);
        }
    } else if (distance < 0.0) {
        if (last.valid && std::equal(p, p + 3, last.vertex) && std::equal(foot, foot + 3, last.foot))
            return;
        if (!facing) return;
        zqpost::Cinterference_point pt;
        pt.distance = distance;
        vec3_copy(p, pt.vertex);
        vec3_copy(foot, pt.foot);
        pair.points.push_back(pt);
        last.valid = true;
        vec3_copy(p, last.vertex);
        vec3_copy(foot, last.foot);
    }
}

}  // namespace

void face_geometry(Face& f) {
    const int m = f.nvert;
    double sum[3] = {0, 0, 0}, cross_sum[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c) f.box_min[c] = f.box_max[c] = f.v[0][c];
    for (int k = 0; k < m; ++k) {
        const double* v0 = f.v[k];
        const double* v1 = f.v[(k + 1) % m];
        const double* v2 = f.v[(k + 2) % m];
        const double a[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
        const double b[3] = {v2[0] - v1[0], v2[1] - v1[1], v2[2] - v1[2]};
        double x[3];
        vec3_cross(a, b, x);
        for (int c = 0; c < 3; ++c) {
            sum[c] += v0[c];
            cross_sum[c] += x[c];
            f.box_min[c] = std::min(f.box_min[c], v0[c]);
            f.box_max[c] = std::max(f.box_max[c], v0[c]);
        }
    }
    int32_t zero = 0;
    double* e = f.frame;
    double* t = f.frame + 3;
    double* n = f.frame + 6;
    for (int c = 0; c < 3; ++c) {
        f.centroid[c] = sum[c] / m;
        n[c] = cross_sum[c] / m;
    }
    vec3_normalize(n, &zero);
    // The first edge of non-zero length: a quad whose first vertex is
    // repeated (a triangle) would otherwise get a singular frame, and no
    // point would ever be found inside it.
    for (int k = 0; k < m; ++k) {
        for (int c = 0; c < 3; ++c) e[c] = f.v[(k + 1) % m][c] - f.v[k][c];
        vec3_normalize(e, &zero);
        if (!zero) break;
    }
    vec3_cross(n, e, t);
    mat3_inverse(f.frame, f.frame_inv);
    for (int k = 0; k < m; ++k) {
        const double rel[3] = {f.v[k][0] - f.centroid[0], f.v[k][1] - f.centroid[1],
                               f.v[k][2] - f.centroid[2]};
        double local[3];
        mat3_mul_av(f.frame_inv, rel, local);
        f.local[k][0] = local[0];
        f.local[k][1] = local[1];
        for (int c = 0; c < 2; ++c) {
            f.local_min[c] = k == 0 ? local[c] : std::min(f.local_min[c], local[c]);
            f.local_max[c] = k == 0 ? local[c] : std::max(f.local_max[c], local[c]);
        }
    }
    f.local_size = std::max(f.local_max[0] - f.local_min[0], f.local_max[1] - f.local_min[1]);
    f.convex = true;
    for (int k = 0; k < m; ++k) {
        const double* a = f.local[k];
        const double* b = f.local[(k + 1) % m];
        const double* c = f.local[(k + 2) % m];
        const double turn = (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]);
        if (!(turn > 0.0)) f.convex = false;
    }
}

bool inside_face(const Face& g, double x, double y) {
    // From outside by d > side s, each vector to a vertex lies within
    // atan(s / 2d) < 26.6 degrees of the direction to the box, so each edge
    // angle is below 53.2 and m <= 4 of them cannot reach 359.9.
    const double out_x = std::max(g.local_min[0] - x, x - g.local_max[0]);
    const double out_y = std::max(g.local_min[1] - y, y - g.local_max[1]);
    if (out_x > g.local_size || out_y > g.local_size) return false;
    const int m = g.nvert;
    if (g.convex) {
        double r2 = 0.0;
        for (int k = 0; k < m; ++k) {
            const double dx = g.local[k][0] - x, dy = g.local[k][1] - y;
            r2 = std::max(r2, dx * dx + dy * dy);
        }
        bool on_inner_side = true, clearly_outside = false;
        for (int k = 0; k < m; ++k) {
            const double* p = g.local[k];
            const double* q = g.local[(k + 1) % m];
            const double ex = q[0] - p[0], ey = q[1] - p[1];
            // Twice the signed area of (p, q, point): |edge| times the
            // point's distance to the edge line, positive on the inner side.
            const double side = ex * (y - p[1]) - ey * (x - p[0]);
            if (!(side >= 0.0)) {
                on_inner_side = false;
                if (side * side > 1e-6 * r2 * (ex * ex + ey * ey)) clearly_outside = true;
            }
        }
        if (on_inner_side) return true;
        if (clearly_outside) return false;
    }
    double sum = 0.0;
    for (int k = 0; k < m; ++k) {
        const double* p = g.local[k];
        const double* q = g.local[(k + 1) % m];
        const double ax = p[0] - x, ay = p[1] - y;
        const double bx = q[0] - x, by = q[1] - y;
        const double aa = ax * ax + ay * ay, bb = bx * bx + by * by;
        // On a vertex the angle is undefined; the point is on the face's
        // boundary, so it is inside whatever the other edges add.
        if (aa == 0.0 || bb == 0.0) return true;
        const double c = (ax * bx + ay * by) / (std::sqrt(aa) * std::sqrt(bb));
        sum += std::acos(clamp_cosine(c)) * zq::RTOD;
    }
    return sum >= 359.9 && sum <= 360.1;
}

bool test_face_pair(const Face& a, const Face& b, PairState& pair, LastPoint& last) {
    const double* na = normal_of(a);
    const double* nb = normal_of(b);
    double d;
    vec3_dot(na, nb, &d);
    d = clamp_cosine(d);
    if (!(d >= -1.0 && d < 0.0)) return false;

    const double minus_u[3] = {-pair.u[0], -pair.u[1], -pair.u[2]};
    double ua, ub;
    vec3_dot(pair.u, na, &ua);
    vec3_dot(minus_u, nb, &ub);
    const bool facing = in_unit_interval_open_closed(clamp_cosine(ua)) &&
                        in_unit_interval_open_closed(clamp_cosine(ub));

    for (int k = 0; k < a.nvert; ++k) test_point(a.v[k], b, facing, pair, last);
    test_point(a.centroid, b, facing, pair, last);
    for (int k = 0; k < b.nvert; ++k) test_point(b.v[k], a, facing, pair, last);
    test_point(b.centroid, a, facing, pair, last);
    return true;
}

}  // namespace zq::interference
