// Angle constants of the post-solver (namespace zq). One definition each,
// equal to the double-precision evaluation of the expressions below.
#pragma once

#include <cmath>

namespace zq {

inline const double PI = std::acos(-1.0);
inline const double INVPI = 1.0 / PI;
inline const double PIINV18 = PI / 18.0;
inline const double TPI = PI * 2.0;
inline const double INVTPI = 1.0 / TPI;
inline const double HPI = PI * 0.5;
inline const double RTOD = 180.0 / PI;     // radians to degrees
inline const double DTOR = PI / 180.0;     // degrees to radians
inline const double WTORPM = 60.0 / TPI;   // rad/s to rpm
inline const double RPMTOW = TPI / 60.0;   // rpm to rad/s

}  // namespace zq
