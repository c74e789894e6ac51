// Mapping of contact vertices onto the display triangles of a geometry group:
// for every vertex of a polygon contact surface, the triangle it lies on and
// its face coordinates (u, v) there, found through the group's uniform grid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "contact/contact_geometry.h"
#include "contact/contact_records.h"

namespace zq::contact {

// (u, v) of point q on the triangle p0 p1 p2: q = p0 + u (p1 - p0) + v (p2 - p0)
// after projection onto the triangle's plane (the frame e1 = p1 - p0, normal,
// in-plane y; the normal component is dropped). Weights 1 - u - v, u, v.
void tri_local(const double p0[3], const double p1[3], const double p2[3], const double q[3],
               double& u, double& v);

// The part of tri_local that depends on the triangle only, for evaluating
// many points: the local frame (columns e1, y, n) and the local corner terms.
struct TriFrame {
    double frame[9];
    double x0, y0;  // local coordinates of p0
    double dx1;     // x1 - x0
    double dy1;     // y1 - y0
    double b;       // (x2 - x0) / (x1 - x0)
    double den;     // y2 - y0 - (y1 - y0) b
};
void tri_frame(const double p0[3], const double p1[3], const double p2[3], TriFrame& t);
// The same (u, v) as tri_local of the frame's triangle.
void tri_local(const TriFrame& t, const double q[3], double& u, double& v);

// The display faces of one group as the vertex search reads them: per face
// its plane (unit normal and first corner), read for every face in the
// search box, and its triangle frame, read for the faces near the vertex;
// beside the group's coordinates, faces and grid.
struct FacePlane {
    double normal[3];
    double p0[3];
};
struct MapTarget {
    const double* coords = nullptr;
    int64_t nnode = 0;  // nodes used by the faces (largest index + 1)
    const zq::vector<Cface>* faces = nullptr;
    const Cgrid* grid = nullptr;
    std::vector<FacePlane> planes;  // one per face
    std::vector<TriFrame> tris;     // one per face
};
// The faces must have their frames (face_frame). Filled in parallel on
// nthreads threads.
void make_target(const double* coords, const zq::vector<Cface>& faces, const Cgrid& grid,
                 MapTarget& target, int nthreads = 1);

// Maps one contact vertex with search radius r onto the faces of a target.
// Returns 1 for a vertex that cannot be mapped (0 in plot mode, where it
// stays unmapped), else 0 with out set. With log non-null, the debug lines of
// this vertex are appended to *log.
int map_vertex(const Ccvertex& vertex, const MapTarget& target, double r, bool plot_mode,
               Cmapping_info& out, std::string* log);

// Maps every contact vertex of the surface (in parallel on nthreads threads,
// dynamic schedule, one vertex per chunk) into surface.mapping and sets the
// contact faces' assigned flags. Throws 1 when a vertex cannot be mapped
// outside plot mode. Debug lines are written in vertex order after the loop.
void map_vertices(Csurface_p& surface, const double* coords, const zq::vector<Cface>& faces,
                  const Cgrid& grid, bool plot_mode, int nthreads);

}  // namespace zq::contact
