// NURBS evaluator: exact points of rational quarter circles and of a sphere
// octant, derivatives against finite differences, partition of unity of the
// basis at both ends of the domain for each clamping rule, a bicubic patch
// against a textbook evaluation, and the invalid inputs that return 1.
#include "KXUtil/KXNurbs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "nurbs_surface.h"

namespace {

const double kW = std::sqrt(0.5);  // weight of the middle point of a quarter circle

using kxtest::Surface;

// The quarter circle x^2 + y^2 = 1, x, y >= 0, along u (knots uk), extruded
// linearly from z = 0 to z = 1 along v.
Surface QuarterCylinder(std::vector<double> uk = {0, 0, 0, 1, 1, 1}) {
    Surface s{3, 2, 3, 2, std::move(uk), {0, 0, 1, 1}, {}};
    const double xy[3][3] = {{1, 0, 1}, {1, 1, kW}, {0, 1, 1}};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) s.p.push_back({xy[i][0], xy[i][1], double(j), xy[i][2]});
    return s;
}

// The sphere octant: the quarter-circle profile (r, z) revolved by the
// quarter circle (x, y); weights multiply.
Surface SphereOctant() {
    Surface s{3, 3, 3, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, {}};
    const double q[3][3] = {{1, 0, 1}, {1, 1, kW}, {0, 1, 1}};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            s.p.push_back({q[i][0] * q[j][0], q[i][0] * q[j][1], q[i][1], q[i][2] * q[j][2]});
    return s;
}

struct Eval {
    int rc;
    double S[3], Su[3], Sv[3];
};

Eval Evaluate(const Surface& s, double u, double v) {
    KX::NurbsDrawUtilImpl nurbs;
    Eval e{};
    e.rc = nurbs.get_point_surface_b(s.Get(), u, v, e.S, e.Su, e.Sv);
    return e;
}

// Central difference of S along u (dir 0) or v (dir 1).
std::array<double, 3> CentralDifference(const Surface& s, double u, double v, int dir) {
    const double h = 1e-6;
    const Eval a = dir == 0 ? Evaluate(s, u + h, v) : Evaluate(s, u, v + h);
    const Eval b = dir == 0 ? Evaluate(s, u - h, v) : Evaluate(s, u, v - h);
    return {(a.S[0] - b.S[0]) / (2 * h), (a.S[1] - b.S[1]) / (2 * h), (a.S[2] - b.S[2]) / (2 * h)};
}

void ExpectDerivatives(const Surface& s, double u, double v, double tol) {
    const Eval e = Evaluate(s, u, v);
    ASSERT_EQ(e.rc, 0);
    const auto du = CentralDifference(s, u, v, 0);
    const auto dv = CentralDifference(s, u, v, 1);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(e.Su[c], du[c], tol) << "Su " << c;
        EXPECT_NEAR(e.Sv[c], dv[c], tol) << "Sv " << c;
    }
}

TEST(KXNurbs, QuarterCircleIsExact) {
    const Surface s = QuarterCylinder();
    const double us[] = {0.0, 1e-3, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0};
    const double vs[] = {0.0, 0.3, 1.0};
    for (double u : us) {
        for (double v : vs) {
            SCOPED_TRACE(testing::Message() << "u " << u << " v " << v);
            const Eval e = Evaluate(s, u, v);
            ASSERT_EQ(e.rc, 0);
            EXPECT_NEAR(e.S[0] * e.S[0] + e.S[1] * e.S[1], 1.0, 1e-15);
            EXPECT_NEAR(e.S[2], v, 2e-10);  // the ends are clamped inward by 1e-10
        }
    }
    // The ends and the middle by symmetry.
    EXPECT_NEAR(Evaluate(s, 0, 0).S[0], 1.0, 1e-9);
    EXPECT_NEAR(Evaluate(s, 1, 0).S[1], 1.0, 1e-9);
    const Eval mid = Evaluate(s, 0.5, 0.5);
    EXPECT_NEAR(mid.S[0], kW, 1e-15);
    EXPECT_NEAR(mid.S[1], kW, 1e-15);
    // The tangent at the start points along +y, at the end along -x; Sv is +z.
    const Eval start = Evaluate(s, 0, 0.5);
    EXPECT_NEAR(start.Su[0], 0.0, 1e-8);
    EXPECT_GT(start.Su[1], 0.0);
    EXPECT_NEAR(start.Sv[2], 1.0, 1e-15);
    const Eval end = Evaluate(s, 1, 0.5);
    EXPECT_LT(end.Su[0], 0.0);
    EXPECT_NEAR(end.Su[1], 0.0, 1e-8);
}

