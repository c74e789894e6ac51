// This file implements APIRoadReader: the sizing of a U/V grid, the parallel
// row-by-row evaluation behind every grid reader's GetUVNodes, the default
// grid counts and the default mesh.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>

#include "framework/grid_connectivity.h"
#include "framework/road_exceptions.h"
#include "framework/road_reader.h"
#include "framework/road_settings.h"

namespace KX::Road {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rows are int32 and node numbers ints: at most 2^31 - 1 points along a
// direction and 2^31 points in a grid.
constexpr size_t kMaxCount = static_cast<size_t>(std::numeric_limits<int32_t>::max());
constexpr size_t kMaxGridPoints = size_t{1} << 31;
// Relative rounding of a quotient of scaled lengths that still counts as a
// whole number of increments.
constexpr double kWholeTolerance = 1e-10;
// Rounding a span carries from its ends, relative to their magnitude: a few
// roundings (the ends as stored, scaled and unscaled, then subtracted).
constexpr double kEndRounding = 16 * std::numeric_limits<double>::epsilon();

// Numbers in messages as a default-formatted stream writes them (6
// significant digits), with the classic decimal point.
std::string Number(double value) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << value;
    return s.str();
}

// Intervals along one direction: q = span / spacing must leave room for the
// extra end node within the 32-bit range.
void CheckIntervals(double q, const char* axis) {
    if (!(q < static_cast<double>(kMaxCount)))
        throw ArgumentOutOfRange(FormatString(
            "APIRoadReader::FindNumberOfUV : %s intervals along %s exceed the 32-bit range.",
            Number(q).c_str(), axis));
}

// One direction of the increments path: the count from the road's own
// spacing when the caller gave none (count < 2), else the spacing that
// stretches the caller's count over the span. Both unscaled; `magnitude` is
// the larger absolute value of the span's two ends, whose rounding the span
// carries.
void CountFromSpacing(double span, double magnitude, size_t& count, double& spacing, const char* axis) {
    if (count < 2) {
        if (!(std::isfinite(spacing) && spacing > 0))
            throw ArgumentOutOfRange(FormatString(
                "APIRoadReader::FindNumberOfUV : the %s increment <%s> is not a finite positive length.",
                axis, Number(spacing).c_str()));
        const double q = std::fabs(span) / spacing;
        CheckIntervals(q, axis);
        // A span of a whole number of increments (the rows of a road file)
        // may divide to a hair below that number: it still counts whole, so
        // that the last row is not lost. The hair is relative to the count,
        // and at least the rounding of the ends (a road that starts far from
        // u = 0 has a span that is exact only to the rounding of its start).
        const double slack = std::max(kWholeTolerance * std::max(1.0, q),
                                      kEndRounding * magnitude / spacing);
        double intervals = std::floor(q);
        if (q - intervals > 1 - slack) intervals += 1;
        count = static_cast<size_t>(intervals) + 1;
    } else {
        if (count > kMaxCount)
            throw ArgumentOutOfRange(FormatString(
                "APIRoadReader::FindNumberOfUV : %zu points along %s exceed the 32-bit range.", count,
                axis));
        spacing = std::fabs(span) / static_cast<double>(count - 1);
    }
}

}  // namespace

void APIRoadReader::ClampURange(double& uStart, double& uEnd) const {
    if (std::isnan(uStart) || uStart < uMin) uStart = uMin;
    if (std::isnan(uEnd) || uEnd < uMin || uEnd > uMax) uEnd = uMax;
}

void APIRoadReader::FindNumberOfUV(double targetDistance, size_t* nU, size_t* nV, double* du,
                                   double* dv, double uStart, double uEnd) const {
    if (nU == nullptr) throw ArgumentNull("APIRoadReader::FindNumberOfUV", "nU");
    if (nV == nullptr) throw ArgumentNull("APIRoadReader::FindNumberOfUV", "nV");
    ClampURange(uStart, uEnd);
    uStart /= scale;
    uEnd /= scale;
    if (!(uStart < uEnd))
        throw std::out_of_range("APIRoadReader::FindNumberOfUV : Invalid U range :\n\t\tUStart : " +
                                Number(uStart) + "\n\t\tUEnd : " + Number(uEnd) + "\n");
    const double span = uEnd - uStart;  // unscaled
    const double vSpan = vMax - vMin;   // scaled

    if (targetDistance > 0) {
        // The largest number of intervals whose spacing is not below the
        // target; one interval for a range shorter than it.
        const double t = targetDistance / scale;
        const double qu = std::fabs(span) / t;
        const double qv = std::fabs(vSpan) / scale / t;
        CheckIntervals(qu, "U");
        CheckIntervals(qv, "V");
        const int32_t iu = std::max<int32_t>(1, static_cast<int32_t>(qu));
        const int32_t iv = std::max<int32_t>(1, static_cast<int32_t>(qv));
        if (du) *du = span * scale / iu;
        if (dv) *dv = vSpan / iv;
        *nU = static_cast<size_t>(iu) + 1;
        *nV = static_cast<size_t>(iv) + 1;
        return;
    }
    // The road's own increments (the grid ends at or before uEnd and vMax),
    // or the caller's counts stretched over the full ranges.
    double su = uIncrement / scale, sv = vIncrement / scale;
    CountFromSpacing(span, std::max(std::fabs(uStart), std::fabs(uEnd)), *nU, su, "U");
    CountFromSpacing(vSpan / scale, std::max(std::fabs(vMin), std::fabs(vMax)) / scale, *nV, sv, "V");
    if (du) *du = su * scale;
    if (dv) *dv = sv * scale;
}

