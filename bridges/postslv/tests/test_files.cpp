// Tests of the file and kinematic calls: the path without its extension, the
// fatigue job's result file after each kind of failure, the HPC merge on the
// stripped path, and the kinematic operations against hand values.
#include "native/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host_fixture.h"
#include "pslv_fixture.h"

namespace {

using namespace bridge_test;
namespace fs = std::filesystem;

// Only the last dot of the last component counts: "job.rev.zqhpc" gives "job.rev", while the dot
// in the directory of "/data.v2/body" is left alone. A name that is nothing but an extension
// leaves just its directory, "/data/", and an empty path stays empty.
TEST(Files, ExtensionOfTheLastComponentIsStripped) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"/data/body.zqfif", L"/data/body"}, {L"/data/body", L"/data/body"},
        {L"job.rev.zqhpc", L"job.rev"},       {L"/data.v2/body", L"/data.v2/body"},
        {L"body.", L"body"},                  {L"/data/.zqfif", L"/data/"},
        {L"", L""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(zqb::postslv::StripExtension(in), out);
}

// Binary mode keeps the bytes as they are on disk, so results compare exactly. A file that cannot
// be opened reads as an empty string, with no error raised.
std::string read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
// closed before the next call opens it. Existing content is replaced.
void write(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// One job in a temporary directory of its own. dir must stay the first member: base and result are
// initialised from it, in declaration order.
struct FatigueJob {
    contact_test::TempDir dir;
    fs::path base = dir.path() / "body";
    fs::path result = dir.path() / "body.zqfrf";
    // The examples are held in memory so that a test can write them whole, cut them short or leave
    // them out.
    std::string input = read(fs::path(ZQ_TEST_SOURCE_DIR) / "../../../examples/data/fatigue/bracket.zqfif");
    std::string stress = read(fs::path(ZQ_TEST_SOURCE_DIR) / "../../../examples/data/fatigue/bracket.zqsdf");
    int32_t run(std::u16string* text, int32_t* result_code = nullptr) {
        // Differs from the 0 that a complete job reports, so a result the call never wrote cannot
        // pass for success.
        int32_t r = -5;
        const std::u16string path = U(base.string() + ".zqfif");
        const int32_t code = Call([&](ZqbStatus* st) { return zqb_postslv_run_fatigue(st, path.c_str(), &r); }, text);
        if (result_code) *result_code = r;
        return code;
    }
};

TEST(Fatigue, CompleteJobKeepsItsResult) {
    FatigueJob job;
    // read gives an empty string for a missing example, which would otherwise surface later as a
    // puzzling job failure.
    ASSERT_FALSE(job.input.empty());
    write(job.base.string() + ".zqfif", job.input);
    write(job.base.string() + ".zqsdf", job.stress);
    std::u16string text;
    int32_t result = -5;
    EXPECT_EQ(job.run(&text, &result), ZQB_OK);
    EXPECT_EQ(result, 0);
    EXPECT_GT(fs::file_size(job.result), 0u);
}

// What decides is how far the job got. Without input it stops before the result file is opened, so
// an earlier result survives; with a cut input the result file is already open, and the failed job
// must remove it even if it replaced an earlier one.
TEST(Fatigue, FailedJobRemovesOnlyAResultItOpened) {
    const struct {
        const char* what;
        bool input, earlier;
        bool kept;  // whether body.zqfrf is still there, unchanged
    } cases[] = {
        {"no input: an earlier result stays", false, true, true},
        {"no input and no earlier result", false, false, false},
        {"input cut after its header: the truncated result goes", true, true, false},
        {"input cut after its header, no earlier result", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh directory for each case, so no file of the case before can change the outcome.
        FatigueJob job;
        if (c.input) {
            // The title line and the stress file's head are read before the
            // result file is opened; the header after them is cut short.
            write(job.base.string() + ".zqfif", job.input.substr(0, job.input.find('\n') + 1) + "HEADER 2\n");
            // The stress file is complete, so the cut input is the only cause of the failure.
            write(job.base.string() + ".zqsdf", job.stress);
        }
        if (c.earlier) write(job.result, "earlier result");
        std::u16string text;
        EXPECT_EQ(job.run(&text), ZQB_NATIVE_EXCEPTION);
        if (!c.input) {
            // rfind with position 0 tests for a prefix, so whatever follows this text in the
            // message is not compared.
            EXPECT_EQ(text.rfind(u"Cannot open FATIGUE INPUT FILE(.zqfif)", 0), 0u);
        }
        EXPECT_EQ(fs::exists(job.result), c.kept);
        if (c.kept) {
            EXPECT_EQ(read(job.result), "earlier result");
        }
    }
}

TEST(Hpc, MergeRunsOnThePathWithoutItsExtension) {
    contact_test::TempDir dir;
    const fs::path description = dir.path() / "job.rev.zqhpc";
    // Status -1, one process, no stress files: only the 100-space headers.
    const int32_t words[3] = {-1, 1, 0};
    // Writes the three integers as 12 raw bytes in the machine's own byte order.
    std::ofstream(description, std::ios::binary).write(reinterpret_cast<const char*>(words), sizeof words);
    int32_t result = 0;
    const std::u16string path = U(description.string());
    ASSERT_EQ(zqb_postslv_convert_hpc(nullptr, path.c_str(), &result), ZQB_OK);
    EXPECT_EQ(result, 1);
    // Only the last extension may go: cutting at the first dot would name this file "job.res".
    EXPECT_EQ(read(dir.path() / "job.rev.res"), std::string(100, ' '));
    EXPECT_TRUE(fs::exists(dir.path() / "job.rev.disp"));
}

// Body frame: origin (1, 2, 3), axes rotated 90 degrees about z (column-major).
const double kReference[12] = {1, 2, 3, 0, 1, 0, -1, 0, 0, 0, 0, 1};

TEST(Kinematics, HandValues) {
    // x = (1, 5, 3): R^T (x - p0) - si0 = (3, 0, 0) - (1, 0, 0) = (2, 0, 0).
    // Scaled by sf = (0.5, 1, 1): p0 + R (si0 + d sf) = p0 + R (2, 0, 0) = (1, 4, 3).
    const double si0[3] = {1, 0, 0}, sf[3] = {0.5, 1, 1}, original[3] = {1, 5, 3};
    double dirty[3] = {}, back[3] = {};
    // The array lengths follow their pointers, and the status pointer may be null, as here.
    ASSERT_EQ(zqb_postslv_update_deformation_scale(nullptr, kReference, 12, si0, 3, original, 3, sf, 3, dirty, 3),
              ZQB_OK);
    const double expected[3] = {1, 4, 3};
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(dirty[c], expected[c], 1e-15);
    // The inverse, traced: R^T (dirty - p0) = (2, 0, 0), less si0 = (1, 0, 0), divided by sf = (2,
    // 0, 0), plus si0 = (3, 0, 0), and p0 + R (3, 0, 0) = (1, 5, 3).
    ASSERT_EQ(zqb_postslv_recover_original_position(nullptr, dirty, 3, kReference, 12, si0, 3, sf, 3, back, 3),
              ZQB_OK);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(back[c], original[c], 1e-15);

    // The second point of arrays of points: offsets (3, 3, 0, 3, 3).
    const double ri[6] = {9, 9, 9, 1, 5, 3}, rc[6] = {9, 9, 9, 1, 2, 3}, s[6] = {9, 9, 9, 1, 0, 0};
    // The -1 entries must survive, which shows that only the point at the offset is written.
    double d[6] = {-1, -1, -1, 0, 0, 0};
    // kReference + 3 skips the origin and passes the nine rotation values; the origin comes from
    // rc instead. R^T (0, 3, 0) - (1, 0, 0) = (2, 0, 0).
    ASSERT_EQ(zqb_postslv_deformation_vector(nullptr, ri, 6, 3, rc, 6, 3, kReference + 3, 9, 0, s, 6, 3, d, 6, 3),
              ZQB_OK);
    const double dv[6] = {-1, -1, -1, 2, 0, 0};
    for (int c = 0; c < 6; ++c) EXPECT_NEAR(d[c], dv[c], 1e-15);
}

// Each call has a single bad argument, so the status text must name exactly that one.
TEST(Kinematics, ShortArraysAndOffsetsAreRefused) {
    const double p[6] = {}, si0[3] = {}, sf[3] = {1, 1, 1};
    double out[6] = {};
    std::u16string text;
    EXPECT_EQ(Call([&](ZqbStatus* st) {
                  return zqb_postslv_update_deformation_scale(st, kReference, 11, si0, 3, p, 3, sf, 3, out, 3);
              }, &text),
              ZQB_BAD_ARGUMENT);
    EXPECT_EQ(text, u"reference");
    EXPECT_EQ(Call([&](ZqbStatus* st) {
                  return zqb_postslv_recover_original_position(st, p, 3, kReference, 12, si0, 3, sf, 2, out, 3);
              }, &text),
              ZQB_BAD_ARGUMENT);
    EXPECT_EQ(text, u"sf");
    // Three values from offset 4 would need seven entries, and ri has six.
    EXPECT_EQ(Call([&](ZqbStatus* st) {
                  return zqb_postslv_deformation_vector(st, p, 6, 4, p, 6, 0, kReference + 3, 9, 0, si0, 3, 0, out, 6, 0);
              }, &text),
              ZQB_BAD_ARGUMENT);
    EXPECT_EQ(text, u"ri");
    EXPECT_EQ(Call([&](ZqbStatus* st) {
                  return zqb_postslv_deformation_vector(st, p, 6, 0, p, 6, 0, kReference + 3, 9, 0, si0, 3, 0, out, 6, -1);
              }, &text),
              ZQB_BAD_ARGUMENT);
    EXPECT_EQ(text, u"d");
}

}  // namespace
