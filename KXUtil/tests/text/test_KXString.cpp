// Narrow/wide conversion, numbers as text, CamelCase words and identifiers.
#include "KXUtil/KXID.h"
#include "KXUtil/KXString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "text/KXEncodingCodecvt.h"
#include "text/KXStringInternal.h"

namespace {

// The default stream format keeps six significant digits and goes scientific once the exponent
// reaches six, so 1234567 becomes 1.23457e+06 in both widths.
TEST(KXString, DoublesAsDefaultStreamText) {
    EXPECT_EQ(KX::ConvertDoubleToString(0.5), "0.5");
    EXPECT_EQ(KX::ConvertDoubleToString(1234567.0), "1.23457e+06");
    EXPECT_EQ(KX::ConvertDoubleToWString(-0.001), L"-0.001");
    EXPECT_EQ(KX::ConvertDoubleToWString(1234567.0), L"1.23457e+06");
}

TEST(KXString, Utf8ThroughTheLibraryLocales) {
    // Characters of two, three and four UTF-8 bytes. The literal is split before C because C is a
    // hex digit and would extend the \xB0 escape.
    const char* utf8 = "\xC2\xB0" "C \xE4\xB8\xAD\xF0\x9F\x98\x80";
    const std::wstring wide = L"\u00B0C \u4E2D\U0001F600";
    for (const std::locale* loc : {&KX::GetUTF8Locale(), &KX::GetSystemLocale()}) {
        EXPECT_EQ(KX::ConvertStringToWString(utf8, *loc), wide);
        EXPECT_EQ(KX::ConvertWStringToString(wide.c_str(), *loc), utf8);
        EXPECT_EQ(KX::ConvertStringToWString(nullptr, *loc), L"");
    }
    // Comparing addresses, not values: repeated calls must return the same locale object.
    EXPECT_EQ(&KX::GetUTF8Locale(), &KX::GetUTF8Locale());
    EXPECT_EQ(&KX::GetSystemLocale(), &KX::GetSystemLocale());
}

// These locales are strict: a cut sequence throws here, while a locale set by GetBufferEncoding
// turns the cut tail into U+FFFD.
TEST(KXString, BadConversionIsARangeError) {
    const wchar_t surrogate[] = {static_cast<wchar_t>(0xDC00), L'\0'};
    struct Case {
        const char* narrow;     // converted to wide when not null
        const wchar_t* wide;    // converted to narrow otherwise
        const std::locale* loc;
    };
    const std::locale utf8Copy = KX::GetUTF8Locale();  // another object: its facet converts
    const Case cases[] = {
        {"a\xFF", nullptr, &KX::GetUTF8Locale()},
        {"\xE4\xB8", nullptr, &KX::GetSystemLocale()},  // cut sequence
        {nullptr, surrogate, &KX::GetUTF8Locale()},
        {"\xC0\xAF", nullptr, &utf8Copy},                // overlong '/'
        {nullptr, surrogate, &utf8Copy},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        try {
            if (cases[i].narrow) KX::ConvertStringToWString(cases[i].narrow, *cases[i].loc);
            else KX::ConvertWStringToString(cases[i].wide, *cases[i].loc);
            // Reached only when the conversion returns normally, so a silently accepted bad input
            // fails the test.
            ADD_FAILURE() << "no throw";
        } catch (const std::range_error& e) {
            EXPECT_STREQ(e.what(), "bad conversion");
        }
    }
}

TEST(KXString, OtherLocalesConvertThroughTheirFacet) {
    const std::locale cp1252 = KX::WithTextCodec(std::locale::classic(), KX::TextCodec::Windows1252, true);
    EXPECT_EQ(KX::ConvertStringToWString("\x80 caf\xE9", cp1252), L"\u20AC caf\u00E9");
    EXPECT_EQ(KX::ConvertWStringToString(L"\u20AC caf\u00E9", cp1252), "\x80 caf\xE9");
    // Windows-1252 has no byte for U+4E2D, so the conversion throws instead of substituting a
    // character.
    EXPECT_THROW(KX::ConvertWStringToString(L"\u4E2D", cp1252), std::range_error);

    const std::locale utf8Copy = KX::GetUTF8Locale();
    EXPECT_EQ(KX::ConvertStringToWString("\xC2\xB0", utf8Copy), L"\u00B0");
}

TEST(KXString, SystemLocaleFallsBackWhenTheNamedOneIsMissing) {
    const char* old = std::getenv("LC_ALL");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards old only tells an
    // unset variable from an empty one.
    const std::string saved = old ? old : "";
    ::setenv("LC_ALL", "xx_XX.NOT-INSTALLED", 1);
    std::locale loc = std::locale::classic();
    EXPECT_NO_THROW(loc = KX::MakeSystemLocale());
    const std::string name = loc.name();
    EXPECT_TRUE(name == "C.UTF-8" || name == "C") << name;
    // Puts the process-wide variable back for the tests that run later.
    if (old) ::setenv("LC_ALL", saved.c_str(), 1);
    else ::unsetenv("LC_ALL");
}

TEST(KXString, CamelCaseToWords) {
    // A capital starts a word after a lowercase letter, or after another capital when a lowercase
    // letter follows: XMLFormat splits before F, ABC nowhere. A digit stays with its word.
    const struct { const wchar_t* in; const wchar_t* out; } cases[] = {
        {L"CamelCase", L"camel_case"}, {L"XMLFormat", L"xml_format"}, {L"aBC", L"a_bc"},
        {L"ABc", L"a_bc"},             {L"XMLParser2", L"xml_parser2"}, {L"ABC", L"abc"},
        {L"", L""},                    {L"already_lower1", L"already_lower1"},
        {L"valueAsElement", L"value_as_element"}, {L"A", L"a"},
    };
    for (const auto& c : cases) EXPECT_EQ(KX::ConvertWStringToXMLFormmatedString(c.in), c.out) << c.in;
    EXPECT_EQ(KX::ConvertWStringToXMLFormmatedString(nullptr), L"");
}

TEST(KXID, GeneratorAndComparisons) {
    KX::IDGenerator gen;
    // Generated values start at 1, so the first ones differ from the initial ID, 0.
    EXPECT_EQ(gen.GetNewID().value, 1u);
    EXPECT_EQ(gen.GetNewID().value, 2u);
    EXPECT_EQ(KX::ID::GetInitial().value, 0u);

    // The largest 32-bit value wraps, so its successor equals the initial ID.
    const KX::ID top(_KX_ID{0xFFFFFFFFu});
    EXPECT_EQ(top.GetNext().value, 0u);

    // Read as signed, 0x80000000 would be negative and sort below 1.
    const KX::ID one(_KX_ID{1}), big(_KX_ID{0x80000000u});  // unsigned comparison
    EXPECT_TRUE(one < big);
    EXPECT_TRUE(big > one);
    EXPECT_TRUE(one <= one && one >= one && one == one);
    EXPECT_TRUE(one != big);
    EXPECT_FALSE(big <= one);
}

}  // namespace
