// Rainflow counting of one element's history (stresses, or strains for the
// strain-life method): full cycles by a four-point criterion on the values
// themselves, pairing of the residue, and quantisation of every cycle's mean
// and range onto 128 bins spanning the history.
//
// The steps hand each cycle, in the order of all cycles (full cycles as they
// are found, then the residue pairs), to a callback, which they take by value
// and return: the counting bins each cycle at once, so no list of cycles is
// kept.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zq_fatigue {

// Two values of a cycle in the order taken from the sequence.
struct CyclePair {
    double first, second;
};

// Centre of the cycle's mean bin and of its range bin (0 for range bin 0).
struct BinnedCycle {
    double mean, range;
};

// One counter serves element after element: each count refills it, and its
// arrays keep their capacity.
struct RainflowCounter {
    std::vector<double> sequence;     // working sequence; the residue after extraction
    std::vector<BinnedCycle> binned;  // one per cycle, full cycles first
};

// Counts the history into counter (replacing what it held): extraction,
// residue pairing and binning between the history's smallest and largest
// value.
void count_rainflow(RainflowCounter& counter, const std::vector<double>& history);

namespace detail {

typedef double Pair __attribute__((vector_size(16)));
typedef std::int32_t PairInt __attribute__((vector_size(8)));

// x1 and x2 within [min(x0,x3), max(x0,x3)]; for x0 = x3 that interval is one
// point, so all four are equal. Any NaN makes it false, as the three-way form.
// Without branches but the caller's: the windows of a history make every
// finer branch unpredictable.
inline bool is_cycle(double x0, double x1, double x2, double x3) {
#if defined(__SSE2__)
    // minsd and maxsd are x0 < x3 ? x0 : x3 and x3 > x0 ? x3 : x0.
    const __m128d lo = _mm_min_sd(_mm_set_sd(x0), _mm_set_sd(x3));
    const __m128d hi = _mm_max_sd(_mm_set_sd(x3), _mm_set_sd(x0));
    const __m128d inner = _mm_set_pd(x2, x1);
    const __m128d within = _mm_and_pd(_mm_cmple_pd(_mm_unpacklo_pd(lo, lo), inner),
                                      _mm_cmple_pd(inner, _mm_unpacklo_pd(hi, hi)));
    return _mm_movemask_pd(within) == 3;
#else
    const double lo = x0 < x3 ? x0 : x3, hi = x3 > x0 ? x3 : x0;
    return (lo <= x1) & (x1 <= hi) & (lo <= x2) & (x2 <= hi);
#endif
}

// Whether both positions of a cycle in bin units are below 2^31 (not NaN)
// and have a fractional part frac, above 0 and below 0.999.
inline bool plain_positions(Pair units, Pair frac) {
#if defined(__SSE2__)
    const __m128d u = (__m128d)units, f = (__m128d)frac;
    const __m128d ok = _mm_and_pd(
        _mm_and_pd(_mm_cmplt_pd(u, _mm_set1_pd(2147483648.0)),
                   _mm_cmpgt_pd(u, _mm_set1_pd(-2147483648.0))),
        _mm_and_pd(_mm_cmpneq_pd(f, _mm_setzero_pd()), _mm_cmplt_pd(f, _mm_set1_pd(0.999))));
    return _mm_movemask_pd(ok) == 3;
#else
    bool ok = true;
    for (int k = 0; k < 2; ++k)
        ok &= units[k] < 2147483648.0 && units[k] > -2147483648.0 && frac[k] != 0.0 &&
              frac[k] < 0.999;
    return ok;
#endif
}

}  // namespace detail

// Four-point extraction: while some window s[i..i+3] of the sequence is a
// cycle, takes the first such window, hands (s[i+1], s[i+2]) to on_cycle and
// removes both values; the sequence (counter.sequence) then holds the residue.
// Runs in O(n): the windows left of a removal are unchanged, so the search
// goes on at the window that ends at the newest value, two values back.
template <class OnCycle>
OnCycle extract_full_cycles(RainflowCounter& counter, const std::vector<double>& values,
                            OnCycle on_cycle) {
    std::vector<double>& s = counter.sequence;
    const std::size_t n = values.size();
    s.resize(n);
    // s[0..t) holds the sequence left of the next value d, no window of which
    // is a cycle; when t >= 3, its last three values are also in a, b, c.
    double* const S = s.data();
    std::size_t t = 0;
    double a = 0, b = 0, c = 0;
    for (std::size_t next = 0; next < n; ++next) {
        const double d = values[next];
        while (t >= 3 && detail::is_cycle(a, b, c, d)) {
            on_cycle(b, c);
            t -= 2;  // b and c go; a is now the last value
            c = a;
            if (t >= 3) {
                b = S[t - 2];
                a = S[t - 3];
            }
        }
        S[t++] = d;
        if (t > 3) {
            a = b;
            b = c;
            c = d;
        } else if (t == 3) {
            a = S[0];
            b = S[1];
            c = d;
        }
    }
    s.resize(t);
    return on_cycle;
}