TEST(KXNurbs, QuarterCircleDerivativesMatchFiniteDifferences) {
    // The start of the parameter range decides the clamping: 0 (clamp at both
    // ends), above 0 (no clamp) and a shifted copy of the same curve.
    const std::vector<double> knots[] = {{0, 0, 0, 1, 1, 1}, {2, 2, 2, 3, 3, 3}};
    for (const auto& uk : knots) {
        const Surface s = QuarterCylinder(uk);
        for (double f : {0.05, 0.3, 0.5, 0.77, 0.95}) {
            const double u = uk[0] + f;
            SCOPED_TRACE(testing::Message() << "u " << u);
            ExpectDerivatives(s, u, 0.4, 1e-8);
            const Eval e = Evaluate(s, u, 0.4);
            EXPECT_NEAR(e.S[0] * e.S[0] + e.S[1] * e.S[1], 1.0, 1e-15);
        }
    }
}

TEST(KXNurbs, SphereOctantIsExact) {
    const Surface s = SphereOctant();
    for (double u : {0.0, 0.2, 0.5, 0.7, 1.0}) {
        for (double v : {0.0, 0.1, 0.5, 0.9, 1.0}) {
            SCOPED_TRACE(testing::Message() << "u " << u << " v " << v);
            const Eval e = Evaluate(s, u, v);
            ASSERT_EQ(e.rc, 0);
            EXPECT_NEAR(std::sqrt(e.S[0] * e.S[0] + e.S[1] * e.S[1] + e.S[2] * e.S[2]), 1.0,
                        1e-15);
            // The derivatives are tangent to the sphere.
            EXPECT_NEAR(e.S[0] * e.Su[0] + e.S[1] * e.Su[1] + e.S[2] * e.Su[2], 0.0, 1e-8);
            EXPECT_NEAR(e.S[0] * e.Sv[0] + e.S[1] * e.Sv[1] + e.S[2] * e.Sv[2], 0.0, 1e-8);
            if (u > 0 && u < 1 && v > 0 && v < 1) ExpectDerivatives(s, u, v, 1e-8);
        }
    }
}

// Basis of order k over the knots at t.
struct Basis {
    std::vector<double> N, dN;
};
Basis BasisAt(int k, const std::vector<double>& knots, double t) {
    const int n = static_cast<int>(knots.size()) - k;
    Basis b{std::vector<double>(knots.size(), -7.0), std::vector<double>(knots.size(), -7.0)};
    KX::NurbsDrawUtilImpl().get_coeff_nurbs(k, t, n, knots.data(), b.N.data(), b.dN.data());
    b.N.resize(n);
    b.dN.resize(n);
    return b;
}

TEST(KXNurbs, PartitionOfUnityAtBothEnds) {
    struct Case {
        const char* name;
        int k;
        std::vector<double> knots;
        double start, end;  // where the domain begins and ends
    } cases[] = {
        {"quadratic from 0", 3, {0, 0, 0, 1, 1, 1}, 0, 1},
        {"cubic from 0", 4, {0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1}, 0, 1},
        {"quadratic above 0", 3, {1, 1, 1, 2, 2, 2}, 1, 2},
        {"cubic above 0", 4, {2, 2, 2, 2, 3, 4, 4, 4, 4}, 2, 4},
        {"repeated inner knot", 3, {1, 1, 1, 1.5, 1.5, 2, 2, 2}, 1, 2},
        {"linear above 0", 2, {5, 5, 6, 7, 7}, 5, 7},
        // Starting below 0: the clamp uses the second and second-to-last knots.
        {"quadratic below 0", 3, {-0.5, 0, 0, 0.5, 1, 1, 1.5}, 0, 1},
    };
    for (const Case& c : cases) {
        for (double t : {c.start, c.end}) {
            SCOPED_TRACE(testing::Message() << c.name << " t " << t);
            const Basis b = BasisAt(c.k, c.knots, t);
            EXPECT_NEAR(std::accumulate(b.N.begin(), b.N.end(), 0.0), 1.0, 1e-9);
            // The derivative of the sum is 0.
            EXPECT_NEAR(std::accumulate(b.dN.begin(), b.dN.end(), 0.0), 0.0, 1e-6);
            for (double v : b.N) EXPECT_GE(v, 0.0);
        }
        // A clamped end interpolates: the first and the last functions are 1 there.
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(BasisAt(c.k, c.knots, c.start).N.front(), 1.0, 1e-8);
        EXPECT_NEAR(BasisAt(c.k, c.knots, c.end).N.back(), 1.0, 1e-8);
    }
}

