// Rainflow counting: four-point cycle extraction, residue pairing and binning
// of the cycles of one history.
#include "fatigue/fatigue_rainflow.h"

#include <cmath>
#include <cstddef>

namespace zq_fatigue {

namespace {

// x1 and x2 within [min(x0,x3), max(x0,x3)]; for x0 = x3 that interval is one
// point, so all four are equal. Written without branches (random histories
// defeat branch prediction); any NaN makes it false, as the three-way form.
inline bool is_cycle(double x0, double x1, double x2, double x3) {
    const bool rising = x0 < x3;
    const double lo = rising ? x0 : x3, hi = rising ? x3 : x0;
    return (lo <= x1) & (x1 <= hi) & (lo <= x2) & (x2 <= hi);
}

// Bin index from a position in bin units. A position within 0.001 below the
// next whole number counts as that whole number. A whole position moves up one
// bin when move_whole_up is set (the mean); a range keeps it, so range 0 stays
// in bin 0. Any other position takes the bin above it.
inline double bin_index(double units, bool move_whole_up) {
    const double whole = std::trunc(units);
    const double frac = units - whole;
    if (frac == 0.0 || frac >= 0.999) {
        const double at = frac == 0.0 ? units : whole + 1.0;
        return move_whole_up ? at + 1.0 : at;
    }
    return whole + 1.0;
}

}  // namespace

void extract_full_cycles(RainflowCounter& counter, const std::vector<double>& values) {
    std::vector<double>& s = counter.sequence;
    s = values;
    const std::size_t n = s.size();
    if (n < 4) return;
    counter.full.reserve(counter.full.size() + n / 2);
    // s[0..top) is the sequence left of the unread values s[next..n); no window
    // lying wholly inside s[0..top) is a cycle.
    std::size_t top = 0;
    for (std::size_t next = 0; next < n; ++next) {
        s[top++] = s[next];
        while (top >= 4 && is_cycle(s[top - 4], s[top - 3], s[top - 2], s[top - 1])) {
            counter.full.push_back({s[top - 3], s[top - 2]});
            s[top - 3] = s[top - 1];
            top -= 2;
        }
    }
    s.resize(top);
}

void pair_residue(RainflowCounter& counter) {
    const std::vector<double>& w = counter.sequence;
    const std::size_t n = w.size();
    counter.all.reserve(counter.full.size() + n / 2);
    counter.all = counter.full;
    if (n < 2) return;
    // The first pass compares every adjacent pair with the running maximum,
    // which then bounds every pair present. A pass creates at most one pair,
    // joining the neighbours of the two values it removes, and only that pair
    // can exceed the maximum in the next pass. So the passes take the largest
    // pair, then grow the removed stretch [lo, hi] by one value on each side
    // while the joined pair raises the maximum; once it does not (or a side
    // runs out) no pass can create a pair, and the rest is paired in order
    // from the start.
    double running_max = 0.0;
    std::size_t lo = 0;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double d = std::fabs(w[k] - w[k + 1]);
        if (d > running_max) {
            running_max = d;
            lo = k;
        }
    }
    std::size_t hi = lo + 1;
    counter.all.push_back({w[lo], w[hi]});
    while (lo > 0 && hi + 1 < n) {
        const double d = std::fabs(w[lo - 1] - w[hi + 1]);
        if (!(d > running_max)) break;
        running_max = d;
        --lo;
        ++hi;
        counter.all.push_back({w[lo], w[hi]});
    }
    // What is left: w[0, lo) followed by w(hi, n), paired from the start.
    bool have_first = false;
    double first = 0.0;
    auto take = [&](double v) {
        if (have_first) counter.all.push_back({first, v});
        else first = v;
        have_first = !have_first;
    };
    for (std::size_t k = 0; k < lo; ++k) take(w[k]);
    for (std::size_t k = hi + 1; k < n; ++k) take(w[k]);
}

void bin_cycles(RainflowCounter& counter, const std::vector<CyclePair>& cycles, double largest,
                double smallest) {
    const double span = largest - smallest;
    const double w = span / 128;
    const double wr = span * 1.001 / 128;
    counter.binned.reserve(counter.binned.size() + cycles.size());
    if (!(w > 0.0) || !(wr > 0.0)) {
        // All values equal (or a span too small to divide): one bin at the
        // lower bound, every range 0.
        for (std::size_t k = 0; k < cycles.size(); ++k) counter.binned.push_back({smallest, 0.0});
        return;
    }
    for (const CyclePair& c : cycles) {
        const double i = bin_index(((c.first + c.second) * 0.5 - smallest) / w, true);
        const double j = bin_index(std::fabs(c.first - c.second) / wr, false);
        const double mean = (i - 0.5) * w + smallest;
        const double range = j > 0 ? (j - 0.5) * wr : 0.0;
        counter.binned.push_back({mean, range});
    }
}

void count_rainflow(RainflowCounter& counter, const std::vector<double>& history) {
    if (history.empty()) return;  // no values, no cycles
    double largest = history[0], smallest = history[0];
    for (double v : history) {
        if (v > largest) largest = v;
        if (v < smallest) smallest = v;
    }
    extract_full_cycles(counter, history);
    pair_residue(counter);
    bin_cycles(counter, counter.all, largest, smallest);
}

}  // namespace zq_fatigue
