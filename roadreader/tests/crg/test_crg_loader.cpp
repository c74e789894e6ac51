// Tests of the CRG loader: the header's line rules, the exact reason given
// for each kind of damaged file, and every truncation of a text and a binary
// file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "crg/crg_api.h"
#include "crg/crg_header.h"
#include "crg/crg_loader.h"
#include "crg/crg_message.h"
#include "crg_example_files.h"
#include "crg_layer_fixtures.h"
#include "crg_test_files.h"
#include "road_test_support.h"

namespace {

using namespace KX::Road::Crg;
using roadtest::CrgPoint;
using roadtest::Edit;
using roadtest::kExampleA;
using roadtest::kExampleB;
using roadtest::LoadedCrg;
using roadtest::MessageCapture;

// Doubles as the search text and the tail of the replacement in the edits below: a new section is
// put in front of it and the line itself is put back, so what follows in the example still belongs
// to the modifiers section. The text must match the example's line to the last space, or the edits
// lose their anchor.
const std::string kEmptyMods = "$ROAD_CRG_MODS                   ! empty: keeps the file's placement\n";

// A file of three long sections in rows of z = row + 0.1 column, written in
// `format` with the road keys given.
std::string SmallRoad(roadtest::CrgFormat format, size_t rows, const std::string& keys = "") {
    // The default `keys` give no lateral border, only an increment of 1 for three numbered
    // sections. The road then lies evenly about v = 0, with its sections at v = -1, 0 and 1.
    roadtest::CrgContent content;
    content.sections = "$ROAD_CRG\nREFERENCE_LINE_INCREMENT = 1\nLONG_SECTION_V_INCREMENT = 1\n" + keys + "$\n";
    content.columns = {"long section 1,m", "long section 2,m", "long section 3,m"};
    // Adding 0.0 turns the size_t into a double; a bare `i` inside the braces would be a narrowing
    // conversion. Row 4 becomes 4.0, 4.1, 4.2, the last of which is looked up again in the padding
    // test.
    for (size_t i = 0; i < rows; ++i) content.rows.push_back({i + 0.0, i + 0.1, i + 0.2});
    return roadtest::CrgFile(content, format);
}

// The payload bytes of a binary file start after its $$ line.
size_t PayloadStart(const std::string& file) { return file.find('\n', file.find("$$")) + 1; }

// Writes the four bytes with the most significant first: 0x3f800000 is stored as 3f 80 00 00,
// whatever the byte order of the machine. The string is taken by value, so the caller's file stays
// intact for the next case. The offset must leave four bytes before the end of the string.
std::string SetBigEndianFloat(std::string file, size_t offset, uint32_t bits) {
    for (int k = 0; k < 4; ++k) file[offset + k] = static_cast<char>((bits >> (24 - 8 * k)) & 0xff);
    return file;
}

// The cases are mostly one small edit of a file that loads, so a failure can be tied to that edit.
// A new rule of the loader needs a new row here with the wording it reports; changing the wording
// of a reason means changing its row.
TEST(CrgLoader, DamagedFilesFailWithTheirReason) {
    const std::string& A = kExampleA;
    const std::string& B = kExampleB;
    // Five rows of three 4-byte values make 60 bytes, filled up to one 80-byte record. Cutting one
    // byte leaves 79. Overwriting the last four bytes with a number makes the payload count as 20
    // values: six full rows and two values of row 7, which is why that case names row 7.
    const std::string krbi = SmallRoad(roadtest::CrgFormat::kKRBI, 5);  // 60 bytes of values, 20 of padding
    struct Case {
        const char* what;
        // Holds the content of the file, not its path; the path comes from LoadedCrg once the
        // content has been written.
        std::string file;
        // Searched for as a part of the message, so a reason given here without its "line N: "
        // does not prove that the message has none. Where the line number is given, it counts from
        // 1 and includes lines added by the edit.
        const char* reason;
    } cases[] = {
        {"empty", "", "a CRG file begins with a $CT section"},
        {"no $CT", Edit(A, "$CT\n", ""), "line 1: a CRG file begins with a $CT section"},
        {"another section first", "$ROAD_CRG\n$\n", "line 1: a CRG file begins with a $CT section, not $ROAD_CRG"},
        {"no increment", Edit(A, "REFERENCE_LINE_INCREMENT = 1.0\n", ""), "REFERENCE_LINE_INCREMENT is missing"},
        {"zero increment", Edit(A, "INCREMENT = 1.0", "INCREMENT = 0"),
         "REFERENCE_LINE_INCREMENT 0 is not a positive length"},
        {"increment not a number", Edit(A, "INCREMENT = 1.0", "INCREMENT = abc"),
         "line 7: REFERENCE_LINE_INCREMENT: <abc> is not a number"},
        {"increment infinite", Edit(A, "INCREMENT = 1.0", "INCREMENT = inf"),
         "line 7: REFERENCE_LINE_INCREMENT: <inf> is not a finite number"},
        {"border mode out of range", Edit(A, kEmptyMods, "$ROAD_CRG_OPTS\nBORDER_MODE_U = 7\n$\n" + kEmptyMods),
         "line 22: BORDER_MODE_U: <7> is not a whole number from 0 to 4"},
        {"section twice", Edit(A, kEmptyMods, "$ROAD_CRG\n$\n" + kEmptyMods), "line 21: section $ROAD_CRG is given twice"},
        {"a referenced file", Edit(A, kEmptyMods, "$ROAD_CRG_FILE\nother.crg\n$\n" + kEmptyMods),
         "line 21: files that refer to another CRG file ($ROAD_CRG_FILE) are not supported"},
        {"no $$ line", Edit(A, "$$$$$$$$$$\n", ""), "the header has no end ($$ line): the file holds no road data"},
        {"no definitions", Edit(A, "$KD_DEFINITION", "$KD_DEFINITIONS"), "the header has no $KD_DEFINITION section"},
        {"unit", Edit(A, "section 1,m", "section 1,mm"),
         "line 25: column <long section 1> is given in <mm>, not in <m>"},
        {"one long section", Edit(A, "D:long section 2,m\nD:long section 3,m\n", ""),
         "the payload defines 1 long sections (at least 2 are needed)"},
        {"sections of both kinds", Edit(B, "at v =  1.0,m", " 3,m"),
         "long sections are given both at lateral positions and by number"},
        {"v not increasing", Edit(B, "at v =  0.0", "at v = -2.0"),
         "long section 2 at v = -2 does not lie left of the one before (v must increase from right to left)"},
        {"numbers out of order", Edit(A, "section 1,m\nD:long section 2", "section 2,m\nD:long section 1"),
         "long section 2 stands where long section 1 belongs"},
        {"no V range", Edit(A, "LONG_SECTION_V_RIGHT     = -1.0\n", ""),
         "numbered long sections need LONG_SECTION_V_RIGHT and _LEFT, or LONG_SECTION_V_INCREMENT"},
        {"increment against the V range", Edit(A, "LONG_SECTION_V_LEFT", "LONG_SECTION_V_INCREMENT = 0.5\nLONG_SECTION_V_LEFT"),
         "LONG_SECTION_V_INCREMENT 0.5 disagrees with 1 from the V range and 3 long sections"},
        {"right border against the sections", Edit(B, "INCREMENT = 2.0", "INCREMENT = 2.0\nLONG_SECTION_V_RIGHT = -2"),
         "LONG_SECTION_V_RIGHT -2 disagrees with the first long section at v = -1"},
        {"V increment wider than the road", Edit(B, "INCREMENT = 2.0", "INCREMENT = 2.0\nLONG_SECTION_V_INCREMENT = 3"),
         "LONG_SECTION_V_INCREMENT 3 is wider than the road (2)"},
        {"channel twice", Edit(B, "line slope,m/m", "line phi,rad"), "a reference line channel is defined twice"},
        {"end not on a row", Edit(A, "END_U     = 6.0", "END_U     = 6.5"),
         "REFERENCE_LINE_END_U 6.5 is not a row of a road from 2 in steps of 1"},
        {"end beyond the rows", Edit(A, "END_U     = 6.0", "END_U     = 7.0"),
         "REFERENCE_LINE_END_U 7 asks for 6 rows; the payload holds 5"},
        {"one row", B.substr(0, B.find("   0.000000000000000   0.050000000000000")),
         "the payload holds 1 rows (at least 2 are needed)"},
        {"a field that is no number", Edit(A, " 0.1000000 0.2", " 0.1x00000 0.2"),
         "payload row 2, column 1: < 0.1x00000> is not a number"},
        {"a short record", Edit(A, " 0.1000000 0.2000000 0.3000000", " 0.1000000 0.2000000"),
         "payload row 2: a record holds 2 of its 3 values"},
        {"a long record", Edit(A, " 0.1000000 0.2000000 0.3000000", " 0.1000000 0.2000000 0.3000000 0.4"),
         "payload row 2: a record holds more than its 3 values"},
        {"a blank record", Edit(A, " 0.1000000 0.2", "\n 0.1000000 0.2"), "payload row 2: a blank record"},
        {"text ending within a row", B.substr(0, B.size() - std::strlen("   0.000000000000000\n")),
         "the payload ends within row 4"},
        {"heading missing", Edit(B, "   0.643501108793284   0.0", "            *unused*   0.0"),
         "the heading channel holds no value at row 3"},
        {"heading turning back", Edit(B, "   0.643501108793284", "   2.643501108793284"),
         "the heading changes by 2.6435 rad at row 1 (at most pi/2)"},
        {"unsupported modifier", Edit(A, kEmptyMods, "$ROAD_CRG_MODS\nSCALE_LENGTH = 2\n"),
         "modifier SCALE_LENGTH is not supported"},
        // A text-mode transfer drops bytes: the records no longer line up.
        {"binary records cut", krbi.substr(0, krbi.size() - 1),
         "the binary payload of 79 bytes is not a whole number of 80-byte records"},
        {"binary padding holding a number", SetBigEndianFloat(krbi, krbi.size() - 4, 0x3f800000),
         "the binary payload ends within row 7"},
        {"binary value infinite", SetBigEndianFloat(krbi, PayloadStart(krbi), 0x7f800000),
         "payload value 1 is infinite"},
        {"binary rows short of the end", SmallRoad(roadtest::CrgFormat::kKRBI, 5, "REFERENCE_LINE_END_U = 5\n"),
         "REFERENCE_LINE_END_U 5 asks for 6 rows; the payload holds 5"},
    };
    // An ASSERT that fails inside the loop leaves the whole test, so later cases are then not run;
    // a failed EXPECT lets them continue.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must stand before the load, which reports while `road` is being constructed. A new
        // capture for each case keeps the messages of earlier files out of this one.
        MessageCapture messages;
        LoadedCrg road(c.file);
        EXPECT_EQ(road.id, 0);
        // Stops here when nothing was reported, since back() on an empty list is undefined.
        ASSERT_FALSE(messages.All().empty());
        // The failure is the last thing reported; the loader may have warned about a header line
        // before it gave up.
        const roadtest::Message& m = messages.All().back();
        EXPECT_EQ(m.level, 1);
        // The message has to name the file as well as the reason, and the path differs from case
        // to case, so the prefix is built from the path just loaded.
        const std::string prefix = "crgLoaderReadFile : " + road.path + " : ";
        EXPECT_EQ(m.text.substr(0, prefix.size()), prefix);
        // The full text is added to the failure output because the bare result of find would not
        // show what the loader said instead.
        EXPECT_NE(m.text.find(c.reason), std::string::npos) << m.text;
    }
    // These three calls never get as far as content. Comparing the whole joined text, in which a
    // bar follows each message, also proves that each call reports exactly once and in this order.
    MessageCapture messages;
    EXPECT_EQ(crgLoaderReadFile("/nonexistent/road.crg"), 0);
    // With a null name there is no path to print, so this message goes straight from the
    // function's name to the reason.
    EXPECT_EQ(crgLoaderReadFile(nullptr), 0);
    roadtest::TempDir dir;
    EXPECT_EQ(crgLoaderReadFile(dir.Path("").c_str()), 0);  // a folder
    EXPECT_EQ(messages.Joined(), "crgLoaderReadFile : /nonexistent/road.crg : the file cannot be read\n|"
                                 "crgLoaderReadFile : the file name is NULL\n|"
                                 "crgLoaderReadFile : " + dir.Path("") + " : the file cannot be read\n|");
}

