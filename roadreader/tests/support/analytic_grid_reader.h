// A grid reader over an analytic road for the framework tests and the
// benchmark. Its data, in file units, is a straight road along X over
// [uMin, uMax] x [vMin, vMax] with the surface
//   x = u, y = v, z = Height(u, v), height offset DeltaZ(u, v);
// Open scales it as the grid readers do (every length times the scale).
// Row results can be injected: rowCodes[row] is returned by that row instead
// of evaluating it (kThrow: the row throws).
#pragma once

#include <atomic>
#include <cmath>
#include <map>
#include <stdexcept>

#include "framework/road_reader.h"

namespace roadtest {

class AnalyticGridReader : public KX::Road::APIRoadReader,
                           public KX::IBaseImpl<AnalyticGridReader> {
public:
    struct Data {
        double uMin, uMax, vMin, vMax, uIncrement, vIncrement;
    };
    static constexpr int kThrow = 1000;

    explicit AnalyticGridReader(const Data& d) : m_data(d) { ++live; }
    ~AnalyticGridReader() override { --live; }
    static inline std::atomic<int> live{0};  // readers not yet destroyed

    // A long wave, a crown and a short two-way texture.
    static double Height(double u, double v) {
        return 0.25 * std::sin(0.5 * u) + 0.02 * v * v +
               0.003 * std::sin(1.7 * u + 2.3 * v) * std::cos(0.9 * u - 1.1 * v);
    }
    static double DeltaZ(double u, double v) { return 0.01 * u - 0.003 * v; }

    void Open(const char*, double s) override {
        uMin = m_data.uMin * s;
        uMax = m_data.uMax * s;
        vMin = m_data.vMin * s;
        vMax = m_data.vMax * s;
        uIncrement = m_data.uIncrement * s;
        vIncrement = m_data.vIncrement * s;
        length = uMax - uMin;
        scale = s;
        dataId = 1;
    }

    void GetUVNodes(size_t nMeshPointsSize, double* points, double* deltaZ, size_t* nU, size_t* nV,
                    double targetDistance, double uStart, double uEnd,
                    KX::Road::ProgressCallback progress) const override {
        GetRoadMeshImpl(
            nMeshPointsSize, nU, nV, targetDistance, uStart, uEnd, progress,
            [this](size_t rows) {
                rowsAtInit = rows;
                ++inits;
            },
            [this, points, deltaZ](int row, size_t columns, double u, double dv) {
                ++rowsEvaluated;
                if (const auto it = rowCodes.find(row); it != rowCodes.end()) {
                    if (it->second == kThrow) throw std::runtime_error("row failed");
                    return it->second;
                }
                const double uf = u / scale;
                for (size_t j = 0; j < columns; ++j) {
                    const double vf = (static_cast<double>(j) * dv + vMin) / scale;
                    double* p = points + 3 * (static_cast<size_t>(row) * columns + j);
                    p[0] = uf * scale;
                    p[1] = vf * scale;
                    p[2] = Height(uf, vf) * scale;
                    if (deltaZ) deltaZ[static_cast<size_t>(row) * columns + j] = DeltaZ(uf, vf) * scale;
                }
                return 0;
            },
            [this] { ++finishes; });
    }

    void ReleaseData() override {}

    std::map<int, int> rowCodes;
    mutable size_t rowsAtInit = 0;
    mutable std::atomic<int> inits{0}, finishes{0}, rowsEvaluated{0};

private:
    Data m_data;
};

}  // namespace roadtest
