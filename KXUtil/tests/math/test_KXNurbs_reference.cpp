// NURBS evaluator against a kept copy of its earlier implementation (full
// zeroed arrays, a linear span scan, the non-zero range scanned again, one
// division at a time): every output bit must be the same, on the points of
// the bicubic benchmark patch and on knots, domain ends and points outside,
// for each clamping rule, repeated and unsorted knots, orders 1 to 6, through
// the plain class and through a derived class.
#include "KXUtil/KXNurbs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "nurbs_surface.h"

namespace {

// ---- Earlier implementation, kept as the reference --------------------------

namespace earlier {

// Distance by which a parameter on or beyond a clamped end is moved inside it. Without it, a
// parameter on the last knot would fail the half-open span test T[i] <= t < T[i + 1].
constexpr double kClampOffset = 1e-10;

// Finds the first and last index where the value or the slope is non-zero; zeros between them stay
// in the range. A NaN entry counts as active. When every entry is zero it returns false and leaves
// hi unset.
bool ActiveRange(const double* N, const double* dN, int n, int& lo, int& hi) {
    lo = 0;
    while (lo < n && N[lo] == 0.0 && dN[lo] == 0.0) ++lo;
    if (lo == n) return false;
    // This scan needs no lower bound, because it stops at lo at the latest.
    hi = n - 1;
    while (N[hi] == 0.0 && dN[hi] == 0.0) --hi;
    return true;
}

// Cox-de Boor recursion done in place, with the slopes carried along with the values. Both arrays
// need at least k + n - 1 entries: the first n end up as the basis of order k, and the rest is
// work space holding lower orders. Invalid arguments return before anything is written.
void get_coeff_nurbs(int k, double t, int n, const double* knots, double* N, double* dN) {
    if (k < 1 || n < 1 || !knots || !N || !dN) return;
    // The sum is taken in 64 bits, so that m below cannot overflow an int.
    if (static_cast<std::int64_t>(k) + n > INT32_MAX) return;
    const double* T = knots;
    const int m = k + n;
    // The first knot selects the clamp: exactly 0 uses the outermost knots, below 0 the second and
    // second-to-last, above 0 none. With knots -0.5, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1.5, a t of -0.3
    // becomes 1e-10 and a t of 1.2 becomes 1 - 1e-10. NaN fails each comparison and passes through
    // unchanged.
    if (T[0] == 0.0) {
        if (t <= T[0]) t = T[0] + kClampOffset;
        if (t >= T[m - 1]) t = T[m - 1] - kClampOffset;
    } else if (T[0] < 0.0) {
        if (t <= T[1]) t = T[1] + kClampOffset;
        if (t >= T[m - 2]) t = T[m - 2] - kClampOffset;
    }
    // An empty range: lo starts above and hi below every span index, so a negative hi later means
    // that no span holds t.
    int lo = m, hi = -1;
    // The scan does not stop at the first hit, because unsorted knots can give several. For 0, 0,
    // 0.6, 0.2, 0.5, 0.4, 1, 1, 1 and t = 0.3, spans 1 and 3 both match, so lo = 1 and hi = 3. A
    // repeated knot makes an empty span, which never matches.
    for (int i = 0; i <= m - 2; ++i) {
        const bool in = T[i] <= t && t < T[i + 1];
        N[i] = in ? 1.0 : 0.0;
        dN[i] = 0.0;
        if (in) {
            lo = std::min(lo, i);
            hi = i;
        }
    }
    // The half-open test excludes the last knot itself, so the last non-empty span is used there.
    // With knots 3, 3, 3.5, 4, 5, 5 and t = 5, span 4 is empty and span 3 is chosen.
    if (hi < 0 && t == T[m - 1]) {
        for (int i = m - 2; i >= 0; --i) {
            if (T[i] < T[i + 1]) {
                N[i] = 1.0;
                lo = hi = i;
                break;
            }
        }
    }
    // No span holds t, as for NaN or a point outside unclamped knots. The entries written so far
    // are all zero and stay so.
    if (hi < 0) return;
    // After pass p, the entries within the range below hold the functions of degree p.
    for (int p = 1; p < k; ++p) {
        // A function of degree p reaches over spans i to i + p, so each pass can make one more
        // entry on the left non-zero.
        const int ilo = std::max(0, lo - p);
        // The upper limit keeps T[i + p + 1] within the m knots; in the last pass it equals n - 1.
        const int ihi = std::min(hi, m - 2 - p);
        // The index must rise: entry i is overwritten but needs entry i + 1 as the previous pass
        // left it.
        for (int i = ilo; i <= ihi; ++i) {
            const double d1 = T[i + p] - T[i];
            const double d2 = T[i + p + 1] - T[i + 1];
            const double a = t - T[i];
            const double b = T[i + p + 1] - t;
            const double n0 = N[i], n1 = N[i + 1], dn0 = dN[i], dn1 = dN[i + 1];
            // Repeated knots make a width zero; the term then counts as 0 instead of dividing by
            // zero.
            const bool l = d1 != 0.0, r = d2 != 0.0;
            // With knots 0, 0, 1, 1, order 2 and t = 0.25, entry 0 becomes 0.75 with slope -1 and
            // entry 1 becomes 0.25 with slope 1. The order of multiplication and division affects
            // rounding, and so the bits being compared.
            const double value =
                (l && n0 != 0.0 ? a * n0 / d1 : 0.0) + (r && n1 != 0.0 ? b * n1 / d2 : 0.0);
            // Product rule: a grows with t at rate 1 and b at rate -1, which gives the first two
            // terms; the other two carry the slopes of the lower degree.
            const double slope =
                (l && n0 != 0.0 ? n0 / d1 : 0.0) - (r && n1 != 0.0 ? n1 / d2 : 0.0) +
                (l && dn0 != 0.0 ? a * dn0 / d1 : 0.0) + (r && dn1 != 0.0 ? b * dn1 / d2 : 0.0);
            N[i] = value;
            dN[i] = slope;
        }
    }
}

// Computes the rational point and its two partial derivatives from given basis values, in two
// passes over the active control points. Returns 0 on success, and 1 with every non-null output
// zeroed on failure.
int get_pos_nurbs_surf(const double (*P)[4], int nu, int nv, const double* Nu, const double* Nv,
                       const double* dNu, const double* dNv, double* S, double* Su, double* Sv) {
    // Zeroing comes before the checks, so that the failure returns below leave zeros too.
    for (double* out : {S, Su, Sv})
        if (out) out[0] = out[1] = out[2] = 0.0;
    if (!S || !Su || !Sv) return 1;
    if (nu < 1 || nv < 1 || !P || !Nu || !Nv || !dNu || !dNv) return 1;
    int ilo, ihi, jlo, jhi;
    if (!ActiveRange(Nu, dNu, nu, ilo, ihi) || !ActiveRange(Nv, dNv, nv, jlo, jhi)) return 1;
    const auto row = [&](int i, int j) -> const double* {
        // Points are stored with i running fastest, nu to a row. The index is widened before
        // multiplying so that it cannot overflow an int.
        return P[static_cast<std::ptrdiff_t>(j) * nu + i];
    };
    // The weight sum and its derivatives must be complete before the second pass, which divides
    // every term by W.
    double W = 0.0, Wu = 0.0, Wv = 0.0;
    for (int j = jlo; j <= jhi; ++j) {
        for (int i = ilo; i <= ihi; ++i) {
            const double w = row(i, j)[3];
            W += Nu[i] * Nv[j] * w;
            Wu += dNu[i] * Nv[j] * w;
            Wv += Nu[i] * dNv[j] * w;
        }
    }
    // With a zero weight sum the division is undefined, so this counts as a failure.
    if (W == 0.0) return 1;
    double s[3] = {0, 0, 0}, su[3] = {0, 0, 0}, sv[3] = {0, 0, 0};
    for (int j = jlo; j <= jhi; ++j) {
        for (int i = ilo; i <= ihi; ++i) {
            const double* p = row(i, j);
            const double w = p[3];
            // For Nu = 0.75, 0.25, dNu = -1, 1, a single Nv of 1 and weights 1, 3: W = 1.5 and Wu
            // = 2, so both R are 0.5 and Ru is -4/3 and 4/3.
            const double R = Nu[i] * Nv[j] * w / W;
            // Quotient rule: the second term accounts for W itself changing with the parameter.
            const double Ru = dNu[i] * Nv[j] * w / W - R * Wu / W;
            const double Rv = Nu[i] * dNv[j] * w / W - R * Wv / W;
            for (int c = 0; c < 3; ++c) {
                s[c] += R * p[c];
                su[c] += Ru * p[c];
                sv[c] += Rv * p[c];
            }
        }
    }
    for (int c = 0; c < 3; ++c) {
        S[c] = s[c];
        Su[c] = su[c];
        Sv[c] = sv[c];
    }
    return 0;
}

// Evaluates the basis in each direction, then combines both with the control points. Unlike
// get_pos_nurbs_surf, the checks here return 1 without touching the outputs.
int get_point_surface_b(_KX_BSURFACE surface, double u, double v, double* S, double* Su,
                        double* Sv) {
    // Widened to 64 bits so that the order plus count sums below cannot overflow.
    const std::int64_t nu = surface.nu, nv = surface.nv, ku = surface.ku, kv = surface.kv;
    if (nu < 1 || nv < 1 || ku < 1 || kv < 1) return 1;
    // This limit must hold before the fixed-size arrays below are filled.
    if (ku + nu > KX::kNurbsMaxKnots || kv + nv > KX::kNurbsMaxKnots) return 1;
    if (!surface.uknots || !surface.vknots || !surface.points || !S || !Su || !Sv) return 1;
    double Nu[KX::kNurbsMaxKnots], dNu[KX::kNurbsMaxKnots], Nv[KX::kNurbsMaxKnots],
        dNv[KX::kNurbsMaxKnots];
    std::fill_n(Nu, ku + nu, 0.0);
    std::fill_n(dNu, ku + nu, 0.0);
    std::fill_n(Nv, kv + nv, 0.0);
    std::fill_n(dNv, kv + nv, 0.0);
    get_coeff_nurbs(surface.ku, u, surface.nu, surface.uknots, Nu, dNu);
    get_coeff_nurbs(surface.kv, v, surface.nv, surface.vknots, Nv, dNv);
    return get_pos_nurbs_surf(surface.points, surface.nu, surface.nv, Nu, Nv, dNu, dNv, S, Su, Sv);
}

}  // namespace earlier

// ---- Surfaces and parameters ------------------------------------------------

struct Surface : kxtest::Surface {
    const char* name;
    Surface(const char* name, int nu, int nv, int ku, int kv, std::vector<double> uk,
            std::vector<double> vk, std::vector<std::array<double, 4>> p)
        : kxtest::Surface{nu, nv, ku, kv, std::move(uk), std::move(vk), std::move(p)},
          name(name) {}
};

// Clamped uniform knots from 0 to 1 for n points of order k.
std::vector<double> Uniform(int n, int k) {
    // Uniform(4, 2) gives 0, 0, 1/3, 2/3, 1, 1. n must be at least k, or the divisor is not
    // positive.
    std::vector<double> t;
    for (int i = 0; i < n + k; ++i)
        t.push_back(std::clamp(i - (k - 1), 0, n - k + 1) / double(n - k + 1));
    return t;
}

std::vector<double> Shifted(std::vector<double> t, double by) {
    for (double& x : t) x += by;
    return t;
}

// Control points of the benchmark: a wavy sheet with varying weights.
std::vector<std::array<double, 4>> Sheet(int nu, int nv) {
    std::vector<std::array<double, 4>> p;
    // j is the outer loop to match the evaluator's index j * nu + i. The weights stay between 0.5
    // and 1.5.
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
            p.push_back({double(i), double(j), std::sin(0.7 * i) * std::cos(0.4 * j),
                         1.0 + 0.5 * std::sin(1.3 * i + 0.9 * j)});
    return p;
}

std::vector<Surface> Surfaces() {
    // The benchmark patch must stay first, since SurfaceFromBasisValuesIsBitIdentical takes
    // element 0, and its name is what turns on the grid parameters.
    std::vector<Surface> s;
    // The benchmark's patch: bicubic, 20 x 20, knots from 0 (clamped at both ends).
    s.push_back({"bicubic 20 x 20", 20, 20, 4, 4, Uniform(20, 4), Uniform(20, 4), Sheet(20, 20)});
    // Knots above 0: no clamp, so outside the knots the basis is 0.
    s.push_back({"bicubic above 0", 9, 7, 4, 4, Shifted(Uniform(9, 4), 2),
                 Shifted(Uniform(7, 4), 0.5), Sheet(9, 7)});
    // First knot below 0: clamped by the second and second-to-last knots.
    s.push_back({"quadratic below 0", 6, 5, 3, 3, {-0.5, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1.5},
                 {-1, 0, 0, 0.5, 0.75, 1, 1, 2}, Sheet(6, 5)});
    // Repeated inner knots: a double one in u, a triple one in v.
    s.push_back({"repeated inner knots", 7, 8, 3, 4, {0, 0, 0, 0.3, 0.3, 0.6, 0.8, 1, 1, 1},
                 {0, 0, 0, 0, 0.4, 0.4, 0.4, 0.7, 1, 1, 1, 1}, Sheet(7, 8)});
    // Unsorted knots: several spans may hold a parameter.
    s.push_back({"unsorted knots", 6, 6, 3, 3, {0, 0, 0.6, 0.2, 0.5, 0.4, 1, 1, 1},
                 {0, 0, 0, 0.5, 0.25, 0.75, 1, 1, 1}, Sheet(6, 6)});
    // Orders 1 and 2, from 0 and above 0.
    s.push_back({"orders 1 x 2", 5, 4, 1, 2, {0, 0.2, 0.4, 0.6, 0.8, 1}, {3, 3, 3.5, 4, 5, 5},
                 Sheet(5, 4)});
    // Orders above 4 (not unrolled), with a repeated inner knot in v.
    std::vector<double> v6 = Uniform(10, 6);
    // Turns the knots 0.2, 0.4 into 0.2, 0.2.
    v6[7] = v6[6];
    s.push_back({"orders 5 x 6", 9, 10, 5, 6, Uniform(9, 5), v6, Sheet(9, 10)});
    // Zero weights on one row: sums may vanish.
    Surface zero{"zero weights", 4, 4, 2, 2, Uniform(4, 2), Uniform(4, 2), Sheet(4, 4)};
    for (int i = 0; i < 4; ++i) zero.p[i][3] = 0.0;
    s.push_back(zero);
    return s;
}

// Parameters for one direction: the benchmark's grid (for the patch of the
// benchmark), every knot, the ends and their neighbours, points outside, NaN.
std::vector<double> Parameters(const std::vector<double>& knots, bool grid) {
    std::vector<double> t;
    if (grid)
        for (int g = 0; g < 128; ++g) t.push_back((g + 0.5) / 128);
    const double lo = knots.front(), hi = knots.back();
    for (int g = 1; g < 16; ++g) t.push_back(lo + (hi - lo) * g / 16.0);
    // The neighbouring doubles on either side of a knot show a span test that is off by a single
    // rounding step.
    for (double k : knots)
        t.insert(t.end(), {k, std::nextafter(k, -1e300), std::nextafter(k, 1e300)});
    for (double e : {lo, hi, knots[1], knots[knots.size() - 2]})
        t.insert(t.end(), {e - 1e-10, e + 1e-10, e - 1e-3, e + 1e-3});
    t.insert(t.end(), {lo - 5, hi + 7, -1e300, 1e300, std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()});
    return t;
}

// Comparing bits tells 0.0 from -0.0 and lets a NaN match an identical NaN, neither of which ==
// does.
std::uint64_t Bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Counts the differing output bits of one evaluation, reporting the first.
struct Comparison {
    // points counts calls of Check, and differences counts calls that failed, however many values
    // differ within one.
    long points = 0, differences = 0;
    void Check(const char* what, const std::string& where, int rc_got, int rc_want,
               const double* got, const double* want, int count) {
        ++points;
        bool same = rc_got == rc_want;
        for (int c = 0; c < count; ++c) same = same && Bits(got[c]) == Bits(want[c]);
        // The counter rises on each mismatch, but only the first adds a failure message; the tests
        // check the total afterwards.
        if (!same && differences++ == 0) {
            ADD_FAILURE() << what << " differs at " << where << ": rc " << rc_got << " / "
                          << rc_want;
        }
    }
};

// A derived class: get_point_surface_b then calls the steps through the interface.
struct Derived : KX::NurbsDrawUtilImpl {};

TEST(KXNurbsReference, SurfacePointsAreBitIdentical) {
    KX::NurbsDrawUtilImpl plain;
    Derived derived;
    for (const Surface& s : Surfaces()) {
        SCOPED_TRACE(s.name);
        // The evaluator gets bare pointers and reads order plus count knots, so a wrong length
        // must stop the test here.
        ASSERT_EQ(s.uk.size(), static_cast<std::size_t>(s.nu + s.ku));
        ASSERT_EQ(s.vk.size(), static_cast<std::size_t>(s.nv + s.kv));
        const bool grid = std::string(s.name) == "bicubic 20 x 20";
        const std::vector<double> us = Parameters(s.uk, grid), vs = Parameters(s.vk, grid);
        Comparison cmp;
        for (double u : us) {
            for (double v : vs) {
                double want[9], got[9], via[9];
                // The same filler in all three arrays means that outputs left unwritten on an
                // early return are compared as well.
                std::fill_n(want, 9, -3.0);
                std::fill_n(got, 9, -3.0);
                std::fill_n(via, 9, -3.0);
                const int rc_want =
                    earlier::get_point_surface_b(s.Get(), u, v, want, want + 3, want + 6);
                KX::INurbsDrawUtil& itf = plain;
                const int rc_got = itf.get_point_surface_b(s.Get(), u, v, got, got + 3, got + 6);
                const int rc_via =
                    derived.get_point_surface_b(s.Get(), u, v, via, via + 3, via + 6);
                const std::string where = "u " + std::to_string(u) + " v " + std::to_string(v);
                cmp.Check("get_point_surface_b", where, rc_got, rc_want, got, want, 9);
                cmp.Check("get_point_surface_b of a derived class", where, rc_via, rc_want, via,
                          want, 9);
            }
        }
        EXPECT_EQ(cmp.differences, 0) << "of " << cmp.points;
    }
}

TEST(KXNurbsReference, BasisArraysAreBitIdentical) {
    // Every entry that get_coeff_nurbs writes, work space included.
    KX::NurbsDrawUtilImpl nurbs;
    for (const Surface& s : Surfaces()) {
        SCOPED_TRACE(s.name);
        Comparison cmp;
        for (int dir = 0; dir < 2; ++dir) {
            const std::vector<double>& knots = dir == 0 ? s.uk : s.vk;
            const int k = dir == 0 ? s.ku : s.kv;
            const int n = static_cast<int>(knots.size()) - k;
            for (double t : Parameters(knots, false)) {
                // The first half holds the values and the second the slopes. The reference never
                // writes the last entry of either half, so the filler there must survive in both
                // results.
                std::vector<double> want(knots.size() * 2, -5.0), got(want);
                earlier::get_coeff_nurbs(k, t, n, knots.data(), want.data(),
                                         want.data() + knots.size());
                nurbs.get_coeff_nurbs(k, t, n, knots.data(), got.data(), got.data() + knots.size());
                cmp.Check("get_coeff_nurbs", "t " + std::to_string(t), 0, 0, got.data(),
                          want.data(), static_cast<int>(got.size()));
            }
        }
        EXPECT_EQ(cmp.differences, 0) << "of " << cmp.points;
    }
}

TEST(KXNurbsReference, SurfaceFromBasisValuesIsBitIdentical) {
    // Basis arrays with zeros inside and at the ends, as a caller may pass them.
    KX::NurbsDrawUtilImpl nurbs;
    // A copy is needed, because the vector returned by Surfaces() is gone after this statement.
    const Surface s = Surfaces()[0];
    const double Nu[20] = {0, 0, 0.1, 0.2, 0, 0.3, 0.4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const double dNu[20] = {0, 0, -1, 0, 0, 0.5, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const double Nv[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.25, 0.25, 0.5, 0, 0};
    const double dNv[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -2, 0, 0, 2, 0, 1e-300};
    Comparison cmp;
    // The counts cut the arrays at telling places: nu of 1 or 2 and nv of 1 leave no active entry,
    // while nv = 15 keeps only a slope, so W is 0 and the reference returns 1. nu also changes the
    // row length, so the same points are read in another layout.
    for (int nu : {1, 2, 5, 7, 20}) {
        for (int nv : {1, 15, 18, 20}) {
            double want[9], got[9];
            const auto* P = s.Get().points;
            const int rc_want =
                earlier::get_pos_nurbs_surf(P, nu, nv, Nu, Nv, dNu, dNv, want, want + 3, want + 6);
            const int rc_got =
                nurbs.get_pos_nurbs_surf(P, nu, nv, Nu, Nv, dNu, dNv, got, got + 3, got + 6);
            cmp.Check("get_pos_nurbs_surf",
                      "nu " + std::to_string(nu) + " nv " + std::to_string(nv), rc_got, rc_want,
                      got, want, 9);
        }
    }
    EXPECT_EQ(cmp.differences, 0) << "of " << cmp.points;
}

}  // namespace
