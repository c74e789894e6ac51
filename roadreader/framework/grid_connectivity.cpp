// This file builds the triangle and quad connectivity of a regular grid and
// the connectivity size of a strip, from one table of cell shapes.
#include "framework/grid_connectivity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/road_settings.h"

namespace KX::Road {

namespace {

// The elements of one grid cell: each element's corners as (row, column)
// offsets from the cell's first node (i, j).
struct CellShape {
    int elements;
    int nodes;  // per element
    int corner[6][2];
};

constexpr CellShape kTriaCell{2, 3, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 0}, {0, 1}}};
constexpr CellShape kQuadCell{1, 4, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}};

// Node numbers are ints: the grid may hold at most 2^31 nodes.
constexpr uint64_t kMaxGridNodes = uint64_t{1} << 31;

bool GridFits(size_t nU, size_t nV) { return nV <= kMaxGridNodes / nU; }

size_t Stride(const CellShape& shape, bool withCount) {
    return static_cast<size_t>(shape.elements) * static_cast<size_t>(shape.nodes + (withCount ? 1 : 0));
}

int BuildConnectivity(const CellShape& shape, size_t nU, size_t nV, int* conn, size_t* pnSize,
                      bool withCount) {
    if (pnSize == nullptr) return 1;
    if (nU < 2 || nV < 2) return 8;
    if (!GridFits(nU, nV)) return 6;
    const size_t stride = Stride(shape, withCount);
    const size_t required = (nU - 1) * (nV - 1) * stride;
    const size_t capacity = *pnSize;
    *pnSize = required;
    if (conn == nullptr) return 0;
    if (required > capacity) return 6;

    const int64_t rows = static_cast<int64_t>(nU - 1);
    const int64_t columns = static_cast<int64_t>(nV - 1);
    const int64_t width = static_cast<int64_t>(nV);
#pragma omp parallel for schedule(static) num_threads(RoadThreadCount())
    for (int64_t i = 0; i < rows; ++i) {
        int* out = conn + static_cast<size_t>(i * columns) * stride;
        for (int64_t j = 0; j < columns; ++j) {
            for (int e = 0; e < shape.elements; ++e) {
                if (withCount) *out++ = shape.nodes;
                for (int c = 0; c < shape.nodes; ++c) {
                    const int* rc = shape.corner[e * shape.nodes + c];
                    *out++ = static_cast<int>((i + rc[0]) * width + j + rc[1]);
                }
            }
        }
    }
    return 0;
}

int CountForLength(const CellShape& shape, size_t nU, size_t nV, double roadLength,
                   double givenLength, bool withCount, size_t* count) {
    if (count == nullptr) return 1;
    if (!(std::isfinite(roadLength) && roadLength > 0) ||
        !(std::isfinite(givenLength) && givenLength > 0) || nU < 2 || nV < 2)
        return 6;
    if (!GridFits(nU, nV)) return 6;
    // The strip covers givenLength / (roadLength / (nU - 1)) rows, cut to
    // whole rows. A quotient that misses a whole number only by rounding
    // (10.999999999999998 for 11 rows) counts as that number, and the whole
    // road always gives nU - 1 rows, so the size matches the connectivity.
    size_t rows = nU - 1;
    if (givenLength < roadLength) {
        double x = givenLength / (roadLength / static_cast<double>(nU - 1));
        const double whole = std::nearbyint(x);
        if (std::fabs(x - whole) <= 1e-9 * std::max(1.0, whole)) x = whole;
        rows = std::clamp<size_t>(static_cast<size_t>(x), 1, nU - 1);
    }
    *count = Stride(shape, withCount) * (nV - 1) * rows;
    return 0;
}

}  // namespace

int BuildTriaConnectivity(size_t nU, size_t nV, int* conn, size_t* pnSize, bool withCount) {
    return BuildConnectivity(kTriaCell, nU, nV, conn, pnSize, withCount);
}

int BuildQuadConnectivity(size_t nU, size_t nV, int* conn, size_t* pnSize, bool withCount) {
    return BuildConnectivity(kQuadCell, nU, nV, conn, pnSize, withCount);
}

int TriaConnectivityCountForLength(size_t nU, size_t nV, double roadLength, double givenLength,
                                   bool withCount, size_t* count) {
    return CountForLength(kTriaCell, nU, nV, roadLength, givenLength, withCount, count);
}

int QuadConnectivityCountForLength(size_t nU, size_t nV, double roadLength, double givenLength,
                                   bool withCount, size_t* count) {
    return CountForLength(kQuadCell, nU, nV, roadLength, givenLength, withCount, count);
}

}  // namespace KX::Road