// All cycles after the full ones: pairs taken from the residue
// (counter.sequence). Each pass takes the adjacent pair whose difference first
// exceeds a running maximum kept across passes (the first pair when none
// does) and hands it to on_cycle. An odd value is dropped. Runs in O(n): see
// the body for why the passes take this shape.
template <class OnCycle>
OnCycle pair_residue(const RainflowCounter& counter, OnCycle on_cycle) {
    const std::vector<double>& w = counter.sequence;
    const std::size_t n = w.size();
    if (n < 2) return on_cycle;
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
    on_cycle(w[lo], w[hi]);
    while (lo > 0 && hi + 1 < n) {
        const double d = std::fabs(w[lo - 1] - w[hi + 1]);
        if (!(d > running_max)) break;
        running_max = d;
        --lo;
        ++hi;
        on_cycle(w[lo], w[hi]);
    }
    // What is left: w[0, lo) followed by w(hi, n), paired from the start.
    bool have_first = false;
    double first = 0.0;
    const auto take = [&](double v) {
        if (have_first) on_cycle(first, v);
        else first = v;
        have_first = !have_first;
    };
    for (std::size_t k = 0; k < lo; ++k) take(w[k]);
    for (std::size_t k = hi + 1; k < n; ++k) take(w[k]);
    return on_cycle;
}

// The bins of one history: width span/128 for the mean and span*1.001/128 for
// the range, span = largest - smallest. Called with a cycle, writes its binned
// cycle to the next place of the array it was given.
class CycleBins {
public:
    CycleBins(double largest, double smallest, BinnedCycle* out);

    void operator()(double a, double b) {
        if (!m_spread) {
            // All values equal (or a span too small to divide): one bin at the
            // lower bound, every range 0.
            *m_next++ = {m_smallest, 0.0};
            return;
        }
        using detail::Pair;
        // The positions of the mean and the range in bin units, together.
        const Pair units = Pair{(a + b) * 0.5 - m_smallest, std::fabs(a - b)} / Pair{m_w, m_wr};
        // Almost always both have a fractional part below 0.999 and above 0,
        // and both take the bin above them. Truncated through 32-bit integers
        // (positions of that size, as every position of the history is, and
        // not NaN); the sign of a zero whole part is lost, which changes no
        // bin.
        const Pair whole = __builtin_convertvector(
            __builtin_convertvector(units, detail::PairInt), Pair);
        const Pair frac = units - whole;
        if (detail::plain_positions(units, frac)) {
            // Mean (i - 0.5) w + smallest, range (j - 0.5) wr (above 0, so
            // adding 0 to it changes nothing).
            const Pair centre = (whole + 0.5) * Pair{m_w, m_wr} + Pair{m_smallest, 0.0};
            std::memcpy(m_next++, &centre, sizeof centre);
            return;
        }
        const double i = bin_index(units[0], true);
        const double j = bin_index(units[1], false);
        *m_next++ = {(i - 0.5) * m_w + m_smallest, j > 0 ? (j - 0.5) * m_wr : 0.0};
    }
    // Past the last binned cycle written.
    BinnedCycle* end() const { return m_next; }

private:
    // Bin index from a position in bin units. A position within 0.001 below
    // the next whole number counts as that whole number. A whole position
    // moves up one bin when move_whole_up is set (the mean); a range keeps
    // it, so range 0 stays in bin 0. Any other position takes the bin above it.
    static double bin_index(double units, bool move_whole_up) {
        const double whole = std::trunc(units);
        const double frac = units - whole;
        if (frac == 0.0 || frac >= 0.999) {
            const double at = frac == 0.0 ? units : whole + 1.0;
            return move_whole_up ? at + 1.0 : at;
        }
        return whole + 1.0;
    }

    double m_smallest, m_w, m_wr;
    bool m_spread;
    BinnedCycle* m_next;
};

// Appends the binned cycles of cycles, in order, to counter.binned.
void bin_cycles(RainflowCounter& counter, const std::vector<CyclePair>& cycles, double largest,
                double smallest);

}  // namespace zq_fatigue
