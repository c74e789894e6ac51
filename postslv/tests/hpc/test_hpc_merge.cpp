// Merge of the partial result files of a parallel solver run: the run
// description, the record layout of every family, the gathering into merged
// arrays, and the outcome (return value and files left) of every fault.
#include "zqpostslv/hpc_merge.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Little-endian byte string built field by field.
struct Bytes {
    std::string s;

    Bytes& put(const void* p, size_t n) {
        s.append(static_cast<const char*>(p), n);
        return *this;
    }
    Bytes& i32(int32_t v) { return put(&v, sizeof v); }
    Bytes& i64(int64_t v) { return put(&v, sizeof v); }
    Bytes& f64(std::initializer_list<double> v) { return f64(std::vector<double>(v)); }
    Bytes& f64(const std::vector<double>& v) {
        for (double d : v) put(&d, sizeof d);
        return *this;
    }
    Bytes& raw(const std::string& t) {
        s += t;
        return *this;
    }
    // The 100-byte header of a partial file (any content; the merge skips it).
    Bytes& header(int k) {
        s += std::string(100, static_cast<char>('A' + k % 26));
        return *this;
    }
    // The 100 spaces that open every merged file.
    Bytes& spaces() {
        s += std::string(100, ' ');
        return *this;
    }
    int64_t size() const { return static_cast<int64_t>(s.size()); }
};

void patch_i64(std::string& s, size_t at, int64_t v) { std::memcpy(&s[at], &v, sizeof v); }

std::string description(int32_t status, int32_t nproc, int32_t flag) {
    return Bytes().i32(status).i32(nproc).i32(flag).s;
}

// Serialiser of one family's partial files from a list of records. It writes
// exactly the fields given; expected merged files are written out by hand.
struct Entry {
    int64_t count, offset;
};
struct Share {                    // one process's part of one record
    int64_t m = 0, m2 = 0;        // lengths of arrays A and B (table records)
    std::vector<Entry> ta = {}, tb = {};   // block tables (table records)
    std::vector<double> da = {}, db = {};  // data blocks in table order (data records)
};
struct Record {
    int32_t f1, f2;
    std::vector<Share> share;     // one per process
    std::string pay1, pay2, pay3;
};

std::vector<std::string> partial_files(const std::vector<Record>& recs, int nproc, int tables) {
    std::vector<std::string> out;
    for (int k = 0; k < nproc; ++k) {
        Bytes b;
        b.header(k);
        for (const Record& r : recs) {
            const Share& sh = r.share.at(k);
            if (k == 0) b.i32(r.f1).i32(r.f2);
            if (r.f1 == 1) {
                b.i64(static_cast<int64_t>(sh.ta.size())).i64(sh.m);
                if (tables == 2) b.i64(static_cast<int64_t>(sh.tb.size())).i64(sh.m2);
                for (const Entry& e : sh.ta) b.i64(e.count).i64(e.offset);
                if (tables == 2)
                    for (const Entry& e : sh.tb) b.i64(e.count).i64(e.offset);
            }
            const bool data = r.f2 == 1;
            if (k == 0) {
                b.i64(b.size() + 8 + static_cast<int64_t>(r.pay1.size())).raw(r.pay1);
                b.i64(b.size() + 8 + (data ? 8 * static_cast<int64_t>(sh.da.size()) : 0) +
                      static_cast<int64_t>(r.pay2.size()));
                if (data) b.f64(sh.da);
                b.raw(r.pay2);
                if (tables == 2) {
                    b.i64(b.size() + 8 + (data ? 8 * static_cast<int64_t>(sh.db.size()) : 0) +
                          static_cast<int64_t>(r.pay3.size()));
                    if (data) b.f64(sh.db);
                    b.raw(r.pay3);
                }
            } else if (data) {
                b.f64(sh.da);
                if (tables == 2) b.f64(sh.db);
            }
        }
        out.push_back(b.s);
    }
    return out;
}

