// This file contains the broad phase of the interference check: collecting the
// faces, sizing the grid, binning the faces and walking the shared cells.
#include "interference/interference_grid.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "core/math_kernel.h"

namespace zq::interference {

namespace {

template <class T>
bool has_items(const zq::vector<T>& v) {
    return v.size > 0 && v.data != nullptr;
}

// Cell index of a coordinate already scaled to cell units, clamped to the
// grid: faces past a surface's stated box land in the border cells, and a NaN
// (from an overflowing extent) lands in cell 0.
int32_t cell_index(double x, int64_t cells) {
    if (!(x >= 0.0)) return 0;
    if (x >= static_cast<double>(cells)) return static_cast<int32_t>(cells - 1);
    return static_cast<int32_t>(x);
}

// Stable LSD radix sort of the entries by the key bits above face_bits.
void sort_by_key(std::vector<uint64_t>& entries, int face_bits, int key_bits) {
    constexpr int kDigitBits = 11;
    constexpr size_t kBuckets = size_t(1) << kDigitBits;
    std::vector<uint64_t> tmp(entries.size());
    std::vector<size_t> count(kBuckets);
    for (int shift = face_bits; shift < face_bits + key_bits; shift += kDigitBits) {
        std::fill(count.begin(), count.end(), 0);
        for (uint64_t e : entries) ++count[(e >> shift) & (kBuckets - 1)];
        size_t at = 0;
        for (size_t& c : count) {
            const size_t here = c;
            c = at;
            at += here;
        }
        for (uint64_t e : entries) tmp[count[(e >> shift) & (kBuckets - 1)]++] = e;
        entries.swap(tmp);
    }
}

// Box gap of two faces on every axis no larger than reach.
bool boxes_within(const Face& a, const Face& b, const double reach[3]) {
    for (int c = 0; c < 3; ++c) {
        const double gap = std::max(a.box_min[c], b.box_min[c]) - std::min(a.box_max[c], b.box_max[c]);
        if (!(gap <= reach[c])) return false;
    }
    return true;
}

struct Grid {
    double origin[3];
    double q[3];          // 1 / actual edge
    double margin[3];     // box growth on each side before binning
    int64_t cells[3];
    int face_bits = 0, key_bits = 0;
};

// Chooses the grid and fills every face's cell range; returns the entry count.
int64_t size_grid(double cell, const double lo[3], const double hi[3], std::vector<Face>& faces,
                  Grid& grid, double reach[3], CheckStats& st) {
    double extent[3];
    double g = cell;
    for (int c = 0; c < 3; ++c) {
        grid.origin[c] = lo[c] - 0.5;
        extent[c] = hi[c] - lo[c] + 1.0;
        // Edge of the grid the cell asks for; the comparison reach of a pair.
        const double n = std::trunc(extent[c] * (1.0 / cell));
        reach[c] = extent[c] / std::max(1.0, n);
        if (!(reach[c] >= cell) || !std::isfinite(reach[c])) reach[c] = cell;
        // A little over half, so that rounding cannot split two boxes that
        // are exactly reach apart.
        grid.margin[c] = 0.5 * reach[c] * (1.0 + 1e-6);
        g = std::max(g, extent[c] / static_cast<double>(kMaxCellsPerAxis));
    }
    const int64_t nf = static_cast<int64_t>(faces.size());
    grid.face_bits = std::max(1, static_cast<int>(std::bit_width(static_cast<uint64_t>(nf - 1))));
    const int64_t cap = std::max(kMinEntryCap, kEntriesPerFace * nf);
    for (;; g *= 2.0) {
        for (int c = 0; c < 3; ++c) {
            const double n = extent[c] * (1.0 / g);
            grid.cells[c] = n >= 1.0 ? (n < static_cast<double>(kMaxCellsPerAxis)
                                            ? static_cast<int64_t>(n)
                                            : kMaxCellsPerAxis)
                                     : 1;
            const double edge = extent[c] / static_cast<double>(grid.cells[c]);
            grid.q[c] = 1.0 / edge;
            st.cells[c] = grid.cells[c];
            st.cell_edge[c] = edge;
        }
        const uint64_t total = static_cast<uint64_t>(grid.cells[0] * grid.cells[1] * grid.cells[2]);
        grid.key_bits = static_cast<int>(std::bit_width(total - 1));
        if (grid.key_bits + grid.face_bits > 64) continue;
        int64_t entries = 0;
        for (Face& f : faces) {
            int64_t span = 1;
            for (int c = 0; c < 3; ++c) {
                f.lo[c] = cell_index((f.box_min[c] - grid.origin[c] - grid.margin[c]) * grid.q[c],
                                     grid.cells[c]);
                f.hi[c] = cell_index((f.box_max[c] - grid.origin[c] + grid.margin[c]) * grid.q[c],
                                     grid.cells[c]) + 1;
                span *= f.hi[c] - f.lo[c];
            }
            entries += span;
            if (entries > cap) break;
        }
        if (entries <= cap) return entries;
    }
}

void walk_cells(const std::vector<uint64_t>& entries, const Grid& grid,
                const std::vector<Face>& faces, const double reach[3], int64_t n,
                std::vector<PairState>& pairs, CheckStats& st) {
    const uint64_t face_mask = (uint64_t(1) << grid.face_bits) - 1;
    const int fb = grid.face_bits;
    const size_t ne = entries.size();
    LastPoint last;
    for (size_t s = 0, e; s < ne; s = e) {
        const uint64_t key = entries[s] >> fb;
        for (e = s + 1; e < ne && (entries[e] >> fb) == key; ++e) {
        }
        if (e - s < 2) continue;
        const int32_t first_surface = faces[entries[s] & face_mask].surface;
        bool mixed = false;
        for (size_t k = s + 1; k < e && !mixed; ++k)
            mixed = faces[entries[k] & face_mask].surface != first_surface;
        if (!mixed) continue;
        ++st.cells_examined;
        const int32_t ix = static_cast<int32_t>(key % static_cast<uint64_t>(grid.cells[0]));
        const uint64_t rest = key / static_cast<uint64_t>(grid.cells[0]);
        const int32_t iy = static_cast<int32_t>(rest % static_cast<uint64_t>(grid.cells[1]));
        const int32_t iz = static_cast<int32_t>(rest / static_cast<uint64_t>(grid.cells[1]));
        // Faces of a cell are in input order, hence grouped by surface:
        // the faces of later surfaces start at `others`.
        size_t others = s;
        for (size_t a = s; a < e; ++a) {
            const Face& A = faces[entries[a] & face_mask];
            if (others <= a) {
                for (others = a + 1; others < e && faces[entries[others] & face_mask].surface == A.surface;
                     ++others) {
                }
            }
            for (size_t b = others; b < e; ++b) {
                const Face& B = faces[entries[b] & face_mask];
                // Only in the first cell both are binned into.
                if (std::max(A.lo[0], B.lo[0]) != ix || std::max(A.lo[1], B.lo[1]) != iy ||
                    std::max(A.lo[2], B.lo[2]) != iz)
                    continue;
                if (!boxes_within(A, B, reach)) continue;
                ++st.pairs_tested;
                test_face_pair(A, B, pairs[pair_index(A.surface, B.surface, n)], last);
            }
        }
    }
}

}  // namespace

std::vector<Face> collect_faces(const zqpost::Cbdsurf_info* surfaces, int64_t n) {
    std::vector<Face> faces;
    for (int64_t s = 0; s < n; ++s) {
        const zqpost::Cbdsurf_info& surf = surfaces[s];
        const int64_t nface = has_items(surf.face_vertex_counts) ? surf.face_vertex_counts.size : 0;
        const int64_t nvert = has_items(surf.vertices) ? surf.vertices.size / 3 : 0;
        int64_t offset = 0;  // first vertex of the next face
        for (int64_t k = 0; k < nface; ++k) {
            const int32_t count = surf.face_vertex_counts[k];
            if (count <= 0) continue;
            // Every later face starts further on: none of them fits either.
            if (count > nvert - offset) break;
            const double* x = surf.vertices.data + 3 * offset;
            offset += count;
            if (count < 3 || count > kMaxFaceVertices) continue;
            if (!std::all_of(x, x + 3 * count, [](double c) { return std::isfinite(c); })) continue;
            Face f{};
            for (int v = 0; v < count; ++v)
                for (int c = 0; c < 3; ++c) f.v[v][c] = x[3 * v + c];
            f.surface = static_cast<int32_t>(s);
            f.nvert = count;
            face_geometry(f);
            faces.push_back(f);
        }
    }
    return faces;
}

std::vector<PairState> make_pairs(const zqpost::Cbdsurf_info* surfaces, int64_t n, double cell) {
    std::vector<PairState> pairs;
    if (n < 2) return pairs;
    pairs.reserve(static_cast<size_t>(n * (n - 1) / 2));
    for (int64_t i = 0; i + 1 < n; ++i) {
        for (int64_t j = i + 1; j < n; ++j) {
            PairState p{};
            p.clearance = cell;
            p.i = static_cast<int32_t>(i);
            p.j = static_cast<int32_t>(j);
            for (int c = 0; c < 3; ++c) {
                const double ci = (surfaces[i].box_min[c] + surfaces[i].box_max[c]) * 0.5;
                const double cj = (surfaces[j].box_min[c] + surfaces[j].box_max[c]) * 0.5;
                p.u[c] = cj - ci;
            }
            int32_t zero = 0;
            vec3_normalize(p.u, &zero);
            pairs.push_back(std::move(p));
        }
    }
    return pairs;
}

std::vector<PairState> run_check(double cell, const zqpost::Cbdsurf_info* surfaces, int64_t n,
                                 CheckStats* stats) {
    CheckStats st;
    std::vector<PairState> pairs = make_pairs(surfaces, n, cell);
    std::vector<Face> faces;
    if (n >= 2) faces = collect_faces(surfaces, n);
    st.faces = static_cast<int64_t>(faces.size());
    if (faces.size() >= 2) {
        // Union of the stated boxes (those that are finite) and the faces'.
        constexpr double kInf = std::numeric_limits<double>::infinity();
        double lo[3] = {kInf, kInf, kInf}, hi[3] = {-kInf, -kInf, -kInf};
        auto take = [&](const double* a, const double* b) {
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min({lo[c], a[c], b[c]});
                hi[c] = std::max({hi[c], a[c], b[c]});
            }
        };
        for (int64_t s = 0; s < n; ++s) {
            const zqpost::Cbdsurf_info& surf = surfaces[s];
            if (std::all_of(surf.box_min, surf.box_min + 3, [](double c) { return std::isfinite(c); }) &&
                std::all_of(surf.box_max, surf.box_max + 3, [](double c) { return std::isfinite(c); }))
                take(surf.box_min, surf.box_max);
        }
        for (const Face& f : faces) take(f.box_min, f.box_max);

        Grid grid{};
        double reach[3];
        const int64_t ne = size_grid(cell, lo, hi, faces, grid, reach, st);
        std::vector<uint64_t> entries;
        entries.reserve(static_cast<size_t>(ne));
        const uint64_t nx = static_cast<uint64_t>(grid.cells[0]);
        const uint64_t ny = static_cast<uint64_t>(grid.cells[1]);
        for (size_t k = 0; k < faces.size(); ++k) {
            const Face& f = faces[k];
            for (int32_t ix = f.lo[0]; ix < f.hi[0]; ++ix)
                for (int32_t iy = f.lo[1]; iy < f.hi[1]; ++iy)
                    for (int32_t iz = f.lo[2]; iz < f.hi[2]; ++iz) {
                        const uint64_t key = (static_cast<uint64_t>(iz) * ny + static_cast<uint64_t>(iy)) * nx +
                                             static_cast<uint64_t>(ix);
                        entries.push_back((key << grid.face_bits) | k);
                    }
        }
        st.entries = static_cast<int64_t>(entries.size());
        // Faces were appended in input order; a stable sort by key keeps
        // each cell's list in that order.
        sort_by_key(entries, grid.face_bits, grid.key_bits);
        walk_cells(entries, grid, faces, reach, n, pairs, st);
    }
    if (stats) *stats = st;
    return pairs;
}

}  // namespace zq::interference