TEST(KXNurbs, DerivativeAtTheExactEndOfTheDomain) {
    // Knots above 0 are not clamped: t = 3 is the last knot itself. The basis
    // there is the left limit, with one-sided derivatives.
    const std::vector<double> knots = {1, 1, 1, 1, 2, 3, 3, 3, 3};
    const Basis end = BasisAt(4, knots, 3.0);
    const double h = 1e-6;
    const Basis b1 = BasisAt(4, knots, 3.0 - h), b2 = BasisAt(4, knots, 3.0 - 2 * h);
    for (size_t i = 0; i < end.N.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(end.N[i], i + 1 == end.N.size() ? 1.0 : 0.0);
        // Second-order backward difference.
        EXPECT_NEAR(end.dN[i], (3 * end.N[i] - 4 * b1.N[i] + b2.N[i]) / (2 * h), 1e-6);
    }
    // Hand value: the last cubic function near the end is ((t - 2) / 1)^3,
    // so its slope at 3 is 3; the one before it falls at -3.
    EXPECT_NEAR(end.dN[4], 3.0, 1e-12);
    EXPECT_NEAR(end.dN[3], -3.0, 1e-12);

    // The quarter circle ends with its exact tangent too.
    const Surface s = QuarterCylinder({2, 2, 2, 3, 3, 3});
    const Eval e = Evaluate(s, 3.0, 0.5);
    ASSERT_EQ(e.rc, 0);
    EXPECT_NEAR(e.S[0], 0.0, 1e-15);
    EXPECT_NEAR(e.S[1], 1.0, 1e-15);
    // End tangent of a rational quadratic: 2 (w1 / w2) (P2 - P1) = (-2 w, 0).
    EXPECT_NEAR(e.Su[0], -2 * kW, 1e-12);
    EXPECT_NEAR(e.Su[1], 0.0, 1e-12);
}

TEST(KXNurbs, ParameterClamping) {
    // From 0: t <= 0 is evaluated at 1e-10, t >= the last knot at last - 1e-10.
    const std::vector<double> zero = {0, 0, 0, 0.5, 1, 1, 1};
    EXPECT_EQ(BasisAt(3, zero, 0.0).N, BasisAt(3, zero, 1e-10).N);
    EXPECT_EQ(BasisAt(3, zero, -4.0).N, BasisAt(3, zero, 1e-10).N);
    EXPECT_EQ(BasisAt(3, zero, 1.0).N, BasisAt(3, zero, 1.0 - 1e-10).N);
    EXPECT_EQ(BasisAt(3, zero, 9.0).dN, BasisAt(3, zero, 1.0 - 1e-10).dN);
    // Below 0: the second and the second-to-last knots bound it.
    const std::vector<double> below = {-0.5, 0, 0, 0.5, 1, 1, 1.5};
    EXPECT_EQ(BasisAt(3, below, -5.0).N, BasisAt(3, below, 1e-10).N);
    EXPECT_EQ(BasisAt(3, below, 7.0).N, BasisAt(3, below, 1.0 - 1e-10).N);
    // Above 0: no clamp, so outside the knots every function is 0.
    const std::vector<double> above = {1, 1, 1, 2, 2, 2};
    for (double t : {0.5, 2.5, std::numeric_limits<double>::quiet_NaN()}) {
        const Basis b = BasisAt(3, above, t);
        for (size_t i = 0; i < b.N.size(); ++i) {
            EXPECT_EQ(b.N[i], 0.0) << t;
            EXPECT_EQ(b.dN[i], 0.0) << t;
        }
    }
}