class HpcMerge : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zq_hpc_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        base_ = (dir_ / "job").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path path(const std::string& suffix) const { return base_ + suffix; }
    void write(const std::string& suffix, const std::string& bytes) const {
        std::ofstream(path(suffix), std::ios::binary) << bytes;
    }
    void write_family(const std::string& ext, const std::vector<std::string>& files) const {
        for (size_t k = 0; k < files.size(); ++k) write(ext + std::to_string(k), files[k]);
    }
    std::optional<std::string> read(const std::string& suffix) const {
        std::ifstream in(path(suffix), std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& suffix) const { return fs::exists(path(suffix)); }
    int run() const {
        std::wstring wide(base_.begin(), base_.end());  // the temporary path is ASCII
        return convert_result_from_hpc_to_post(wide.data());
    }

    fs::path dir_;
    std::string base_;
};

const char* const kMergedExt[] = {".res", ".disp", ".stress", ".strain"};

TEST_F(HpcMerge, StatusOneAndMinusOne) {
    // No partial file exists: neither status reads one.
    struct Case {
        int32_t status, flag;
        int ret;
        int files;  // merged files holding the 100 spaces, in kMergedExt order
    } cases[] = {
        {1, 0, -1, 0},
        {1, 1, -1, 0},
        {-1, 0, 1, 2},
        {-1, 1, 1, 4},
        {-1, 2, 1, 2},  // only flag 1 announces stress and strain files
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status << " flag " << c.flag);
        for (const char* m : kMergedExt) fs::remove(path(m));
        write(".zqhpc", description(c.status, 3, c.flag));
        EXPECT_EQ(run(), c.ret);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(kMergedExt[i]);
            if (i < c.files)
                EXPECT_EQ(read(kMergedExt[i]), std::string(100, ' '));
            else
                EXPECT_FALSE(exists(kMergedExt[i]));
        }
    }
    EXPECT_EQ(convert_result_from_hpc_to_post(nullptr), -1);
}

TEST_F(HpcMerge, StatusOneTruncatesNothing) {
    write(".zqhpc", description(1, 2, 1));
    write(".res", "earlier merge");
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(read(".res"), "earlier merge");
    EXPECT_FALSE(exists(".disp"));
}

// Two processes, single-table families. Result records:
//   1 tables (M = 4) and data; position 2 is in no block and stays 0
//   2 reuses the tables with new data
//   3 new tables: M grows to 6 (process 0 says 5, the last process's 6 holds);
//     positions 1 and 3 are not covered and keep record 2's values, 5 is new (0)
//   4 f2 = 0: payloads only
//   5 reuses record 3's tables
std::vector<Record> two_process_results() {
    return {
        {1, 1, {{.m = 4, .ta = {{2, 0}}, .da = {1, 2}}, {.m = 4, .ta = {{1, 3}}, .da = {4}}},
         "r1a", "r1b", ""},
        {0, 1, {{.da = {5, 6}}, {.da = {8}}}, "", "r2", ""},
        {1, 1, {{.m = 5, .ta = {{1, 4}}, .da = {9}}, {.m = 6, .ta = {{1, 0}}, .da = {10}}},
         "r3", "", ""},
        {0, 0, {{}, {}}, "r4a", "r4b", ""},
        {0, 1, {{.da = {11}}, {.da = {12}}}, "", "", ""},
    };
}

TEST_F(HpcMerge, TwoProcessesSingleTableFamilies) {
    write_family(".res", partial_files(two_process_results(), 2, 1));
    // Displacements: one process holds several blocks, out of order.
    write_family(".disp",
                 partial_files({{1, 1,
                                 {{.m = 3, .ta = {{1, 2}, {1, 0}}, .da = {-3, -1}},
                                  {.m = 3, .ta = {{1, 1}}, .da = {-2}}},
                                 "D", "E", ""}},
                               2, 1));
    // With flag 0 the stress and strain partial files are not read.
    write(".stress0", "not a partial file");
    write(".strain0", "");

    const std::string res = Bytes()
                                .spaces()
                                .raw("r1a").f64({1, 2, 0, 4}).raw("r1b")
                                .f64({5, 6, 0, 8}).raw("r2")
                                .raw("r3").f64({10, 6, 0, 8, 9, 0})
                                .raw("r4a").raw("r4b")
                                .f64({12, 6, 0, 8, 11, 0})
                                .s;
    const std::string disp = Bytes().spaces().raw("D").f64({-1, -2, -3}).raw("E").s;
    for (int32_t status : {0, 7, -2}) {  // every status but 1 and -1 merges
        SCOPED_TRACE(status);
        write(".zqhpc", description(status, 2, 0));
        EXPECT_EQ(run(), 1);
        EXPECT_EQ(read(".res"), res);
        EXPECT_EQ(read(".disp"), disp);
        EXPECT_FALSE(exists(".stress"));
        EXPECT_FALSE(exists(".strain"));
    }
}

