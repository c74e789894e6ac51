// Contour step passes of the strain and stress recovery on large meshes: a
// 50 x 50 x 50 Hex8 block (125,000 elements), a Tet4 block of similar element
// count (six tets per cell, 28^3 cells) and a 354 x 354 plate of Quad4 shells
// (125,316 elements, nodal rotations varying), under a generic deformation,
// averaging mode 0. Prints, in one run: elements per second on one thread and
// on all threads, the speed-up, and the bytes a step touches per second
// against a plain copy of buffers of the same size on all threads. Then the
// shells and the quadratic solids (the Quad4 plate, a 30^3 Hex20 block, a
// 16^3-cell Tet10 block): elements per second on one and all threads and the
// cost per element and per node relative to Hex8 in the same run.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "body_fixture.h"
#include "elements/element_table.h"

namespace {

struct Mesh {
    const char* name;
    zqtest::Body body;
    std::vector<double> x, e;
    std::unique_ptr<zqtest::Contour> contour;
    double bytes_per_step = 0;

    Mesh(const char* n, int cells, bool tets)
        : Mesh(n, [&](zqtest::Body& b) { zqtest::add_block(b, cells, cells, cells, tets); }) {}
    Mesh(const char* n, const std::function<void(zqtest::Body&)>& build) : name(n) {
        build(body);
        body.finish();
        x = body.X;
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += 1e-3 * std::sin(0.37 * static_cast<double>(i)) * (1.0 + 0.01 * body.X[i]);
        e = body.EI;  // read by the kernels with nodal rotations
        for (size_t i = 0; i < e.size(); ++i) e[i] += 1e-3 * std::cos(0.29 * static_cast<double>(i));
        contour = std::make_unique<zqtest::Contour>(body, 0);
        contour->initial();
        // What a step reads and writes: information blocks and positions; per
        // element the written rows of its record, its node list and its element
        // rows; per node-element pair the record row read by the averaging;
        // per node its output rows.
        const zq::IPartBase_new& p = body.part;
        double pairs = 0, written = 0;
        for (int32_t el = 0; el < p.nelem; ++el) {
            const int n = zq::element_type(p.type_elem[el]).nodes;
            pairs += n;
            written += (n + 1) * 36 * 8.0 + n * 4 + 4 + 36 * 4;
        }
        bytes_per_step = 8.0 * contour->info.size() + 24.0 * p.nnode + written + pairs * 36 * 8 +
                         p.nnode * 36 * 4.0;
    }
    void step() { contour->step(x, e); }
};

std::map<std::string, double> g_rate;  // elements or bytes per second, by benchmark name

void run_step(benchmark::State& state, Mesh* m, int threads) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);  // the host's choice; the library never changes it
    for (auto _ : state) m->step();
    omp_set_num_threads(saved);
    state.SetItemsProcessed(state.iterations() * m->body.part.nelem);
    state.counters["elements/s"] =
        benchmark::Counter(static_cast<double>(m->body.part.nelem), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes/s"] =
        benchmark::Counter(m->bytes_per_step, benchmark::Counter::kIsIterationInvariantRate);
}

