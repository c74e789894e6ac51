// Road reader throughput, measured in one run:
//  1. grid points evaluated per second on a large analytic grid road (the
//     framework's row-parallel loop over a closed-form surface) on 1 thread
//     and on all threads, with the speed-up;
//  2. triangle connectivity of the same grid built per second (ints written),
//     1 thread against all threads;
//  3. RDF open plus mesh through the flat functions for roads of 25,000 to
//     1,600,000 nodes: time per node and time(4n) / time(n), which stays near
//     4 when the cost grows linearly.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "KXRoadReader/KXRoadReader.h"
#include "framework/grid_connectivity.h"
#include "framework/road_settings.h"
#include "analytic_grid_reader.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// 2 km of road, 7 m wide, every 5 cm: 40,001 x 141 points.
const roadtest::AnalyticGridReader::Data kRoad{0.0, 2000.0, -3.5, 3.5, 0.05, 0.05};

struct GridRoad {
    roadtest::AnalyticGridReader reader{kRoad};
    size_t points = 0;
    std::vector<double> xyz, dz;
    GridRoad() {
        reader.Open("analytic", 1.0);
        points = reader.GetNumberOfDefaultPoints();
        xyz.resize(3 * points);
        dz.resize(points);
    }
};

GridRoad& Grid() {
    static GridRoad grid;
    return grid;
}

void BM_GridPoints(benchmark::State& state, int threads) {
    GridRoad& g = Grid();
    KX::Road::SetRoadThreadCount(threads);
    for (auto _ : state) {
        size_t nU = 0, nV = 0;
        g.reader.GetUVNodes(g.points, g.xyz.data(), g.dz.data(), &nU, &nV, -1.0, kNaN, kNaN, nullptr);
        benchmark::DoNotOptimize(g.xyz.data());
    }
    KX::Road::SetRoadThreadCount(0);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g.points));
}

void BM_TriaConnectivity(benchmark::State& state, int threads) {
    const size_t nU = 40001, nV = 141;
    std::vector<int> conn((nU - 1) * (nV - 1) * 6);
    KX::Road::SetRoadThreadCount(threads);
    for (auto _ : state) {
        size_t size = conn.size();
        if (KX::Road::BuildTriaConnectivity(nU, nV, conn.data(), &size, false) != 0) state.SkipWithError("failed");
        benchmark::DoNotOptimize(conn.data());
    }
    KX::Road::SetRoadThreadCount(0);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(conn.size()));
}

// An RDF road of `nodes` nodes on a grid 25 nodes wide, two triangles per
// cell, with a reference system; written once per size.
std::string RdfFile(int64_t nodes) {
    static std::map<int64_t, std::string> files;
    std::string& path = files[nodes];
    if (!path.empty()) return path;
    path = (std::filesystem::temp_directory_path() /
            ("bench_road_" + std::to_string(::getpid()) + "_" + std::to_string(nodes) + ".rdf"))
               .string();
    const int64_t across = 25, along = nodes / across;
    std::ofstream out(path);
    out << "[MDI_HEADER]\nFILE_TYPE = 'rdf'\nFILE_VERSION = 5.0\nFILE_FORMAT = 'ASCII'\n"
           "[UNITS]\nLENGTH = 'meter'\nANGLE = 'deg'\n[MODEL]\nMETHOD = '3D'\n"
           "[REFSYS]\nOFFSET = 100.0 20.0 0.0\nROTATION_ANGLE_XY_PLANE = 30.0\n"
           "[NODES]\nNUMBER_OF_NODES = "
        << along * across << "\n{ node x_value y_value z_value }\n";
    char line[96];
    for (int64_t i = 0; i < along; ++i)
        for (int64_t j = 0; j < across; ++j) {
            std::snprintf(line, sizeof line, "%lld %.4f %.4f %.6f\n", static_cast<long long>(i * across + j + 1),
                          0.25 * i, 0.25 * j - 3.0, 0.01 * std::sin(0.1 * i) * std::cos(0.3 * j));
            out << line;
        }
    out << "[ELEMENTS]\nNUMBER_OF_ELEMENTS = " << 2 * (along - 1) * (across - 1)
        << "\n{ node_1 node_2 node_3 mu }\n";
    for (int64_t i = 0; i + 1 < along; ++i)
        for (int64_t j = 0; j + 1 < across; ++j) {
            const long long a = i * across + j + 1, b = a + 1, c = a + across, d = c + 1;
            out << a << ' ' << b << ' ' << c << " 1.0\n" << d << ' ' << c << ' ' << b << " 1.0\n";
        }
    return path;
}

