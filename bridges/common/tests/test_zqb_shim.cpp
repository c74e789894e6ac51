// Tests of the shim conventions: the exception barrier and its status record,
// argument checks, and the UTF-16 conversions of MarshalString and ToUtf16.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "zqb_shim.h"

namespace {

// Builds the string from length rather than up to the terminator, so a wrong length shows up as a
// mismatch. A null text reads as empty, which is what the success row expects.
std::u16string StatusText(const ZqbStatus& s) { return s.text ? std::u16string(s.text, s.length) : u""; }

// Derives from nothing, so in Guard it matches only the catch (...) branch.
struct Unusual {};

TEST(ZqbGuard, EveryExceptionBecomesACodeAndText) {
    struct Case {
        const char* name;
        void (*body)();
        int32_t code;
        int32_t value;
        std::u16string text;
    };
    // Captureless lambdas convert to the plain function pointer in body. The literal before "C
    // missing" is split because C is a hex digit and would otherwise be read as part of the \xB0
    // escape.
    const Case cases[] = {
        {"success", [] {}, ZQB_OK, 0, u""},
        {"std::exception", [] { throw std::runtime_error("unit table \xC2\xB0" "C missing"); },
         ZQB_NATIVE_EXCEPTION, 0, u"unit table \u00B0C missing"},
        {"thrown integer", [] { throw -2; }, ZQB_THROWN_INTEGER, -2, u"-2"},
        {"bad_alloc", [] { throw std::bad_alloc(); }, ZQB_OUT_OF_MEMORY, 0, u"out of memory"},
        {"unknown type", [] { throw Unusual{}; }, ZQB_UNKNOWN_EXCEPTION, 0, u"unknown native exception"},
        {"null argument", [] { zqb::Require(static_cast<int*>(nullptr), "unit"); }, ZQB_NULL_ARGUMENT, 0, u"unit"},
        {"bad index", [] { zqb::RequireIndex(3, 3, "index"); }, ZQB_BAD_ARGUMENT, 0, u"index"},
        {"negative index", [] { zqb::RequireIndex(-1, 3, "index"); }, ZQB_BAD_ARGUMENT, 0, u"index"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // text starts null because Guard overwrites the record without freeing what it pointed to.
        ZqbStatus s{99, 99, nullptr, 99};  // a reused record is cleared first
        EXPECT_EQ(zqb::Guard(&s, c.body), c.code);
        EXPECT_EQ(s.code, c.code);
        EXPECT_EQ(s.value, c.value);
        EXPECT_EQ(StatusText(s), c.text);
        // Skipped for the success row, where Guard leaves text null.
        if (s.text) {
            EXPECT_EQ(s.text[s.length], 0);
        }
        // Frees the text and zeroes the record, so a second release would only delete a null
        // pointer.
        zqb::ReleaseStatus(&s);
        EXPECT_EQ(s.text, nullptr);
        EXPECT_EQ(s.code, ZQB_OK);
        // Without a status record only the code comes back.
        EXPECT_EQ(zqb::Guard(nullptr, c.body), c.code);
    }
}

// Takes the lowest index (0 of 1) and the highest (4 of 5) that RequireIndex lets through.
TEST(ZqbGuard, ValidIndexesPass) {
    EXPECT_EQ(zqb::Guard(nullptr, [] {
                  zqb::RequireIndex(0, 1, "i");
                  zqb::RequireIndex(4, 5, "i");
              }),
              ZQB_OK);
}

TEST(ZqbText, MarshalStringCutsAtTheFirstZeroAndJoinsSurrogatePairs) {
    struct Case {
        const char* name;
        std::u16string in;  // buffer handed over (a zero is appended)
        std::wstring out;
    };
    // The embedded-zero row passes its length, 6, because construction from a bare pointer would
    // stop at the zero. In the pair row D834 DD1E gives 0x10000 + (0x34 << 10) + 0x11E = 0x1D11E.
    // In the last row the first high unit is followed by another high one, so it stays alone and
    // only the second joins the low unit.
    const Case cases[] = {
        {"empty", u"", L""},
        {"ascii", u"mm", L"mm"},
        {"embedded zero", std::u16string(u"mm\0xyz", 6), L"mm"},
        {"BMP", u"\u00B0C", L"\u00B0C"},
        {"surrogate pair", u"\U0001D11E!", std::wstring{wchar_t(0x1D11E), L'!'}},
        {"lone high at end", u"a\xD800", std::wstring{L'a', wchar_t(0xD800)}},
        {"lone low", u"\xDC00" "b", std::wstring{wchar_t(0xDC00), L'b'}},
        {"high then non-low", u"\xD800" "c", std::wstring{wchar_t(0xD800), L'c'}},
        {"two highs then low", u"\xD800\xD800\xDC00", std::wstring{wchar_t(0xD800), wchar_t(0x10000)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Old content shows that the result replaces the string instead of being appended.
        std::wstring os = L"old";
        zqb::MarshalString(c.in.c_str(), os);
        EXPECT_EQ(os, c.out);
        // Back to UTF-16 gives the characters up to the first zero, unchanged.
        EXPECT_EQ(zqb::ToUtf16(os), std::u16string(c.in.c_str()));
    }
    std::wstring os = L"old";
    zqb::MarshalString(nullptr, os);
    EXPECT_EQ(os, L"");
}

TEST(ZqbText, ValuesThatAreNoCodePointBecomeReplacement) {
    // 0x110000 is the first value past the last code point, 0x10FFFF.
    const std::wstring w{L'a', static_cast<wchar_t>(0x110000), static_cast<wchar_t>(0x7FFFFFFF)};
    EXPECT_EQ(zqb::ToUtf16(w), u"a\uFFFD\uFFFD");
}

TEST(ZqbText, SetTextCopiesWithTerminator) {
    // Null and -1 make it visible that SetText writes both fields.
    ZqbText t{nullptr, -1};
    zqb::SetText(&t, std::wstring{L'x', wchar_t(0x1F600)});
    ASSERT_NE(t.data, nullptr);
    // Two wide characters become three units: x, D83D and DE00.
    EXPECT_EQ(std::u16string(t.data, t.length), u"x\U0001F600");
    EXPECT_EQ(t.data[t.length], 0);
    zqb::FreeText(t.data);
}

}  // namespace
