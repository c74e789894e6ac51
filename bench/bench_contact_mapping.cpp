// Mapping of contact vertices onto display triangles: a contact mesh of
// 61 x 61 vertices (quads of edge 0.01 over [0.2, 0.8]^2) on a wavy display
// mesh of about 10^4, 10^5 and 10^6 triangles over [0, 1]^2. Printed in one
// run: vertices mapped per second on 1 thread and on all threads, the share
// of the grid build in the time of a whole mapping, and, for the two smaller
// meshes, the speed against a brute-force search that tests every face for
// every vertex (the same vertex search over a grid of one cell).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "contact/contact_geometry.h"
#include "contact/vertex_mapping.h"
#include "contact_wave.h"

namespace {

using namespace zq::contact;

constexpr int kSizes[] = {71, 224, 707};  // display grid n: 2 n^2 triangles
constexpr int kContact = 60;              // contact quads per side
constexpr int kBruteSample = 97;          // every 97th vertex for the brute force

struct Case : zqtest::ContactWave {
    Cgrid grid;

    explicit Case(int n) : ContactWave(n, kContact, 0.2, 0.8) {
        // Frames, normals, grid and one mapping, so that the timed loops start
        // from a prepared surface.
        prepare_surface(surface, 0, xyz.data(), faces, false, omp_get_max_threads());
        build_grid(xyz.data(), faces, grid);
    }
};

Case& GetCase(int index) {
    static std::unique_ptr<Case> cases[3];
    if (!cases[index]) cases[index] = std::make_unique<Case>(kSizes[index]);
    return *cases[index];
}

void BM_Map(benchmark::State& state) {
    Case& c = GetCase(static_cast<int>(state.range(0)));
    const int threads = state.range(1) == 0 ? omp_get_max_threads() : 1;
    for (auto _ : state)
        map_vertices(c.surface, c.xyz.data(), c.faces, c.grid, false, threads);
    state.SetItemsProcessed(state.iterations() * c.surface.cvertices.size);
    state.counters["threads"] = threads;
    state.counters["faces"] = static_cast<double>(c.faces.size);
    // Faces in the search box of a vertex, on average.
    const double r = search_radius(c.surface) + 1e-05;
    int64_t seen = 0;
    for (const Ccvertex& v : c.surface.cvertices) {
        const double p[3] = {v.x, v.y, v.z};
        double lo[3], hi[3];
        clamped_box(c.grid, p, r, lo, hi);
        CellRange range;
        cell_range(c.grid, lo, hi, range);
        for_each_face(c.grid, range, [&](int32_t) { ++seen; });
    }
    state.counters["box"] = double(seen) / c.surface.cvertices.size;
}
BENCHMARK(BM_Map)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->ArgNames({"size", "all"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Grid(benchmark::State& state) {
    Case& c = GetCase(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Cgrid grid;
        build_grid(c.xyz.data(), c.faces, grid);
        benchmark::DoNotOptimize(grid.cell_faces.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Grid)->DenseRange(0, 2)->ArgName("size")->Unit(benchmark::kMillisecond);

// Every face for every vertex: the vertex search over a grid of one cell
// listing all faces, on a sample of the vertices.
void BM_BruteForce(benchmark::State& state) {
    Case& c = GetCase(static_cast<int>(state.range(0)));
    Cgrid all;
    all.ncell = 1;
    for (int a = 0; a < 3; ++a) {
        all.box_min[a] = c.grid.box_min[a];
        all.box_max[a] = c.grid.box_max[a];
    }
    all.cell_start = {0, static_cast<int32_t>(c.faces.size)};
    for (int32_t f = 0; f < c.faces.size; ++f) all.cell_faces.push_back(f);
    all.face_lo.assign(3 * static_cast<size_t>(c.faces.size), 0);
    const double r = search_radius(c.surface) + 1e-05;
    MapTarget target;
    make_target(c.xyz.data(), c.faces, all, target);
    int64_t mapped = 0, same = 0;
    for (auto _ : state) {
        for (int64_t k = 0; k < c.surface.cvertices.size; k += kBruteSample) {
            Cmapping_info m;
            map_vertex(c.surface.cvertices[k], target, r, false, m, nullptr);
            ++mapped;
            same += m.id_cface_geo == c.surface.mapping[k].id_cface_geo;
        }
    }
    state.SetItemsProcessed(mapped);
    state.counters["agree"] = mapped ? double(same) / mapped : 0.0;
}
BENCHMARK(BM_BruteForce)->DenseRange(0, 1)->ArgName("size")->Unit(benchmark::kMillisecond);

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rate, time_ms, counter;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const std::string name = r.run_name.str();
            const auto it = r.counters.find("items_per_second");
            if (it != r.counters.end()) rate[name] = it->second;
            time_ms[name] = r.GetAdjustedRealTime();
            for (const auto& [k, v] : r.counters) counter[name + "/" + k] = v;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SummaryReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    const int nv = (kContact + 1) * (kContact + 1);
    std::printf("\nContact vertices mapped onto a wavy display mesh (%d vertices)\n", nv);
    std::printf("%10s %9s %14s %14s %8s %8s %12s %10s\n", "triangles", "box", "vert/s 1 th.",
                "vert/s all", "speed-up", "threads", "grid share", "vs brute");
    for (int s = 0; s < 3; ++s) {
        const std::string one = "BM_Map/size:" + std::to_string(s) + "/all:1/real_time";
        const std::string all = "BM_Map/size:" + std::to_string(s) + "/all:0/real_time";
        const std::string grid = "BM_Grid/size:" + std::to_string(s);
        const std::string brute = "BM_BruteForce/size:" + std::to_string(s);
        if (!rep.rate.count(one) || !rep.rate.count(all)) continue;
        const double faces = rep.counter[one + "/faces"];
        const double g = rep.time_ms[grid];
        // Share of the grid build in a whole mapping (grid + vertex search).
        const double share1 = g / (g + rep.time_ms[one]);
        const double share_all = g / (g + rep.time_ms[all]);
        char vs[32] = "-";
        if (rep.rate.count(brute))
            std::snprintf(vs, sizeof vs, "%.1fx", rep.rate[one] / rep.rate[brute]);
        std::printf("%10.0f %9.0f %14.0f %14.0f %8.2f %8.0f %5.1f%%/%4.1f%% %10s\n", faces,
                    rep.counter[one + "/box"], rep.rate[one],
                    rep.rate[all], rep.rate[all] / rep.rate[one], rep.counter[all + "/threads"],
                    100 * share1, 100 * share_all, vs);
        if (rep.rate.count(brute))
            std::printf("%10s brute force agrees with the grid on %.0f%% of the sampled vertices\n",
                        "", 100 * rep.counter[brute + "/agree"]);
    }
    std::printf("box: faces in the search box of a vertex (mean)\n");
    std::printf("grid share: grid build / (grid build + vertex search) on 1 thread / all threads\n");
    benchmark::Shutdown();
    return 0;
}
