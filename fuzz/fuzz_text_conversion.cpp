// Fuzz target: the narrow/wide text conversions of KXUtil, the CamelCase
// converter and numbers as text.
//
// Input: byte 0 chooses the locale of the narrow side (the library's UTF-8
// locale, its system locale, or a locale with a Windows-1252 or UTF-8 facet,
// strict or lossy); the rest is the narrow text. Checked: only
// std::range_error ("bad conversion") escapes; the library's locales convert
// exactly the valid UTF-8 texts, and every converted text converts back to
// the same bytes (for a lossy facet: to the same characters); CamelCase
// words keep every character, lower-cased, with only underscores added; a
// number's text is what printf's %g writes.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale>
#include <stdexcept>
#include <string>

#include "KXUtil/KXString.h"
#include "fuzz_support.h"
#include "text/KXEncodingCodecvt.h"
#include "text/KXStringUtf8.h"

namespace {

enum class Side { Utf8Library, System, Cp1252Strict, Cp1252Lossy, Utf8Strict, Utf8Lossy, Count };

const std::locale& LocaleFor(Side side) {
    static const std::locale cp_strict = KX::WithTextCodec(std::locale::classic(), KX::TextCodec::Windows1252, true);
    static const std::locale cp_lossy = KX::WithTextCodec(std::locale::classic(), KX::TextCodec::Windows1252, false);
    static const std::locale u8_strict = KX::WithTextCodec(std::locale::classic(), KX::TextCodec::Utf8, true);
    static const std::locale u8_lossy = KX::WithTextCodec(std::locale::classic(), KX::TextCodec::Utf8, false);
    switch (side) {
    case Side::Utf8Library: return KX::GetUTF8Locale();
    case Side::System: return KX::GetSystemLocale();
    case Side::Cp1252Strict: return cp_strict;
    case Side::Cp1252Lossy: return cp_lossy;
    case Side::Utf8Strict: return u8_strict;
    default: return u8_lossy;
    }
}

// Runs convert; false when it throws the library's conversion error, and
// any other exception is a finding.
template <class Convert>
bool Converts(Convert convert) {
    try {
        convert();
        return true;
    } catch (const std::range_error& e) {
        ZQ_FUZZ_CHECK(std::strcmp(e.what(), "bad conversion") == 0, "a range error with another text");
    } catch (...) {
        ZQ_FUZZ_CHECK(false, "an exception other than std::range_error left a conversion");
    }
    return false;
}

bool ToWide(const std::string& text, const std::locale& loc, std::wstring& out) {
    return Converts([&] { out = KX::ConvertStringToWString(text.c_str(), loc); });
}

bool ToNarrow(const std::wstring& text, const std::locale& loc, std::string& out) {
    return Converts([&] { out = KX::ConvertWStringToString(text.c_str(), loc); });
}

std::wstring WithoutUnderscores(const std::wstring& s) {
    std::wstring out;
    for (wchar_t c : s)
        if (c != L'_') out += c;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const Side side = static_cast<Side>(data[0] % static_cast<int>(Side::Count));
    // Up to the first zero byte: the conversions take zero-terminated text.
    std::string narrow(reinterpret_cast<const char*>(data) + 1, size - 1);
    narrow.resize(std::strlen(narrow.c_str()));
    const std::locale& loc = LocaleFor(side);

    std::wstring wide;
    const bool converted = ToWide(narrow, loc, wide);
    std::wstring strict_utf8;
    const bool valid_utf8 = KX::Utf8::ToWideStrict(narrow, strict_utf8);
    if (side == Side::Utf8Library || side == Side::System || side == Side::Utf8Strict) {
        ZQ_FUZZ_CHECK(converted == valid_utf8, "UTF-8 text accepted or refused wrongly");
        if (converted) ZQ_FUZZ_CHECK(wide == strict_utf8, "UTF-8 text converted to other characters");
    }
    if (side == Side::Cp1252Lossy || side == Side::Cp1252Strict || side == Side::Utf8Lossy)
        ZQ_FUZZ_CHECK(converted, "a text refused by a facet that reads every byte");
    if (converted) {
        std::string back;
        ZQ_FUZZ_CHECK(ToNarrow(wide, loc, back), "converted text does not convert back");
        if (side == Side::Utf8Lossy) {
            std::wstring again;
            ZQ_FUZZ_CHECK(ToWide(back, loc, again) && again == wide, "lossy UTF-8 text does not settle");
        } else {
            ZQ_FUZZ_CHECK(back == narrow, "converted text converts back to other bytes");
        }
    }

    // CamelCase to words, on the characters (or on the bytes as Latin-1).
    const std::wstring camel = converted ? wide : std::wstring(narrow.begin(), narrow.end());
    const std::wstring words = KX::ConvertWStringToXMLFormmatedString(camel.c_str());
    std::wstring lowered = camel;
    const std::locale global;
    for (wchar_t& c : lowered) c = std::tolower(c, global);
    ZQ_FUZZ_CHECK(WithoutUnderscores(words) == WithoutUnderscores(lowered),
                  "CamelCase conversion changed more than case and underscores");
    if (lowered == camel) ZQ_FUZZ_CHECK(words == camel, "text without capitals changed");

    // Numbers as text.
    if (size >= 9) {
        double v;
        std::memcpy(&v, data + 1, sizeof v);
        char expected[64];
        std::snprintf(expected, sizeof expected, "%g", v);
        ZQ_FUZZ_CHECK(KX::ConvertDoubleToString(v) == expected, "a number's text differs from %g");
        const std::wstring w = KX::ConvertDoubleToWString(v);
        ZQ_FUZZ_CHECK(w == std::wstring(expected, expected + std::strlen(expected)),
                      "a number's wide text differs from %g");
    }
    return 0;
}
