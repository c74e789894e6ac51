// Unit conversion factors, measured in one run:
//  1. a cached KX::Unit::ConvertFactor lookup against a hand-written lookup of
//     the same factor in a std::map (goal: within 1.5x);
//  2. the first use of an expression (parse, evaluation, both caches) against
//     the use of an expression already parsed, by a fresh conversion object.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "KXUtil/KXUnit.h"

namespace {

const wchar_t* const kExpressions[] = {L"L", L"F", L"M", L"T", L"F/L^2", L"F*L", L"M/L^3", L"L/T^2"};
const wchar_t* const kLookedUp = L"F/L^2";

struct Systems {
    KX::Unit si, small;
    Systems() {
        const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                           ("bench_units_" + std::to_string(::getpid()) + ".xml");
        std::ofstream(path) << R"(<UnitInfo>
  <Type name="L"><Unit name="m" factor="1"/><Unit name="mm" factor="0.001"/></Type>
  <Type name="M"><Unit name="kg" factor="1"/><Unit name="tonne" factor="1000"/></Type>
  <Type name="T"><Unit name="sec" factor="1"/><Unit name="ms" factor="0.001"/></Type>
  <Type name="F"><Unit name="N" factor="1"/><Unit name="kN" factor="1000"/></Type>
</UnitInfo>)";
        const std::string p = path.string();
        if (!KX::Unit::Initialize(std::wstring(p.begin(), p.end()).c_str())) std::fprintf(stderr, "no table\n");
        std::filesystem::remove(path);
        for (auto [t, a, b] : {std::tuple{L"L", L"m", L"mm"}, {L"M", L"kg", L"tonne"}, {L"T", L"sec", L"ms"},
                               {L"F", L"N", L"kN"}}) {
            si.SetUnit(t, a);
            small.SetUnit(t, b);
        }
    }
};

Systems& Units() {
    static Systems s;
    return s;
}

void BM_ConvertFactorCached(benchmark::State& state) {
    KX::Unit::ConvertFactor cf(&Units().si, &Units().small);
    for (const wchar_t* e : kExpressions) cf[e];
    const wchar_t* volatile key = kLookedUp;
    for (auto _ : state) benchmark::DoNotOptimize(cf[key]);
}

void BM_HandWrittenMap(benchmark::State& state) {
    KX::Unit::ConvertFactor cf(&Units().si, &Units().small);
    std::map<std::wstring, double, std::less<>> factors;
    for (const wchar_t* e : kExpressions) factors.emplace(e, cf[e]);
    const wchar_t* volatile key = kLookedUp;
    for (auto _ : state) {
        const auto it = factors.find(std::wstring_view(key));
        benchmark::DoNotOptimize(it == factors.end() ? 0.0 : it->second);
    }
}

void BM_FirstUseOfExpression(benchmark::State& state) {
    // Expressions never seen before: the same quantity, told apart by
    // lower-case text that the parser skips.
    static int run = 0;
    std::vector<std::wstring> fresh;
    fresh.reserve(static_cast<size_t>(state.max_iterations));
    for (benchmark::IterationCount i = 0; i < state.max_iterations; ++i)
        fresh.push_back(L"M/L/T^2 r" + std::to_wstring(run) + L"i" + std::to_wstring(i));
    ++run;
    size_t i = 0;
    for (auto _ : state) {
        KX::Unit::ConvertFactor cf(&Units().si, &Units().small);
        benchmark::DoNotOptimize(cf[fresh[i++].c_str()]);
    }
}

void BM_ParsedExpression(benchmark::State& state) {
    const std::wstring known = L"M/L/T^2 known";
    KX::Unit::ConvertFactor(&Units().si, &Units().small)[known.c_str()];
    for (auto _ : state) {
        KX::Unit::ConvertFactor cf(&Units().si, &Units().small);
        benchmark::DoNotOptimize(cf[known.c_str()]);
    }
}

constexpr benchmark::IterationCount kFreshCount = 200000;

// The two lookups timed in alternating rounds, fastest round of each: a shared
// machine changes speed over seconds, which would favour whichever benchmark
// ran in a fast phase. Returns ns per lookup.
std::pair<double, double> InterleavedLookups() {
    using Clock = std::chrono::steady_clock;
    KX::Unit::ConvertFactor cf(&Units().si, &Units().small);
    std::map<std::wstring, double, std::less<>> factors;
    for (const wchar_t* e : kExpressions) factors.emplace(e, cf[e]);
    const wchar_t* volatile key = kLookedUp;
    constexpr int kRounds = 20, kLookups = 200000;
    double best[2] = {1e300, 1e300};
    for (int round = 0; round < kRounds; ++round) {
        for (int which = 0; which < 2; ++which) {
            const auto t0 = Clock::now();
            for (int i = 0; i < kLookups; ++i) {
                if (which == 0) {
                    benchmark::DoNotOptimize(cf[key]);
                } else {
                    const auto it = factors.find(std::wstring_view(key));
                    benchmark::DoNotOptimize(it == factors.end() ? 0.0 : it->second);
                }
            }
            const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kLookups;
            best[which] = std::min(best[which], ns);
        }
    }
    return {best[0], best[1]};
}

BENCHMARK(BM_ConvertFactorCached);
BENCHMARK(BM_HandWrittenMap);
BENCHMARK(BM_FirstUseOfExpression)->Iterations(kFreshCount);
BENCHMARK(BM_ParsedExpression)->Iterations(kFreshCount);

// Console output plus the time per iteration of every benchmark, by name.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) m_ns[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    double Ns(const std::string& prefix) const {
        for (const auto& [name, ns] : m_ns)
            if (name.rfind(prefix, 0) == 0) return ns;
        return 0.0;
    }

private:
    std::map<std::string, double> m_ns;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Units();
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto [cached, map] = InterleavedLookups();
    const double first = reporter.Ns("BM_FirstUseOfExpression"), parsed = reporter.Ns("BM_ParsedExpression");
    if (cached > 0 && map > 0)
        std::printf("cached factor lookup: %.1f ns, hand-written map: %.1f ns, ratio %.2f (goal <= 1.5; "
                    "alternating rounds, fastest of each)\n", cached, map, cached / map);
    if (first > 0 && parsed > 0)
        std::printf("first use of an expression: %.1f ns, already parsed: %.1f ns, ratio %.2f\n", first, parsed,
                    first / parsed);
    benchmark::Shutdown();
    return 0;
}
