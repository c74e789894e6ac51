// Unit conversion factors against UDUNITS-2 (Debian's libudunits2, the peer
// library for units), measured in one run:
//  1. a cached KX::Unit::ConvertFactor factor, cf[L"F/L^2"], against a kept
//     UDUNITS-2 converter converting one value (goal: at most 1.5x);
//  2. the first use of an expression (parse, evaluation, both caches) by a
//     fresh conversion object, against ut_parse of the same quantity's unit
//     text, e.g. "kg/m/sec^2" for M/L/T^2 in the source system (goal: at most
//     0.6x);
//  3. the factors of both libraries on the sample table, which must agree to
//     1e-12.
// Pairs of timings run in alternating rounds and keep the fastest round of
// each: a shared machine changes speed over seconds, which would favour
// whichever ran in a fast phase.
#include <benchmark/benchmark.h>
#include <udunits2.h>
#include <alloca.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "KXUtil/KXUnit.h"

namespace {

// Quantity type, unit of the source system, unit of the target system: the
// sample table, given to both libraries.
const std::tuple<wchar_t, const char*, const char*> kUnits[] = {
    {L'L', "m", "mm"}, {L'M', "kg", "tonne"}, {L'T', "sec", "ms"}, {L'F', "N", "kN"}};
const wchar_t* const kExpressions[] = {L"L",     L"F",   L"M",     L"T",      L"F/L^2",
                                       L"F*L",   L"M/L^3", L"L/T^2", L"M/L/T^2", L"F/L/T"};
const wchar_t* const kLookedUp = L"F/L^2";
const wchar_t* const kFirstUse = L"M/L/T^2";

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
        if (!KX::Unit::Initialize(std::wstring(p.begin(), p.end()).c_str()))
            std::fprintf(stderr, "no table\n");
        std::filesystem::remove(path);
        for (const auto& [type, a, b] : kUnits) {
            const wchar_t code[2] = {type, L'\0'};
            si.SetUnit(code, std::wstring(a, a + std::char_traits<char>::length(a)).c_str());
            small.SetUnit(code, std::wstring(b, b + std::char_traits<char>::length(b)).c_str());
        }
    }
};

Systems& Units() {
    static Systems s;
    return s;
}

// The UDUNITS-2 unit system from Debian's database, read once.
ut_system* Peer() {
    static ut_system* const system = [] {
        ut_set_error_message_handler(ut_ignore);
        return ut_read_xml(nullptr);
    }();
    return system;
}

// The unit text of an expression in one system of the sample table: every
// type letter replaced by its unit name ("F/L^2" -> "N/m^2").
std::string UnitText(const wchar_t* expression, bool target) {
    std::string text;
    for (const wchar_t* c = expression; *c; ++c) {
        const auto it = std::find_if(std::begin(kUnits), std::end(kUnits),
                                     [&](const auto& u) { return std::get<0>(u) == *c; });
        if (it != std::end(kUnits)) text += target ? std::get<2>(*it) : std::get<1>(*it);
        else text += static_cast<char>(*c);
    }
    return text;
}

// A kept UDUNITS-2 converter between the two systems' units of an expression.
struct PeerConverter {
    ut_unit *from = nullptr, *to = nullptr;
    cv_converter* converter = nullptr;
    explicit PeerConverter(const wchar_t* expression) {
        from = ut_parse(Peer(), UnitText(expression, false).c_str(), UT_ASCII);
        to = ut_parse(Peer(), UnitText(expression, true).c_str(), UT_ASCII);
        if (from && to) converter = ut_get_converter(from, to);
    }
    ~PeerConverter() {
        cv_free(converter);
        ut_free(from);
        ut_free(to);
    }
    PeerConverter(const PeerConverter&) = delete;
    PeerConverter& operator=(const PeerConverter&) = delete;
};

void BM_ConvertFactorCached(benchmark::State& state) {
    KX::Unit::ConvertFactor cf(&Units().si, &Units().small);
    for (const wchar_t* e : kExpressions) cf[e];
    const wchar_t* volatile key = kLookedUp;
    for (auto _ : state) benchmark::DoNotOptimize(cf[key]);
}

void BM_PeerConverter(benchmark::State& state) {
    const PeerConverter peer(kLookedUp);
    double volatile value = 1.0;
    for (auto _ : state) benchmark::DoNotOptimize(cv_convert_double(peer.converter, value));
}

// Expressions never seen before: the same quantity, told apart by lower-case
// text that the parser skips.
std::vector<std::wstring> FreshExpressions(std::size_t count) {
    static int run = 0;
    std::vector<std::wstring> fresh;
    fresh.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        fresh.push_back(std::wstring(kFirstUse) + L" r" + std::to_wstring(run) + L"i" +
                        std::to_wstring(i));
    ++run;
    return fresh;
}

void BM_FirstUseOfExpression(benchmark::State& state) {
    const std::vector<std::wstring> fresh =
        FreshExpressions(static_cast<std::size_t>(state.max_iterations));
    std::size_t i = 0;
    for (auto _ : state) {
        KX::Unit::ConvertFactor cf(&Units().si, &Units().small);
        benchmark::DoNotOptimize(cf[fresh[i++].c_str()]);
    }
}

void BM_PeerParse(benchmark::State& state) {
    const std::string text = UnitText(kFirstUse, false);
    for (auto _ : state) {
        ut_unit* unit = ut_parse(Peer(), text.c_str(), UT_ASCII);
        benchmark::DoNotOptimize(unit);
        ut_free(unit);
    }
}

constexpr benchmark::IterationCount kFreshCount = 200000;

BENCHMARK(BM_ConvertFactorCached);
BENCHMARK(BM_PeerConverter);
BENCHMARK(BM_FirstUseOfExpression)->Iterations(kFreshCount);
BENCHMARK(BM_PeerParse);

