// The road readers' class tree: the interface IRoadReader, the base
// RoadReader of every reader and the base APIRoadReader of the readers that
// evaluate a surface on a regular U/V grid (CRG, COSIN).
//
//   IRoadReader  (virtual KX::IBase)
//     RoadReader              fields common to all readers, Open
//       APIRoadReader         grid sizing, row-parallel evaluation, default mesh
//         CRGReader, CosinReader   + KX::IBaseImpl<self>
//       RDFReader             + KX::IBaseImpl<self>; triangle meshes
//
// U is the longitudinal road coordinate, V the lateral one. Every length a
// reader hands out is in the file's units times the scale given to Open.
// Grid point (i, j), i the U row and j the V column, is point i * nV + j and
// takes the doubles 3k .. 3k + 2 (x, y, z) of the point array. A reader is
// created unopened, opened once, then only read; one thread uses it at a time
// (the grid evaluation runs its own parallel loop inside a call).
#pragma once

#include <cstddef>
#include <functional>

#include "KXRoadReader/KXRoadReader.h"
#include "KXUtil/KXBase.h"

namespace KX::Road {

struct IRoadReader : public virtual KX::IBase {
    // 0 regular U/V grid, 1 triangle mesh.
    virtual int GetMeshType() const = 0;
    virtual double GetUMin() const = 0;
    virtual double GetUMax() const = 0;
    virtual double GetVMin() const = 0;
    virtual double GetVMax() const = 0;
    virtual double GetUIncrement() const = 0;
    virtual double GetVIncrement() const = 0;
    virtual double GetLength() const = 0;
    virtual size_t GetNumberOfDefaultPoints() const = 0;
    virtual size_t GetNumberOfDefaultTriaElements() const = 0;
    virtual size_t GetNumberOfDefaultQuadElements() const = 0;
    // Grid counts for [uStart, uEnd] x [vMin, vMax]; nU and nV are in/out
    // (read only when targetDistance is not positive), du and dv may be null.
    virtual void FindNumberOfUV(double targetDistance, size_t* nU, size_t* nV, double* du,
                                double* dv, double uStart, double uEnd) const = 0;
    // The grid of FindNumberOfUV evaluated into parvecMeshPoints (capacity
    // nMeshPointsSize points) and, when given, deltaZ; nU and nV as above,
    // holding the grid's counts on return.
    virtual void GetUVNodes(size_t nMeshPointsSize, double* parvecMeshPoints, double* deltaZ,
                            size_t* nU, size_t* nV, double targetDistance, double uStart,
                            double uEnd, ProgressCallback progress) const = 0;
    // The whole road: its points and, when parnMeshConnectivities is given,
    // its triangles or quads (see kxRoadGetRoadMesh).
    virtual void GetDefaultMeshInformation(size_t nMeshPointsSize, double* parvecMeshPoints,
                                           double* deltaZ, size_t nElementArraySize,
                                           int* parnMeshConnectivities, double targetDistance,
                                           bool quad, bool withCount,
                                           ProgressCallback progress) const = 0;

protected:
    ~IRoadReader() = default;
};

class RoadReader : public IRoadReader {
public:
    int GetMeshType() const override { return meshType; }
    double GetUMin() const override { return uMin; }
    double GetUMax() const override { return uMax; }
    double GetVMin() const override { return vMin; }
    double GetVMax() const override { return vMax; }
    double GetUIncrement() const override { return uIncrement; }
    double GetVIncrement() const override { return vIncrement; }
    double GetLength() const override { return length; }

    virtual ~RoadReader() = default;
    // Reads the road file; fills every field. Throws on failure, after which
    // the reader is unusable and is destroyed.
    virtual void Open(const char* pszRoadFilePath, double scale) = 0;

protected:
    RoadReader() = default;
    RoadReader(const RoadReader&) = delete;
    RoadReader& operator=(const RoadReader&) = delete;

    double uMin = 0, uMax = 0, vMin = 0, vMax = 0;
    double uIncrement = 0, vIncrement = 0;  // the road data's own node spacing
    double length = 0;                      // uMax - uMin for the grid readers
    size_t nodeCount = 0, elementCount = 0;  // RDF: node and triangle counts
    int meshType = 0;
};

// Function objects through which a grid reader evaluates its rows:
// initRows(rowCount) before the rows (per-row state such as contact points);
// evaluateRow(row, nV, u, dv) writes row `row` at the scaled, clamped U
// position u for the V positions vMin + j * dv, j = 0 .. nV - 1, into the
// caller's arrays it holds, and returns 0, 11 after a NaN (having printed its
// own message) or another non-zero code; it runs concurrently for different
// rows on worker threads; finishRows() after the rows, also when one failed.
using InitRowsFn = std::function<void(size_t rowCount)>;
using EvaluateRowFn = std::function<int(int row, size_t nV, double u, double dv)>;
using FinishRowsFn = std::function<void()>;

class APIRoadReader : public RoadReader {
public:
    // The default grid: the whole road at the road's own increments.
    size_t GetNumberOfDefaultPoints() const override;
    size_t GetNumberOfDefaultTriaElements() const override;
    size_t GetNumberOfDefaultQuadElements() const override;

    // Throws std::out_of_range for an empty U range and ArgumentOutOfRange
    // (6) for counts beyond the 32-bit range or a road increment that is not
    // finite and positive.
    void FindNumberOfUV(double targetDistance, size_t* nU, size_t* nV, double* du, double* dv,
                        double uStart, double uEnd) const override;

    void GetDefaultMeshInformation(size_t nMeshPointsSize, double* parvecMeshPoints,
                                   double* deltaZ, size_t nElementArraySize,
                                   int* parnMeshConnectivities, double targetDistance, bool quad,
                                   bool withCount, ProgressCallback progress) const override;

    // Releases the reader's data in its underlying library.
    virtual void ReleaseData() = 0;

    ~APIRoadReader() override { dataId = -1; }

protected:
    APIRoadReader() = default;

    // The evaluation loop behind every grid reader's GetUVNodes: sizes the
    // grid (counts written back through nU and nV), checks the capacity and
    // the 32-bit ranges before any row runs (std::out_of_range, 6), then
    // evaluates the rows in parallel. A failed row stops the rows not yet
    // started and ends in NanValueFound (11) or UndefinedError (-1).
    void GetRoadMeshImpl(size_t nMeshPointsSize, size_t* nU, size_t* nV, double targetDistance,
                         double uStart, double uEnd, ProgressCallback progress,
                         const InitRowsFn& initRows, const EvaluateRowFn& evaluateRow,
                         const FinishRowsFn& finishRows) const;

    double scale = 1.0;  // the scale given to Open
    int dataId = -1;     // the road data's identifier in the underlying library

private:
    // uStart NaN or below uMin becomes uMin; uEnd NaN, below uMin or above
    // uMax becomes uMax.
    void ClampURange(double& uStart, double& uEnd) const;
};

}  // namespace KX::Road
