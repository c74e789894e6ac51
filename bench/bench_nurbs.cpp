// NURBS surface points per second for a bicubic patch of 20 x 20 control
// points: KX::NurbsDrawUtilImpl::get_point_surface_b on one thread (against
// the goal of one million points per second per core) and on all threads,
// and a lean textbook evaluation of the same points (span search and the
// triangular basis table of The NURBS Book, algorithms A2.1 and A2.3, with
// homogeneous sums over the 4 x 4 active points) as the reference for what
// the work costs without the evaluator's interface, clamping rules and
// order of operations. The ratio of the two is timed in alternating rounds
// (goal: the evaluator at 0.55 of the reference or better).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "KXUtil/KXNurbs.h"

namespace {

constexpr int kN = 20;     // control points per direction
constexpr int kOrder = 4;  // bicubic
constexpr int kGrid = 128;  // kGrid x kGrid points per iteration

struct Patch {
    std::vector<double> knots;                  // clamped uniform, kN + kOrder values
    std::vector<std::array<double, 4>> points;  // x, y, z, w; row j * kN + i
    _KX_BSURFACE surface{};
    std::vector<double> params;  // kGrid values inside (0, 1)

    Patch() {
        for (int i = 0; i < kN + kOrder; ++i)
            knots.push_back(std::clamp(i - (kOrder - 1), 0, kN - kOrder + 1) /
                            double(kN - kOrder + 1));
        for (int j = 0; j < kN; ++j)
            for (int i = 0; i < kN; ++i)
                points.push_back({double(i), double(j), std::sin(0.7 * i) * std::cos(0.4 * j),
                                  1.0 + 0.5 * std::sin(1.3 * i + 0.9 * j)});
        surface.nu = surface.nv = kN;
        surface.ku = surface.kv = kOrder;
        surface.uknots = surface.vknots = knots.data();
        surface.points = reinterpret_cast<const double(*)[4]>(points.data());
        for (int g = 0; g < kGrid; ++g) params.push_back((g + 0.5) / kGrid);
    }
};

const Patch& GetPatch() {
    static const Patch patch;
    return patch;
}

// ---- reference: lean textbook evaluation ------------------------------------

constexpr int kP = kOrder - 1;

int FindSpan(const double* U, double u) {
    const int n = kN - 1;
    if (u >= U[n + 1]) return n;
    int lo = kP, hi = n + 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        (u < U[mid] ? hi : lo) = mid;
    }
    return lo;
}

