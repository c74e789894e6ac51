// Rainflow counting: cycles of short histories worked by hand, the binning
// grid, and equivalence of the O(n) counting with the literal procedure
// (restart at the first point after every cycle, a full scan per residue
// pass) on many random histories with ties, with one counter reused for all.
#include "fatigue/fatigue_rainflow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using zq_fatigue::BinnedCycle;
using zq_fatigue::CyclePair;
using zq_fatigue::RainflowCounter;

// ---- Literal reference, written from the procedure as stated ------------

bool literal_is_cycle(double x0, double x1, double x2, double x3) {
    if (x3 > x0) return x0 <= x1 && x1 <= x3 && x0 <= x2 && x2 <= x3;
    if (x0 > x3) return x3 <= x1 && x1 <= x0 && x3 <= x2 && x2 <= x0;
    return x0 == x1 && x1 == x2 && x2 == x3;
}

// The mean as stated; the range with the same tolerance in bin units, where
// "within 0.001 below a whole number counts as whole" keeps a whole range.
double literal_index(double x, bool whole_moves_up) {
    const double frac = x - std::trunc(x);
    if (whole_moves_up) {
        if (frac == 0 || frac >= 0.999) x += 1;
    } else if (frac >= 0.999) {
        x = std::trunc(x) + 1;
    }
    return x == std::trunc(x) ? x : std::trunc(x) + 1;
}

struct Literal {
    std::vector<double> residue;
    std::vector<CyclePair> full, all;
    std::vector<BinnedCycle> binned;
};

Literal literal_count(const std::vector<double>& history) {
    Literal out;
    if (history.empty()) return out;
    double hi = history[0], lo = history[0];
    for (double v : history) {
        hi = std::max(hi, v);
        lo = std::min(lo, v);
    }
    std::vector<double> s = history;
    std::size_t i = 0;
    while (s.size() >= 4 && i <= s.size() - 4) {
        if (literal_is_cycle(s[i], s[i + 1], s[i + 2], s[i + 3])) {
            out.full.push_back({s[i + 1], s[i + 2]});
            s.erase(s.begin() + static_cast<long>(i) + 1, s.begin() + static_cast<long>(i) + 3);
            i = 0;
        } else {
            ++i;
        }
    }
    out.residue = s;
    out.all = out.full;
    std::vector<double> w = s;
    double running_max = 0;
    while (w.size() >= 2) {
        std::size_t chosen = 0;
        for (std::size_t k = 0; k + 1 < w.size(); ++k) {
            if (std::fabs(w[k] - w[k + 1]) > running_max) {
                running_max = std::fabs(w[k] - w[k + 1]);
                chosen = k;
            }
        }
        out.all.push_back({w[chosen], w[chosen + 1]});
        w.erase(w.begin() + static_cast<long>(chosen), w.begin() + static_cast<long>(chosen) + 2);
    }
    const double span = hi - lo, bw = span / 128, bwr = span * 1.001 / 128;
    for (const CyclePair& c : out.all) {
        if (span == 0) {
            out.binned.push_back({lo, 0.0});
            continue;
        }
        const double mi = literal_index(((c.first + c.second) * 0.5 - lo) / bw, true);
        const double rj = literal_index(std::fabs(c.first - c.second) / bwr, false);
        out.binned.push_back({(mi - 0.5) * bw + lo, rj > 0 ? (rj - 0.5) * bwr : 0.0});
    }
    return out;
}

std::vector<std::pair<double, double>> pairs(const std::vector<CyclePair>& v) {
    std::vector<std::pair<double, double>> out;
    for (const CyclePair& c : v) out.emplace_back(c.first, c.second);
    return out;
}

// What the counting gives: the binned cycles and the residue from the counter,
// and the cycles themselves as the steps hand them on.
struct Counted {
    std::vector<CyclePair> full, all;
    std::vector<double> sequence;
    std::vector<BinnedCycle> binned;
};

