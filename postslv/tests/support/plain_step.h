// The contour step pass as a plain loop, the reference of the driver's step
// in the tests and the benchmarks: every kernel writes straight into its
// record with ordinary stores, and the element rows and the nodal mean
// (averaging mode 0) read whole records. Other averaging modes go on through
// the library's per-material averaging and element-node rows.
#pragma once

#include <vector>

#include "body_fixture.h"

namespace zqtest {

// One step of contour c (its initial pass done, its offsets filled) to the
// current positions x and angles e, on nthreads threads, into c's records
// and outputs.
void plain_step(Contour& c, const std::vector<double>& x, const std::vector<double>& e,
                int nthreads);

}  // namespace zqtest