// Nanoseconds per call of two loops timed in alternating rounds, fastest round
// of each. A loop runs n calls.
std::pair<double, double> Interleaved(const std::function<void(int)>& a,
                                      const std::function<void(int)>& b, int rounds, int n) {
    using Clock = std::chrono::steady_clock;
    double best[2] = {1e300, 1e300};
    for (int round = 0; round < rounds; ++round) {
        for (int which = 0; which < 2; ++which) {
            const auto t0 = Clock::now();
            (which == 0 ? a : b)(n);
            const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / n;
            best[which] = std::min(best[which], ns);
        }
    }
    return {best[0], best[1]};
}

// One placement of the objects on the stack, below `depth` unused bytes.
std::pair<double, double> CachedAgainstConverterAt(std::size_t depth) {
    volatile char* const below = static_cast<char*>(alloca(depth + 1));
    below[0] = 0;
    KX::Unit::ConvertFactor cf(&Units().si, &Units().small);
    for (const wchar_t* e : kExpressions) cf[e];
    const PeerConverter peer(kLookedUp);
    const wchar_t* volatile key = kLookedUp;
    double volatile value = 1.0;
    return Interleaved(
        [&](int n) {
            for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(cf[key]);
        },
        [&](int n) {
            for (int i = 0; i < n; ++i)
                benchmark::DoNotOptimize(cv_convert_double(peer.converter, value));
        },
        50, 20000);
}

// Calls this short take up to 40 % longer depending on where the stack falls
// (a load that seems to depend on an earlier store at another address waits
// for it): the fastest over 16 placements 16 bytes apart, in four passes, is
// kept for each library.
std::pair<double, double> CachedAgainstConverter() {
    std::pair<double, double> best = {1e300, 1e300};
    for (int round = 0; round < 4; ++round) {
        for (std::size_t depth = 0; depth < 256; depth += 16) {
            const auto [a, b] = CachedAgainstConverterAt(depth);
            best.first = std::min(best.first, a);
            best.second = std::min(best.second, b);
        }
    }
    return best;
}

// Nanoseconds per cached factor when two expressions alternate, so that each
// is found in the hash table rather than as the text asked for last.
double AlternatingLookups() {
    KX::Unit::ConvertFactor cf(&Units().si, &Units().small);
    for (const wchar_t* e : kExpressions) cf[e];
    const wchar_t* volatile first = kLookedUp;
    const wchar_t* volatile second = L"M/L^3";
    const auto loop = [&](int n) {
        for (int i = 0; i < n; i += 2) {
            benchmark::DoNotOptimize(cf[first]);
            benchmark::DoNotOptimize(cf[second]);
        }
    };
    return Interleaved(loop, loop, 50, 20000).first;
}

std::pair<double, double> FirstUseAgainstParse() {
    constexpr int kRounds = 20, kCalls = 5000;
    const std::vector<std::wstring> fresh = FreshExpressions(kRounds * kCalls);
    std::size_t next = 0;
    const std::string text = UnitText(kFirstUse, false);
    return Interleaved(
        [&](int n) {
            for (int i = 0; i < n; ++i) {
                KX::Unit::ConvertFactor cf(&Units().si, &Units().small);
                benchmark::DoNotOptimize(cf[fresh[next++].c_str()]);
            }
        },
        [&](int n) {
            for (int i = 0; i < n; ++i) {
                ut_unit* unit = ut_parse(Peer(), text.c_str(), UT_ASCII);
                benchmark::DoNotOptimize(unit);
                ut_free(unit);
            }
        },
        kRounds, kCalls);
}

// The largest relative difference between the factors of both libraries over
// the sample expressions; negative when UDUNITS-2 could not convert one.
double LargestDifference() {
    KX::Unit::ConvertFactor cf(&Units().si, &Units().small);
    double worst = 0.0;
    for (const wchar_t* e : kExpressions) {
        const PeerConverter peer(e);
        if (!peer.converter) return -1.0;
        const double ours = cf[e], theirs = cv_convert_double(peer.converter, 1.0);
        std::printf("  %-8ls %-12s -> %-14s %.17g / %.17g\n", e, UnitText(e, false).c_str(),
                    UnitText(e, true).c_str(), ours, theirs);
        worst = std::max(worst, std::fabs(ours - theirs) / std::fabs(theirs));
    }
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Units();
    if (!Peer()) {
        std::fprintf(stderr, "UDUNITS-2 could not read its unit database\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nFactors from m, kg, sec, N to mm, tonne, ms, kN, KXUtil / UDUNITS-2:\n");
    const double difference = LargestDifference();
    std::printf("largest relative difference %.3g (goal 1e-12: %s)\n", difference,
                difference >= 0 && difference <= 1e-12 ? "met" : "NOT met");
    const auto [cached, converter] = CachedAgainstConverter();
    std::printf("cached factor cf[L\"%ls\"]: %.2f ns, UDUNITS-2 kept converter: %.2f ns, "
                "ratio %.2f (goal at most 1.5: %s)\n",
                kLookedUp, cached, converter, cached / converter,
                cached / converter <= 1.5 ? "met" : "NOT met");
    std::printf("cached factor of two alternating expressions (hash table): %.2f ns\n",
                AlternatingLookups());
    const auto [first, parse] = FirstUseAgainstParse();
    std::printf("first use of %ls...: %.0f ns, ut_parse(\"%s\"): %.0f ns, ratio %.2f "
                "(goal at most 0.6: %s)\n",
                kFirstUse, first, UnitText(kFirstUse, false).c_str(), parse, first / parse,
                first / parse <= 0.6 ? "met" : "NOT met");
    benchmark::Shutdown();
    return 0;
}
