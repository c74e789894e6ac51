// Road reader throughput, measured in one run:
//  1. grid points evaluated per second on a large analytic grid road (the
//     framework's row-parallel loop over a closed-form surface) on 1 thread,
//     4 threads and all threads, with the speed-ups over 1 thread, against a
//     bare OpenMP loop computing the same points (the framework's overhead,
//     and a reference for what the shared machine gives at that thread count);
//  2. triangle connectivity of the same grid built per second (ints written)
//     on the same thread counts;
//  3. RDF open plus mesh through the flat functions for roads of 25,000 to
//     1,600,000 nodes: time per node and time(4n) / time(n), which stays near
//     4 when the cost grows linearly;
//  4. CRG loading of one 20,000 x 201 grid written in each of the four
//     payload formats: time per format and binary against text of the same
//     precision;
//  5. CRG grid points evaluated per second (plan position, the road
//     coordinate found again, elevation) through the CRG reader on that grid,
//     straight and with a winding heading channel, on 1 thread, 4 threads
//     and all threads, with the speed-ups over 1 thread.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "KXRoadReader/KXRoadReader.h"
#include "analytic_grid_reader.h"
#include "crg/crg_api.h"
#include "crg/crg_reader.h"
#include "crg_test_files.h"
#include "framework/grid_connectivity.h"
#include "framework/road_settings.h"
#include "road_test_support.h"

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

// The same points and height offsets from a bare OpenMP loop over the
// closed-form surface: what the evaluation costs without the framework.
void BM_PlainLoop(benchmark::State& state, int threads) {
    GridRoad& g = Grid();
    size_t nU = 0, nV = 0;
    double du = 0, dv = 0;
    g.reader.FindNumberOfUV(-1.0, &nU, &nV, &du, &dv, kNaN, kNaN);
    const int rows = static_cast<int>(nU);
    const double vMin = g.reader.GetVMin();
    volatile double scaleSource = 1.0;  // unscaled and rescaled as the reader does, not folded away
    const double scale = scaleSource;
    for (auto _ : state) {
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int i = 0; i < rows; ++i) {
            const double u = i * du / scale;
            for (size_t j = 0; j < nV; ++j) {
                const double v = (j * dv + vMin) / scale;
                double* p = &g.xyz[3 * (i * nV + j)];
                p[0] = u * scale;
                p[1] = v * scale;
                p[2] = roadtest::AnalyticGridReader::Height(u, v) * scale;
                g.dz[i * nV + j] = roadtest::AnalyticGridReader::DeltaZ(u, v) * scale;
            }
        }
        benchmark::DoNotOptimize(g.xyz.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(nU * nV));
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

// The CRG grid: 20,000 rows 3.5 cm apart (700 m) and 201 long sections, 7 m
// wide; elevations that every format holds exactly.
constexpr size_t kCrgRows = 20000, kCrgSections = 201;

struct CrgFiles {
    roadtest::TempDir dir;
    std::map<std::string, std::string> paths;  // by format name, and "curved"
    CrgFiles() {
        const roadtest::CrgContent straight = roadtest::GeneratedCrgRoad(kCrgRows, kCrgSections, 0.035, false);
        for (roadtest::CrgFormat f : roadtest::kCrgFormats) {
            const std::string name = roadtest::CrgFormatName(f);
            paths[name] = dir.Write(name + ".crg", roadtest::CrgFile(straight, f));
        }
        const roadtest::CrgContent curved = roadtest::GeneratedCrgRoad(kCrgRows, kCrgSections, 0.035, true);
        paths["curved"] = dir.Write("curved.crg", roadtest::CrgFile(curved, roadtest::CrgFormat::kKDBI));
    }
};

CrgFiles& Crg() {
    static CrgFiles files;
    return files;
}

void BM_CrgLoad(benchmark::State& state, std::string format) {
    const std::string& path = Crg().paths[format];
    for (auto _ : state) {
        const int id = KX::Road::Crg::crgLoaderReadFile(path.c_str());
        if (id <= 0) {
            state.SkipWithError("load failed");
            break;
        }
        KX::Road::Crg::crgDataSetRelease(id);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kCrgRows * kCrgSections));
}