void APIRoadReader::GetRoadMeshImpl(size_t nMeshPointsSize, size_t* nU, size_t* nV,
                                    double targetDistance, double uStart, double uEnd,
                                    ProgressCallback progress, const InitRowsFn& initRows,
                                    const EvaluateRowFn& evaluateRow,
                                    const FinishRowsFn& finishRows) const {
    if (nU == nullptr) throw ArgumentNull("APIRoadReader::GetRoadMeshImpl", "nU");
    if (nV == nullptr) throw ArgumentNull("APIRoadReader::GetRoadMeshImpl", "nV");
    ClampURange(uStart, uEnd);
    // Counts are read from the caller only for the increments path.
    size_t rows = 0, columns = 0;
    if (targetDistance <= 0) {
        rows = *nU;
        columns = *nV;
    }
    double du = -1.0, dv = -1.0;
    FindNumberOfUV(targetDistance, &rows, &columns, &du, &dv, uStart, uEnd);
    *nU = rows;
    *nV = columns;
    // FindNumberOfUV may be a reader's own: its counts are checked here too.
    if (rows > kMaxCount || columns > kMaxCount || (rows > 0 && columns > kMaxGridPoints / rows))
        throw ArgumentOutOfRange(FormatString(
            "APIRoadReader::GetRoadMeshImpl : a grid of %zu x %zu points exceeds the 32-bit range.",
            rows, columns));
    const size_t total = rows * columns;
    if (nMeshPointsSize < total)
        throw std::out_of_range("APIRoadReader::GetRoadMeshImpl : not enough array size. " +
                                std::to_string(total) + " elements required for nElementSize");

    // Rows run on worker threads: nothing may escape them. A failing row
    // stores its code (the last one stored wins) and stops the rows that
    // have not started yet.
    std::atomic<int> error{0};
    std::atomic<uint64_t> done{0};
    const int rowCount = static_cast<int>(rows);
    try {
        initRows(rows);
#pragma omp parallel for schedule(static) num_threads(RoadThreadCount())
        for (int row = 0; row < rowCount; ++row) {
            if (error.load(std::memory_order_relaxed) != 0) continue;
            int r;
            try {
                r = evaluateRow(row, columns, uStart + row * du, dv);
            } catch (...) {
                r = -1;
            }
            if (r != 0 || progress != nullptr) {
#pragma omp critical(kx_road_grid_rows)
                {
                    if (r != 0) {
                        error.store(r, std::memory_order_relaxed);
                    } else {
                        const uint64_t now = done.fetch_add(columns) + columns;
                        try {
                            progress(static_cast<size_t>(now), total);
                        } catch (...) {
                        }
                    }
                }
            }
        }
        if (progress != nullptr) progress(total, total);
    } catch (...) {
        finishRows();
        throw;
    }
    finishRows();
    const int code = error.load();
    if (code == 11) throw NanValueFound();
    if (code != 0) throw UndefinedError();
}

size_t APIRoadReader::GetNumberOfDefaultPoints() const {
    size_t nU = 0, nV = 0;
    FindNumberOfUV(-1.0, &nU, &nV, nullptr, nullptr, kNaN, kNaN);
    return nU * nV;
}

size_t APIRoadReader::GetNumberOfDefaultQuadElements() const {
    size_t nU = 0, nV = 0;
    FindNumberOfUV(-1.0, &nU, &nV, nullptr, nullptr, kNaN, kNaN);
    return (nU - 1) * (nV - 1);
}

size_t APIRoadReader::GetNumberOfDefaultTriaElements() const {
    return 2 * GetNumberOfDefaultQuadElements();
}

void APIRoadReader::GetDefaultMeshInformation(size_t nMeshPointsSize, double* parvecMeshPoints,
                                              double* deltaZ, size_t nElementArraySize,
                                              int* parnMeshConnectivities, double targetDistance,
                                              bool quad, bool withCount,
                                              ProgressCallback progress) const {
    if (parvecMeshPoints == nullptr)
        throw ArgumentNull("APIRoadReader::GetMeshInformation", "parvecMeshPoints");
    size_t nU = 0, nV = 0;
    GetUVNodes(nMeshPointsSize, parvecMeshPoints, deltaZ, &nU, &nV, targetDistance, kNaN, kNaN,
               progress);
    // A null connectivity array makes this a size query whose answer is
    // dropped: only the points are delivered.
    size_t size = nElementArraySize;
    const int r = quad ? BuildQuadConnectivity(nU, nV, parnMeshConnectivities, &size, withCount)
                       : BuildTriaConnectivity(nU, nV, parnMeshConnectivities, &size, withCount);
    if (r != 0)
        throw std::runtime_error(std::string("APIRoadReader::GetDefaultMeshInformation is failed on ") +
                                 (quad ? "kxRoadGetQuadConnectivity" : "kxRoadGetTriaConnectivity") +
                                 " with error code <" + std::to_string(r) + ">.");
}

}  // namespace KX::Road
