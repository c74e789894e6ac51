// This file holds the distribution of contact-point results: the placement of
// B-spline-side points on display triangles, the node sums of both kinds of
// side, the area shares of contact vertices, the spreading of vertex sums onto
// display nodes and the merge into the group maps by result kind.
#include "contact/result_distribution.h"

#include <algorithm>
#include <cmath>

#include "contact/contact_geometry.h"
#include "contact/vertex_mapping.h"
#include "core/math_kernel.h"

namespace zq::contact {

namespace {

// The scalar weighted sums, the face-averaged means, and every scalar field.
constexpr double Cnode_sum::*kSums[] = {&Cnode_sum::sum_d,   &Cnode_sum::sum_e,
                                        &Cnode_sum::sum_f,   &Cnode_sum::sum_ade,
                                        &Cnode_sum::sum_be,  &Cnode_sum::sum_hc};
// FaceMean::add lists its six values in this order and both sum functions write entry k back
// through kMeans[k], so a change of order here must be made there too. sum_vec_b and per_area_d
// are in neither table and are handled by hand wherever records are combined.
constexpr double Cnode_sum::*kMeans[] = {&Cnode_sum::mean_a, &Cnode_sum::mean_b,
                                         &Cnode_sum::mean_c, &Cnode_sum::mean_g,
                                         &Cnode_sum::mean_m, &Cnode_sum::mean_n};

// Sums of the face-averaged values of the points counted on one face, in the
// order of kMeans; after finish(), the face means.
struct FaceMean {
    int32_t count = 0;
    double value[6] = {};

