// This file holds the mapping of contact vertices onto display triangles:
// face coordinates on a triangle, the search of one vertex, and the parallel
// loop over the vertices of a polygon contact surface.
#include "contact/vertex_mapping.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "contact/contact_log.h"
#include "core/math_kernel.h"
#include "zqpostslv/zq_constants.h"

namespace zq::contact {

namespace {

const double* node_xyz(const double* coords, int32_t n) {
    return coords + 3 * static_cast<int64_t>(n);
}

void append(std::string* log, const std::string& line) {
    if (log) *log += line;
}

// The mapped point (1 - u - v) p0 + u p1 + v p2 of a triangle.
void point_on(const double* p0, const double* p1, const double* p2, double u, double v,
              double out[3]) {
    const double w0 = 1.0 - u - v;
    for (int a = 0; a < 3; ++a) out[a] = w0 * p0[a] + u * p1[a] + v * p2[a];
}

// Signed distance d of p from the plane of face f (through its first corner)
// and the projection q = p - d n.
double project(const double p[3], const double* p0, const double n[3], double q[3]) {
    const double r[3] = {p[0] - p0[0], p[1] - p0[1], p[2] - p0[2]};
    double d;
    vec3_dot(r, n, &d);
    for (int a = 0; a < 3; ++a) q[a] = p[a] - d * n[a];
    return d;
}

}  // namespace

void tri_frame(const double p0[3], const double p1[3], const double p2[3], TriFrame& t) {
    double* e1 = t.frame;
    double* y = t.frame + 3;
    double* n = t.frame + 6;
    double e2[3];
    for (int a = 0; a < 3; ++a) {
        e1[a] = p1[a] - p0[a];
        e2[a] = p2[a] - p0[a];
    }
    int32_t zero;
    vec3_normalize(e1, &zero);
    vec3_normalize(e2, &zero);
    vec3_cross(e1, e2, n);
    vec3_normalize(n, &zero);
    vec3_cross(n, e1, y);
    vec3_normalize(y, &zero);
    double l0[3], l1[3], l2[3];
    mat3_mul_atv(t.frame, p0, l0);
    mat3_mul_atv(t.frame, p1, l1);
    mat3_mul_atv(t.frame, p2, l2);
    t.x0 = l0[0];
    t.y0 = l0[1];
    t.dx1 = l1[0] - l0[0];
    t.dy1 = l1[1] - l0[1];
    t.b = (l2[0] - l0[0]) / t.dx1;
    t.den = l2[1] - l0[1] - t.dy1 * t.b;
}

void tri_local(const TriFrame& t, const double q[3], double& u, double& v) {
    double lq[3];
    mat3_mul_atv(t.frame, q, lq);
    const double a = (lq[0] - t.x0) / t.dx1;
    v = (lq[1] - t.y0 - t.dy1 * a) / t.den;
    u = a - v * t.b;
}

void tri_local(const double p0[3], const double p1[3], const double p2[3], const double q[3],
               double& u, double& v) {
    TriFrame t;
    tri_frame(p0, p1, p2, t);
    tri_local(t, q, u, v);
}

void make_target(const double* coords, const zq::vector<Cface>& faces, const Cgrid& grid,
                 MapTarget& target, int nthreads) {
    target.coords = coords;
    target.faces = &faces;
    target.grid = &grid;
    target.planes.resize(static_cast<size_t>(faces.size));
    target.tris.resize(static_cast<size_t>(faces.size));
    int64_t nnode = 0;
    // Each face writes its own entries.
#pragma omp parallel for schedule(static) num_threads(std::max(1, nthreads)) reduction(max : nnode)
    for (int64_t f = 0; f < faces.size; ++f) {
        const Cface& face = faces[f];
        for (int k = 0; k < 3; ++k) nnode = std::max<int64_t>(nnode, int64_t{face.node[k]} + 1);
        FacePlane& plane = target.planes[static_cast<size_t>(f)];
        vec3_copy(face.normal, plane.normal);
        vec3_copy(node_xyz(coords, face.node[0]), plane.p0);
        tri_frame(plane.p0, node_xyz(coords, face.node[1]), node_xyz(coords, face.node[2]),
                  target.tris[static_cast<size_t>(f)]);
    }
    target.nnode = nnode;
}

int map_vertex(const Ccvertex& vertex, const MapTarget& target, double r, bool plot_mode,
               Cmapping_info& out, std::string* log) {
    const double* coords = target.coords;
    const zq::vector<Cface>& faces = *target.faces;
    const double p[3] = {vertex.x, vertex.y, vertex.z};
    const double* nv = vertex.normal;
    const int failure = plot_mode ? 0 : 1;

    const Cgrid& grid = *target.grid;
    double lo[3], hi[3];
    clamped_box(grid, p, r, lo, hi);
    CellRange range;
    cell_range(grid, lo, hi, range);
    // Best face: the acceptable face of smallest normal angle, ties to the
    // lower face index. Fallback: the candidate of largest signed distance,
    // ties to the higher face index. The faces come in cell order; these rules
    // give the same choice as a scan in ascending face order.
    //
    // A face is a candidate when arccos(c) <= 80 degrees, c the clamped cosine
    // of the normal angle. Cosines clearly on one side of cos(80 degrees)
    // decide without the arccos; it is taken near the limit and for the
    // acceptable faces, whose angles are compared.
    const double max_angle = 80.0 * zq::DTOR;
    const double c_limit = std::cos(max_angle);
    const double c_in = c_limit + 1e-9, c_out = c_limit - 1e-9;
    const double tolerance = 0.1 * r;
    double best_angle = 1e100;
    int32_t best = -1;
    int64_t ncandidate = 0;
    double far_d = 0.0;
    int32_t far = -1;
    int64_t nface = 0;
    for_each_face(grid, range, [&](int32_t f) {
        ++nface;
        const FacePlane& plane = target.planes[static_cast<size_t>(f)];
        double c;
        vec3_dot(nv, plane.normal, &c);
        c = std::clamp(c, -1.0, 1.0);
        double angle = -1.0;  // not computed yet
        if (!(c > c_in)) {
            if (c < c_out) return;
            angle = std::acos(c);
            if (angle > max_angle) return;
        }
        double q[3];
        const double d = project(p, plane.p0, plane.normal, q);
        ++ncandidate;
        if (d == d && (far < 0 || d > far_d || (d == far_d && f > far))) {
            far_d = d;
            far = f;
        }
        if (!(std::fabs(d) < tolerance)) return;  // not acceptable, whatever (u, v) is
        double u, v;
        tri_local(target.tris[static_cast<size_t>(f)], q, u, v);
        if (!(u >= -0.1 && u <= 1.1 && v >= -0.1 && v <= 1.1 && u + v <= 1.1)) return;
        if (angle < 0.0) angle = std::acos(c);
        if (angle < best_angle || (angle == best_angle && f < best)) {
            best_angle = angle;
            best = f;
        }
    });

    if (nface == 0) {
        if (log) {
            append(log, format_line("Fail - number of geometry patch in overlapped bounding box is zero"));
            append(log, format_line("contact vertex.", vertex.id));
            append(log, format_line("position = ", V3(p)));
            append(log, format_line("geometry vertex position (top 3) = "));
            for (int32_t k = 0; k < 3 && k < target.nnode; ++k)
                append(log, format_line(V3(node_xyz(coords, k))));
        }
        return failure;
    }

    if (best < 0) {
        if (ncandidate == 0) {
            if (log) {
                const std::vector<int32_t> box = faces_in(grid, range);
                append(log, format_line("Fail - there is no suitable geometry patch in overlapped bounding box"));
                append(log, format_line("contact vertex.", vertex.id));
                append(log, format_line("position = ", V3(p)));
                append(log, format_line("contact vertex normal = ", V3(nv)));
                for (int32_t f : box) {
                    append(log, format_line(kDashes35));
                    append(log, format_line("geometry patch id = ", f));
                    append(log, format_line("geometry patch normal = ", V3(faces[f].normal)));
                    append(log, format_line("geometry patch's node position = "));
                    for (int k = 0; k < 3; ++k)
                        append(log, format_line(V3(node_xyz(coords, faces[f].node[k]))));
                }
            }
            return failure;
        }
        if (plot_mode) return 0;
        if (far < 0) return 1;  // every candidate distance is not a number
        best = far;
    }

    const Cface& face = faces[best];
    const double* p0 = node_xyz(coords, face.node[0]);
    const double* p1 = node_xyz(coords, face.node[1]);
    const double* p2 = node_xyz(coords, face.node[2]);
    double q[3];
    project(p, p0, face.normal, q);
    double u, v;
    tri_local(p0, p1, p2, q, u, v);
    out.id_cface_geo = best;
    out.u = u;
    out.v = v;

    if (log) {
        double m[3];
        point_on(p0, p1, p2, u, v, m);
        const double e[3] = {m[0] - p[0], m[1] - p[1], m[2] - p[2]};
        const double gap = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
        if (gap > 0.001) {
            append(log, format_line("Warning::Mapped distance is too large."));
            append(log, format_line("contact vertex.", vertex.id));
            append(log, format_line("position = ", V3(p)));
            append(log, format_line("u = ", u));
            append(log, format_line("v = ", v));
            append(log, format_line("distance from geometry patch = ", gap));
        }
    }
    return 0;
}

void map_vertices(Csurface_p& surface, const double* coords, const zq::vector<Cface>& faces,
                  const Cgrid& grid, bool plot_mode, int nthreads) {
    dlog("geometry patch boundary min. = ", V3(grid.box_min));
    dlog("geometry patch boundary max. = ", V3(grid.box_max));

    const int64_t n = surface.cvertices.size;
    surface.mapping.resize(n);
    for (Cmapping_info& m : surface.mapping) m = Cmapping_info();

    const double radius = search_radius(surface) + 1e-05;
    dlog("radius_cvertex_ct = ", radius);

    nthreads = std::max(1, nthreads);
    MapTarget target;
    make_target(coords, faces, grid, target, nthreads);

    // Debug lines are kept per vertex and written in vertex order after the
    // loop. An exception in an iteration is kept (the first per thread) and
    // the one of the lowest vertex is rethrown after the loop.
    const bool debug = debug_on();
    std::vector<std::string> logs(debug ? static_cast<size_t>(n) : 0);
    std::vector<std::exception_ptr> error(static_cast<size_t>(nthreads));
    std::vector<int64_t> error_at(static_cast<size_t>(nthreads), n);
    int fails = 0;
#pragma omp parallel for schedule(dynamic, 1) num_threads(nthreads) reduction(+ : fails)
    for (int64_t i = 0; i < n; ++i) {
        const size_t t = static_cast<size_t>(omp_get_thread_num());
        if (error[t]) continue;
        try {
            fails += map_vertex(surface.cvertices[i], target, radius, plot_mode,
                                surface.mapping[i], debug ? &logs[static_cast<size_t>(i)] : nullptr);
        } catch (...) {
            error[t] = std::current_exception();
            error_at[t] = i;
        }
    }

    for (const std::string& lines : logs)
        if (!lines.empty()) write_log(lines);
    size_t first = 0;
    for (size_t t = 1; t < error.size(); ++t)
        if (error[t] && (!error[first] || error_at[t] < error_at[first])) first = t;
    if (error[first]) std::rethrow_exception(error[first]);
    if (fails > 0) throw 1;

    for (Cface& f : surface.cfaces) {
        f.assigned = true;
        for (int k = 0; k < f.nnode; ++k)
            if (surface.mapping[f.node[k]].id_cface_geo == -1) f.assigned = false;
    }
}

}  // namespace zq::contact
