// Broad phase of the interference check: the faces of all surfaces sorted into
// a uniform grid over the union of the surfaces' boxes, and the walk over the
// cells that hold faces of two or more surfaces.
//
// Grid: origin = union minimum - 0.5 per axis, extent = union extent + 1.0;
// cells per axis = trunc(extent / cell), at least 1; the actual edge per
// axis, extent / cells >= cell, is the reach. Two faces of different
// surfaces are compared when their boxes lie at most one reach apart on every
// axis: each face's box grows by a little over half the reach on each side
// before binning, so such faces share a cell, and a pair is tested once, in
// the first cell (in key order) that both are binned into. Cell key =
// (iz * ny + iy) * nx + ix, 64-bit. The grid is made coarser (its edge
// doubled) when it would need more than 2^20 cells on an axis, keys too wide
// to share 64 bits with a face number, or more (cell, face) entries than the
// caps below allow; the reach stays that of the requested cell, so which
// faces are compared does not change.
#pragma once

#include <cstdint>
#include <vector>

#include "interference/face_pair.h"
#include "zqpostslv/interference.h"

namespace zq::interference {

inline constexpr int64_t kMaxCellsPerAxis = int64_t(1) << 20;
// At most max(kMinEntryCap, kEntriesPerFace * faces) (cell, face) entries.
inline constexpr int64_t kEntriesPerFace = 32;
inline constexpr int64_t kMinEntryCap = int64_t(1) << 12;

// Counters of one run, for benchmarks and tests.
struct CheckStats {
    int64_t faces = 0;           // faces binned (valid ones)
    int64_t cells[3] = {0, 0, 0};      // grid cells per axis
    double cell_edge[3] = {0, 0, 0};   // actual grid edge per axis
    int64_t entries = 0;         // (cell, face) entries
    int64_t cells_examined = 0;  // cells holding faces of two or more surfaces
    int64_t pairs_tested = 0;    // face pairs whose normals were compared
};

// Faces of all surfaces, in input order, with their geometry. Faces with a
// vertex count other than 3 or 4, vertices past the end of the surface's
// vertex array, or a coordinate that is not finite are skipped; a skipped face
// with a positive count still consumes its vertices.
std::vector<Face> collect_faces(const zqpost::Cbdsurf_info* surfaces, int64_t n);

// Position of the record of surfaces i < j among the n(n-1)/2 pair records.
inline int64_t pair_index(int64_t i, int64_t j, int64_t n) {
    return i * (2 * n - i - 1) / 2 + (j - i - 1);
}

// The n(n-1)/2 pair records in order, clearance = cell, no points.
std::vector<PairState> make_pairs(const zqpost::Cbdsurf_info* surfaces, int64_t n, double cell);

// The whole check: faces, grid, narrow phase. cell must be finite and > 0.
std::vector<PairState> run_check(double cell, const zqpost::Cbdsurf_info* surfaces, int64_t n,
                                 CheckStats* stats);

}  // namespace zq::interference