void run_copy(benchmark::State& state, size_t bytes) {
    std::vector<char> src(bytes, 1), dst(bytes, 0);
    const int threads = omp_get_max_threads();
    for (auto _ : state) {
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int t = 0; t < threads; ++t) {
            const size_t lo = bytes * t / threads, hi = bytes * (t + 1) / threads;
            std::memcpy(dst.data() + lo, src.data() + lo, hi - lo);
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    // Bytes read plus bytes written, as for the step.
    state.counters["bytes/s"] = benchmark::Counter(2.0 * bytes, benchmark::Counter::kIsIterationInvariantRate);
}

class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("elements/s");
            if (it != r.counters.end()) g_rate[r.run_name.function_name + " el"] = it->second;
            it = r.counters.find("bytes/s");
            if (it != r.counters.end()) g_rate[r.run_name.function_name + " B"] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Per element and per node cost of each family against Hex8 (the first
// mesh), from the rates of the same run.
void print_family_costs(const Mesh& hex8, const std::vector<const Mesh*>& families) {
    std::printf("\n%-6s %9s %12s %14s %9s %18s %18s\n", "family", "elements", "el/s 1 thr",
                "el/s all thr", "speed-up", "el cost 1/all thr", "node cost 1/all");
    const std::string h = std::string("step/") + hex8.name;
    const double hex_one = g_rate[h + "/1thread el"], hex_all = g_rate[h + "/allthreads el"];
    for (const Mesh* m : families) {
        const std::string s = std::string("step/") + m->name;
        const double one = g_rate[s + "/1thread el"], many = g_rate[s + "/allthreads el"];
        const int n = zq::element_type(m->body.part.type_elem[0]).nodes;
        const double c1 = one > 0 ? hex_one / one : 0.0, ca = many > 0 ? hex_all / many : 0.0;
        std::printf("%-6s %9d %12.3g %14.3g %9.2f %8.2f / %-7.2f %8.2f / %-7.2f\n", m->name,
                    m->body.part.nelem, one, many, one > 0 ? many / one : 0.0, c1, ca, c1 * 8 / n,
                    ca * 8 / n);
    }
    std::printf("cost relative to Hex8 (time per element, and per element node); goal: node "
                "cost at most 2\n");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const int all = omp_get_max_threads();
    Mesh hex("Hex8", 50, false), tet("Tet4", 28, true);
    Mesh quad4("Quad4", [](zqtest::Body& b) { zqtest::add_plate(b, 354, 354, 0.1); });
    const std::vector<Mesh*> meshes = {&hex, &tet, &quad4};
    for (Mesh* m : meshes) {
        benchmark::RegisterBenchmark((std::string("step/") + m->name + "/1thread").c_str(), run_step, m, 1)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
        benchmark::RegisterBenchmark((std::string("step/") + m->name + "/allthreads").c_str(), run_step, m, all)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
        benchmark::RegisterBenchmark((std::string("copy/") + m->name).c_str(), run_copy,
                                     static_cast<size_t>(m->bytes_per_step / 2))
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
    }
    // The quadratic solids: step passes only.
    Mesh hex20("Hex20", [](zqtest::Body& b) { zqtest::add_quadratic_block(b, 30, 30, 30, false); });
    Mesh tet10("Tet10", [](zqtest::Body& b) { zqtest::add_quadratic_block(b, 16, 16, 16, true); });
    for (Mesh* m : {&hex20, &tet10}) {
        benchmark::RegisterBenchmark((std::string("step/") + m->name + "/1thread").c_str(), run_step, m, 1)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
        benchmark::RegisterBenchmark((std::string("step/") + m->name + "/allthreads").c_str(), run_step, m, all)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
    }
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-6s %12s %14s %9s %14s %14s %7s\n", "mesh", "el/s 1 thr", "el/s all thr",
                "speed-up", "step GB/s", "copy GB/s", "ratio");
    for (Mesh* m : meshes) {
        const std::string s = std::string("step/") + m->name;
        const double one = g_rate[s + "/1thread el"], many = g_rate[s + "/allthreads el"];
        const double step_bw = g_rate[s + "/allthreads B"];
        const double copy_bw = g_rate[std::string("copy/") + m->name + " B"];
        std::printf("%-6s %12.3g %14.3g %9.2f %14.2f %14.2f %7.2f\n", m->name, one, many,
                    one > 0 ? many / one : 0.0, step_bw / 1e9, copy_bw / 1e9,
                    copy_bw > 0 ? step_bw / copy_bw : 0.0);
    }
    std::printf("threads: %d; goals: Hex8 speed-up >= 6 on 8 threads, ratio >= 0.5 once memory-bound\n", all);
    print_family_costs(hex, {&quad4, &hex20, &tet10});
    return 0;
}
