// Gauss-Legendre and triangle rules against the exact integrals of monomials.
#include "elements/quadrature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Sums weight times monomial over the points of each rule and compares the result with a closed
// form, up to the highest degree expected to be exact. Exact comparisons then pin selected points
// and weights. Last, arrays prefilled with 7.0 show that unsupported point counts write nothing.
TEST(Quadrature, GaussLegendreIntegratesMonomials) {
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        double x[5], w[5];
        zq::gauss_legendre_points(x, w, n);
        for (int i = 1; i < n; ++i) EXPECT_LT(x[i - 1], x[i]);
        const double tol = n <= 3 ? 1e-15 : 1e-9;  // ten-digit values above 3 points
        for (int m = 0; m <= 2 * n - 1; ++m) {
            double sum = 0;
            for (int i = 0; i < n; ++i) sum += w[i] * std::pow(x[i], m);
            // Odd powers cancel over [-1, 1]; even ones give 2 / (m + 1), so x^4 gives 0.4.
            EXPECT_NEAR(sum, m % 2 ? 0.0 : 2.0 / (m + 1), tol) << "x^" << m;
        }
    }
    double x[3], w[3];
    zq::gauss_legendre_points(x, w, 2);
    EXPECT_EQ(x[1], 1.0 / std::sqrt(3.0));
    EXPECT_EQ(x[0], -x[1]);
    zq::gauss_legendre_points(x, w, 3);
    EXPECT_EQ(x[2], std::sqrt(0.6));
    EXPECT_EQ(w[0], 5.0 / 9.0);
    EXPECT_EQ(w[1], 8.0 / 9.0);
    for (int n : {0, 6, -1, 100}) {
        double p[8], q[8];
        std::fill(p, p + 8, 7.0);
        std::fill(q, q + 8, 7.0);
        zq::gauss_legendre_points(p, q, n);
        for (int i = 0; i < 8; ++i) EXPECT_TRUE(p[i] == 7.0 && q[i] == 7.0) << n;
    }
}

TEST(Quadrature, TriangleRulesIntegrateMonomials) {
    // Mean of r^a s^b over the triangle: 2 a! b! / (a + b + 2)!.
    auto mean = [](int a, int b) {
        // tgamma(k + 1) is k!, so a = b = 1 gives 2 / 4! = 1/12. For a = b = 0 the mean is 1,
        // which makes the weights sum to 1 with no area factor.
        return 2.0 * std::tgamma(a + 1) * std::tgamma(b + 1) / std::tgamma(a + b + 3);
    };
    const struct { int n, degree; } rules[] = {{1, 1}, {3, 2}, {4, 3}, {6, 4}};
    for (const auto& rule : rules) {
        SCOPED_TRACE(rule.n);
        double r[6], s[6], w[6];
        zq::triangle_quadrature_points(r, s, w, rule.n);
        for (int a = 0; a <= rule.degree; ++a)
            for (int b = 0; a + b <= rule.degree; ++b) {
                double sum = 0;
                for (int i = 0; i < rule.n; ++i) sum += w[i] * std::pow(r[i], a) * std::pow(s[i], b);
                EXPECT_NEAR(sum, mean(a, b), 1e-12) << "r^" << a << " s^" << b;
            }
    }
    double r[4], s[4], w[4];
    zq::triangle_quadrature_points(r, s, w, 4);
    EXPECT_EQ(w[0], -0.5625);
    // With w[0] negative, the other three weights must total 1.5625, which is 3 * 25/48.
    EXPECT_EQ(w[1], 25.0 / 48.0);
    // 2 and 5 fall between supported counts, so a plain range check would not reject them.
    for (int n : {0, 2, 5, 7, -3}) {
        double p[8], q[8], u[8];
        std::fill(p, p + 8, 7.0);
        std::fill(q, q + 8, 7.0);
        std::fill(u, u + 8, 7.0);
        zq::triangle_quadrature_points(p, q, u, n);
        for (int i = 0; i < 8; ++i) EXPECT_TRUE(p[i] == 7.0 && q[i] == 7.0 && u[i] == 7.0) << n;
    }
}

}  // namespace
