// The fatigue job from its files: the result file's byte layout, lives of a
// constant-amplitude job, every message code with its text and what the
// result file holds afterwards, truncated and malformed inputs, write
// failures, paths and the process locale.
#include "zqpostslv/fatigue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <map>
#include <new>
#include <stdexcept>

#include "fatigue/fatigue_damage.h"
#include "fatigue/fatigue_material.h"
#include "fatigue/fatigue_messages.h"
#include "fatigue_test_support.h"

namespace {

using namespace fatigue_test;

const double kInf = std::numeric_limits<double>::infinity();

// Material tokens in file order: int, Sy, UTS, E, 2 unused, SRI1, b1, Nc1',
// b2, Sf', b, c, Ef', n', K', Rc, Finish, Treatment. Stress-life curve
// S = 2000 N^-0.2 down to the knee at 1e6 cycles.
std::string material_line(const std::map<int, std::string>& edits = {}) {
    // edits replaces tokens by their zero-based place: 6 is SRI1, 10 is Sf', 16 is Rc. Values are
    // text, so a test can also write malformed ones.
    std::vector<std::string> t = {"0",    "1000", "1500", "200000", "0.3", "0",    "2000",
                                  "-0.2", "1e6",  "-0.1", "1000",   "-0.1", "-0.6", "0.5",
                                  "0.15", "1100", "1e7",  "1",      "1"};
    // There is no range check, so keys have to stay within 0 to 18.
    for (const auto& [k, v] : edits) t[static_cast<std::size_t>(k)] = v;
    std::string s;
    for (const std::string& v : t) s += v + " ";
    return s;
}

// Group 7 (one element, stress-life code 0) and group 9 (two elements, method
// 2: no damage). Element 101 has no values: damage 1/Nc1' = 1e-6.
struct Job {
    std::string title = "Bracket of the rear axle";
    // Group count, total element count, material count and the factor D. The total has to equal
    // the sum of the element counts in the group lines, here 1 + 2.
    std::string header = "HEADER 2 3 1 2.0";
    // Group number, element count and zero-based option index per line.
    std::string groups = "GROUPS\n7 1 0\n9 2 1";
    // The second token is the method, the third the scale of the history and the fourth the
    // mean-stress code. A strain-life option carries the plasticity rule as a fifth token.
    std::string options = "OPTIONS\n0 0 1.0 0\n0 2 1.0 0";
    std::string materials = "MATERIALS\n" + material_line();
    // After a leading value come the element entries: group index, element number, material index,
    // history length and one more value, followed by as many history values as the length says.
    // Element 201 has three, the other two have none.
    std::string sdf = "0\n0 101 0 0 0\n1 201 0 3 0\n1 2 3\n1 202 0 0 0\n";