void BM_RdfOpenAndMesh(benchmark::State& state, int64_t nodes) {
    const std::string path = RdfFile(nodes);
    std::vector<double> xyz;
    std::vector<int> conn;
    for (auto _ : state) {
        KX::IBase* road = nullptr;
        KX::Road::RoadInfo info;
        if (kxRoadOpen(path.c_str(), 1.0, &road, &info) != 0) {
            state.SkipWithError("open failed");
            break;
        }
        xyz.resize(3 * info.defaultPointCount);
        conn.resize(3 * info.defaultTriaCount);
        if (kxRoadGetRoadMesh(road, info.defaultPointCount, xyz.data(), nullptr, conn.size(), conn.data(), 0.0,
                              false, false) != 0)
            state.SkipWithError("mesh failed");
        kxRoadClose(road);
        benchmark::DoNotOptimize(xyz.data());
    }
    state.SetItemsProcessed(state.iterations() * nodes);
}

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rate, seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const std::string name = r.run_name.function_name;
            const auto it = r.counters.find("items_per_second");
            if (it != r.counters.end()) rate[name] = it->second;
            seconds[name] = r.GetAdjustedRealTime() / 1e3;  // reported in ms
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const int all = omp_get_max_threads();
    for (int threads : {1, all}) {
        benchmark::RegisterBenchmark(("grid_points/threads:" + std::to_string(threads)).c_str(), BM_GridPoints,
                                     threads)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
        benchmark::RegisterBenchmark(("tria_connectivity/threads:" + std::to_string(threads)).c_str(),
                                     BM_TriaConnectivity, threads)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
    }
    const int64_t sizes[] = {25000, 100000, 400000, 1600000};
    for (int64_t n : sizes)
        benchmark::RegisterBenchmark(("rdf_open_mesh/nodes:" + std::to_string(n)).c_str(), BM_RdfOpenAndMesh, n)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
    kxRoadInitialize(nullptr, 0, false);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const std::string a = std::to_string(all);
    const double g1 = reporter.rate["grid_points/threads:1"];
    const double gn = reporter.rate["grid_points/threads:" + a];
    const double c1 = reporter.rate["tria_connectivity/threads:1"];
    const double cn = reporter.rate["tria_connectivity/threads:" + a];
    std::printf("\nGrid road 40001 x 141 points (z and height offset per point)\n");
    std::printf("  grid points   1 thread  %12.4g points/s\n", g1);
    std::printf("  grid points %2d threads %12.4g points/s  speed-up %.2f\n", all, gn, g1 > 0 ? gn / g1 : 0.0);
    std::printf("  connectivity   1 thread  %12.4g ints/s\n", c1);
    std::printf("  connectivity %2d threads %12.4g ints/s  speed-up %.2f\n", all, cn, c1 > 0 ? cn / c1 : 0.0);
    std::printf("RDF open + mesh (time per node; time(4n) / time(n), 4 for linear growth)\n");
    double previous = 0.0;
    for (int64_t n : sizes) {
        const double t = reporter.seconds["rdf_open_mesh/nodes:" + std::to_string(n)];
        std::printf("  %8lld nodes  %9.3f ms  %7.3f us/node", static_cast<long long>(n), 1e3 * t, 1e6 * t / n);
        if (previous > 0) std::printf("  ratio %.2f", t / previous);
        std::printf("\n");
        previous = t;
    }
    for (int64_t n : sizes) {
        std::error_code ec;
        std::filesystem::remove(RdfFile(n), ec);
    }
    benchmark::Shutdown();
    return 0;
}
