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
double solve_life_from_one(Fdf fdf) {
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

// The material's constants of the notch rules, taken once per element.
struct NotchConstants {
    explicit NotchConstants(const FatigueMaterial& m)
        : E(m.E), n(m.n), inv_n(1.0 / m.n), inv_n_1(1.0 / m.n + 1),
          k(std::pow(1.0 / m.K, 1.0 / m.n)) {}
    double E, n, inv_n, inv_n_1;
    double k;  // (1/K')^(1/n')
};

// The Newton iterations below, one step at a time, so that two independent
// ones can run side by side: each step waits on its powers, and the
// processor works on the other iteration's powers meanwhile. Each gives the
// same values as when it runs alone.

// Local stress at a notch for the elastic stress se (notch_stress).
class NotchIteration {
public:
    NotchIteration(double se, int32_t mode, const NotchConstants& m)
        : m_(m), mode_(mode), se_(se), s_(se), done_(se == 0) {}
    bool done() const { return done_; }
    double result() const { return s_; }  // once done

    void step() {
        const double E = m_.E, n = m_.n, k = m_.k, s = s_, se = se_;
        double f, df;
        if (mode_ == 0) {  // Neuber: s * eps(s) = se^2 / E
            f = s * s / E + k * std::pow(s, m_.inv_n_1) - se * se / E;
            df = 2 * s / E + m_.inv_n_1 * k * std::pow(s, m_.inv_n);
        } else {  // Glinka: equal strain energy densities
            f = s * s / (2 * E) + k * std::pow(s, m_.inv_n_1) / (n + 1) - se * se / (2 * E);
            df = s / E + m_.inv_n * k * std::pow(s, m_.inv_n);
        }
        double s_new = s - f / df;
        if (!(s_new > 0)) s_new = s * 0.5;  // not reached from s = se; keeps powers real
        // Done when converged, or after the last step allowed.
        done_ = change_percent(s_new, s) < 1e-10 || ++steps_ >= kMaxNewtonSteps;
        s_ = s_new;
    }

private:
    const NotchConstants& m_;
    int32_t mode_;
    double se_, s_;
    bool done_;
    int steps_ = 0;
};

// Stress of the cyclic Ramberg-Osgood relation for |eps|, from start
// (stress_from_strain).
class CyclicStressIteration {
public:
    CyclicStressIteration(double eps, const FatigueMaterial& m, double start)
        : E_(m.E), K_(m.K), n_(m.n), target_(std::fabs(eps)), s_(start) {}
    bool done() const { return done_; }
    double result() const { return s_; }

    void step() {
        const double E = E_, K = K_, n = n_, s = s_;
        double s_new = s - (s / E + std::pow(s / K, 1.0 / n) - target_) /
                               (1.0 / E + (1.0 / n) * (1.0 / K) * std::pow(s / K, 1.0 / n - 1));
        if (s_new < 0) s_new = 0;
        const bool go_on = change_percent(s_new, s) > 1e-10;
        s_ = s_new;
        done_ = !go_on || ++steps_ >= kMaxNewtonSteps;
    }

private:
    double E_, K_, n_, target_, s_;
    bool done_ = false;
    int steps_ = 0;
};

template <class Iteration>
void run(Iteration& a) {
    while (!a.done()) a.step();
}

template <class Iteration>
void run_side_by_side(Iteration& a, Iteration& b) {
    while (!a.done() || !b.done()) {
        if (!a.done()) a.step();
        if (!b.done()) b.step();
    }
}

}  // namespace

double notch_stress(double se, int32_t mode, const FatigueMaterial& m) {
    const NotchConstants constants(m);
    NotchIteration it(se, mode, constants);
    run(it);
    return it.result();
}

double stress_from_strain(double eps, const FatigueMaterial& m, double& slot) {
    CyclicStressIteration it(eps, m, slot);
    run(it);
    slot = it.result();
    return slot * (eps > 0 ? 1.0 : -1.0);
}

namespace {

// The stresses of two strains from their two slots, side by side.
void stresses_from_strains(double eps_a, double& slot_a, double eps_b, double& slot_b,
                           const FatigueMaterial& m, double& sigma_a, double& sigma_b) {
    CyclicStressIteration a(eps_a, m, slot_a), b(eps_b, m, slot_b);
    run_side_by_side(a, b);
    slot_a = a.result();
    slot_b = b.result();
    sigma_a = slot_a * (eps_a > 0 ? 1.0 : -1.0);
    sigma_b = slot_b * (eps_b > 0 ? 1.0 : -1.0);
}

}  // namespace

