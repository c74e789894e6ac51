// Strain-life damage against a kept copy of the literal life solve (Newton's
// iteration on N from N = 1 for every cycle): on a table of materials, every
// mean-stress relation and cycles from the endurance limit to a few reversals,
// with mean strains of both signs, each element's damage must stay within
// 1e-12 relative of the literal one. The strains of a stress history, whose
// computation only takes its constants once now, stay bit-identical.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fatigue/fatigue_damage.h"
#include "fatigue/fatigue_material.h"

namespace {

using namespace zq_fatigue;

// ---- The literal solve, kept as the reference --------------------------------

namespace literal {

// The change is relative to the new value and in percent, so the 1e-10 used by the solves below is
// 1e-12 relative. Two zeros give 0/0, a NaN, and any comparison with it is false.
double change_percent(double x_new, double x) { return std::fabs((x_new - x) / x_new) * 100; }

// Newton's iteration on the life N; fdf fills in the residual and its derivative at N. The life
// curves are sums of falling powers, so from a start left of the root the steps climb towards it
// without passing it. A root below 1 is approached from the right, where a step can land at or
// below zero.
template <class Fdf>
double solve_life(Fdf fdf) {
    double N = 1.0;
    for (int step = 0; step < 1000; ++step) {
        double f = 0, df = 0;
        fdf(N, f, df);
        double N_new = N - f / df;
        // The negated test also catches NaN. Halving keeps N positive, as pow needs with these
        // fractional exponents.
        if (!(N_new > 0)) N_new = N * 0.5;
        // An infinite life has to leave here: inf/inf in the convergence test is NaN and would not
        // stop the loop. It becomes damage 1/inf = 0.
        if (std::isinf(N_new)) return N_new;
        if (change_percent(N_new, N) < 1e-10) return N_new;
        N = N_new;
    }
    return N;
}

// Solves s/E + (s/K)^(1/n) = |eps| for the stress magnitude and puts the sign back at the end. The
// start is the last result left in slot, so the last bits can depend on the cycles before. From
// slot 0 the first step is the elastic stress: strain 0.002 with E = 200000 gives 400.
double stress_from_strain(double eps, const FatigueMaterial& m, double& slot) {
    const double E = m.E, K = m.K, n = m.n;
    const double target = std::fabs(eps);
    double s = slot;
    for (int step = 0; step < 1000; ++step) {
        double s_new = s - (s / E + std::pow(s / K, 1.0 / n) - target) /
                               (1.0 / E + (1.0 / n) * (1.0 / K) * std::pow(s / K, 1.0 / n - 1));
        if (s_new < 0) s_new = 0;
        // For zero strain from slot 0 the change is NaN, go_on is false and the loop ends with
        // stress 0.
        const bool go_on = change_percent(s_new, s) > 1e-10;
        s = s_new;
        if (!go_on) break;
    }
    slot = s;
    return s * (eps > 0 ? 1.0 : -1.0);
}

double life_to_damage(double N) { return N == 0 ? 1.0 : 1.0 / N; }

// Notch stress for an elastic stress se. Mode 0 is Neuber's rule, s * (s/E + (s/K)^(1/n)) =
// se^2/E; the other mode equates strain energy densities, which brings in the 1/(n + 1) on the
// plastic term. The plastic term only adds, so the root is at most se and the iteration comes down
// from there.
double notch_stress(double se, int32_t mode, const FatigueMaterial& m) {
    if (se == 0) return 0;
    const double E = m.E, n = m.n;
    const double k = std::pow(1.0 / m.K, 1.0 / n);
    double s = se;
    for (int step = 0; step < 1000; ++step) {
        double f, df;
        if (mode == 0) {
            f = s * s / E + k * std::pow(s, 1.0 / n + 1) - se * se / E;
            df = 2 * s / E + (1.0 / n + 1) * k * std::pow(s, 1.0 / n);
        } else {
            f = s * s / (2 * E) + k * std::pow(s, 1.0 / n + 1) / (n + 1) - se * se / (2 * E);
            // (1/n + 1) / (n + 1) reduces to 1/n, hence the shorter plastic factor than in mode 0.
            df = s / E + (1.0 / n) * k * std::pow(s, 1.0 / n);
        }
        double s_new = s - f / df;
        if (!(s_new > 0)) s_new = s * 0.5;
        if (change_percent(s_new, s) < 1e-10) return s_new;
        s = s_new;
    }
    return s;
}

// Zero of either sign takes the factor -1 and gives -0.0, which the bitwise comparison in the test
// sees.
double strain_of(double x, int32_t mode, const FatigueMaterial& m) {
    const double s = literal::notch_stress(std::fabs(x), mode, m);
    return (s / m.E + std::pow(s / m.K, 1.0 / m.n)) * (x > 0 ? 1.0 : -1.0);
}

double strain_life_element(int32_t code, const FatigueMaterial& m,
                           const std::vector<BinnedCycle>& cycles) {
    const double E = m.E, Sf = m.Sf, b = m.b, c = m.c, Ef = m.Ef;
    // The slots live for one element and pass from cycle to cycle. Codes 1 and 3 keep the lower
    // strain end in slot_a and the upper in slot_b; code 2 uses slot_a for the upper end.
    double slot_a = 0, slot_b = 0;
    double sum = 0;
    double N = 0;
    for (const BinnedCycle& cyc : cycles) {
        const double de = cyc.range, mean = cyc.mean;
        double d = 0;
        switch (code) {
        case 0:
            if (!(de > 0)) break;
            N = solve_life([&](double n, double& f, double& df) {
                const double x = 2 * n;
                // The curve is written in reversals x = 2n, so the derivative by n gains a further
                // factor 2: 2 * 2 * b = 4b.
                f = 2 * (Sf / E) * std::pow(x, b) + 2 * Ef * std::pow(x, c) - de;
                df = 4 * b * (Sf / E) * std::pow(x, b - 1) + 4 * c * Ef * std::pow(x, c - 1);
            });
            d = life_to_damage(N);
            break;
        case 1:
        case 3: {
            // Both ends are solved before the range is checked, so a zero-range cycle still moves
            // the slots. Each call has its own slot, so the order in which the two are evaluated
            // does not matter.
            const double sm = (literal::stress_from_strain(mean - de / 2, m, slot_a) +
                               literal::stress_from_strain(mean + de / 2, m, slot_b)) / 2;
            if (!(de > 0)) break;
            // A mean stress at or above Sf leaves no elastic strength; the cycle counts as full
            // damage without a solve.
            if (!(Sf - sm > 0)) {
                d = 1.0;
                break;
            }
            if (code == 1) {
                N = solve_life([&](double n, double& f, double& df) {
                    const double x = 2 * n;
                    f = 2 * ((Sf - sm) / E) * std::pow(x, b) + 2 * Ef * std::pow(x, c) - de;
                    df = 4 * b * ((Sf - sm) / E) * std::pow(x, b - 1) +
                         4 * c * Ef * std::pow(x, c - 1);
                });
            } else {
                // Code 3 scales the plastic term as well as the elastic one. With Sf = 1000, sm =
                // 100 and c/b = 6, q = 0.9^6 = 0.531.
                const double q = std::pow((Sf - sm) / Sf, c / b);
                N = solve_life([&](double n, double& f, double& df) {
                    const double x = 2 * n;
                    f = de / 2 - ((Sf - sm) / E) * std::pow(x, b) - Ef * q * std::pow(x, c);
                    df = -2 * b * ((Sf - sm) / E) * std::pow(x, b - 1) -
                         2 * c * Ef * q * std::pow(x, c - 1);
                });
            }
            d = life_to_damage(N);
            break;
        }
        case 2: {
            const double smax = literal::stress_from_strain(mean + de / 2, m, slot_a);
            // A cycle whose peak stress is not tensile does no damage under this relation, which
            // works on the product of peak stress and strain amplitude.
            if (!(de > 0) || !(smax > 0)) break;
            N = solve_life([&](double n, double& f, double& df) {
                const double x = 2 * n;
                f = smax * de / 2 - (Sf * Sf / E) * std::pow(x, 2 * b) -
                    Sf * Ef * std::pow(x, b + c);
                df = -(4 * b * Sf * Sf / E) * std::pow(x, 2 * b - 1) -
                     2 * (b + c) * Sf * Ef * std::pow(x, b + c - 1);
            });
            d = life_to_damage(N);
            break;
        }
        default:
            d = life_to_damage(N);
            break;
        }
        sum += d;
    }
    // The floor 1/Rc applies even when no cycle does damage, and the sum stops at 1.
    return std::min(1.0, std::max(sum, 1.0 / m.Rc));
}

}  // namespace literal

// ---- Materials and cycles ------------------------------------------------------

FatigueMaterial material(double E, double Sf, double b, double c, double Ef, double n,
                         double K) {
    FatigueMaterial m;
    m.Sy = 500;
    m.UTS = 800;
    m.E = E;
    m.Sf = Sf;
    m.b = b;
    m.c = c;
    m.Ef = Ef;
    m.n = n;
    m.K = K;
    m.Rc = 1e30;  // no floor: the sum itself is compared
    // Factors of 1 have logarithm 0, so complete_material leaves b as passed in.
    m.finish = m.treatment = 1;
    complete_material(m);
    return m;
}

const FatigueMaterial kSteel = material(200000, 1000, -0.1, -0.6, 0.5, 0.15, 1100);

TEST(FatigueLifeSolve, StrainsOfAHistoryAreBitIdenticalToTheEarlierConversion) {
    // The material's constants are taken once per history now.
    std::vector<double> history;
    // k % 7 takes the sign of k, so the values mirror about zero; they reach 1480.01, beyond K =
    // 1100.
    for (int k = -400; k <= 400; ++k) history.push_back(k * 3.7 + (k % 7) * 0.01);
    history.push_back(0.0);
    history.push_back(-0.0);
    // Its square underflows to zero, so the residual is 0 and the solve returns its start value.
    history.push_back(1e-300);
    for (int mode : {0, 1}) {
        std::vector<double> strain;
        convert_history_to_strain(history, mode, kSteel, strain);
        ASSERT_EQ(strain.size(), history.size());
        for (std::size_t i = 0; i < history.size(); ++i) {
            const double want = literal::strain_of(history[i], mode, kSteel);
            // memcmp tells -0.0 from 0.0, which == would not.
            ASSERT_EQ(std::memcmp(&strain[i], &want, sizeof want), 0)
                << "mode " << mode << " value " << history[i];
        }
    }
}

TEST(FatigueLifeSolve, DamageWithinOneIn1e12OfTheSolveFromOneCycle) {
    const struct {
        const char* name;
        FatigueMaterial m;
    } materials[] = {
        {"steel of the tests", kSteel},
        {"steel of the benchmark", material(205000, 930, -0.095, -0.47, 0.26, 0.15, 1200)},
        {"aluminium", material(71000, 1230, -0.12, -0.8, 0.35, 0.09, 900)},
        {"high-strength steel", material(210000, 2100, -0.07, -0.75, 0.1, 0.1, 2400)},
        {"shallow exponents", material(200000, 900, -0.05, -0.3, 0.8, 0.2, 1000)},
        {"steep exponents", material(200000, 900, -0.2, -1.0, 0.2, 0.25, 1400)},
    };
    // Strain ranges from far below the endurance limit (lives near 1e20 and
    // beyond) to a few reversals, each with means of both signs; one element
    // holds them all, so the stress slots carry from cycle to cycle.
    std::vector<BinnedCycle> cycles;
    // 0.125 is exact in binary, so the loop ends on -0.5 itself: 41 ranges, 205 cycles with the
    // five means.
    for (double lg = -5.5; lg <= -0.5; lg += 0.125) {
        const double range = std::pow(10.0, lg);
        for (double mean : {0.0, 0.3 * range, -0.4 * range, 0.002, -0.003})
            cycles.push_back({mean, range});
    }
    for (const auto& mat : materials) {
        for (int code = 0; code < 4; ++code) {
            SCOPED_TRACE(testing::Message() << mat.name << ", code " << code);
            const FatigueOption option{0, 1, code, 0, 1.0};
            // The whole element, and every cycle alone.
            const double want = literal::strain_life_element(code, mat.m, cycles);
            EXPECT_NEAR(element_damage(option, mat.m, cycles), want, 1e-12 * want);
            // In the sum the large cycles outweigh the small ones; alone, each life is compared at
            // its own scale and the slots start from zero.
            for (const BinnedCycle& c : cycles) {
                const double one = literal::strain_life_element(code, mat.m, {c});
                ASSERT_NEAR(element_damage(option, mat.m, {c}), one, 1e-12 * one)
                    << "mean " << c.mean << " range " << c.range;
            }
        }
    }
}

}  // namespace
