// Distribution of contact-point results to the nodes of the display meshes.
//
// A side whose contact surface is a B-spline surface is handled by position:
// its points are placed on the display triangles. A polygon side is handled
// through its contact faces: the points' face coordinates give weights at the
// contact vertices, and the vertex values are spread onto the display nodes
// through the vertex mapping. Node sums are merged into one ordered map per
// geometry group, from which calculate builds its CResult rows.
//
// Weights of a point at (u, v): triangle corners 0, 1, 2 get 1 - u - v, u, v;
// quadrilateral corners 0 to 3 get 1 - u - v + uv, u - uv, uv, v - uv.
// Every failure throws the int 1.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "contact/contact_records.h"
#include "zqpostslv/contact_result_mapping.h"

namespace zq::contact {

// Working sums of one display node or one contact vertex.
struct Cnode_sum {
    int32_t node = 0;          // display node or contact vertex index
    double sum_vec_b[3] = {};  // weighted sum of vec_b
    double mean_a = 0.0;       // face-averaged val_a
    double mean_b = 0.0;
    double mean_c = 0.0;
    double sum_d = 0.0;        // weighted sum of val_d
    double sum_e = 0.0;
    double sum_f = 0.0;        // weighted sum of |val_f|
    double mean_g = 0.0;
    double mean_m = 0.0;
    double mean_n = 0.0;
    double per_area_d = 0.0;   // weighted sum of val_d over the area share
    double sum_ade = 0.0;      // weighted sum of |val_a| |val_d - val_e| / 2
    double sum_be = 0.0;       // weighted sum of |val_b val_e|
    double sum_hc = 0.0;       // weighted sum of |val_h val_c|
};

// Node sums in ascending node order, one record per node that receives a
// contribution.
using NodeSums = std::vector<Cnode_sum>;

// Per group: node index -> (number of records merged, value).
using GroupMap = std::map<int32_t, std::pair<int32_t, double>>;

// The point fields of one side of a pair.
struct Side {
    double Cctpoint::*u;
    double Cctpoint::*v;
    int32_t Cctpoint::*icface;
};
inline constexpr Side kSideI{&Cctpoint::u_i, &Cctpoint::v_i, &Cctpoint::icface_i};
inline constexpr Side kSideJ{&Cctpoint::u_j, &Cctpoint::v_j, &Cctpoint::icface_j};

// A point placed on a display face.
struct Placement {
    int32_t face = -1;
    double u = 0.0, v = 0.0;
};

// B-spline sides: a display triangle and (u, v) on it for every point.
std::vector<Placement> place_points(const double* coords, const zq::vector<Cface>& faces,
                                    const zq::vector<Cctpoint>& points);

// B-spline sides: node sums of the group's nodes (node_faces: the group's
// vertex-to-face lists, one per node).
NodeSums sums_by_position(const double* coords, const zq::vector<Cface>& faces,
                          const VertexFaces& node_faces, const zq::vector<Cctpoint>& points);

// Polygon sides: the area share of every touched corner vertex (share[v],
// has_share[v] over the surface's vertices), from the mapped positions on the
// group's faces.
struct AreaShares {
    std::vector<double> share;
    std::vector<uint8_t> has_share;
};
AreaShares area_shares(const double* coords, const zq::vector<Cface>& faces,
                       const Csurface_p& surface, const zq::vector<Cctpoint>& points,
                       const Side& side);

// Polygon sides: node sums of the contact vertices of the touched faces.
NodeSums vertex_sums(const Csurface_p& surface, const AreaShares& shares,
                     const zq::vector<Cctpoint>& points, const Side& side);

// Polygon sides: the vertex sums spread onto the display nodes (nnode nodes)
// through the surface's mapping.
NodeSums spread_to_nodes(const zq::vector<Cmapping_info>& mapping, const NodeSums& vertex,
                         int64_t nnode, const zq::vector<Cface>& faces);

// Merges node sums into a group map by result kind (0 to 14).
void merge_into_group(const NodeSums& sums, int32_t kind, GroupMap& map);

// Runs the sides of one pair that pass the side filter and whose groups have
// faces, and merges their sums into the maps of their groups. coords_i and
// coords_j are the coordinates of the pair's two groups.
void distribute_pair(const CcontactResultMappingData& d, const Ccontact& contact,
                     const double* coords_i, const double* coords_j,
                     const zq::vector<Cctpoint>& points, int32_t kind, int32_t dir,
                     GroupMap& map_i, GroupMap& map_j);

}  // namespace zq::contact
