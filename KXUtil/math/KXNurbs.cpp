// This file implements the NURBS evaluator: B-spline basis values and first
// derivatives by the Cox-de Boor recursion, evaluated only over the spans
// that can be non-zero, and the rational surface point with its partial
// derivatives summed over the control points that the basis reaches.
//
// Independent quotients are divided two at a time (one packed division) and
// the common orders are unrolled; every lane does the operations of the
// scalar formula in its order, so the results do not depend on either.
#include "KXUtil/KXNurbs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "math/KXVecKernel.h"

namespace KX {

namespace {

// Distance by which the parameter is kept inside the knot range.
constexpr double kClampOffset = 1e-10;

// Two doubles and the mask of a lane-wise comparison (all bits set where true).
typedef double Pair __attribute__((vector_size(16)));
typedef std::int64_t PairMask __attribute__((vector_size(16)));

// Unaligned loads and stores of two doubles.
inline Pair LoadPair(const double* p) {
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void StorePair(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }

// x where the mask is set, +0 elsewhere.
inline Pair Keep(Pair x, PairMask mask) { return (Pair)((PairMask)x & mask); }

// A denominator that may be 0, made safe to divide by (1 where it is 0); the
// caller's mask throws those lanes away.
inline Pair Divisor(Pair d) { return d + Keep(Pair{1.0, 1.0}, d == 0.0); }

// Whether every T[i] <= T[i+1] (false with a NaN), and the number of knots
// not above t, which for such knots is the index of the first knot above t.
// Two comparisons at a time, without branches on the data.
bool NonDecreasing(const double* T, int m, double t, int& not_above) {
    PairMask ok = {-1, -1}, count = {0, 0};
    const Pair tt = {t, t};
    int i = 0;
    for (; i + 2 < m; i += 2) {
        const Pair a = LoadPair(T + i);
        ok &= a <= LoadPair(T + i + 1);
        count -= a <= tt;
    }
    if (i + 1 < m) {
        ok[0] &= -static_cast<std::int64_t>(T[i] <= T[i + 1]);
        count[0] += T[i] <= t;
        ++i;
    }
    count[0] += T[i] <= t;  // the last knot
    not_above = static_cast<int>(count[0] + count[1]);
    return (ok[0] & ok[1]) != 0;
}

// Parameter clamp by the first knot (the evaluator's convention for its knot
// kinds).
double ClampParameter(double t, const double* T, int m) {
    if (T[0] == 0.0) {
        if (t <= T[0]) t = T[0] + kClampOffset;
        if (t >= T[m - 1]) t = T[m - 1] - kClampOffset;
    } else if (T[0] < 0.0) {
        if (t <= T[1]) t = T[1] + kClampOffset;
        if (t >= T[m - 2]) t = T[m - 2] - kClampOffset;
    }
    return t;
}

// The one span [T[s], T[s+1]) of non-decreasing knots that holds t, or, for t
// at the last knot, the last non-empty span (the left limit there); -1 when
// there is none (t outside the knots, NaN, or all knots equal). not_above is
// the number of knots not above t.
int FindSpan(const double* T, int m, double t, int not_above) {
    const int s = not_above - 1;
    if (s >= 0 && s <= m - 2) return s;
    if (t == T[m - 1]) return static_cast<int>(std::lower_bound(T, T + m, T[m - 1]) - T) - 1;
    return -1;
}

// Order 1 by a scan of every span: for knots in any order, where several
// spans may hold t. Writes N and dN for 0 .. m-2. False when no span holds t.
bool OrderOneByScan(double t, int m, const double* T, double* N, double* dN, int& lo, int& hi) {
    lo = m;
    hi = -1;
    for (int i = 0; i <= m - 2; ++i) {
        const bool in = T[i] <= t && t < T[i + 1];
        N[i] = in ? 1.0 : 0.0;
        dN[i] = 0.0;
        if (in) {
            lo = std::min(lo, i);
            hi = i;
        }
    }
    // t at the end of the domain belongs to no half-open span: take the last
    // non-empty one, which gives N[n-1] = 1 at a clamped end and the one-sided
    // derivatives there.
    if (hi < 0 && t == T[m - 1]) {
        for (int i = m - 2; i >= 0; --i) {
            if (T[i] < T[i + 1]) {
                N[i] = 1.0;
                lo = hi = i;
                break;
            }
        }
    }
    return hi >= 0;
}

// The start of one basis evaluation: the clamped parameter and the spans
// lo .. hi where the order-1 function is 1. With non-decreasing knots at most
// one span holds t (lo == hi) and nothing is written yet; otherwise every
// order-1 value is in the arrays.
struct BasisStart {
    double t;
    int k, n;
    const double* T;
    int lo, hi;
    bool in_arrays;

    bool Empty() const { return lo > hi; }
    // Entries of 0 .. n-1 that may be non-zero; the others are 0.
    int First() const { return std::max(0, lo - (k - 1)); }
    int Last() const { return std::min(hi, n - 1); }
    // The single span, away from the ends, of an order that is unrolled.
    int UnrolledOrder() const {
        const bool inside = !in_arrays && lo >= k - 1 && lo <= n - 1;
        return inside && k >= 2 && k <= 4 ? k : 0;
    }
};

// With write_all, N and dN are written for 0 .. m-2 as get_coeff_nurbs
// promises (m = k + n knots, checked by the callers).
BasisStart StartBasis(int k, double t, int n, const double* T, double* N, double* dN,
                      bool write_all) {
    const int m = k + n;
    BasisStart b{ClampParameter(t, T, m), k, n, T, 0, -1, false};
    int not_above;
    if (NonDecreasing(T, m, b.t, not_above)) {
        b.lo = b.hi = FindSpan(T, m, b.t, not_above);
        if (write_all) {
            std::fill(N, N + m - 1, 0.0);
            std::fill(dN, dN + m - 1, 0.0);
        }
        if (b.lo < 0) b.hi = -2;
    } else {
        b.in_arrays = true;
        if (!OrderOneByScan(b.t, m, T, N, dN, b.lo, b.hi)) b.hi = b.lo - 1;
    }
    return b;
}

// ---- The recursion ----------------------------------------------------------

// The quotients of one recursion step, lane by lane, for span lengths d,
// distances ab of t from the span ends, and the lower-order values n and
// derivatives dn that they weigh: ab n / d, n / d and ab dn / d, each 0 where
// d or its factor n or dn is 0. Without dn (order 1, where every derivative
// is 0) the last is 0.
struct Quotients {
    Pair value, n, dn;
};

inline Quotients Divide(Pair d, Pair ab, Pair n, Pair dn, bool with_dn) {
    const PairMask span = d != 0.0;
    const Pair div = Divisor(d);
    Quotients q;
    q.value = Keep(ab * n / div, span & (n != 0.0));
    q.n = Keep(n / div, span & (n != 0.0));
    q.dn = with_dn ? Keep(ab * dn / div, span & (dn != 0.0)) : Pair{0.0, 0.0};
    return q;
}

// One value and derivative of the recursion at level p for entry i, from
// the lower-order values n0 = N[i], n1 = N[i+1] and derivatives dn0, dn1.
// Left terms (over d1) in lane 0, right terms (over d2) in lane 1.
inline void Entry(double t, const double* T, int p, int i, double n0, double n1, double dn0,
                  double dn1, bool with_dn, double& value, double& slope) {
    const Pair d = {T[i + p] - T[i], T[i + p + 1] - T[i + 1]};
    const Pair ab = {t - T[i], T[i + p + 1] - t};
    const Quotients q = Divide(d, ab, Pair{n0, n1}, Pair{dn0, dn1}, with_dn);
    value = q.value[0] + q.value[1];
    // d/dt of the recursion by the product rule, terms in this order.
    slope = ((q.n[0] - q.n[1]) + q.dn[0]) + q.dn[1];
}

// The two end entries of the window at level p: entry lo (its left factor is
// the zero below the window) has only right terms, from n1 = N[lo+1], and
// entry hi (its right factor is the zero above) only left terms, from
// n0 = N[hi]; both are divided together, and the zero terms keep their places
// in the sums.
struct WindowEnds {
    double lo_value, lo_slope, hi_value, hi_slope;
};

inline WindowEnds Ends(double t, const double* T, int p, int lo, int hi, double n1, double dn1,
                       double n0, double dn0, bool with_dn) {
    const Pair d = {T[lo + p + 1] - T[lo + 1], T[hi + p] - T[hi]};
    const Pair ab = {T[lo + p + 1] - t, t - T[hi]};
    const Quotients q = Divide(d, ab, Pair{n1, n0}, Pair{dn1, dn0}, with_dn);
    return {0.0 + q.value[0], ((0.0 - q.n[0]) + 0.0) + q.dn[0], q.value[1] + 0.0,
            ((q.n[1] - 0.0) + q.dn[1]) + 0.0};
}

// Orders 2 .. k in place over the order-1 values, which are 1 on the spans
// lo .. hi that hold t and 0 elsewhere; i increasing so that N[i+1] still
// holds the lower order. Outside lo-p .. hi both lower-order functions are 0,
// so the full recursion would only write zeros there. 1/d is 0 for a
// zero-length span and a term with an exactly zero N or dN factor is 0.
//
// The lower-order values just outside the window, N[lo-p] and N[hi+1], are
// the known zeros and are not read: of the order-1 values only N[lo..hi] and
// dN[lo..hi] need to be in the arrays.
void Recurse(int k, double t, int m, const double* T, int lo, int hi, double* N, double* dN) {
    for (int p = 1; p < k; ++p) {
        const bool with_dn = p > 1;  // every order-1 derivative is 0
        const int ilo = std::max(0, lo - p);
        const int ihi = std::min(hi, m - 2 - p);
        int first = ilo, last = ihi;
        const bool ends = lo - p >= 0 && hi <= m - 2 - p;
        WindowEnds e{};
        if (ends) {
            e = Ends(t, T, p, ilo, ihi, N[ilo + 1], dN[ilo + 1], N[ihi], dN[ihi], with_dn);
            ++first;
            --last;
        }
        // Each lower-order value is loaded once, as a scalar: the previous
        // level has just stored it.
        double n0 = 0.0, dn0 = 0.0;
        if (first != lo - p) {
            n0 = N[first];
            dn0 = dN[first];
        }
        for (int i = first; i <= last; ++i) {
            double n1 = 0.0, dn1 = 0.0;
            if (i != hi) {
                n1 = N[i + 1];
                dn1 = dN[i + 1];
            }
            Entry(t, T, p, i, n0, n1, dn0, dn1, with_dn, N[i], dN[i]);
            n0 = n1;
            dn0 = dn1;
        }
        if (ends) {
            N[ilo] = e.lo_value;
            dN[ilo] = e.lo_slope;
            N[ihi] = e.hi_value;
            dN[ihi] = e.hi_slope;
        }
    }
}

// Recurse for order K on one span s where no level's window is cut by the
// ends of the arrays (K - 1 <= s <= n - 1), unrolled, on values kept in
// registers: entry s - K + 1 + w at position w.
template <int K>
struct SpanRecursion {
    double t;
    const double* T;
    int s;
    double n[K], dn[K];

    SpanRecursion(const BasisStart& b) : t(b.t), T(b.T), s(b.lo) {
        n[K - 1] = 1.0;
        dn[K - 1] = 0.0;
    }

    // Level p (1 .. K-1): the window s - p .. s, at positions K-1-p .. K-1.
    inline void Level(int p) {
        const int w0 = K - 1 - p;
        const WindowEnds e =
            Ends(t, T, p, s - p, s, n[w0 + 1], dn[w0 + 1], n[K - 1], dn[K - 1], p > 1);
        double nn[K], dnn[K];
#pragma GCC unroll 4
        for (int w = w0 + 1; w < K - 1; ++w)
            Entry(t, T, p, s - K + 1 + w, n[w], n[w + 1], dn[w], dn[w + 1], true, nn[w], dnn[w]);
#pragma GCC unroll 4
        for (int w = w0 + 1; w < K - 1; ++w) {
            n[w] = nn[w];
            dn[w] = dnn[w];
        }
        n[w0] = e.lo_value;
        dn[w0] = e.lo_slope;
        n[K - 1] = e.hi_value;
        dn[K - 1] = e.hi_slope;
    }

    // Two entries to a store, in the pairs that SurfaceSumSmall loads: a load
    // that spans two separate stores would wait for both to reach the cache.
    inline void Store(double* N, double* dN) const {
        double* const n_out = N + (s - K + 1);
        double* const dn_out = dN + (s - K + 1);
#pragma GCC unroll 4
        for (int w = 0; w + 1 < K; w += 2) {
            StorePair(n_out + w, Pair{n[w], n[w + 1]});
            StorePair(dn_out + w, Pair{dn[w], dn[w + 1]});
        }
        if (K % 2 != 0) {
            n_out[K - 1] = n[K - 1];
            dn_out[K - 1] = dn[K - 1];
        }
    }
};

template <int K>
void RecurseUnrolled(const BasisStart& b, double* N, double* dN) {
    SpanRecursion<K> r(b);
#pragma GCC unroll 4
    for (int p = 1; p < K; ++p) r.Level(p);
    r.Store(N, dN);
}

// Both directions of the same unrolled order, level by level: the two
// independent chains of divisions overlap.
template <int K>
void RecurseUnrolledPair(const BasisStart& bu, double* Nu, double* dNu, const BasisStart& bv,
                         double* Nv, double* dNv) {
    SpanRecursion<K> ru(bu), rv(bv);
#pragma GCC unroll 4
    for (int p = 1; p < K; ++p) {
        ru.Level(p);
        rv.Level(p);
    }
    ru.Store(Nu, dNu);
    rv.Store(Nv, dNv);
}

// Orders 2 .. k from a start that holds a span, by dispatch on the order.
void FinishBasis(const BasisStart& b, double* N, double* dN) {
    switch (b.UnrolledOrder()) {
    case 2: return RecurseUnrolled<2>(b, N, dN);
    case 3: return RecurseUnrolled<3>(b, N, dN);
    case 4: return RecurseUnrolled<4>(b, N, dN);
    default:
        if (!b.in_arrays) {
            N[b.lo] = 1.0;
            dN[b.lo] = 0.0;
        }
        Recurse(b.k, b.t, b.k + b.n, b.T, b.lo, b.hi, N, dN);
    }
}

void FinishBases(const BasisStart& bu, double* Nu, double* dNu, const BasisStart& bv,
                 double* Nv, double* dNv) {
    const int order = bu.UnrolledOrder();
    switch (order == bv.UnrolledOrder() ? order : 0) {
    case 2: return RecurseUnrolledPair<2>(bu, Nu, dNu, bv, Nv, dNv);
    case 3: return RecurseUnrolledPair<3>(bu, Nu, dNu, bv, Nv, dNv);
    case 4: return RecurseUnrolledPair<4>(bu, Nu, dNu, bv, Nv, dNv);
    default:
        FinishBasis(bu, Nu, dNu);
        FinishBasis(bv, Nv, dNv);
    }
}

// ---- The surface ------------------------------------------------------------

// First and last index in [lo, hi] whose value or derivative is non-zero; the
// terms outside add exact zeros. Returns false when there is none.
bool ActiveRange(const double* N, const double* dN, int& lo, int& hi) {
    while (lo <= hi && N[lo] == 0.0 && dN[lo] == 0.0) ++lo;
    if (lo > hi) return false;
    while (N[hi] == 0.0 && dN[hi] == 0.0) --hi;
    return true;
}

// Sums of the surface point and its derivatives, in the order of the points:
// x and y of a point in the lanes of one pair, z of S and Su in another.
struct PointSums {
    Pair s_xy = {0, 0}, su_xy = {0, 0}, sv_xy = {0, 0}, s_su_z = {0, 0};
    double sv_z = 0;

    inline void Add(const double* p, double R, double Ru, double Rv) {
        const Pair xy = {p[0], p[1]};
        s_xy += R * xy;
        su_xy += Ru * xy;
        sv_xy += Rv * xy;
        s_su_z += Pair{R, Ru} * p[2];
        sv_z += Rv * p[2];
    }
    inline void Store(double* S, double* Su, double* Sv) const {
        S[0] = s_xy[0];
        S[1] = s_xy[1];
        S[2] = s_su_z[0];
        Su[0] = su_xy[0];
        Su[1] = su_xy[1];
        Su[2] = s_su_z[1];
        Sv[0] = sv_xy[0];
        Sv[1] = sv_xy[1];
        Sv[2] = sv_z;
    }
};

// Surface point and derivatives over the control points ilo..ihi x jlo..jhi;
// S, Su and Sv are already 0. Returns 1 when the weight sum is 0.
int SurfaceSum(const double (*P)[4], int nu, const double* Nu, const double* Nv,
               const double* dNu, const double* dNv, int ilo, int ihi, int jlo, int jhi,
               double* S, double* Su, double* Sv) {
    const auto row = [&](int i, int j) -> const double* {
        return P[static_cast<std::ptrdiff_t>(j) * nu + i];
    };

    double W = 0.0, Wu = 0.0, Wv = 0.0;
    for (int j = jlo; j <= jhi; ++j) {
        for (int i = ilo; i <= ihi; ++i) {
            const double w = row(i, j)[3];
            W += Nu[i] * Nv[j] * w;
            Wu += dNu[i] * Nv[j] * w;
            Wv += Nu[i] * dNv[j] * w;
        }
    }
    if (W == 0.0) return 1;

    // R, Ru and Rv of two points along u at a time, one point per lane.
    const Pair W2 = {W, W};
    PointSums sums;
    for (int j = jlo; j <= jhi; ++j) {
        int i = ilo;
        for (; i + 1 <= ihi; i += 2) {
            const double* p0 = row(i, j);
            const double* p1 = row(i + 1, j);
            const Pair w = {p0[3], p1[3]};
            const Pair nu2 = {Nu[i], Nu[i + 1]}, dnu2 = {dNu[i], dNu[i + 1]};
            const Pair R = nu2 * Nv[j] * w / W2;
            const Pair Ru = dnu2 * Nv[j] * w / W2 - R * Wu / W2;
            const Pair Rv = nu2 * dNv[j] * w / W2 - R * Wv / W2;
            sums.Add(p0, R[0], Ru[0], Rv[0]);
            sums.Add(p1, R[1], Ru[1], Rv[1]);
        }
        if (i <= ihi) {
            const double* p = row(i, j);
            const double w = p[3];
            const double R = Nu[i] * Nv[j] * w / W;
            const double Ru = dNu[i] * Nv[j] * w / W - R * Wu / W;
            const double Rv = Nu[i] * dNv[j] * w / W - R * Wv / W;
            sums.Add(p, R, Ru, Rv);
        }
    }
    sums.Store(S, Su, Sv);
    return 0;
}

// SurfaceSum for WU points along u (2 .. 4) and at most kRows rows, unrolled:
// the weighted products of the weight sums are kept for R, Ru and Rv, whose
// numerators they are.
constexpr int kRows = 4;

template <int WU>
int SurfaceSumSmall(const double (*P)[4], int nu, const double* Nu, const double* Nv,
                    const double* dNu, const double* dNv, int ilo, int jlo, int jhi, double* S,
                    double* Su, double* Sv) {
    constexpr int kPairs = (WU + 1) / 2;  // the last of an odd WU holds one point
    // Nu Nv w, dNu Nv w and Nu dNv w of the points (i, i+1) of each pair.
    Pair a[kRows][kPairs], b[kRows][kPairs], c[kRows][kPairs];
    const double* rows[kRows];
    const int nrows = jhi - jlo + 1;
    double W = 0.0, Wu = 0.0, Wv = 0.0;
    for (int r = 0; r < nrows; ++r) {
        const int j = jlo + r;
        const double* pr = P[static_cast<std::ptrdiff_t>(j) * nu + ilo];
        rows[r] = pr;
#pragma GCC unroll 2
        for (int q = 0; q < kPairs; ++q) {
            const int i = ilo + 2 * q;
            const bool two = 2 * q + 1 < WU;
            const Pair w = {pr[8 * q + 3], two ? pr[8 * q + 7] : 0.0};
            const Pair nu2 = two ? LoadPair(Nu + i) : Pair{Nu[i], 0.0};
            const Pair dnu2 = two ? LoadPair(dNu + i) : Pair{dNu[i], 0.0};
            a[r][q] = nu2 * Nv[j] * w;
            b[r][q] = dnu2 * Nv[j] * w;
            c[r][q] = nu2 * dNv[j] * w;
            W += a[r][q][0];
            Wu += b[r][q][0];
            Wv += c[r][q][0];
            if (two) {
                W += a[r][q][1];
                Wu += b[r][q][1];
                Wv += c[r][q][1];
            }
        }
    }
    if (W == 0.0) return 1;

    const Pair W2 = {W, W};
    PointSums sums;
    for (int r = 0; r < nrows; ++r) {
#pragma GCC unroll 2
        for (int q = 0; q < kPairs; ++q) {
            const Pair R = a[r][q] / W2;
            const Pair Ru = b[r][q] / W2 - R * Wu / W2;
            const Pair Rv = c[r][q] / W2 - R * Wv / W2;
            sums.Add(rows[r] + 8 * q, R[0], Ru[0], Rv[0]);
            if (2 * q + 1 < WU) sums.Add(rows[r] + 8 * q + 4, R[1], Ru[1], Rv[1]);
        }
    }
    sums.Store(S, Su, Sv);
    return 0;
}

// SurfaceSum for the active ranges of the bases (S, Su, Sv already 0).
int Surface(const double (*P)[4], int nu, const double* Nu, const double* Nv, const double* dNu,
            const double* dNv, int ilo, int ihi, int jlo, int jhi, double* S, double* Su,
            double* Sv) {
    if (!ActiveRange(Nu, dNu, ilo, ihi) || !ActiveRange(Nv, dNv, jlo, jhi)) return 1;
    switch (jhi - jlo < kRows ? ihi - ilo + 1 : 0) {
    case 2: return SurfaceSumSmall<2>(P, nu, Nu, Nv, dNu, dNv, ilo, jlo, jhi, S, Su, Sv);
    case 3: return SurfaceSumSmall<3>(P, nu, Nu, Nv, dNu, dNv, ilo, jlo, jhi, S, Su, Sv);
    case 4: return SurfaceSumSmall<4>(P, nu, Nu, Nv, dNu, dNv, ilo, jlo, jhi, S, Su, Sv);
    default: return SurfaceSum(P, nu, Nu, Nv, dNu, dNv, ilo, ihi, jlo, jhi, S, Su, Sv);
    }
}

}  // namespace

NurbsDrawUtilImpl::NurbsDrawUtilImpl() = default;
NurbsDrawUtilImpl::NurbsDrawUtilImpl(const NurbsDrawUtilImpl&) = default;
NurbsDrawUtilImpl::NurbsDrawUtilImpl(NurbsDrawUtilImpl&&) noexcept = default;
NurbsDrawUtilImpl& NurbsDrawUtilImpl::operator=(const NurbsDrawUtilImpl&) = default;
NurbsDrawUtilImpl& NurbsDrawUtilImpl::operator=(NurbsDrawUtilImpl&&) noexcept = default;
NurbsDrawUtilImpl::~NurbsDrawUtilImpl() = default;

void NurbsDrawUtilImpl::get_coeff_nurbs(int k, double t, int n, const double* knots, double* N,
                                        double* dN) {
    if (k < 1 || n < 1 || !knots || !N || !dN) return;
    if (static_cast<std::int64_t>(k) + n > INT32_MAX) return;
    const BasisStart b = StartBasis(k, t, n, knots, N, dN, true);
    if (!b.Empty()) FinishBasis(b, N, dN);
}

int NurbsDrawUtilImpl::get_pos_nurbs_surf(const double (*P)[4], int nu, int nv,
                                          const double* Nu, const double* Nv,
                                          const double* dNu, const double* dNv, double* S,
                                          double* Su, double* Sv) {
    for (double* out : {S, Su, Sv})
        if (out) out[0] = out[1] = out[2] = 0.0;
    if (!S || !Su || !Sv) return 1;
    if (nu < 1 || nv < 1 || !P || !Nu || !Nv || !dNu || !dNv) return 1;
    // Only control points whose u and v functions (or derivatives) are
    // non-zero contribute; the others add exact zeros.
    return Surface(P, nu, Nu, Nv, dNu, dNv, 0, nu - 1, 0, nv - 1, S, Su, Sv);
}

int NurbsDrawUtilImpl::get_point_surface_b(_KX_BSURFACE surface, double u, double v, double* S,
                                           double* Su, double* Sv) {
    const std::int64_t nu = surface.nu, nv = surface.nv, ku = surface.ku, kv = surface.kv;
    if (nu < 1 || nv < 1 || ku < 1 || kv < 1) return 1;
    if (ku + nu > kNurbsMaxKnots || kv + nv > kNurbsMaxKnots) return 1;
    if (!surface.uknots || !surface.vknots || !surface.points || !S || !Su || !Sv) return 1;

    // Fixed work arrays, written only where the basis is computed.
    double Nu[kNurbsMaxKnots], dNu[kNurbsMaxKnots], Nv[kNurbsMaxKnots], dNv[kNurbsMaxKnots];

    if (typeid(*this) != typeid(NurbsDrawUtilImpl)) {
        // A derived class may override the steps: call them through the
        // interface on zeroed arrays.
        std::fill_n(Nu, ku + nu, 0.0);
        std::fill_n(dNu, ku + nu, 0.0);
        std::fill_n(Nv, kv + nv, 0.0);
        std::fill_n(dNv, kv + nv, 0.0);
        INurbsDrawUtil& self = *this;
        self.get_coeff_nurbs(surface.ku, u, surface.nu, surface.uknots, Nu, dNu);
        self.get_coeff_nurbs(surface.kv, v, surface.nv, surface.vknots, Nv, dNv);
        return self.get_pos_nurbs_surf(surface.points, surface.nu, surface.nv, Nu, Nv, dNu, dNv,
                                       S, Su, Sv);
    }

    // The steps are this class's own: the same results from the windows of
    // functions that can be non-zero, the rest of the arrays left unwritten.
    for (double* out : {S, Su, Sv}) out[0] = out[1] = out[2] = 0.0;
    const BasisStart bu = StartBasis(surface.ku, u, surface.nu, surface.uknots, Nu, dNu, false);
    const BasisStart bv = StartBasis(surface.kv, v, surface.nv, surface.vknots, Nv, dNv, false);
    if (bu.Empty() || bv.Empty()) return 1;
    FinishBases(bu, Nu, dNu, bv, Nv, dNv);
    return Surface(surface.points, surface.nu, Nu, Nv, dNu, dNv, bu.First(), bu.Last(),
                   bv.First(), bv.Last(), S, Su, Sv);
}

void NurbsDrawUtilImpl::vectlvec(const double* a, const double* b, double* out) {
    if (!a || !b || !out) return;
    Detail::Cross3(a, b, out);
}

void NurbsDrawUtilImpl::vectrvec(const double* a, const double* b, double& out) {
    if (!a || !b) return;
    out = Detail::Dot3(a, b);
}

void NurbsDrawUtilImpl::normalization_vec(double* v, int& zero) {
    zero = 1;
    if (!v) return;
    const double l2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (l2 == 0.0) return;
    const double l = std::sqrt(l2);
    v[0] /= l;
    v[1] /= l;
    v[2] /= l;
    zero = 0;
}

}  // namespace KX
