// Rainflow counting of one history: extraction, residue pairing and the
// binning of each cycle as it is found.
#include "fatigue/fatigue_rainflow.h"

namespace zq_fatigue {

CycleBins::CycleBins(double largest, double smallest, BinnedCycle* out)
    : m_smallest(smallest), m_w((largest - smallest) / 128),
      m_wr((largest - smallest) * 1.001 / 128), m_spread(m_w > 0.0 && m_wr > 0.0),
      m_next(out) {}

void bin_cycles(RainflowCounter& counter, const std::vector<CyclePair>& cycles, double largest,
                double smallest) {
    const std::size_t first = counter.binned.size();
    counter.binned.resize(first + cycles.size());
    CycleBins bins(largest, smallest, counter.binned.data() + first);
    for (const CyclePair& c : cycles) bins(c.first, c.second);
}

void count_rainflow(RainflowCounter& counter, const std::vector<double>& history) {
    if (history.empty()) {  // no values, no cycles
        counter.sequence.clear();
        counter.binned.clear();
        return;
    }
    // The largest and smallest value, four running ones of each: a NaN
    // first value stays the result, later NaNs are passed over, as in one
    // pass in order (of a largest or smallest zero, the sign may differ, which
    // changes no bin).
    const double* const h = history.data();
    const std::size_t n = history.size();
    double hi[4] = {h[0], h[0], h[0], h[0]}, lo[4] = {h[0], h[0], h[0], h[0]};
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        for (int q = 0; q < 4; ++q) {
            hi[q] = h[k + q] > hi[q] ? h[k + q] : hi[q];
            lo[q] = h[k + q] < lo[q] ? h[k + q] : lo[q];
        }
    }
    for (; k < n; ++k) {
        hi[0] = h[k] > hi[0] ? h[k] : hi[0];
        lo[0] = h[k] < lo[0] ? h[k] : lo[0];
    }
    double largest = hi[0], smallest = lo[0];
    for (int q = 1; q < 4; ++q) {
        largest = hi[q] > largest ? hi[q] : largest;
        smallest = lo[q] < smallest ? lo[q] : smallest;
    }
    // Each full cycle takes two values of the history away, and so does each
    // residue pair: there are at most n / 2 cycles.
    std::vector<BinnedCycle>& binned = counter.binned;
    binned.resize(n / 2);
    CycleBins bins(largest, smallest, binned.data());
    bins = extract_full_cycles(counter, history, bins);
    bins = pair_residue(counter, bins);
    binned.resize(static_cast<std::size_t>(bins.end() - binned.data()));
}

}  // namespace zq_fatigue
