// Records of the contact result mapping: the contacts and contact surfaces
// read from the post-solver database, the display faces of the geometry
// groups, the vertex mapping, and the implementation record that holds them.
//
// Every record is a value type: copying a CcontactResultMappingData copies
// all its arrays. Indexes between records are 0-based positions: a face's
// `node` entries index its surface's `cvertices` (or, for a display face, its
// group's nodes), `parent` indexes `parents`.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zqpostslv/zq_vector.h"

namespace zq::contact {

// One requested contact pair, completed from its CONTACT row.
struct Ccontact {
    int32_t id_global = 0;  // the key of the CONTACT row
    int32_t id_local = 0;
    int32_t type = 0;
    int32_t igseq = 0;      // surface id of side i
    int32_t jgseq = 0;      // surface id of side j
    double dir_i = 0.0;     // direction value of side i (side filter)
    double dir_j = 0.0;
    int32_t iseq_geogroup = 0;  // geometry group of side i (from the request)
    int32_t jseq_geogroup = 0;
};

// One contact surface (SURFACE row).
struct Csurface {
    int32_t id = 0;
    int32_t type = 0;          // 1 B-spline, 2 polygon
    int32_t sface = -1;        // key of its SURFACE_B or SURFACE_P row
    int32_t nface = 0;         // 0: not used
    int32_t seq_geogroup = 0;  // geometry group it is mapped onto (largest of its pairs)
};

inline constexpr int32_t kSurfaceBSpline = 1;
inline constexpr int32_t kSurfacePolygon = 2;

// A B-spline surface as stored (SURFACE_B and its two tables); read, not used.
struct Csurface_b {
    int32_t id = 0;
    int32_t ints[8] = {};   // SURFACE_B columns 1 to 8; 5 and 6 count u and v knots,
                            // 7 x 8 the control points
    double reals[4] = {};   // columns 9 to 12
    zq::vector<double> uknots, vknots;
    zq::vector<double> ctrpts;  // x, y, z per control point
};

// One face: a contact face (3 or 4 vertices), a parent face (6 or 8) or a
// display triangle. node[] holds the vertex indexes in order and -1 beyond
// nnode; node_id[] the solver's node identifiers (matching children with
// parents only). t1, normal, t2: the face's unit frame.
struct Cface {
    int32_t id = 0;
    int32_t parent = -1;       // index in the surface's parents, -1 for none
    int32_t node_id[8] = {};
    int32_t nnode = 0;
    int32_t node[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t slot = -1;         // the corner (0 to 2) this child shares with its parent
    bool assigned = false;     // all its vertices are mapped
    double orient = 0.0;
    double t1[3] = {}, normal[3] = {}, t2[3] = {};
};

// One contact vertex. parent1 < parent2 are the end vertices of the parent
// edge a mid-edge vertex lies on; -1 for corner vertices.
struct Ccvertex {
    double x = 0.0, y = 0.0, z = 0.0;
    int32_t stored = 0;        // SURFACE_P_VERTEX column 2, kept as read
    int32_t parent1 = -1, parent2 = -1;
    int32_t id = 0;
    double normal[3] = {};
};

// The display face a contact vertex lies on and its face coordinates there.
struct Cmapping_info {
    int32_t id_cface_geo = -1;  // -1 while unmapped
    double u = 0.0, v = 0.0;
};

// Vertex-to-face lists in compressed rows: the faces of vertex k are
// faces[start[k] .. start[k+1]), ascending, without repeats.
struct VertexFaces {
    std::vector<int32_t> start;  // size() + 1 entries (none when empty)
    std::vector<int32_t> faces;

    int64_t size() const { return start.empty() ? 0 : static_cast<int64_t>(start.size()) - 1; }
    std::span<const int32_t> operator[](int64_t k) const {
        return {faces.data() + start[k], faces.data() + start[k + 1]};
    }
};

// A polygon contact surface (SURFACE_P and its three tables) with what the
// mapping adds: the vertex-to-face lists of its contact faces and one
// Cmapping_info per contact vertex onto the faces of group mapped_group.
struct Csurface_p {
    int32_t id = 0, type = 0;
    zq::vector<Cface> cfaces;
    zq::vector<Cface> parents;
    zq::vector<Ccvertex> cvertices;
    int32_t ncface = 0, nparent = 0, ncvertex = 0;
    VertexFaces vertex_faces;
    zq::vector<Cmapping_info> mapping;
    int32_t mapped_group = -1;  // group whose faces `mapping` refers to; -1 when not prepared
};

// Records under sparse integer keys: keys ascending without repeats, records
// in key order. Sized once; records are filled in place.
template <class T>
struct KeyedTable {
    std::vector<int32_t> keys;
    zq::vector<T> records;

    void assign(std::vector<int32_t> sorted_keys) {
        records.resize(0);
        records.resize(static_cast<int64_t>(sorted_keys.size()));
        keys = std::move(sorted_keys);
    }
    int64_t size() const { return records.size; }
    // Null when the key is absent.
    T* find(int32_t key) {
        const auto it = std::lower_bound(keys.begin(), keys.end(), key);
        return it != keys.end() && *it == key ? &records[it - keys.begin()] : nullptr;
    }
    const T* find(int32_t key) const { return const_cast<KeyedTable*>(this)->find(key); }
};

}  // namespace zq::contact

// The implementation record of CcontactResultMapping.
struct CcontactResultMappingData {
    std::string path_pslv;  // the database path, UTF-8
    int32_t version[6] = {};
    int32_t ncontact = 0;
    int32_t nsurface_used = 0;  // distinct (surface, group) pairs
    int32_t nsurface_b = 0, nsurface_p = 0;
    zq::vector<zq::contact::Ccontact> contacts;  // request order
    zq::contact::KeyedTable<zq::contact::Csurface> surfaces;      // by surface id
    zq::contact::KeyedTable<zq::contact::Csurface_b> surfaces_b;  // by sface
    zq::contact::KeyedTable<zq::contact::Csurface_p> surfaces_p;  // by sface
    int32_t ngroup = 0;
    zq::vector<zq::vector<zq::contact::Cface>> faces_geo;  // display triangles per group
    std::vector<zq::contact::VertexFaces> node_faces_geo;  // per group, per node
    bool initialized = false;  // set when initialize has completed
};
