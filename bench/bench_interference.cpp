// Interference check on two scenes of two surfaces, each of about F faces
// (F = 10^3 to 10^5): a ball in a near-concentric socket (gap h to 1.6 h,
// socket normals inward) and two facing plates 0.5 h apart, h being the
// scene's face size. InterferenceManager::GetInterference runs with cells of
// h, 2 h and 4 h: wall time and face pairs compared per second. For the
// smaller scenes the same check without a grid (every face of one surface
// against every face of the other) gives the speed-up and confirms that both
// find the same clearance.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "interference/interference_grid.h"
#include "surface_meshes.h"
#include "zqpostslv/interference.h"

namespace {

using zqtest::surface_list;

constexpr int kBruteMax = 3000;  // largest F checked without a grid
const char* const kSceneName[] = {"spheres", "plates"};
const int kCellFactor[] = {1, 2, 4};

// One generated test scene. The same instance serves all the benchmarks of its kind and F, so h
// and the surfaces must stay as built for their clearances to be comparable.
struct Scene {
    zq::vector<zqpost::Cbdsurf_info> surfaces;
    double h = 0;  // face size
    // Faces of the first surface only, counted from the built mesh; F is just the requested size.
    int64_t faces = 0;
};

// Builds a scene on first request and then returns the cached one. The library may call a
// benchmark function several times while it settles the iteration count, and the mesh is not
// rebuilt each time. The unique_ptr keeps the returned reference valid while other scenes are
// added.
const Scene& GetScene(int kind, int f) {
    static std::map<std::pair<int, int>, std::unique_ptr<Scene>> cache;
    auto& slot = cache[{kind, f}];
    if (!slot) {
        slot = std::make_unique<Scene>();
        if (kind == 0) {
            // A sphere of nlat by 2 * nlat divisions has about 2 * nlat^2 faces, hence the root of
            // F / 2. F = 1000 gives nlat = 22, so 968 divisions and h = pi / 22, about 0.143.
            const int nlat = static_cast<int>(std::lround(std::sqrt(f / 2.0)));
            const double h = std::numbers::pi / nlat;
            slot->h = h;
            // The radii differ by 1.3 h and the centres by 0.3 h, so the gap runs from 1.3 h - 0.3
            // h = h to 1.3 h + 0.3 h = 1.6 h.
            slot->surfaces = surface_list({zqtest::sphere({0, 0, 0}, 1.0, nlat, 2 * nlat, false),
                                           zqtest::sphere({0.3 * h, 0, 0}, 1.0 + 1.3 * h, nlat,
                                                           2 * nlat, true)});
        } else {
            // F = 1000 rounds to n = 32, that is 1024 quads with h = 1/32.
            const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(f))));
            const double h = 1.0 / n;
            slot->h = h;
            // The upper plate shifted by a third of a quad, so that faces do
            // not sit exactly over each other.
            slot->surfaces = surface_list({zqtest::plate(0, 0, 1, 0.0, n, true),
                                           zqtest::plate(h / 3, h / 3, 1, 0.5 * h, n, false)});
        }
        slot->faces = slot->surfaces[0].face_vertex_counts.size;
    }
    return *slot;
}

struct Result {
    double seconds = 0, pairs = 0, clearance = 0;
};
// Both maps are filled by SummaryReporter while the benchmarks run and read by main afterwards.
// Their key order is the row order of the printed tables.
std::map<std::tuple<int, int, int>, Result> g_grid;  // (scene, F, cell factor)
std::map<std::tuple<int, int>, Result> g_brute;      // (scene, F), cell 2 h

void BM_Grid(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0)), f = static_cast<int>(state.range(1));
    const int k = static_cast<int>(state.range(2));
    // GetInterference takes a non-const pointer to the surfaces, hence the cast on the cached
    // scene.
    Scene& s = const_cast<Scene&>(GetScene(kind, f));
    const double cell = k * s.h;
    zq::interference::CheckStats st;
    // One untimed run with the same cell size supplies the number of pairs compared; the timed
    // loop below collects no statistics.
    zq::interference::run_check(cell, s.surfaces.data, s.surfaces.size, &st);
    InterferenceManager m;
    zqpost::Cinterference_res res;
    for (auto _ : state) {
        m.GetInterference(cell, &s.surfaces, res);
        benchmark::ClobberMemory();
    }
    state.counters["F"] = f;
    state.counters["faces"] = static_cast<double>(s.faces);
    state.counters["pairs"] = static_cast<double>(st.pairs_tested);
    // Pairs of one check times iterations, which the library divides by elapsed time. This holds
    // because each iteration repeats the same check.
    state.counters["pairs/s"] = benchmark::Counter(static_cast<double>(st.pairs_tested) *
                                                       static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    // Two surfaces form a single pair, so entry 0 is the result; it comes from the last iteration.
    state.counters["clearance"] = res.pairs[0].clearance;
}