TEST(KXNurbs, OrderOneIsTheSpanIndicator) {
    const std::vector<double> knots = {1, 2, 2, 3, 4};  // order 1, four functions
    struct Case {
        double t;
        std::vector<double> N;
    } cases[] = {
        {1.0, {1, 0, 0, 0}},
        {1.5, {1, 0, 0, 0}},
        {2.0, {0, 0, 1, 0}},  // the empty span [2, 2) holds nothing
        {3.5, {0, 0, 0, 1}},
        {4.0, {0, 0, 0, 1}},  // the end of the domain: the last span
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        const Basis b = BasisAt(1, knots, c.t);
        EXPECT_EQ(b.N, c.N);
        EXPECT_EQ(b.dN, std::vector<double>(4, 0.0));
    }
}

TEST(KXNurbs, RepeatedKnotsContributeNothing) {
    // A double inner knot (C0 at 1.5) and a triple one (a break at 1.5).
    const std::vector<double> sets[] = {
        {1, 1, 1, 1.5, 1.5, 2, 2, 2},
        {1, 1, 1, 1.5, 1.5, 1.5, 2, 2, 2},
    };
    for (const auto& knots : sets) {
        for (double t : {1.0, 1.25, 1.5, 1.75, 2.0}) {
            SCOPED_TRACE(testing::Message() << knots.size() << " knots, t " << t);
            const Basis b = BasisAt(3, knots, t);
            for (size_t i = 0; i < b.N.size(); ++i) {
                EXPECT_TRUE(std::isfinite(b.N[i]));
                EXPECT_TRUE(std::isfinite(b.dN[i]));
            }
            EXPECT_NEAR(std::accumulate(b.N.begin(), b.N.end(), 0.0), 1.0, 1e-15);
        }
    }
    // All knots equal: no span at all, so nothing and no endless search.
    const Basis none = BasisAt(2, {1, 1, 1, 1}, 1.0);
    EXPECT_EQ(none.N, std::vector<double>(2, 0.0));
    const Surface s{2, 2, 2, 2, {1, 1, 1, 1}, {1, 1, 1, 1}, std::vector<std::array<double, 4>>(4, {1, 1, 1, 1})};
    EXPECT_EQ(Evaluate(s, 1, 1).rc, 1);
}

// Textbook Cox-de Boor recursion, written from the definition.
double CoxDeBoor(const std::vector<double>& t, int i, int k, double x) {
    if (k == 1) {
        const bool last = x == t.back() && t[i] < t[i + 1] && t[i + 1] == t.back();
        return (t[i] <= x && x < t[i + 1]) || last ? 1.0 : 0.0;
    }
    double r = 0;
    if (t[i + k - 1] > t[i]) r += (x - t[i]) / (t[i + k - 1] - t[i]) * CoxDeBoor(t, i, k - 1, x);
    if (t[i + k] > t[i + 1])
        r += (t[i + k] - x) / (t[i + k] - t[i + 1]) * CoxDeBoor(t, i + 1, k - 1, x);
    return r;
}

Surface BicubicPatch(int n) {
    Surface s{n, n, 4, 4, {}, {}, {}};
    for (int i = 0; i < n + 4; ++i) {
        const double k = std::clamp(i - 3, 0, n - 3) / double(n - 3);
        s.uk.push_back(k);
    }
    s.vk = s.uk;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            s.p.push_back({double(i), double(j), std::sin(0.7 * i) * std::cos(0.4 * j),
                           1.0 + 0.5 * std::sin(1.3 * i + 0.9 * j)});
    return s;
}

