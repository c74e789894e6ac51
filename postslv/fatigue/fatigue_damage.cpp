// Plasticity correction of stress histories and the damage of binned cycles
// by the stress-life curve or the strain-life relation.
#include "fatigue/fatigue_damage.h"

#include <algorithm>
#include <cmath>

namespace zq_fatigue {

namespace {

// The relative-change test of every Newton iteration, in percent.
inline double change_percent(double x_new, double x) {
    return std::fabs((x_new - x) / x_new) * 100;
}

// Newton's iteration for the life N (cycles) from N = 1. fdf(N, f, df) gives
// the function and its derivative. A step that would leave N > 0 (where 2N
// has real powers) halves N instead. Returns +inf when the root runs away.
template <class Fdf>
double solve_life(Fdf fdf) {
    double N = 1.0;
    for (int step = 0; step < kMaxNewtonSteps; ++step) {
        double f = 0, df = 0;
        fdf(N, f, df);
        double N_new = N - f / df;
        if (!(N_new > 0)) N_new = N * 0.5;
        if (std::isinf(N_new)) return N_new;
        if (change_percent(N_new, N) < 1e-10) return N_new;
        N = N_new;
    }
    return N;
}

// Damage of one strain-life cycle: 0 for an infinite life, 1 for N = 0.
inline double life_to_damage(double N) { return N == 0 ? 1.0 : 1.0 / N; }

}  // namespace

double notch_stress(double se, int32_t mode, const FatigueMaterial& m) {
    if (se == 0) return 0;
    const double E = m.E, n = m.n;
    const double k = std::pow(1.0 / m.K, 1.0 / n);
    double s = se;
    for (int step = 0; step < kMaxNewtonSteps; ++step) {
        double f, df;
        if (mode == 0) {  // Neuber: s * eps(s) = se^2 / E
            f = s * s / E + k * std::pow(s, 1.0 / n + 1) - se * se / E;
            df = 2 * s / E + (1.0 / n + 1) * k * std::pow(s, 1.0 / n);
        } else {  // Glinka: equal strain energy densities
            f = s * s / (2 * E) + k * std::pow(s, 1.0 / n + 1) / (n + 1) - se * se / (2 * E);
            df = s / E + (1.0 / n) * k * std::pow(s, 1.0 / n);
        }
        double s_new = s - f / df;
        if (!(s_new > 0)) s_new = s * 0.5;  // not reached from s = se; keeps powers real
        if (change_percent(s_new, s) < 1e-10) return s_new;
        s = s_new;
    }
    return s;
}

double stress_from_strain(double eps, const FatigueMaterial& m, double& slot) {
    const double E = m.E, K = m.K, n = m.n;
    const double target = std::fabs(eps);
    double s = slot;
    for (int step = 0; step < kMaxNewtonSteps; ++step) {
        double s_new = s - (s / E + std::pow(s / K, 1.0 / n) - target) /
                               (1.0 / E + (1.0 / n) * (1.0 / K) * std::pow(s / K, 1.0 / n - 1));
        if (s_new < 0) s_new = 0;
        const bool go_on = change_percent(s_new, s) > 1e-10;
        s = s_new;
        if (!go_on) break;
    }
    slot = s;
    return s * (eps > 0 ? 1.0 : -1.0);
}

void convert_history_to_strain(const std::vector<double>& history, int32_t plasticity,
                               const FatigueMaterial& m, std::vector<double>& strain) {
    strain.clear();
    if (history.empty()) return;
    // A negative value must not reach a power either.
    if (!(m.E > 0)) throw FatigueExteption(413);
    if (!(m.K > 0)) throw FatigueExteption(414);
    if (!(m.n > 0)) throw FatigueExteption(415);
    if (plasticity != 0 && plasticity != 1) throw FatigueExteption(402);
    strain.reserve(history.size());
    for (double x : history) {
        const double s = notch_stress(std::fabs(x), plasticity, m);
        strain.push_back((s / m.E + std::pow(s / m.K, 1.0 / m.n)) * (x > 0 ? 1.0 : -1.0));
    }
}

void convert_history_to_strain(FatigueContext& ctx) {
    convert_history_to_strain(ctx.history, ctx.element_option().plasticity,
                              ctx.element_material(), ctx.converted);
}

namespace {

// The material's stress-life curve with the logarithms of its corner stresses
// taken once per element.
struct StressLifeCurve {
    explicit StressLifeCurve(const FatigueMaterial& m)
        : S2(m.S2), S3(m.S3), N2(m.N2), Nc1(m.Nc1), slope1(m.slope1), slope2(m.b1), b2(m.b2),
          lg_S2(std::log10(m.S2)), lg_S3(std::log10(m.S3)) {}
    double S2, S3, N2, Nc1, slope1, slope2, b2, lg_S2, lg_S3;
};

double curve_damage(double S, const StressLifeCurve& k) {
    if (S > k.S2) {
        if (k.slope1 == 0) return 1.0;  // flat first segment
        return 1.0 / (k.N2 * std::pow(10.0, (std::log10(S) - k.lg_S2) / k.slope1));
    }
    if (S == k.S2) return 1.0 / k.N2;
    if (S > k.S3) return 1.0 / (k.Nc1 * std::pow(10.0, (std::log10(S) - k.lg_S3) / k.slope2));
    if (S == k.S3) return 1.0 / k.Nc1;
    if (k.b2 == 0) return 0.0;
    return 1.0 / (k.Nc1 * std::pow(10.0, (std::log10(S) - k.lg_S3) / k.b2));
}

}  // namespace

double stress_life_cycle_damage(double S, const FatigueMaterial& m) {
    return curve_damage(S, StressLifeCurve(m));
}

namespace {

// Stress-life damage of one cycle. A mean outside the domain of its correction
// (denominator not above 0: the corrected range would be negative or
// infinite) is a static failure, damage 1.
double stress_life_damage(int32_t code, const BinnedCycle& c, const FatigueMaterial& m,
                          const StressLifeCurve& curve) {
    double S = 0;
    switch (code) {
    case 0:
        S = c.range;
        break;
    case 1: {  // Goodman
        const double den = 1 - c.mean / m.UTS;
        if (!(den > 0)) return 1.0;
        S = c.range / den;
        break;
    }
    case 2: {  // Gerber
        const double r = c.mean / m.UTS;
        const double den = 1 - r * r;
        if (!(den > 0)) return 1.0;
        S = c.range / den;
        break;
    }
    case 3: {  // Soderberg
        const double den = 1 - c.mean / m.Sy;
        if (!(den > 0)) return 1.0;
        S = c.range / den;
        break;
    }
    case 4: {  // ASME elliptic
        const double r = c.mean / m.Sy;
        const double rad = 1 - r * r;
        if (!(rad > 0)) return 1.0;
        S = c.range / std::sqrt(rad);
        break;
    }
    default:
        break;  // S stays 0
    }
    return curve_damage(S, curve);
}

double strain_life_element(int32_t code, const FatigueMaterial& m,
                           const std::vector<BinnedCycle>& cycles) {
    const double E = m.E, Sf = m.Sf, b = m.b, c = m.c, Ef = m.Ef;
    double slot_a = 0, slot_b = 0;
    double sum = 0;
    double N = 0;  // kept from cycle to cycle by an unknown code
    for (const BinnedCycle& cyc : cycles) {
        const double de = cyc.range, mean = cyc.mean;
        double d = 0;
        switch (code) {
        case 0:
            if (!(de > 0)) break;  // no root: infinite life
            N = solve_life([&](double n, double& f, double& df) {
                const double x = 2 * n;
                f = 2 * (Sf / E) * std::pow(x, b) + 2 * Ef * std::pow(x, c) - de;
                df = 4 * b * (Sf / E) * std::pow(x, b - 1) + 4 * c * Ef * std::pow(x, c - 1);
            });
            d = life_to_damage(N);
            break;
        case 1:    // Morrow
        case 3: {  // Manson-Halford
            const double sm = (stress_from_strain(mean - de / 2, m, slot_a) +
                               stress_from_strain(mean + de / 2, m, slot_b)) / 2;
            if (!(de > 0)) break;
            if (!(Sf - sm > 0)) {  // mean stress at or above Sf': static failure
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
        case 2: {  // Smith-Watson-Topper
            const double smax = stress_from_strain(mean + de / 2, m, slot_a);
            if (!(de > 0) || !(smax > 0)) break;  // no root: infinite life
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
    return std::min(1.0, std::max(sum, 1.0 / m.Rc));
}

}  // namespace

double element_damage(const FatigueOption& option, const FatigueMaterial& m,
                      const std::vector<BinnedCycle>& cycles) {
    if (option.method == 0) {
        const StressLifeCurve curve(m);
        double sum = 0;
        for (const BinnedCycle& c : cycles)
            sum += stress_life_damage(option.mean_stress, c, m, curve);
        return std::min(1.0, std::max(sum, 1.0 / m.Nc1));
    }
    if (option.method == 1) {
        if (m.Sf == 0) throw FatigueExteption(401);
        if (static_cast<uint32_t>(option.plasticity) > 1) throw FatigueExteption(402);
        return strain_life_element(option.mean_stress, m, cycles);
    }
    return 0.0;
}

void compute_damage(FatigueContext& ctx, const std::vector<BinnedCycle>& cycles) {
    ctx.result.id = ctx.element.id;
    ctx.result.damage = element_damage(ctx.element_option(), ctx.element_material(), cycles);
    ctx.result.life = 1.0 / ctx.result.damage;
}

}  // namespace zq_fatigue
