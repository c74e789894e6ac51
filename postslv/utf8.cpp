// UTF-8 encoding and decoding between std::wstring (UTF-32) and std::string.
#include "utf8.h"

#include <cstdint>

namespace zq {

namespace {

// Stands in for input that cannot be converted, in both directions, so neither conversion reports
// an error.
constexpr char32_t kReplacement = 0xFFFD;

// Surrogates are excluded because they are halves of UTF-16 pairs and not characters.
bool is_scalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// The lead byte carries the length and the top bits, and each following byte carries six more.
// U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
    if (!is_scalar(c)) c = kReplacement;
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

}  // namespace

std::string wide_to_utf8(std::wstring_view text) {
    std::string out;
    // A lower bound, as each character needs at least one byte; the string grows for longer forms.
    out.reserve(text.size());
    for (wchar_t w : text) append_utf8(out, static_cast<char32_t>(static_cast<uint32_t>(w)));
    return out;
}

std::wstring utf8_to_wide(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b0 = static_cast<unsigned char>(text[i]);
        int len;
        char32_t c;
        if (b0 < 0x80) {
            out += static_cast<wchar_t>(b0);
            ++i;
            // C0 and C1 could only start overlong two-byte forms, so they fall through to the
            // replacement branch, as do stray continuation bytes.
            continue;
        } else if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2;
            c = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3;
            c = b0 & 0x0F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4;
            c = b0 & 0x07;
        } else {
            out += static_cast<wchar_t>(kReplacement);
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text fails here, before the loop could read past
        // it.
        bool ok = i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) ok = false;
            else c = (c << 6) | (b & 0x3F);
        }
        // Reject overlong forms, surrogates and values above U+10FFFF.
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        // E0 80 80 decodes to 0, below the three-byte minimum 0x800; ED A0 80 gives the surrogate
        // D800; F4 90 80 80 gives 0x110000, above the range.
        if (ok && (c < kMin[len] || !is_scalar(c))) ok = false;
        if (!ok) {
            out += static_cast<wchar_t>(kReplacement);
            // Only the lead byte is consumed, so the bytes after it are examined afresh and a
            // valid character among them survives: E2 82 41 gives two replacements and then "A".
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(c);
        i += len;
    }
    return out;
}

}  // namespace zq
