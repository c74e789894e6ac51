// Text across the shims' extern "C" surface. Managed strings are UTF-16; the
// system's wide strings are wchar_t, which holds UTF-32 code points here.
// Conversions are lossless both ways for every managed string: a surrogate
// pair becomes one code point and a lone surrogate keeps its value (so it
// comes back as the same UTF-16 unit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zqb {

// The native wide string of a managed string: the managed side hands over
// its characters as a temporary zero-terminated UTF-16 buffer (DllImport with
// UnmanagedType.LPWStr, freed after the call); os receives the characters up
// to the first zero. A null s (a null managed string) empties os.
inline void MarshalString(const char16_t* s, std::wstring& os) {
    os.clear();
    if (s == nullptr) return;
    std::size_t n = 0;
    while (s[n] != 0) ++n;
    os.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(s[i + 1]) - 0xDC00);
            ++i;
        }
        os += static_cast<wchar_t>(c);
    }
}

inline std::wstring MarshalString(const char16_t* s) {
    std::wstring os;
    MarshalString(s, os);
    return os;
}

// UTF-16 form of a native wide string: values above U+FFFF become surrogate
// pairs, values of the surrogate range stay single units, and values that are
// no code point (above U+10FFFF) become U+FFFD.
inline std::u16string ToUtf16(std::wstring_view w) {
    std::u16string out;
    out.reserve(w.size());
    for (wchar_t wc : w) {
        const auto c = static_cast<uint32_t>(wc);
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else if (c <= 0x10FFFF) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += u'\uFFFD';
        }
    }
    return out;
}

}  // namespace zqb
