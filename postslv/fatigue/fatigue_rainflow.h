// Rainflow counting of one element's history (stresses, or strains for the
// strain-life method): full cycles by a four-point criterion on the values
// themselves, pairing of the residue, and quantisation of every cycle's mean
// and range onto 128 bins spanning the history.
#pragma once

#include <vector>

namespace zq_fatigue {

// Two values of a cycle in the order taken from the sequence.
struct CyclePair {
    double first, second;
};

// Centre of the cycle's mean bin and of its range bin (0 for range bin 0).
struct BinnedCycle {
    double mean, range;
};

struct RainflowCounter {
    std::vector<double> sequence;      // working sequence; the residue after extraction
    std::vector<CyclePair> full;       // full cycles in the order found
    std::vector<CyclePair> all;        // full cycles, then the residue pairs
    std::vector<BinnedCycle> binned;   // one per entry of all, same order
};

// Counts the history into counter (which must be empty): extraction, residue
// pairing and binning between the history's smallest and largest value.
void count_rainflow(RainflowCounter& counter, const std::vector<double>& history);

// Four-point extraction: while some window s[i..i+3] of the sequence is a
// cycle, takes the first such window, appends (s[i+1], s[i+2]) to the full
// cycles and removes both values. A window is a cycle when x1 and x2 lie
// within [min(x0,x3), max(x0,x3)], and when x0 = x3 only if all four are equal.
// Runs in O(n): the windows left of a removal are unchanged, so the search
// goes on two points back instead of at the start.
void extract_full_cycles(RainflowCounter& counter, const std::vector<double>& values);

// All cycles = the full cycles, then pairs taken from the residue: each pass
// takes the adjacent pair whose difference first exceeds a running maximum
// kept across passes (the first pair when none does). An odd value is dropped.
// Runs in O(n) (see the function body for why the passes take this shape).
void pair_residue(RainflowCounter& counter);

// Bins of width span/128 for the mean and span*1.001/128 for the range.
void bin_cycles(RainflowCounter& counter, const std::vector<CyclePair>& cycles, double largest,
                double smallest);

}  // namespace zq_fatigue
