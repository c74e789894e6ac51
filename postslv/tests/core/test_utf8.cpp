// UTF-8 conversion of wide strings.
#include "core/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, RoundTripsEveryLength) {
    // 1-, 2-, 3- and 4-byte forms: 'A', degree sign, a CJK ideograph, an emoji.
    const std::wstring wide = L"A\u00B0\u4E2D\U0001F600";
    const std::string narrow = zq::wide_to_utf8(wide);
    EXPECT_EQ(narrow, "A\xC2\xB0\xE4\xB8\xAD\xF0\x9F\x98\x80");
    EXPECT_EQ(zq::utf8_to_wide(narrow), wide);
}

TEST(Utf8, InvalidInputBecomesReplacement) {
    struct Case { std::string in; std::wstring out; } cases[] = {
        {"\xC3", L"\uFFFD"},                        // truncated 2-byte form
        {"\xC0\xAF", L"\uFFFD\uFFFD"},              // overlong '/'
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},    // surrogate D800
        {"a\xFF" "b", L"a\uFFFD" L"b"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(zq::utf8_to_wide(cases[i].in), cases[i].out);
    }
    EXPECT_EQ(zq::wide_to_utf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace
