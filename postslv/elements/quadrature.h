// One-dimensional Gauss-Legendre rules and triangle rules. The element kernels
// sample strains at the points of these rules; their weights serve the tests.
// Every routine fills caller buffers and keeps no state.
#pragma once

#include <cstdint>

namespace zq {

// n-point Gauss-Legendre rule on [-1, 1], points increasing, n = 1 to 5. Any
// other n writes nothing. The 4- and 5-point values are ten-digit decimals, not
// full precision, on purpose: results computed with these rules are pinned to them.
void gauss_legendre_points(double points[], double weights[], int32_t n);
// n-point rule over the triangle in area coordinates (r, s), weights summing
// to 1, n = 1, 3, 4 (negative centre weight) or 6. Any other n writes nothing.
void triangle_quadrature_points(double r[], double s[], double w[], int32_t n);

}  // namespace zq
