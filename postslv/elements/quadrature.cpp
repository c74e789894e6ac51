// Gauss-Legendre rules of 1 to 5 points and triangle rules of 1, 3, 4 and 6
// points.
#include "elements/quadrature.h"

#include <cmath>

namespace zq {

// Weights of each rule sum to 2, the length of [-1, 1], so an integral over another interval needs
// its half-length as a factor. Both arrays need room for n values.
void gauss_legendre_points(double points[], double weights[], int32_t n) {
    switch (n) {
        case 1:
            points[0] = 0.0;
            weights[0] = 2.0;
            return;
        case 2: {
            const double g = 1.0 / std::sqrt(3.0);
            points[0] = -g;
            points[1] = g;
            weights[0] = 1.0;
            weights[1] = 1.0;
            return;
        }
        case 3: {
            // sqrt(3/5), about 0.7746: the x^2 sum is then 2 * 5/9 * 0.6 = 2/3, the exact
            // integral.
            const double g = std::sqrt(0.6);
            points[0] = -g;
            points[1] = 0.0;
            points[2] = g;
            weights[0] = 5.0 / 9.0;
            weights[1] = 8.0 / 9.0;
            weights[2] = 5.0 / 9.0;
            return;
        }
        case 4: {
            constexpr double p[4] = {-0.8611363116, -0.3399810436, 0.3399810436, 0.8611363116};
            constexpr double w[4] = {0.3478548451, 0.6521451549, 0.6521451549, 0.3478548451};
            for (int i = 0; i < 4; ++i) points[i] = p[i], weights[i] = w[i];
            return;
        }
        case 5: {
            constexpr double p[5] = {-0.9061798459, -0.5384693101, 0.0, 0.5384693101,
                                     0.9061798459};
            // As rounded, these add up to 2.0000000001, so a check of the sum needs a tolerance.
            constexpr double w[5] = {0.2369268851, 0.4786286705, 0.5688888889, 0.4786286705,
                                     0.2369268851};
            for (int i = 0; i < 5; ++i) points[i] = p[i], weights[i] = w[i];
            return;
        }
        default:
            return;
    }
}

// The weights sum to 1, not to the reference triangle's area of 1/2, so an integral takes the area
// as a separate factor.
void triangle_quadrature_points(double r[], double s[], double w[], int32_t n) {
    switch (n) {
        case 1:
            r[0] = 1.0 / 3.0;
            s[0] = 1.0 / 3.0;
            w[0] = 1.0;
            return;
        case 3: {
            // Point j lies nearest corner j, for example (2/3, 1/6) by corner 1 at (1, 0).
            // kTri6Points repeats this order, so change both together.
            const double pr[3] = {1.0 / 6.0, 2.0 / 3.0, 1.0 / 6.0};
            const double ps[3] = {1.0 / 6.0, 1.0 / 6.0, 2.0 / 3.0};
            for (int i = 0; i < 3; ++i) r[i] = pr[i], s[i] = ps[i], w[i] = 1.0 / 3.0;
            return;
        }
        case 4: {
            const double pr[4] = {1.0 / 3.0, 0.2, 0.6, 0.2};
            const double ps[4] = {1.0 / 3.0, 0.2, 0.2, 0.6};
            // The sum is 3 * 25/48 - 27/48 = 1.
            const double pw[4] = {-0.5625, 25.0 / 48.0, 25.0 / 48.0, 25.0 / 48.0};  // -27/48
            for (int i = 0; i < 4; ++i) r[i] = pr[i], s[i] = ps[i], w[i] = pw[i];
            return;
        }
        case 6: {
            const double a = 0.816847572980459, b = 0.091576213509711;
            const double c = 0.445948490915965, d = 0.10810301816807;
            // Two symmetric triples, a + 2b and 2c + d both being 1 to rounding. Point 0 is
            // nearest corner 1 here, so the index is not the corner number.
            const double pr[6] = {a, b, b, c, c, d};
            const double ps[6] = {b, b, a, d, c, c};
            const double wa = 0.109951743655322, wb = 0.223381589678011;
            // Must follow the grouping of pr and ps; 3 * (wa + wb) gives 1 to rounding.
            const double pw[6] = {wa, wa, wa, wb, wb, wb};
            for (int i = 0; i < 6; ++i) r[i] = pr[i], s[i] = ps[i], w[i] = pw[i];
            return;
        }
        default:
            return;
    }
}

}  // namespace zq