    std::string fif() const {
        return title + "\n" + header + "\n" + groups + "\n" + options + "\n" + materials + "\n";
    }
    // Writes both inputs but no result file, so a result found after a run comes from that run or
    // an earlier one in the same folder.
    void write(const std::string& base) const {
        write_file(base + ".zqfif", fif());
        write_file(base + ".zqsdf", sdf);
    }
};

// The result file up to the group count, and the records of the default job.
std::string head(const Job& job, int32_t groups = 2) { return title_bytes(job.title) + le32(groups); }
std::string element_101(double D = 2.0) {
    // Life is divided by D and damage multiplied by it: with D = 2 the record holds 5e5 and 2e-6.
    // The operations keep this order because the tests compare bytes, and another order could
    // round differently.
    const double damage = 1 / 1e6;
    return le32(101) + le64((1 / damage) / D) + le64(damage * D);
}

// The three texts stop just before the path, which the tests append. They are compared character
// by character, spelling included, so they have to change together with the driver's messages.
const char* const kMsg100 = "Cannot open FATIGUE INPUT FILE(.zqfif). Make sure the \".zqfif\" file exist in the following path: ";
const char* const kMsg200 = "Cannot open Stress DATA FILE(.zqsdf). Make sure \".zqsdf\" file exist in the following path: ";
const char* const kMsg300 = "Cannot open and write FATIGUE RESULT FILE(.zqfrf). Another program is already using tthe file, or you do not have permission to write the file to the working directory. If the previous job did not end normally, restart the Postprocessor. Check the follwing path: ";

TEST(FatigueDriver, ResultFileLayout) {
    TempDir dir;
    const std::string base = dir.base();
    Job job;
    job.write(base);
    ASSERT_EQ(run_job(base), "");
    // Each group is its number and element count followed by 20 bytes per element: number, life,
    // damage. The elements of group 9 have damage 0 and infinite life, which the factor 2 leaves
    // as they are.
    const std::string want = head(job) + le32(7) + le32(1) + element_101() + le32(9) + le32(2) +
                             le32(201) + le64(kInf) + le64(0.0) + le32(202) + le64(kInf) +
                             le64(0.0);
    EXPECT_EQ(read_file(base + ".zqfrf"), want);
}

TEST(FatigueDriver, EmptyTitleAndFactorZero) {
    TempDir dir;
    const std::string base = dir.base();
    Job job;
    job.title = "";
    job.header = "HEADER 2 3 1 0";  // D = 0: life +inf, damage 0
    job.write(base);
    ASSERT_EQ(run_job(base), "");
    const std::string bytes = read_file(base + ".zqfrf");
    // Five 32-bit values: an empty title takes just a zero, then follow the group count, group 7,
    // its element count and element 101.
    EXPECT_EQ(bytes.substr(0, 20), le32(0) + le32(2) + le32(7) + le32(1) + le32(101));
    EXPECT_EQ(bytes.substr(20, 16), le64(kInf) + le64(0.0));
}

// Constant amplitude -100/300 (written as -200/600 with scale 0.5), Goodman,
// after a strain-life group whose option carries the plasticity token.
TEST(FatigueDriver, ConstantAmplitudeLives) {
    TempDir dir;
    const std::string base = dir.base();
    Job job;
    // With D = 1 the stored life and damage are the plain results, so they can be compared with
    // the units directly.
    job.header = "HEADER 2 2 1 1";
    // The option indices are crossed: group 3, first in the file, uses the second option and group
    // 4 the first. A reader that paired groups and options by position would fail here.
    job.groups = "GROUPS\n3 1 1\n4 1 0";
    job.options = "OPTIONS\n0 0 0.5 1\n0 1 1.0 1 1";  // stress-life Goodman; strain-life Morrow Glinka
    std::string values;
    for (int k = 0; k < 10; ++k) values += k % 2 ? "600 " : "-200 ";
    // The strain-life history is given unscaled as -300/400; the stress-life one relies on its
    // option's scale of 0.5.
    job.sdf = "0\n0 30 0 4 0\n-300 400 -300 400\n1 40 0 10 0\n" + values + "\n";
    job.write(base);
    ASSERT_EQ(run_job(base), "");
    const std::string bytes = read_file(base + ".zqfrf");
    const std::size_t g1 = head(job).size();
    // Both groups hold one element, so each takes 8 bytes for its head and 20 for the record.
    ASSERT_EQ(bytes.size(), g1 + 2 * (8 + 20));
    // Copies the bytes because a double in the file need not start at an aligned address. Within a
    // group block the life starts at byte 12 and the damage at byte 20.
    auto f64 = [&](std::size_t at) {
        double v;
        std::memcpy(&v, bytes.data() + at, 8);
        return v;
    };
    // Strain-life element: the same counting and damage as the units give.
    zq_fatigue::FatigueMaterial m;  // material_line() as read
    m.Sy = 1000, m.UTS = 1500, m.E = 200000, m.unused5 = 0.3, m.SRI1 = 2000, m.b1 = -0.2;
    m.Nc1 = 1e6, m.b2 = -0.1, m.Sf = 1000, m.b = -0.1, m.c = -0.6, m.Ef = 0.5, m.n = 0.15;
    m.K = 1100, m.Rc = 1e7, m.finish = 1, m.treatment = 1;
    zq_fatigue::complete_material(m);
    std::vector<double> strain;
    // Same order as in a job: convert to strain, count, then compute the damage. Rule 1 here and
    // in en.plasticity below has to match the last token of the option line.
    zq_fatigue::convert_history_to_strain({-300, 400, -300, 400}, 1, m, strain);
    zq_fatigue::RainflowCounter rc;
    zq_fatigue::count_rainflow(rc, strain);
    zq_fatigue::FatigueOption en;
    en.method = 1;
    en.mean_stress = 1;
    en.plasticity = 1;
    const double en_damage = zq_fatigue::element_damage(en, m, rc.binned);
    EXPECT_EQ(bytes.substr(g1, 12), le32(3) + le32(1) + le32(30));
    EXPECT_DOUBLE_EQ(f64(g1 + 20), en_damage);
    EXPECT_DOUBLE_EQ(f64(g1 + 12), 1 / en_damage);
    // Stress-life element, by hand: binned mean 100 + 200/128, range
    // 400 * 1.001 * 127.5/128, Goodman with UTS 1500, life (2000/S)^5.
    const double mean = 100 + 200.0 / 128, range = 400 * 1.001 * 127.5 / 128;
    const double S = range / (1 - mean / 1500);
    // S is 427.8, so one cycle has a life of about 2233. Ten values make 5 cycles, a damage of
    // 0.00224 and a life of about 447 repeats of the history.
    const double damage = 5 / std::pow(2000 / S, 5);
    const std::size_t g2 = g1 + 28;
    EXPECT_EQ(bytes.substr(g2, 12), le32(4) + le32(1) + le32(40));
    EXPECT_NEAR(f64(g2 + 20), damage, 1e-12 * damage);
    // Dividing the tolerance by the damage keeps it at 1e-12 relative to the life.
    EXPECT_NEAR(f64(g2 + 12), 1 / damage, 1e-12 / damage);
}

// ---- Message codes ----------------------------------------------------------

struct CodeCase {
    const char* name;
    std::function<void(Job&)> edit;
    std::string message;
    // A function rather than a string, because the expected bytes depend on the job as edited, for
    // instance on its title.
    std::function<std::string(const Job&)> result;  // the result file afterwards
};

void run_code_cases(const std::vector<CodeCase>& cases) {
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder per case, so the result file compared below cannot be left over from the
        // case before.
        TempDir dir;
        const std::string base = dir.base();
        Job job;
        c.edit(job);
        job.write(base);
        EXPECT_EQ(run_job(base), c.message);
        EXPECT_EQ(read_file(base + ".zqfrf"), c.result(job));
    }
}