    void add(const Cctpoint& p) {
        const double v[6] = {p.val_a, p.val_b, p.val_c, p.val_g, p.val_m, p.val_n};
        ++count;
        for (int k = 0; k < 6; ++k) value[k] += v[k];
    }
    // A face without points keeps its zeros here, and count stays 0 so that vertex_sums can tell
    // such a face from one whose mean really is 0. It must run once, after the last add, because a
    // second call would divide again.
    void finish() {
        if (count > 0)
            for (double& v : value) v /= count;
    }
};

// Adds the weighted sums of one point with weight w.
void add_weighted(Cnode_sum& r, const Cctpoint& p, double w) {
    // The vector components keep their sign, so opposite contributions cancel, while the products
    // built with fabs below cannot cancel that way. As the weights of a point add up to 1, the
    // records of one face together receive the full value of the point.
    for (int a = 0; a < 3; ++a) r.sum_vec_b[a] += w * p.vec_b[a];
    r.sum_d += w * p.val_d;
    r.sum_e += w * p.val_e;
    r.sum_f += w * std::fabs(p.val_f);
    r.sum_ade += w * std::fabs(p.val_a) * std::fabs(p.val_d - p.val_e) * 0.5;
    r.sum_be += w * std::fabs(p.val_b * p.val_e);
    r.sum_hc += w * std::fabs(p.val_h * p.val_c);
}

// Shape-function weights of (u, v) on a face of nnode (3 or 4) corners.
void weights(int32_t nnode, double u, double v, double w[4]) {
    // At u = v = 0.5 a triangle gives 0, 0.5, 0.5 and a quadrilateral gives 0.25 four times. The
    // weights add up to 1 even for a point slightly outside the face, where one of them turns
    // negative: u = -0.05, v = 0.5 on a triangle gives 0.55, -0.05, 0.5.
    if (nnode == 3) {
        w[0] = 1.0 - u - v;
        w[1] = u;
        w[2] = v;
        w[3] = 0.0;
        return;
    }
    const double uv = u * v;
    w[0] = 1.0 - u - v + uv;
    w[1] = u - uv;
    w[2] = uv;
    w[3] = v - uv;
}

// The corner a point at exactly (0,0), (1,0), (0,1) or (1,1) sits on; -1 for
// any other point. Triangle: (0,1) and (1,1) are corner 2; quadrilateral:
// (1,1) is corner 2 and (0,1) corner 3.
int corner_of(int32_t nnode, double u, double v) {
    // The comparisons are exact on purpose of the rule above: a coordinate such as 1e-17 is not a
    // corner, and its point then counts for the mean of its own face alone.
    if (u == 0.0 && v == 0.0) return 0;
    if (u == 1.0 && v == 0.0) return 1;
    if (u == 1.0 && v == 1.0) return 2;
    if (u == 0.0 && v == 1.0) return nnode == 3 ? 2 : 3;
    return -1;
}

const double* node_xyz(const double* coords, int32_t n) {
    // The index is widened before the product is used as an offset, since 3 * n would overflow 32
    // bits for n above 715827882.
    return coords + 3 * static_cast<int64_t>(n);
}

// The result is twice the area of triangle a, b, c, so callers multiply by 0.5. Corners on one
// line give 0.
double cross_length(const double* a, const double* b, const double* c) {
    const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    double x[3];
    vec3_cross(e1, e2, x);
    return std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
}

// Records for the given node indexes (any order, repeats allowed): ascending,
// with index[node] = its record position.
NodeSums make_records(std::vector<int32_t> nodes, std::vector<int32_t>& index) {
    // Nodes {7, 2, 7} become two records, with index[2] = 0 and index[7] = 1. Entries for other
    // nodes keep the -1 the caller filled in, which vertex_sums relies on to detect an edge end
    // without a record. The caller must size index beyond the largest node.
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    NodeSums out(nodes.size());
    for (size_t k = 0; k < nodes.size(); ++k) {
        out[k].node = nodes[k];
        index[static_cast<size_t>(nodes[k])] = static_cast<int32_t>(k);
    }
    return out;
}

// The faces of a polygon side that its points touch: a face index outside the
// surface throws 1; faces that are not assigned are not touched.
std::vector<uint8_t> touched_faces(const Csurface_p& s, const zq::vector<Cctpoint>& points,
                                   const Side& side) {
    // The range check covers the points on unassigned faces as well. After it has passed,
    // vertex_sums can use the same face indexes without checking them again.
    std::vector<uint8_t> touched(static_cast<size_t>(s.cfaces.size), 0);
    for (const Cctpoint& p : points) {
        const int32_t f = p.*side.icface;
        if (f < 0 || f >= s.cfaces.size) throw 1;
        if (s.cfaces[f].assigned) touched[static_cast<size_t>(f)] = 1;
    }
    return touched;
}

// Vertices with both parents at -1 are corners and carry the area shares; those with two parents
// lie between them and are averaged from their ends. A vertex with just one parent set matches
// neither test and is passed over by both steps.
bool is_corner_vertex(const Ccvertex& v) { return v.parent1 == -1 && v.parent2 == -1; }
bool is_mid_edge_vertex(const Ccvertex& v) { return v.parent1 != -1 && v.parent2 != -1; }

double vec_length(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Value of a record for each result kind, and whether the group entry keeps
// a running mean (else a sum).
struct KindRule {
    double (*value)(const Cnode_sum&);
    bool running_mean;
};
// The position in the table is the kind number, so entries cannot be moved or inserted in between.
// Kind 9 takes the length after the components of a node have been summed, so the group map adds
// up lengths from different pairs, not vectors.
constexpr KindRule kKinds[15] = {
    {[](const Cnode_sum& r) { return r.per_area_d; }, false},             // 0
    {[](const Cnode_sum& r) { return r.mean_n; }, true},                  // 1
    {[](const Cnode_sum& r) { return r.mean_c; }, true},                  // 2
    {[](const Cnode_sum& r) { return r.sum_f; }, false},                  // 3
    {[](const Cnode_sum& r) { return r.sum_d; }, false},                  // 4
    {[](const Cnode_sum& r) { return r.mean_a; }, true},                  // 5
    {[](const Cnode_sum& r) { return r.mean_b; }, true},                  // 6
    {[](const Cnode_sum& r) { return r.mean_g; }, true},                  // 7
    {[](const Cnode_sum& r) { return r.mean_m; }, true},                  // 8
    {[](const Cnode_sum& r) { return vec_length(r.sum_vec_b); }, false},  // 9
    {[](const Cnode_sum& r) { return r.sum_d - r.sum_e; }, false},        // 10
    {[](const Cnode_sum& r) { return r.sum_e; }, false},                  // 11
    {[](const Cnode_sum& r) { return r.sum_ade; }, false},                // 12
    {[](const Cnode_sum& r) { return r.sum_be; }, false},                 // 13
    {[](const Cnode_sum& r) { return r.sum_hc; }, false},                 // 14
};

}  // namespace

std::vector<Placement> place_points(const double* coords, const zq::vector<Cface>& faces,
                                    const zq::vector<Cctpoint>& points) {
    Cgrid grid;
    build_grid(coords, faces, grid);
    // The search reach h for all points is the longest edge of face 0, which requires at least one
    // face; distribute_pair skips groups without faces before coming here.
    double h = 0.0;
    {
        const Cface& f = faces[0];
        for (int k = 0; k < 3; ++k) {
            const double* a = node_xyz(coords, f.node[k]);
            const double* b = node_xyz(coords, f.node[(k + 1) % 3]);
            const double e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            h = std::max(h, vec_length(e));
        }
    }
    std::vector<Placement> out(static_cast<size_t>(points.size));
    for (int64_t i = 0; i < points.size; ++i) {
        const Cctpoint& p = points[i];
        double lo[3], hi[3];
        clamped_box(grid, p.pos, h, lo, hi);
        CellRange range;
        cell_range(grid, lo, hi, range);
        // Smallest excess outside [0, 1] in u and v; ties to the lower face index.
        double best_excess = 1e100;
        // The entry starts with face -1, which still stands after the search if no triangle
        // accepted the point. The visit below writes straight into the result through this
        // reference.
        Placement& best = out[static_cast<size_t>(i)];
        int64_t nface = 0;
        for_each_face(grid, range, [&](int32_t f) {
            ++nface;
            const Cface& face = faces[f];
            if (face.nnode != 3) throw 1;
            double u, v;
            tri_local(node_xyz(coords, face.node[0]), node_xyz(coords, face.node[1]),
                      node_xyz(coords, face.node[2]), p.pos, u, v);
            // The test is written as a negated acceptance so that a NaN in u or v, as a degenerate
            // triangle can produce, rejects the face. The 0.1 margin lets a point just off the
            // mesh edge still find a triangle.
            if (!(u >= -0.1 && u <= 1.1 && v >= -0.1 && v <= 1.1 && u + v <= 1.1)) return;
            // For u = 1.05, v = -0.02 the excess is 0.05 + 0.02 = 0.07, while a point inside the
            // triangle scores 0. A point on a shared edge can score 0 on both triangles, and the
            // index rule then makes the choice independent of the order in which the grid yields
            // faces.
            const double excess = (u < 0.0 ? -u : u > 1.0 ? u - 1.0 : 0.0) +
                                  (v < 0.0 ? -v : v > 1.0 ? v - 1.0 : 0.0);
            if (excess < best_excess || (excess == best_excess && f < best.face)) {
                best_excess = excess;
                best = {f, u, v};
            }
        });
        if (nface == 0) throw 1;
        if (best.face < 0) throw 1;
    }
    return out;
}

NodeSums sums_by_position(const double* coords, const zq::vector<Cface>& faces,
                          const VertexFaces& node_faces, const zq::vector<Cctpoint>& points) {
    const std::vector<Placement> placed = place_points(coords, faces, points);
    std::vector<int32_t> index(static_cast<size_t>(node_faces.size()), -1);
    std::vector<int32_t> corners;
    for (const Placement& pl : placed)
        for (int k = 0; k < 3; ++k) {
            const int32_t n = faces[pl.face].node[k];
            if (n < 0) throw 1;
            corners.push_back(n);
        }
    NodeSums rec = make_records(std::move(corners), index);

    std::vector<FaceMean> mean(static_cast<size_t>(faces.size));
    for (size_t i = 0; i < placed.size(); ++i) {
        const Cctpoint& p = points[static_cast<int64_t>(i)];
        const Placement& pl = placed[i];
        const Cface& face = faces[pl.face];
        double w[4];
        weights(3, pl.u, pl.v, w);
        // The weighted sums go to the three corners of the chosen triangle only. For a point
        // exactly on a corner the weights are 1 there and 0 at the other two, so the sums already
        // belong to that node alone.
        for (int k = 0; k < 3; ++k) add_weighted(rec[index[face.node[k]]], p, w[k]);
        const int corner = corner_of(3, pl.u, pl.v);
        if (corner >= 0) {
            if (face.nnode != 3) throw 1;
            // A point on a corner counts in full on all faces around that node, so the means do
            // not depend on which of those triangles place_points happened to choose.
            for (int32_t g : node_faces[face.node[corner]]) mean[g].add(p);
        } else {
            mean[pl.face].add(p);
        }
    }
    for (FaceMean& m : mean) m.finish();

    // Means over all faces of the node, faces without points counting as 0.
    for (Cnode_sum& r : rec) {
        const auto list = node_faces[r.node];
        double s[6] = {};
        for (int32_t g : list)
            for (int k = 0; k < 6; ++k) s[k] += mean[g].value[k];
        // The divisor is the full number of faces around the node. With six faces, two of them
        // with mean 3 and four without points, the node gets 6 / 6 = 1; vertex_sums would give 3
        // for the same case, as it leaves empty faces out.
        for (int k = 0; k < 6; ++k) r.*kMeans[k] = s[k] / static_cast<double>(list.size());
    }

    // A third of each adjacent triangle's area is the node's share.
    std::vector<double> third(static_cast<size_t>(faces.size), -1.0);
    for (Cnode_sum& r : rec) {
        double share = 0.0;
        for (int32_t g : node_faces[r.node]) {
            double& a = third[g];
            // A negative entry means not yet computed, which no area can be, so each triangle is
            // measured once however many recorded nodes share it.
            if (a < 0.0) {
                const Cface& f = faces[g];
                if (f.nnode != 3) throw 1;
                a = cross_length(node_xyz(coords, f.node[0]), node_xyz(coords, f.node[1]),
                                 node_xyz(coords, f.node[2])) * 0.5 / 3.0;
            }
            share += a;
        }
        if (share == 0.0) throw 1;
        r.per_area_d = r.sum_d / share;
    }
    return rec;
}

AreaShares area_shares(const double* coords, const zq::vector<Cface>& faces,
                       const Csurface_p& s, const zq::vector<Cctpoint>& points,
                       const Side& side) {
    // The work runs in stages: touched faces give the corner vertices, these give the faces and
    // parents whose area is needed, these give the vertices to position, and the areas are then
    // shared out. Positions are computed only for marked vertices, so an unmapped vertex elsewhere
    // on the surface does not cause a failure.
    const std::vector<uint8_t> touched = touched_faces(s, points, side);
    const size_t nv = static_cast<size_t>(s.cvertices.size);

    // Touched corner vertices.
    std::vector<uint8_t> corner(nv, 0);
    for (int64_t f = 0; f < s.cfaces.size; ++f) {
        if (!touched[static_cast<size_t>(f)]) continue;
        const Cface& face = s.cfaces[f];
        for (int k = 0; k < face.nnode; ++k)
            if (is_corner_vertex(s.cvertices[face.node[k]])) corner[face.node[k]] = 1;
    }

    // Area faces, area parents and the vertices whose positions they need.
    std::vector<uint8_t> area_face(static_cast<size_t>(s.cfaces.size), 0);
    std::vector<uint8_t> area_parent(static_cast<size_t>(s.parents.size), 0);
    std::vector<uint8_t> needs_position(nv, 0);
    for (size_t v = 0; v < nv; ++v) {
        if (!corner[v]) continue;
        // The share takes in all assigned faces around the corner, including those no point
        // touches, because the value per area refers to the whole surroundings of the vertex. A
        // face with a parent is replaced by that parent's area.
        for (int32_t g : s.vertex_faces[static_cast<int64_t>(v)]) {
            const Cface& face = s.cfaces[g];
            if (!face.assigned) continue;
            if (face.parent == -1) {
                area_face[g] = 1;
                for (int k = 0; k < face.nnode; ++k) needs_position[face.node[k]] = 1;
            } else {
                area_parent[face.parent] = 1;
                const Cface& parent = s.parents[face.parent];
                // The first half of a parent's nodes are its corners: 3 of 6 or 4 of 8. Only these
                // are needed for the area.
                for (int k = 0; k < parent.nnode / 2; ++k) needs_position[parent.node[k]] = 1;
            }
        }
    }

    // Mapped positions on the display faces.
    std::vector<double> pos(3 * nv, 0.0);
    for (size_t v = 0; v < nv; ++v) {
        if (!needs_position[v]) continue;
        const Cmapping_info& m = s.mapping[static_cast<int64_t>(v)];
        // This also refuses the unmapped index -1. For a plain face the assigned flag already
        // excludes it, but for a parent that flag speaks only for the nodes of one child face, not
        // for all corners of the parent.
        if (m.id_cface_geo < 0 || m.id_cface_geo >= faces.size) throw 1;
        const Cface& f = faces[m.id_cface_geo];
        const double w0 = 1.0 - m.u - m.v;
        const double* q0 = node_xyz(coords, f.node[0]);
        const double* q1 = node_xyz(coords, f.node[1]);
        const double* q2 = node_xyz(coords, f.node[2]);
        for (int a = 0; a < 3; ++a) pos[3 * v + a] = w0 * q0[a] + m.u * q1[a] + m.v * q2[a];
    }
    auto P = [&](int32_t v) { return &pos[3 * static_cast<size_t>(v)]; };
    // Area of a polygon over its corners 0 .. ncorner-1 (3 or 4).
    auto polygon_area = [&](const int32_t* node, int ncorner) {
        double a = cross_length(P(node[0]), P(node[1]), P(node[2])) * 0.5;
        // A quadrilateral is split along the diagonal from corner 0 to corner 2; a unit square
        // gives 0.5 + 0.5 = 1. This requires the corners to be stored in order around the face.
        if (ncorner == 4) a += cross_length(P(node[0]), P(node[2]), P(node[3])) * 0.5;
        return a;
    };
    std::vector<double> face_area(static_cast<size_t>(s.cfaces.size), 0.0);
    for (int64_t g = 0; g < s.cfaces.size; ++g)
        if (area_face[static_cast<size_t>(g)])
            face_area[static_cast<size_t>(g)] = polygon_area(s.cfaces[g].node, s.cfaces[g].nnode);
    std::vector<double> parent_area(static_cast<size_t>(s.parents.size), 0.0);
    for (int64_t g = 0; g < s.parents.size; ++g)
        if (area_parent[static_cast<size_t>(g)])
            parent_area[static_cast<size_t>(g)] =
                polygon_area(s.parents[g].node, s.parents[g].nnode / 2);

    AreaShares out;
    out.share.assign(nv, 0.0);
    out.has_share.assign(nv, 0);
    for (size_t v = 0; v < nv; ++v) {
        if (!corner[v]) continue;
        double share = 0.0;
        for (int32_t g : s.vertex_faces[static_cast<int64_t>(v)]) {
            const Cface& face = s.cfaces[g];
            if (face.parent == -1) {
                // An unassigned plain face was never marked in area_face, so its area is still 0
                // and it needs no test here. A triangle of area 6 gives each corner 2, and a
                // quadrilateral of area 8 also gives 2.
                share += face_area[g] * (face.nnode == 3 ? 1.0 / 3.0 : 0.25);
            } else if (face.slot != -1 && face.node[face.slot] == static_cast<int32_t>(v)) {
                // The slot test lets a child face pass on its parent's area only to the vertex in
                // its slot, so other vertices of the child do not collect it. A child with slot -1
                // passes on nothing.
                share += parent_area[face.parent] *
                         (s.parents[face.parent].nnode == 6 ? 1.0 / 3.0 : 0.25);
            }
        }
        out.share[v] = share;
        out.has_share[v] = 1;
    }
    return out;
}

NodeSums vertex_sums(const Csurface_p& s, const AreaShares& shares,
                     const zq::vector<Cctpoint>& points, const Side& side) {
    const std::vector<uint8_t> touched = touched_faces(s, points, side);
    std::vector<int32_t> index(static_cast<size_t>(s.cvertices.size), -1);
    std::vector<int32_t> vertices;
    for (int64_t f = 0; f < s.cfaces.size; ++f)
        if (touched[static_cast<size_t>(f)])
            for (int k = 0; k < s.cfaces[f].nnode; ++k) vertices.push_back(s.cfaces[f].node[k]);
    NodeSums rec = make_records(std::move(vertices), index);

    std::vector<FaceMean> mean(static_cast<size_t>(s.cfaces.size));
    for (const Cctpoint& p : points) {
        const int32_t f = p.*side.icface;
        // Points on unassigned faces are left out of the sums and the means altogether; records
        // exist only for the vertices of touched faces.
        if (!touched[static_cast<size_t>(f)]) continue;
        const Cface& face = s.cfaces[f];
        const double u = p.*side.u, v = p.*side.v;
        double w[4];
        weights(face.nnode, u, v, w);
        for (int k = 0; k < face.nnode; ++k) {
            if (face.node[k] < 0) throw 1;
            Cnode_sum& r = rec[index[face.node[k]]];
            add_weighted(r, p, w[k]);
            // per_area_d starts as the same sum as sum_d but is kept apart, because the two are
            // treated differently when mid-edge vertices pass on their values. It becomes a value
            // per area only at the division by the share further down.
            r.per_area_d += w[k] * p.val_d;
        }
        const int c = corner_of(face.nnode, u, v);
        if (c >= 0) {
            for (int32_t g : s.vertex_faces[face.node[c]]) mean[g].add(p);
        } else {
            mean[f].add(p);
        }
    }
    for (FaceMean& m : mean) m.finish();

    // Means over the vertex's faces that hold points.
    for (Cnode_sum& r : rec) {
        double sum[6] = {};
        int n = 0;
        for (int32_t g : s.vertex_faces[r.node]) {
            // Faces without points are left out of the divisor too. A vertex whose faces all lack
            // points keeps means of 0.
            if (mean[g].count <= 0) continue;
            ++n;
            for (int k = 0; k < 6; ++k) sum[k] += mean[g].value[k];
        }
        if (n > 0)
            for (int k = 0; k < 6; ++k) r.*kMeans[k] = sum[k] / n;
    }

    const bool has_parents = s.parents.size > 0;
    // The count starts at 1 for the record's own sums and grows with each mid-edge vertex that
    // adds to it, so it is the divisor for the average taken later.
    std::vector<int32_t> contributions(rec.size(), 1);
    // An end whose vertex has no record gives a null pointer, which the users of this helper skip.
    // Call it only for mid-edge vertices, since a parent of -1 would index before the array.
    auto end_records = [&](const Ccvertex& m, Cnode_sum* out[2]) {
        const int32_t ends[2] = {m.parent1, m.parent2};
        for (int e = 0; e < 2; ++e) out[e] = index[ends[e]] >= 0 ? &rec[index[ends[e]]] : nullptr;
    };
    // Mid-edge vertices pass their sums to the ends of their edge.
    if (has_parents) {
        for (size_t k = 0; k < rec.size(); ++k) {
            const Ccvertex& m = s.cvertices[rec[k].node];
            if (!is_mid_edge_vertex(m)) continue;
            Cnode_sum* ends[2];
            end_records(m, ends);
            for (Cnode_sum* e : ends) {
                if (!e) continue;
                // Half of val_d's sum goes to each end so that the total over the corners is
                // preserved before dividing by area. The other fields are added whole and averaged
                // later: a corner with sum_d = 2 and one mid-edge neighbour with sum_d = 4 gains 2
                // in per_area_d, while its sum_d becomes (2 + 4) / 2 = 3.
                e->per_area_d += rec[k].sum_d * 0.5;
                for (int a = 0; a < 3; ++a) e->sum_vec_b[a] += rec[k].sum_vec_b[a];
                for (auto field : kSums) e->*field += rec[k].*field;
                ++contributions[static_cast<size_t>(e - rec.data())];
            }
        }
    }
    for (Cnode_sum& r : rec) {
        if (!is_corner_vertex(s.cvertices[r.node])) continue;
        const size_t v = static_cast<size_t>(r.node);
        // A corner without area gives no value per area: refused like a
        // display node without area.
        if (!shares.has_share[v] || shares.share[v] == 0.0) throw 1;
        // This must come after the mid-edge halves have been added and before the mid-edge
        // vertices read their ends, which then average values that are already per area.
        r.per_area_d /= shares.share[v];
    }
    if (has_parents) {
        // The corners are averaged in a loop of their own before any mid-edge vertex reads them;
        // merging the two loops would let some read undivided sums.
        for (size_t k = 0; k < rec.size(); ++k) {
            Cnode_sum& r = rec[k];
            if (!is_corner_vertex(s.cvertices[r.node])) continue;
            const double n = contributions[k];
            for (int a = 0; a < 3; ++a) r.sum_vec_b[a] /= n;
            for (auto field : kSums) r.*field /= n;
        }
        for (Cnode_sum& r : rec) {
            const Ccvertex& m = s.cvertices[r.node];
            if (!is_mid_edge_vertex(m)) continue;
            Cnode_sum* ends[2];
            end_records(m, ends);
            // The mid-edge record is overwritten, not added to: ends with 3 and 5 give 4. An end
            // without a record counts as 0, so a single end with 3 gives 1.5. The fields in kMeans
            // are not touched and keep the vertex's own face means.
            auto half_sum = [&](auto get) {
                double sum = 0.0;
                for (Cnode_sum* e : ends)
                    if (e) sum += get(*e);
                return 0.5 * sum;
            };
            r.per_area_d = half_sum([](const Cnode_sum& e) { return e.per_area_d; });
            for (int a = 0; a < 3; ++a)
                r.sum_vec_b[a] = half_sum([a](const Cnode_sum& e) { return e.sum_vec_b[a]; });
            for (auto field : kSums)
                r.*field = half_sum([field](const Cnode_sum& e) { return e.*field; });
        }
    }
    return rec;
}

NodeSums spread_to_nodes(const zq::vector<Cmapping_info>& mapping, const NodeSums& vertex,
                         int64_t nnode, const zq::vector<Cface>& faces) {
    std::vector<int32_t> index(static_cast<size_t>(nnode), -1);
    std::vector<int32_t> nodes;
    for (const Cnode_sum& r : vertex) {
        // This first pass checks the vertex, face and node indexes, so the second pass can use
        // them directly. A vertex without a mapped face is skipped in both passes and adds nothing
        // to the display nodes.
        if (r.node < 0 || r.node >= mapping.size) throw 1;
        const int32_t f = mapping[r.node].id_cface_geo;
        if (f == -1) continue;
        if (f < 0 || f >= faces.size) throw 1;
        for (int k = 0; k < 3; ++k) {
            const int32_t n = faces[f].node[k];
            if (n < 0 || n >= nnode) throw 1;
            nodes.push_back(n);
        }
    }
    NodeSums rec = make_records(std::move(nodes), index);
    for (const Cnode_sum& r : vertex) {
        const Cmapping_info& m = mapping[r.node];
        if (m.id_cface_geo == -1) continue;
        double w[4];
        // The mapped (u, v) can lie outside the triangle, giving negative weights, but the three
        // weights still add up to 1, so the sums of a vertex are passed on in full.
        weights(3, m.u, m.v, w);
        for (int k = 0; k < 3; ++k) {
            Cnode_sum& t = rec[index[faces[m.id_cface_geo].node[k]]];
            for (int a = 0; a < 3; ++a) t.sum_vec_b[a] += w[k] * r.sum_vec_b[a];
            for (auto field : kSums) t.*field += w[k] * (r.*field);
            for (auto field : kMeans) t.*field += w[k] * (r.*field);
            t.per_area_d += w[k] * r.per_area_d;
        }
    }
    return rec;
}

void merge_into_group(const NodeSums& sums, int32_t kind, GroupMap& map) {
    for (const Cnode_sum& r : sums) {
        // An existing entry is left as it is; a new node starts at count 0 and value 0, which
        // makes its first running mean (0 * 0 + x) / 1 = x.
        auto& entry = map.try_emplace(r.node, 0, 0.0).first->second;
        if (kind < 0 || kind > 14) throw 1;
        const KindRule& rule = kKinds[kind];
        const double x = rule.value(r);
        auto& [count, value] = entry;
        // With count 2 and value 4, a new x of 10 gives a mean of (4 * 2 + 10) / 3 = 6, or a sum
        // of 14. The count must be raised after this line, as the formula needs the number of
        // records merged before.
        value = rule.running_mean ? (value * count + x) / (count + 1) : value + x;
        ++count;
    }
}

void distribute_pair(const CcontactResultMappingData& d, const Ccontact& contact,
                     const double* coords_i, const double* coords_j,
                     const zq::vector<Cctpoint>& points, int32_t kind, int32_t dir,
                     GroupMap& map_i, GroupMap& map_j) {
    if (points.size == 0) return;
    struct Run {
        int32_t surface, group;
        double direction;
        const double* coords;
        const Side* side;
        NodeSums sums;
    };
    Run runs[2] = {
        {contact.igseq, contact.iseq_geogroup, contact.dir_i, coords_i, &kSideI, {}},
        {contact.jgseq, contact.jseq_geogroup, contact.dir_j, coords_j, &kSideJ, {}},
    };
    // Both sides are computed before either is merged, so a failure in one side's sums leaves both
    // maps unchanged. A side that is skipped keeps an empty sums list and merges nothing.
    for (Run& run : runs) {
        const zq::vector<Cface>& faces = d.faces_geo[run.group];
        if (faces.size == 0) continue;
        // The direction is compared exactly with 1.0 and -1.0; a side with another value takes
        // part only when both sides are asked for.
        const bool passes = dir == kContactBothSides ||
                            (dir == kContactPositiveSide && run.direction == 1.0) ||
                            (dir == kContactNegativeSide && run.direction == -1.0);
        if (!passes) continue;
        const Csurface* surface = d.surfaces.find(run.surface);
        if (!surface) throw 1;
        const VertexFaces& node_faces = d.node_faces_geo[static_cast<size_t>(run.group)];
        if (surface->type == kSurfaceBSpline) {
            run.sums = sums_by_position(run.coords, faces, node_faces, points);
        } else if (surface->type == kSurfacePolygon) {
            const Csurface_p* poly = d.surfaces_p.find(surface->sface);
            // The mapping refers to the faces of the group it was made on: a
            // surface prepared for another group, or never, cannot be used.
            if (!poly || poly->mapped_group != run.group) throw 1;
            // The order is fixed: vertex_sums divides by these shares, and spread_to_nodes needs
            // the finished vertex values. Both functions must get the same points and side, or a
            // corner in vertex_sums could lack a share and throw.
            const AreaShares shares = area_shares(run.coords, faces, *poly, points, *run.side);
            const NodeSums vertex = vertex_sums(*poly, shares, points, *run.side);
            run.sums = spread_to_nodes(poly->mapping, vertex, node_faces.size(), faces);
        } else {
            throw 1;
        }
    }
    merge_into_group(runs[0].sums, kind, map_i);
    merge_into_group(runs[1].sums, kind, map_j);
}

}  // namespace zq::contact
