// This file holds the mapping of contact vertices onto display triangles:
// face coordinates on a triangle, the search of one vertex, and the parallel
// loop over the vertices of a polygon contact surface.
#include "contact/vertex_mapping.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "contact/contact_log.h"
#include "math_kernel.h"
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

void tri_local(const double p0[3], const double p1[3], const double p2[3], const double q[3],
               double& u, double& v) {
    double frame[9];
    double* e1 = frame;
    double* y = frame + 3;
    double* n = frame + 6;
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
    double lq[3], l0[3], l1[3], l2[3];
    mat3_mul_atv(frame, q, lq);
    mat3_mul_atv(frame, p0, l0);
    mat3_mul_atv(frame, p1, l1);
    mat3_mul_atv(frame, p2, l2);
    const double a = (lq[0] - l0[0]) / (l1[0] - l0[0]);
    const double b = (l2[0] - l0[0]) / (l1[0] - l0[0]);
    v = (lq[1] - l0[1] - (l1[1] - l0[1]) * a) / (l2[1] - l0[1] - (l1[1] - l0[1]) * b);
    u = a - v * b;
}

void gather_faces(const Cgrid& grid, const double lo[3], const double hi[3],
                  FaceScratch& scratch) {
    for (int32_t f : scratch.list) scratch.mark[f] = 0;
    scratch.list.clear();
    CellRange range;
    cell_range(grid, lo, hi, range);
    for_each_cell_face(grid, range, [&](int32_t f) {
        if (scratch.mark[f]) return;
        scratch.mark[f] = 1;
        scratch.list.push_back(f);
    });
}

int map_vertex(const Ccvertex& vertex, const double* coords, int64_t nnode,
               const zq::vector<Cface>& faces, const Cgrid& grid, double r, bool plot_mode,
               Cmapping_info& out, FaceScratch& scratch, std::string* log) {
    const double p[3] = {vertex.x, vertex.y, vertex.z};
    const double* nv = vertex.normal;
    const int failure = plot_mode ? 0 : 1;

    double lo[3], hi[3];
    clamped_box(grid, p, r, lo, hi);
    gather_faces(grid, lo, hi, scratch);
    if (scratch.list.empty()) {
        if (log) {
            append(log, format_line("Fail - number of geometry patch in overlapped bounding box is zero"));
            append(log, format_line("contact vertex.", vertex.id));
            append(log, format_line("position = ", V3(p)));
            append(log, format_line("geometry vertex position (top 3) = "));
            for (int32_t k = 0; k < 3 && k < nnode; ++k)
                append(log, format_line(V3(node_xyz(coords, k))));
        }
        return failure;
    }

    // Best face: the acceptable face of smallest normal angle, ties to the
    // lower face index. Fallback: the candidate of largest signed distance,
    // ties to the higher face index. The faces come in cell order; these rules
    // give the same choice as a scan in ascending face order.
    const double max_angle = 80.0 * zq::DTOR;
    const double tolerance = 0.1 * r;
    double best_angle = 1e100;
    int32_t best = -1;
    int64_t ncandidate = 0;
    double far_d = 0.0;
    int32_t far = -1;
    for (int32_t f : scratch.list) {
        const Cface& face = faces[f];
        double c;
        vec3_dot(nv, face.normal, &c);
        c = std::clamp(c, -1.0, 1.0);
        const double angle = std::acos(c);
        if (angle > max_angle) continue;
        const double* p0 = node_xyz(coords, face.node[0]);
        double q[3];
        const double d = project(p, p0, face.normal, q);
        ++ncandidate;
        if (d == d && (far < 0 || d > far_d || (d == far_d && f > far))) {
            far_d = d;
            far = f;
        }
        if (!(std::fabs(d) < tolerance)) continue;  // not acceptable, whatever (u, v) is
        double u, v;
        tri_local(p0, node_xyz(coords, face.node[1]), node_xyz(coords, face.node[2]), q, u, v);
        const bool acceptable =
            u >= -0.1 && u <= 1.1 && v >= -0.1 && v <= 1.1 && u + v <= 1.1;
        if (acceptable && (angle < best_angle || (angle == best_angle && f < best))) {
            best_angle = angle;
            best = f;
        }
    }

    if (best < 0) {
        if (ncandidate == 0) {
            if (log) {
                std::vector<int32_t> box(scratch.list);
                std::sort(box.begin(), box.end());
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

    int64_t nnode = 0;
    for (const Cface& f : faces)
        for (int k = 0; k < 3; ++k) nnode = std::max<int64_t>(nnode, int64_t{f.node[k]} + 1);

    // Debug lines are kept per vertex and written in vertex order after the
    // loop. An exception in an iteration is kept (the first per thread) and
    // the one of the lowest vertex is rethrown after the loop.
    const bool debug = debug_on();
    std::vector<std::string> logs(debug ? static_cast<size_t>(n) : 0);
    nthreads = std::max(1, nthreads);
    std::vector<std::exception_ptr> error(static_cast<size_t>(nthreads));
    std::vector<int64_t> error_at(static_cast<size_t>(nthreads), n);
    int fails = 0;
#pragma omp parallel num_threads(nthreads) reduction(+ : fails)
    {
        const size_t t = static_cast<size_t>(omp_get_thread_num());
        FaceScratch* scratch = nullptr;
        try {
            scratch = new FaceScratch(faces.size);
        } catch (...) {
            error[t] = std::current_exception();
            error_at[t] = -1;
        }
#pragma omp for schedule(dynamic, 1)
        for (int64_t i = 0; i < n; ++i) {
            if (error[t]) continue;
            try {
                fails += map_vertex(surface.cvertices[i], coords, nnode, faces, grid, radius,
                                    plot_mode, surface.mapping[i], *scratch,
                                    debug ? &logs[static_cast<size_t>(i)] : nullptr);
            } catch (...) {
                error[t] = std::current_exception();
                error_at[t] = i;
            }
        }
        delete scratch;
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