TEST(FatigueDriver, MaterialCodesAfterTheGroupCount) {
    // The edits are captured by value because the returned function runs later, inside
    // run_code_cases, when the parameter is gone.
    auto material = [](std::map<int, std::string> edits) {
        return [edits](Job& j) { j.materials = "MATERIALS\n" + material_line(edits); };
    };
    // The result file already holds title and group count when these checks fail, and nothing more
    // is added.
    auto after_count = [](const Job& j) { return head(j); };
    const std::string p = "Input the inaccurate material properties. ";
    // Several cases need two edits to reach their check: 409, 416 and 421 concern Rc or b and
    // apply when SRI1 is 0. In the negative count case -1 + 4 equals the header's total of 3 and
    // still gives 500. The case with garbage options shows that the element count is checked
    // before the options are read.
    run_code_cases({
        {"400", material({{6, "0"}, {10, "0"}}), "Input the inaccurate material. One of \"SRI1\" and \"Sf'\" must be non-zero.", after_count},
        {"408", material({{8, "0"}}), p + "If \"SRI1\" is non-zero, \"Nc1'\" must be greater than 0.", after_count},
        {"409", material({{6, "0"}, {16, "0"}}), p + "If \"SRI1\" is zero, \"Rc1'\" must be greater than 0.", after_count},
        {"410", material({{17, "0"}}), p + "\"Finish Value\" value must be greater than 0.", after_count},
        {"411", material({{18, "-1"}}), p + "\"Treatment Value\" must be greater than 0.", after_count},
        {"412", material({{16, "-1"}}), p + "\"Rc\" must be greater then or equal to 0.", after_count},
        {"416", material({{6, "0"}, {16, "2e7"}, {11, "0"}}), p + "If \"SRI1\" is zero, \"b\" value must be non-zero.", after_count},
        {"417", material({{7, "0"}, {2, "500"}}), p + "In current condition, \"b1\" value must be non-zero.", after_count},
        {"420", material({{2, "-1"}}), p + "The \"Sf'\", \"UTS\" or \"SRI1\" parameter may be less than 0.0, which could be causing a problem. Check again that the input parameters are valid.", after_count},
        {"421", material({{6, "0"}, {16, "2"}}), p + "If \"SRI1\" is zero, \"Rc\" cannot be 2.", after_count},
        {"422", material({{8, "1"}}), p + "If \"SRI1\" is non-zero, \"Nc1\" cannot be 1.", after_count},
        {"423", material({{16, "1"}}), p + "If \"Rc\" cannot be 1.", after_count},
        {"500", [](Job& j) { j.header = "HEADER 2 4 1 2.0"; }, "Input file's Element Number Mismatch. Or FATIGUE INPUT FILE(.zqfif) generated by the Varnel Postprocessor may have been used. In this case, regenerate \".zqfif\" file and retry.", after_count},
        {"500, before options are read", [](Job& j) { j.header = "HEADER 2 4 1 2.0"; j.options = "OPTIONS garbage"; }, "Input file's Element Number Mismatch. Or FATIGUE INPUT FILE(.zqfif) generated by the Varnel Postprocessor may have been used. In this case, regenerate \".zqfif\" file and retry.", after_count},
        {"500, negative group count", [](Job& j) { j.groups = "GROUPS\n7 -1 0\n9 4 1"; }, "Input file's Element Number Mismatch. Or FATIGUE INPUT FILE(.zqfif) generated by the Varnel Postprocessor may have been used. In this case, regenerate \".zqfif\" file and retry.", after_count},
        {"501", [](Job& j) { j.header = "HEADER 2 0 1 2.0"; j.groups = "GROUPS\n7 0 0\n9 0 1"; }, "Total number of elements is zero. Check target Flexible body, regenerate \".zqfif\" file and retry.", after_count},
    });
}

