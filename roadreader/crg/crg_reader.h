// KX::Road::CRGReader: road files in the OpenCRG format (.crg), read and
// evaluated through the road reader's OpenCRG layer (crg/crg_api.h).
//
// Open loads the file into a data set, applies its modifiers with the grid
// NaN mode set to 2 (NaN elevations replaced by the nearest valid value of
// their cross section) and takes the U and V ranges and increments, times the
// open scale. GetUVNodes evaluates a grid row by row in parallel, each row on
// a contact point of its own: point (u, v) of the grid is the plan position of
// (u, v) and the elevation at the road coordinate found again from that
// position (at (u, v) itself where that search fails), every value times the
// scale; the height offset of a point is the elevation at (u, v).
//
// The data set belongs to the reader: ReleaseData releases it, and so does
// the destructor; other readers' data sets are never touched.
#pragma once

#include <cstddef>

#include "framework/road_reader.h"

namespace KX::Road {

class CRGReader : public APIRoadReader, public KX::IBaseImpl<CRGReader> {
public:
    CRGReader() = default;
    ~CRGReader() override;

    // std::invalid_argument for a null path or a scale that is not finite
    // and positive; std::runtime_error "CRGReader::Open : error reading data
    // file <path>" when the file cannot be loaded or its modifiers applied.
    void Open(const char* pszRoadFilePath, double scale) override;
    void GetUVNodes(size_t nMeshPointsSize, double* parvecMeshPoints, double* deltaZ, size_t* nU,
                    size_t* nV, double targetDistance, double uStart, double uEnd,
                    ProgressCallback progress) const override;
    void ReleaseData() override;
};

namespace Crg {

// The layer's evaluations that a grid row makes (tests replace them).
struct CrgEvaluation {
    int (*uv2xy)(int contactPoint, double u, double v, double* x, double* y);
    int (*xy2uv)(int contactPoint, double x, double y, double* u, double* v);
    int (*uv2z)(int contactPoint, double u, double v, double* z);
};
extern const CrgEvaluation kCrgEvaluation;  // crgEvaluv2xy, crgEvalxy2uv, crgEvaluv2z

// One grid row: u the row's scaled U position, the columns at vMin + j * dv
// (scaled) for j = 0 .. nV - 1, written to points[3 (row nV + j) ..] and,
// when deltaZ is given, deltaZ[row nV + j].
struct CrgRow {
    int contactPoint;
    int row;
    size_t nV;
    double u, dv, vMin, scale;
    double* points;
    double* deltaZ;
};

// Evaluates a row: 0; 11 after the message (level 1) for a NaN coordinate,
// elevation or height offset; -1 after a message when an evaluation fails.
int EvaluateCrgRow(const CrgRow& row, const CrgEvaluation& evaluation = kCrgEvaluation);

}  // namespace Crg

}  // namespace KX::Road
