// Text forms of named values: the number format builder, double formatting,
// the value readers and the matrix row texts.
#include "io/XmlValues.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace {

using KX::IO::NumberFormat;

// Runs FormatDouble into a stack buffer of kMaxNumberText characters and builds the string from
// the returned length, so the result does not depend on a terminator. With positiveZero left at
// true the text is the one used for named values.
std::string Format(double v, const NumberFormat& f, bool positiveZero = true) {
    char out[KX::IO::kMaxNumberText];
    const size_t n = KX::IO::FormatDouble(v, f, positiveZero, out);
    return std::string(out, n);
}

TEST(XmlValues, NumberFormatBuilder) {
    struct Case {
        const wchar_t* spec;
        const wchar_t* printfFormat;
    } cases[] = {
        {nullptr, L"%G"}, {L"G", L"%G"},     {L"", L"%G"},       {L"G15", L"%.15G"}, {L"f", L"%f"},
        {L"E3", L"%.3E"}, {L"g0", L"%.0g"},  {L"F999", L"%.999F"},
        // Anything but a floating conversion with a digits-only precision of
        // at most three digits falls back to %G.
        {L"d", L"%G"},    {L"s", L"%G"},     {L"n", L"%G"},      {L"a", L"%G"},      {L"G1x", L"%G"},
        {L"G-1", L"%G"},  {L"G.5", L"%G"},   {L"G1000", L"%G"},  {L"%G", L"%G"},     {L"G 1", L"%G"},
    };
    for (const Case& c : cases) {
        // A null wide pointer cannot be used as a trace message, so the null case gets a label of
        // its own.
        SCOPED_TRACE(c.spec ? c.spec : L"(null)");
        const NumberFormat f = NumberFormat::Build(c.spec);
        EXPECT_EQ(f.printfFormat, c.printfFormat);
        // A refused spec is still kept: G1000 formats with %G, yet spec reads G1000. Null alone is
        // replaced, by G.
        EXPECT_EQ(f.spec, c.spec ? c.spec : L"G");  // stored as given
    }
}

// The expected texts follow the printf rules. G keeps six significant digits, so 123456789 becomes
// 1.23457E+08; exponent -5 switches to the scientific form while -4 stays fixed. The case of the
// conversion letter carries over to the exponent mark and to INF or inf.
TEST(XmlValues, DoublesAsPrintfWouldWriteThem) {
    struct Case {
        const wchar_t* spec;
        double value;
        const char* text;
    } cases[] = {
        {L"G", 123456789.0, "1.23457E+08"},
        {L"G", 1.5, "1.5"},
        {L"G", 1e-5, "1E-05"},
        {L"G", 0.0001, "0.0001"},
        {L"G15", 0.1, "0.1"},
        {L"G17", 0.1, "0.10000000000000001"},
        {L"f", 0.1, "0.100000"},
        {L"f2", -2.0 / 3.0, "-0.67"},
        {L"E3", 1234.56, "1.235E+03"},
        {L"e", 1234.56, "1.234560e+03"},
        {L"g", 1e300, "1e+300"},
        {L"G", INFINITY, "INF"},
        {L"g", -INFINITY, "-inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Format(c.value, NumberFormat::Build(c.spec)), c.text);
    }
    // A zero is written as positive zero for named values, keeps its sign
    // where asked.
    EXPECT_EQ(Format(-0.0, NumberFormat::Build(L"G")), "0");
    EXPECT_EQ(Format(-0.0, NumberFormat::Build(L"G"), false), "-0");
    // The longest text fits the buffer: 309 integer digits, the point, 999
    // decimals and the sign.
    EXPECT_EQ(Format(-DBL_MAX, NumberFormat::Build(L"f999")).size(), 1u + 309u + 1u + 999u);
}

// Every format the builder accepts writes what the C library's printf writes
// in the classic locale.
TEST(XmlValues, DoublesMatchTheCLibrary) {
    // Passing nullptr only queries the locale. snprintf takes its decimal point from it, so under
    // another locale the reference texts themselves would differ and the comparison would mean
    // nothing.
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    // Powers down to -320 reach into the subnormal doubles. At the top, a mantissa below 10 times
    // 1e300 stays under DBL_MAX, so no infinity arises here.
    std::uniform_int_distribution<int> exponent(-320, 300);
    const wchar_t* specs[] = {L"G", L"g", L"G3", L"G17", L"f", L"F4", L"e", L"E0", L"E12", L"g0"};
    for (int i = 0; i < 2000; ++i) {
        // The first round is fixed to the smallest positive subnormal, which random values would
        // hardly hit.
        const double v = i == 0 ? 5e-324 : mantissa(rng) * std::pow(10.0, exponent(rng));
        for (const wchar_t* spec : specs) {
            const NumberFormat f = NumberFormat::Build(spec);
            // Copying wide characters one by one into a narrow string works because these formats
            // hold only ASCII: the percent sign, a point, digits and a letter.
            const std::string fmt(f.printfFormat.begin(), f.printfFormat.end());
            std::string expected(2000, '\0');
            // snprintf returns the length without the terminator, which cuts the buffer to the
            // text. The longest texts here, fixed notation near 1e301, need a little over 300
            // characters of the 2000.
            expected.resize(static_cast<size_t>(std::snprintf(expected.data(), expected.size(), fmt.c_str(), v)));
            // printf keeps the sign of a negative zero, which a tiny product can round to, so
            // positiveZero has to be false. The ASSERT stops at the first mismatch instead of
            // reporting up to 20000 of them.
            ASSERT_EQ(Format(v, f, false), expected) << fmt << " of " << v;
        }
    }
}

// The single-value readers skip leading blanks, take the longest prefix that fits and ignore the
// rest. Text without such a prefix gives zero or false, with no sign of an error, so a caller
// cannot tell "abc" from "0".
TEST(XmlValues, ReadingValueTexts) {
    struct D {
        const char* text;
        double value;
    } doubles[] = {
        {"1.5", 1.5},  {" \t1.5e3x", 1500.0}, {"-.5", -0.5}, {"+2", 2.0},    {"1e", 1.0},   {"3.", 3.0},
        {"", 0.0},     {"abc", 0.0},          {".", 0.0},    {"0x1p3", 0.0},  // decimal only: "0" then "x"
        {"inf", 0.0},  {"nan", 0.0},          {"1e999", HUGE_VAL}, {"-1e999", -HUGE_VAL},
    };
    for (const D& c : doubles) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KX::IO::ParseDouble(c.text), c.value);
    }
    struct I {
        const char* text;
        int32_t value;
    } ints[] = {
        {"42", 42}, {" -7x", -7}, {"+3", 3}, {"1.9", 1}, {"", 0}, {"x1", 0},
        {"2147483647", INT32_MAX}, {"2147483648", INT32_MAX}, {"-2147483648", INT32_MIN},
        {"-99999999999999999999", INT32_MIN},
    };
    for (const I& c : ints) {
        SCOPED_TRACE(c.text);
        // Out-of-range integers saturate: 2147483648, one above the maximum, reads as INT32_MAX. A
        // fraction is cut rather than rounded, since reading stops at the point.
        EXPECT_EQ(KX::IO::ParseInt(c.text), c.value);
    }
    struct L {
        const char* text;
        int64_t value;
    } longs[] = {
        {"0xff", 255}, {"ff", 255}, {"0XFF", 255}, {"  10", 16}, {"0x", 0}, {"g", 0}, {"7fz", 127},
        {"0xffffffffffffffff", -1}, {"0x8000000000000000", INT64_MIN},
        {"0x1ffffffffffffffff", -1},  // overflow: all ones
    };
    for (const L& c : longs) {
        SCOPED_TRACE(c.text);
        // Digits are hexadecimal with or without the 0x prefix, so "10" is 16. The 64 bits are
        // taken as two's complement, which makes sixteen f digits -1.
        EXPECT_EQ(KX::IO::ParseInt64(c.text), c.value);
    }
    struct B {
        const char* text;
        bool value;
    } bools[] = {
        {"true", true}, {" TRUE", true}, {"True", true}, {"truex", true},
        {"false", false}, {"1", false}, {"yes", false}, {"tru", false}, {"", false},
    };
    for (const B& c : bools) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KX::IO::ParseBool(c.text), c.value);
    }
    // The counterpart of ParseInt64: lower-case hexadecimal of the 64 bits without padding, so a
    // negative value shows its two's complement form and reads back unchanged.
    EXPECT_EQ(KX::IO::FormatInt64(255), "0xff");
    EXPECT_EQ(KX::IO::FormatInt64(0), "0x0");
    EXPECT_EQ(KX::IO::FormatInt64(-1), "0xffffffffffffffff");
    EXPECT_EQ(KX::IO::FormatInt64(INT64_MIN), "0x8000000000000000");
}