TEST(FatigueDriver, ElementCodesAfterTheEarlierElements) {
    // Group 9 becomes strain-life; element 201 (three values) fails.
    auto strain_life = [](const char* plasticity, std::map<int, std::string> edits) {
        // The option line gets its fifth token from plasticity. Material edits used here pass the
        // checks made on materials: Sf' = 0 is accepted there since SRI1 is 2000, and the fault
        // shows up when element 201 is processed.
        return [=](Job& j) {
            j.options = std::string("OPTIONS\n0 0 1.0 0\n0 1 1.0 0 ") + plasticity;
            j.materials = "MATERIALS\n" + material_line(edits);
        };
    };
    // Group 7 is complete, and the head of group 9 with its count of 2 is written before its first
    // element fails. The file thus announces two elements but holds none of them.
    auto partial = [](const Job& j) { return head(j) + le32(7) + le32(1) + element_101() + le32(9) + le32(2); };
    const std::string p = "Input the inaccurate material properties. ";
    // Codes 413 to 415 depend on element 201 having values, because an empty history is converted
    // without looking at E, K' or n'.
    run_code_cases({
        {"401", strain_life("0", {{10, "0"}}), "Selected Element's EN parameter \"Sf'\" is wrong. \"Sf'\" value cannot be zero.", partial},
        {"402", strain_life("3", {}), "Selected Element's Plasticity Correction Option is wrong. An unknown Plasticity Correction Option is selected, or FATIGUE INPUT FILE(.zqfif) is corrupt. Regenerate \".zqfif\" file and retry.", partial},
        {"413", strain_life("0", {{3, "0"}}), p + "\"E\" must be non-zero.", partial},
        {"413, negative E", strain_life("0", {{3, "-2e5"}}), p + "\"E\" must be non-zero.", partial},
        {"414", strain_life("1", {{15, "0"}}), p + "\"K'\" must be non-zero.", partial},
        {"415", strain_life("0", {{14, "0"}}), p + "\"n'\" must be non-zero.", partial},
    });
}

