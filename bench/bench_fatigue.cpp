// Fatigue job throughput and rainflow counting, compared within one run:
//  - element-steps per second of a stress-life and a strain-life job on
//    10,000 elements x 1,000 steps, each against a plain parse of the same
//    stress data file (the file read into memory, every number converted
//    with from_chars); goals: the stress-life job below 2x the parse, the
//    strain-life job within 12x;
//  - rainflow counting in points per second against a classic four-point
//    stack counter written here, on the same histories: the job's element
//    histories, random values and a diverging history (every point stays in
//    the residue); goal: at least as fast;
//  - rainflow time(2n)/time(n) for single histories of 1e5 and 1e6 points.
// The job files are generated in a temporary folder and removed afterwards.
// Ratios of two timings come from alternating rounds, fastest round of each:
// a shared machine changes speed over seconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fatigue/fatigue_rainflow.h"
#include "zqpostslv/fatigue.h"

namespace {

constexpr int kElements = 10000;
constexpr int kSteps = 1000;

std::filesystem::path g_dir;

// A steel: stress-life curve from SRI1, strain-life values for the EN job.
const char* kMaterial =
    "0 350 620 205000 0.3 0 1800 -0.09 1e7 -0.05 930 -0.095 -0.47 0.26 0.15 1200 2e7 1 1\n";

void write_input(const std::filesystem::path& base, int method) {
    std::ofstream f(base.string() + ".zqfif");
    f << "benchmark body\n";
    f << "HEADER 1 " << kElements << " 1 1.0\n";
    f << "GROUPS 1 " << kElements << " 0\n";
    if (method == 0) f << "OPTIONS 0 0 1.0 1\n";        // stress-life, Goodman
    else f << "OPTIONS 0 1 1.0 1 0\n";                   // strain-life, Morrow, Neuber
    f << "MATERIALS " << kMaterial;
}

// The stress histories of the job's elements, one after the other: two sines
// and noise.
struct JobHistories {
    std::mt19937_64 rng{12345};
    std::uniform_real_distribution<double> u{0.0, 1.0};
    std::normal_distribution<double> noise{0.0, 15.0};

    void next(int e, std::vector<double>& out) {
        const double amp1 = 100 + 250 * u(rng), amp2 = 40 + 80 * u(rng), mean = 60 * u(rng);
        out.resize(kSteps);
        for (int k = 0; k < kSteps; ++k)
            out[k] = mean + amp1 * std::sin(0.031 * k) + amp2 * std::sin(0.47 * k + e) +
                     noise(rng);
    }
};

void write_stress_data(const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "w");
    JobHistories job;
    std::vector<double> h;
    std::fprintf(f, "0\n");
    for (int e = 0; e < kElements; ++e) {
        std::fprintf(f, "0 %d 0 %d 0\n", e + 1, kSteps);
        job.next(e, h);
        for (int k = 0; k < kSteps; ++k)
            std::fprintf(f, "%.6e%c", h[k], (k % 10 == 9) ? '\n' : ' ');
    }
    std::fclose(f);
}

// Runs one job; the base path is ASCII.
void run_job(const std::string& base) {
    std::wstring wide(base.begin(), base.end());
    benchmark::DoNotOptimize(runFatigueAnalysis(wide.data()));
}

inline const char* skip_blanks(const char* p, const char* end) {
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    return p;
}

