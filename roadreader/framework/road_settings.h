// Process-wide settings of the road reader: the refusal of .rgr files set by
// kxRoadInitialize, and the thread count of its parallel loops.
#pragma once

namespace KX::Road {

bool IsRgrRefused();
void SetRgrRefused(bool refused);

// Threads of the grid and connectivity loops: the OpenMP runtime's maximum
// unless set to a positive count (tests and benchmarks compare thread counts
// this way; 0 returns to the runtime's maximum). The caller's OpenMP settings
// are never changed.
int RoadThreadCount();
void SetRoadThreadCount(int threads);

}  // namespace KX::Road