Counted count_with(RainflowCounter& counter, const std::vector<double>& h) {
    Counted out;
    zq_fatigue::count_rainflow(counter, h);
    out.sequence = counter.sequence;
    out.binned = counter.binned;
    RainflowCounter steps;
    zq_fatigue::extract_full_cycles(steps, h, [&](double a, double b) {
        out.full.push_back({a, b});
        out.all.push_back({a, b});
    });
    zq_fatigue::pair_residue(steps, [&](double a, double b) { out.all.push_back({a, b}); });
    EXPECT_EQ(steps.sequence, out.sequence);
    return out;
}

Counted count(const std::vector<double>& h) {
    RainflowCounter c;
    return count_with(c, h);
}

// ---- Hand-worked histories ------------------------------------------------

TEST(FatigueRainflow, CyclesOfShortHistoriesByHand) {
    using P = std::vector<std::pair<double, double>>;
    struct Case {
        const char* name;
        std::vector<double> history;
        P full;
        std::vector<double> residue;
        P all;
    } cases[] = {
        // Inner points of a monotonic run form a cycle; residue 1, 4.
        {"ramp 1..4", {1, 2, 3, 4}, {{2, 3}}, {1, 4}, {{2, 3}, {1, 4}}},
        {"ramp 1..6", {1, 2, 3, 4, 5, 6}, {{2, 3}, {4, 5}}, {1, 6}, {{2, 3}, {4, 5}, {1, 6}}},
        // -5 is outside 0..10: no full cycle; (-5, 10) first, then (0, 5),
        // whose 5 does not exceed the kept maximum 15, as the first pair.
        {"0 5 -5 10", {0, 5, -5, 10}, {}, {0, 5, -5, 10}, {{-5, 10}, {0, 5}}},
        {"two values", {3, 7}, {}, {3, 7}, {{3, 7}}},
        {"three values, larger last", {0, 4, 1}, {}, {0, 4, 1}, {{0, 4}}},
        {"three values, ties take the first", {0, 4, 8}, {}, {0, 4, 8}, {{0, 4}}},
        {"three values, larger second", {5, 4, 0}, {}, {5, 4, 0}, {{4, 0}}},
        // A plateau: four equal values are a cycle.
        {"flat", {3, 3, 3, 3}, {{3, 3}}, {3, 3}, {{3, 3}, {3, 3}}},
        {"plateau inside a rise", {1, 2, 2, 3}, {{2, 2}}, {1, 3}, {{2, 2}, {1, 3}}},
        // Equal ends but not all equal: no cycle; (0,2), then (2,0) as first.
        {"plateau between equal ends", {0, 2, 2, 0}, {}, {0, 2, 2, 0}, {{0, 2}, {2, 0}}},
        // After the largest pair (-1, 2) the joined pair (-3, 1) exceeds the
        // kept maximum 3 and is taken next; -2 is dropped.
        {"joined pair taken", {-2, -3, -1, 2, 1}, {}, {-2, -3, -1, 2, 1}, {{-1, 2}, {-3, 1}}},
        // Largest (-1, 9) = 10, then the joined pairs (-9, 3) = 12 and
        // (-6, 8) = 14 grow outward until the right side runs out; the rest
        // pairs from the start.
        {"residue grows outward", {-5, -3, -6, -9, -1, 9, 3, 8}, {}, {-5, -3, -6, -9, -1, 9, 3, 8},
         {{-1, 9}, {-9, 3}, {-6, 8}, {-5, -3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Counted r = count(c.history);
        EXPECT_EQ(pairs(r.full), c.full);
        EXPECT_EQ(r.sequence, c.residue);
        EXPECT_EQ(pairs(r.all), c.all);
        EXPECT_EQ(r.binned.size(), c.all.size());
    }
}

TEST(FatigueRainflow, EmptyAndSingleValueHaveNoCycles) {
    EXPECT_TRUE(count({}).binned.empty());
    EXPECT_TRUE(count({4.5}).binned.empty());
}

// ---- Binning --------------------------------------------------------------

TEST(FatigueRainflow, BinsOnTheGrid) {
    // smallest 0, largest 128: mean bins of width 1, range bins of 1.001.
    struct Case {
        const char* name;
        CyclePair cycle;
        double mean, range;
    } cases[] = {
        {"mean at the smallest value: bin 1", {0, 0}, 0.5, 0.0},
        {"mean at the largest value: bin 129", {128, 128}, 128.5, 0.0},
        {"whole mean moves up one bin", {10, 20}, 15.5, 9.5 * 1.001},
        {"mean 0.001 below whole counts as whole", {5.9995, 5.9995}, 6.5, 0.0},
        {"mean 0.002 below whole stays", {5.998, 5.998}, 5.5, 0.0},
        // The tolerance of the range is taken in bin units: 9.9995 bins counts
        // as 10 bins (bin 10, like a whole 10); 9.9995 in the history's units is
        // only 9.99 bins.
        {"range 0.0005 bins below whole", {0, 9.9995 * 1.001}, 5.5, 9.5 * 1.001},
        {"range 10.5 bins", {0, 10.5 * 1.001}, 5.5, 10.5 * 1.001},
        {"range 9.9995 in history units", {0, 9.9995}, 5.5, 9.5 * 1.001},
        {"whole range bin is not moved up", {0, 10 * 1.001}, 5.5, 9.5 * 1.001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RainflowCounter r;
        zq_fatigue::bin_cycles(r, {c.cycle}, 128, 0);
        ASSERT_EQ(r.binned.size(), 1u);
        EXPECT_NEAR(r.binned[0].mean, c.mean, 1e-12);
        EXPECT_NEAR(r.binned[0].range, c.range, 1e-12);
    }
}

TEST(FatigueRainflow, AllEqualValuesBinAtTheLowerBoundWithRangeZero) {
    const Counted r = count({5, 5, 5, 5, 5});
    // (5,5) full, residue 5,5,5 gives one pair and drops one value.
    ASSERT_EQ(r.binned.size(), 2u);
    for (const BinnedCycle& b : r.binned) {
        EXPECT_EQ(b.mean, 5.0);
        EXPECT_EQ(b.range, 0.0);
    }
}

// ---- Equivalence with the literal procedure -------------------------------

// counter is reused from history to history, as the job reuses it from
// element to element.
void expect_same(RainflowCounter& counter, const std::vector<double>& h) {
    const Literal want = literal_count(h);
    const Counted got = count_with(counter, h);
    ASSERT_EQ(pairs(got.full), pairs(want.full));
    ASSERT_EQ(got.sequence, want.residue);
    ASSERT_EQ(pairs(got.all), pairs(want.all));
    ASSERT_EQ(got.binned.size(), want.binned.size());
    for (std::size_t k = 0; k < want.binned.size(); ++k) {
        ASSERT_EQ(got.binned[k].mean, want.binned[k].mean) << k;
        ASSERT_EQ(got.binned[k].range, want.binned[k].range) << k;
    }
}

TEST(FatigueRainflow, SameCyclesAsTheLiteralProcedureOnRandomHistories) {
    std::mt19937_64 rng(20240611);
    RainflowCounter counter;
    for (int trial = 0; trial < 6000; ++trial) {
        const int n = static_cast<int>(trial % 100 == 0 ? rng() % 600 : rng() % 80);
        // Few distinct values make ties (x1 = x0, x0 = x3, equal differences)
        // common; some trials draw from a continuum, some walk, some diverge.
        const int kind = trial % 4;
        std::uniform_int_distribution<int> small(0, 1 + trial % 6);
        std::uniform_real_distribution<double> wide(-100, 100);
        std::vector<double> h(static_cast<std::size_t>(n));
        double walk = 0;
        for (int k = 0; k < n; ++k) {
            switch (kind) {
            case 0: h[k] = small(rng); break;
            case 1: h[k] = wide(rng); break;
            case 2: walk += small(rng) - 0.5 * (1 + trial % 6); h[k] = walk; break;
            default: h[k] = (k % 2 ? 1 : -1) * (k + small(rng)) * 0.5; break;
            }
        }
        SCOPED_TRACE(trial);
        expect_same(counter, h);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
