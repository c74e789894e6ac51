// Contour step passes of the strain and stress recovery on large meshes: a
// 50 x 50 x 50 Hex8 block (125,000 elements), a Tet4 block of similar element
// count (six tets per cell, 28^3 cells), a 354 x 354 plate of Quad4 shells
// (125,316 elements, nodal rotations varying), a 30^3 Hex20 block and a
// 16^3-cell Tet10 block, under a generic deformation, averaging mode 0.
//
// Every step runs twice, repetitions shuffled: through the library and through
// the plain step of the tests (zqtest::plain_step: kernels writing straight
// into the records, element rows and the nodal mean reading whole records,
// ordinary stores), the driver's step as it was before the records were
// staged and streamed, calling the same kernels. Prints, in one run: elements per second of both on one thread
// and on all threads and their ratio; the bytes each step moves to and from
// memory and, on all threads, the library step's rate against a plain copy
// with ordinary stores, both counted the same way; the speed-up; and the cost
// per element and per node of each family relative to Hex8.
//
// Bytes moved are counted by 64-byte lines, per phase (the element loop, then
// the nodal mean): a line read once per phase costs 64 bytes, a line written
// 64 more, and a line written with an ordinary store is first read (64, its
// read for ownership); a line the streaming stores write whole is not read.
// The records (6 KB each, hundreds of MB in all) are far larger than the
// caches, so the averaging reads back from memory what the loop wrote.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "body_fixture.h"
#include "elements/element_table.h"
#include "plain_step.h"

namespace {

constexpr int kRepetitions = 5;
constexpr size_t kLine = 64;

// ---- Bytes moved -----------------------------------------------------------

// Lines of one record: what the step reads and writes in it, by kind of access.
class RecordLines {
public:
    explicit RecordLines(const celement_stnsts* r)
        : base_(reinterpret_cast<uintptr_t>(r) / kLine * kLine),
          offset_(reinterpret_cast<uintptr_t>(r) - base_) {}
    void read(size_t begin, size_t end) { mark(read_, begin, end); }
    void store(size_t begin, size_t end) { mark(stored_, begin, end); }
    // An ordinary-store head up to the first 16-byte boundary, streamed 16-byte
    // pieces and an ordinary-store tail, as stream_copy writes them.
    void stream(size_t begin, size_t end) {
        const uintptr_t a = base_ + offset_ + begin;
        size_t head = std::min<size_t>(end - begin, (16 - a % 16) % 16);
        store(begin, begin + head);
        const size_t body = (end - begin - head) / 16 * 16;
        mark(streamed_, begin + head, begin + head + body);
        store(begin + head + body, end);
    }
    // Read lines, and those first read for ownership, then written lines.
    double bytes() const {
        return kLine * ((read_ | stored_).count() + (stored_ | streamed_).count());
    }

private:
    static constexpr size_t kMaxLines = sizeof(celement_stnsts) / kLine + 2;
    void mark(std::bitset<kMaxLines>& set, size_t begin, size_t end) {
        if (end <= begin) return;
        for (size_t l = (offset_ + begin) / kLine; l <= (offset_ + end - 1) / kLine; ++l) set.set(l);
    }
    uintptr_t base_, offset_;
    std::bitset<kMaxLines> read_, stored_, streamed_;
};

constexpr size_t kStrainNode = offsetof(celement_stnsts, strain_node);
constexpr size_t kStressNode = offsetof(celement_stnsts, stress_node);
constexpr size_t kCentroid = offsetof(celement_stnsts, strain_elem);
constexpr size_t kNnode = offsetof(celement_stnsts, nnode);
constexpr size_t kNode = offsetof(celement_stnsts, node);
constexpr size_t kStrainBytes = sizeof(double) * zq::kStrainRow;
constexpr size_t kStressBytes = sizeof(double) * zq::kStressRow;

// Bytes of doubles [first, last) of strain row k and of stress row k.
void read_strain(RecordLines& l, int k, int first, int last) {
    l.read(kStrainNode + k * kStrainBytes + 8 * first, kStrainNode + k * kStrainBytes + 8 * last);
}
void read_stress(RecordLines& l, int k, int first, int last) {
    l.read(kStressNode + k * kStressBytes + 8 * first, kStressNode + k * kStressBytes + 8 * last);
}

// What the averaging reads of a record at position k: the position (from
// nnode and the node list up to k, unless the layout gives it), then the row
// values (all, or those the layout leaves open; a uniform record's row 0).
void averaging_reads(RecordLines& l, int k, zq::RecordLayout layout) {
    if (layout == zq::RecordLayout::Partial) l.read(kNnode, kNode + 4 * (k + 1));
    if (zq::is_uniform(layout)) k = 0;
    switch (layout) {
    case zq::RecordLayout::OneLayer:
    case zq::RecordLayout::OneLayerUniform:
        read_strain(l, k, 0, 6);
        read_stress(l, k, 0, 6);
        return;
    case zq::RecordLayout::TwoLayers:
    case zq::RecordLayout::TwoLayersUniform:
        read_strain(l, k, 0, 6);
        read_strain(l, k, 12, 18);
        read_stress(l, k, 0, 12);
        return;
    case zq::RecordLayout::Partial:
        break;
    }
    read_strain(l, k, 0, zq::kStrainRow);
    read_stress(l, k, 0, zq::kStressRow);
}

// Bytes one step of contour c moves, through the library (streamed) or the
// plain step. Node rows and element rows are 16-byte multiples in 16-byte
// aligned vectors, so the library streams them whole.
double step_bytes(const zqtest::Contour& c, bool streamed) {
    const zq::IPartBase_new& p = c.body.part;
    constexpr double kOutputRow = sizeof(float) * (zq::kStrainRow + zq::kStressRow);
    const double write_factor = streamed ? 1.0 : 2.0;
    // Element loop: information blocks, positions (and angles for shells and
    // beams), the element arrays, connectivity, the record parts written and
    // the element rows. Averaging: the lists, the record lines read, the
    // layouts (library) and the node rows.
    double bytes = 8.0 * static_cast<double>(c.info.size()) + 28.0 * p.nnode;
    bytes += p.nnode * (kOutputRow * write_factor + 16.0) + (streamed ? p.nelem : 0);
    bool angles = false;
    for (int32_t e = 0; e < p.nelem; ++e) {
        const zq::ElementType& t = zq::element_type(p.type_elem[e]);
        const int n = t.nodes;
        angles = angles || t.property == zq::PropertyKind::Shell || t.property == zq::PropertyKind::Beam;
        // element arrays, connectivity, element rows, the element's list
        // entries; the library's averaging reads the connectivity again
        bytes += 16.0 + 4.0 * n + kOutputRow * write_factor + 4.0 * n;
        if (streamed && t.record != zq::RecordLayout::Partial && !zq::is_uniform(t.record))
            bytes += 8.0 + 4.0 * n;
        const celement_stnsts* r = &c.records[e];
        RecordLines loop(r), averaging(r);
        const bool staged = streamed && t.record != zq::RecordLayout::Partial;
        auto write = [&](size_t begin, size_t end) {
            staged ? loop.stream(begin, end) : loop.store(begin, end);
        };
        write(kStrainNode, kStrainNode + n * kStrainBytes);
        write(kStressNode, kStressNode + n * kStressBytes);
        write(kCentroid, kNode + 4 * n);
        for (int k = 0; k < n; ++k)
            averaging_reads(averaging, k, streamed ? t.record : zq::RecordLayout::Partial);
        bytes += loop.bytes() + averaging.bytes();
    }
    return bytes + (angles ? 24.0 * p.nnode : 0.0);
}

// ---- Meshes and runs ---------------------------------------------------------

struct Mesh {
    const char* name;
    zqtest::Body body;
    std::vector<double> x, e;
    std::unique_ptr<zqtest::Contour> contour;
    double plain_bytes = 0, step_bytes = 0;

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
        plain_bytes = ::step_bytes(*contour, false);
        step_bytes = ::step_bytes(*contour, true);
    }
    int32_t elements() const { return body.part.nelem; }
};

// Rates by benchmark name, one per repetition.
std::map<std::string, std::vector<double>> g_elements, g_bytes;

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