// Three processes with flag 1: all four families, the strain and stress
// families with two arrays per record.
TEST_F(HpcMerge, ThreeProcessesWithStressAndStrain) {
    write_family(".res", partial_files({{1, 1,
                                         {{.m = 3, .ta = {{1, 0}}, .da = {10}},
                                          {.m = 3, .ta = {{1, 1}}, .da = {20}},
                                          {.m = 3, .ta = {{1, 2}}, .da = {30}}},
                                         "res", "", ""}},
                                       3, 1));
    write_family(".disp", partial_files({{1, 1,
                                          {{.m = 1, .ta = {}, .da = {}},
                                           {.m = 1, .ta = {}, .da = {}},
                                           {.m = 1, .ta = {{1, 0}}, .da = {0.25}}},
                                          "", "disp", ""}},
                                        3, 1));
    // Strain records:
    //   1 A length 3, B length 3 (process 1 gives 2 and 1; the last process
    //     holds); B position 0 in no block
    //   2 reuses the tables
    //   3 A shrinks to 2, B grows to 5 (new positions 0, only 3 is covered)
    write_family(".strain",
                 partial_files(
                     {
                         {1, 1,
                          {{.m = 3, .m2 = 3, .ta = {{1, 0}}, .tb = {{1, 1}}, .da = {1}, .db = {-1}},
                           {.m = 2, .m2 = 1, .ta = {{1, 1}}, .tb = {}, .da = {2}, .db = {}},
                           {.m = 3, .m2 = 3, .ta = {{1, 2}}, .tb = {{1, 2}}, .da = {3}, .db = {-2}}},
                          "s1", "s2", "s3"},
                         {0, 1,
                          {{.da = {4}, .db = {-4}}, {.da = {5}, .db = {}}, {.da = {6}, .db = {-6}}},
                          "", "x", ""},
                         {1, 1,
                          {{.m = 2, .m2 = 5, .ta = {{2, 0}}, .tb = {}, .da = {7, 8}, .db = {}},
                           {.m = 2, .m2 = 5, .ta = {}, .tb = {{1, 3}}, .da = {}, .db = {-9}},
                           {.m = 2, .m2 = 5}},
                          "t1", "t2", "t3"},
                     },
                     3, 2));
    // Stress records: 1 carries tables but no data (f2 = 0), 2 the data.
    write_family(".stress",
                 partial_files(
                     {
                         {1, 0,
                          {{.m = 2, .m2 = 1, .ta = {{1, 0}}, .tb = {{1, 0}}},
                           {.m = 2, .m2 = 1, .ta = {{1, 1}}, .tb = {}},
                           {.m = 2, .m2 = 1}},
                          "a", "b", "c"},
                         {0, 1, {{.da = {1.5}, .db = {2.5}}, {.da = {-0.5}}, {}}, "d", "e", "f"},
                     },
                     3, 2));
    write(".zqhpc", description(0, 3, 1));
    ASSERT_EQ(run(), 1);

    EXPECT_EQ(read(".res"), Bytes().spaces().raw("res").f64({10, 20, 30}).s);
    EXPECT_EQ(read(".disp"), Bytes().spaces().f64({0.25}).raw("disp").s);
    EXPECT_EQ(read(".strain"), Bytes()
                                   .spaces()
                                   .raw("s1").f64({1, 2, 3}).raw("s2").f64({0, -1, -2}).raw("s3")
                                   .f64({4, 5, 6}).raw("x").f64({0, -4, -6})
                                   .raw("t1").f64({7, 8}).raw("t2").f64({0, -4, -6, -9, 0}).raw("t3")
                                   .s);
    EXPECT_EQ(read(".stress"), Bytes()
                                   .spaces()
                                   .raw("a").raw("b").raw("c")
                                   .raw("d").f64({1.5, -0.5}).raw("e").f64({2.5}).raw("f")
                                   .s);
}