TEST(XmlValues, RowTexts) {
    const double identityX[3] = {1, 0, 0};
    EXPECT_EQ(KX::IO::FormatRow(identityX), "1, 0, 0");
    const double small[3] = {1e-7, -2.5, 1234567.0};
    // Rows do not use the default G form, which would cut 1234567 to 1.23457E+06.
    EXPECT_EQ(KX::IO::FormatRow(small), "1e-07, -2.5, 1234567");

    // Rows read back the same doubles.
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int i = 0; i < 1000; ++i) {
        // The factors 1e-200 and 1e200 put long exponents of both signs into the row text.
        const double row[3] = {u(rng), u(rng) * 1e-200, u(rng) * 1e200};
        double back[3];
        ASSERT_TRUE(KX::IO::ParseRow(KX::IO::FormatRow(row), back));
        // Compared exactly, because a row text must carry enough digits to restore each double to
        // the last bit.
        for (int j = 0; j < 3; ++j) ASSERT_EQ(back[j], row[j]);
    }

    struct Case {
        const char* text;
        bool valid;
        double row[3];
    } cases[] = {
        {"1, 2, 3", true, {1, 2, 3}},
        {" 1 ,\t2 ,\n 3 ", true, {1, 2, 3}},
        {"1,2,3", true, {1, 2, 3}},
        {"-1e-3,+2.,.5", true, {-1e-3, 2, 0.5}},
        {"1,2", false, {}},
        {"1,2,3,4", false, {}},
        {"", false, {}},
        {"1 2 3", false, {}},  // blanks removed: one number, 123
        {"1,2,", false, {}},   // a missing third number
        {"1,2,x", false, {}},
        {"1,2,3,", false, {}},
        {"1,,2,3", false, {}},
        {"1,2,3x", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double row[3] = {};
        // Unlike ParseDouble, ParseRow tolerates no tail: "1,2,3x" is refused although "1.5e3x"
        // reads as a number. It wants exactly three numbers between two commas.
        ASSERT_EQ(KX::IO::ParseRow(c.text, row), c.valid);
        // The numbers are compared for accepted texts alone; what a refused text leaves in row is
        // not checked.
        if (c.valid) {
            for (int j = 0; j < 3; ++j) EXPECT_EQ(row[j], c.row[j]);
        }
    }
}

}  // namespace