TEST(KXNurbs, BicubicPatchMatchesTextbookEvaluation) {
    const Surface s = BicubicPatch(20);
    for (double u : {0.013, 0.2, 0.5, 0.6470588235294118, 0.999}) {
        for (double v : {0.031, 0.35, 0.81}) {
            SCOPED_TRACE(testing::Message() << "u " << u << " v " << v);
            double num[3] = {0, 0, 0}, den = 0;
            for (int j = 0; j < s.nv; ++j) {
                for (int i = 0; i < s.nu; ++i) {
                    const auto& p = s.p[j * s.nu + i];
                    const double b = CoxDeBoor(s.uk, i, 4, u) * CoxDeBoor(s.vk, j, 4, v) * p[3];
                    for (int c = 0; c < 3; ++c) num[c] += b * p[c];
                    den += b;
                }
            }
            const Eval e = Evaluate(s, u, v);
            ASSERT_EQ(e.rc, 0);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(e.S[c], num[c] / den, 1e-12);
            ExpectDerivatives(s, u, v, 1e-6);
        }
    }
}

TEST(KXNurbs, InvalidSurfacesReturnOneWithoutWriting) {
    const Surface good = QuarterCylinder();
    struct Case {
        const char* name;
        std::function<void(_KX_BSURFACE&)> spoil;
    } cases[] = {
        {"nu 0", [](_KX_BSURFACE& s) { s.nu = 0; }},
        {"nv -1", [](_KX_BSURFACE& s) { s.nv = -1; }},
        {"ku 0", [](_KX_BSURFACE& s) { s.ku = 0; }},
        {"kv INT_MIN", [](_KX_BSURFACE& s) { s.kv = INT_MIN; }},
        {"ku + nu 1001", [](_KX_BSURFACE& s) { s.nu = 998; s.ku = 3; }},
        {"kv + nv 1001", [](_KX_BSURFACE& s) { s.nv = 999; }},
        {"nu INT_MAX", [](_KX_BSURFACE& s) { s.nu = INT_MAX; }},
        {"u knots null", [](_KX_BSURFACE& s) { s.uknots = nullptr; }},
        {"v knots null", [](_KX_BSURFACE& s) { s.vknots = nullptr; }},
        {"points null", [](_KX_BSURFACE& s) { s.points = nullptr; }},
    };
    KX::NurbsDrawUtilImpl nurbs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _KX_BSURFACE s = good.Get();
        c.spoil(s);
        double S[3] = {7, 7, 7}, Su[3] = {8, 8, 8}, Sv[3] = {9, 9, 9};
        EXPECT_EQ(nurbs.get_point_surface_b(s, 0.5, 0.5, S, Su, Sv), 1);
        EXPECT_EQ(S[0], 7.0);
        EXPECT_EQ(Su[1], 8.0);
        EXPECT_EQ(Sv[2], 9.0);
    }
    double S[3], Su[3];
    EXPECT_EQ(nurbs.get_point_surface_b(good.Get(), 0.5, 0.5, S, Su, nullptr), 1);

    // ku + nu = 1000 is the largest that is evaluated.
    Surface line{998, 2, 2, 2, {}, {0, 0, 1, 1}, {}};
    line.uk.push_back(0);
    for (int i = 0; i < 998; ++i) line.uk.push_back(i / 997.0);
    line.uk.push_back(1);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 998; ++i) line.p.push_back({i / 997.0, double(j), 0, 1});
    const Eval e = Evaluate(line, 0.25, 0.5);
    ASSERT_EQ(e.rc, 0);
    EXPECT_NEAR(e.S[0], 0.25, 1e-12);
    EXPECT_NEAR(e.Su[0], 1.0, 1e-9);
}