// N = 1: the merged file is process 0's payloads with its blocks placed into
// the array. A partial file that holds only its header has no record, and a
// family whose first record has no tables gathers into empty arrays.
TEST_F(HpcMerge, OneProcessEdgeRecords) {
    write_family(".res", partial_files({{1, 1, {{.m = 5, .ta = {{2, 3}}, .da = {7, 9}}}, "p", "q", ""}},
                                       1, 1));
    write(".disp0", Bytes().header(0).s);
    write(".zqhpc", description(0, 1, 0));
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(read(".res"), Bytes().spaces().raw("p").f64({0, 0, 0, 7, 9}).raw("q").s);
    EXPECT_EQ(read(".disp"), std::string(100, ' '));

    write_family(".disp", partial_files({{0, 1, {{}}, "u", "v", ""}, {0, 0, {{}}, "w", "", ""}}, 1, 1));
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(read(".disp"), Bytes().spaces().raw("u").raw("v").raw("w").s);
}

// Later records that cover one position each still write the whole array, so
// the merged file outgrows all partial files together; every record is kept.
TEST_F(HpcMerge, SparseRecordsOutgrowThePartialFiles) {
    constexpr int kRecords = 40, kLength = 64;
    Share full0{.m = kLength}, full1{.m = kLength};
    full0.ta = {{32, 0}};
    full1.ta = {{32, 32}};
    for (int i = 0; i < 32; ++i) {
        full0.da.push_back(i + 1);
        full1.da.push_back(i + 33);
    }
    std::vector<Record> recs = {{1, 1, {full0, full1}, "", "", ""},
                                {1, 0, {{.m = kLength, .ta = {{1, 0}}}, {.m = kLength}}, "", "", ""}};
    for (int r = 2; r < kRecords; ++r)
        recs.push_back({0, 1, {{.da = {100.0 + r}}, {}}, "", "", ""});
    const std::vector<std::string> files = partial_files(recs, 2, 1);
    write_family(".res", files);
    write_family(".disp", partial_files({}, 2, 1));
    write(".zqhpc", description(0, 2, 0));
    ASSERT_EQ(run(), 1);

    Bytes want;
    want.spaces();
    std::vector<double> a(kLength);
    for (int i = 0; i < kLength; ++i) a[i] = i + 1;
    want.f64(a);
    for (int r = 2; r < kRecords; ++r) {
        a[0] = 100.0 + r;
        want.f64(a);
    }
    const std::optional<std::string> got = read(".res");
    ASSERT_TRUE(got);
    EXPECT_GT(got->size(), files[0].size() + files[1].size());
    EXPECT_EQ(*got, want.s);
}

TEST_F(HpcMerge, WidePathIsUsedAsUtf8) {
    const std::string dir_utf8 = "Lauf_\xC3\xA4_\xE4\xB8\xAD";  // "Lauf_ä_中"
    fs::create_directory(dir_ / dir_utf8);
    base_ = (dir_ / dir_utf8 / "job").string();
    write_family(".res", partial_files({{1, 1, {{.m = 1, .ta = {{1, 0}}, .da = {3}}}, "", "", ""}}, 1, 1));
    write_family(".disp", partial_files({}, 1, 1));
    write(".zqhpc", description(0, 1, 0));
    const std::wstring wide = dir_.wstring() + L"/Lauf_\u00E4_\u4E2D/job";
    EXPECT_EQ(convert_result_from_hpc_to_post(const_cast<wchar_t*>(wide.c_str())), 1);
    EXPECT_EQ(read(".res"), Bytes().spaces().f64({3}).s);
}

// The fault fixture: two processes, flag 0, one record per family. Byte
// offsets of process 0's result file:
//   100 f1  104 f2  108 n  116 M  124 count  132 offset  140 P1 = 150
//   148 "ab"  150 P2 = 176  158 two doubles  174 "cd"  (size 176)
// process 1's result file:
//   100 n  108 M  116 count  124 offset  132 two doubles  (size 148)
using Files = std::map<std::string, std::string>;