// Reads the stress data file and converts every number, nothing more.
void plain_parse(const std::string& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::string text(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    const char* p = text.data();
    const char* end = p + text.size();
    double sum = 0;
    int head = 0;
    p = std::from_chars(skip_blanks(p, end), end, head).ptr;
    for (int e = 0; e < kElements; ++e) {
        int line[5];
        for (int& v : line) p = std::from_chars(skip_blanks(p, end), end, v).ptr;
        for (int k = 0; k < line[3]; ++k) {
            double v;
            p = std::from_chars(skip_blanks(p, end), end, v).ptr;
            sum += v;
        }
    }
    benchmark::DoNotOptimize(sum);
}

// Seconds of the plain parse, the stress-life job and the strain-life job,
// run one after the other in each of `rounds` rounds; the fastest round of
// each counts.
std::vector<double> time_jobs(const std::vector<std::function<void()>>& runs, int rounds) {
    std::vector<double> best(runs.size(), 1e300);
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const auto t0 = std::chrono::steady_clock::now();
            runs[k]();
            best[k] = std::min(
                best[k], std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    return best;
}

// ---- Rainflow -----------------------------------------------------------------

// A classic four-point counter: the history reduced to its turning points on
// the way in, a stack of them, and the cycle (s[-3], s[-2]) taken while its
// range lies within both neighbouring ranges; the residue counted between
// successive points. Each cycle is binned on the grid of the job's counter,
// into arrays reused from history to history (binned[0 .. cycles)).
struct ClassicCounter {
    std::vector<double> stack;
    std::vector<zq_fatigue::BinnedCycle> binned;
    std::size_t cycles = 0;

    void count(const std::vector<double>& h) {
        cycles = 0;
        if (h.empty()) return;
        const auto [lo, hi] = std::minmax_element(h.begin(), h.end());
        if (binned.size() < h.size()) binned.resize(h.size());
        if (stack.size() < h.size()) stack.resize(h.size());
        zq_fatigue::CycleBins bins(*hi, *lo, binned.data());
        double* const s = stack.data();
        std::size_t t = 0;  // stack size
        for (double x : h) {
            if (t >= 1 && x == s[t - 1]) continue;
            if (t >= 2 && (s[t - 1] - s[t - 2]) * (x - s[t - 1]) > 0) {
                s[t - 1] = x;  // the run goes on: not a turning point
            } else {
                s[t++] = x;
            }
            while (t >= 4) {
                const double inner = std::fabs(s[t - 2] - s[t - 3]);
                if (!(inner <= std::fabs(s[t - 1] - s[t - 2]) &&
                      inner <= std::fabs(s[t - 3] - s[t - 4])))
                    break;
                bins(s[t - 3], s[t - 2]);
                s[t - 3] = s[t - 1];
                t -= 2;
            }
        }
        for (std::size_t k = 0; k + 1 < t; ++k) bins(s[k], s[k + 1]);
        cycles = static_cast<std::size_t>(bins.end() - binned.data());
    }
};

std::vector<double> random_history(std::size_t n) {
    std::mt19937_64 rng(n);
    std::uniform_real_distribution<double> u(-300.0, 300.0);
    std::vector<double> h(n);
    for (double& v : h) v = u(rng);
    return h;
}

std::vector<double> diverging_history(std::size_t n) {
    std::vector<double> h(n);
    for (std::size_t k = 0; k < n; ++k) h[k] = (k % 2 ? 1.0 : -1.0) * double(k);
    return h;
}

// The first 1,000 element histories of the job.
std::vector<std::vector<double>> job_histories() {
    std::vector<std::vector<double>> v(1000);
    JobHistories job;
    for (int e = 0; e < 1000; ++e) job.next(e, v[e]);
    return v;
}

// The histories of one comparison and their number of points.
struct HistorySet {
    const char* name;
    std::vector<std::vector<double>> histories;
    double points() const {
        double n = 0;
        for (const auto& h : histories) n += double(h.size());
        return n;
    }
};

std::vector<HistorySet> history_sets() {
    std::vector<HistorySet> sets;
    sets.push_back({"job elements (1,000 x 1,000)", job_histories()});
    sets.push_back({"random, 100 x 10,000", {}});
    for (int k = 0; k < 100; ++k) sets.back().histories.push_back(random_history(10000 + k));
    sets.push_back({"diverging, 100 x 10,000", {}});
    for (int k = 0; k < 100; ++k) sets.back().histories.push_back(diverging_history(10000));
    return sets;
}

void BM_Rainflow(benchmark::State& state, bool diverging) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> h = diverging ? diverging_history(n) : random_history(n);
    zq_fatigue::RainflowCounter counter;  // reused, as the job reuses it
    for (auto _ : state) {
        zq_fatigue::count_rainflow(counter, h);
        benchmark::DoNotOptimize(counter.binned.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}

// Seconds per pass over a set for the job's counter (first) and the classic
// counter (second). The set is timed in ten chunks, each chunk in alternating
// rounds of the two counters, and the fastest round of each chunk counts: a
// shared machine changes speed over seconds.
std::pair<double, double> compare_counters(const HistorySet& set) {
    using Clock = std::chrono::steady_clock;
    zq_fatigue::RainflowCounter ours;
    ClassicCounter classic;
    constexpr int kChunks = 10, kRounds = 20;
    const std::size_t per_chunk = (set.histories.size() + kChunks - 1) / kChunks;
    double total[2] = {0, 0};
    std::size_t cycles[2] = {0, 0};
    for (int chunk = 0; chunk < kChunks; ++chunk) {
        const std::size_t first = chunk * per_chunk;
        const std::size_t last = std::min(set.histories.size(), first + per_chunk);
        double best[2] = {1e300, 1e300};
        for (int round = 0; round < kRounds; ++round) {
            for (int which = 0; which < 2; ++which) {
                const auto t0 = Clock::now();
                std::size_t c = 0;
                for (std::size_t e = first; e < last; ++e) {
                    if (which == 0) {
                        zq_fatigue::count_rainflow(ours, set.histories[e]);
                        c += ours.binned.size();
                    } else {
                        classic.count(set.histories[e]);
                        c += classic.cycles;
                    }
                }
                benchmark::DoNotOptimize(c);
                if (round == 0) cycles[which] += c;
                best[which] = std::min(best[which],
                                       std::chrono::duration<double>(Clock::now() - t0).count());
            }
        }
        total[0] += best[0];
        total[1] += best[1];
    }
    std::printf("  %-30s %6.1f M points/s, classic %6.1f M points/s: %.2fx (goal at least 1: %s); "
                "cycles %zu / %zu\n",
                set.name, set.points() / total[0] / 1e6, set.points() / total[1] / 1e6,
                total[1] / total[0], total[1] / total[0] >= 1.0 ? "met" : "NOT met", cycles[0],
                cycles[1]);
    return {total[0], total[1]};
}

// Keeps the median real time of each benchmark for the comparison.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            seconds[r.run_name.function_name + "/" + r.run_name.args] =
                r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/zq_bench_fatigue_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    g_dir = pattern;
    const std::filesystem::path sl = g_dir / "sl", en = g_dir / "en";
    std::printf("Writing %d elements x %d steps to %s ...\n", kElements, kSteps, pattern);
    write_stress_data(sl.string() + ".zqsdf");
    std::filesystem::copy_file(sl.string() + ".zqsdf", en.string() + ".zqsdf");
    write_input(sl, 0);
    write_input(en, 1);

    for (bool diverging : {false, true})
        benchmark::RegisterBenchmark(diverging ? "RainflowDiverging" : "RainflowRandom",
                                     BM_Rainflow, diverging)
            ->Arg(100000)->Arg(200000)->Arg(1000000)->Arg(2000000)
            ->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    std::printf("\nTiming the plain parse, the stress-life job and the strain-life job ...\n");
    const std::vector<double> jobs = time_jobs(
        {[&] { plain_parse(sl.string() + ".zqsdf"); }, [&] { run_job(sl.string()); },
         [&] { run_job(en.string()); }},
        4);
    std::filesystem::remove_all(g_dir);

    auto& t = collector.seconds;
    auto get = [&](const std::string& k) { return t.count(k) ? t[k] : 0.0; };
    const double steps = double(kElements) * kSteps;
    const double parse = jobs[0], sl_job = jobs[1], en_job = jobs[2];
    std::printf("\n== Fatigue job, %d elements x %d steps (fastest of 4 rounds) ==\n", kElements,
                kSteps);
    std::printf("plain parse of the stress data file %8.1f ms\n", 1e3 * parse);
    std::printf("stress-life job %8.1f ms  %.3g element-steps/s  %.2fx the plain parse "
                "(goal < 2: %s)\n",
                1e3 * sl_job, steps / sl_job, sl_job / parse, sl_job / parse < 2 ? "met" : "NOT met");
    std::printf("strain-life job %8.1f ms  %.3g element-steps/s  %.2fx the plain parse "
                "(goal <= 12: %s)\n",
                1e3 * en_job, steps / en_job, en_job / parse, en_job / parse <= 12 ? "met" : "NOT met");
    std::printf("== Rainflow counting against a classic four-point stack counter ==\n");
    for (const HistorySet& set : history_sets()) compare_counters(set);
    std::printf("== Rainflow scaling time(2n)/time(n) (goal < 2.5) ==\n");
    for (const char* kind : {"RainflowRandom", "RainflowDiverging"}) {
        const std::string k(kind);
        std::printf("%-18s n=1e5: %.2f  n=1e6: %.2f\n", kind,
                    get(k + "/200000") / get(k + "/100000"),
                    get(k + "/2000000") / get(k + "/1000000"));
    }
    return 0;
}
