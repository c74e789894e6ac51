// Fuzz target: the NURBS evaluator (KX::NurbsDrawUtilImpl) with arbitrary
// orders, control-point counts, knots, weights and parameters.
//
// Input, read from the front (missing bytes read as 0):
//   byte 0: mode: bit 0 set takes knots, points and parameters as raw doubles
//           (any value, unsorted, NaN); clear builds sorted knots from small
//           steps and positive weights, for which the results are checked;
//   bytes 1-4: ku, nu, kv, nv (orders 1 to 16, counts 1 to 12; with bit 1 of
//           the mode nu grows to reach the 1000-knot limit of get_point_surface_b);
//   then: the first knot's sign and the knot steps, the parameters, the points.
// Every array is allocated at exactly the size the interface documents, so a
// read or write past it is caught. Checked for the sorted mode: at a parameter
// inside the knot domain the basis values are in [0, 1] and sum to 1 and
// their derivatives sum to 0; with positive weights the surface point lies in
// the bounding box of the control points; a surface beyond the knot limit
// returns 1 with its outputs untouched.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "KXUtil/KXNurbs.h"
#include "fuzz_support.h"

namespace {

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    double Raw() {
        uint8_t b[8];
        for (uint8_t& x : b) x = Byte();
        double d;
        std::memcpy(&d, b, sizeof d);
        return d;
    }
    // A value in [0, 1] in steps of 1/255.
    double Unit() { return Byte() / 255.0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// The parameter as get_coeff_nurbs clamps it (the header's rule by the first knot).
double Clamped(double t, const std::vector<double>& T) {
    const size_t m = T.size();
    if (T[0] == 0.0) {
        if (t <= T[0]) t = T[0] + 1e-10;
        if (t >= T[m - 1]) t = T[m - 1] - 1e-10;
    } else if (T[0] < 0.0) {
        if (t <= T[1]) t = T[1] + 1e-10;
        if (t >= T[m - 2]) t = T[m - 2] - 1e-10;
    }
    return t;
}

std::vector<double> Knots(Bytes& in, int count, bool raw) {
    std::vector<double> T(static_cast<size_t>(count));
    if (raw) {
        for (double& t : T) t = in.Raw();
        return T;
    }
    // Start at 0, -1 or +1; steps of 0 to 3 in quarters (0 repeats a knot).
    const uint8_t s = in.Byte() % 3;
    double t = s == 0 ? 0.0 : (s == 1 ? -1.0 : 1.0);
    for (double& k : T) {
        k = t;
        t += (in.Byte() % 13) * 0.25;
    }
    return T;
}

// Basis of order k over n points at t into arrays of exactly k + n - 1
// entries; checks the sums when the knots are sorted and t lies inside.
void CheckBasis(KX::INurbsDrawUtil& util, int k, int n, const std::vector<double>& T, double t,
                bool checked) {
    std::vector<double> N(static_cast<size_t>(k + n - 1), -7.0), dN(N.size(), -7.0);
    util.get_coeff_nurbs(k, t, n, T.data(), N.data(), dN.data());
    if (!checked) return;
    const double tc = Clamped(t, T);
    if (!(T[k - 1] <= tc && tc < T[n])) return;  // outside the domain of the n functions
    double sum = 0.0, dsum = 0.0, dabs = 0.0;
    for (int i = 0; i < n; ++i) {
        ZQ_FUZZ_CHECK(N[i] >= -1e-12 && N[i] <= 1.0 + 1e-12, "a basis value outside [0, 1]");
        sum += N[i];
        dsum += dN[i];
        dabs += std::fabs(dN[i]);
    }
    ZQ_FUZZ_CHECK(std::fabs(sum - 1.0) <= 1e-12, "basis values do not sum to 1");
    ZQ_FUZZ_CHECK(std::fabs(dsum) <= 1e-12 * (1.0 + dabs), "basis derivatives do not sum to 0");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    const uint8_t mode = in.Byte();
    const bool raw = mode & 1, large = mode & 2;
    int ku = 1 + in.Byte() % 16, nu = 1 + in.Byte() % 12, kv = 1 + in.Byte() % 16, nv = 1 + in.Byte() % 12;
    if (large) {
        // Around the limit: ku + nu from 995 to 1002.
        nu = KX::kNurbsMaxKnots - 5 - ku + (mode >> 2) % 8;
        nv = 1 + (mode >> 5);
    }
    const std::vector<double> U = Knots(in, ku + nu, raw), V = Knots(in, kv + nv, raw);
    const double u = raw ? in.Raw() : U.front() + in.Unit() * (U.back() - U.front()) * 1.2 - 0.1;
    const double v = raw ? in.Raw() : V.front() + in.Unit() * (V.back() - V.front()) * 1.2 - 0.1;

    std::vector<double> P(static_cast<size_t>(nu) * nv * 4);
    for (size_t r = 0; r < P.size(); r += 4) {
        for (int c = 0; c < 3; ++c) P[r + c] = raw ? in.Raw() : (in.Byte() - 128) * 0.5;
        P[r + 3] = raw ? in.Raw() : 0.25 + in.Unit();  // positive weights
    }

    KX::NurbsDrawUtilImpl util;
    CheckBasis(util, ku, nu, U, u, !raw);
    CheckBasis(util, kv, nv, V, v, !raw);

    const _KX_BSURFACE s{nu, nv, ku, kv, 0, U.data(), V.data(),
                         reinterpret_cast<const double(*)[4]>(P.data())};
    double S[3] = {-7, -7, -7}, Su[3] = {-7, -7, -7}, Sv[3] = {-7, -7, -7};
    const int rc = util.get_point_surface_b(s, u, v, S, Su, Sv);
    ZQ_FUZZ_CHECK(rc == 0 || rc == 1, "a surface result other than 0 and 1");
    if (ku + nu > KX::kNurbsMaxKnots || kv + nv > KX::kNurbsMaxKnots) {
        ZQ_FUZZ_CHECK(rc == 1, "a surface beyond the knot limit was evaluated");
        for (int c = 0; c < 3; ++c)
            ZQ_FUZZ_CHECK(S[c] == -7 && Su[c] == -7 && Sv[c] == -7, "a refused surface wrote its outputs");
        return 0;
    }
    if (rc == 1) {
        for (int c = 0; c < 3; ++c)
            ZQ_FUZZ_CHECK(S[c] == 0 && Su[c] == 0 && Sv[c] == 0, "a failed surface left outputs unset");
        return 0;
    }
    if (raw) return 0;
    // Positive weights: S is a convex combination of the control points.
    for (int c = 0; c < 3; ++c) {
        double lo = P[c], hi = P[c];
        for (size_t r = 0; r < P.size(); r += 4) {
            lo = std::min(lo, P[r + c]);
            hi = std::max(hi, P[r + c]);
        }
        const double tol = 1e-9 * (1.0 + std::fabs(lo) + std::fabs(hi));
        ZQ_FUZZ_CHECK(S[c] >= lo - tol && S[c] <= hi + tol, "a surface point outside its control points' box");
    }
    return 0;
}
