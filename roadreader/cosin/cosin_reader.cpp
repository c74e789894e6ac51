// This file implements CosinReader: opening a COSIN road through the COSIN
// road library and evaluating its grid rows.
#include "cosin/cosin_reader.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "cosin/cosin_users.h"
#include "cosin/cri_library.h"
#include "crg/crg_message.h"
#include "framework/road_exceptions.h"

namespace KX::Road {

namespace {

// Turns a COSIN road into grid points through the library's entry table. Open has the library load
// the file under a fresh identifier and derives the grid limits and increments from the size
// values it returns. GetUVNodes passes EvaluateRow to GetRoadMeshImpl, and each row queries the
// reference line once and the height once per point. Open must come first, because EvaluateRow
// reads dataId, scale and vMin.
std::atomic<int32_t> g_lastRoadId{0};

// criGetRoadSize fills at least 8 doubles; room for more.
constexpr int kRoadSizeValues = 64;

// Grid points along one direction from the library's interval count:
// trunc(count + 1.5), or 2 for a count that is not positive (or NaN).
// Fewer than 2, or a count beyond the 32-bit range, cannot make a grid.
int32_t GridPoints(double intervals, const char* path, const char* axis) {
    // Negated so that NaN, which fails the comparison, also takes this branch.
    if (!(intervals > 0)) return 2;
    // One more point than intervals, plus 0.5 so that truncation rounds: 99.9999 gives 101.4999,
    // so 101 points, while 0.4 gives 1.9 and is refused.
    const double points = intervals + 1.5;
    if (!(points >= 2.0 && points < 2147483648.0))
        throw std::invalid_argument(FormatString(
            "CosinReader::Open : the road <%s> has no usable grid along %s (interval count %g).",
            path, axis, intervals));
    return static_cast<int32_t>(points);
}

}  // namespace

void CosinReader::Open(const char* pszRoadFilePath, double s) {
    if (pszRoadFilePath == nullptr)
        throw std::invalid_argument("APIRoadReader::Open : null argument <pszRoadFilePath>");
    // The atomic increment keeps identifiers distinct when readers open on several threads; the
    // first is 1.
    const int32_t id = g_lastRoadId.fetch_add(1) + 1;
    dataId = id;

    const CriEntryPoints* cri = GetCriEntryPoints();
    int status = 0;
    if (cri != nullptr && cri->LoadRoadData()) cri->LoadRoadData()(id, &status, pszRoadFilePath);
    if (status != 0)
        throw std::runtime_error(std::string("CosinReader::Open : error reading data file <") +
                                 pszRoadFilePath + ">");
    double size[kRoadSizeValues] = {};
    if (cri != nullptr && cri->GetRoadSize()) cri->GetRoadSize()(id, size);

    const int32_t nU = GridPoints(size[6], pszRoadFilePath, "U");
    const int32_t nV = GridPoints(size[7], pszRoadFilePath, "V");
    uMin = size[0] * s;
    uMax = size[1] * s;
    // For U from 0 to 5, 10 intervals and s = 1000, nU is 11 and the increment 5 * 1000 / 10 =
    // 500. GridPoints returns at least 2, so the divisor is not 0.
    uIncrement = (size[1] - size[0]) * s / (nU - 1);
    vMin = size[2] * s;
    vMax = size[3] * s;
    vIncrement = (size[3] - size[2]) * s / (nV - 1);
    length = uMax - uMin;
    scale = s;
}

void CosinReader::GetUVNodes(size_t nMeshPointsSize, double* parvecMeshPoints, double* deltaZ,
                             size_t* nU, size_t* nV, double targetDistance, double uStart,
                             double uEnd, ProgressCallback progress) const {
    if (parvecMeshPoints == nullptr) throw ArgumentNull("CosinReader::GetUVNodes", "parvecMeshPoints");
    GetRoadMeshImpl(
        nMeshPointsSize, nU, nV, targetDistance, uStart, uEnd, progress, [](size_t) {},
        [this, parvecMeshPoints, deltaZ](int row, size_t columns, double u, double dv) {
            return EvaluateRow(row, columns, u, dv, parvecMeshPoints, deltaZ);
        },
        [] {});
}

int CosinReader::EvaluateRow(int row, size_t nV, double u, double dv, double* points,
                             double* deltaZ) const {
    // Calls the library lacks are skipped; their outputs stay 0.
    const CriEntryPoints* cri = GetCriEntryPoints();
    const CriEvaluateRoadCourseFn course = cri != nullptr ? cri->EvaluateRoadCourse() : nullptr;
    const CriEvaluateRoadHeightFn height = cri != nullptr ? cri->EvaluateRoadHeight() : nullptr;

    // Back to the file's units: at scale 1000, u = 2500 is evaluated at 2.5.
    const double uFile = u / scale;
    double x0 = 0, y0 = 0, dx = 0, dy = 0, unused[3] = {};
    int courseFlag = 0;
    if (course) course(dataId, uFile, &x0, &y0, &unused[0], &dx, &dy, &unused[1], &unused[2], &courseFlag);
    // A zero direction makes d 0, so the quotients below become NaN and the row ends with 11.
    const double d = std::sqrt(dx * dx + dy * dy);
    if (nV == 0) return 0;

    for (size_t j = 0; j < nV; ++j) {
        // Rows write separate ranges: row 2 of 5 columns, j = 3, gives k = 13 and doubles 39 to
        // 41.
        const size_t k = static_cast<size_t>(row) * nV + j;
        double* p = points + 3 * k;
        const double vFile = (static_cast<double>(j) * dv + vMin) / scale;
        // Offset along the left normal (-dy, dx) / d: direction (3, 4) and v = 10 move the point
        // by (-8, 6).
        p[0] = x0 - vFile * dy / d;
        p[1] = y0 + vFile * dx / d;
        double dz = 0, out[3] = {};
        int heightFlag = 0;
        // The height is looked up at the unscaled x and y, so the scaling has to follow this call.
        if (height) height(dataId, 0.0, p[0], p[1], &p[2], &out[0], &out[1], &dz, &out[2], &heightFlag);
        p[0] *= scale;
        p[1] *= scale;
        p[2] *= scale;
        if (std::isnan(p[0]) || std::isnan(p[1]) || std::isnan(p[2])) {
            Crg::crgMsgPrint(kMsgFatal,
                             "error detected at u=%f, v=%f. :\n\t\tx : %g\n\t\ty : %g\n\t\tz : %g\n",
                             uFile, vFile, p[0], p[1], p[2]);
            return 11;
        }
        if (deltaZ != nullptr) {
            deltaZ[k] = dz * scale;
            if (std::isnan(deltaZ[k])) {
                Crg::crgMsgPrint(kMsgFatal, "nan value detected at u=%f, v=%f. :\n\t\tdelta z : %f\n",
                                 uFile, vFile, deltaZ[k]);
                return 11;
            }
        }
    }
    return 0;
}

// Each call lowers the user count whatever dataId holds, so a reader should make it once.
void CosinReader::ReleaseData() {
    ReleaseCosinUser();
    dataId = -1;
}

}  // namespace KX::Road
