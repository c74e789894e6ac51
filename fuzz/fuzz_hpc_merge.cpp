// Fuzz target: the HPC result merge (convert_result_from_hpc_to_post) on an
// arbitrary run description and partial files, against a reference merge of
// the same bytes in memory.
//
// Input: sections separated by the marker "#ZQ#": the run description
// (job.zqhpc), then the partial files of process 0, 1, ... in the order
// .res<k>, .disp<k>, .strain<k>, .stress<k>, for at most four processes. A
// file whose section is absent does not exist. Checked: the call returns 1 or
// -1; -1 leaves no merged file; 1 leaves exactly the merged files of the run
// (.res, .disp, and with flag 1 .stress, .strain), each the 100-space header
// followed by what the reference merge gives, which must succeed too.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "zqpostslv/hpc_merge.h"

namespace {

constexpr std::string_view kMarker = "#ZQ#";
constexpr int kMaxProcesses = 4;
constexpr int64_t kHeader = 100;

struct Family {
    const char* ext;
    int tables;
};
constexpr Family kFamilies[4] = {{".res", 1}, {".disp", 1}, {".strain", 2}, {".stress", 2}};

// One partial file read in memory; every read is checked against its end.
struct Cursor {
    std::string_view bytes;
    int64_t pos = kHeader;
    int64_t left() const { return static_cast<int64_t>(bytes.size()) - pos; }
    template <class T>
    bool get(T& v) {
        if (left() < static_cast<int64_t>(sizeof v)) return false;
        std::memcpy(&v, bytes.data() + pos, sizeof v);
        pos += sizeof v;
        return true;
    }
    // Bytes from the position up to the absolute offset end.
    bool copy_to(int64_t end, std::string& out) {
        if (end < pos || end > static_cast<int64_t>(bytes.size())) return false;
        out.append(bytes.data() + pos, static_cast<size_t>(end - pos));
        pos = end;
        return true;
    }
};

// The merge of one family as the layout in zqpostslv/hpc_merge.h describes
// it: records from byte 100 of process 0 until its file ends; a table record
// replaces every process's block table and resizes the arrays (new positions
// 0, the length of the last process); a data record gathers each process's
// blocks into the arrays and writes them whole between the payloads. An array
// longer than all partial files together could fill is refused.
bool ReferenceMerge(const std::vector<std::string_view>& files, int tables, std::string& out) {
    const size_t nproc = files.size();
    std::vector<Cursor> part(nproc);
    int64_t family_bytes = 0;
    for (size_t k = 0; k < nproc; ++k) {
        part[k].bytes = files[k];
        family_bytes += static_cast<int64_t>(files[k].size());
    }
    std::vector<std::vector<int64_t>> entries[2] = {std::vector<std::vector<int64_t>>(nproc),
                                                    std::vector<std::vector<int64_t>>(nproc)};
    std::vector<double> merged[2];
    Cursor& p0 = part[0];
    while (p0.left() > 0) {
        int32_t f1, f2;
        if (!p0.get(f1) || !p0.get(f2)) return false;
        if (f1 == 1) {
            std::vector<int64_t> counts(nproc * 2);
            int64_t length[2] = {0, 0};
            for (size_t k = 0; k < nproc; ++k) {
                for (int t = 0; t < tables; ++t) {
                    int64_t n, m;
                    if (!part[k].get(n) || !part[k].get(m) || n < 0 || m < 0) return false;
                    counts[k * 2 + t] = n;
                    length[t] = m;
                }
            }
            for (int t = 0; t < tables; ++t)
                if (length[t] > family_bytes / 8) return false;
            for (size_t k = 0; k < nproc; ++k) {
                for (int t = 0; t < tables; ++t) {
                    std::vector<int64_t>& e = entries[t][k];
                    e.clear();
                    for (int64_t i = 0; i < counts[k * 2 + t]; ++i) {
                        int64_t count, offset;
                        if (!part[k].get(count) || !part[k].get(offset)) return false;
                        if (count < 0 || offset < 0 || count > length[t] || offset > length[t] - count)
                            return false;
                        e.push_back(count);
                        e.push_back(offset);
                    }
                }
            }
            for (int t = 0; t < tables; ++t) merged[t].resize(static_cast<size_t>(length[t]), 0.0);
        }
        int64_t end;
        if (!p0.get(end) || !p0.copy_to(end, out)) return false;
        for (int t = 0; t < tables; ++t) {
            if (!p0.get(end)) return false;
            if (f2 == 1) {
                for (size_t k = 0; k < nproc; ++k) {
                    const std::vector<int64_t>& e = entries[t][k];
                    for (size_t i = 0; i < e.size(); i += 2) {
                        for (int64_t j = 0; j < e[i]; ++j) {
                            double v;
                            if (!part[k].get(v)) return false;
                            merged[t][static_cast<size_t>(e[i + 1] + j)] = v;
                        }
                    }
                }
                out.append(reinterpret_cast<const char*>(merged[t].data()), merged[t].size() * 8);
            }
            if (!p0.copy_to(end, out)) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const zqfuzz::ScratchDir& dir = zqfuzz::ScratchDir::Get();
    const std::string base = dir.Path("run");
    const auto sections = zqfuzz::SplitSections(data, size, kMarker);

    // A clean folder: no file of an earlier input stays behind.
    zqfuzz::Remove(base + ".zqhpc");
    for (const Family& f : kFamilies) {
        zqfuzz::Remove(base + f.ext);
        for (int k = 0; k < kMaxProcesses; ++k) zqfuzz::Remove(base + f.ext + std::to_string(k));
    }
    zqfuzz::WriteFile(base + ".zqhpc", sections[0]);
    // partial[family][k]: the section of that file, absent past the input.
    std::vector<std::string_view> partial[4];
    for (size_t s = 1; s < sections.size() && s <= 4 * kMaxProcesses; ++s) {
        const int k = static_cast<int>((s - 1) / 4), fam = static_cast<int>((s - 1) % 4);
        zqfuzz::WriteFile(base + kFamilies[fam].ext + std::to_string(k), sections[s]);
        partial[fam].push_back(sections[s]);
    }

    std::wstring wide(base.begin(), base.end());  // the scratch path is ASCII
    const int rc = convert_result_from_hpc_to_post(wide.data());
    ZQ_FUZZ_CHECK(rc == 1 || rc == -1, "a result other than 1 and -1");

    // What the reference expects: nothing for a missing or short description
    // and for status 1; the headers only for status -1; else every family of
    // the run merged from N present partial files of at least 100 bytes.
    int32_t desc[3] = {0, 0, 0};
    const bool described = sections[0].size() >= sizeof desc;
    if (described) std::memcpy(desc, sections[0].data(), sizeof desc);
    const int32_t status = desc[0], nproc = desc[1];
    const int families = desc[2] == 1 ? 4 : 2;
    bool expect_success = described && status != 1;
    std::string expected[4];
    if (expect_success && status != -1) {
        for (int f = 0; f < families && expect_success; ++f) {
            expect_success = nproc >= 1 && nproc <= static_cast<int32_t>(partial[f].size());
            if (!expect_success) break;
            const std::vector<std::string_view> files(partial[f].begin(), partial[f].begin() + nproc);
            for (const std::string_view file : files) expect_success = expect_success && file.size() >= kHeader;
            expect_success = expect_success && ReferenceMerge(files, kFamilies[f].tables, expected[f]);
        }
    }

    if (rc == -1) {
        ZQ_FUZZ_CHECK(!expect_success, "a merge failed where the reference succeeds");
        for (const Family& f : kFamilies)
            ZQ_FUZZ_CHECK(!zqfuzz::Exists(base + f.ext), "a failed merge left a merged file");
        return 0;
    }
    ZQ_FUZZ_CHECK(expect_success, "a merge succeeded where the reference fails");
    const std::string spaces(kHeader, ' ');
    for (int f = 0; f < 4; ++f) {
        const std::string path = base + kFamilies[f].ext;
        ZQ_FUZZ_CHECK(zqfuzz::Exists(path) == (f < families), "a merged file missing, or one too many");
        if (f < families)
            ZQ_FUZZ_CHECK(zqfuzz::ReadFile(path) == spaces + expected[f],
                          "a merged file differs from the reference merge");
    }
    return 0;
}
