// Geometry of the contact mapping: vertex-to-face lists, face frames, vertex
// normals, the matching of child contact faces with their parent faces, the
// search radius of a polygon surface, and the uniform grid of cubic cells over
// the display faces of one geometry group.
//
// Display node n of a group has the coordinates coords[3n .. 3n+2]; a contact
// vertex its x, y, z.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "contact/contact_records.h"

namespace zq::contact {

// Vertex-to-face lists of a face array over its first four node entries:
// (largest index + 1) lists; empty when there is no face. Throws 1 for a node
// entry below -1.
void build_vertex_faces(const zq::vector<Cface>& faces, VertexFaces& out);

// t1, normal, t2 of a face from its nnode (3 or 4) corners p[k].
void face_frame(const double (*p)[3], Cface& face);

// Each vertex's normal: the normalised sum of its faces' normals, a face with
// negative orient counting as normal x orient. A vertex in no face gets zero.
void vertex_normals(const zq::vector<Cface>& cfaces, const VertexFaces& vertex_faces,
                    zq::vector<Ccvertex>& cvertices);

// For every child face (parent != -1): slot = its first corner that is a
// corner of its parent; its two other vertices record that corner as an end
// vertex. A vertex with recorded ends gets parent1 < parent2. Throws 1 for a
// child face that is not a triangle and for a vertex whose distinct recorded
// ends are not exactly two.
void match_parents(Csurface_p& surface);

// Mean length of the distinct edges of the contact faces; 0 without edges.
double search_radius(const Csurface_p& surface);

// Uniform grid over the faces of one group: ncell^3 cubic cells (ncell 1 to 8)
// over the cube box_min .. box_max. Cell (ix, iy, iz) has the key
// (iz ncell + iy) ncell + ix and lists, in ascending order, the faces whose box
// (grown by 1e-05) touches it, as cell_faces[cell_start[key] .. cell_start[key+1]).
// face_lo holds the lowest cell index per axis of each face (3 per face).
struct Cgrid {
    int32_t ncell = 1;
    double box_min[3] = {}, box_max[3] = {};
    std::vector<int32_t> cell_start;  // ncell^3 + 1 entries
    std::vector<int32_t> cell_faces;
    std::vector<uint8_t> face_lo;

    std::span<const int32_t> cell(int32_t key) const {
        return {cell_faces.data() + cell_start[key], cell_faces.data() + cell_start[key + 1]};
    }
};

// Lowest and highest cell index per axis of a box; -1 where the box corner is
// outside the grid or not a number (that axis and the following ones).
struct CellRange {
    int32_t lo[3] = {-1, -1, -1};
    int32_t hi[3] = {-1, -1, -1};
    bool valid() const {
        return lo[0] >= 0 && lo[1] >= 0 && lo[2] >= 0 && hi[0] >= lo[0] && hi[1] >= lo[1] &&
               hi[2] >= lo[2];
    }
};

// Smallest n in 1 .. 7 with 8^n > nface; 8 when there is none.
int32_t grid_cells_per_axis(int64_t nface);
// Builds the grid over faces (their first three node entries span the cube).
void build_grid(const double* coords, const zq::vector<Cface>& faces, Cgrid& grid);
void cell_range(const Cgrid& grid, const double lo[3], const double hi[3], CellRange& range);
// The box centre +- half on each axis, clamped into the grid cube.
void clamped_box(const Cgrid& grid, const double centre[3], double half, double lo[3],
                 double hi[3]);

// Calls f(face) once for every face listed in the cells of a valid range,
// in cell order; nothing for an invalid range. A face listed in several cells
// is taken in the first of them inside the range.
template <class F>
void for_each_face(const Cgrid& grid, const CellRange& range, F f) {
    if (!range.valid()) return;
    const int32_t n = grid.ncell;
    for (int32_t iz = range.lo[2]; iz <= range.hi[2]; ++iz)
        for (int32_t iy = range.lo[1]; iy <= range.hi[1]; ++iy)
            for (int32_t ix = range.lo[0]; ix <= range.hi[0]; ++ix)
                for (int32_t face : grid.cell((iz * n + iy) * n + ix)) {
                    const uint8_t* lo = &grid.face_lo[3 * static_cast<size_t>(face)];
                    if (ix != std::max<int32_t>(range.lo[0], lo[0]) ||
                        iy != std::max<int32_t>(range.lo[1], lo[1]) ||
                        iz != std::max<int32_t>(range.lo[2], lo[2]))
                        continue;
                    f(face);
                }
}

// The distinct faces of a range, ascending.
std::vector<int32_t> faces_in(const Cgrid& grid, const CellRange& range);

// Prepares a polygon surface for its group and maps its vertices: frames of
// the contact faces, the surface's vertex-to-face lists and vertex normals,
// the group's grid and face frames, then map_vertices. On success the surface
// records the group in mapped_group. nthreads: threads of the mapping loop.
void prepare_surface(Csurface_p& surface, int32_t group, const double* coords,
                     zq::vector<Cface>& faces, bool plot_mode, int nthreads);

}  // namespace zq::contact
