// This file implements CRGReader: opening a CRG file through the OpenCRG
// layer and evaluating its grid rows on one contact point each.
#include "crg/crg_reader.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "crg/crg_api.h"
#include "crg/crg_message.h"
#include "framework/road_exceptions.h"

namespace KX::Road {

namespace Crg {

// Loads a CRG file into a data set and fills mesh arrays from it, keeping sizes in scaled units
// while the layer works in the file's own. Open stores the data set's id, the scaled ranges and
// the scale, which GetUVNodes needs, so Open has to succeed first. GetUVNodes hands
// GetRoadMeshImpl three callbacks that create the contact points, evaluate a row through
// EvaluateCrgRow and delete the points again. The layer's evaluation functions come in through a
// table, so a row can run on substitutes.
const CrgEvaluation kCrgEvaluation{crgEvaluv2xy, crgEvalxy2uv, crgEvaluv2z};

int EvaluateCrgRow(const CrgRow& r, const CrgEvaluation& e) {
    // The layer works in the file's units.
    const double u = r.u / r.scale;
    for (size_t j = 0; j < r.nV; ++j) {
        // Computed from the index and not by adding up steps, so rounding does not build up along
        // the row. With scale 2, vMin -4 and dv 0.5, column 3 is (1.5 - 4) / 2 = -1.25 in file
        // units.
        const double v = (static_cast<double>(j) * r.dv + r.vMin) / r.scale;
        // Row 2 of a grid with 5 columns puts column 3 at k = 13, so its coordinates go to
        // points[39] to points[41].
        const size_t k = static_cast<size_t>(r.row) * r.nV + j;
        double x, y, z;
        if (!e.uv2xy(r.contactPoint, u, v, &x, &y)) {
            crgMsgPrint(kMsgFatal, "CRGReader::GetUVNodes : u/v to x/y evaluation failed at u=%f, v=%f.\n", u, v);
            return -1;
        }
        // The elevation at the road coordinate of the plan position; at the
        // grid's own (u, v) when no road coordinate is found for it.
        double uc = u, vc = v;
        if (!e.xy2uv(r.contactPoint, x, y, &uc, &vc)) {
            // Set again in case the failed search wrote to them.
            uc = u;
            vc = v;
        }
        if (!e.uv2z(r.contactPoint, uc, vc, &z)) {
            crgMsgPrint(kMsgFatal, "CRGReader::GetUVNodes : u/v to z evaluation failed at u=%f, v=%f.\n", uc, vc);
            return -1;
        }
        if (crgIsNan(x) || crgIsNan(y) || crgIsNan(z)) {
            crgMsgPrint(kMsgFatal, "error detected at u=%f, v=%f. :\n\t\tx : %g\n\t\ty : %g\n\t\tz : %g\n", u, v, x, y,
                        z);
            return 11;
        }
        // Reached after the NaN test, so a point that fails it leaves its three slots unwritten.
        double* p = r.points + 3 * k;
        p[0] = x * r.scale;
        p[1] = y * r.scale;
        p[2] = z * r.scale;
        if (r.deltaZ != nullptr) {
            double dz;
            // Takes the grid's own (u, v), not the (uc, vc) found again from the plan position.
            if (!e.uv2z(r.contactPoint, u, v, &dz)) {
                crgMsgPrint(kMsgFatal, "CRGReader::GetUVNodes : u/v to z evaluation failed at u=%f, v=%f.\n", u, v);
                return -1;
            }
            if (crgIsNan(dz)) {
                crgMsgPrint(kMsgFatal, "nan value detected at u=%f, v=%f. :\n\t\tdelta z : %f\n", u, v, dz);
                return 11;
            }
            r.deltaZ[k] = dz * r.scale;
        }
    }
    return 0;
}

}  // namespace Crg

using namespace Crg;

CRGReader::~CRGReader() {
    if (dataId > 0) crgDataSetRelease(dataId);
}

void CRGReader::Open(const char* pszRoadFilePath, double s) {
    if (pszRoadFilePath == nullptr) throw std::invalid_argument("CRGReader::Open : null argument <pszRoadFilePath>");
    if (!(std::isfinite(s) && s > 0))
        throw std::invalid_argument(FormatString("CRGReader::Open : scale <%g> is not a finite positive number.", s));
    const std::string failed = std::string("CRGReader::Open : error reading data file <") + pszRoadFilePath + ">";
    const int id = crgLoaderReadFile(pszRoadFilePath);
    if (id < 1) throw std::runtime_error(failed);
    // Stored before the steps below that can fail, so that the destructor releases the data set
    // when one of them throws.
    dataId = id;
    // The order matters: the NaN mode, which takes precedence over the file's own, must be set
    // before the modifiers are applied, and the ranges are read after that. The chain stops at the
    // first call that returns 0.
    if (!crgDataSetModifierSetInt(id, kCrgModGridNaNMode, 2) || !crgDataSetModifiersApply(id) ||
        !crgDataSetGetURange(id, &uMin, &uMax) || !crgDataSetGetVRange(id, &vMin, &vMax) ||
        !crgDataSetGetIncrements(id, &uIncrement, &vIncrement))
        throw std::runtime_error(failed);
    // Taken from the unscaled ends and multiplied by the scale once below.
    length = uMax - uMin;
    uMin *= s;
    uMax *= s;
    vMin *= s;
    vMax *= s;
    uIncrement *= s;
    vIncrement *= s;
    length *= s;
    scale = s;
}

void CRGReader::GetUVNodes(size_t nMeshPointsSize, double* parvecMeshPoints, double* deltaZ, size_t* nU,
                           size_t* nV, double targetDistance, double uStart, double uEnd,
                           ProgressCallback progress) const {
    if (parvecMeshPoints == nullptr) throw ArgumentNull("CRGReader::GetUVNodes", "parvecMeshPoints");
    std::vector<int> points;  // one contact point per row
    GetRoadMeshImpl(
        nMeshPointsSize, nU, nV, targetDistance, uStart, uEnd, progress,
        [&](size_t rows) {
            // Reserving first means push_back cannot fail on memory and lose the id of a contact
            // point just created.
            points.reserve(rows);
            for (size_t r = 0; r < rows; ++r) {
                const int id = crgContactPointCreate(dataId);
                if (id < 0)
                    throw RoadReaderException(
                        FormatString("CRGReader::GetUVNodes : no contact point on data set <%d>.", dataId), -1);
                points.push_back(id);
            }
        },
        [&](int row, size_t columns, double u, double dv) {
            // vMin and scale are passed as Open left them; EvaluateCrgRow divides the scale out
            // again.
            return EvaluateCrgRow(
                {points[static_cast<size_t>(row)], row, columns, u, dv, vMin, scale, parvecMeshPoints, deltaZ});
        },
        [&] {
            for (int id : points) crgContactPointDelete(id);
            // Emptied so that a repeated call would not delete the same ids twice.
            points.clear();
        });
}

void CRGReader::ReleaseData() {
    if (dataId != -1) crgDataSetRelease(dataId);
}

}  // namespace KX::Road
