// This file holds convert_result_from_hpc_to_post: the merge of the partial
// result files of a parallel solver run (layout in zqpostslv/hpc_merge.h).
//
// Layout of one record in process 0's partial file of a family, from byte 100:
//   int32 f1, int32 f2
//   f1 == 1: int64 n, int64 M (n', M' for two-table families), then n entries
//            (int64 count, int64 offset, both in doubles) of table A, then n'
//            entries of table B
//   int64 P1, first payload up to absolute offset P1
//   int64 P2, f2 == 1: data blocks of table A, second payload up to P2
//   two-table families: int64 P3, f2 == 1: data blocks of table B, third
//            payload up to P3
// A process k >= 1 holds, per record, only its tables (f1 == 1) and its data
// blocks (f2 == 1), in the same order. The merged record is: payload 1,
// merged array A (f2 == 1), payload 2, merged array B (f2 == 1), payload 3.
#include "zqpostslv/hpc_merge.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/utf8.h"

static_assert(std::endian::native == std::endian::little,
              "the HPC result files are little-endian and read as stored");
static_assert(sizeof(long) >= sizeof(int64_t), "file offsets go through fseek/ftell");

namespace {

constexpr int64_t kHeaderBytes = 100;
constexpr int64_t kEntryBytes = 2 * sizeof(int64_t);  // count, offset
constexpr size_t kCopyBlock = size_t{1} << 20;

// One kind of partial file and its merged file.
struct Family {
    const char* ext;
    int tables;  // distributed arrays per record: 1 (result, displacement) or 2
};
constexpr Family kResult{".res", 1};
constexpr Family kDisplacement{".disp", 1};
constexpr Family kStrain{".strain", 2};
constexpr Family kStress{".stress", 2};

// Owning stdio handle.
class File {
public:
    File() = default;
    explicit File(std::FILE* f) : f_(f) {}
    File(File&& o) noexcept : f_(o.f_) { o.f_ = nullptr; }
    File& operator=(File&& o) noexcept {
        if (this != &o) {
            close();
            f_ = o.f_;
            o.f_ = nullptr;
        }
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { close(); }

    std::FILE* get() const { return f_; }
    // False when the final flush or the close failed.
    bool close() {
        std::FILE* f = f_;
        f_ = nullptr;
        return f == nullptr || std::fclose(f) == 0;
    }

private:
    std::FILE* f_ = nullptr;
};

// A partial file opened for reading. Its size is taken at open and every read
// is checked against the bytes left, so no count read from the file can make
// a read run past its end.
class PartialFile {
public:
    // False when the file cannot be opened or is shorter than its header.
    bool open(const std::string& path) {
        file_ = File(std::fopen(path.c_str(), "rb"));
        std::FILE* f = file_.get();
        if (f == nullptr || std::fseek(f, 0, SEEK_END) != 0) return false;
        const long size = std::ftell(f);
        if (size < kHeaderBytes || std::fseek(f, kHeaderBytes, SEEK_SET) != 0) return false;
        size_ = size;
        pos_ = kHeaderBytes;
        return true;
    }

    int64_t size() const { return size_; }
    int64_t pos() const { return pos_; }
    int64_t left() const { return size_ - pos_; }

    bool read(void* dst, int64_t bytes) {
        if (bytes < 0 || bytes > left()) return false;
        const size_t n = static_cast<size_t>(bytes);
        if (n != 0 && std::fread(dst, 1, n, file_.get()) != n) return false;
        pos_ += bytes;
        return true;
    }
    template <class T>
    bool read_value(T& v) {
        return read(&v, sizeof v);
    }