std::string range(const std::vector<double>& v, double scale) {
    if (v.empty()) return "-";
    char buf[64];
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    std::snprintf(buf, sizeof buf, "%.3g-%.3g", *lo * scale, *hi * scale);
    return buf;
}

void set_counters(benchmark::State& state, double elements, double bytes) {
    state.counters["elements/s"] = benchmark::Counter(elements, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes/s"] = benchmark::Counter(bytes, benchmark::Counter::kIsIterationInvariantRate);
}

// The library's step on `threads` threads: the host sets its OpenMP default,
// which the library reads and never changes.
void run_step(benchmark::State& state, Mesh* m, int threads) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    for (auto _ : state) m->contour->step(m->x, m->e);
    omp_set_num_threads(saved);
    set_counters(state, m->elements(), m->step_bytes);
}

void run_plain(benchmark::State& state, Mesh* m, int threads) {
    for (auto _ : state) zqtest::plain_step(*m->contour, m->x, m->e, threads);
    set_counters(state, m->elements(), m->plain_bytes);
}

// A plain copy on all threads, each its own slice, with ordinary 16-byte loads
// and stores: every destination line is read for ownership, so a copy of n
// bytes moves 3n.
void run_copy(benchmark::State& state, size_t bytes) {
    const size_t n = bytes / 16 * 16;
    std::vector<double> src(n / 8, 1.0), dst(n / 8, 0.0);
    const int threads = omp_get_max_threads();
    for (auto _ : state) {
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int t = 0; t < threads; ++t) {
            const size_t lo = n / 16 * t / threads * 2, hi = n / 16 * (t + 1) / threads * 2;
#if defined(__SSE2__)
            for (size_t i = lo; i < hi; i += 2) _mm_store_pd(&dst[i], _mm_load_pd(&src[i]));
#else
            for (size_t i = lo; i < hi; ++i) dst[i] = src[i];
#endif
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.counters["bytes/s"] = benchmark::Counter(3.0 * n, benchmark::Counter::kIsIterationInvariantRate);
}

class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            const std::string& name = r.run_name.function_name;
            if (auto it = r.counters.find("elements/s"); it != r.counters.end())
                g_elements[name].push_back(it->second);
            if (auto it = r.counters.find("bytes/s"); it != r.counters.end())
                g_bytes[name].push_back(it->second);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

double rate(const std::string& name) { return median(g_elements[name]); }

void print_step_against_plain(const std::vector<Mesh*>& meshes, int all) {
    std::printf("\nStep against the plain step (medians of %d shuffled repetitions; ranges in "
                "million elements per second)\n", kRepetitions);
    std::printf("%-6s %-8s %12s %12s %7s %17s %17s\n", "mesh", "threads", "plain el/s",
                "step el/s", "ratio", "plain range", "step range");
    for (const Mesh* m : meshes)
        for (const char* threads : {"1thread", "allthreads"}) {
            const std::string s = std::string(m->name) + "/" + threads;
            const double plain = rate("plain/" + s), step = rate("step/" + s);
            std::printf("%-6s %-8d %12.3g %12.3g %7.2f %17s %17s\n", m->name,
                        threads[0] == '1' ? 1 : all, plain, step, plain > 0 ? step / plain : 0.0,
                        range(g_elements["plain/" + s], 1e-6).c_str(),
                        range(g_elements["step/" + s], 1e-6).c_str());
        }
    std::printf("goal: Hex8 and Tet4 on all threads, step / plain >= 1.25 (the plain step calls "
                "the library's kernels: what they gain shows against a build of the previous "
                "commit only)\n");
}

void print_bandwidth(const std::vector<Mesh*>& meshes) {
    std::printf("\nBytes moved per element, and on all threads against the plain copy (both "
                "counted with reads for ownership)\n");
    std::printf("%-6s %10s %10s %7s %10s %10s %10s %7s\n", "mesh", "plain B/el", "step B/el",
                "ratio", "plain GB/s", "step GB/s", "copy GB/s", "step/copy");
    for (const Mesh* m : meshes) {
        const double el = m->elements();
        const std::string s = std::string(m->name) + "/allthreads";
        const double plain_bw = median(g_bytes["plain/" + s]), step_bw = median(g_bytes["step/" + s]);
        const double copy_bw = median(g_bytes[std::string("copy/") + m->name]);
        std::printf("%-6s %10.0f %10.0f %7.2f %10.2f %10.2f %10.2f %7.2f\n", m->name,
                    m->plain_bytes / el, m->step_bytes / el, m->plain_bytes / m->step_bytes,
                    plain_bw / 1e9, step_bw / 1e9, copy_bw / 1e9, copy_bw > 0 ? step_bw / copy_bw : 0.0);
    }
    std::printf("goal: step / copy >= 0.5 once memory-bound\n");
}

void print_speed_up(const std::vector<Mesh*>& meshes, int all) {
    std::printf("\n%-6s %12s %14s %9s\n", "mesh", "el/s 1 thr", "el/s all thr", "speed-up");
    for (const Mesh* m : meshes) {
        const std::string s = std::string("step/") + m->name;
        const double one = rate(s + "/1thread"), many = rate(s + "/allthreads");
        std::printf("%-6s %12.3g %14.3g %9.2f\n", m->name, one, many, one > 0 ? many / one : 0.0);
    }
    std::printf("threads: %d; goal: Hex8 speed-up >= 6 on 8 threads\n", all);
}

// Per element and per node cost of each family against Hex8, from the rates
// of the same run.
void print_family_costs(const Mesh& hex8, const std::vector<Mesh*>& families) {
    std::printf("\n%-6s %9s %18s %18s\n", "family", "elements", "el cost 1/all thr",
                "node cost 1/all");
    const std::string h = std::string("step/") + hex8.name;
    const double hex_one = rate(h + "/1thread"), hex_all = rate(h + "/allthreads");
    for (const Mesh* m : families) {
        const std::string s = std::string("step/") + m->name;
        const double one = rate(s + "/1thread"), many = rate(s + "/allthreads");
        const int n = zq::element_type(m->body.part.type_elem[0]).nodes;
        const double c1 = one > 0 ? hex_one / one : 0.0, ca = many > 0 ? hex_all / many : 0.0;
        std::printf("%-6s %9d %8.2f / %-7.2f %8.2f / %-7.2f\n", m->name, m->elements(), c1, ca,
                    c1 * 8 / n, ca * 8 / n);
    }
    std::printf("cost relative to Hex8 (time per element, and per element node); goal: node "
                "cost at most 2\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Repetitions of all benchmarks shuffled, unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    char shuffle[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, shuffle);
    int nargs = static_cast<int>(args.size());
    benchmark::Initialize(&nargs, args.data());
    const int all = omp_get_max_threads();
    auto block = [](int cells, bool tets) {
        return [=](zqtest::Body& b) { zqtest::add_block(b, cells, cells, cells, tets); };
    };
    auto quadratic = [](int cells, bool tets) {
        return [=](zqtest::Body& b) { zqtest::add_quadratic_block(b, cells, cells, cells, tets); };
    };
    Mesh hex("Hex8", block(50, false)), tet("Tet4", block(28, true));
    Mesh quad4("Quad4", [](zqtest::Body& b) { zqtest::add_plate(b, 354, 354, 0.1); });
    Mesh hex20("Hex20", quadratic(30, false)), tet10("Tet10", quadratic(16, true));
    const std::vector<Mesh*> meshes = {&hex, &tet, &quad4, &hex20, &tet10};
    for (Mesh* m : meshes) {
        for (int threads : {1, all}) {
            const std::string s = std::string(m->name) + (threads == 1 ? "/1thread" : "/allthreads");
            benchmark::RegisterBenchmark(("plain/" + s).c_str(), run_plain, m, threads)
                ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(kRepetitions);
            benchmark::RegisterBenchmark(("step/" + s).c_str(), run_step, m, threads)
                ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(kRepetitions);
        }
        // A copy that moves as many bytes as the library's step.
        benchmark::RegisterBenchmark((std::string("copy/") + m->name).c_str(), run_copy,
                                     static_cast<size_t>(m->step_bytes / 3))
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3)->Repetitions(kRepetitions);
    }
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    print_step_against_plain(meshes, all);
    print_bandwidth(meshes);
    print_speed_up(meshes, all);
    print_family_costs(hex, {&quad4, &hex20, &tet10});
    return 0;
}