TEST(KXNurbs, SurfaceFromBasisValues) {
    KX::NurbsDrawUtilImpl nurbs;
    const double P[4][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}};
    const double N[2] = {0.5, 0.5}, dN[2] = {-1, 1};
    double S[3] = {7, 7, 7}, Su[3] = {7, 7, 7}, Sv[3] = {7, 7, 7};
    // All weights 0.
    EXPECT_EQ(nurbs.get_pos_nurbs_surf(P, 2, 2, N, N, dN, dN, S, Su, Sv), 1);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(S[c] + Su[c] + Sv[c], 0.0);
    // Counts below 1 and null basis arrays.
    for (int n : {0, -1, INT_MIN}) {
        S[0] = Su[0] = Sv[0] = 7;
        EXPECT_EQ(nurbs.get_pos_nurbs_surf(P, n, 2, N, N, dN, dN, S, Su, Sv), 1);
        EXPECT_EQ(nurbs.get_pos_nurbs_surf(P, 2, n, N, N, dN, dN, S, Su, Sv), 1);
        EXPECT_EQ(S[0] + Su[0] + Sv[0], 0.0);
    }
    EXPECT_EQ(nurbs.get_pos_nurbs_surf(P, 2, 2, nullptr, N, dN, dN, S, Su, Sv), 1);
    EXPECT_EQ(nurbs.get_pos_nurbs_surf(nullptr, 2, 2, N, N, dN, dN, S, Su, Sv), 1);
    // A bilinear patch: the centre and its tangents.
    const double Q[4][4] = {{0, 0, 0, 1}, {2, 0, 0, 1}, {0, 4, 0, 1}, {2, 4, 1, 1}};
    ASSERT_EQ(nurbs.get_pos_nurbs_surf(Q, 2, 2, N, N, dN, dN, S, Su, Sv), 0);
    EXPECT_EQ(S[0], 1.0);
    EXPECT_EQ(S[1], 2.0);
    EXPECT_EQ(S[2], 0.25);
    EXPECT_EQ(Su[0], 2.0);
    EXPECT_EQ(Su[2], 0.5);
    EXPECT_EQ(Sv[1], 4.0);
}

TEST(KXNurbs, BasisSizesBelowOneWriteNothing) {
    const double knots[4] = {0, 0, 1, 1};
    KX::NurbsDrawUtilImpl nurbs;
    const std::pair<int, int> sizes[] = {{0, 2}, {2, 0}, {-1, 3}, {INT_MIN, 2}, {2, INT_MIN}};
    for (auto [k, n] : sizes) {
        double N[4] = {7, 7, 7, 7}, dN[4] = {7, 7, 7, 7};
        nurbs.get_coeff_nurbs(k, 0.5, n, knots, N, dN);
        EXPECT_EQ(N[0], 7.0) << k << " " << n;
        EXPECT_EQ(dN[3], 7.0) << k << " " << n;
    }
    double N[4] = {7, 7, 7, 7};
    nurbs.get_coeff_nurbs(2, 0.5, 2, nullptr, N, N);
    EXPECT_EQ(N[0], 7.0);
}

TEST(KXNurbs, VectorOperations) {
    KX::NurbsDrawUtilImpl nurbs;
    KX::INurbsDrawUtil& itf = nurbs;
    double a[3] = {1, 2, 3};
    const double b[3] = {4, 5, 6};
    double d = 0;
    itf.vectrvec(a, b, d);
    EXPECT_EQ(d, 32.0);
    itf.vectlvec(a, b, a);  // the output may be an input
    EXPECT_EQ(a[0], -3.0);
    EXPECT_EQ(a[1], 6.0);
    EXPECT_EQ(a[2], -3.0);
    double v[3] = {3, 0, 4};
    int zero = -1;
    itf.normalization_vec(v, zero);
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(v[0], 0.6);
    EXPECT_EQ(v[2], 0.8);
    double z[3] = {0, 0, 0};
    itf.normalization_vec(z, zero);
    EXPECT_EQ(zero, 1);
    EXPECT_EQ(z[0], 0.0);
}

TEST(KXNurbs, SurfaceEvaluationCallsThroughTheInterface) {
    // An override of the basis is used by get_point_surface_b.
    struct Counting : KX::NurbsDrawUtilImpl {
        int calls = 0;
        void get_coeff_nurbs(int k, double t, int n, const double* knots, double* N,
                             double* dN) override {
            ++calls;
            NurbsDrawUtilImpl::get_coeff_nurbs(k, t, n, knots, N, dN);
        }
    } counting;
    double S[3], Su[3], Sv[3];
    EXPECT_EQ(counting.get_point_surface_b(SphereOctant().Get(), 0.5, 0.5, S, Su, Sv), 0);
    EXPECT_EQ(counting.calls, 2);
}

}  // namespace
