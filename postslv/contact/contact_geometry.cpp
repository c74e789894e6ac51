// This file holds the geometric preparation of the contact mapping: vertex-to-
// face lists, face frames, vertex normals, child-to-parent matching, the
// search radius and the uniform grid over a group's display faces.
#include "contact/contact_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "contact/contact_log.h"
#include "contact/vertex_mapping.h"
#include "core/math_kernel.h"

namespace zq::contact {

namespace {

void vertex_xyz(const Ccvertex& v, double out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

double distance(const double a[3], const double b[3]) {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Index of one box corner along each axis, in the order x, y, z; the first
// axis outside the grid (or not a number) and the following ones stay -1.
void corner_cells(const Cgrid& grid, const double p[3], int32_t out[3]) {
    out[0] = out[1] = out[2] = -1;
    for (int a = 0; a < 3; ++a) {
        const double length = grid.box_max[a] - grid.box_min[a];
        const double d = p[a] - grid.box_min[a];
        // The test is a negated acceptance so that a NaN coordinate or box fails it too; NaN would
        // pass a check for d < 0.0 or d > length and then reach the integer cast.
        if (!(d >= 0.0 && d <= length)) return;
        const double q = d / (length / grid.ncell);
        if (!(q >= 0.0)) return;
        // For a box from 0 to 8 with ncell 4 the cells are 2 wide: p = 5 gives q = 2.5 and cell 2,
        // while the far side p = 8 gives q = 4, one past the end, and goes into cell 3.
        out[a] = q >= grid.ncell ? grid.ncell - 1 : static_cast<int32_t>(q);
    }
}

}  // namespace

// Stores the lists as one flat array with row offsets. Faces {0,1,2,-1} and {2,1,3,-1} give start
// = 0, 1, 3, 5, 6 and faces = 0, 0, 1, 0, 1, 1, so vertex 1 owns entries 1 and 2, which are faces
// 0 and 1.
void build_vertex_faces(const zq::vector<Cface>& faces, VertexFaces& out) {
    out.start.clear();
    out.faces.clear();
    if (faces.size == 0) return;
    int32_t largest = -1;
    for (const Cface& f : faces)
        for (int k = 0; k < 4; ++k) {
            if (f.node[k] < -1) throw 1;
            largest = std::max(largest, f.node[k]);
        }
    // The distinct entries of each face, then rows by counting.
    auto distinct = [](const Cface& f, int32_t nodes[4]) {
        // A node repeated within a face is kept once, so the face does not appear twice in that
        // vertex's list. Both passes below use this lambda, which keeps the counts equal to the
        // entries written.
        int n = 0;
        for (int k = 0; k < 4; ++k) {
            const int32_t v = f.node[k];
            if (v == -1 || std::find(nodes, nodes + n, v) != nodes + n) continue;
            nodes[n++] = v;
        }
        return n;
    };
    out.start.assign(static_cast<size_t>(largest) + 2, 0);
    int32_t nodes[4];
    for (const Cface& f : faces) {
        const int n = distinct(f, nodes);
        // Counts go one slot up, so the running sum turns start[v] into the beginning of row v and
        // start[v + 1] into its end.
        for (int k = 0; k < n; ++k) ++out.start[nodes[k] + 1];
    }
    for (size_t k = 1; k < out.start.size(); ++k) out.start[k] += out.start[k - 1];
    out.faces.resize(static_cast<size_t>(out.start.back()));
    // The write cursors are a copy because start must keep the row beginnings. Faces are visited
    // by rising index, so every row ends up ascending.
    std::vector<int32_t> fill(out.start.begin(), out.start.end() - 1);
    for (int64_t i = 0; i < faces.size; ++i) {
        const int n = distinct(faces[i], nodes);
        for (int k = 0; k < n; ++k) out.faces[fill[nodes[k]]++] = static_cast<int32_t>(i);
    }
}

void face_frame(const double (*p)[3], Cface& face) {
    const int k = face.nnode == 3 ? 3 : 4;
    const double scale = k == 3 ? 1.0 / 3.0 : 0.25;
    double c[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < k; ++i)
        for (int a = 0; a < 3; ++a) c[a] += p[i][a];
    for (int a = 0; a < 3; ++a) c[a] *= scale;
    double r[4][3];
    for (int i = 0; i < k; ++i)
        for (int a = 0; a < 3; ++a) r[i][a] = p[i][a] - c[a];
    double n[3] = {0.0, 0.0, 0.0};
    int32_t zero;
    // Sums the unit normals of the triangles formed by the centroid and each edge. Normalising
    // before adding gives a small triangle the same weight as a large one, which matters for a
    // quad whose corners are not in one plane.
    for (int i = 0; i < k; ++i) {
        double x[3];
        vec3_cross(r[i], r[(i + 1) % k], x);
        vec3_normalize(x, &zero);
        for (int a = 0; a < 3; ++a) n[a] += x[a];
    }
    vec3_normalize(n, &zero);
    // The first edge fixes the tangent directions, so the corner order decides them. Corners
    // (0,0,0), (1,0,0), (0,1,0) give normal (0,0,1), t2 = (0,-1,0) and t1 = (1,0,0), along that
    // edge.
    double e[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    vec3_normalize(e, &zero);
    vec3_copy(n, face.normal);
    vec3_cross(e, face.normal, face.t2);
    vec3_normalize(face.t2, &zero);
    vec3_cross(face.normal, face.t2, face.t1);
    vec3_normalize(face.t1, &zero);
}

void vertex_normals(const zq::vector<Cface>& cfaces, const VertexFaces& vertex_faces,
                    zq::vector<Ccvertex>& cvertices) {
    for (int64_t v = 0; v < cvertices.size; ++v) {
        double sum[3] = {0.0, 0.0, 0.0};
        // The lists reach only to the largest vertex index used by a face; vertices after it have
        // no row to read.
        if (v < vertex_faces.size()) {
            for (int32_t f : vertex_faces[v]) {
                const Cface& face = cfaces[f];
                // A face of negative orient counts flipped (and scaled by it).
                const double w = face.orient < 0.0 ? face.orient : 1.0;
                for (int a = 0; a < 3; ++a) sum[a] += face.normal[a] * w;
            }
        }
        int32_t zero;
        vec3_normalize(sum, &zero);
        vec3_copy(sum, cvertices[v].normal);
    }
}

void match_parents(Csurface_p& surface) {
    if (surface.parents.size == 0) return;
    // Collects, per contact vertex, the corners found next to it. If children (10,13,15) and
    // (11,14,13) touch parent corners 10 and 11, vertex 13 receives both and so lies between them.
    std::vector<std::vector<int32_t>> ends(static_cast<size_t>(surface.cvertices.size));
    for (Cface& c : surface.cfaces) {
        if (c.parent == -1) continue;
        if (c.nnode != 3) throw 1;
        const Cface& parent = surface.parents[c.parent];
        // Parents of other node counts keep ncorner at 0, so their children match no corner and
        // are skipped below.
        int ncorner = 0;
        if (parent.nnode == 6) ncorner = 3;
        if (parent.nnode == 8) ncorner = 4;
        int slot = -1;
        for (int k = 0; k < 3 && slot < 0; ++k)
            for (int j = 0; j < ncorner; ++j)
                if (c.node_id[k] == parent.node_id[j]) {
                    slot = k;
                    break;
                }
        // A child that touches no parent corner, such as one joining midside vertices, keeps its
        // slot value and records nothing.
        if (slot < 0) continue;
        c.slot = slot;
        // Matching compares node_id, but the recorded ends are node entries, because they are used
        // below as indices into cvertices.
        for (int k = 0; k < 3; ++k)
            if (k != slot) ends[c.node[k]].push_back(c.node[slot]);
    }
    for (size_t v = 0; v < ends.size(); ++v) {
        std::vector<int32_t>& e = ends[v];
        if (e.empty()) continue;
        std::sort(e.begin(), e.end());
        // Children on both sides of a shared edge record the same corner twice, so duplicates must
        // go before the ends are counted. The sort also puts the smaller index into parent1.
        e.erase(std::unique(e.begin(), e.end()), e.end());
        Ccvertex& vertex = surface.cvertices[static_cast<int64_t>(v)];
        if (e.size() == 2) {
            vertex.parent1 = e[0];
            vertex.parent2 = e[1];
            continue;
        }
        dlog("cvertex.", v, ".spp = ", V3(vertex.x, vertex.y, vertex.z));
        for (int32_t corner : e) {
            const Ccvertex& cv = surface.cvertices[corner];
            dlog("cvertex_corner.", corner, ".spp = ", V3(cv.x, cv.y, cv.z));
        }
        throw 1;
    }
}

double search_radius(const Csurface_p& surface) {
    std::vector<std::pair<int32_t, int32_t>> edges;
    edges.reserve(static_cast<size_t>(surface.cfaces.size) * 4);
    for (const Cface& f : surface.cfaces) {
        const int k = f.node[3] == -1 ? 3 : 4;
        for (int i = 0; i < k; ++i) {
            const int32_t a = f.node[i], b = f.node[(i + 1) % k];
            // Ordering the two ends makes an edge walked in opposite directions by two faces
            // compare equal. Two triangles sharing an edge give 6 pairs, of which 5 remain.
            edges.emplace_back(std::min(a, b), std::max(a, b));
        }
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    if (edges.empty()) return 0.0;
    const double inv = 1.0 / static_cast<double>(edges.size());
    double sum = 0.0;
    for (const auto& [a, b] : edges) {
        double pa[3], pb[3];
        vertex_xyz(surface.cvertices[a], pa);
        vertex_xyz(surface.cvertices[b], pb);
        sum += distance(pa, pb) * inv;
    }
    return sum;
}

int32_t grid_cells_per_axis(int64_t nface) {
    // For 100 faces, 8 and 64 are too small and 512 is enough, giving 3 cells per axis and 27 in
    // total. Exactly 8 faces already give 2, since the comparison is strict.
    int64_t power = 8;
    for (int32_t n = 1; n <= 7; ++n, power *= 8)
        if (power > nface) return n;
    return 8;
}

void build_grid(const double* coords, const zq::vector<Cface>& faces, Cgrid& grid) {
    grid.ncell = grid_cells_per_axis(faces.size);
    const double inf = std::numeric_limits<double>::infinity();
    double mn[3] = {inf, inf, inf}, mx[3] = {-inf, -inf, -inf};
    for (const Cface& f : faces)
        for (int k = 0; k < 3; ++k) {
            const double* p = coords + 3 * static_cast<int64_t>(f.node[k]);
            for (int a = 0; a < 3; ++a) {
                // A NaN coordinate fails both comparisons and leaves the bounds as they were.
                if (p[a] < mn[a]) mn[a] = p[a];
                if (p[a] > mx[a]) mx[a] = p[a];
            }
        }
    double extent = 0.0, centre[3];
    for (int a = 0; a < 3; ++a) {
        // Without faces the bounds are still infinite and the centre becomes NaN. The box is then
        // NaN as well, so later range queries come out invalid.
        centre[a] = (mn[a] + mx[a]) * 0.5;
        extent = std::max(extent, mx[a] - mn[a]);
    }
    // The margin exceeds the 1e-05 by which face boxes grow below, so faces on the rim stay inside
    // the cube at moderate coordinate sizes. It also gives a single point a cube of nonzero size.
    const double half = extent / 2.0 + 0.0001;
    for (int a = 0; a < 3; ++a) {
        grid.box_min[a] = centre[a] - half;
        grid.box_max[a] = centre[a] + half;
    }

    const int64_t ncells = static_cast<int64_t>(grid.ncell) * grid.ncell * grid.ncell;
    std::vector<CellRange> ranges(static_cast<size_t>(faces.size));
    for (int64_t i = 0; i < faces.size; ++i) {
        const Cface& f = faces[i];
        double lo[3], hi[3];
        const double* p = coords + 3 * static_cast<int64_t>(f.node[0]);
        for (int a = 0; a < 3; ++a) lo[a] = hi[a] = p[a];
        for (int k = 1; k < 4; ++k) {
            if (f.node[k] == -1) continue;
            const double* q = coords + 3 * static_cast<int64_t>(f.node[k]);
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], q[a]);
                hi[a] = std::max(hi[a], q[a]);
            }
        }
        // A flat face lying exactly on a plane between cells is listed on both sides thanks to
        // this growth.
        for (int a = 0; a < 3; ++a) {
            lo[a] -= 1e-05;
            hi[a] += 1e-05;
        }
        cell_range(grid, lo, hi, ranges[static_cast<size_t>(i)]);
    }
    // The lowest cells let for_each_face report a face once without a visited set. An index is at
    // most 7 and fits a byte; -1 would not, but a range containing it is listed in no cell, so the
    // 0 stored instead is not consulted.
    grid.face_lo.assign(3 * ranges.size(), 0);
    for (size_t i = 0; i < ranges.size(); ++i)
        for (int a = 0; a < 3; ++a)
            grid.face_lo[3 * i + a] = static_cast<uint8_t>(std::max(ranges[i].lo[a], 0));
    grid.cell_start.assign(static_cast<size_t>(ncells) + 1, 0);
    const int32_t n = grid.ncell;
    // Counting and filling share this walk so that they visit identical cells. The key must match
    // the one in for_each_face: with n = 3, cell (2,1,0) has key 5.
    auto each_cell = [n](const CellRange& r, auto g) {
        if (!r.valid()) return;
        for (int32_t iz = r.lo[2]; iz <= r.hi[2]; ++iz)
            for (int32_t iy = r.lo[1]; iy <= r.hi[1]; ++iy)
                for (int32_t ix = r.lo[0]; ix <= r.hi[0]; ++ix) g((iz * n + iy) * n + ix);
    };
    for (const CellRange& r : ranges) each_cell(r, [&](int32_t key) { ++grid.cell_start[key + 1]; });
    for (size_t k = 1; k < grid.cell_start.size(); ++k) grid.cell_start[k] += grid.cell_start[k - 1];
    grid.cell_faces.resize(static_cast<size_t>(grid.cell_start.back()));
    std::vector<int32_t> fill(grid.cell_start.begin(), grid.cell_start.end() - 1);
    for (size_t i = 0; i < ranges.size(); ++i)
        each_cell(ranges[i], [&](int32_t key) { grid.cell_faces[fill[key]++] = static_cast<int32_t>(i); });
}

// A box reaching past the cube gives an invalid range even where it overlaps the grid, so search
// boxes need clamped_box first.
void cell_range(const Cgrid& grid, const double lo[3], const double hi[3], CellRange& range) {
    corner_cells(grid, lo, range.lo);
    corner_cells(grid, hi, range.hi);
}

std::vector<int32_t> faces_in(const Cgrid& grid, const CellRange& range) {
    std::vector<int32_t> out;
    for_each_face(grid, range, [&](int32_t f) { out.push_back(f); });
    // Faces arrive in cell order and already distinct, so sorting is enough.
    std::sort(out.begin(), out.end());
    return out;
}

// For a cube from 0 to 10, centre 12 and half 1 first give lo = 11 and hi = 10; the second pair of
// clamps makes both 10, which selects the last cell. A NaN centre stays NaN and yields an invalid
// range.
void clamped_box(const Cgrid& grid, const double centre[3], double half, double lo[3],
                 double hi[3]) {
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::max(centre[a] - half, grid.box_min[a]);
        hi[a] = std::min(centre[a] + half, grid.box_max[a]);
        // A box that misses the cube on one side is clamped onto its boundary cells.
        lo[a] = std::min(lo[a], grid.box_max[a]);
        hi[a] = std::max(hi[a], grid.box_min[a]);
    }
}

void prepare_surface(Csurface_p& surface, int32_t group, const double* coords,
                     zq::vector<Cface>& faces, bool plot_mode, int nthreads) {
    // Cleared first, so an exception from any later step leaves the surface marked as unmapped.
    surface.mapped_group = -1;
    for (Cface& f : surface.cfaces) {
        double p[4][3];
        for (int k = 0; k < f.nnode; ++k) vertex_xyz(surface.cvertices[f.node[k]], p[k]);
        face_frame(p, f);
    }
    // The frames above must be finished by now, because vertex_normals sums the face normals
    // through these lists.
    build_vertex_faces(surface.cfaces, surface.vertex_faces);
    vertex_normals(surface.cfaces, surface.vertex_faces, surface.cvertices);

    Cgrid grid;
    build_grid(coords, faces, grid);
    for (Cface& f : faces) {
        double p[3][3];
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a) p[k][a] = coords[3 * static_cast<int64_t>(f.node[k]) + a];
        face_frame(p, f);
    }
    // The grid is local to this call and serves this one mapping; the display face frames are
    // written into the caller's faces and outlast it.
    map_vertices(surface, coords, faces, grid, plot_mode, nthreads);
    surface.mapped_group = group;
}

}  // namespace zq::contact