    // Copies the bytes from the current position up to the absolute offset
    // `end` into `out`; an end before the position or past the file fails.
    bool copy_to(int64_t end, std::FILE* out, std::vector<char>& buf) {
        if (end < pos_ || end > size_) return false;
        while (pos_ < end) {
            const size_t n = static_cast<size_t>(std::min<int64_t>(end - pos_, buf.size()));
            if (!read(buf.data(), static_cast<int64_t>(n))) return false;
            if (std::fwrite(buf.data(), 1, n, out) != n) return false;
        }
        return true;
    }

private:
    File file_;
    int64_t size_ = 0;
    int64_t pos_ = 0;
};

// One distributed array of a family with every process's block table, kept
// from record to record until the next table record replaces them.
struct Gather {
    std::vector<std::vector<int64_t>> entries;  // per process: count, offset pairs
    std::vector<double> merged;
};

std::string partial_path(const std::string& base, const Family& fam, int k) {
    return base + fam.ext + std::to_string(k);
}

// Reads the tables of a record with f1 == 1 from every process: first each
// process's block counts and array lengths, then each process's entries.
// Every entry must lie inside the new array; no array may be longer than all
// the family's partial files together could fill (`family_bytes`), which also
// bounds the allocation.
bool read_tables(std::vector<PartialFile>& part, int tables, int64_t family_bytes,
                 Gather* g) {
    const size_t nproc = part.size();
    std::vector<int64_t> counts(nproc * tables);
    int64_t length[2] = {0, 0};
    for (size_t k = 0; k < nproc; ++k) {
        for (int t = 0; t < tables; ++t) {
            int64_t n, m;
            if (!part[k].read_value(n) || !part[k].read_value(m)) return false;
            if (n < 0 || m < 0) return false;
            counts[k * tables + t] = n;
            length[t] = m;  // the last process's length holds
        }
    }
    for (int t = 0; t < tables; ++t) {
        if (length[t] > family_bytes / static_cast<int64_t>(sizeof(double))) return false;
    }
    for (size_t k = 0; k < nproc; ++k) {
        for (int t = 0; t < tables; ++t) {
            const int64_t n = counts[k * tables + t];
            if (n > part[k].left() / kEntryBytes) return false;
            std::vector<int64_t>& e = g[t].entries[k];
            e.resize(static_cast<size_t>(2 * n));
            if (!part[k].read(e.data(), n * kEntryBytes)) return false;
            for (int64_t i = 0; i < n; ++i) {
                const int64_t count = e[2 * i], offset = e[2 * i + 1];
                if (count < 0 || offset < 0 || count > length[t] || offset > length[t] - count)
                    return false;
            }
        }
    }
    for (int t = 0; t < tables; ++t) g[t].merged.resize(static_cast<size_t>(length[t]));
    return true;
}

// Reads every process's data blocks of one array, in process and table order,
// into the merged array at their offsets.
bool gather_blocks(std::vector<PartialFile>& part, Gather& g) {
    const int64_t length = static_cast<int64_t>(g.merged.size());
    for (size_t k = 0; k < part.size(); ++k) {
        const std::vector<int64_t>& e = g.entries[k];
        for (size_t i = 0; i < e.size(); i += 2) {
            const int64_t count = e[i], offset = e[i + 1];
            if (offset > length - count) return false;  // held by read_tables
            if (!part[k].read(g.merged.data() + offset,
                              count * static_cast<int64_t>(sizeof(double))))
                return false;
        }
    }
    return true;
}

// Merges one family, record by record, until process 0's file is used up.
// Every record consumes at least 24 bytes of process 0's file and no end
// offset may lie before the current position or past the file, so the loop
// ends. A family whose first record has no tables gathers into empty tables.
bool merge_family(const std::string& base, const Family& fam, int nproc, std::FILE* out,
                  std::vector<char>& buf) {
    std::vector<PartialFile> part(static_cast<size_t>(nproc));
    int64_t family_bytes = 0;
    for (int k = 0; k < nproc; ++k) {
        if (!part[k].open(partial_path(base, fam, k))) return false;
        family_bytes += part[k].size();
    }
    Gather g[2];
    for (int t = 0; t < fam.tables; ++t) g[t].entries.assign(part.size(), {});

    PartialFile& p0 = part[0];
    while (p0.left() > 0) {
        int32_t f1, f2;
        if (!p0.read_value(f1) || !p0.read_value(f2)) return false;
        if (f1 == 1 && !read_tables(part, fam.tables, family_bytes, g)) return false;
        int64_t end;
        if (!p0.read_value(end) || !p0.copy_to(end, out, buf)) return false;
        for (int t = 0; t < fam.tables; ++t) {
            if (!p0.read_value(end)) return false;
            if (f2 == 1) {
                if (!gather_blocks(part, g[t])) return false;
                const size_t m = g[t].merged.size();
                if (m != 0 && std::fwrite(g[t].merged.data(), sizeof(double), m, out) != m)
                    return false;
            }
            if (!p0.copy_to(end, out, buf)) return false;
        }
    }
    return true;
}

// The merged files of one call. Unless committed, the destructor closes and
// removes every file that was created, also when an exception unwinds.
class MergedFiles {
public:
    ~MergedFiles() {
        if (committed_) return;
        for (size_t i = 0; i < files_.size(); ++i) {
            files_[i].close();
            std::remove(paths_[i].c_str());
        }
    }

