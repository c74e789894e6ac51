// Plasticity correction and damage: notch rules and the inverse cyclic curve
// against bisection, constant-amplitude lives against the closed-form
// stress-life curve for every mean-stress code, strain-life lives against a
// bisection solve of each relation with each plasticity rule, the segment
// boundaries, the floors and caps, the element checks and the cycles that
// have no root or lie outside a correction's domain.
#include "fatigue/fatigue_damage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "fatigue/fatigue_material.h"
#include "fatigue_test_support.h"

namespace {

using namespace zq_fatigue;

// ---- Materials -----------------------------------------------------------

// Stress-life: S = 2000 N^-0.2 down to the knee (1e6, S3), then slope -0.1.
FatigueMaterial stress_life_material() {
    FatigueMaterial m = fatigue_test::sample_material(1, 1);
    complete_material(m);
    return m;
}

// Closed-form life of the stress-life material at corrected range S.
double stress_life_cycles(double S) {
    // The knee range is 2000 * 1e6^-0.2 = 126.2, and both branches give 1e6 cycles there, so the
    // curve has no jump. S = 200 gives 10^5 cycles by the first branch; half the knee range gives
    // 1e6 * 2^10 by the second.
    const double S3 = 2000 * std::pow(1e6, -0.2);
    if (S >= S3) return std::pow(2000 / S, 5);
    return 1e6 * std::pow(S / S3, 1 / -0.1);
}

// Strain-life: a steel with its curve taken from the strain-life values.
FatigueMaterial strain_life_material() {
    FatigueMaterial m;
    m.Sy = 500;
    m.UTS = 800;
    m.E = 200000;
    m.Sf = 1000;
    m.b = -0.1;
    m.c = -0.6;
    m.Ef = 0.5;
    m.n = 0.15;
    m.K = 1100;
    m.Rc = 2e7;
    m.finish = m.treatment = 1;
    // Values such as S3 and slope1 are derived from the inputs, so the inputs above have to be set
    // before this call.
    complete_material(m);
    return m;
}

// ---- Independent solvers -------------------------------------------------

// Root of a monotone f on [lo, hi] by bisection.
double bisect(const std::function<double(double)>& f, double lo, double hi) {
    // The direction is read from the two ends, so one solver serves both rising and falling
    // functions. The caller has to bracket the root: without a sign change the search closes in on
    // one end of the interval and returns it without a warning.
    const bool rising = f(hi) > f(lo);
    // A fixed number of halvings replaces a tolerance. 300 of them shrink the intervals used here
    // down to neighbouring doubles, which keeps the reference well inside the 1e-9 tolerances of
    // the tests.
    for (int k = 0; k < 300; ++k) {
        const double mid = 0.5 * (lo + hi);
        if ((f(mid) < 0) == rising) lo = mid; else hi = mid;
    }
    return 0.5 * (lo + hi);
}

// Elastic plus plastic strain. s must not be negative, because pow of a negative base with the
// fractional exponent 1/n is NaN; callers pass magnitudes and restore the sign themselves. At s =
// K the plastic part is exactly 1.
double ro_strain(double s, const FatigueMaterial& m) { return s / m.E + std::pow(s / m.K, 1 / m.n); }

// Solves on the magnitude of eps and gives the stress the sign of eps. The elastic stress E *
// |eps| is a valid upper end because the plastic term can only add strain, so the true stress lies
// at or below it.
double ro_stress(double eps, const FatigueMaterial& m) {
    const double s = bisect([&](double x) { return ro_strain(x, m) - std::fabs(eps); }, 0,
                            m.E * std::fabs(eps));
    return eps > 0 ? s : -s;
}

// Turns an elastic stress se >= 0 into the local stress. Both equations reduce to s = se without
// plastic strain, and the plastic term only lowers the root, so [0, se] brackets it.
double notch(double se, int rule, const FatigueMaterial& m) {
    if (rule == 0)  // Neuber: s * eps(s) = se^2 / E
        return bisect([&](double s) { return s * ro_strain(s, m) - se * se / m.E; }, 0, se);
    // Glinka: s^2/(2E) + s (s/K)^(1/n) / (n + 1) = se^2 / (2E)
    return bisect([&](double s) {
        // Multiplied by 2, this equation weights the plastic term with 2 / (n + 1), about 1.74 for
        // n = 0.15, against 1 in Neuber's. That is why its root is the lower of the two.
        return s * s / (2 * m.E) + s * std::pow(s / m.K, 1 / m.n) / (m.n + 1) - se * se / (2 * m.E);
    }, 0, se);
}

// Life in cycles of one strain cycle by the relation of code, by bisection on lg N.
double strain_life_cycles(int code, double mean, double range, const FatigueMaterial& m) {
    const double Sf = m.Sf, E = m.E, b = m.b, c = m.c, Ef = m.Ef;
    // Mean stress is the average of the stresses at the two strain peaks, both read on the cyclic
    // curve from zero strain. A cycle around zero strain therefore has sm = 0, and codes 1 and 3
    // then agree with code 0.
    const double sm = 0.5 * (ro_stress(mean - range / 2, m) + ro_stress(mean + range / 2, m));
    const double smax = ro_stress(mean + range / 2, m);
    // In the relations below x counts reversals, two per cycle. Codes 0 and 1 fall with x while
    // codes 2 and 3 rise, which bisect copes with by itself.
    std::function<double(double)> f;
    switch (code) {
    case 0: f = [&](double x) { return 2 * Sf / E * std::pow(x, b) + 2 * Ef * std::pow(x, c) - range; }; break;
    case 1: f = [&](double x) { return 2 * (Sf - sm) / E * std::pow(x, b) + 2 * Ef * std::pow(x, c) - range; }; break;
    case 2: f = [&](double x) { return smax * range / 2 - Sf * Sf / E * std::pow(x, 2 * b) - Sf * Ef * std::pow(x, b + c); }; break;
    default: {
        // The exponent c / b is 6 for the strain-life material. The base has to stay positive, so
        // this solver is valid only for a mean stress below Sf'; the tests state the result of
        // cycles beyond it directly.
        const double q = std::pow((Sf - sm) / Sf, c / b);
        // Captured by value because q ends with this block, while f is called after the switch.
        // The other relations refer to variables of the whole function and can be captured by
        // reference.
        f = [=](double x) { return range / 2 - (Sf - sm) / E * std::pow(x, b) - Ef * q * std::pow(x, c); };
    }
    }
    // The search runs over lg N from 1e-8 to 1e40 cycles, so lives far below one cycle are found
    // as well as very long ones. The factor 2 turns cycles into the reversals f expects.
    const double lg_n = bisect([&](double lg) { return f(2 * std::pow(10.0, lg)); }, -8, 40);
    return std::pow(10.0, lg_n);
}

// The cap is applied last, so a floor above 1, even an infinite one, still gives 1.
double floor_cap(double sum, double floor) { return std::min(1.0, std::max(sum, floor)); }

// History m-a, m+a, ... of length L: L/2 cycles of range 2a around m.
std::vector<double> alternating(double m, double a, int L) {
    // Even places hold the valley, so the history starts low: m = 50, a = 350 gives -300, 400,
    // -300 and so on.
    std::vector<double> h;
    for (int k = 0; k < L; ++k) h.push_back(k % 2 ? m + a : m - a);
    return h;
}

// Counts with a fresh counter, so nothing carries over between histories, and hands on the binned
// cycles. Binning moves mean and range to bin centres, which the tests have to reproduce by hand.
std::vector<BinnedCycle> binned_of(const std::vector<double>& h) {
    RainflowCounter c;
    count_rainflow(c, h);
    return c.binned;
}

FatigueOption option(int method, int mean_stress, int plasticity = 0) {
    FatigueOption o;
    o.method = method;
    o.mean_stress = mean_stress;
    o.plasticity = plasticity;
    return o;
}

// ---- Notch correction and the cyclic curve -------------------------------

TEST(FatigueDamage, NotchRulesMatchTheirEquations) {
    const FatigueMaterial m = strain_life_material();
    for (int rule : {0, 1}) {
        // From nearly elastic at 1 to strongly plastic at 1500, so both the linear and the power
        // term get to dominate.
        for (double se : {1.0, 100.0, 300.0, 600.0, 1500.0}) {
            // Rule and stress share one number in the trace: 10300 is rule 1 at se = 300.
            SCOPED_TRACE(rule * 10000 + se);
            const double want = notch(se, rule, m);
            EXPECT_NEAR(notch_stress(se, rule, m), want, 1e-9 * want);
        }
        // Zero is checked on its own and exactly, since a relative tolerance would be zero here.
        EXPECT_EQ(notch_stress(0.0, rule, m), 0.0);
    }
    // Glinka's local stress lies below Neuber's for a plastic notch.
    EXPECT_LT(notch_stress(600, 1, m), notch_stress(600, 0, m));
}

TEST(FatigueDamage, StressFromStrainInvertsTheCyclicCurveFromAnyStart) {
    const FatigueMaterial m = strain_life_material();
    for (double eps : {1e-5, 0.002, 0.01, -0.004}) {
        // One start lies below the roots and one far above them, so the solver has to approach
        // from both sides.
        for (double start : {0.0, 5000.0}) {
            SCOPED_TRACE(eps);
            // slot goes in as the start value and comes back as the magnitude of the solution. For
            // eps = -0.004 the returned stress is negative while slot is positive.
            double slot = start;
            const double s = stress_from_strain(eps, m, slot);
            EXPECT_NEAR(s, ro_stress(eps, m), 1e-9 * std::fabs(s));
            EXPECT_EQ(slot, std::fabs(s));
        }
    }
}

TEST(FatigueDamage, HistoryToStrain) {
    const FatigueMaterial m = strain_life_material();
    std::vector<double> strain;
    convert_history_to_strain({0.0, -300.0, 400.0}, 0, m, strain);
    ASSERT_EQ(strain.size(), 3u);
    // Negative zero compares equal to 0.0, so this line passes for either sign; the signbit check
    // below tells them apart.
    EXPECT_EQ(strain[0], 0.0);
    EXPECT_TRUE(std::signbit(strain[0]));  // -1 for x <= 0
    EXPECT_NEAR(strain[1], -ro_strain(notch(300, 0, m), m), 1e-12);
    EXPECT_NEAR(strain[2], ro_strain(notch(400, 0, m), m), 1e-12);
}

TEST(FatigueDamage, HistoryChecks) {
    using Edit = std::function<void(FatigueMaterial&)>;
    // Cases with two bad inputs pin the order of the checks: E, then K', then n', then the
    // plasticity rule. With E = 0 and K' = 0 the code is 413, and n' = 0 with rule 7 gives 415.
    // Zero and negative values share a code.
    struct Case {
        const char* name;
        Edit edit;
        int plasticity, code;
    } cases[] = {
        {"E zero", [](FatigueMaterial& m) { m.E = 0; }, 0, 413},
        {"E negative", [](FatigueMaterial& m) { m.E = -1; }, 0, 413},
        {"E before K'", [](FatigueMaterial& m) { m.E = 0; m.K = 0; }, 0, 413},
        {"K' zero", [](FatigueMaterial& m) { m.K = 0; }, 1, 414},
        {"K' negative", [](FatigueMaterial& m) { m.K = -5; }, 0, 414},
        {"n' zero", [](FatigueMaterial& m) { m.n = 0; }, 0, 415},
        {"n' negative", [](FatigueMaterial& m) { m.n = -0.1; }, 0, 415},
        {"n' before plasticity", [](FatigueMaterial& m) { m.n = 0; }, 7, 415},
        {"plasticity 2", [](FatigueMaterial&) {}, 2, 402},
        {"plasticity -1", [](FatigueMaterial&) {}, -1, 402},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FatigueMaterial m = strain_life_material();
        c.edit(m);
        std::vector<double> strain;
        // Stays 0 when nothing is thrown, which matches no expected code, so a missing check fails
        // the case.
        int code = 0;
        try {
            convert_history_to_strain({100.0}, c.plasticity, m, strain);
        } catch (const FatigueExteption& e) {
            code = e.code();
        }
        EXPECT_EQ(code, c.code);
        // An empty history converts without any check.
        EXPECT_NO_THROW(convert_history_to_strain({}, c.plasticity, m, strain));
        EXPECT_TRUE(strain.empty());
    }
}

// ---- Stress-life ----------------------------------------------------------

TEST(FatigueDamage, StressLifeConstantAmplitudeForEveryMeanStressCode) {
    const FatigueMaterial m = stress_life_material();
    struct Case {
        int code;
        double mean, amplitude;
        int length;
    } cases[] = {
        {0, 100, 200, 10}, {1, 100, 200, 10}, {2, 100, 200, 10}, {3, 100, 200, 10},
        {4, 100, 200, 10}, {1, -300, 200, 10},  // compressive mean lowers Goodman's range
        {0, 0, 600, 10},                        // above S2: first segment
        {0, 0, 50, 40},                         // below S3: slope b2
        {0, 0, 900, 10},                        // sum above 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " mean " << c.mean << " a "
                                        << c.amplitude);
        // The binned cycle, by hand: span 2a; the mean falls on bin 65 of
        // width 2a/128, the range in bin 128 of width 2a*1.001/128.
        const double a = c.amplitude;
        // For mean 100 and amplitude 200 a mean bin is 3.125 wide, so the mean becomes -100 + 64.5
        // * 3.125 = 101.56 and the range 398.84 instead of 400.
        const double mean = c.mean - a + 64.5 * (2 * a / 128);
        const double range = 127.5 * (2 * a * 1.001 / 128);
        double S = range;
        // Code 1 is Goodman and code 2 Gerber, both against UTS 1500; code 3 is Soderberg and code
        // 4 the elliptic rule, both against Sy 1000. Code 0 keeps the range. Goodman turns the
        // range 398.84 at mean 101.56 into 427.8, a life of about 2233 cycles.
        switch (c.code) {
        case 1: S = range / (1 - mean / 1500); break;
        case 2: S = range / (1 - (mean / 1500) * (mean / 1500)); break;
        case 3: S = range / (1 - mean / 1000); break;
        case 4: S = range / std::sqrt(1 - (mean / 1000) * (mean / 1000)); break;
        }
        // L points hold L/2 cycles, so ten points count as 5.
        const double want = floor_cap((c.length / 2) / stress_life_cycles(S), 1 / 1e6);
        const double got =
            element_damage(option(0, c.code), m, binned_of(alternating(c.mean, a, c.length)));
        EXPECT_NEAR(got, want, 1e-11 * want);
    }
}

