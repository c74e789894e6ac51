// The project's UTF-8 codec, shared by the libraries: encoding and decoding
// between wide strings (wchar_t holds UTF-32 code points on this platform) and
// UTF-8 narrow text. Narrow text, paths and text files are UTF-8 whatever the
// process locale says. Header-only so that every library carries its own copy.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace utf8codec {

inline constexpr char32_t kReplacement = 0xFFFD;

// True for Unicode scalar values (not a surrogate, at most U+10FFFF).
constexpr bool IsScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Decoding one sequence: DecodeOne returns the bytes it takes (1 to 4) and
// sets c; 0 when the bytes end inside a sequence that is valid so far; -1 for
// an invalid byte (a stray continuation, overlong form, surrogate, value above
// U+10FFFF), which callers skip as one byte. AppendOne appends the UTF-8 form
// of a scalar value. Strict forms return false at the first character without
// a conversion (out then holds what came before it); lossy forms put U+FFFD in
// place of every invalid byte or every wide value that is not a scalar value.

inline int DecodeOne(const unsigned char* p, const unsigned char* end, char32_t& c) {
    const unsigned char b0 = *p;
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    int len;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        c = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        c = b0 & 0x07;
    } else {
        return -1;
    }
    // Second-byte ranges that exclude overlong forms, surrogates and values
    // above U+10FFFF (checked per byte so an incomplete tail is judged early).
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 == 0xE0) lo = 0xA0;
    else if (b0 == 0xED) hi = 0x9F;
    else if (b0 == 0xF0) lo = 0x90;
    else if (b0 == 0xF4) hi = 0x8F;
    for (int k = 1; k < len; ++k) {
        if (p + k >= end) return 0;
        const unsigned char b = p[k];
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return -1;
        c = (c << 6) | (b & 0x3F);
    }
    return len;
}

inline void AppendOne(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

namespace detail {

inline bool Decode(std::string_view text, std::wstring& out, bool strict) {
    out.clear();
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        char32_t c;
        const int len = DecodeOne(p, end, c);
        if (len <= 0) {
            if (strict) return false;
            out += static_cast<wchar_t>(kReplacement);
            ++p;
            continue;
        }
        out += static_cast<wchar_t>(c);
        p += len;
    }
    return true;
}

inline bool Encode(std::wstring_view text, std::string& out, bool strict) {
    out.clear();
    out.reserve(text.size());
    for (wchar_t w : text) {
        char32_t c = static_cast<char32_t>(static_cast<uint32_t>(w));
        if (!IsScalar(c)) {
            if (strict) return false;
            c = kReplacement;
        }
        AppendOne(out, c);
    }
    return true;
}

}  // namespace detail

inline bool ToWideStrict(std::string_view text, std::wstring& out) { return detail::Decode(text, out, true); }
inline bool FromWideStrict(std::wstring_view text, std::string& out) { return detail::Encode(text, out, true); }

inline std::wstring ToWide(std::string_view text) {
    std::wstring out;
    detail::Decode(text, out, false);
    return out;
}

inline std::string FromWide(std::wstring_view text) {
    std::string out;
    detail::Encode(text, out, false);
    return out;
}

}  // namespace utf8codec