Files fault_fixture() {
    Files f;
    f[".zqhpc"] = description(0, 2, 0);
    f[".res0"] = Bytes()
                     .header(0)
                     .i32(1).i32(1).i64(1).i64(4).i64(2).i64(0)
                     .i64(150).raw("ab")
                     .i64(176).f64({1, 2}).raw("cd")
                     .s;
    f[".res1"] = Bytes().header(1).i64(1).i64(4).i64(2).i64(2).f64({3, 4}).s;
    const std::vector<std::string> disp =
        partial_files({{1, 1, {{.m = 2, .ta = {{1, 0}}, .da = {5}}, {.m = 2, .ta = {{1, 1}}, .da = {6}}},
                        "", "", ""}},
                      2, 1);
    f[".disp0"] = disp[0];
    f[".disp1"] = disp[1];
    return f;
}

TEST_F(HpcMerge, FaultsReturnMinusOneAndLeaveNoMergedFile) {
    enum Left {
        kDone,       // success: the merged files
        kUntouched,  // refused before anything was created: the earlier base.res stays
        kRemoved,    // failed during the merge: no merged file remains
    };
    struct Case {
        const char* name;
        std::function<void(Files&)> mutate;
        int ret;
        Left left;
    } cases[] = {
        {"valid fixture", [](Files&) {}, 1, kDone},
        {"run description missing", [](Files& f) { f.erase(".zqhpc"); }, -1, kUntouched},
        {"run description of 11 bytes", [](Files& f) { f[".zqhpc"].resize(11); }, -1, kUntouched},
        {"no process", [](Files& f) { f[".zqhpc"] = description(0, 0, 0); }, -1, kUntouched},
        {"negative process count", [](Files& f) { f[".zqhpc"] = description(0, -2, 0); }, -1,
         kUntouched},
        {"one process more than files", [](Files& f) { f[".zqhpc"] = description(0, 3, 0); }, -1,
         kUntouched},
        {"result partial of process 1 missing", [](Files& f) { f.erase(".res1"); }, -1, kUntouched},
        {"displacement partial missing", [](Files& f) { f.erase(".disp1"); }, -1, kUntouched},
        {"flag 1 without stress and strain partials",
         [](Files& f) { f[".zqhpc"] = description(0, 2, 1); }, -1, kUntouched},
        {"partial shorter than its header", [](Files& f) { f[".res1"].resize(99); }, -1, kUntouched},
        {"process 0 ends inside a record", [](Files& f) { f[".res0"].resize(165); }, -1, kRemoved},
        {"process 1 ends inside its block", [](Files& f) { f[".res1"].resize(140); }, -1, kRemoved},
        {"process 0 ends inside the flags", [](Files& f) { f[".res0"] += "xyz"; }, -1, kRemoved},
        {"P1 below the position", [](Files& f) { patch_i64(f[".res0"], 140, 140); }, -1, kRemoved},
        {"P1 past the file", [](Files& f) { patch_i64(f[".res0"], 140, 177); }, -1, kRemoved},
        {"P2 before the end of the blocks", [](Files& f) { patch_i64(f[".res0"], 150, 160); }, -1,
         kRemoved},
        {"P2 past the file", [](Files& f) { patch_i64(f[".res0"], 150, 1 << 20); }, -1, kRemoved},
        {"block past the array end", [](Files& f) { patch_i64(f[".res1"], 124, 3); }, -1, kRemoved},
        {"block offset overflows", [](Files& f) { patch_i64(f[".res1"], 124, INT64_MAX); }, -1,
         kRemoved},
        {"negative block offset", [](Files& f) { patch_i64(f[".res0"], 132, -1); }, -1, kRemoved},
        {"negative block count", [](Files& f) { patch_i64(f[".res0"], 124, -2); }, -1, kRemoved},
        {"block count past the file", [](Files& f) { patch_i64(f[".res1"], 100, int64_t{1} << 40); },
         -1, kRemoved},
        {"negative array length", [](Files& f) { patch_i64(f[".res1"], 108, -4); }, -1, kRemoved},
        {"array too long to allocate",
         [](Files& f) { patch_i64(f[".res1"], 108, int64_t{1} << 60); }, -1, kRemoved},
        {"array longer than the partial files hold",
         [](Files& f) { patch_i64(f[".res1"], 108, (176 + 148) / 8 + 1); }, -1, kRemoved},
        {"fault in the second family", [](Files& f) { f[".disp1"].pop_back(); }, -1, kRemoved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
        Files files = fault_fixture();
        c.mutate(files);
        for (const auto& [suffix, bytes] : files) write(suffix, bytes);
        write(".res", "earlier merge");

        EXPECT_EQ(run(), c.ret);
        switch (c.left) {
            case kDone:
                EXPECT_EQ(read(".res"), Bytes().spaces().raw("ab").f64({1, 2, 3, 4}).raw("cd").s);
                EXPECT_EQ(read(".disp"), Bytes().spaces().f64({5, 6}).s);
                break;
            case kUntouched:
                EXPECT_EQ(read(".res"), "earlier merge");
                EXPECT_FALSE(exists(".disp"));
                break;
            case kRemoved:
                EXPECT_FALSE(exists(".res"));
                EXPECT_FALSE(exists(".disp"));
                break;
        }
        EXPECT_FALSE(exists(".stress"));
        EXPECT_FALSE(exists(".strain"));
        for (const auto& [suffix, bytes] : files) EXPECT_EQ(read(suffix), bytes) << suffix;
    }
}

TEST_F(HpcMerge, MergedFileThatCannotBeCreated) {
    for (const auto& [suffix, bytes] : fault_fixture()) write(suffix, bytes);
    fs::create_directory(path(".disp"));
    EXPECT_EQ(run(), -1);
    EXPECT_FALSE(exists(".res"));  // created before .disp failed, then removed
    EXPECT_TRUE(fs::is_directory(path(".disp")));
}

TEST_F(HpcMerge, MergedFileThatCannotBeWritten) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (const auto& [suffix, bytes] : fault_fixture()) write(suffix, bytes);
    fs::create_symlink("/dev/full", path(".disp"));
    EXPECT_EQ(run(), -1);
    EXPECT_FALSE(exists(".res"));
    EXPECT_FALSE(fs::is_symlink(path(".disp")));
    EXPECT_TRUE(fs::exists("/dev/full"));
}