TEST(FatigueDamage, StressLifeSegmentsAndFloors) {
    const FatigueMaterial m = stress_life_material();
    // The curve would pass 2000 * 1000^-0.2 = 502 at 1000 cycles. That is above 2 UTS = 400, so
    // the limit applies at both ends of the first segment.
    FatigueMaterial capped = m;  // flat first segment: S1 = S2 = 2 UTS
    capped.UTS = 200;
    capped.SRI1 = 2000;
    capped.b1 = -0.2;
    capped.Nc1 = 1e6;
    capped.b2 = -0.1;
    capped.b = -0.1;
    complete_material(capped);
    // Guards the setup: without a flat segment the case that uses this material would test
    // something else.
    ASSERT_EQ(capped.slope1, 0);
    FatigueMaterial no_b2 = strain_life_material();  // SRI1 read as 0: b2 = 0
    ASSERT_EQ(no_b2.b2, 0);

    // The two cases at segment boundaries fix the lives there at 1000 and 1e6 cycles. In the code
    // 5 case the curve itself would give 2 / 4.2 = 0.47 for two ranges of 1500, so the floor as a
    // result shows that the ranges were dropped.
    struct Case {
        const char* name;
        const FatigueMaterial* mat;
        int code;
        std::vector<BinnedCycle> cycles;
        double damage;
    } cases[] = {
        {"exactly S2", &m, 0, {{0, m.S2}}, 1 / 1000.0},
        {"exactly S3, three cycles", &m, 0, {{0, m.S3}, {0, m.S3}, {0, m.S3}}, 3 / 1e6},
        {"above a flat first segment", &capped, 0, {{0, 500}}, 1.0},
        {"b2 = 0: no damage below S3", &no_b2, 0, {{0, no_b2.S3 / 2}}, 1 / no_b2.Nc1},
        {"no cycles: floor 1/Nc1'", &m, 0, {}, 1 / 1e6},
        {"code 5: every range 0", &m, 5, {{0, 1500}, {0, 1500}}, 1 / 1e6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(element_damage(option(0, c.code), *c.mat, c.cycles), c.damage, 1e-12 * c.damage);
    }
}

TEST(FatigueDamage, MeanOutsideTheCorrectionDomainIsStaticFailure) {
    const FatigueMaterial m = stress_life_material();  // UTS 1500, Sy 1000
    // Codes 1 and 3 are linear in the mean, so compression is in their domain. Codes 2 and 4
    // square it and fail on both sides. The limit itself fails too, as the divisor is 0 there.
    // Just inside, code 4 at mean 999 gives 50 / 0.0447 = 1118 and a damage of about 0.055.
    struct Case {
        int code;
        double mean;
        bool fails;
    } cases[] = {
        {1, 1500, true}, {1, 1600, true}, {1, -1600, false},
        {2, 1500, true}, {2, -1500, true}, {2, 1400, false},
        {3, 1000, true}, {3, 1200, true}, {3, -2000, false},
        {4, 1000, true}, {4, -1000, true}, {4, 999, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " mean " << c.mean);
        const double d = element_damage(option(0, c.code), m, {{c.mean, 50}});
        if (c.fails) {
            EXPECT_EQ(d, 1.0);
        } else {
            EXPECT_LT(d, 1.0);
        }
    }
}

// ---- Strain-life ----------------------------------------------------------

TEST(FatigueDamage, StrainLifeCyclesForEveryRelation) {
    const FatigueMaterial m = strain_life_material();
    // Tensile and compressive means are mixed, so the relations give different sums and a wrong
    // mean-stress term shows.
    const std::vector<BinnedCycle> cycles = {{0.001, 0.004}, {-0.0005, 0.006}, {0.002, 0.003}};
    for (int code = 0; code < 4; ++code) {
        SCOPED_TRACE(code);
        double sum = 0;
        for (const BinnedCycle& c : cycles) sum += 1 / strain_life_cycles(code, c.mean, c.range, m);
        // In strain-life the floor is 1 / Rc, here 5e-8, where stress-life uses 1 / Nc1'.
        const double want = floor_cap(sum, 1 / m.Rc);
        EXPECT_NEAR(element_damage(option(1, code), m, cycles), want, 1e-9 * want);
    }
}

TEST(FatigueDamage, StrainLifeFromStressHistoryWithEachPlasticityRule) {
    const FatigueMaterial m = strain_life_material();
    const std::vector<double> stress = alternating(50, 350, 10);  // -300, 400, ...
    for (int rule : {0, 1}) {
        // Strains of the two levels, then the binned cycle by hand.
        const double lo = -ro_strain(notch(300, rule, m), m);
        // Peaks are converted as magnitudes and signed afterwards. The curve is not linear, so the
        // strain mean cannot be had by converting the stress mean of 50; both levels are needed.
        const double hi = ro_strain(notch(400, rule, m), m);
        const double span = hi - lo;
        const double mean = lo + 64.5 * (span / 128);
        const double range = 127.5 * (span * 1.001 / 128);
        for (int code = 0; code < 4; ++code) {
            SCOPED_TRACE(testing::Message() << "rule " << rule << " code " << code);
            std::vector<double> strain;
            // Conversion has to come before counting, since strain-life takes mean and range of
            // the strains, not of the stresses.
            convert_history_to_strain(stress, rule, m, strain);
            const double got = element_damage(option(1, code, rule), m, binned_of(strain));
            const double want = floor_cap(5 / strain_life_cycles(code, mean, range, m), 1 / m.Rc);
            EXPECT_NEAR(got, want, 1e-8 * want);
        }
    }
}

TEST(FatigueDamage, StrainLifeCyclesWithoutRootOrOutsideTheDomain) {
    const FatigueMaterial m = strain_life_material();  // Sf' 1000, Rc 2e7
    const double floor = 1 / m.Rc;
    // Cycles without a root add nothing, so the floor remains. For {-0.003, 0.001} the highest
    // strain is -0.0025, its stress is negative, and no life satisfies SWT. A range of 3.0 has a
    // life near 0.08 cycles, a damage of about 12 that is capped. At mean strain 0.8 the mean
    // stress is about 1060, above Sf'.
    struct Case {
        const char* name;
        int code;
        BinnedCycle cycle;
        double damage;
    } cases[] = {
        {"zero range, code 0", 0, {0.001, 0.0}, floor},
        {"zero range, Morrow", 1, {0.001, 0.0}, floor},
        {"zero range, SWT", 2, {0.001, 0.0}, floor},
        {"zero range, Manson-Halford", 3, {0.001, 0.0}, floor},
        {"SWT, compressive maximum", 2, {-0.003, 0.001}, floor},
        // Newton from N = 1 steps below 0 here; the life is still found.
        {"life below one cycle", 0, {0.0, 3.0}, 1.0},
        {"SWT, life below one cycle", 2, {0.0, 3.0}, 1.0},
        {"Morrow, mean stress above Sf'", 1, {0.8, 0.01}, 1.0},
        {"Manson-Halford, mean stress above Sf'", 3, {0.8, 0.01}, 1.0},
        {"unknown relation: N stays 0", 9, {0.001, 0.004}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(element_damage(option(1, c.code), m, {c.cycle}), c.damage, 1e-12 * c.damage);
    }
    EXPECT_EQ(element_damage(option(1, 0), m, {}), floor);  // no cycles
    FatigueMaterial rc0 = m;
    rc0.Rc = 0;  // floor 1/0: always damage 1
    EXPECT_EQ(element_damage(option(1, 0), rc0, {}), 1.0);
}

TEST(FatigueDamage, StrainLifeElementChecks) {
    FatigueMaterial m = stress_life_material();
    // The case with Sf' = 0 and rule 5 breaks both conditions and expects 401, so Sf' is checked
    // before the rule.
    struct Case {
        double Sf;
        int plasticity, code;
    } cases[] = {{0, 0, 401}, {0, 5, 401}, {1000, 2, 402}, {1000, -1, 402}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        m.Sf = c.Sf;
        int code = 0;
        try {
            element_damage(option(1, 0, c.plasticity), m, {{0.0, 0.001}});
        } catch (const FatigueExteption& e) {
            code = e.code();
        }
        EXPECT_EQ(code, c.code);
    }
}

TEST(FatigueDamage, ResultOfTheElement) {
    FatigueContext ctx;
    ctx.groups.push_back({1, 1, 0});
    ctx.options.push_back(option(2, 0));
    ctx.materials.push_back(stress_life_material());
    ctx.element.id = 42;
    // Method 2 leaves the damage at exactly 0 even with a cycle present: the floor of the other
    // methods is not applied, and the life becomes 1/0, infinity.
    compute_damage(ctx, {{0, 1500}});
    EXPECT_EQ(ctx.result.id, 42);
    EXPECT_EQ(ctx.result.damage, 0.0);  // method 2: no damage
    EXPECT_EQ(ctx.result.life, std::numeric_limits<double>::infinity());

    ctx.options[0] = option(0, 0);
    // One cycle of range 1900 has a life of (2000 / 1900)^5 = 1.29, so three sum to 2.3. Damage is
    // capped at 1 before the life is taken from it, which keeps the life at 1.
    compute_damage(ctx, {{0, 1900}, {0, 1900}, {0, 1900}});  // sum above 1
    EXPECT_EQ(ctx.result.damage, 1.0);
    EXPECT_EQ(ctx.result.life, 1.0);
}

}  // namespace