void BM_BruteForce(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0)), f = static_cast<int>(state.range(1));
    const Scene& s = GetScene(kind, f);
    int64_t tested = 0;
    std::vector<zq::interference::PairState> pairs;
    for (auto _ : state) {
        // The cell of 2 h has to match the factor 2 that main looks up in g_grid, or the two
        // clearances would come from different settings.
        pairs = zqtest::brute_force_check(2 * s.h, s.surfaces, &tested);
        benchmark::ClobberMemory();
    }
    const double clearance = pairs[0].clearance;
    state.counters["F"] = f;
    state.counters["faces"] = static_cast<double>(s.faces);
    state.counters["pairs"] = static_cast<double>(tested);
    state.counters["pairs/s"] = benchmark::Counter(
        static_cast<double>(tested) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["clearance"] = clearance;
}

void Register() {
    for (int kind = 0; kind < 2; ++kind) {
        for (int f : {1000, 3000, 10000, 30000, 100000}) {
            for (int k : kCellFactor) {
                // SummaryReporter reads the scene and the cell factor back out of this name, so
                // its format and the parsing there must change together.
                benchmark::RegisterBenchmark(
                    (std::string("BM_Grid/") + kSceneName[kind] + "/F" + std::to_string(f) +
                     "/cell" + std::to_string(k) + "h")
                        .c_str(),
                    BM_Grid)
                    ->Args({kind, f, k})
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
            // The work grows with the square of F: two plates at F = 3000 have 55 * 55 = 3025
            // faces each, over 9 million pairs. That is why larger scenes are left out and one
            // iteration has to do.
            if (f <= kBruteMax)
                benchmark::RegisterBenchmark(
                    (std::string("BM_BruteForce/") + kSceneName[kind] + "/F" + std::to_string(f)).c_str(),
                    BM_BruteForce)
                    ->Args({kind, f})
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->Iterations(1);
        }
    }
}

// Keeps time and counters of every run for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const int kind = static_cast<int>(r.run_name.function_name.find("plates") != std::string::npos);
            // at() throws when a counter is absent, so every benchmark registered here must set F,
            // pairs and clearance.
            const int f = static_cast<int>(r.counters.at("F").value);
            // The adjusted time is in the unit of the benchmark, milliseconds for all of them, so
            // dividing by 1e3 gives seconds. Another unit in Register would need another divisor.
            Result out{r.GetAdjustedRealTime() / 1e3, r.counters.at("pairs").value,
                       r.counters.at("clearance").value};
            if (r.run_name.function_name.rfind("BM_Grid", 0) == 0) {
                const auto at = r.run_name.function_name.rfind("/cell");
                // Skips the five characters of "/cell"; stoi then stops at the h, so "4h" yields
                // 4.
                const int k = std::stoi(r.run_name.function_name.substr(at + 5));
                g_grid[{kind, f, k}] = out;
            } else {
                g_brute[{kind, f}] = out;
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nInterference check, two surfaces of F faces each; h = face size\n");
    std::printf("%-8s %7s %5s %10s %12s %12s\n", "scene", "F", "cell", "wall ms", "pairs", "pairs/s");
    for (const auto& [key, r] : g_grid) {
        const auto [kind, f, k] = key;
        std::printf("%-8s %7d %4dh %10.2f %12.0f %12.3g\n", kSceneName[kind], f, k, r.seconds * 1e3,
                    r.pairs, r.seconds > 0 ? r.pairs / r.seconds : 0.0);
    }
    std::printf("\nAgainst every face pair without a grid (cell 2h)\n");
    std::printf("%-8s %7s %12s %12s %10s %10s %10s\n", "scene", "F", "brute ms", "brute pairs",
                "grid ms", "speed-up", "clearance");
    for (const auto& [key, b] : g_brute) {
        const auto [kind, f] = key;
        const auto it = g_grid.find({kind, f, 2});
        // A benchmark filter on the command line can leave out the matching grid run; such a row
        // is skipped.
        if (it == g_grid.end()) continue;
        const Result& g = it->second;
        // The clearances are compared exactly, without a tolerance, so a difference in the last
        // bit already prints DIFFERS.
        std::printf("%-8s %7d %12.1f %12.0f %10.2f %9.0fx %10s\n", kSceneName[kind], f, b.seconds * 1e3,
                    b.pairs, g.seconds * 1e3, g.seconds > 0 ? b.seconds / g.seconds : 0.0,
                    b.clearance == g.clearance ? "same" : "DIFFERS");
    }
    benchmark::Shutdown();
    return 0;
}
