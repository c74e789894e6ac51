// Tests of the RDF line matchers against the ECMAScript patterns they stand
// for (std::regex, full match, on lines short enough for its recursion), and
// of the number conversions.
#include <gtest/gtest.h>

#include <climits>
#include <random>
// g++ 12 with the sanitizers warns inside std::regex's own std::function
// members (a false -Wmaybe-uninitialized in libstdc++).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <string>
#include <vector>

#include "rdf/rdf_syntax.h"

namespace {

using namespace KX::Road::Rdf;

// The sign is optional, a digit must come before the point, and an exponent is only allowed after
// a point: "1.e5" is a number, "1e5" and "+.5" are not. The macro has no capturing group, so
// placing it in a pattern leaves that pattern's group numbers unchanged.
#define NUM R"([+-]?\d+(?:\.\d*(?:[eE][+-]?\d+)?)?)"

// The static local compiles the pattern once, on first use; the other patterns do the same, which
// matters with thousands of lines to match.
const std::regex& HeaderPattern() {
    static const std::regex r(R"(^\s*\[(\w+)\]\s*$)");
    return r;
}
// Group 1 is the key and group 2 the whole value, quotes included. The quoted text is greedy, so
// it ends at the last quote that leaves only blanks or a $ comment behind it: 'a' $ c 'x' is one
// value, while in 'ASCII' $ it's a comment the value ends after ASCII. The two quotes may differ
// in kind, and at least one character must stand between them.
const std::regex& KeyPattern() {
    static const std::regex r(R"(^\s*(\w+)\s*=\s*(['"]([\s\S]+)['"]|)" NUM R"(|()" NUM R"()\s+()" NUM
                              R"()\s+()" NUM R"())\s*(\$[\s\S]*)?$)");
    return r;
}
// The number in group 1 is unsigned digits and the coordinates are groups 2 to 4. Whatever follows
// must be set off by a blank, so "1 2 3 4.5e1x" fails.
const std::regex& NodePattern() {
    static const std::regex r(R"(^\s*(\d+)\s+()" NUM R"()\s+()" NUM R"()\s+()" NUM R"()($|\s+[\s\S]*$))");
    return r;
}
// Only three integers are required, so "1 2 3 0.8" matches here as well as in NodePattern.
const std::regex& ElementPattern() {
    static const std::regex r(R"(^\s*(\d+)\s+(\d+)\s+(\d+)($|\s+[\s\S]*$))");
    return r;
}
// No anchors are needed, as regex_match accepts only a match of the whole text.
const std::regex& NumberPattern() {
    static const std::regex r(NUM);
    return r;
}
// Blanks are allowed between the numbers but not around them.
const std::regex& VectorPattern() {
    static const std::regex r("(" NUM R"()\s+()" NUM R"()\s+()" NUM ")");
    return r;
}
// Group 1 leaves out the quotes, unlike the value captured by KeyPattern.
const std::regex& StringPattern() {
    static const std::regex r(R"(^['"]([\s\S]+)['"]$)");
    return r;
}

// Both the hand matcher and the pattern, with the same captures.
void ExpectSameAsPattern(const std::string& line) {
    SCOPED_TRACE("line <" + line + ">");
    std::smatch m;
    std::string_view a, b, parts[3];

    bool ours = MatchSectionHeader(line, &a);
    // A failed ASSERT returns from this helper only, not from the test that called it. The
    // captures are compared only after both sides have accepted the line.
    ASSERT_EQ(ours, std::regex_match(line, m, HeaderPattern()));
    if (ours) {
        EXPECT_EQ(a, m.str(1));
    }

    ours = MatchKeyLine(line, &a, &b);
    ASSERT_EQ(ours, std::regex_match(line, m, KeyPattern()));
    if (ours) {
        EXPECT_EQ(a, m.str(1));
        EXPECT_EQ(b, m.str(2));
    }

    ours = MatchNodeLine(line, &a, parts);
    ASSERT_EQ(ours, std::regex_match(line, m, NodePattern()));
    if (ours) {
        EXPECT_EQ(a, m.str(1));
        // The coordinates start at group 2, behind the node number; the element and vector
        // patterns start at group 1.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(parts[k], m.str(2 + k));
    }

    ours = MatchElementLine(line, parts);
    ASSERT_EQ(ours, std::regex_match(line, m, ElementPattern()));
    if (ours) {
        for (int k = 0; k < 3; ++k) EXPECT_EQ(parts[k], m.str(1 + k));
    }

    ASSERT_EQ(MatchNumberValue(line), std::regex_match(line, NumberPattern()));
    ours = MatchVectorValue(line, parts);
    ASSERT_EQ(ours, std::regex_match(line, m, VectorPattern()));
    if (ours) {
        for (int k = 0; k < 3; ++k) EXPECT_EQ(parts[k], m.str(1 + k));
    }
    ours = MatchStringValue(line, &a);
    ASSERT_EQ(ours, std::regex_match(line, m, StringPattern()));
    if (ours) {
        EXPECT_EQ(a, m.str(1));
    }
}

TEST(RdfSyntax, HandMatchersAgreeWithThePatterns) {
    const char* lines[] = {
        "[MDI_HEADER]", "  [ NODES ]", "\t[NODES]  \r", "[NO-DES]", "[]", "[A]x",
        "FILE_FORMAT = 'ASCII'", "FILE_FORMAT = \"ASCII\"", "FILE_FORMAT = 'ASCII' $ comment",
        "FILE_FORMAT = 'ASCII' $ it's a comment", "KEY = 'a' $ c 'x'", "KEY = ''", "KEY = '''",
        "KEY = 'x\"", "FILE_FORMAT = ASCII", "file_format='ASCII'", "K=1", "K = -1.5e3",
        "K = 1e5", "K = 1.e5 $", "K = 1.0E+5$x", "K = +.5", "K = 1 2", "K = 1 2 3", "K = 1 2 3 4",
        "OFFSET = 10.0 0 -1.e-2 $ refsys", "K = 1. 2. 3.", "K = 1\t2\t3   ", "K==1", "= 1", " K = 5x",
        "1 0.0 0.0 0.0", "  12 1.5 -2.25 3.e1 extra", "1 2 3", "1 2 3 4.5e", "1 2 3 4.5e1x",
        "1.0 2 3 4", "007 1 2 3", "1 2 3 0.8", "0 1 2", "1 2 3\t", "1  2  3x", "-1 2 3 4",
        "K = 'a'  ", "K = 'b' \t$", "   ", "", "$ comment", "K = 'multi' 'quote' $ 'x' y",
        "1 +2 -3 +4", "K = 2. 3", "  ELEMENT = 1 2 3",
    };
    for (const char* line : lines) ExpectSameAsPattern(line);
}

TEST(RdfSyntax, RandomLinesAgreeWithThePatterns) {
    // Lines drawn from the characters the grammar turns on.
    const std::string alphabet = " \t\r=[]'\"$+-.eE0123456789KXY_";
    // The fixed seed makes each run draw the same lines, so a failure can be repeated.
    std::mt19937 random(12345);
    // Both bounds of the distribution are inclusive, hence size() - 1.
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1), length(0, 24);
    const char* prefixes[] = {"", "K = ", "1 ", "[", "K = '", "1 2 3"};
    for (int n = 0; n < 4000; ++n) {
        // The prefixes take turns, so that many lines get past the first characters of a form.
        // With at most 5 + 24 characters, a line stays short enough for std::regex.
        std::string line = prefixes[n % std::size(prefixes)];
        // The length is drawn once, in the loop's initializer; 0 leaves the bare prefix.
        for (size_t k = length(random); k > 0; --k) line += alphabet[pick(random)];
        ExpectSameAsPattern(line);
        // The helper's ASSERT does not end this loop, so it is stopped here at the first line that
        // differs.
        if (HasFailure()) return;
    }
}

TEST(RdfSyntax, LongLinesAreMatchedWithoutRecursion) {
    // A quoted value of a million characters and a line of a million blanks.
    const std::string value = "'" + std::string(1000000, 'a') + "'";
    std::string_view key, text;
    // The line is a temporary that is gone after this statement, so only the size of text is read
    // afterwards, not its characters.
    ASSERT_TRUE(MatchKeyLine("LENGTH = " + value + " $ unit", &key, &text));
    EXPECT_EQ(text.size(), value.size());
    const std::string blanks = "1" + std::string(1000000, ' ') + "2 3";
    std::string_view parts[3];
    EXPECT_TRUE(MatchElementLine(blanks, parts));
    // Each of the million quotes could close the value, but what follows is another quote or the
    // x, never a blank or a $, so the line must be refused.
    EXPECT_FALSE(MatchKeyLine("K = '" + std::string(1000000, '\'') + "x", &key, &text));
}

TEST(RdfSyntax, NumberConversions) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } doubles[] = {
        {"1", true, 1.0},        {"+2.5", true, 2.5},      {"-0.5", true, -0.5},
        {"1.", true, 1.0},       {"1.e5", true, 1e5},      {"1.0E+5", true, 1e5},
        {"007.25", true, 7.25},  {"1.0e-400", true, 0.0},  {"1.0e400", false, 0},
        {"-1.0e400", false, 0},
    };
    for (const Case& c : doubles) {
        SCOPED_TRACE(c.text);
        // No case expects -1, so a conversion that reports success without storing a result fails
        // the comparison. The same holds for the integers below.
        double d = -1;
        // Underflow counts as success and gives 0 (1.0e-400), while overflow in either direction
        // is refused.
        ASSERT_EQ(ConvertNumber(c.text, &d), c.ok);
        if (c.ok) {
            EXPECT_EQ(d, c.value);
        }
    }
    struct IntCase {
        const char* text;
        bool ok;
        int value;
    } ints[] = {
        {"3.9", true, 3},          {"1.5e3", true, 1},         {"-7", true, -7},
        {"+12", true, 12},         {"2147483647", true, INT_MAX}, {"2147483648", false, 0},
        {"-2147483648", true, INT_MIN}, {"-2147483649", false, 0}, {"99999999999999999999", false, 0},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.text);
        int i = -1;
        // Conversion stops at the point and ignores the exponent: "1.5e3" gives 1, not 1500.
        // Values just outside the int range are refused, not clamped.
        ASSERT_EQ(ConvertLeadingInt(c.text, &i), c.ok);
        if (c.ok) {
            EXPECT_EQ(i, c.value);
        }
    }
    int i = 0;
    // Leading zeros do not mean octal, which would give 34.
    EXPECT_TRUE(ConvertDigits("0042", &i));
    EXPECT_EQ(i, 42);
    EXPECT_FALSE(ConvertDigits("-1", &i));
    // 4294967296 is 2^32, which would wrap to 0 in 32 bits.
    EXPECT_FALSE(ConvertDigits("4294967296", &i));
    // One zero must remain when there is nothing else.
    EXPECT_EQ(TrimLeadingZeros("000"), "0");
    EXPECT_EQ(TrimLeadingZeros("0040"), "40");
}

}  // namespace