// Values and first derivatives of the kP + 1 functions non-zero in span i.
void BasisDers(int i, double u, const double* U, double N[kP + 1], double dN[kP + 1]) {
    double ndu[kP + 1][kP + 1], left[kP + 1], right[kP + 1];
    ndu[0][0] = 1.0;
    for (int j = 1; j <= kP; ++j) {
        left[j] = u - U[i + 1 - j];
        right[j] = U[i + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            ndu[j][r] = right[r + 1] + left[j - r];
            const double temp = ndu[r][j - 1] / ndu[j][r];
            ndu[r][j] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    for (int r = 0; r <= kP; ++r) {
        N[r] = ndu[r][kP];
        double d = 0.0;
        if (r >= 1) d += ndu[r - 1][kP - 1] / ndu[kP][r - 1];
        if (r <= kP - 1) d -= ndu[r][kP - 1] / ndu[kP][r];
        dN[r] = kP * d;
    }
}

void ReferencePoint(const Patch& p, double u, double v, double S[3], double Su[3], double Sv[3]) {
    const double* U = p.knots.data();
    const int su = FindSpan(U, u), sv = FindSpan(U, v);
    double Nu[kP + 1], dNu[kP + 1], Nv[kP + 1], dNv[kP + 1];
    BasisDers(su, u, U, Nu, dNu);
    BasisDers(sv, v, U, Nv, dNv);
    double A[4] = {0, 0, 0, 0}, Au[4] = {0, 0, 0, 0}, Av[4] = {0, 0, 0, 0};
    for (int b = 0; b <= kP; ++b) {
        for (int a = 0; a <= kP; ++a) {
            const auto& q = p.points[(sv - kP + b) * kN + (su - kP + a)];
            const double h[4] = {q[0] * q[3], q[1] * q[3], q[2] * q[3], q[3]};
            for (int c = 0; c < 4; ++c) {
                A[c] += Nu[a] * Nv[b] * h[c];
                Au[c] += dNu[a] * Nv[b] * h[c];
                Av[c] += Nu[a] * dNv[b] * h[c];
            }
        }
    }
    for (int c = 0; c < 3; ++c) {
        S[c] = A[c] / A[3];
        Su[c] = (Au[c] - S[c] * Au[3]) / A[3];
        Sv[c] = (Av[c] - S[c] * Av[3]) / A[3];
    }
}

// ---- benchmarks -------------------------------------------------------------

double EvaluateRow(KX::INurbsDrawUtil& nurbs, const Patch& p, double u) {
    double sum = 0.0, S[3], Su[3], Sv[3];
    for (double v : p.params) {
        nurbs.get_point_surface_b(p.surface, u, v, S, Su, Sv);
        sum += S[2] + Su[0] + Sv[1];
    }
    return sum;
}

void BM_Evaluator1Thread(benchmark::State& state) {
    const Patch& p = GetPatch();
    KX::NurbsDrawUtilImpl nurbs;
    for (auto _ : state) {
        double sum = 0.0;
        for (double u : p.params) sum += EvaluateRow(nurbs, p, u);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kGrid * kGrid);
}
BENCHMARK(BM_Evaluator1Thread)->Unit(benchmark::kMillisecond);

void BM_EvaluatorAllThreads(benchmark::State& state) {
    const Patch& p = GetPatch();
    const int threads = omp_get_max_threads();
    for (auto _ : state) {
        double sum = 0.0;
#pragma omp parallel for schedule(static) num_threads(threads) reduction(+ : sum)
        for (int g = 0; g < kGrid; ++g) {
            KX::NurbsDrawUtilImpl nurbs;  // stateless; one per thread
            sum += EvaluateRow(nurbs, p, p.params[g]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kGrid * kGrid);
    state.counters["threads"] = threads;
}
BENCHMARK(BM_EvaluatorAllThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Reference1Thread(benchmark::State& state) {
    const Patch& p = GetPatch();
    for (auto _ : state) {
        double sum = 0.0, S[3], Su[3], Sv[3];
        for (double u : p.params) {
            for (double v : p.params) {
                ReferencePoint(p, u, v, S, Su, Sv);
                sum += S[2] + Su[0] + Sv[1];
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kGrid * kGrid);
}
BENCHMARK(BM_Reference1Thread)->Unit(benchmark::kMillisecond);

// Keeps the rate of every benchmark for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rate, threads;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const auto it = r.counters.find("items_per_second");
            if (it != r.counters.end()) rate[r.run_name.function_name] = it->second;
            const auto t = r.counters.find("threads");
            if (t != r.counters.end()) threads[r.run_name.function_name] = t->second;
        }
    }
};

// Seconds per grid of the evaluator (which 0) and the reference (which 1),
// timed in alternating rounds, fastest round of each: a shared machine
// changes speed over seconds, which would favour whichever ran in a fast phase.
std::pair<double, double> InterleavedGrids() {
    using Clock = std::chrono::steady_clock;
    const Patch& p = GetPatch();
    KX::NurbsDrawUtilImpl nurbs;
    constexpr int kRounds = 200, kGridsPerRound = 1;
    double best[2] = {1e300, 1e300};
    for (int round = 0; round < kRounds; ++round) {
        for (int which = 0; which < 2; ++which) {
            const auto t0 = Clock::now();
            double sum = 0.0, S[3], Su[3], Sv[3];
            for (int g = 0; g < kGridsPerRound; ++g) {
                for (double u : p.params) {
                    if (which == 0) {
                        sum += EvaluateRow(nurbs, p, u);
                    } else {
                        for (double v : p.params) {
                            ReferencePoint(p, u, v, S, Su, Sv);
                            sum += S[2] + Su[0] + Sv[1];
                        }
                    }
                }
            }
            benchmark::DoNotOptimize(sum);
            const double s = std::chrono::duration<double>(Clock::now() - t0).count() / kGridsPerRound;
            best[which] = std::min(best[which], s);
        }
    }
    return {best[0], best[1]};
}

// Largest difference between the evaluator and the reference over the grid,
// so that both are seen to compute the same thing.
double MaxDifference() {
    const Patch& p = GetPatch();
    KX::NurbsDrawUtilImpl nurbs;
    double worst = 0.0;
    for (double u : p.params) {
        for (double v : p.params) {
            double a[9], b[9];
            nurbs.get_point_surface_b(p.surface, u, v, a, a + 3, a + 6);
            ReferencePoint(p, u, v, b, b + 3, b + 6);
            for (int c = 0; c < 9; ++c) worst = std::max(worst, std::fabs(a[c] - b[c]));
        }
    }
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double one = reporter.rate["BM_Evaluator1Thread"];
    const double all = reporter.rate["BM_EvaluatorAllThreads"];
    const double ref = reporter.rate["BM_Reference1Thread"];
    const double threads = reporter.threads["BM_EvaluatorAllThreads"];
    std::printf("\nBicubic NURBS patch %d x %d, %d x %d points, S + Su + Sv per point\n", kN, kN,
                kGrid, kGrid);
    std::printf("  evaluator, 1 thread       %12.0f points/s  (goal 1000000 per core: %s)\n", one,
                one >= 1e6 ? "met" : "NOT met");
    if (threads > 0)
        std::printf("  evaluator, %2.0f threads     %12.0f points/s  = %.0f per thread, %.2fx "
                    "of 1 thread\n",
                    threads, all, all / threads, one > 0 ? all / one : 0.0);
    std::printf("  textbook reference, 1 th. %12.0f points/s  (evaluator at %.2fx of it)\n", ref,
                ref > 0 ? one / ref : 0.0);
    const auto [eval_s, ref_s] = InterleavedGrids();
    const double ratio = eval_s > 0 ? ref_s / eval_s : 0.0;
    std::printf("  alternating rounds, fastest of each: evaluator %.0f, reference %.0f points/s,\n"
                "  evaluator at %.2fx of the textbook evaluation (goal at least 0.55: %s)\n",
                kGrid * kGrid / eval_s, kGrid * kGrid / ref_s, ratio, ratio >= 0.55 ? "met" : "NOT met");
    std::printf("  largest difference evaluator - reference: %.3g\n", MaxDifference());
    benchmark::Shutdown();
    return 0;
}
