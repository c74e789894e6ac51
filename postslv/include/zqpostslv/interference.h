// Interference check between surface meshes: for every pair of surfaces the
// smallest clearance between facing faces (with the point and its foot on the
// other face) and every penetration point, found on a uniform grid.
//
// Coordinates are in the caller's length unit, all in one global frame. A
// surface's faces are triangles or quads whose vertices are stored face after
// face, x y z per vertex; normals follow the right-hand rule over the vertex
// order, and two faces are only compared when their normals oppose.
#pragma once

#include <cstdint>

#include "zqpostslv/zq_export.h"
#include "zqpostslv/zq_vector.h"

namespace zqpost {

// One input surface, filled by the caller.
struct Cbdsurf_info {
    int32_t reserved = 0;  // not read
    int32_t id = 0;        // caller's identifier; not used in the result
    double box_min[3] = {0, 0, 0};  // box holding every vertex of the surface;
    double box_max[3] = {0, 0, 0};  // its centre orients the facing test
    // Vertex count of each face (3 or 4; other faces are skipped).
    zq::vector<int32_t> face_vertex_counts;
    // x y z per vertex: the vertices of face 0, then those of face 1, ...
    zq::vector<double> vertices;
};

// A point of one face that lies behind the facing face of the other surface.
struct Cinterference_point {
    double distance = 0;              // negative: depth along the other face's normal
    double vertex[3] = {0, 0, 0};     // the tested point (a vertex or a centroid)
    double foot[3] = {0, 0, 0};       // its projection onto the other face's plane
};

// Result of one surface pair (i, j), i < j: positions in the input list.
struct Cinterference_pair {
    double clearance = 0;          // smallest non-negative distance found; the cell size if none
    double vertex[3] = {0, 0, 0};  // point and foot of that clearance (0 while none was found)
    double foot[3] = {0, 0, 0};
    int32_t index = 0;    // position of this record, counting from 0
    int32_t i = 0;
    int32_t j = 0;
    int32_t npoints = 0;  // == points.size
    zq::vector<Cinterference_point> points;  // in the order found
};

// One record per surface pair, in the order (0,1), (0,2) ... (0,n-1), (1,2) ...
struct Cinterference_res {
    zq::vector<Cinterference_pair> pairs;
};

}  // namespace zqpost

// Stateless checker; every call builds and releases its own grid.
class ZQ_EXPORT InterferenceManager {
public:
    InterferenceManager();
    ~InterferenceManager();
    InterferenceManager& operator=(const InterferenceManager& other);

    // cell: grid cell edge length and search distance (finite, > 0): a
    // clearance is reported only when it is smaller than cell. Fills res with
    // n(n-1)/2 pair records for the n surfaces; a res that already holds that
    // many records is overwritten in place, otherwise it is rebuilt.
    // A cell that is not finite and positive, a null list, or a list so long
    // that the pair count overflows int32 throws the integer 2 and leaves res
    // empty; allocation failures pass through, also leaving res empty.
    // Faces with fewer than 3 or more than 4 vertices, or whose vertices run
    // past the surface's vertex array or are not finite, are skipped.
    void GetInterference(double cell, zq::vector<zqpost::Cbdsurf_info>* surfaces,
                         zqpost::Cinterference_res& res);

    // Releases every pair's point array and then the pair array.
    void FreeLibrary(zqpost::Cinterference_res& res);
};

// Does nothing.
ZQ_EXPORT void forTEST();
