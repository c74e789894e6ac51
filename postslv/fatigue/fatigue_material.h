// Checks of a material as read from the fatigue input file and the
// stress-life curve derived from it.
#pragma once

#include "fatigue/fatigue_records.h"

namespace zq_fatigue {

// Checks m in a fixed order and completes it: S1, S2, S3, N2, slope1, slope2
// (in b1), and b adjusted for the surface factors. When SRI1 is 0 the curve
// comes from the strain-life values. The first failing check throws
// FatigueExteption with its code (400, 408-412, 416, 417, 420-423).
void complete_material(FatigueMaterial& m);

}  // namespace zq_fatigue