    // Creates (truncating) the file and writes the 100-space header.
    std::FILE* create(std::string path) {
        // Reserved first, so that nothing can throw between creating the file
        // and recording it for removal.
        files_.reserve(files_.size() + 1);
        paths_.reserve(paths_.size() + 1);
        File f(std::fopen(path.c_str(), "wb"));
        if (f.get() == nullptr) return nullptr;
        paths_.push_back(std::move(path));
        files_.push_back(std::move(f));
        const std::string header(kHeaderBytes, ' ');
        std::FILE* out = files_.back().get();
        return std::fwrite(header.data(), 1, header.size(), out) == header.size() ? out : nullptr;
    }

    // Closes every file; true when all data reached them, and they are kept.
    bool commit() {
        bool ok = true;
        for (File& f : files_) ok = f.close() && ok;
        committed_ = ok;
        return ok;
    }

private:
    std::vector<std::string> paths_;
    std::vector<File> files_;
    bool committed_ = false;
};

int convert(const std::string& base) {
    int32_t desc[3];  // status, N, flag
    {
        File f(std::fopen((base + ".zqhpc").c_str(), "rb"));
        if (f.get() == nullptr || std::fread(desc, sizeof desc, 1, f.get()) != 1) return -1;
    }
    const int32_t status = desc[0], nproc = desc[1];
    const bool with_stress = desc[2] == 1;
    if (status == 1) return -1;

    std::vector<Family> merge_order = {kResult, kDisplacement};
    if (with_stress) {
        merge_order.push_back(kStrain);
        merge_order.push_back(kStress);
    }
    if (status != -1) {
        // Every partial file must be there before any merged file is truncated;
        // opened one at a time.
        if (nproc < 1) return -1;
        for (const Family& fam : merge_order) {
            for (int k = 0; k < nproc; ++k) {
                if (!PartialFile().open(partial_path(base, fam, k))) return -1;
            }
        }
    }

    MergedFiles merged;
    std::FILE* out_res = merged.create(base + kResult.ext);
    std::FILE* out_disp = out_res ? merged.create(base + kDisplacement.ext) : nullptr;
    if (out_disp == nullptr) return -1;
    std::FILE* out_stress = nullptr;
    std::FILE* out_strain = nullptr;
    if (with_stress) {
        out_stress = merged.create(base + kStress.ext);
        out_strain = out_stress ? merged.create(base + kStrain.ext) : nullptr;
        if (out_strain == nullptr) return -1;
    }
    if (status == -1) return merged.commit() ? 1 : -1;

    std::vector<char> buf(kCopyBlock);
    if (!merge_family(base, kResult, nproc, out_res, buf) ||
        !merge_family(base, kDisplacement, nproc, out_disp, buf))
        return -1;
    if (with_stress && (!merge_family(base, kStrain, nproc, out_strain, buf) ||
                        !merge_family(base, kStress, nproc, out_stress, buf)))
        return -1;
    return merged.commit() ? 1 : -1;
}

}  // namespace

int convert_result_from_hpc_to_post(wchar_t* base) {
    if (base == nullptr) return -1;
    try {
        return convert(zq::wide_to_utf8(base));
    } catch (...) {
        // Allocation failures; the merged files are already removed.
        return -1;
    }
}