void convert_history_to_strain(const std::vector<double>& history, int32_t plasticity,
                               const FatigueMaterial& m, std::vector<double>& strain) {
    strain.clear();
    if (history.empty()) return;
    // A negative value must not reach a power either.
    if (!(m.E > 0)) throw FatigueExteption(413);
    if (!(m.K > 0)) throw FatigueExteption(414);
    if (!(m.n > 0)) throw FatigueExteption(415);
    if (plasticity != 0 && plasticity != 1) throw FatigueExteption(402);
    const NotchConstants notch(m);
    const std::size_t n = history.size();
    strain.resize(n);
    const auto strain_of = [&](double x, double s) {
        return (s / m.E + std::pow(s / m.K, notch.inv_n)) * (x > 0 ? 1.0 : -1.0);
    };
    // Two values at a time, their notch iterations side by side.
    std::size_t i = 0;
    for (; i + 1 < n; i += 2) {
        const double x0 = history[i], x1 = history[i + 1];
        NotchIteration a(std::fabs(x0), plasticity, notch), b(std::fabs(x1), plasticity, notch);
        run_side_by_side(a, b);
        strain[i] = strain_of(x0, a.result());
        strain[i + 1] = strain_of(x1, b.result());
    }
    if (i < n) {
        NotchIteration a(std::fabs(history[i]), plasticity, notch);
        run(a);
        strain[i] = strain_of(history[i], a.result());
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

// The life N of a relation A x^p + B x^q = T in the reversals x = 2N, with
// A, B, T > 0 and p, q < 0 (every relation of a real material): by Newton's
// iteration on y = ln x, where g(y) = A e^(py) + B e^(qy) - T falls and is
// convex, from the larger of the two one-term roots. There g > 0, so every
// step moves up towards the root and none overshoots it, and the error after
// a step is below the larger exponent times the square of the step (it bounds
// the ratio of the curvature of g to its slope): once a step is below 1e-8,
// y is the root to rounding. Three steps on average, against some thirty from
// N = 1; the lives agree to a few units of 1e-14. Other relations are not
// regular, and are solved from N = 1.
class LogLifeIteration {
public:
    LogLifeIteration(double A, double p, double B, double q, double T)
        : A_(A), p_(p), B_(B), q_(q), T_(T) {
        regular_ = A > 0 && B > 0 && T > 0 && p < 0 && q < 0 && std::isfinite(A) &&
                   std::isfinite(B) && std::isfinite(T) && std::isfinite(p) && std::isfinite(q);
        done_ = !regular_;
        if (regular_) y_ = std::max(std::log(T / A) / p, std::log(T / B) / q);
    }
    bool regular() const { return regular_; }
    bool done() const { return done_; }
    double life() const { return 0.5 * std::exp(y_); }

    void step() {
        const double a = A_ * std::exp(p_ * y_), b = B_ * std::exp(q_ * y_);
        const double g = a + b - T_;
        if (!(g > 0)) {  // at the root, to rounding
            done_ = true;
            return;
        }
        const double dy = -g / (p_ * a + q_ * b);
        y_ += dy;
        done_ = !(dy > 1e-8) || ++steps_ >= 100;
    }

private:
    double A_, p_, B_, q_, T_, y_ = 0;
    bool regular_, done_;
    int steps_ = 0;
};

// The life of one strain-life cycle by the relation of its mean-stress code,
// x = 2N: code 0 2 (Sf'/E) x^b + 2 Ef' x^c = de; Morrow the same with Sf' - sm
// for Sf'; Smith-Watson-Topper (Sf'^2/E) x^(2b) + Sf' Ef' x^(b+c) = smax de / 2;
// Manson-Halford ((Sf' - sm)/E) x^b + Ef' q x^c = de / 2.
struct LifeProblem {
    int32_t code;
    double de, sm, smax, q;

    LogLifeIteration iteration(const FatigueMaterial& m) const {
        const double E = m.E, Sf = m.Sf, b = m.b, c = m.c, Ef = m.Ef;
        switch (code) {
        case 0: return {2 * (Sf / E), b, 2 * Ef, c, de};
        case 1: return {2 * ((Sf - sm) / E), b, 2 * Ef, c, de};
        case 2: return {Sf * Sf / E, 2 * b, Sf * Ef, b + c, smax * de / 2};
        default: return {(Sf - sm) / E, b, Ef * q, c, de / 2};
        }
    }

    // Newton's iteration on N from N = 1 on the relation as it stands.
    double life_from_one(const FatigueMaterial& m) const {
        const double E = m.E, Sf = m.Sf, b = m.b, c = m.c, Ef = m.Ef;
        switch (code) {
        case 0:
            return solve_life_from_one([&](double n, double& f, double& df) {
                const double x = 2 * n;
                f = 2 * (Sf / E) * std::pow(x, b) + 2 * Ef * std::pow(x, c) - de;
                df = 4 * b * (Sf / E) * std::pow(x, b - 1) + 4 * c * Ef * std::pow(x, c - 1);
            });
        case 1:
            return solve_life_from_one([&](double n, double& f, double& df) {
                const double x = 2 * n;
                f = 2 * ((Sf - sm) / E) * std::pow(x, b) + 2 * Ef * std::pow(x, c) - de;
                df = 4 * b * ((Sf - sm) / E) * std::pow(x, b - 1) +
                     4 * c * Ef * std::pow(x, c - 1);
            });
        case 2:
            return solve_life_from_one([&](double n, double& f, double& df) {
                const double x = 2 * n;
                f = smax * de / 2 - (Sf * Sf / E) * std::pow(x, 2 * b) -
                    Sf * Ef * std::pow(x, b + c);
                df = -(4 * b * Sf * Sf / E) * std::pow(x, 2 * b - 1) -
                     2 * (b + c) * Sf * Ef * std::pow(x, b + c - 1);
            });
        default:
            return solve_life_from_one([&](double n, double& f, double& df) {
                const double x = 2 * n;
                f = de / 2 - ((Sf - sm) / E) * std::pow(x, b) - Ef * q * std::pow(x, c);
                df = -2 * b * ((Sf - sm) / E) * std::pow(x, b - 1) -
                     2 * c * Ef * q * std::pow(x, c - 1);
            });
        }
    }
};

// The lives of two cycles, side by side.
void solve_lives(const LifeProblem* const problems[2], int count, const FatigueMaterial& m,
                 double lives[2]) {
    LogLifeIteration it[2] = {problems[0]->iteration(m),
                              (count > 1 ? problems[1] : problems[0])->iteration(m)};
    if (count > 1) run_side_by_side(it[0], it[1]);
    else run(it[0]);
    for (int k = 0; k < count; ++k)
        lives[k] = it[k].regular() ? it[k].life() : problems[k]->life_from_one(m);
}

double strain_life_element(int32_t code, const FatigueMaterial& m,
                           const std::vector<BinnedCycle>& cycles) {
    const double Sf = m.Sf, b = m.b, c = m.c;
    double slot_a = 0, slot_b = 0;
    double sum = 0;
    // The cycles whose damage is known or waits for its life, in order; two
    // lives at a time are solved side by side, then the damages are added.
    struct Entry {
        double damage;
        bool solve;
        LifeProblem problem;
    };
    Entry pending[8];
    int count = 0, lives = 0;
    const auto add_pending = [&] {
        const LifeProblem* problems[2];
        Entry* entries[2];
        int k = 0;
        for (int e = 0; e < count; ++e) {
            if (!pending[e].solve) continue;
            problems[k] = &pending[e].problem;
            entries[k++] = &pending[e];
        }
        if (k > 0) {
            double N[2];
            solve_lives(problems, k, m, N);
            for (int e = 0; e < k; ++e) entries[e]->damage = life_to_damage(N[e]);
        }
        for (int e = 0; e < count; ++e) sum += pending[e].damage;
        count = lives = 0;
    };
    for (const BinnedCycle& cyc : cycles) {
        const double de = cyc.range, mean = cyc.mean;
        Entry& e = pending[count++];
        e.damage = 0;  // no root: infinite life
        e.solve = false;
        switch (code) {
        case 0:
            if (de > 0) e.solve = true, e.problem = {code, de, 0, 0, 0};
            break;
        case 1:    // Morrow
        case 3: {  // Manson-Halford
            double sigma_a, sigma_b;
            stresses_from_strains(mean - de / 2, slot_a, mean + de / 2, slot_b, m, sigma_a,
                                  sigma_b);
            const double sm = (sigma_a + sigma_b) / 2;
            if (!(de > 0)) break;
            if (!(Sf - sm > 0)) {  // mean stress at or above Sf': static failure
                e.damage = 1.0;
                break;
            }
            const double q = code == 3 ? std::pow((Sf - sm) / Sf, c / b) : 0.0;
            e.solve = true;
            e.problem = {code, de, sm, 0, q};
            break;
        }
        case 2: {  // Smith-Watson-Topper
            const double smax = stress_from_strain(mean + de / 2, m, slot_a);
            if (de > 0 && smax > 0) e.solve = true, e.problem = {code, de, 0, smax, 0};
            break;
        }
        default:
            // No relation: N keeps its value of 0 through the element.
            e.damage = life_to_damage(0);
            break;
        }
        if (e.solve) ++lives;
        if (lives == 2 || count == 8) add_pending();
    }
    add_pending();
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