void BM_CrgGrid(benchmark::State& state, std::string road, int threads) {
    static std::map<std::string, KX::Road::CRGReader*> readers;  // opened once, kept to the end
    KX::Road::CRGReader*& reader = readers[road];
    if (reader == nullptr) {
        reader = new KX::Road::CRGReader;
        reader->Open(Crg().paths[road].c_str(), 1.0);
    }
    const size_t points = reader->GetNumberOfDefaultPoints();
    static std::vector<double> xyz;  // shared by the runs: its pages are faulted in once
    xyz.resize(3 * points);
    KX::Road::SetRoadThreadCount(threads);
    for (auto _ : state) {
        size_t nU = 0, nV = 0;
        reader->GetUVNodes(points, xyz.data(), nullptr, &nU, &nV, -1.0, kNaN, kNaN, nullptr);
        benchmark::DoNotOptimize(xyz.data());
    }
    KX::Road::SetRoadThreadCount(0);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points));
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
    // A fixed threshold for mapping large blocks: glibc otherwise raises it
    // after the first free up to 32 MB, so the buffers of the smaller roads
    // would come back from the heap already faulted in while those of the
    // largest are mapped afresh each time, and time(4n)/time(n) would measure
    // the allocator rather than the reader.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    const int all = omp_get_max_threads();
    const int some = std::min(4, all);  // a count that a shared machine can still give
    std::vector<int> counts{1};
    if (some > 1) counts.push_back(some);
    if (all > some) counts.push_back(all);
    for (int threads : counts) {
        benchmark::RegisterBenchmark(("grid_points/threads:" + std::to_string(threads)).c_str(), BM_GridPoints,
                                     threads)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
        benchmark::RegisterBenchmark(("plain_loop/threads:" + std::to_string(threads)).c_str(), BM_PlainLoop,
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
    const char* crgFormats[] = {"LRFI", "LDFI", "KRBI", "KDBI"};
    for (const char* f : crgFormats)
        benchmark::RegisterBenchmark((std::string("crg_load/") + f).c_str(), BM_CrgLoad, std::string(f))
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
    const std::vector<int>& crgThreads = counts;
    for (const char* road : {"KDBI", "curved"})
        for (int threads : crgThreads)
            benchmark::RegisterBenchmark(
                (std::string("crg_grid/") + (road == std::string("curved") ? "curved" : "straight") +
                 "/threads:" + std::to_string(threads)).c_str(),
                BM_CrgGrid, std::string(road), threads)
                ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
    kxRoadInitialize(nullptr, 0, false);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nGrid road 40001 x 141 points (z and height offset per point)\n");
    const double g1 = reporter.rate["grid_points/threads:1"];
    const double c1 = reporter.rate["tria_connectivity/threads:1"];
    for (int threads : counts) {
        const std::string t = std::to_string(threads);
        const double g = reporter.rate["grid_points/threads:" + t];
        const double p = reporter.rate["plain_loop/threads:" + t];
        const double c = reporter.rate["tria_connectivity/threads:" + t];
        std::printf("  %2d threads  grid %10.4g points/s (speed-up %5.2f; %4.2f of the plain loop)  "
                    "connectivity %10.4g ints/s (speed-up %5.2f)\n",
                    threads, g, g1 > 0 ? g / g1 : 0.0, p > 0 ? g / p : 0.0, c, c1 > 0 ? c / c1 : 0.0);
    }
    std::printf("RDF open + mesh (time per node; time(4n) / time(n), 4 for linear growth)\n");
    double previous = 0.0;
    for (int64_t n : sizes) {
        const double t = reporter.seconds["rdf_open_mesh/nodes:" + std::to_string(n)];
        std::printf("  %8lld nodes  %9.3f ms  %7.3f us/node", static_cast<long long>(n), 1e3 * t, 1e6 * t / n);
        if (previous > 0) std::printf("  ratio %.2f", t / previous);
        std::printf("\n");
        previous = t;
    }
    std::printf("CRG load of a %zu x %zu grid (time per format; binary against text of the same precision)\n",
                kCrgRows, kCrgSections);
    for (const char* f : crgFormats)
        std::printf("  %s %9.1f ms\n", f, 1e3 * reporter.seconds[std::string("crg_load/") + f]);
    const double lrfi = reporter.seconds["crg_load/LRFI"], ldfi = reporter.seconds["crg_load/LDFI"];
    std::printf("  KRBI / LRFI %.3f   KDBI / LDFI %.3f\n", lrfi > 0 ? reporter.seconds["crg_load/KRBI"] / lrfi : 0.0,
                ldfi > 0 ? reporter.seconds["crg_load/KDBI"] / ldfi : 0.0);
    std::printf("CRG grid points per second through the reader (%zu points)\n", kCrgRows * kCrgSections);
    for (const char* road : {"straight", "curved"}) {
        const double one = reporter.rate[std::string("crg_grid/") + road + "/threads:1"];
        for (int threads : crgThreads) {
            const double r = reporter.rate[std::string("crg_grid/") + road + "/threads:" + std::to_string(threads)];
            std::printf("  %-8s %2d threads %10.4g points/s (speed-up %5.2f)\n", road, threads, r,
                        one > 0 ? r / one : 0.0);
        }
    }
    for (int64_t n : sizes) {
        std::error_code ec;
        std::filesystem::remove(RdfFile(n), ec);
    }
    benchmark::Shutdown();
    return 0;
}
