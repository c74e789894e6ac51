// This file contains the exported interference checker InterferenceManager:
// argument checks, the run and the copy of the pair records into the result.
#include <cmath>
#include <cstdint>
#include <limits>

#include "interference/interference_grid.h"
#include "zqpostslv/interference.h"

// Turns a list of surfaces into one record per unordered pair, so 4 surfaces give 6 records.
// GetInterference computes into a local vector and fills res only after run_check has returned.
// Bad input or an exception leaves through FreeLibrary, which empties res before the throw.
InterferenceManager::InterferenceManager() = default;
InterferenceManager::~InterferenceManager() = default;
InterferenceManager& InterferenceManager::operator=(const InterferenceManager&) = default;

void InterferenceManager::GetInterference(double cell, zq::vector<zqpost::Cbdsurf_info>* surfaces,
                                          zqpost::Cinterference_res& res) {
    using namespace zq::interference;
    // A bad size or list ends like every bad size of the post-solver's
    // arrays: the integer 2, with res left empty.
    const bool bad_list = surfaces == nullptr || surfaces->size < 0 ||
                          (surfaces->size > 0 && surfaces->data == nullptr);
    const int64_t n = bad_list ? 0 : surfaces->size;
    // Tests n(n-1)/2 > INT32_MAX by division, so the product cannot overflow; n > 0 guards the
    // divisor. n = 65536 passes (65535 > 65535 is false), n = 65537 fails (65536 > 65534).
    const bool too_many = n > 0 && (n - 1) > 2 * static_cast<int64_t>(std::numeric_limits<int32_t>::max()) / n;
    if (!(std::isfinite(cell) && cell > 0.0) || bad_list || too_many) {
        FreeLibrary(res);
        throw 2;
    }

    try {
        std::vector<PairState> pairs = run_check(cell, surfaces->data, n, nullptr);
        const int64_t np = static_cast<int64_t>(pairs.size());
        // With an equal pair count the existing records are reused and overwritten in place;
        // otherwise the old points are cleared before the resize.
        if (res.pairs.size != np) {
            FreeLibrary(res);
            res.pairs.resize(np);
        }
        for (int64_t k = 0; k < np; ++k) {
            PairState& p = pairs[static_cast<size_t>(k)];
            zqpost::Cinterference_pair& out = res.pairs[k];
            out.clearance = p.clearance;
            for (int c = 0; c < 3; ++c) {
                out.vertex[c] = p.vertex[c];
                out.foot[c] = p.foot[c];
            }
            // The cast keeps the value because too_many bounds the pair count by INT32_MAX.
            out.index = static_cast<int32_t>(k);
            out.i = p.i;
            out.j = p.j;
            out.npoints = static_cast<int32_t>(p.points.size());
            out.points.resize(out.npoints);
            for (int32_t m = 0; m < out.npoints; ++m) out.points[m] = p.points[static_cast<size_t>(m)];
        }
    } catch (...) {
        // A failure midway through the copy would otherwise leave res partly filled.
        FreeLibrary(res);
        throw;
    }
}

// Points go first, while their records can still be reached.
void InterferenceManager::FreeLibrary(zqpost::Cinterference_res& res) {
    for (zqpost::Cinterference_pair& p : res.pairs) p.points.clear();
    res.pairs.clear();
}

void forTEST() {}