// 4N partial files exceed the descriptor limit; one family's N fit. Run in a
// forked child that lowers its own limit.
class HpcMergeDescriptors : public HpcMerge {
protected:
    static constexpr int kProcs = 40;

    void SetUp() override {
        HpcMerge::SetUp();
        const struct {
            const char* ext;
            int tables;
        } families[] = {{".res", 1}, {".disp", 1}, {".strain", 2}, {".stress", 2}};
        for (const auto& [ext, tables] : families) {
            std::vector<Share> share(kProcs);
            for (int k = 0; k < kProcs; ++k) {
                share[k] = {.m = kProcs, .m2 = kProcs, .ta = {{1, k}}, .da = {double(k)}};
                if (tables == 2) {
                    share[k].tb = {{1, kProcs - 1 - k}};
                    share[k].db = {-double(k)};
                }
            }
            write_family(ext, partial_files({{1, 1, share, "", "", ""}}, kProcs, tables));
        }
        write(".zqhpc", description(0, kProcs, 1));
    }

    // Runs the merge in a child whose descriptor limit is `limit`; the child
    // exits with 0 when the merge returned `want`.
    void run_limited(rlim_t limit, int want) {
        EXPECT_EXIT(
            {
                rlimit lim;
                getrlimit(RLIMIT_NOFILE, &lim);
                lim.rlim_cur = limit;
                if (setrlimit(RLIMIT_NOFILE, &lim) != 0) std::_Exit(2);
                std::_Exit(run() == want ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
};

TEST_F(HpcMergeDescriptors, OneFamilyOpenAtATime) {
    run_limited(64, 1);
    std::vector<double> a(kProcs), b(kProcs);
    for (int k = 0; k < kProcs; ++k) {
        a[k] = k;
        b[kProcs - 1 - k] = -double(k);
    }
    EXPECT_EQ(read(".res"), Bytes().spaces().f64(a).s);
    EXPECT_EQ(read(".disp"), Bytes().spaces().f64(a).s);
    EXPECT_EQ(read(".strain"), Bytes().spaces().f64(a).f64(b).s);
    EXPECT_EQ(read(".stress"), Bytes().spaces().f64(a).f64(b).s);
}

TEST_F(HpcMergeDescriptors, FamilyAboveTheLimitFails) {
    run_limited(24, -1);
    for (const char* m : kMergedExt) EXPECT_FALSE(exists(m)) << m;
}

}  // namespace