TEST(FatigueDriver, FilesThatCannotBeOpened) {
    TempDir dir;
    // A hex escape takes in all hex digits that follow it. The z ends this one; a letter from a to
    // f in its place would become part of the escape.
    const std::string base = dir.base("b\xC3\xA9zier");  // UTF-8 path shown as given
    Job job;
    // The files are added one at a time, which shows the order of opening: fatigue input, stress
    // data, result. While an input is missing, no result file is created.
    EXPECT_EQ(run_job(base), kMsg100 + base + ".zqfif");
    EXPECT_FALSE(exists(base + ".zqfrf"));

    write_file(base + ".zqfif", job.fif());
    EXPECT_EQ(run_job(base), kMsg200 + base + ".zqsdf");
    EXPECT_FALSE(exists(base + ".zqfrf"));

    write_file(base + ".zqsdf", job.sdf);
    // A folder with the name of the result file makes opening it for writing fail, without
    // depending on user permissions.
    std::filesystem::create_directory(base + ".zqfrf");
    EXPECT_EQ(run_job(base), kMsg300 + base + ".zqfrf");

    // A folder in place of the input file cannot be read: 100 too.
    const std::string folder = dir.base("folder");
    std::filesystem::create_directory(folder + ".zqfif");
    EXPECT_EQ(run_job(folder), kMsg100 + folder + ".zqfif");
}

TEST(FatigueDriver, NullPath) {
    try {
        runFatigueAnalysis(nullptr);
        // Reached only if the call returns. An exception of another type would leave the test and
        // fail it as well.
        FAIL();
    } catch (const std::runtime_error& e) {
        // With no path to show, the text of code 100 ends in a fixed phrase in its place.
        EXPECT_EQ(std::string(e.what()), std::string(kMsg100) + "Cannot found path");
    }
}

TEST(FatigueDriver, NonAsciiPathsAreUtf8) {
    TempDir dir;
    const std::string base = dir.base("\xE8\xBD\xB4 \xC3\xA4xle");  // "轴 äxle"
    Job job;
    job.write(base);
    ASSERT_EQ(run_job(base), "");
    EXPECT_TRUE(exists(base + ".zqfrf"));
}

// ---- Malformed and truncated input ---------------------------------------------

bool starts_with(const std::string& s, const std::string& prefix) {
    // A string shorter than the prefix compares unequal, so it gives false rather than an error.
    return s.compare(0, prefix.size(), prefix) == 0;
}