// Uses a contact point of its own for each call, so no state of an earlier evaluation can
// influence the result. The status of the evaluation is not looked at: if it writes nothing, 0
// comes back, and the expected values in these tests are chosen away from 0.
double ZAt(int dataSet, double u, double v) {
    CrgPoint cp(dataSet);
    double z = 0;
    crgEvaluv2z(cp.id, u, v, &z);
    return z;
}

// The evaluation delivers both plan coordinates; y is needed for the call and then dropped.
double XAt(int dataSet, double u, double v) {
    CrgPoint cp(dataSet);
    double x = 0, y = 0;
    crgEvaluv2xy(cp.id, u, v, &x, &y);
    return x;
}

// These files all load. What the loader made of the altered line is read from the road itself: x
// at the probe point is the start x plus 0.5, so a start of 10 gives 10.5, 11 gives 11.5 and 12
// gives 12.5. The line without an equals sign is ignored, which leaves a start of 0 and thus 0.5.
// In "2.000000000+e00" the number ends before the plus sign and reads as 2.
TEST(CrgLoader, HeaderLineRules) {
    const std::string& A = kExampleA;
    std::string wide = "D:long section 1,m";
    // The definition has 18 characters; filling it up to 72 puts XYZ in columns 73 to 75. If they
    // were read, they would follow the unit and the column would no longer be plainly in m.
    wide.resize(72, ' ');
    wide += "XYZ";  // beyond column 72: not read
    struct Case {
        const char* what;
        std::string file;
        double uMin, x;       // uMin and x at (3.5, 0.5)
        // Null asks for complete silence, notices included, not merely for the absence of a
        // warning.
        const char* warning;  // the warning's text after "line N: ", or null
    } cases[] = {
        {"as written", A, 2.0, 10.5, nullptr},
        {"CR LF", roadtest::WithLineEnds(A, "\r\n"), 2.0, 10.5, nullptr},
        {"case and tabs", Edit(Edit(A, "$ROAD_CRG\n", "$road_crg\n"), "REFERENCE_LINE_START_X   = 10.0",
                               "reference_line_start_x\t=\t11.0"),
         2.0, 11.5, nullptr},
        {"the longest leading number", Edit(A, "START_U   = 2.0", "START_U   = 2.000000000+e00"), 2.0, 10.5, nullptr},
        {"a key given twice", Edit(A, "REFERENCE_LINE_START_Y", "REFERENCE_LINE_START_X = 12.0\nREFERENCE_LINE_START_Y"),
         2.0, 12.5, "REFERENCE_LINE_START_X is given again; the later value holds"},
        {"not KEY = value", Edit(A, "REFERENCE_LINE_START_X   = 10.0", "REFERENCE_LINE_START_X 11.0"), 2.0, 0.5,
         "<REFERENCE_LINE_START_X 11.0> is not KEY = value; ignored"},
        {"columns beyond 72", Edit(A, "D:long section 1,m", wide), 2.0, 10.5, nullptr},
        {"comments, unknown keys and sections",
         Edit(Edit(Edit(A, "$ROAD_CRG\n", "$ROAD_CRG\n* a comment line\nLANE_COUNT = 2 ! unknown\n"), kEmptyMods,
                   "$ROAD_CRG_MPRO\nanything at all\n$\n" + kEmptyMods),
              "#:LRFI\n", "#:LRFI\nU:virtual channel,m\n"),
         2.0, 10.5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageCapture messages;
        LoadedCrg road(c.file);
        // A usable data set has a positive number. The captured messages are printed on failure
        // because they hold the loader's reason.
        ASSERT_GT(road.id, 0) << messages.Joined();
        double lo, hi;
        crgDataSetGetURange(road.id, &lo, &hi);
        // Compared exactly: the start is a parsed 2.0 that no arithmetic should have touched.
        EXPECT_EQ(lo, c.uMin);
        EXPECT_NEAR(XAt(road.id, 3.5, 0.5), c.x, 1e-12);
        // The same elevation is expected for all cases, since none of the edits changes the
        // payload. A different z would mean that a header edit shifted the columns or the rows.
        EXPECT_NEAR(ZAt(road.id, 3.5, 0.5), 1.4, 1e-12);
        if (c.warning) {
            // Exactly one message, checked before it is indexed. A second warning for the same
            // line would fail here.
            ASSERT_EQ(messages.All().size(), 1u) << messages.Joined();
            // Level 2 is WARNING: the line is reported but the load goes on.
            EXPECT_EQ(messages.All()[0].level, 2);
            EXPECT_NE(messages.All()[0].text.find(c.warning), std::string::npos) << messages.Joined();
        } else {
            EXPECT_EQ(messages.Joined(), "");
        }
    }
}

TEST(CrgLoader, SkippedColumnsPaddingRowsAndNotices) {
    // A column of another channel is skipped.
    roadtest::CrgContent content = roadtest::GeneratedCrgRoad(12, 5, 0.5, true);
    roadtest::CrgContent extra = content;
    // The foreign channel goes in second place, in the definitions and in the rows alike, so the
    // two still match. Were the loader to drop the definition but not the values, all columns
    // after it would take their neighbour's numbers, beginning with 0.75.
    extra.columns.insert(extra.columns.begin() + 1, "grip coefficient,-");
    for (auto& row : extra.rows) row.insert(row.begin() + 1, 0.75);
    LoadedCrg plain(roadtest::CrgFile(content, roadtest::CrgFormat::kLDFI));
    LoadedCrg skipped(roadtest::CrgFile(extra, roadtest::CrgFormat::kLDFI));
    ASSERT_GT(plain.id, 0);
    ASSERT_GT(skipped.id, 0);
    // None of these is a multiple of the 0.5 row step, so the values are interpolated rather than
    // read from one row.
    for (double u : {0.3, 2.6, 5.4}) {
        // Exact equality is right here: both roads should end up with the same stored numbers and
        // go through the same arithmetic.
        EXPECT_EQ(ZAt(plain.id, u, 0.7), ZAt(skipped.id, u, 0.7));
        EXPECT_EQ(XAt(plain.id, u, 0.7), XAt(skipped.id, u, 0.7));
    }
    // Binary padding after the last row, with or without END_U.
    for (const char* keys : {"", "REFERENCE_LINE_END_U = 4\n"}) {
        // Five rows fill 15 of the record's 20 value places. If the five left over were taken for
        // data, the road would run past row 4, or the load would fail for an incomplete row.
        LoadedCrg road(SmallRoad(roadtest::CrgFormat::kKRBI, 5, keys));
        ASSERT_GT(road.id, 0);
        double lo, hi;
        crgDataSetGetURange(road.id, &lo, &hi);
        // Rows 0 to 4 at steps of 1 end at u = 4. END_U = 4 asks for the same five rows, so both
        // spellings must agree.
        EXPECT_EQ(hi, 4.0);
        // Row 4, third section, is 4 + 0.2. The tolerance is wider than elsewhere because a 4-byte
        // float holds 4.2 only to about 2e-7.
        EXPECT_NEAR(ZAt(road.id, 4.0, 1.0), 4.2, 1e-6);
    }
    // A cross section without a valid elevation loads, with a notice.
    MessageCapture messages;
    // The edit blanks the third row, at u = 4 on a road that starts at 2 in steps of 1. The
    // message counts rows from 1 and so says row 3.
    LoadedCrg road(Edit(kExampleA, " *missing* 0.4000000 0.6000000", " *missing* *missing* *missing*"));
    ASSERT_GT(road.id, 0);
    EXPECT_EQ(messages.Joined(), "crgLoaderReadFile : " + road.path +
                                     " : 1 cross sections hold no valid elevation (the first at row 3)\n|");
    // Level 3 is NOTICE: the road is usable, and the gap shows up as NaN when someone evaluates
    // there.
    EXPECT_EQ(messages.All()[0].level, 3);
}

// Every prefix of a valid file, each in a buffer of its own size (a read past
// its end leaves the allocation): the loader fails cleanly or reads a road
// with at least two rows.
TEST(CrgLoader, EveryTruncationFailsCleanly) {
    // One text file and two binary ones with different formats, so the cut falls inside header
    // lines, text numbers, binary values and padding.
    const std::string files[] = {
        kExampleB,
        roadtest::CrgFile(roadtest::GeneratedCrgRoad(7, 4, 1.0, true), roadtest::CrgFormat::kKDBI),
        roadtest::CrgFile(roadtest::GeneratedCrgRoad(7, 4, 1.0, false), roadtest::CrgFormat::kKRBI),
    };
    const int level = crgMsgGetLevel();
    // Nearly all prefixes fail, and each failure would print a message. Level 0 silences the
    // printer, and the earlier level is put back at the end.
    crgMsgSetLevel(0);
    for (const std::string& file : files) {
        // The bound is inclusive, so the last round loads the complete file, and the first one
        // loads nothing at all.
        for (size_t n = 0; n <= file.size(); ++n) {
            // The empty prefix still gets one byte of storage, while the view passed on has length
            // 0.
            std::unique_ptr<char[]> buffer(new char[n == 0 ? 1 : n]);
            std::memcpy(buffer.get(), file.data(), n);
            try {
                // Calls the parser on memory directly, without a file in between, which keeps
                // thousands of rounds quick and lets the buffer end exactly where the prefix does.
                // Only LoadError is caught: any other exception escapes and fails the test.
                const LoadedRoad road = LoadRoad(std::string_view(buffer.get(), n), "prefix");
                // A cut between two text rows can leave a shorter road that is valid, so success
                // is allowed, but not with fewer than two rows. The prefix length is printed to
                // make the failing cut reproducible.
                ASSERT_GE(road.surface->Data().nu, 2u) << n;
            } catch (const LoadError&) {
            }
        }
    }
    crgMsgSetLevel(level);
}

}  // namespace
