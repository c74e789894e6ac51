// Narrow phase of the interference check: the geometry of one face and the
// point-by-point test of two faces of different surfaces.
//
// All coordinates are global. A face's frame holds as columns its unit first
// edge e = unit(v1 - v0) (the next edge of non-zero length when v1 = v0),
// the in-plane axis t = n x e and its unit normal n
// (column-major, local to global); on a warped quad e is not quite normal to
// n, so local coordinates come from the frame's inverse, not its transpose.
// Local coordinates are relative to the face centroid; local z is the signed
// distance along n.
#pragma once

#include <cstdint>
#include <vector>

#include "zqpostslv/interference.h"

namespace zq::interference {

inline constexpr int kMaxFaceVertices = 4;

struct Face {
    double v[kMaxFaceVertices][3];  // vertices in input order
    double box_min[3], box_max[3];  // box of the vertices
    double centroid[3];
    double frame[9];       // columns e, t, n
    double frame_inv[9];   // inverse of frame
    double local[kMaxFaceVertices][2];  // local x, y of each vertex
    double local_min[2], local_max[2];  // their box
    double local_size;                  // its larger side
    bool convex;  // local polygon turns left at every vertex
    int32_t surface;       // position of the face's surface in the input list
    int32_t nvert;         // 3 or 4
    int32_t lo[3], hi[3];  // grid cells [lo, hi) per axis the face is binned into
};

// Fills f's box, centroid, frame, inverse and local vertices from f.v and
// f.nvert. Normal = mean of the cross products (v[k+1] - v[k]) x
// (v[k+2] - v[k+1]) over k (indexes cyclic), normalised; a degenerate face
// gets a zero normal and so never faces another.
void face_geometry(Face& f);

// Inside test of the local point (x, y) against g: the angles at the point
// subtended by g's edges, in degrees, summed; inside when the sum lies in
// [359.9, 360.1]. A point on a vertex of g is inside.
// The angles are evaluated only where their sum decides: a point farther
// outside the local box of g than its larger side sees all vertices within
// 53 degrees, so 3 or 4 edges sum to less than 213; inside a convex face the
// angles sum to 360 (rounding moves that by under 1e-5 degrees); outside a
// convex face by more than 1e-3 of its farthest vertex's distance R they sum
// to at most 360 - 4 asin(1e-3) = 359.77.
bool inside_face(const Face& g, double x, double y);

// Per surface pair (i, j), i < j, while the check runs.
struct PairState {
    double clearance;  // starts at the cell size
    double vertex[3];
    double foot[3];
    double u[3];       // unit(centre of surface j's box - centre of surface i's box)
    int32_t i, j;
    std::vector<zqpost::Cinterference_point> points;
};

// Penetration point most recently recorded in one call, for any pair; a point
// with the same vertex and foot is not recorded again straight after it.
struct LastPoint {
    bool valid = false;
    double vertex[3] = {0, 0, 0};
    double foot[3] = {0, 0, 0};
};

// Tests face a (of surface pair.i) against face b (of surface pair.j): when
// their normals oppose, the points of a (vertices, then centroid) against b,
// then those of b against a. A point whose projection falls inside the other
// face lowers the pair's clearance (distance >= 0) or is recorded as a
// penetration point (distance < 0) when the two faces face each other's
// surface (u . n_a > 0 and -u . n_b > 0). Returns false, testing nothing,
// when the normals do not oppose.
bool test_face_pair(const Face& a, const Face& b, PairState& pair, LastPoint& last);

}  // namespace zq::interference
