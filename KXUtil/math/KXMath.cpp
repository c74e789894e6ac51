// Process-wide tolerance and angle factors of the vector and matrix family.
#include <cmath>

#include "KXUtil/KXMath.h"

namespace KX {

namespace {
// Unsynchronised by design: callers set it before comparing on other threads.
double g_mathRes = 1e-12;
}  // namespace

extern const double Pi = 2.0 * std::asin(1.0);
extern const double DegreeFactor = Pi / 180.0;

double GetMathRes() { return g_mathRes; }

void SetMathRes(double res) { g_mathRes = res; }

}  // namespace KX
