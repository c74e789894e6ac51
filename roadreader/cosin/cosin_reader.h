// The reader of COSIN road files (.rgr): the COSIN road library loads the
// road under an identifier of the reader's choosing, gives its U/V ranges and
// interval counts, and evaluates the reference line and the surface height
// that the reader turns into grid points. The library is loaded by
// kxRoadOpen before the first reader is opened (cosin/cosin_users.h).
//
// Grid point (i, j) at road coordinates u (along) and v (across, positive to
// the left): with the reference line's point (x0, y0) and direction (dx, dy)
// at u, and d = sqrt(dx^2 + dy^2),
//   x = x0 - v dy / d,  y = y0 + v dx / d,  z = the surface height at (x, y),
// all times the open scale (the library works in the file's units).
#pragma once

#include "KXUtil/KXBase.h"
#include "framework/road_reader.h"

namespace KX::Road {

class CosinReader : public APIRoadReader, public KX::IBaseImpl<CosinReader> {
public:
    // Loads the road under the next road identifier (never reused; a failed
    // open consumes one too). Throws std::invalid_argument for a null path
    // or a road whose interval counts give fewer than 2 grid points along U
    // or V (or more than the 32-bit range), std::runtime_error when the
    // library cannot load the road.
    void Open(const char* pszRoadFilePath, double scale) override;

    // The grid of FindNumberOfUV, one library evaluation of the reference
    // line per row and of the height per point; 11 after the message of a
    // NaN coordinate, height or height offset.
    void GetUVNodes(size_t nMeshPointsSize, double* parvecMeshPoints, double* deltaZ, size_t* nU,
                    size_t* nV, double targetDistance, double uStart, double uEnd,
                    ProgressCallback progress) const override;

    // Gives up this reader's use of the library (the last user unloads it);
    // dataId becomes -1. Nothing in the road reader calls it.
    void ReleaseData() override;

private:
    int EvaluateRow(int row, size_t nV, double u, double dv, double* points, double* deltaZ) const;
};

}  // namespace KX::Road
