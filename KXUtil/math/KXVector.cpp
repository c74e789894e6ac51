// Kernels of the 3D vector family on three doubles: tolerant comparison and
// order, unit vector and the perpendicular vector.
#include <cmath>

#include "math/KXVecKernel.h"

#include "KXUtil/KXVector.h"

namespace KX::Detail {

namespace {


double Magnitude(const double a[3]) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

}  // namespace

bool VecEqual(const double* a, const double* b) {
    const double t = GetMathRes();
    return std::fabs(a[0] - b[0]) <= t && std::fabs(a[1] - b[1]) <= t &&
           std::fabs(a[2] - b[2]) <= t;
}

bool VecLess(const double* a, const double* b) {
    const double t = GetMathRes();
    if (std::fabs(a[0] - b[0]) > t) return a[0] < b[0] - t;
    if (std::fabs(a[1] - b[1]) <= t) return a[2] < b[2] - t;
    return a[1] < b[1] - t;
}

void VecMakeUnit(double* a) {
    const double m = Magnitude(a);
    const double d = (m == 0.0) ? 1.0 : m;
    a[0] /= d;
    a[1] /= d;
    a[2] /= d;
}

void VecOrtho(const double* a, const double* ref, double out[3]) {
    static const double kAxisX[3] = {1.0, 0.0, 0.0};
    static const double kAxisY[3] = {0.0, 1.0, 0.0};
    const double t = GetMathRes();
    double w[3];
    Cross3(a, ref, w);
    if (Magnitude(w) <= t) Cross3(a, kAxisX, w);
    if (Magnitude(w) <= t) Cross3(a, kAxisY, w);
    double r[3];
    Cross3(w, a, r);
    const double m = Magnitude(r);  // no test: a zero vector gives NaN
    out[0] = r[0] / m;
    out[1] = r[1] / m;
    out[2] = r[2] / m;
}

}  // namespace KX::Detail
