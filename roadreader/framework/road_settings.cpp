// This file holds the road reader's process-wide settings.
#include "framework/road_settings.h"

#include <omp.h>

#include <atomic>

namespace KX::Road {

namespace {
std::atomic<bool> g_rgrRefused{false};
std::atomic<int> g_threads{0};
}  // namespace

bool IsRgrRefused() { return g_rgrRefused.load(); }
void SetRgrRefused(bool refused) { g_rgrRefused.store(refused); }

int RoadThreadCount() {
    const int n = g_threads.load();
    return n > 0 ? n : omp_get_max_threads();
}
void SetRoadThreadCount(int threads) { g_threads.store(threads > 0 ? threads : 0); }

}  // namespace KX::Road
