// Throughput of convert_result_from_hpc_to_post against a plain block copy of
// the same partial files on the same filesystem.
//
// Data, generated in a temporary directory under /tmp and removed at the end:
// 16 processes; the result family holds 100 records of one array of 10^5
// doubles (10^7 doubles in all), split into 64 blocks dealt round-robin to the
// processes; the first record carries the tables, the others reuse them. The
// displacement family holds one small record. Throughput counts the bytes read
// plus the bytes written per second.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "zqpostslv/hpc_merge.h"

namespace {

namespace fs = std::filesystem;

constexpr int kProcs = 16;
constexpr int kRecords = 100;
constexpr int64_t kLength = 100000;  // doubles per record
constexpr int kBlocks = 64;
constexpr size_t kPayload = 256;

struct Out {
    std::string s;
    void i32(int32_t v) { s.append(reinterpret_cast<const char*>(&v), sizeof v); }
    void i64(int64_t v) { s.append(reinterpret_cast<const char*>(&v), sizeof v); }
    void f64(const double* v, int64_t n) {
        s.append(reinterpret_cast<const char*>(v), static_cast<size_t>(n) * sizeof(double));
    }
};

void write_file(const fs::path& p, const std::string& bytes) {
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
        std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", p.c_str());
        std::exit(1);
    }
}

// Writes one single-table family: `records` records of one array of `length`
// doubles split into `blocks` blocks, block b owned by process b % nproc.
void write_family(const std::string& base, const char* ext, int records, int64_t length,
                  int blocks) {
    std::vector<std::vector<int>> owned(kProcs);
    for (int b = 0; b < blocks; ++b) owned[b % kProcs].push_back(b);
    auto first = [&](int b) { return b * length / blocks; };
    std::vector<double> values(static_cast<size_t>(length));
    const std::string payload(kPayload, 'p');
    for (int k = 0; k < kProcs; ++k) {
        Out o;
        o.s.assign(100, 'H');
        for (int r = 0; r < records; ++r) {
            for (int64_t i = 0; i < length; ++i) values[i] = r * 1e6 + i;
            int64_t block_bytes = 0;
            for (int b : owned[k]) block_bytes += (first(b + 1) - first(b)) * 8;
            if (k == 0) {
                o.i32(r == 0 ? 1 : 0);
                o.i32(1);
            }
            if (r == 0) {
                o.i64(static_cast<int64_t>(owned[k].size()));
                o.i64(length);
                for (int b : owned[k]) {
                    o.i64(first(b + 1) - first(b));
                    o.i64(first(b));
                }
            }
            if (k == 0) {
                o.i64(static_cast<int64_t>(o.s.size() + 8 + kPayload));
                o.s += payload;
                o.i64(static_cast<int64_t>(o.s.size() + 8 + block_bytes + kPayload));
            }
            for (int b : owned[k]) o.f64(values.data() + first(b), first(b + 1) - first(b));
            if (k == 0) o.s += payload;
        }
        write_file(base + ext + std::to_string(k), o.s);
    }
}

struct Dataset {
    fs::path dir;
    std::string base;
    std::vector<fs::path> partials;
    int64_t read_bytes = 0;  // bytes of all partial files past their headers
};

Dataset make_dataset() {
    char tmpl[] = "/tmp/zq_bench_hpc_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    Dataset d;
    d.dir = tmpl;
    d.base = (d.dir / "job").string();
    write_family(d.base, ".res", kRecords, kLength, kBlocks);
    write_family(d.base, ".disp", 1, 1000, kProcs);
    write_file(d.base + ".zqhpc", std::string("\0\0\0\0\x10\0\0\0\0\0\0\0", 12));
    fs::create_directory(d.dir / "copy");
    for (const char* ext : {".res", ".disp"}) {
        for (int k = 0; k < kProcs; ++k) {
            d.partials.push_back(d.base + ext + std::to_string(k));
            d.read_bytes += static_cast<int64_t>(fs::file_size(d.partials.back())) - 100;
        }
    }
    return d;
}

void merge(benchmark::State& state, const Dataset& d) {
    std::wstring wide(d.base.begin(), d.base.end());
    int64_t bytes = 0;
    for (auto _ : state) {
        if (convert_result_from_hpc_to_post(wide.data()) != 1) {
            state.SkipWithError("merge failed");
            return;
        }
        bytes += d.read_bytes + static_cast<int64_t>(fs::file_size(d.base + ".res") +
                                                     fs::file_size(d.base + ".disp"));
    }
    state.SetBytesProcessed(bytes);
}

// Reference: every partial file copied whole in 1 MiB blocks.
void plain_copy(benchmark::State& state, const Dataset& d) {
    std::vector<char> buf(size_t{1} << 20);
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const fs::path& src : d.partials) {
            std::FILE* in = std::fopen(src.c_str(), "rb");
            std::FILE* out = std::fopen((d.dir / "copy" / src.filename()).c_str(), "wb");
            if (in == nullptr || out == nullptr) {
                state.SkipWithError("copy failed");
                return;
            }
            size_t n;
            while ((n = std::fread(buf.data(), 1, buf.size(), in)) > 0) {
                std::fwrite(buf.data(), 1, n, out);
                bytes += 2 * static_cast<int64_t>(n);
            }
            std::fclose(in);
            if (std::fclose(out) != 0) {
                state.SkipWithError("copy failed");
                return;
            }
        }
    }
    state.SetBytesProcessed(bytes);
}

// Console output plus the best throughput of each kind for the summary line.
class Summary : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const auto it = r.counters.find("bytes_per_second");
            if (r.error_occurred || it == r.counters.end()) continue;
            const std::string kind = r.benchmark_name().substr(0, r.benchmark_name().find('/'));
            best[kind] = std::max(best[kind], static_cast<double>(it->second));
        }
    }
    std::map<std::string, double> best;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const Dataset d = make_dataset();
    // Alternate the two so that neither profits alone from a quiet machine.
    for (int round = 1; round <= 2; ++round) {
        const std::string tag = "/round:" + std::to_string(round);
        benchmark::RegisterBenchmark(("merge" + tag).c_str(), merge, d)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("plain_copy" + tag).c_str(), plain_copy, d)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    Summary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    benchmark::Shutdown();
    fs::remove_all(d.dir);

    const double m = summary.best["merge"], c = summary.best["plain_copy"];
    if (m > 0 && c > 0) {
        std::printf("\n16 processes, %d records, %lld doubles: merge %.0f MB/s, plain copy %.0f MB/s "
                    "(read + written); merge / copy = %.2f (goal >= 0.50)\n",
                    kRecords, static_cast<long long>(kRecords * kLength), m / 1e6, c / 1e6, m / c);
    }
    return 0;
}
