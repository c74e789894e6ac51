// Token reading of the fatigue text files: numbers in the classic form under
// any process locale, tokens and lines across chunk boundaries, the title line.
#include "fatigue/fatigue_reader.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>

#include "fatigue_test_support.h"

namespace {

using zq_fatigue::parse_double;
using zq_fatigue::parse_int32;
using zq_fatigue::TokenReader;

TEST(FatigueReader, Int32Tokens) {
    // A token counts only if all of it is a number that fits: both ends of the int32 range pass
    // and one above the maximum fails. One leading plus is accepted, but not a second sign after
    // it.
    struct Case {
        const char* token;
        bool ok;
        int32_t value;
    } cases[] = {
        {"0", true, 0},          {"42", true, 42},        {"-7", true, -7},
        {"+5", true, 5},         {"007", true, 7},        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0}, {"1.5", false, 0},      {"1e3", false, 0},
        {"+-1", false, 0},       {"++1", false, 0},       {"-", false, 0},
        {"+", false, 0},         {"", false, 0},          {"12abc", false, 0},
        {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        // No case expects -99, so a write on a failed parse would show.
        int32_t v = -99;
        EXPECT_EQ(parse_int32(c.token, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        } else {
            EXPECT_EQ(v, -99);  // untouched on failure
        }
    }
}

TEST(FatigueReader, DoubleTokens) {
    // The two ends of the range differ: 1e-400 is too small and reads as 0, while 1e400 is too
    // large and is refused. Words for infinity and NaN, hexadecimal and a decimal comma are
    // refused as well, though strtod would take some of them.
    struct Case {
        const char* token;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},        {"-2.25e2", true, -225},  {"+3", true, 3},
        {".5", true, 0.5},         {"5.", true, 5},          {"1E-3", true, 1e-3},
        {"-0", true, -0.0},        {"1e-310", true, 1e-310}, {"1e-400", true, 0.0},
        {"1e400", false, 0},       {"inf", false, 0},        {"-nan", false, 0},
        {"infinity", false, 0},    {"0x1p3", false, 0},      {"1,5", false, 0},
        {"1.2.3", false, 0},       {"1e", false, 0},         {".", false, 0},
        {"+-1", false, 0},         {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        double v = -99;
        EXPECT_EQ(parse_double(c.token, v), c.ok);
        if (c.ok) {
            // Exact equality: the parsed value must be the same double as the literal, also for
            // the subnormal 1e-310.
            EXPECT_EQ(v, c.value);
        }
    }
}

// A process locale whose decimal separator is a comma (no such locale is
// installed here, so the C++ global locale gets a custom numpunct).
struct CommaNumpunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The grouping string holds group sizes as byte values, not digits: groups of three, so one
    // thousand is written 1.000.
    std::string do_grouping() const override { return "\3"; }
};

TEST(FatigueReader, NumbersIgnoreTheProcessLocale) {
    // The new locale owns the facet and deletes it, so there is no delete here. Being built from a
    // custom facet it has no name, and the C locale is set separately below.
    const std::locale old = std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
    const char* c_locale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // used when installed
    double v = 0;
    EXPECT_TRUE(parse_double("1.5", v));
    EXPECT_EQ(v, 1.5);
    EXPECT_FALSE(parse_double("1,5", v));
    EXPECT_TRUE(parse_double("2.5e-400", v));  // the out-of-range path
    EXPECT_EQ(v, 0.0);
    int32_t i = 0;
    // Under this facet "1.000" would be a grouped 1000; the reader must still refuse it as an
    // integer.
    EXPECT_FALSE(parse_int32("1.000", i));
    // Both locales are process-wide and would reach later tests. The checks above are EXPECTs,
    // which do not leave the function, so the restore runs even after a failure.
    if (c_locale) std::setlocale(LC_NUMERIC, "C");
    std::locale::global(old);
}

TEST(FatigueReader, TokensAndLinesAcrossChunks) {
    fatigue_test::TempDir dir;
    const std::string path = dir.base("t.txt");
    const std::string long_token(40, '7');
    // Mixes the separators: spaces, tabs, both kinds of line break, an empty line, vertical tab
    // and form feed. The 40-character token cannot fit in one 16-byte chunk.
    fatigue_test::write_file(path, "My title \t\r\nA  bb\tccc\r\n\n " + long_token +
                                       "\v\f12.5e-1\n-3");
    TokenReader r(16);  // chunks far shorter than the line and the long token
    ASSERT_TRUE(r.open(path));
    std::string title;
    EXPECT_TRUE(r.read_line(title, 259));
    EXPECT_EQ(title, "My title \t");  // "\r\n" is the line break
    const char* want[] = {"A", "bb", "ccc", long_token.c_str(), "12.5e-1", "-3"};
    for (const char* w : want) EXPECT_EQ(r.next_token(), w);
    // Asked twice, since the end must stay the end; reaching it is no read error.
    EXPECT_TRUE(r.next_token().empty());
    EXPECT_TRUE(r.next_token().empty());
    EXPECT_FALSE(r.io_error());
}

TEST(FatigueReader, NumbersAcrossChunks) {
    fatigue_test::TempDir dir;
    const std::string path = dir.base("n.txt");
    // 70 zeros and then 125 make 1.25e-71, and e72 brings it to 12.5. At 78 characters the number
    // is longer than the 16- and 64-byte chunks, while the whole file fits in 4096.
    const std::string long_number = "0." + std::string(70, '0') + "125e72";  // 12.5
    fatigue_test::write_file(path, "12 +5 -7\n1.5e1 " + long_number + " +2.5 1e-400 -0.25\n"
                                   "3.5 4x 77");
    for (std::size_t chunk : {16, 64, 4096}) {
        SCOPED_TRACE(chunk);
        TokenReader r(chunk);
        ASSERT_TRUE(r.open(path));
        int32_t i = 0;
        double d = 0;
        EXPECT_TRUE(r.next_int32(i));
        EXPECT_EQ(i, 12);
        EXPECT_TRUE(r.next_int32(i));
        EXPECT_EQ(i, 5);
        EXPECT_TRUE(r.next_int32(i));
        EXPECT_EQ(i, -7);
        for (double want : {15.0, 12.5, 2.5, 0.0, -0.25, 3.5}) {
            EXPECT_TRUE(r.next_double(d));
            EXPECT_EQ(d, want);
        }
        // A failed read still consumes its token; otherwise 77 could not come next.
        EXPECT_FALSE(r.next_double(d));  // "4x" is no number
        EXPECT_TRUE(r.next_int32(i));    // the next token follows it
        EXPECT_EQ(i, 77);
        EXPECT_FALSE(r.next_int32(i));   // end of the file
        EXPECT_FALSE(r.io_error());
    }
}

TEST(FatigueReader, TitleLength) {
    fatigue_test::TempDir dir;
    const std::string path = dir.base("t.txt");
    // The limit of 259 does not count the line break, whether it is one character or two. An empty
    // file and an empty first line are both valid empty titles.
    struct Case {
        std::string text;
        bool ok;
        std::string title;
    } cases[] = {
        {std::string(259, 'x') + "\r\nrest", true, std::string(259, 'x')},
        {std::string(259, 'x') + "\nrest", true, std::string(259, 'x')},
        {std::string(260, 'x') + "\nrest", false, ""},
        {"\nrest", true, ""},
        {"", true, ""},
        {"no line break", true, "no line break"},
        {"cr\r", true, "cr\r"},  // a carriage return not before a line feed stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        fatigue_test::write_file(path, c.text);
        // With 64-byte chunks a title of 259 characters runs over several of them.
        TokenReader r(64);
        ASSERT_TRUE(r.open(path));
        std::string title;
        EXPECT_EQ(r.read_line(title, 259), c.ok);
        if (c.ok) {
            EXPECT_EQ(title, c.title);
        }
    }
}

TEST(FatigueReader, MissingFileAndFolder) {
    fatigue_test::TempDir dir;
    TokenReader r;
    EXPECT_FALSE(r.open(dir.base("missing")));
    // A folder opens on Linux, but reading it fails.
    if (r.open(dir.path().string())) {
        std::string line;
        // The result is not looked at: an empty file also gives an empty title, and it is io_error
        // that tells a failed read from that.
        r.read_line(line, 259);
        EXPECT_TRUE(r.io_error());
    }
}

}  // namespace