TEST(FatigueDriver, CorruptInputEndsInCode1000Text) {
    struct Case {
        const char* name;
        std::function<void(Job&)> edit;
        // Just the start is compared, so wording after it may vary. Entries are counted from 1:
        // element 201 is entry 2. Indices into groups, options and materials start at 0, so index
        // 2 is already out of range with 2 groups. Numbers must use their whole token: 3.0 is not
        // a count and 2e5x is not a value.
        std::string message_start;
    } cases[] = {
        {"history value missing", [](Job& j) { j.sdf = "0\n0 101 0 0 0\n1 201 0 3 0\n1 2"; },
         "Stress DATA FILE(.zqsdf) is truncated or corrupt: cannot read a history value of element entry 2."},
        {"element missing", [](Job& j) { j.sdf = "0\n0 101 0 0 0\n1 201 0 3 0\n1 2 3\n"; },
         "Stress DATA FILE(.zqsdf) is truncated or corrupt: cannot read the group index of element entry 3."},
        {"malformed value", [](Job& j) { j.sdf = "0\n0 101 0 0 0\n1 201 0 3 0\n1 2.2.2 3\n1 202 0 0 0\n"; },
         "Stress DATA FILE(.zqsdf) is truncated or corrupt: cannot read a history value of element entry 2."},
        {"empty stress data file", [](Job& j) { j.sdf = ""; },
         "Stress DATA FILE(.zqsdf) is truncated or corrupt: cannot read the first value of the file."},
        {"group index out of range", [](Job& j) { j.sdf = "0\n2 101 0 0 0\n"; },
         "Stress DATA FILE(.zqsdf) does not match FATIGUE INPUT FILE(.zqfif): element 101 refers to group index 2, but there are 2 groups."},
        {"material index out of range", [](Job& j) { j.sdf = "0\n0 101 1 0 0\n"; },
         "Stress DATA FILE(.zqsdf) does not match FATIGUE INPUT FILE(.zqfif): element 101 refers to material index 1, but there are 1 materials."},
        {"no materials", [](Job& j) { j.header = "HEADER 2 3 0 2.0"; j.materials = "MATERIALS"; },
         "Stress DATA FILE(.zqsdf) does not match FATIGUE INPUT FILE(.zqfif): element 101 refers to material index 0, but there are 0 materials."},
        {"negative history length", [](Job& j) { j.sdf = "0\n0 101 0 -3 0\n"; },
         "Stress DATA FILE(.zqsdf) is corrupt: element 101 has the history length -3."},
        {"option index out of range", [](Job& j) { j.groups = "GROUPS\n7 1 2\n9 2 1"; },
         "FATIGUE INPUT FILE(.zqfif) is corrupt: group 7 refers to option index 2, but there are 2 options."},
        {"title too long", [](Job& j) { j.title = std::string(260, 't'); },
         "FATIGUE INPUT FILE(.zqfif) is corrupt: its first line, the title, is longer than 259 characters."},
        {"malformed count", [](Job& j) { j.header = "HEADER 2 3.0 1 2.0"; },
         "FATIGUE INPUT FILE(.zqfif) is truncated or corrupt: cannot read the total element count."},
        {"material value", [](Job& j) { j.materials = "MATERIALS\n0 1000 1500 2e5x"; },
         "FATIGUE INPUT FILE(.zqfif) is truncated or corrupt: cannot read E of material entry 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string base = dir.base();
        Job job;
        c.edit(job);
        job.write(base);
        const std::string message = run_job(base);
        EXPECT_TRUE(starts_with(message, c.message_start)) << message;
    }
}

TEST(FatigueDriver, EveryTruncationOfEitherFileFails) {
    TempDir dir;
    const std::string base = dir.base();
    Job job;
    const std::string fif = job.fif(), sdf = job.sdf;
    // Cuts before the start of the last token; a cut inside the last token
    // leaves a shorter but well-formed file.
    const std::size_t fif_last = fif.find_last_of(' ', fif.size() - 3) + 1;
    const std::size_t sdf_last = sdf.find_last_of(' ', sdf.size() - 3) + 1;
    write_file(base + ".zqsdf", sdf);
    // Starts with the empty file. A cut within an earlier token may leave a readable number, but
    // the tokens after it are missing, so the read still fails.
    for (std::size_t n = 0; n < fif_last; ++n) {
        SCOPED_TRACE(n);
        write_file(base + ".zqfif", fif.substr(0, n));
        const std::string message = run_job(base);
        EXPECT_TRUE(starts_with(message, "FATIGUE INPUT FILE(.zqfif) is truncated or corrupt: "))
            << message;
    }
    // The whole input file has to be restored first, or the cuts of the stress data would never be
    // reached.
    write_file(base + ".zqfif", fif);
    for (std::size_t n = 0; n < sdf_last; ++n) {
        SCOPED_TRACE(n);
        write_file(base + ".zqsdf", sdf.substr(0, n));
        const std::string message = run_job(base);
        EXPECT_TRUE(starts_with(message, "Stress DATA FILE(.zqsdf) is truncated or corrupt: "))
            << message;
    }
}

TEST(FatigueDriver, FailedWriteOfTheResultFileIsAnError) {
    if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    const std::string base = dir.base();
    Job job;
    job.write(base);
    // The device can be opened but refuses data with a disk-full error. The open succeeds, so this
    // tests the write message and not the one of code 300. Buffered output may report the error as
    // late as the flush or close.
    std::filesystem::create_symlink("/dev/full", base + ".zqfrf");
    const std::string message = run_job(base);
    EXPECT_TRUE(starts_with(message, "Cannot write FATIGUE RESULT FILE(.zqfrf). The disk may be full, "
                                     "or the file may have been removed. Check the following path: " +
                                         base + ".zqfrf"))
        << message;
}

// ---- Locale -------------------------------------------------------------------

struct CommaNumpunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(FatigueDriver, SameResultUnderACommaLocale) {
    TempDir dir;
    const std::string base = dir.base();
    Job job;
    // Fractional scales and history values matter here: with whole numbers a reader that follows
    // the locale could still get everything right.
    job.options = "OPTIONS\n0 0 1.5 2\n0 1 0.5 1 0";
    job.sdf = "0\n0 101 0 4 0\n-1.5e2 2.5E2 -150.0 250.\n1 201 0 3 0\n100.5 -200.25 300\n1 202 0 0 0\n";
    job.write(base);
    ASSERT_EQ(run_job(base), "");
    // Read before the second run, which writes to the same path.
    const std::string classic = read_file(base + ".zqfrf");
    // The new locale owns the facet and deletes it, so the plain new does not leak. Streams
    // created from here on take the decimal comma unless they are given another locale.
    const std::locale old = std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
    const std::string message = run_job(base);
    const std::string comma = read_file(base + ".zqfrf");
    // Restored before the assertions, as a failing ASSERT_EQ returns at once and would leave the
    // comma locale to the tests that follow.
    std::locale::global(old);
    ASSERT_EQ(message, "");
    EXPECT_EQ(comma, classic);
}

// ---- Failure mapping ----------------------------------------------------------

TEST(FatigueDriver, FailuresMapToCodesAndTexts) {
    // A type unrelated to std::exception, numbers and strings, to reach the last fallback.
    struct Odd {};
    // Two kinds of failure carry their own code, the fatigue exception and a plain integer, and
    // have no text because the message table supplies it. The others become 1000 with their own
    // text. The text of bad_alloc comes from the standard library and is the one of libstdc++ and
    // libc++.
    struct Case {
        const char* name;
        std::exception_ptr failure;
        int32_t code;
        std::string text;
    } cases[] = {
        {"fatigue exception", std::make_exception_ptr(zq_fatigue::FatigueExteption(401)), 401, ""},
        {"int", std::make_exception_ptr(int32_t(408)), 408, ""},
        {"runtime_error", std::make_exception_ptr(std::runtime_error("disk")), 1000, "disk"},
        {"other std::exception", std::make_exception_ptr(std::bad_alloc()), 1000, "std::bad_alloc"},
        {"character string", std::make_exception_ptr(static_cast<const char*>("boom")), 1000, "boom"},
        {"anything else", std::make_exception_ptr(Odd{}), 1000, "Unknown failure occurred."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [code, text] = zq_fatigue::fatigue_failure(c.failure);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(text, c.text);
    }
}

TEST(FatigueDriver, MessagesOfCodesOutsideTheTable) {
    // The same path goes in for all three files, so a case needs no knowledge of which file its
    // code refers to.
    auto message = [](int32_t code, const std::string& text, const std::wstring& path) {
        try {
            zq_fatigue::raise_fatigue_message(code, text, path, path, path);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        // Returned if nothing was thrown; it equals no expected text, so the case fails.
        return std::string("no throw");
    };
    // The own text counts only for a code outside the table: 1000 shows it, or a general text if
    // it is empty, while 401 ignores it. Code 7 is not in the table either.
    EXPECT_EQ(message(1000, "own text", L"p"), "own text");
    EXPECT_EQ(message(1000, "", L"p"), "Unknown failure occurred.");
    EXPECT_EQ(message(7, "", L"p"), "Unknown failure occurred.");
    EXPECT_EQ(message(401, "ignored", L"p"), "Selected Element's EN parameter \"Sf'\" is wrong. \"Sf'\" value cannot be zero.");
    EXPECT_EQ(message(200, "", L""), std::string(kMsg200) + "Cannot found path");
    // The wide path is turned into UTF-8: U+00E9 becomes the two bytes C3 A9.
    EXPECT_EQ(message(300, "", L"/r/\u00e9.zqfrf"), std::string(kMsg300) + "/r/\xC3\xA9.zqfrf");
}

}  // namespace
