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

// Per-thread scratch for gathering the faces of a box: one mark per face of
// the group and the list of distinct faces found.
struct FaceScratch {
    std::vector<uint8_t> mark;   // all 0 between uses
    std::vector<int32_t> list;

    explicit FaceScratch(int64_t nface) : mark(static_cast<size_t>(nface), 0) {
        list.reserve(static_cast<size_t>(nface));
    }
};

// The distinct faces listed in the cells that the box lo .. hi (already
// clamped into the cube) touches, into scratch.list, in cell order.
void gather_faces(const Cgrid& grid, const double lo[3], const double hi[3], FaceScratch& scratch);

// Maps one contact vertex with search radius r onto the faces of a group of
// nnode nodes. Returns 1 for a vertex that cannot be mapped (0 in plot mode,
// where it stays unmapped), else 0 with out set. With log non-null, the debug
// lines of this vertex are appended to *log.
int map_vertex(const Ccvertex& vertex, const double* coords, int64_t nnode,
               const zq::vector<Cface>& faces, const Cgrid& grid, double r, bool plot_mode,
               Cmapping_info& out, FaceScratch& scratch, std::string* log);

// Maps every contact vertex of the surface (in parallel on nthreads threads,
// dynamic schedule, one vertex per chunk) into surface.mapping and sets the
// contact faces' assigned flags. Throws 1 when a vertex cannot be mapped
// outside plot mode. Debug lines are written in vertex order after the loop.
void map_vertices(Csurface_p& surface, const double* coords, const zq::vector<Cface>& faces,
                  const Cgrid& grid, bool plot_mode, int nthreads);

}  // namespace zq::contact
