// Fatigue job throughput and rainflow scaling, compared within one run:
//  - element-steps per second of a stress-life and a strain-life job on
//    10,000 elements x 1,000 steps;
//  - the stress-life job against a plain parse of the same stress data file
//    (the file read into memory, every number converted with from_chars);
//  - rainflow counting time(2n)/time(n) for single histories of 1e5 and 1e6
//    points, random and diverging (every point stays in the residue).
// The job files are generated in a temporary folder and removed afterwards.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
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

void write_stress_data(const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, 15.0);
    std::fprintf(f, "0\n");
    for (int e = 0; e < kElements; ++e) {
        std::fprintf(f, "0 %d 0 %d 0\n", e + 1, kSteps);
        const double amp1 = 100 + 250 * u(rng), amp2 = 40 + 80 * u(rng), mean = 60 * u(rng);
        for (int k = 0; k < kSteps; ++k) {
            const double v = mean + amp1 * std::sin(0.031 * k) + amp2 * std::sin(0.47 * k + e) +
                             noise(rng);
            std::fprintf(f, "%.6e%c", v, (k % 10 == 9) ? '\n' : ' ');
        }
    }
    std::fclose(f);
}

void BM_Job(benchmark::State& state, const std::string& base) {
    std::wstring wide(base.begin(), base.end());  // ASCII temporary path
    for (auto _ : state) benchmark::DoNotOptimize(runFatigueAnalysis(wide.data()));
    state.SetItemsProcessed(state.iterations() * int64_t(kElements) * kSteps);
}

inline const char* skip_blanks(const char* p, const char* end) {
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    return p;
}

// Reads the stress data file and converts every number, nothing more.
void BM_PlainParse(benchmark::State& state, const std::string& file) {
    for (auto _ : state) {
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
    state.SetItemsProcessed(state.iterations() * int64_t(kElements) * kSteps);
}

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

void BM_Rainflow(benchmark::State& state, bool diverging) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> h = diverging ? diverging_history(n) : random_history(n);
    for (auto _ : state) {
        zq_fatigue::RainflowCounter counter;
        zq_fatigue::count_rainflow(counter, h);
        benchmark::DoNotOptimize(counter.binned.data());
    }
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

    benchmark::RegisterBenchmark("PlainParse", BM_PlainParse, sl.string() + ".zqsdf")
        ->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("StressLifeJob", BM_Job, sl.string())
        ->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("StrainLifeJob", BM_Job, en.string())
        ->Unit(benchmark::kMillisecond)->Iterations(1);
    for (bool diverging : {false, true})
        benchmark::RegisterBenchmark(diverging ? "RainflowDiverging" : "RainflowRandom",
                                     BM_Rainflow, diverging)
            ->Arg(100000)->Arg(200000)->Arg(1000000)->Arg(2000000)
            ->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    std::filesystem::remove_all(g_dir);

    auto& t = collector.seconds;
    auto get = [&](const std::string& k) { return t.count(k) ? t[k] : 0.0; };
    const double steps = double(kElements) * kSteps;
    std::printf("\n== Fatigue job, %d elements x %d steps ==\n", kElements, kSteps);
    std::printf("plain parse of the stress data file %8.1f ms\n", 1e3 * get("PlainParse/"));
    std::printf("stress-life job %8.1f ms  %.3g element-steps/s  %.2fx the plain parse (goal < 2)\n",
                1e3 * get("StressLifeJob/"), steps / get("StressLifeJob/"),
                get("StressLifeJob/") / get("PlainParse/"));
    std::printf("strain-life job %8.1f ms  %.3g element-steps/s  %.2fx the plain parse\n",
                1e3 * get("StrainLifeJob/"), steps / get("StrainLifeJob/"),
                get("StrainLifeJob/") / get("PlainParse/"));
    std::printf("== Rainflow scaling time(2n)/time(n) (goal < 2.5) ==\n");
    for (const char* kind : {"RainflowRandom", "RainflowDiverging"}) {
        const std::string k(kind);
        std::printf("%-18s n=1e5: %.2f  n=1e6: %.2f\n", kind,
                    get(k + "/200000") / get(k + "/100000"),
                    get(k + "/2000000") / get(k + "/1000000"));
    }
    return 0;
}
