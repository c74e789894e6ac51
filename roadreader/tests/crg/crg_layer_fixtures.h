// Fixtures of the OpenCRG layer tests: a file loaded into a data set (and
// released again), and a contact point on it.
#pragma once

#include <string>

#include "crg/crg_api.h"
#include "road_test_support.h"

namespace roadtest {

struct LoadedCrg {
    explicit LoadedCrg(const std::string& bytes, const std::string& name = "road.crg")
        : path(dir.Write(name, bytes)), id(KX::Road::Crg::crgLoaderReadFile(path.c_str())) {}
    ~LoadedCrg() {
        if (id > 0) KX::Road::Crg::crgDataSetRelease(id);
    }
    LoadedCrg(const LoadedCrg&) = delete;
    LoadedCrg& operator=(const LoadedCrg&) = delete;

    TempDir dir;
    std::string path;
    int id;
};

struct CrgPoint {
    explicit CrgPoint(int dataSet) : id(KX::Road::Crg::crgContactPointCreate(dataSet)) {}
    ~CrgPoint() {
        if (id >= 0) KX::Road::Crg::crgContactPointDelete(id);
    }
    CrgPoint(const CrgPoint&) = delete;
    CrgPoint& operator=(const CrgPoint&) = delete;

    // (x, y, z) of a road coordinate; z at (u, v) itself.
    void Evaluate(double u, double v, double* x, double* y, double* z) const {
        KX::Road::Crg::crgEvaluv2xy(id, u, v, x, y);
        KX::Road::Crg::crgEvaluv2z(id, u, v, z);
    }

    int id;
};

}  // namespace roadtest
